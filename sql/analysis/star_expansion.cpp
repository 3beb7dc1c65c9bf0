// Stars whose sources are all known become column lists before the
// statement is typed and scoped: the columns of the statement's CTEs
// (declared or derived), of the caller's schema tables and of PIVOT and
// UNPIVOT items over those (named as the qualification names them). A star
// over any source whose columns are not known stays as written. Under an
// unqualified star a column that USING or NATURAL joins merge is listed
// once, where the qualification lists it. A star's EXCEPT, REPLACE and
// RENAME lists shape the list as they shape the star's columns.
#include <algorithm>
#include <map>
#include <span>
#include <type_traits>

#include "sql/analysis/analysis_internal.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/analysis/star_listing.h"
#include "sql/ast/builders.h"
#include "sql/ast/display.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/core/guard.h"
#include "sql/optimizer/qualify/join_merges.h"
#include "sql/optimizer/qualify/star_modifiers.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/ast_limits.h"
#include "sql/traversal/walk.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
// A CTE's columns by its key, each name as written (a quoted one in its
// quotes).
using ColumnMap = std::map<std::string, std::vector<std::string>>;

// The CTEs are keyed by the rule that ties tables to CTEs.
std::string cte_key(const ast::Identifier& id, DialectType dialect) { return optimizer::cte_name_key(id, dialect); }

// The key of the CTE a source would read: a table's name, else the name
// the item is read by, as written unquoted; empty for a table named with
// its schema, which no CTE name matches.
std::string source_cte_key(const SelectSource& s, DialectType dialect) {
  if (s.schema_qualified) return {};
  if (s.table_name != nullptr) return cte_key(*s.table_name, dialect);
  return optimizer::cte_name_key(s.display_name, false, dialect);
}

std::optional<std::vector<std::string>> schema_table_columns(const optimizer::SchemaLookup* schema,
                                                             const std::string& name) {
  if (schema == nullptr || name.empty()) return std::nullopt;
  auto cols = schema->schema_column_names(name);
  if (!cols.ok() || std::find(cols->begin(), cols->end(), "*") != cols->end()) return std::nullopt;
  return *cols;
}

std::optional<std::vector<std::string>> operator_columns(const Expression& item, const ColumnMap& ctes,
                                                         const optimizer::SchemaLookup* schema, DialectType dialect);

// The keys of a PIVOT's or UNPIVOT's input: a table names one of the CTEs
// expanded so far, else the schema's.
std::vector<std::string> input_keys(const Expression& input, const ColumnMap& ctes,
                                    const optimizer::SchemaLookup* schema, DialectType dialect) {
  return operator_input_keys(
      input, schema, dialect,
      [&](const Expression& below) {
        return operator_columns(below, ctes, schema, dialect).value_or(std::vector<std::string>{});
      },
      [&](const Expression& table) -> std::vector<std::string> {
        const auto& t = table.as<ast::TableRef>();
        if (!t.schema && !t.catalog)
          if (auto it = ctes.find(cte_key(t.name, dialect)); it != ctes.end()) return column_keys(it->second, dialect);
        // The schema lists keys already.
        return schema_table_columns(schema, optimizer::table_lookup_path(table, dialect))
            .value_or(std::vector<std::string>{});
      });
}

// The columns of a PIVOT or UNPIVOT item as match keys, over an input whose
// columns are all known (see operator_input_keys).
std::optional<std::vector<std::string>> operator_columns(const Expression& item, const ColumnMap& ctes,
                                                         const optimizer::SchemaLookup* schema, DialectType dialect) {
  return vantrel::with_stack_growth([&]() -> std::optional<std::vector<std::string>> {
    const Expression& input = item.is(K::Pivot) ? item.as<ast::Pivot>().this_ : item.as<ast::Unpivot>().this_;
    const std::vector<std::string> keys = input_keys(input, ctes, schema, dialect);
    if (keys.empty()) return std::nullopt;
    std::vector<std::string> out = item.is(K::Pivot)
                                       ? optimizer::pivot_output_columns(item.as<ast::Pivot>(), keys, dialect)
                                       : optimizer::unpivot_output_columns(item.as<ast::Unpivot>(), keys, dialect);
    if (out.empty()) return std::nullopt;
    return out;
  });
}

// A CTE body that is a PIVOT or UNPIVOT statement over a known input:
// its columns, named as the qualification names them.
std::optional<std::vector<std::string>> statement_columns(const Expression& body, const ColumnMap& ctes,
                                                          const optimizer::SchemaLookup* schema,
                                                          DialectType dialect) {
  const Expression& query = strip_paren(ast::unwrap_annotated(body));
  if (!optimizer::is_statement_pivot(query)) return std::nullopt;
  return operator_columns(query, ctes, schema, dialect);
}

std::optional<std::vector<std::string>> source_columns(const SelectSource& s, const ColumnMap& ctes,
                                                       const optimizer::SchemaLookup* schema, DialectType dialect) {
  if (s.table_operator != nullptr) return operator_columns(*s.table_operator, ctes, schema, dialect);
  // Its name is its input's, not its columns.
  if (s.matched) return std::nullopt;
  // Only a table reads a CTE or the schema by its name: a derived table, a
  // call or a join under an alias only shares the name it is read by.
  if (s.table_name == nullptr) return std::nullopt;
  if (auto it = ctes.find(source_cte_key(s, dialect)); it != ctes.end()) return it->second;
  return schema_table_columns(schema, s.qualified_name);
}

// A column a star covers: its source's display name, its name and its match
// key (a CTE's names are keyed as written, a quoted one keeping its case;
// the schema and the PIVOT and UNPIVOT items list keys already).
struct StarColumn {
  std::string source;
  std::string column;
  std::string key;
  // Which of the SELECT's sources it comes from.
  std::size_t item = 0;
};
using Pairs = std::vector<StarColumn>;

// `keyed`: the match keys are wanted (else they are left empty).
void add_source_columns(Pairs& out, const SelectSource& s, std::vector<std::string> cols, const ColumnMap& ctes,
                        DialectType dialect, bool keyed, std::size_t item = 0) {
  const bool from_cte = keyed && s.table_operator == nullptr && ctes.contains(source_cte_key(s, dialect));
  std::vector<std::string> cte_keys = from_cte ? column_keys(cols, dialect) : std::vector<std::string>();
  out.reserve(out.size() + cols.size());
  for (std::size_t i = 0; i < cols.size(); ++i) {
    std::string key = from_cte ? std::move(cte_keys[i]) : keyed ? cols[i] : std::string();
    out.push_back({s.display_name, std::move(cols[i]), std::move(key), item});
  }
}

std::optional<Pairs> star_source_columns(const std::optional<ast::Identifier>& qualifier,
                                         const std::vector<SelectSource>& sources, const ColumnMap& ctes,
                                         const optimizer::SchemaLookup* schema, DialectType dialect, bool keyed) {
  Pairs out;
  if (!qualifier) {
    if (sources.empty()) return std::nullopt;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      auto cols = source_columns(sources[i], ctes, schema, dialect);
      if (!cols) return std::nullopt;
      add_source_columns(out, sources[i], std::move(*cols), ctes, dialect, keyed, i);
    }
    return out;
  }
  const std::string key = qualifier->quoted ? qualifier->name : optimizer::unicode_lower(qualifier->name);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const SelectSource& s = sources[i];
    if (s.key != key && optimizer::unicode_lower(s.display_name) != key) continue;
    // Spelled alike, the qualifier still names the source only by the
    // dialect's rule: in PostgreSQL J.* reads no source "J".
    if (!qualifier_names_select_source(*qualifier, s, dialect)) continue;
    auto cols = source_columns(s, ctes, schema, dialect);
    if (!cols) continue;
    add_source_columns(out, s, std::move(*cols), ctes, dialect, keyed, i);
    return out;
  }
  return std::nullopt;
}

// The columns the SELECT's USING and NATURAL joins merge, by the rule the
// qualification rewrites them by, over the columns of the sources known.
std::optional<optimizer::JoinMerges> select_join_merges(const ast::Select& select,
                                                         const std::vector<SelectSource>& sources,
                                                         const ColumnMap& ctes,
                                                         const optimizer::SchemaLookup* schema, DialectType dialect) {
  if (!optimizer::has_merging_join(select)) return std::nullopt;
  optimizer::SourceColumnMap keys;
  for (const auto& s : sources) {
    if (keys.contains(s.display_name)) continue;
    auto cols = source_columns(s, ctes, schema, dialect);
    if (!cols) continue;
    Pairs listed;
    add_source_columns(listed, s, std::move(*cols), ctes, dialect, true);
    optimizer::ColumnList& list = keys[s.display_name];
    for (auto& c : listed) list.push_back(std::move(c.key));
  }
  return optimizer::plan_join_merges(select, keys, dialect);
}

// The room star expansion has before the statement passes the guard's node
// limit: the statement is measured when a star is first expanded, and each
// expansion adds the nodes it makes less the star it replaces.
class NodeBudget {
 public:
  NodeBudget(const Expression& statement, std::optional<std::uint64_t> limit) : statement_(statement), limit_(limit) {}
  vantrel::Status<SqlError> take(std::uint64_t made) {
    if (!limit_) return vantrel::ok_unit();
    if (!used_) used_ = measure_syntax_tree(std::span<const Expression>(&statement_, 1), true, *limit_, false, 0).nodes;
    // The star itself leaves the tree.
    *used_ += made > 0 ? made - 1 : 0;
    if (*used_ <= *limit_) return vantrel::ok_unit();
    return vantrel::make_err(guard_error_unpositioned(GuardCode::AstBudgetExceeded, *used_, *limit_));
  }

 private:
  const Expression& statement_;
  std::optional<std::uint64_t> limit_;
  std::optional<std::uint64_t> used_;
};

// An item's output name as written: a quoted one in its quotes, so that
// its key keeps its case and the column written for it names it again.
std::optional<std::string> plain_projection_name(const Expression& item) {
  const Expression& p = optimizer::unwrap_annotated(item);
  switch (p.kind()) {
    case K::Identifier:
      return ast::render_identifier(p.as<ast::Identifier>());
    case K::Column:
      return ast::render_identifier(p.as<ast::Column>().name);
    case K::Alias:
      return ast::render_identifier(p.as<ast::Alias>().alias);
    case K::Star:
      return std::string("*");
    default:
      return std::nullopt;
  }
}

// The next SELECT of a query on `stack` (the parts still to visit, the
// next on top), read through set operations (left before right),
// subqueries, parentheses and comments; null when none is left. The
// expansion and the question whether it has work walk by this one routine,
// so both reach the same SELECTs.
template <class E>
E* next_reached_select(std::vector<E*>& stack) {
  while (!stack.empty()) {
    E* q = stack.back();
    stack.pop_back();
    if (optimizer::is_set_operation(*q)) {
      auto op = [&] {
        if constexpr (std::is_const_v<E>) return optimizer::set_operation_view(*q);
        else return optimizer::set_operation_fields(*q);
      }();
      stack.push_back(op.right);
      stack.push_back(op.left);
    } else if (q->is(K::Subquery)) {
      stack.push_back(&q->template as<ast::Subquery>().this_);
    } else if (q->is(K::Paren)) {
      stack.push_back(&q->template as<ast::Paren>().this_);
    } else if (q->is(K::Annotated)) {
      stack.push_back(&q->template as<ast::Annotated>().this_);
    } else if (q->is(K::Select)) {
      return q;
    }
  }
  return nullptr;
}

// With `list_names`, the output names of the first SELECT are returned.
vantrel::Result<std::optional<std::vector<std::string>>, SqlError> expand_query_stars(
    Expression& query, const ColumnMap& ctes, const optimizer::SchemaLookup* schema, DialectType dialect,
    bool list_names, NodeBudget& budget) {
  std::optional<std::vector<std::string>> first;
  std::vector<Expression*> stack{&query};
  while (Expression* q = next_reached_select(stack)) {
    auto& select = q->as<ast::Select>();
    // Only the first SELECT's names are kept: the others' are not listed.
    const bool named = list_names && !first;
    std::vector<std::string> names;
    if (named) names.reserve(select.expressions.size());
    const bool any_star = std::any_of(select.expressions.begin(), select.expressions.end(),
                                      [](const Expression& e) { return is_star_item(e); });
    if (any_star) {
      std::vector<SelectSource> sources = collect_select_sources(select, dialect);
      // A join in parentheses under an alias lists no source here: an
      // unqualified star over it and other items stays whole rather than
      // lose its columns (the facts list them over the join alone).
      auto aliased_join = [](const Expression& item) { return optimizer::aliased_joined_table(item) != nullptr; };
      const bool over_aliased_join =
          (select.from && std::any_of(select.from->expressions.begin(), select.from->expressions.end(),
                                      aliased_join)) ||
          std::any_of(select.joins.begin(), select.joins.end(), [&](const ast::Join& j) {
            return !ast::semi_join_hides_joined_item(j.kind) && aliased_join(j.this_);
          });
      // Read once, for the first unqualified star.
      std::optional<std::optional<optimizer::JoinMerges>> merges;
      std::vector<Expression> projections;
      for (auto& p : select.expressions) {
        if (!is_star_item(p)) {
          if (named)
            if (auto n = plain_projection_name(p)) names.push_back(*n);
          projections.push_back(std::move(p));
          continue;
        }
        std::optional<ast::Identifier> qualifier = star_qualifier(p);
        if (!qualifier && over_aliased_join) {
          if (named) names.emplace_back("*");
          projections.push_back(std::move(p));
          continue;
        }
        // An unqualified star lists a column the joins merge once, where the
        // joins put it (first, in their key order), as the value both sides
        // give: x.* and y.* keep each side's own.
        const optimizer::JoinMerges* merged = nullptr;
        if (!qualifier) {
          if (!merges) merges = select_join_merges(select, sources, ctes, schema, dialect);
          if (*merges && !(*merges)->using_columns.empty()) merged = &**merges;
        }
        // The columns' match keys are read by the merging joins and by the
        // star's lists.
        const bool keyed = merged != nullptr || optimizer::has_star_modifiers(p);
        auto pairs = star_source_columns(qualifier, sources, ctes, schema, dialect, keyed);
        if (!pairs) {
          if (named) names.emplace_back("*");
          projections.push_back(std::move(p));
          continue;
        }
        std::vector<optimizer::StarColumnRef> refs;
        if (merged != nullptr) {
          refs.reserve(pairs->size());
          for (const StarColumn& c : *pairs) refs.push_back({c.item, c.source, c.key});
        }
        // A list naming a column the star does not cover, or one that leaves
        // nothing, keeps the star as written.
        optimizer::StarModifiers qualifiers(p, dialect);
        const StarListing listing = list_star_columns(
            p, dialect, pairs->size(), [&](std::size_t at) -> const std::string& { return (*pairs)[at].key; },
            merged, refs, [&](std::size_t at, const std::vector<ast::Identifier>& parts) {
              const std::size_t from = (*pairs)[at].item;
              return from < sources.size() && sources[from].item != nullptr &&
                     qualifiers.names_item(parts, *sources[from].item);
            },
            [&](std::size_t at) -> const void* {
              const std::size_t from = (*pairs)[at].item;
              return from < sources.size() ? &sources[from] : nullptr;
            });
        if (!listing.lists_hold) {
          if (named) names.emplace_back("*");
          projections.push_back(std::move(p));
          continue;
        }
        const std::vector<optimizer::StarSlot>& slots = listing.slots;
        const std::vector<optimizer::StarModifiers::Edit>& edits = listing.edits;
        std::uint64_t made = 0;
        for (std::size_t i = 0; i < slots.size(); ++i) {
          const auto& e = edits[i];
          if (e.excluded) continue;
          if (e.replacement != nullptr) {
            DfsIter walk(*e.replacement);
            while (walk.next() != nullptr) ++made;
            made += 1;
            continue;
          }
          made += slots[i].merged != nullptr ? 2 + slots[i].merged->size() : 1;
          if (e.new_name != nullptr) made += 1;
        }
        if (auto taken = budget.take(made); !taken.ok()) return vantrel::make_err(std::move(taken).error());
        const std::size_t before = projections.size();
        for (std::size_t i = 0; i < slots.size(); ++i) {
          const auto& slot = slots[i];
          const auto& e = edits[i];
          if (e.excluded) continue;
          const auto& [source, column, key, item] = (*pairs)[slot.at];
          ast::Identifier name = optimizer::parse_identifier_text(column);
          if (e.new_name != nullptr) {
            name = *e.new_name;
            name.span.reset();
            name.trailing_comments = vantrel::CommentList();
          }
          if (named) names.push_back(ast::render_identifier(name));
          if (e.replacement != nullptr) {
            projections.push_back(plain_alias(*e.replacement, std::move(name)));
            continue;
          }
          if (slot.merged != nullptr) {
            ast::VarArgFunc f;
            for (const auto& t : *slot.merged)
              f.expressions.push_back(column_node(optimizer::parse_identifier_text(column), bare_identifier(t)));
            projections.push_back(plain_alias(Expression::make(K::Coalesce, std::move(f)), std::move(name)));
            continue;
          }
          std::optional<ast::Identifier> table;
          if (optimizer::unwrap_annotated(p).is(K::Column)) table = qualifier;
          else table = bare_identifier(source);
          Expression value = column_node(optimizer::parse_identifier_text(column), std::move(table));
          if (e.new_name != nullptr) value = plain_alias(std::move(value), std::move(name));
          projections.push_back(std::move(value));
        }
        if (projections.size() > before) optimizer::carry_star_comments(p, projections.back());
      }
      select.expressions = std::move(projections);
    } else if (named) {
      for (const auto& p : select.expressions)
        if (auto n = plain_projection_name(p)) names.push_back(*n);
    }
    if (named) first = std::move(names);
  }
  return first;
}

// Whether a SELECT that expand_query_stars reaches from `query` lists a
// star: without one it changes nothing, and the CTEs' names it would list
// for later stars are never read.
bool reaches_star(const Expression& query) {
  std::vector<const Expression*> stack{&query};
  while (const Expression* q = next_reached_select(stack)) {
    const auto& items = q->as<ast::Select>().expressions;
    if (std::any_of(items.begin(), items.end(), [](const Expression& e) { return is_star_item(e); })) return true;
  }
  return false;
}

}  // namespace

vantrel::Status<SqlError> expand_statement_stars(Expression& statement, const optimizer::SchemaLookup* schema,
                                                 DialectType dialect, std::optional<std::uint64_t> max_nodes) {
  NodeBudget budget(statement, max_nodes);
  Expression* root = &statement;
  while (root->is(K::Prepare)) root = &root->as<ast::PrepareStatement>().statement;
  Expression* q = root;
  while (q->is(K::Paren) || q->is(K::Annotated) || q->is(K::Subquery)) {
    if (q->is(K::Paren)) q = &q->as<ast::Paren>().this_;
    else if (q->is(K::Annotated)) q = &q->as<ast::Annotated>().this_;
    else q = &q->as<ast::Subquery>().this_;
  }
  ColumnMap ctes;
  ast::With* with = nullptr;
  if (q->is(K::Select) && q->as<ast::Select>().with) with = &*q->as<ast::Select>().with;
  if (optimizer::is_set_operation(*q) && *optimizer::set_operation_fields(*q).with)
    with = &**optimizer::set_operation_fields(*q).with;
  bool any_star = reaches_star(*root);
  if (with != nullptr)
    for (std::size_t i = 0; !any_star && i < with->ctes.size(); ++i) any_star = reaches_star(with->ctes[i].this_);
  if (!any_star) return vantrel::ok_unit();
  if (with != nullptr)
    for (auto& cte : with->ctes) {
      std::vector<std::string> declared;
      for (const auto& c : cte.columns) declared.push_back(ast::render_identifier(c));
      if (optimizer::cte_reads_itself(*with, cte, dialect)) {
        if (!declared.empty()) ctes[cte_key(cte.alias, dialect)] = std::move(declared);
        continue;
      }
      auto names = expand_query_stars(cte.this_, ctes, schema, dialect, declared.empty(), budget);
      if (!names.ok()) return vantrel::make_err(std::move(names).error());
      if (!*names && declared.empty()) *names = statement_columns(cte.this_, ctes, schema, dialect);
      if (!declared.empty()) {
        // A shorter list leaves the body's later outputs their own names.
        // One of them the list also gives makes two columns of one name,
        // which a star over the CTE cannot list by name: it stays whole.
        bool collides = false;
        const std::vector<ast::Identifier> past = optimizer::cte_outputs_past_list(cte, dialect);
        std::vector<std::string> listed_keys;
        if (!past.empty()) {
          listed_keys.reserve(cte.columns.size());
          for (const auto& listed : cte.columns)
            listed_keys.push_back(optimizer::identifier_match_key(listed, dialect));
        }
        for (const auto& id : past) {
          const std::string key = optimizer::identifier_match_key(id, dialect);
          collides = collides || std::find(listed_keys.begin(), listed_keys.end(), key) != listed_keys.end();
          declared.push_back(ast::render_identifier(id));
        }
        if (!collides) ctes[cte_key(cte.alias, dialect)] = std::move(declared);
      } else if (*names) {
        ctes[cte_key(cte.alias, dialect)] = std::move(**names);
      }
    }
  auto done = expand_query_stars(*root, ctes, schema, dialect, false, budget);
  if (!done.ok()) return vantrel::make_err(std::move(done).error());
  return vantrel::ok_unit();
}

}  // namespace varilex::analysis
