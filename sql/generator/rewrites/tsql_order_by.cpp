// ORDER BY preparation for the NULL-ordering emulation (T-SQL, MySQL): it
// adds a key built from the item's expression, so positions and ambiguous
// names are resolved first.
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/rewrites/node_builders.h"

#include "sql/dialects/query_rules.h"
#include "sql/support/ascii.h"

#include "sql/ast/node_ops.h"
#include "sql/ast/wrappers.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using K = ExpressionKind;

// A projection's expression without its alias and the comments around both.
const Expression& without_alias(const Expression& projection) {
  const Expression& e = ast::unwrap_annotated(projection);
  return e.is(K::Alias) ? ast::unwrap_annotated(e.as<ast::Alias>().this_) : e;
}

bool is_constant_projection(const Expression& e) {
  return e.is(K::Literal) || e.is(K::Boolean) || e.is(K::Null) || e.is(K::Star);
}

bool is_star(const Expression& e) { return ast::unwrap_annotated(e).is(K::Star); }

// `replacement` in place of the node under the comment wrappers of
// `wrapped`: the wrappers' comments stay, the replaced node's follow it.
Expression under_wrappers_of(const Expression& wrapped, Expression replacement) {
  std::vector<std::string> own = comments_in(ast::unwrap_annotated(wrapped));
  Expression copy = wrapped.is(K::Annotated) ? wrapped : Expression();
  Expression& slot = wrapped.is(K::Annotated) ? ast::unwrap_annotated(copy) : copy;
  slot = std::move(replacement);
  if (!own.empty()) {
    std::vector<std::string>& kept = ast::wrapper_comments(slot).edit();
    kept.insert(kept.begin(), own.begin(), own.end());
  }
  return copy;
}

// The expression a position points at, when it can stand in the key. A
// copy: the projection keeps its comments, the key gets none of them.
std::optional<Expression> resolve_position(const ast::Select& s, std::uint64_t n) {
  if (n == 0) return std::nullopt;
  if (n <= s.expressions.size()) {
    const Expression& target = without_alias(s.expressions[n - 1]);
    if (!is_constant_projection(target)) return without_comments(target);
  }
  if (s.expressions.size() == 1 && is_star(s.expressions[0]) && s.from.has_value() &&
      s.from->expressions.size() == 1 && ast::unwrap_annotated(s.from->expressions[0]).is(K::Subquery)) {
    const auto& sub = ast::unwrap_annotated(s.from->expressions[0]).as<ast::Subquery>();
    std::optional<ast::Identifier> name;
    if (n - 1 < sub.column_aliases.size()) {
      name = sub.column_aliases[n - 1];
    } else {
      name = query_output_name(sub.this_, n - 1);
    }
    if (name.has_value()) return built::column_named(*name);
  }
  return std::nullopt;
}

// The expression a bare name stands for when it names one projection's
// alias (ORDER BY n of COUNT(*) AS n): the emulated key is an expression,
// and T-SQL reads an alias in ORDER BY only as a whole item. Nothing for a
// name no alias or several aliases have, or an alias of that same column.
std::optional<Expression> resolve_alias(const ast::Select& s, const ast::Column& col) {
  const Expression* found = nullptr;
  for (const auto& p : s.expressions) {
    const Expression& e = ast::unwrap_annotated(p);
    if (!e.is(K::Alias) || !output_names_match(e.as<ast::Alias>().alias, col.name)) continue;
    if (found != nullptr) return std::nullopt;
    found = &without_alias(e);
  }
  if (found == nullptr || is_constant_projection(*found)) return std::nullopt;
  if (found->is(K::Column) && output_names_match(found->as<ast::Column>().name, col.name)) return std::nullopt;
  return without_comments(*found);
}

// The qualifier that makes a repeated projection column unambiguous.
std::optional<ast::Identifier> qualifier_for(const ast::Select& s, const ast::Column& col) {
  std::vector<const Expression*> found;
  for (const auto& p : s.expressions) {
    auto name = projection_output_name(p);
    if (!name.has_value() || !output_names_match(*name, col.name)) continue;
    const Expression& inner = without_alias(p);
    if (!is_constant_projection(inner)) found.push_back(&inner);
  }
  if (found.size() < 2) return std::nullopt;
  for (const auto* f : found)
    if (!ast::same_ignoring_comments(*f, *found[0])) return std::nullopt;
  if (!found[0]->is(K::Column)) return std::nullopt;
  const auto& first = found[0]->as<ast::Column>();
  if (!output_names_match(first.name, col.name)) return std::nullopt;
  if (first.table.has_value()) return *first.table;
  if (!s.from.has_value() || s.from->expressions.size() != 1 || !s.joins.empty()) return std::nullopt;
  const Expression& source = ast::unwrap_annotated(s.from->expressions[0]);
  if (source.is(K::Subquery)) return source.as<ast::Subquery>().alias;
  if (source.is(K::Table)) {
    const auto& t = source.as<ast::TableRef>();
    return t.alias.has_value() ? t.alias : std::optional<ast::Identifier>(t.name);
  }
  return std::nullopt;
}

bool call_named(const Expression& wrapped, std::initializer_list<std::string_view> names, std::size_t min_args = 0) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (!e.is(K::Function)) return false;
  const auto& f = e.as<ast::Function>();
  if (f.args.size() < min_args) return false;
  for (auto n : names)
    if (vantrel::ascii::iequals(f.name, n)) return true;
  return false;
}

bool is_grouping_extension(const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (e.is(K::Cube) || e.is(K::Rollup)) return true;
  if (call_named(e, {"cube", "rollup"}, 1)) return true;
  if (call_named(e, {"grouping sets"})) {
    const auto& args = e.as<ast::Function>().args;
    if (args.size() > 1) return true;
    if (args.size() != 1) return false;
    const Expression& only = ast::unwrap_annotated(args[0]);
    return only.is(K::Cube) || only.is(K::Rollup) || call_named(only, {"cube", "rollup"});
  }
  return e.is(K::GroupingSets) && e.as<ast::GroupingSets>().expressions.size() > 1;
}

bool is_grouping_key(const Expression& e) {
  const Expression* inner = &ast::strip_paren_annotated(e);
  return inner->is(K::Grouping) || inner->is(K::GroupingId) || call_named(*inner, {"grouping", "grouping_id"});
}

}  // namespace

bool output_names_match(const ast::Identifier& a, const ast::Identifier& b) {
  if (a.quoted || b.quoted) return a.name == b.name;
  return vantrel::ascii::iequals(a.name, b.name);
}

namespace {

// Whether an engine that places NULLs so puts them first, when known.
std::optional<bool> default_nulls_first(NullPlacement placement, bool desc) {
  switch (placement) {
    case NullPlacement::Small: return !desc;
    case NullPlacement::Large: return desc;
    case NullPlacement::Last: return false;
    case NullPlacement::Unknown: break;
  }
  return std::nullopt;
}

}  // namespace

bool emulates_null_ordering(const GeneratorConfig& config) {
  if (config.null_ordering_supported) return false;
  switch (config.dialect) {
    case DialectType::TSQL: case DialectType::Fabric: case DialectType::MySQL: case DialectType::TiDB:
    case DialectType::SingleStore:
      return true;
    default:
      return false;
  }
}

std::optional<bool> asked_nulls_first(const GeneratorConfig& config, const ast::Ordered& item) {
  if (item.nulls_first.has_value() || config.source_dialect == config.dialect) return item.nulls_first;
  const std::optional<bool> source = default_nulls_first(query_rules(config.source_dialect).null_placement, item.desc);
  const std::optional<bool> target = default_nulls_first(query_rules(config.dialect).null_placement, item.desc);
  if (!source.has_value() || !target.has_value() || *source == *target) return std::nullopt;
  return source;
}

bool needs_null_emulation(const GeneratorConfig& config, const ast::Ordered& item) {
  const Expression& key = ast::unwrap_annotated(item.this_);
  const std::optional<bool> nulls_first = asked_nulls_first(config, item);
  return nulls_first.has_value() && *nulls_first == item.desc && !key.is(K::Random) && !key.is(K::Rand);
}

std::optional<ast::Identifier> query_output_name(const Expression& query, std::size_t position) {
  const Expression* q = &query;
  while (true) {
    if (q->is(K::Annotated) || q->is(K::Paren)) {
      q = &ast::strip_paren_annotated(*q);
    } else if (q->is(K::Union)) {
      q = &q->as<ast::Union>().left;
    } else if (q->is(K::Intersect)) {
      q = &q->as<ast::Intersect>().left;
    } else if (q->is(K::Except)) {
      q = &q->as<ast::Except>().left;
    } else if (q->is(K::Subquery)) {
      const auto& sub = q->as<ast::Subquery>();
      if (position < sub.column_aliases.size()) return sub.column_aliases[position];
      q = &sub.this_;
    } else {
      break;
    }
  }
  if (!q->is(K::Select)) return std::nullopt;
  const auto& s = q->as<ast::Select>();
  if (position >= s.expressions.size()) return std::nullopt;
  return projection_output_name(s.expressions[position]);
}

std::optional<ast::Select> rewrite_tsql_order_by(const GeneratorConfig& config, const ast::Select& s) {
  const bool fabric = config.dialect == DialectType::Fabric;
  if (!emulates_null_ordering(config) || !s.order_by.has_value()) return std::nullopt;
  bool plain_grouping = false;
  if (fabric && s.group_by.has_value()) {
    plain_grouping = true;
    for (const auto& e : s.group_by->expressions) plain_grouping = plain_grouping && !is_grouping_extension(e);
  }
  bool changed = false;
  std::vector<ast::Ordered> items;
  // The comments of a key that goes stay: after the key before it, else
  // after the next one.
  std::vector<std::string> orphaned;
  for (const auto& item : s.order_by->expressions) {
    if (plain_grouping && is_grouping_key(item.this_)) {
      changed = true;
      std::vector<std::string> kept = comments_in(item.this_);
      if (kept.empty()) continue;
      if (items.empty()) {
        orphaned.insert(orphaned.end(), kept.begin(), kept.end());
      } else {
        std::vector<std::string>& after = ast::wrapper_comments(items.back().this_).edit();
        after.insert(after.end(), kept.begin(), kept.end());
      }
      continue;
    }
    ast::Ordered out = item;
    if (needs_null_emulation(config, item)) {
      // The key is resolved under its comments, which stay where they were.
      if (auto n = order_position(out.this_)) {
        if (auto target = resolve_position(s, *n);
            target.has_value() && !(*target == ast::unwrap_annotated(out.this_))) {
          out.this_ = under_wrappers_of(out.this_, std::move(*target));
          changed = true;
        }
      }
      Expression& key = ast::unwrap_annotated(out.this_);
      if (key.is(K::Column) && !key.as<ast::Column>().table.has_value()) {
        if (auto aliased = resolve_alias(s, key.as<ast::Column>())) {
          out.this_ = under_wrappers_of(out.this_, std::move(*aliased));
          changed = true;
        } else if (auto qualifier = qualifier_for(s, key.as<ast::Column>())) {
          key.as<ast::Column>().table = std::move(qualifier);
          changed = true;
        }
      }
    }
    if (!orphaned.empty()) {
      std::vector<std::string>& after = ast::wrapper_comments(out.this_).edit();
      after.insert(after.begin(), orphaned.begin(), orphaned.end());
      orphaned.clear();
    }
    items.push_back(std::move(out));
  }
  if (!changed) return std::nullopt;
  ast::Select rebuilt = s;
  if (items.empty()) {
    // No key is left: the clause goes, its comments and its keys' follow
    // the GROUP BY, which a plain grouping always has.
    std::vector<std::string> kept = rebuilt.order_by->comments.take();
    kept.insert(kept.end(), orphaned.begin(), orphaned.end());
    rebuilt.order_by.reset();
    if (!kept.empty()) {
      std::vector<Expression>& keys = rebuilt.group_by->expressions;
      std::vector<std::string>& after =
          keys.empty() ? rebuilt.group_by->comments.edit() : ast::wrapper_comments(keys.back()).edit();
      after.insert(after.end(), kept.begin(), kept.end());
    }
  } else {
    rebuilt.order_by->expressions = std::move(items);
  }
  return rebuilt;
}

}  // namespace varilex
