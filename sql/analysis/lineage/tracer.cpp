#include "sql/analysis/lineage/lineage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "sql/analysis/equal_query_index.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/analysis/output_inference.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/qualify/star_modifiers.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/support/per_thread.h"
#include "sql/support/stack_growth.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
using optimizer::QueryScope;
using optimizer::ScopeSource;

std::string normalize(std::string_view name, DialectType dialect) {
  return optimizer::normalize_name_for_dialect(name, dialect, false);
}

// The same form of `name`, read in place when the name is in it already
// (most are), else written into `storage`.
std::string_view name_key(std::string_view name, DialectType dialect, std::string& storage) {
  return optimizer::name_key_for_dialect(name, dialect, false, storage);
}

// The same for a name that may have been written quoted: a quoted one is
// matched by the dialect's rule for quoted names (most keep their case).
std::string_view name_key(std::string_view name, bool quoted, DialectType dialect, std::string& storage) {
  return optimizer::identifier_key_view(name, quoted, dialect, storage);
}
std::string_view name_key(const ast::Identifier& id, DialectType dialect, std::string& storage) {
  return name_key(id.name, id.quoted, dialect, storage);
}
std::string normalize(std::string_view name, bool quoted, DialectType dialect) {
  std::string storage;
  return std::string(name_key(name, quoted, dialect, storage));
}

// A column reference `table.name` (no qualifier when `table` is null),
// made straight into its node; `table_quoted` keeps a qualifier quoted, so
// that it names its source where quoted names keep their case.
Expression make_column(std::string_view name, const std::string_view* table, bool quoted = false,
                       bool table_quoted = false) {
  ast::Column c;
  c.name.name = name;
  c.name.quoted = quoted;
  if (table != nullptr) {
    c.table.emplace().name = *table;
    c.table->quoted = table_quoted;
  }
  return Expression::make(K::Column, std::move(c));
}

// The name a CTE source was defined under, read in place; null for other
// sources.
const std::string* recorded_name_in_place(const ScopeSource& s) {
  if (s.expression && s.expression->is(K::Cte)) return &s.expression->as<ast::Cte>().alias.name;
  return nullptr;
}

// One output position of a projection list.
struct ProjectionSlot {
  enum class Kind : std::uint8_t { Named, Unnamed, Star } kind;
  std::string name;
  std::optional<ast::Identifier> qualifier;
  bool exact = true;
  std::size_t position = 0;
  std::size_t projection = 0;
  // A named slot's name was written quoted.
  bool quoted = false;
};

// Each item of a projection list (through Annotated) with whether it is a
// star, whether no star comes before it, its output position while none
// has, and its index in the list.
template <typename Visit>
void each_projection_slot(const std::vector<Expression>& projections, Visit&& visit) {
  std::size_t p = 0;
  bool exact = true;
  for (std::size_t i = 0; i < projections.size(); ++i) {
    const Expression* e = &ast::unwrap_annotated(projections[i]);
    const bool star = is_star_item(*e);
    visit(*e, star, exact, p, i);
    if (star) exact = false;
    else if (exact) ++p;
  }
}

std::vector<ProjectionSlot> projection_slots(const std::vector<Expression>& projections) {
  std::vector<ProjectionSlot> slots;
  slots.reserve(projections.size());
  each_projection_slot(projections, [&](const Expression& e, bool star, bool exact, std::size_t p, std::size_t i) {
    if (star) {
      slots.push_back({ProjectionSlot::Kind::Star, "*", star_qualifier(e), exact, p, i});
      return;
    }
    const ast::Identifier* name = output_identifier_in_place(e);
    slots.push_back({name ? ProjectionSlot::Kind::Named : ProjectionSlot::Kind::Unnamed,
                     name ? name->name : std::string(), std::nullopt, exact, p, i, name && name->quoted});
  });
  return slots;
}

vantrel::Err<SqlError> not_found(const LineageTarget& t, ResolveFailure f = ResolveFailure::NotFound) {
  ResolveTarget rt;
  rt.is_ordinal = t.is_ordinal;
  rt.column_name = t.name;
  rt.ordinal = t.ordinal;
  return vantrel::make_err(SqlError::cannot_resolve(std::move(rt), f));
}

// A join in parentheses under an alias is one source a star covers, named
// by its alias (the trace of its column finds the relation behind it).
void add_aliased_joins(const ast::Select& select, std::vector<SelectSource>& sources) {
  auto add = [&](const Expression& item) {
    if (optimizer::aliased_joined_table(item) == nullptr) return;
    const Expression& bare = ast::strip_paren_annotated(item);
    const ast::Identifier* alias = nullptr;
    if (const auto* a = bare.get_if<ast::Alias>()) alias = &a->alias;
    else if (const auto* jt = bare.get_if<ast::JoinedTable>(); jt != nullptr && jt->alias) alias = &*jt->alias;
    if (alias == nullptr) return;
    SelectSource& s = sources.emplace_back();
    s.display_name = alias->name;
    s.qualified_name = alias->name;
    s.quoted = alias->quoted;
    s.display_quoted = alias->quoted;
    s.key = alias->quoted ? alias->name : optimizer::unicode_lower(alias->name);
    s.joined_alias = true;
  };
  ast::for_each_visible_relation(select, add);
}

// How many of a source's columns have the name looked up (`name`, quoted
// or not); none where its columns are not known.
using ColumnCount = std::function<std::optional<std::size_t>(const SelectSource&, std::string_view, bool)>;

// What a star's EXCEPT (EXCLUDE), REPLACE and RENAME lists make of the
// output name `wanted` (normalised): untouched, or how the star gives it.
struct StarNameEdit {
  enum class Kind : std::uint8_t { Untouched, Removed, Replaced, Renamed } kind = Kind::Untouched;
  // Replaced: the expression written for the column.
  const Expression* replacement = nullptr;
  // Renamed: the source column the star gives under the name.
  const ast::Identifier* from = nullptr;
  // Renamed: whether a source's own column of the name stays too, which no
  // unqualified list leaves out or renames away (a list's qualified name
  // holds for one source only, so the others' column of that name stays).
  bool name_kept = false;
};

StarNameEdit star_name_edit(const Expression& item, const std::string& wanted, DialectType dialect) {
  StarNameEdit out;
  // Most stars have no lists: nothing is keyed for them.
  if (!optimizer::has_star_modifiers(item)) return out;
  optimizer::StarModifiers lists(item, dialect);
  // A name another column is renamed to is that column.
  if (const ast::Identifier* from = lists.renamed_to(wanted)) {
    out.kind = StarNameEdit::Kind::Renamed;
    out.from = from;
    // Told no source, a qualified name matches none.
    const optimizer::StarModifiers::Edit own = lists.edit(wanted);
    out.name_kept = !own.excluded && own.new_name == nullptr;
    return out;
  }
  // One renamed away, or left out, is no output of the star, whichever
  // source the list names.
  const optimizer::StarModifiers::Edit e =
      lists.edit_where(wanted, [](const std::vector<ast::Identifier>&) { return true; });
  if (e.excluded || e.new_name != nullptr) {
    out.kind = StarNameEdit::Kind::Removed;
  } else if (e.replacement != nullptr) {
    out.kind = StarNameEdit::Kind::Replaced;
    out.replacement = e.replacement;
  }
  return out;
}

// The projection of a SELECT with stars that supplies `target` (an item of
// the query), or a column reference synthesised into `synthesized` for a
// name that only one star's source can supply. Where the stars cover more
// than one source, `count` (when given) tells which of them have the name:
// one source having it once, every other known not to, supplies it.
vantrel::Result<const Expression*, SqlError> resolve_select_projection(const Expression& query,
                                                                       const LineageTarget& target,
                                                                       DialectType dialect,
                                                                       std::optional<std::size_t>* index_out,
                                                                       std::optional<Expression>& synthesized,
                                                                       const ColumnCount* count = nullptr) {
  if (!query.is(K::Select)) return vantrel::make_err(SqlError::invalid_input("column resolution requires a SELECT expression"));
  const auto& select = query.as<ast::Select>();
  std::vector<ProjectionSlot> slots = projection_slots(select.expressions);
  const bool has_star = std::any_of(slots.begin(), slots.end(),
                                    [](const ProjectionSlot& s) { return s.kind == ProjectionSlot::Kind::Star; });
  if (target.is_ordinal) {
    for (const auto& slot : slots) {
      if (slot.kind != ProjectionSlot::Kind::Star) {
        if (slot.exact && slot.position == target.ordinal) {
          *index_out = slot.projection;
          return &select.expressions[slot.projection];
        }
        continue;
      }
      if (!slot.exact || slot.position <= target.ordinal) return not_found(target, ResolveFailure::Indeterminate);
    }
    return not_found(target);
  }
  const std::string wanted = normalize(target.name, target.quoted, dialect);
  std::vector<std::size_t> matches;
  for (const auto& slot : slots) {
    if (slot.kind == ProjectionSlot::Kind::Named && normalize(slot.name, slot.quoted, dialect) == wanted)
      matches.push_back(slot.projection);
    else if (slot.kind == ProjectionSlot::Kind::Star && target.name == "*")
      matches.push_back(slot.projection);
  }
  if (matches.size() == 1) {
    *index_out = matches[0];
    return &select.expressions[matches[0]];
  }
  if (matches.size() > 1) return not_found(target, ResolveFailure::Ambiguous);
  // A star's lists change what it gives under the name: a star leaving the
  // name out supplies nothing by it, a replaced column is the expression
  // written for it, a renamed one is its source's column of the old name.
  // Where several stars stand and one lists the name, which of them gives
  // it is not told here.
  const ast::Identifier* renamed_from = nullptr;
  // A name a column is renamed to that a source's own column keeps too
  // names two outputs: which one a reader gets is told by their order.
  bool name_shared = false;
  {
    std::size_t stars = 0;
    std::optional<StarNameEdit> edited;
    for (const auto& slot : slots) {
      if (slot.kind != ProjectionSlot::Kind::Star) continue;
      ++stars;
      StarNameEdit edit = star_name_edit(select.expressions[slot.projection], wanted, dialect);
      if (edit.kind == StarNameEdit::Kind::Renamed) name_shared = edit.name_kept;
      if (edit.kind != StarNameEdit::Kind::Untouched) edited = edit;
    }
    if (edited) {
      if (stars > 1 || edited->kind == StarNameEdit::Kind::Removed)
        return not_found(target, ResolveFailure::Indeterminate);
      if (edited->kind == StarNameEdit::Kind::Replaced) return edited->replacement;
      renamed_from = edited->from;
    }
  }
  const std::string_view lookup_name = renamed_from ? std::string_view(renamed_from->name) : target.name;
  const bool lookup_quoted = renamed_from ? renamed_from->quoted : target.quoted;
  // Star fallback: exactly one source that a star covers can supply it.
  std::vector<SelectSource> sources = collect_select_sources(select, dialect);
  add_aliased_joins(select, sources);
  std::vector<std::string> contributed;
  bool contributed_quoted = false;
  // Every source some star covers, each once, for the lookup by columns.
  std::vector<const SelectSource*> covered;
  auto cover = [&](const SelectSource& s) {
    if (std::find(covered.begin(), covered.end(), &s) == covered.end()) covered.push_back(&s);
  };
  bool gave_up = false;
  for (const auto& slot : slots) {
    if (slot.kind != ProjectionSlot::Kind::Star) continue;
    std::optional<std::string> name;
    bool name_quoted = false;
    if (!slot.qualifier) {
      for (const auto& s : sources) cover(s);
      if (sources.size() > 1) {
        gave_up = true;
        continue;
      }
      // A source of a quoted name gives nothing, but for an aliased join,
      // read through its alias as written.
      if (sources.size() == 1 && (!sources[0].quoted || sources[0].joined_alias)) {
        name = sources[0].display_name;
        name_quoted = sources[0].joined_alias && sources[0].display_quoted;
      }
    } else {
      const ast::Identifier& q = *slot.qualifier;
      const std::string q_key = q.quoted ? q.name : optimizer::unicode_lower(q.name);
      std::vector<const SelectSource*> candidates;
      for (const auto& s : sources)
        if ((s.key == q_key || (q.quoted ? s.display_name == q.name : optimizer::ascii_iequals(s.display_name, q.name))) &&
            qualifier_names_select_source(q, s, dialect))
          candidates.push_back(&s);
      for (const SelectSource* s : candidates) cover(*s);
      if (candidates.size() > 1) {
        gave_up = true;
        continue;
      }
      if (candidates.size() == 1) {
        name = candidates[0]->display_name;
        name_quoted = candidates[0]->joined_alias && candidates[0]->display_quoted;
      }
    }
    if (name && std::find(contributed.begin(), contributed.end(), *name) == contributed.end()) {
      contributed.push_back(*name);
      contributed_quoted = name_quoted;
    }
  }
  // Where a source the star covers has a column of the name the renamed
  // one takes, the name is two outputs': which one a reader gets is not
  // told here. A source of unknown columns is read as before, its column
  // traced with no confidence.
  if (name_shared && count != nullptr && *count)
    for (const SelectSource* s : covered) {
      const std::optional<std::size_t> n = (*count)(*s, target.name, target.quoted);
      if (n && *n != 0) return not_found(target, ResolveFailure::Indeterminate);
    }
  if (!gave_up && contributed.size() == 1) {
    const std::string_view table = contributed[0];
    return &synthesized.emplace(make_column(lookup_name, &table, lookup_quoted, contributed_quoted));
  }
  // Several sources: the one whose columns have the name, where every
  // other's columns are known and lack it (a name one source has twice is
  // ambiguous).
  if ((gave_up || contributed.size() > 1) && count != nullptr && *count) {
    const SelectSource* supplier = nullptr;
    bool decided = true;
    for (const SelectSource* s : covered) {
      const std::optional<std::size_t> n = (*count)(*s, lookup_name, lookup_quoted);
      if (!n || *n > 1 || (*n == 1 && supplier != nullptr)) {
        decided = false;
        break;
      }
      if (*n == 1) supplier = s;
    }
    if (decided && supplier != nullptr && (!supplier->quoted || supplier->joined_alias)) {
      const std::string_view table = supplier->display_name;
      return &synthesized.emplace(
          make_column(lookup_name, &table, lookup_quoted, supplier->joined_alias && supplier->display_quoted));
    }
  }
  return not_found(target, has_star ? ResolveFailure::Indeterminate : ResolveFailure::NotFound);
}

// Which sources a star covers: all, or those the qualifier names.
bool star_covers(const std::optional<ast::Identifier>& qualifier, const std::string& key, const ScopeSource& s,
                 DialectType dialect) {
  if (!qualifier) return true;
  const std::string& q = qualifier->name;
  // The dialect's rule decides for the source's own name, beyond ASCII
  // case too (T-SQL folds letters outside ASCII); spelled as that name but
  // refused by it, the qualifier names nothing else of the source: in
  // PostgreSQL J.* covers no source "J".
  if (optimizer::qualifier_names_scope_source(*qualifier, s, key, dialect)) return true;
  if (optimizer::ascii_iequals(key, q)) return false;
  if (s.alias && optimizer::ascii_iequals(*s.alias, q)) return true;
  if (s.expression && strip_paren(*s.expression).is(K::Table) &&
      optimizer::ascii_iequals(table_qualified_name(strip_paren(*s.expression)), q))
    return true;
  return false;
}

// The names an UNNEST gives its columns: its alias, then its offset alias.
std::vector<std::string> unnest_output_names(const ast::UnnestFunc& u) {
  std::vector<std::string> out;
  if (u.alias) out.push_back(u.alias->name);
  if (u.offset_alias) out.push_back(u.offset_alias->name);
  return out;
}

// An alias over a table function names its columns by its column aliases,
// or by the alias itself when it has none.
std::vector<std::string> aliased_output_names(const ast::Alias& a) {
  std::vector<std::string> out;
  for (const auto& c : a.column_aliases) out.push_back(c.name);
  // JSON_TABLE's are those it declares, the column aliases renaming them.
  if (const Expression& inner = strip_paren(a.this_); inner.is(K::JSONTable)) {
    const auto declared = optimizer::json_table_declared_columns(inner.as<ast::JSONTable>());
    for (std::size_t i = out.size(); i < declared.size(); ++i) out.push_back(declared[i].name->name);
    return out;
  }
  // FLATTEN's columns are fixed (Snowflake's TABLE(FLATTEN(...)) AS f).
  if (out.empty() && optimizer::is_flatten_call(strip_paren(a.this_)))
    return {"seq", "key", "path", "index", "value", "this"};
  if (out.empty()) out.push_back(a.alias.name);
  return out;
}

bool is_flatten(const Expression& e) {
  return e.is(K::Function) && optimizer::ascii_iequals(e.as<ast::Function>().name, "flatten");
}

std::vector<std::string> lateral_output_names(const ast::Lateral& l) {
  if (!l.column_aliases.empty()) return {l.column_aliases.begin(), l.column_aliases.end()};
  const Expression& inner = strip_paren(l.this_);
  if (inner.is(K::Unnest)) return unnest_output_names(inner.as<ast::UnnestFunc>());
  // FLATTEN's columns are fixed, whatever the letter case of its name.
  if (is_flatten(inner)) return {"seq", "key", "path", "index", "value", "this"};
  if (inner.is(K::Alias) && strip_paren(inner.as<ast::Alias>().this_).is(K::Unnest))
    return aliased_output_names(inner.as<ast::Alias>());
  return {};
}

// The output column names of a table-function source, by the shape of its
// expression.
std::vector<std::string> virtual_source_output_names(const ScopeSource& s) {
  if (!s.expression) return {};
  const Expression& e = strip_paren(*s.expression);
  switch (e.kind()) {
    case K::Unnest:
      return unnest_output_names(e.as<ast::UnnestFunc>());
    case K::Lateral:
      return lateral_output_names(e.as<ast::Lateral>());
    case K::Alias:
      // Over any table function (not only UNNEST) the column aliases name
      // its columns: generate_series(1, 3) AS g(n) produces n.
      return aliased_output_names(e.as<ast::Alias>());
    case K::LateralView: {
      std::vector<std::string> out;
      for (const auto& c : e.as<ast::LateralView>().column_aliases) out.push_back(c.name);
      return out;
    }
    case K::RowsFrom: {
      const auto& rf = e.as<ast::RowsFrom>();
      std::vector<optimizer::RowsFromColumn> layout;
      if (!optimizer::rows_from_layout(rf, layout)) return {};
      std::vector<std::string> out;
      for (const auto& c : layout) out.push_back(c.name != nullptr ? c.name->name : c.plain_name);
      return out;
    }
    case K::Tuple: {
      // A call whose alias defines its columns.
      std::vector<optimizer::RowsFromColumn> layout;
      if (!optimizer::call_definition_layout(e, layout)) return {};
      std::vector<std::string> out;
      for (const auto& c : layout) out.push_back(c.name->name);
      return out;
    }
    default:
      if (s.alias) return {*s.alias};
      return {};
  }
}

// Whether a table-function source gives `column`. A LATERAL's column list
// names its columns as the dialect reads names: a quoted one matches only in
// its own letter case.
bool virtual_source_has_column(const ScopeSource& s, const std::string& column, DialectType dialect) {
  if (s.expression && strip_paren(*s.expression).is(K::Lateral)) {
    const ast::Lateral& l = strip_paren(*s.expression).as<ast::Lateral>();
    for (std::size_t i = 0; i < l.column_aliases.size(); ++i) {
      const bool quoted = i < l.column_aliases_quoted.size() && l.column_aliases_quoted[i];
      if (quoted ? l.column_aliases[i] == column
                 : optimizer::names_equal_for_dialect(l.column_aliases[i], column, dialect, false))
        return true;
    }
    if (!l.column_aliases.empty()) return false;
  }
  for (const auto& c : virtual_source_output_names(s))
    if (optimizer::ascii_iequals(c, column)) return true;
  return false;
}

// The types of an UNNEST's output columns, in the order of its names: the
// element type of each array argument (Unknown when not known), then the
// ordinality or offset column.
std::vector<ast::DataType> unnest_output_types(const ast::UnnestFunc& u) {
  auto element = [](const Expression& e) {
    const ast::DataType* t = ast::inferred_type_of(e);
    if (t != nullptr)
      if (const auto* a = t->get_if<ast::DataType::Array>()) return a->element_type;
    return ast::DataType(ast::DataType::Tag::Unknown);
  };
  std::vector<ast::DataType> out;
  out.push_back(u.inferred_type ? *u.inferred_type : element(u.this_));
  for (const auto& e : u.expressions) out.push_back(element(e));
  if (u.with_ordinality || u.offset_alias) out.emplace_back(ast::DataType::BigInt{});
  return out;
}

// The type of `column` among a source's names and types, matched by
// position; none when the name is missing or has no type.
std::optional<ast::DataType> type_at_output_name(const std::vector<std::string>& names,
                                                 const std::vector<ast::DataType>& types, const std::string& column) {
  for (std::size_t j = 0; j < names.size(); ++j)
    if (optimizer::ascii_iequals(names[j], column)) {
      if (j < types.size()) return types[j];
      return std::nullopt;
    }
  return std::nullopt;
}

// The type of a column an UNNEST-shaped source produces, where the tree
// knows it.
std::optional<ast::DataType> virtual_column_type(const ScopeSource& s, const std::string& column) {
  if (!s.expression) return std::nullopt;
  const Expression& e = strip_paren(*s.expression);
  if (e.is(K::Alias) && strip_paren(e.as<ast::Alias>().this_).is(K::Unnest))
    return type_at_output_name(aliased_output_names(e.as<ast::Alias>()),
                               unnest_output_types(strip_paren(e.as<ast::Alias>().this_).as<ast::UnnestFunc>()),
                               column);
  if (e.is(K::Unnest))
    return type_at_output_name(unnest_output_names(e.as<ast::UnnestFunc>()),
                               unnest_output_types(e.as<ast::UnnestFunc>()), column);
  if (e.is(K::Lateral) && strip_paren(e.as<ast::Lateral>().this_).is(K::Unnest))
    return type_at_output_name(lateral_output_names(e.as<ast::Lateral>()),
                               unnest_output_types(strip_paren(e.as<ast::Lateral>().this_).as<ast::UnnestFunc>()),
                               column);
  return std::nullopt;
}

// The number of select items of a query's leftmost SELECT, which a set
// operation's columns follow; 0 when there is none.
std::size_t output_count(const Expression& query) {
  const Expression* q = &query;
  while (true) {
    if (q->is(K::Subquery)) q = &q->as<ast::Subquery>().this_;
    else if (q->is(K::Annotated)) q = &optimizer::unwrap_annotated(*q);
    else if (optimizer::is_set_operation(*q)) q = optimizer::set_operation_view(*q).left;
    else break;
  }
  return q->is(K::Select) ? q->as<ast::Select>().expressions.size() : 0;
}

}  // namespace

std::string table_qualified_name(const Expression& table) { return optimizer::table_path_text(table); }

std::string resolve_failure_text(ResolveFailure failure) {
  switch (failure) {
    case ResolveFailure::NotFound:
      return "not found";
    case ResolveFailure::Indeterminate:
      return "indeterminate because an output wildcard could not be expanded";
    case ResolveFailure::Ambiguous:
      return "ambiguous";
  }
  return "not found";
}

namespace {

// The lists of a scope's children, in the order the context lays them out:
// subqueries, derived tables and LATERAL items, CTEs, set operands.
std::array<const std::vector<QueryScope>*, 5> child_scope_lists(const QueryScope& scope) {
  return {&scope.subquery_scopes, &scope.derived_table_scopes, &scope.lateral_scopes, &scope.cte_scopes,
          &scope.set_operand_scopes};
}

// How many scopes the tree of `scope` has, itself included.
std::size_t scope_tree_size(const QueryScope& scope) {
  return vantrel::with_stack_growth([&] {
    std::size_t n = 1;
    for (const auto* list : child_scope_lists(scope))
      for (const QueryScope& c : *list) n += scope_tree_size(c);
    return n;
  });
}

}  // namespace

LineageContext::LineageContext(const QueryScope& root, DialectType dialect, const optimizer::SchemaLookup* schema)
    : dialect_(dialect),
      lateral_aliases_(query_rules(dialect).lateral_column_aliases || dialect == DialectType::Generic),
      schema_(schema) {
  swap_room(spare_room());
  // Room for every scope at once: no entry moves, nor any run of children.
  const std::size_t scopes = scope_tree_size(root);
  scopes_.reserve(scopes);
  children_.reserve(scopes - 1);
  parent_.reserve(scopes);
  cte_position_.reserve(scopes);
  register_scope(root);
  // The empty list of CTEs is the first.
  cte_runs_.push_back(CteRun{});
  scope_index_.build(scopes_);
  scope_state_.resize(scopes_.size());
  // Traces add nodes a few at a time; growing from empty moves every node
  // several times over.
  nodes_.reserve(16 * scopes_.size());
  // Each traced column takes a few steps per scope it passes: room for them
  // at once spares the table its early regrowths.
  // (A table taken over from the thread's room may have room enough: asked
  // for another size, it would be laid out again, smaller or larger.)
  if (steps_.bucket_count() < 8 * scopes_.size()) steps_.reserve(8 * scopes_.size());
  // Most steps and leaves make an entry.
  made_.reserve(16 * scopes_.size());
}

LineageContext::~LineageContext() {
  expression_walk().trim();
  source_walk().trim();
  // A huge statement's room is not kept by the thread for ever after; nor
  // is a context's own room while the thread's holds one already.
  constexpr std::size_t kKept = std::size_t{1} << 12;
  Room& room = spare_room();
  if (nodes_.capacity() > kKept || made_.capacity() > kKept || steps_.bucket_count() > kKept ||
      scopes_.capacity() > kKept || room.nodes.capacity() != 0)
    return;
  scopes_.clear();
  children_.clear();
  parent_.clear();
  cte_position_.clear();
  cte_runs_.clear();
  scope_index_.clear();
  nodes_.clear();
  made_.clear();
  scope_state_.clear();
  steps_.clear();
  swap_room(room);
}

LineageContext::Seldom& LineageContext::make_seldom() {
  seldom_ = std::make_unique<Seldom>();
  return *seldom_;
}

LineageContext::Room& LineageContext::spare_room() {
  constinit thread_local vantrel::PerThread<Room> room [[gnu::tls_model("initial-exec")]];
  return *room;
}

void LineageContext::swap_room(Room& room) noexcept {
  scopes_.swap(room.scopes);
  children_.swap(room.children);
  parent_.swap(room.parent);
  cte_position_.swap(room.cte_position);
  cte_runs_.swap(room.cte_runs);
  scope_index_.swap(room.scope_index);
  nodes_.swap(room.nodes);
  made_.swap(room.made);
  scope_state_.swap(room.scope_state);
  steps_.swap(room.steps);
}

NodeWalk& LineageContext::expression_walk() {
  constinit thread_local vantrel::PerThread<NodeWalk> walk [[gnu::tls_model("initial-exec")]];
  return *walk;
}

NodeWalk& LineageContext::source_walk() {
  constinit thread_local vantrel::PerThread<NodeWalk> walk [[gnu::tls_model("initial-exec")]];
  return *walk;
}

ScopeIndex LineageContext::register_scope(const QueryScope& scope) {
  // The children are held by value: each scope of the tree is met once.
  const auto index = static_cast<ScopeIndex>(scopes_.size());
  scopes_.emplace_back();
  parent_.push_back(index);
  cte_position_.push_back(kNotCte);
  const auto lists = child_scope_lists(scope);
  std::size_t count = 0;
  for (const auto* list : lists) count += list->size();
  // The scope's run is placed before its children's: the list has room for
  // every scope's, so it stays put while they are added.
  const std::size_t at = children_.size();
  children_.resize(at + count);
  ScopeIndex* const run = children_.data() + at;
  std::size_t k = 0;
  vantrel::with_stack_growth([&] {
    for (const auto* list : lists)
      for (const QueryScope& c : *list) {
        if (list == &scope.cte_scopes)
          if (const auto* cte = c.expression->get_if<ast::Cte>(); cte != nullptr && !cte->columns.empty())
            cte_column_lists_ = true;
        run[k++] = register_scope(c);
      }
  });
  for (std::size_t i = 0; i < count; ++i) parent_[run[i]] = index;
  const std::size_t subqueries = scope.subquery_scopes.size();
  const std::size_t derived = scope.derived_table_scopes.size() + scope.lateral_scopes.size();
  const std::size_t ctes = scope.cte_scopes.size();
  ScopeEntry& entry = scopes_[index];
  entry.scope = &scope;
  entry.subquery_children = ScopeChildren(run, subqueries);
  entry.derived_children = ScopeChildren(run + subqueries, derived);
  entry.cte_children = ScopeChildren(run + subqueries + derived, ctes);
  entry.branch_children = ScopeChildren(run + subqueries + derived + ctes, count - subqueries - derived - ctes);
  for (std::size_t c = 0; c < ctes; ++c) cte_position_[entry.cte_children[c]] = static_cast<std::uint32_t>(c);
  for (const ScopeChildren list : {entry.subquery_children, entry.branch_children})
    for (ScopeIndex c : list) scopes_[c].read_by_position = true;
  return index;
}

CteListId LineageContext::cte_list(ScopeIndex owner, std::uint32_t from, std::uint32_t to, CteListId rest) {
  if (from >= to) return rest;
  // A run that ends where the rest's first begins is one run with it.
  if (rest != 0 && cte_runs_[rest].owner == owner && cte_runs_[rest].from == to) {
    to = cte_runs_[rest].to;
    rest = cte_runs_[rest].rest;
  }
  const CteRun run{owner, from, to, rest};
  auto [it, added] = cte_run_index_.try_emplace(run, static_cast<CteListId>(cte_runs_.size()));
  if (added) cte_runs_.push_back(run);
  return it->second;
}

bool LineageContext::cte_list_has(CteListId list, ScopeIndex cte) const {
  const std::uint32_t position = cte_position_.at(cte);
  if (position == kNotCte) return false;
  const ScopeIndex owner = parent_[cte];
  for (; list != 0; list = cte_runs_[list].rest) {
    const CteRun& run = cte_runs_[list];
    if (run.owner == owner && run.from <= position && position < run.to) return true;
  }
  return false;
}

CteListId LineageContext::cte_list_without(CteListId list, ScopeIndex cte) {
  if (!cte_list_has(list, cte)) return list;
  const std::uint32_t position = cte_position_[cte];
  const ScopeIndex owner = parent_[cte];
  std::vector<CteRun> runs;
  for (; list != 0; list = cte_runs_[list].rest) runs.push_back(cte_runs_[list]);
  CteListId out = 0;
  for (std::size_t k = runs.size(); k-- > 0;) {
    const CteRun& run = runs[k];
    if (run.owner == owner && run.from <= position && position < run.to) {
      out = cte_list(owner, position + 1, run.to, out);
      out = cte_list(owner, run.from, position, out);
    } else {
      out = cte_list(run.owner, run.from, run.to, out);
    }
  }
  return out;
}

std::optional<ScopeIndex> LineageContext::cte_child_named(ScopeIndex owner, std::uint32_t from, std::uint32_t to,
                                                          std::string_view name) {
  const ScopeChildren ctes = scopes_[owner].cte_children;
  auto named = [&](ScopeIndex c) {
    const Expression& e = *scopes_[c].scope->expression;
    return e.is(K::Cte) && e.as<ast::Cte>().alias.name == name;
  };
  // A few are compared in turn; a long WITH is indexed by name once.
  constexpr std::size_t kScannedCtes = 8;
  if (ctes.size() <= kScannedCtes) {
    for (std::uint32_t k = from; k < to; ++k)
      if (named(ctes[k])) return ctes[k];
    return std::nullopt;
  }
  auto& index = scope_state_[owner].ctes_by_name;
  if (!index) {
    index.emplace();
    for (std::uint32_t k = 0; k < ctes.size(); ++k) {
      const Expression& e = *scopes_[ctes[k]].scope->expression;
      if (e.is(K::Cte)) (*index)[e.as<ast::Cte>().alias.name].push_back(k);
    }
  }
  const auto it = index->find(name);
  if (it == index->end()) return std::nullopt;
  const auto first = std::lower_bound(it->second.begin(), it->second.end(), from);
  if (first == it->second.end() || *first >= to) return std::nullopt;
  return ctes[*first];
}

std::optional<ScopeIndex> LineageContext::cte_named(CteListId list, std::string_view name) {
  for (; list != 0; list = cte_runs_[list].rest) {
    const CteRun& run = cte_runs_[list];
    if (auto c = cte_child_named(run.owner, run.from, run.to, name)) return c;
  }
  return std::nullopt;
}

// A CTE's body reads the CTEs defined before it, and itself only when the
// WITH is RECURSIVE (its scope then lists itself): a name of a later one,
// or its own, is a table's. The CTE's own query reading its name (no
// anchor to start from) reads a column of the CTE, a source of its own:
// tracing into itself would only loop and leave the read with no source at
// all. So the scope `at` sees of its parent's CTEs those before it, and a
// scope nested deeper sees `at` as well where it names itself.
CteListId LineageContext::enclosing_ctes(ScopeIndex at) {
  std::optional<CteListId>& out = scope_state_.at(at).enclosing_ctes;
  if (out) return *out;
  const ScopeIndex p = parent_[at];
  if (p == at) return out.emplace(0);
  const std::uint32_t position = cte_position_[at];
  const auto own = static_cast<std::uint32_t>(scopes_[p].cte_children.size());
  return out.emplace(cte_list(p, 0, position == kNotCte ? own : position, ctes_seen_below(p)));
}

CteListId LineageContext::ctes_seen_below(ScopeIndex at) {
  // Worked out from the nearest scope up whose list is known, down again:
  // a loop, however deep the nesting.
  std::vector<ScopeIndex> path;
  for (ScopeIndex s = at; !scope_state_[s].ctes_seen_below; s = parent_[s]) {
    path.push_back(s);
    if (parent_[s] == s) {
      scope_state_[s].ctes_seen_below = 0;
      path.pop_back();
      break;
    }
  }
  for (std::size_t k = path.size(); k-- > 0;) {
    const ScopeIndex s = path[k];
    const ScopeIndex p = parent_[s];
    const std::uint32_t position = cte_position_[s];
    const auto own = static_cast<std::uint32_t>(scopes_[p].cte_children.size());
    const std::uint32_t seen = position == kNotCte ? own : position + (sees_itself(s) ? 1 : 0);
    scope_state_[s].ctes_seen_below = cte_list(p, 0, seen, *scope_state_[p].ctes_seen_below);
  }
  return *scope_state_[at].ctes_seen_below;
}

bool LineageContext::sees_itself(ScopeIndex cte) const {
  const QueryScope& scope = *scopes_.at(cte).scope;
  if (!scope.expression->is(K::Cte)) return false;
  const ScopeSource* self = scope.cte_sources.find(scope.expression->as<ast::Cte>().alias.name);
  return self != nullptr && self->expression == scope.expression;
}

CteListId LineageContext::visible_ctes(ScopeIndex at) {
  return cte_list(at, 0, static_cast<std::uint32_t>(scopes_.at(at).cte_children.size()), enclosing_ctes(at));
}

const LineageContext::SourceNames& LineageContext::source_names(ScopeIndex at) {
  std::optional<SourceNames>& out = scope_state_.at(at).source_names;
  if (out) return *out;
  const QueryScope& scope = *scopes_[at].scope;
  out.emplace().names = visible_source_names(*scope.expression);
  // The names stay put from here: the list is made. Most scopes read no
  // table function: one pass over the kinds spares a lookup per name.
  if (std::none_of(scope.sources.begin(), scope.sources.end(), [](const auto& entry) {
        return entry.second.kind == optimizer::SourceKind::TableFunction;
      }))
    return *out;
  for (const std::string& name : out->names)
    if (const ScopeSource* s = scope.sources.find(name); s != nullptr && s->kind == optimizer::SourceKind::TableFunction)
      out->functions.emplace_back(&name, s);
  return *out;
}

namespace {

// A shared leaf's key hashed, for a scope's index of its leaves.
std::size_t shared_leaf_hash(const ScopeSource* s, std::string_view given, std::string_view column) {
  const std::size_t h = std::hash<std::string_view>{}(column);
  return h ^ (std::hash<std::string_view>{}(given) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)) ^
         std::hash<const ScopeSource*>{}(s);
}

}  // namespace

void LineageContext::truncate_nodes(const NodeMark& mark) {
  const std::size_t from = mark.nodes;
  nodes_.resize(from);
  // An entry made since the mark that points at an older node stays.
  std::size_t kept = mark.made;
  for (std::size_t i = mark.made; i < made_.size(); ++i) {
    const Made& m = made_[i];
    if (m.node < from) {
      made_[kept++] = m;
      continue;
    }
    switch (m.kind) {
      case Made::Kind::Finished:
        if (m.step->finished == m.node) m.step->finished.reset();
        break;
      case Made::Kind::Cut:
        std::erase_if(m.step->cut, [&](const auto& c) { return c.second >= from; });
        break;
      case Made::Kind::Leaf: {
        // A scope's leaves are made in node order: the dropped ones are last.
        SharedLeaves& leaves = scope_state_[m.scope].leaves;
        while (!leaves.list.empty() && leaves.list.back().node >= from) {
          if (!leaves.index.empty()) {
            const SharedLeaf& leaf = leaves.list.back();
            auto [first, last] = leaves.index.equal_range(shared_leaf_hash(leaf.source, leaf.given, leaf.column));
            for (auto it = first; it != last; ++it)
              if (it->second == leaves.list.size() - 1) {
                leaves.index.erase(it);
                break;
              }
          }
          leaves.list.pop_back();
        }
        break;
      }
      case Made::Kind::Output:
      case Made::Kind::Item: {
        NodeIndex& trace = m.kind == Made::Kind::Item ? seldom().item_traces[m.scope][m.position]
                                                      : scope_state_[m.scope].output_traces[m.position];
        if (trace == m.node) trace = kNoTrace;
        break;
      }
      case Made::Kind::SourceColumn: {
        auto& traces = seldom().source_column_traces;
        if (auto it = traces.find(m.key); it != traces.end() && it->second >= from) traces.erase(it);
        break;
      }
      case Made::Kind::ItemColumn:
        if (m.item->finished && m.item->finished->newest >= from) m.item->finished.reset();
        std::erase_if(m.item->cut, [&](const auto& c) { return c.second.newest >= from; });
        break;
    }
  }
  made_.resize(kept);
}

// Texts are copied into blocks of this size (a longer one gets a block of
// its own): a statement's node texts mostly fit in one or two.
constexpr std::size_t kTextBlock = 2048;

char* LineageContext::text_room_in_new_block(std::size_t size) {
  const std::size_t block = std::max(size, kTextBlock);
  text_blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
  text_next_ = text_blocks_.back().get() + size;
  text_left_ = block - size;
  return text_blocks_.back().get();
}

std::string_view LineageContext::keep(std::string_view text) {
  if (text.empty()) return {};
  char* out = text_room(text.size());
  std::memcpy(out, text.data(), text.size());
  return {out, text.size()};
}

std::string_view LineageContext::keep_joined(std::string_view a, char sep, std::string_view b) {
  const std::size_t size = a.size() + 1 + b.size();
  char* out = text_room(size);
  if (!a.empty()) std::memcpy(out, a.data(), a.size());
  out[a.size()] = sep;
  if (!b.empty()) std::memcpy(out + a.size() + 1, b.data(), b.size());
  return {out, size};
}

std::optional<ScopeIndex> LineageContext::index_of(const QueryScope& scope) const {
  return scope_index_.find(scope);
}

// One trace over a context: the recursive steps.
struct Tracer {
  LineageContext& cx;

  NodeIndex add(LineageNode&& node) {
    cx.nodes_.push_back(std::move(node));
    return static_cast<NodeIndex>(cx.nodes_.size() - 1);
  }
  // A new empty node, filled in place by the caller (before anything else
  // adds a node: the list may move).
  NodeIndex add() {
    cx.nodes_.emplace_back();
    return static_cast<NodeIndex>(cx.nodes_.size() - 1);
  }
  LineageNode& at(NodeIndex i) { return cx.nodes_[i]; }
  // The start of a trace from a source's column. It only names the column:
  // its kind stays unknown, so nothing reads a source of its own.
  NodeIndex start_node(const std::string& source, const std::string& column);
  // An expression built for a step, kept by the context.
  const Expression* own(Expression e) { return &cx.seldom().own_expressions.emplace_back(std::move(e)); }
  const QueryScope& scope_of(ScopeIndex i) { return *cx.scopes_.at(i).scope; }

  SourceKind kind_for_names(const QueryScope& scope, optimizer::ScopeKind type, std::string_view source_name,
                            std::string_view reference_name) {
    if (source_name.empty() && reference_name.empty()) return SourceKind::Root;
    if (const ScopeSource* s = scope.sources.find(source_name)) return analysis_source_kind(*s);
    if (scope.cte_sources.find(source_name) != nullptr) return SourceKind::Cte;
    switch (type) {
      case optimizer::ScopeKind::DerivedTable:
        return SourceKind::DerivedTable;
      case optimizer::ScopeKind::Cte:
        return SourceKind::Cte;
      case optimizer::ScopeKind::LateralSubquery:
        return SourceKind::Virtual;
      default:
        return SourceKind::Unknown;
    }
  }

  // What a step's tree depends on: the source it is read through (and
  // whether it has a reference at all, which decides its kind), the CTEs it
  // sees, its target and its scope. The names of the step that reached it
  // are not part of the tree, so steps reached from differently named
  // parents share one.
  // The key is written in one pass into a buffer sized up front: the
  // numbers as their raw bytes (the CTE list by its number: one list, one
  // number), the source name after its length, so that no two keys run
  // together whatever a quoted name holds.
  std::string_view step_key(std::string_view source_name, std::string_view reference_name,
                            CteListId ctes, const LineageTarget& target, ScopeIndex si) {
    const std::uint32_t source_size = static_cast<std::uint32_t>(source_name.size());
    const std::size_t target_size = target.is_ordinal ? sizeof target.ordinal : target.name.size();
    const std::size_t size = sizeof source_size + source_name.size() + 3 + sizeof ctes + 1 + target_size + 1 +
                             sizeof si;
    std::string& key = cx.step_key_buffer_;
    key.resize(size);
    char* out = key.data();
    auto put = [&out](const void* data, std::size_t n) {
      if (n != 0) std::memcpy(out, data, n);
      out += n;
    };
    put(&source_size, sizeof source_size);
    put(source_name.data(), source_name.size());
    *out++ = reference_name.empty() ? '0' : '1';
    *out++ = '\x1f';
    put(&ctes, sizeof ctes);
    *out++ = '\x1f';
    if (target.is_ordinal) {
      *out++ = target.item ? '@' : '#';
      put(&target.ordinal, sizeof target.ordinal);
    } else {
      *out++ = target.quoted ? '"' : '=';
      put(target.name.data(), target.name.size());
    }
    *out++ = '\x1f';
    put(&si, sizeof si);
    return {key.data(), size};
  }

  // The names of a step (the scope's, the source's and the reference's)
  // are views of texts that outlive the trace; the scope's and the
  // reference's, which the step keeps, are the context's node names (or
  // none) and live as long as it.
  vantrel::Result<NodeIndex, SqlError> trace(const LineageTarget& target, ScopeIndex si, std::string_view scope_name,
                                             std::string_view source_name, std::string_view reference_name,
                                             CteListId ancestor_ctes, std::uint32_t depth) {
    return vantrel::with_stack_growth(
        [&] { return trace_here(target, si, scope_name, source_name, reference_name, ancestor_ctes, depth); });
  }

  vantrel::Result<NodeIndex, SqlError> trace_here(const LineageTarget& target, ScopeIndex si,
                                                  std::string_view scope_name, std::string_view source_name,
                                                  std::string_view reference_name,
                                                  CteListId ancestor_ctes, std::uint32_t depth) {
    ++cx.steps_entered_;
    StepKey key{step_key(source_name, reference_name, ancestor_ctes, target, si), 0};
    key.hash = optimizer::name_hash(key.text);
    // One entry per step, found by one lookup: whether it was finished and
    // which names reached it in the current trace. Entries are never
    // dropped, so the reference stays valid through the step's own trace.
    auto [entry, added] = cx.steps_.try_emplace(key);
    // The buffer is written over by the next step.
    if (added) entry->first.text = cx.keep(key.text);
    LineageContext::StepState& state = entry->second;
    // A step finished whole before (in this trace or an earlier one) is the
    // same tree again where its steps fit under the depth limit; its nodes
    // are never changed, so it is shared. A tree the limit cut is the same
    // only at the depth it was traced at: the limit, not the order the
    // traces came in, decides where a long chain stops.
    if (state.finished && depth + state.height <= kLineageDepthLimit) {
      cx.deepest_ = std::max(cx.deepest_, depth + state.height);
      return *state.finished;
    }
    for (const auto& [at_depth, tree] : state.cut)
      if (at_depth == depth) {
        ++cx.depth_cuts_;
        return tree;
      }
    // Each step once per trace, told apart by the names that reached it as
    // well: a repeated step is an empty node, and every step around it is
    // incomplete, so none of them is kept.
    if (state.trace != cx.trace_count_) {
      state.trace = cx.trace_count_;
      state.reached = false;
      state.reached_also.clear();
    }
    bool repeated = state.reached && state.scope_name == scope_name && state.reference_name == reference_name;
    for (const auto& [scope, reference] : state.reached_also)
      repeated = repeated || (scope == scope_name && reference == reference_name);
    if (repeated) {
      ++cx.repeated_steps_;
      return add();
    }
    if (!state.reached) {
      state.reached = true;
      state.scope_name = scope_name;
      state.reference_name = reference_name;
    } else {
      state.reached_also.emplace_back(scope_name, reference_name);
    }
    // A step that failed by itself fails again (counted as reached, as
    // when it is tried), wherever the limit does not refuse it first.
    if (state.failed && depth <= kLineageDepthLimit) {
      cx.deepest_ = std::max(cx.deepest_, depth);
      return vantrel::make_err(*state.failed);
    }
    const std::uint64_t repeats = cx.repeated_steps_;
    const std::uint64_t cuts = cx.depth_cuts_;
    const std::uint64_t entered = cx.steps_entered_;
    const std::size_t nodes = cx.nodes_.size();
    const std::uint32_t deepest = cx.deepest_;
    cx.deepest_ = depth;
    auto r = trace_step(target, si, scope_name, source_name, reference_name, ancestor_ctes, depth);
    if (!r.ok() && cx.steps_entered_ == entered && cx.nodes_.size() == nodes && cx.depth_cuts_ == cuts &&
        cx.repeated_steps_ == repeats)
      state.failed = std::make_unique<SqlError>(r.error());
    // A step finished inside its own trace (reached again by other names)
    // keeps the tree it was given first.
    if (r.ok() && cx.repeated_steps_ == repeats) {
      if (cx.depth_cuts_ != cuts) {
        state.cut.emplace_back(depth, *r);
        cx.made({.kind = LineageContext::Made::Kind::Cut, .node = *r, .step = &state});
      } else if (!state.finished) {
        state.finished = *r;
        state.height = cx.deepest_ - depth;
        cx.made({.kind = LineageContext::Made::Kind::Finished, .node = *r, .step = &state});
      }
    }
    cx.deepest_ = std::max(deepest, cx.deepest_);
    return r;
  }

  // The first step of a trace by output position or select item that no
  // step can reach again (LineageContext::read_by_position): nothing of it
  // is kept for other steps, as nothing would look it up. The depth its
  // steps reach is counted as for any step.
  vantrel::Result<NodeIndex, SqlError> trace_first(const LineageTarget& target, ScopeIndex si, CteListId ctes) {
    return vantrel::with_stack_growth([&] {
      ++cx.steps_entered_;
      const std::uint32_t deepest = cx.deepest_;
      cx.deepest_ = 0;
      auto r = trace_step(target, si, "", "", "", ctes, 0);
      cx.deepest_ = std::max(deepest, cx.deepest_);
      return r;
    });
  }

  vantrel::Result<NodeIndex, SqlError> trace_step(const LineageTarget& target, ScopeIndex si,
                                                  std::string_view scope_name, std::string_view source_name,
                                                  std::string_view reference_name,
                                                  CteListId ancestor_ctes, std::uint32_t depth) {
    if (depth > kLineageDepthLimit) {
      ++cx.depth_cuts_;
      return vantrel::make_err(SqlError::internal("lineage recursion depth exceeded (>" + std::to_string(kLineageDepthLimit) +
                                ") \xE2\x80\x94 possible circular CTE reference for scope '" + std::string(scope_name) + "'"));
    }
    // Scopes are laid out when the context is built, so the entry stays put.
    const ScopeEntry& entry = cx.scopes_.at(si);
    const QueryScope& scope = *entry.scope;
    // The CTEs this step sees (its own, then the enclosing ones'), and
    // those its subqueries and branches see (without this scope).
    const CteListId visible =
        cx.cte_list(si, 0, static_cast<std::uint32_t>(entry.cte_children.size()), ancestor_ctes);
    // Asked once per column of a subquery: worked out on first need.
    std::optional<CteListId> without_self;
    auto child_ctes = [&] {
      if (!without_self) without_self = cx.cte_list_without(visible, si);
      return *without_self;
    };

    const Expression& query = unwrap_query(*scope.expression);
    LineageTarget effective = target;
    if (scope.expression->is(K::Cte) && !target.is_ordinal)
      if (auto at_position = position_in(scope.expression->as<ast::Cte>().columns, target.name, target.quoted))
        effective = LineageTarget::by_ordinal(*at_position);
    if (optimizer::is_set_operation(query)) {
      auto node = trace_set_operation(effective, si, query, scope.expression->is(K::Cte), scope_name, source_name,
                                      reference_name, child_ctes(), depth);
      if (node.ok() && !target.is_ordinal && effective.is_ordinal) at(*node).name = cx.keep(target.name);
      return node;
    }
    if (optimizer::is_statement_pivot(query) && !effective.is_ordinal)
      return trace_statement_pivot(effective, si, query.as<ast::Pivot>(), source_name, reference_name, visible, depth);
    std::optional<std::size_t> projection_index;
    std::optional<Expression> synthesized;
    auto projection = find_projection(si, query, effective, projection_index, synthesized);
    if (!projection.ok()) return vantrel::make_err(projection.error());
    const Expression& proj = **projection;

    const NodeIndex self = add();
    {
      LineageNode& n = at(self);
      if (!target.is_ordinal) {
        n.name = cx.keep(target.name);
      } else {
        // The projection's output name, read in place: a select item's is
        // the tree's own (a position always names one), a synthesised
        // projection's is kept.
        const Expression* named = &ast::unwrap_annotated(proj);
        const std::string* output = output_name_in_place(*named);
        const bool in_tree = !(synthesized && &proj == &*synthesized);
        n.name = named->is(K::Star)  ? std::string_view("*")
                 : output == nullptr ? std::string_view("?")
                 : in_tree           ? std::string_view(*output)
                                     : cx.keep(*output);
      }
      // A projection synthesised for this step lives no longer than the step.
      if (synthesized && &proj == &*synthesized) {
        n.defined_by = own(proj);
      } else {
        n.defined_by = &proj;
      }
      n.source_name = cx.keep(source_name);
      n.kind = kind_for_names(scope, scope.kind, source_name, reference_name);
    }

    const Expression& core = ast::unwrap_annotated(proj);
    if (core.is(K::Star)) {
      const auto& qualifier = core.as<ast::Star>().table;
      for (const auto& [key, s] : scope.sources) {
        if (!star_covers(qualifier, key, s, cx.dialect_)) continue;
        const NodeIndex c = add();
        LineageNode& child = at(c);
        child.name = cx.keep_joined(key, '.', "*");
        ast::Star star;
        star.table = qualifier;
        child.defined_by = own(Expression::make(K::Star, std::move(star)));
        child.source_in_tree = s.expression;
        fill_source_names(child, key, s);
        at(self).downstream.push_back(c);
      }
      return self;
    }

    // Subqueries the projection holds: their first output column. A scope
    // with no subquery scopes has none to trace.
    if (!entry.subquery_children.empty()) {
      // The name's text stays put while the node list moves.
      const std::string_view self_name = at(self).name;
      std::unordered_set<const Expression*> seen;
      optimizer::ExpressionWalk walk(proj, false);
      while (const Expression* e = walk.next()) {
        const Expression* q = nullptr;
        switch (e->kind()) {
          case K::Select:
          case K::Union:
          case K::Intersect:
          case K::Except:
            if (e != &proj) q = e;  // held bare, as in ARRAY(SELECT ...)
            break;
          case K::Subquery:
            if (const auto& sq = e->as<ast::Subquery>(); !sq.alias) q = &sq.this_;
            break;
          case K::In:
            if (e->as<ast::In>().query) q = &*e->as<ast::In>().query;
            break;
          case K::Exists:
            q = &e->as<ast::Exists>().this_;
            break;
          case K::Any:
          case K::All:
            q = &e->as<ast::QuantifiedExpr>().subquery;
            break;
          default:
            break;
        }
        if (q == nullptr) continue;
        // EXISTS reads no column of its query's rows, but keeps the trace of
        // the first column as it always has; any other holder takes the
        // value of every column (one for a scalar subquery, all of them for
        // a STRUCT, MAP or multi-column IN built from the rows).
        const bool first_only = e->is(K::Exists);
        while (q->is(K::Subquery) && !q->as<ast::Subquery>().alias) q = &q->as<ast::Subquery>().this_;
        if (!seen.insert(q).second) continue;
        for (ScopeIndex c : entry.subquery_children) {
          const Expression& candidate = unwrap_query(*scope_of(c).expression);
          // The scope of a query of the projection is mostly built over that
          // very node: no need to compare the two whole.
          if (&candidate != q && !(candidate == *q)) continue;
          const std::size_t columns = first_only ? 1 : std::max<std::size_t>(1, output_count(candidate));
          for (std::size_t i = 0; i < columns; ++i) {
            const LineageContext::NodeMark mark = cx.mark();
            auto sub = trace(LineageTarget::by_ordinal(i), c, self_name, "", "", child_ctes(), depth + 1);
            if (sub.ok()) at(self).downstream.push_back(*sub);
            else cx.truncate_nodes(mark);
          }
          break;
        }
      }
    }

    // The columns the projection reads.
    const std::string_view node_name = at(self).name;
    const std::vector<ast::NamedWindow>* windows = nullptr;
    if (query.is(K::Select) && query.as<ast::Select>().windows) windows = &*query.as<ast::Select>().windows;
    // A step's references are read into the thread's room for its depth:
    // the steps it reaches are deeper (every call below a step adds to the
    // depth), so none writes over them, and no list is made per step. The
    // rooms are laid out once, so that none moves while a step reads it.
    constinit thread_local vantrel::PerThread<std::vector<std::vector<LineageColumnRef>>> t_refs_by_depth
        [[gnu::tls_model("initial-exec")]];
    std::vector<std::vector<LineageColumnRef>>& refs_by_depth = *t_refs_by_depth;
    if (refs_by_depth.empty()) refs_by_depth.resize(kLineageDepthLimit + 1);
    std::vector<LineageColumnRef>& refs = refs_by_depth[depth];
    collect_lineage_sources(proj, windows, cx.dialect_, refs);
    for (const auto& ref : refs) {
      if (!ref.table && query.is(K::Select)) {
        if (const Expression* inner =
                lateral_alias(query.as<ast::Select>(), projection_index, *ref.column, ref.quoted, si)) {
          for (const auto& r : collect_lineage_sources(*inner, windows, cx.dialect_))
            follow(self, si, r, node_name, visible, depth);
          continue;
        }
      }
      follow(self, si, ref, node_name, visible, depth);
    }
    return self;
  }

  void follow(NodeIndex self, ScopeIndex si, const LineageColumnRef& ref, std::string_view node_name,
              CteListId visible, std::uint32_t depth) {
    if (!ref.table) return trace_unqualified(self, si, *ref.column, ref.quoted, node_name, visible, depth);
    // The quoting of the qualifier and of the source's name counts where the
    // dialect keeps quoted names' case: a source whose name only folds to
    // the qualifier, or whose quoted name the qualifier only spells, is not
    // named by it.
    const QueryScope& scope = scope_of(si);
    if (const std::string* key = named_source(scope, *ref.table)) {
      if (!scope.semi_joins || !cx.semi_hidden(si, *key)) [[likely]]
        return trace_qualified(self, si, *key, *ref.column, ref.quoted, node_name, visible, depth);
      return follow_hidden(self, si, ref, node_name, visible, depth);
    }
    if (scope.cte_sources.find(ref.table->name) == nullptr &&
        (scope.sources.find(ref.table->name) != nullptr || source_key_as_compared(scope, ref.table->name)))
      return leaf(self, si, ref.table->name, *ref.column);
    // Read by correlation, the qualifier names a source of a query around
    // by the same rule; one it only spells names nothing. A source there
    // hides a CTE of the name further out.
    if (auto owner = correlated_owner(si, ref.table->name, [&](const QueryScope& outer) {
          const std::string* key = named_source(outer, *ref.table);
          return key != nullptr ? std::optional<std::string_view>(*key) : std::nullopt;
        }))
      return trace_qualified(self, owner->first, owner->second, *ref.column, ref.quoted, node_name, visible,
                             depth + 1);
    if (correlated_owner(si, ref.table->name)) return leaf(self, si, ref.table->name, *ref.column);
    trace_qualified(self, si, ref.table->name, *ref.column, ref.quoted, node_name, visible, depth);
  }

  // A qualifier naming a side a semi or anti join hides names no source of
  // the scope: only a query around it can have one of the name.
  [[gnu::cold, gnu::noinline]] void follow_hidden(NodeIndex self, ScopeIndex si, const LineageColumnRef& ref,
                                                  std::string_view node_name, CteListId visible,
                                                  std::uint32_t depth) {
    if (auto owner = correlated_owner(si, ref.table->name, [&](const QueryScope& outer) {
          const std::string* key = named_source(outer, *ref.table);
          return key != nullptr ? std::optional<std::string_view>(*key) : std::nullopt;
        }))
      return trace_qualified(self, owner->first, owner->second, *ref.column, ref.quoted, node_name, visible,
                             depth + 1);
    leaf(self, si, ref.table->name, *ref.column);
  }

  // The source of `scope` a qualifier names (qualifier_names_scope_source).
  const std::string* named_source(const QueryScope& scope, const ast::Identifier& qualifier) const {
    return optimizer::named_scope_source(scope, qualifier, cx.dialect_, optimizer::NamedSourcePick::OwnKeyThenFirst)
        .key;
  }

  // The earlier select item's alias that an unqualified name reads instead
  // of a column. A source whose columns are known (a CTE, a derived table, a
  // VALUES list, a table the schema knows) and that has the name keeps it a
  // column; where the dialect lets an item name an alias (and in the generic
  // dialect) a table of unknown columns lists none, so the alias stays in
  // force. Elsewhere a query runs only when a source has the column: the
  // alias is read only when the schema knows every source and none has it.
  const Expression* lateral_alias(const ast::Select& select, std::optional<std::size_t> traced,
                                  const std::string& name, bool quoted, ScopeIndex si) {
    const std::size_t end = traced.value_or(select.expressions.size());
    if (!cx.may_name_alias() || !cx.alias_before(select, end)) return nullptr;
    std::string wanted_storage;
    const std::string_view wanted = cx.alias_key(name, quoted, wanted_storage);
    const Expression* candidate = cx.earlier_alias(select, end, wanted);
    if (candidate == nullptr) return nullptr;
    std::string storage;
    // The scope's resolver keeps each source's columns for the next name.
    optimizer::Resolver& resolver = cx.resolver_for(si);
    for (const auto& [key, s] : scope_of(si).sources) {
      const optimizer::ColumnList* cols = resolver.source_columns_in_place(key);
      // A table the schema lacks: its columns, inferred from the query's
      // names, prove nothing.
      const bool unknown = cols == nullptr || cols->empty() ||
                           std::find(cols->begin(), cols->end(), "*") != cols->end() ||
                           (s.expression->is(K::Table) && cx.schema_ != nullptr &&
                            !cx.schema_->schema_column_names(optimizer::table_lookup_path(*s.expression, cx.dialect_))
                                 .ok());
      if (unknown) {
        if (cx.lateral_aliases_) continue;
        return nullptr;
      }
      for (const auto& c : *cols)
        if (name_key(c, cx.dialect_, storage) == wanted) return nullptr;
    }
    return candidate;
  }

  // The projection behind `target`, read in place (or synthesised into
  // `synthesized`); `index` is its position in the select list when it is
  // one of the items (not a synthesised reference).
  // `query` is the query of scope `si`.
  vantrel::Result<const Expression*, SqlError> find_projection(ScopeIndex si, const Expression& query,
                                                               const LineageTarget& target,
                                                               std::optional<std::size_t>& index_out,
                                                               std::optional<Expression>& synthesized) {
    if (!query.is(K::Select)) {
      if (target.item) return not_found(target);
      return resolve_select_projection(query, target, cx.dialect_, &index_out, synthesized);
    }
    const auto& select = query.as<ast::Select>();
    if (target.item) {
      if (target.ordinal >= select.expressions.size()) return not_found(target);
      index_out = target.ordinal;
      return &select.expressions[*index_out];
    }
    // Kept with the scope after its first step.
    std::optional<SelectNameIndex>& known = cx.scope_state_[si].select;
    if (!known) lay_out_positions(known.emplace(), query);
    SelectNameIndex& positions = *known;
    if (positions.has_star) {
      // A position before the first star, or a name items give, is found
      // as without a star; the list is read whole only for what a star may
      // supply, so that each output of a wide list is not a pass over it.
      if (target.is_ordinal) {
        if (target.ordinal >= positions.before_star) return not_found(target, ResolveFailure::Indeterminate);
        index_out = target.ordinal;
        return &select.expressions[*index_out];
      }
      if (target.name != "*") {
        const SelectNameIndex& index = with_names(positions, query);
        std::string storage;
        const std::string_view key = name_key(target.name, target.quoted, cx.dialect_, storage);
        if (const SelectNameIndex::Named* found = index.find(key)) {
          if (found->count > 1) return not_found(target, ResolveFailure::Ambiguous);
          index_out = found->projection;
          return &select.expressions[*index_out];
        }
      }
      // A source's columns as the scope's resolver knows them, for stars
      // that cover several sources.
      const ColumnCount count = [&](const SelectSource& s, std::string_view wanted_name,
                                    bool wanted_quoted) -> std::optional<std::size_t> {
        // Kept while the key is read: it may be the name's own text.
        const ast::Identifier name = select_source_identifier(s);
        const std::string* key = named_source(scope_of(si), name);
        if (key == nullptr) return std::nullopt;
        // A table the schema lacks lists no column: not known either.
        const optimizer::ColumnList* columns = cx.resolver_for(si).source_columns_in_place(*key);
        if (columns == nullptr || columns->empty()) return std::nullopt;
        std::string wanted_storage;
        const std::string_view wanted = name_key(wanted_name, wanted_quoted, cx.dialect_, wanted_storage);
        // The listed names are match keys already: folding them again
        // would turn a quoted lower-case Snowflake name into another.
        return optimizer::listed_key_count_if_known(*columns, wanted);
      };
      return resolve_select_projection(query, target, cx.dialect_, &index_out, synthesized, &count);
    }
    if (target.is_ordinal) {
      if (target.ordinal >= positions.before_star) return not_found(target);
      index_out = target.ordinal;
      return &select.expressions[*index_out];
    }
    const SelectNameIndex& index = with_names(positions, query);
    std::string storage;
    const SelectNameIndex::Named* found = index.find(name_key(target.name, target.quoted, cx.dialect_, storage));
    if (found == nullptr) return not_found(target);
    if (found->count > 1) return not_found(target, ResolveFailure::Ambiguous);
    index_out = found->projection;
    return &select.expressions[*index_out];
  }

  // The output positions of a SELECT, worked out once per SELECT: every
  // step that finds a projection of it reads them. Its names are indexed
  // only when a column is first looked up by name (a SELECT traced only by
  // position, as the outermost one mostly is, never needs them).
  SelectNameIndex& select_positions(const Expression& select) {
    auto [it, added] = cx.seldom().select_names.try_emplace(&select);
    if (added) lay_out_positions(it->second, select);
    return it->second;
  }
  // Every output position before the first star is its own item's: only
  // where that star stands is counted.
  void lay_out_positions(SelectNameIndex& index, const Expression& select) {
    const auto& projections = select.as<ast::Select>().expressions;
    while (index.before_star < projections.size() &&
           !is_star_item(ast::unwrap_annotated(projections[index.before_star])))
      ++index.before_star;
    index.has_star = index.before_star < projections.size();
  }

  // The same with the named items indexed: every column traced by name
  // through the SELECT (or through a set operation it starts) reads it.
  const SelectNameIndex& select_names(const Expression& select) { return with_names(select_positions(select), select); }
  // `index` (the positions of `select`) with the named items indexed.
  const SelectNameIndex& with_names(SelectNameIndex& index, const Expression& select) {
    if (!index.names_indexed) {
      index.names_indexed = true;
      // The slots projection_slots gives, with each name read in place.
      std::string storage;
      index.named.reserve(select.as<ast::Select>().expressions.size());
      each_projection_slot(select.as<ast::Select>().expressions,
                           [&](const Expression& e, bool star, bool exact, std::size_t p, std::size_t i) {
                             if (star) return;
                             const ast::Identifier* name = output_identifier_in_place(e);
                             if (name == nullptr) return;
                             ++index.add(cx.kept_name_key(*name, storage), SelectNameIndex::Named{exact, p, i, 0}).count;
                           });
    }
    return index;
  }

  void fill_source_names(LineageNode& node, std::string_view key, const ScopeSource& s) {
    fill_source_names(node, key, s, recorded_name_in_place(s));
  }
  // The same with the source's recorded name already looked up.
  void fill_source_names(LineageNode& node, std::string_view key, const ScopeSource& s,
                         const std::string* recorded) {
    node.kind = analysis_source_kind(s);
    // A name the tree holds is read in place (the tree outlives the
    // context); one made here is kept.
    if (recorded != nullptr) {
      node.source_name = *recorded;
    } else if (s.expression && strip_paren(*s.expression).is(K::Table)) {
      // A one-part path is the table's name; a longer one is joined.
      std::string joined;
      const std::string_view path = optimizer::table_path_view(strip_paren(*s.expression), joined);
      node.source_name = !joined.empty() && path.data() == joined.data() ? cx.keep(path) : path;
    } else {
      node.source_name = cx.keep(key);
    }
    if (s.alias) node.source_alias = cx.keep(*s.alias);
  }

  vantrel::Result<NodeIndex, SqlError> trace_set_operation(const LineageTarget& target, ScopeIndex si,
                                                           const Expression& query, bool scope_is_cte,
                                                           std::string_view scope_name,
                                                           std::string_view source_name,
                                                           std::string_view reference_name,
                                                           CteListId child_ctes,
                                                           std::uint32_t depth) {
    std::string target_storage;
    const std::string_view target_key =
        target.is_ordinal ? std::string_view() : name_key(target.name, target.quoted, cx.dialect_, target_storage);
    const bool star = !target.is_ordinal && target_key == "*";
    std::optional<std::vector<optimizer::NameAlignedColumn>> aligned;
    auto info = optimizer::set_operation_info(query, cx.dialect_);
    if (info.ok()) {
      aligned = *info;
    } else if (info.error().kind != optimizer::ByNameSetOperationError::Kind::Message) {
      return vantrel::make_err(SqlError::invalid_input(info.error().message()));
    }
    std::size_t position = 0;
    LineageNode n;
    if (target.is_ordinal) {
      position = target.ordinal;
      if (aligned) {
        if (position >= aligned->size()) return not_found(target);
        n.name = cx.keep((*aligned)[position].output.name);
      } else {
        n.name = cx.keep("_" + std::to_string(position));
      }
    } else if (star) {
      if (aligned && aligned->empty()) return not_found(LineageTarget::by_ordinal(0));
      n.name = cx.keep(target.name);
    } else if (aligned) {
      // The output names and the target compared by their match keys.
      std::vector<std::size_t> matches;
      std::string storage;
      for (std::size_t i = 0; i < aligned->size(); ++i)
        if (name_key((*aligned)[i].output, cx.dialect_, storage) == target_key) matches.push_back(i);
      if (matches.empty()) return not_found(target);
      if (matches.size() > 1) return not_found(target, ResolveFailure::Ambiguous);
      position = matches[0];
      n.name = cx.keep(target.name);
    } else {
      const Expression* q = &query;
      while (!q->is(K::Select)) {
        if (q->is(K::Subquery) || q->is(K::Cte) || q->is(K::Paren)) q = &unwrap_query(*q);
        else if (optimizer::is_set_operation(*q)) q = optimizer::set_operation_view(*q).left;
        else return vantrel::make_err(SqlError::invalid_input("column resolution requires a SELECT or set-operation query"));
      }
      const SelectNameIndex& names = select_names(*q);
      const SelectNameIndex::Named* found = names.find(target_key);
      if (found == nullptr)
        return not_found(target, names.has_star ? ResolveFailure::Indeterminate : ResolveFailure::NotFound);
      const SelectNameIndex::Named& first = *found;
      if (first.count > 1) return not_found(target, ResolveFailure::Ambiguous);
      if (!first.exact) return not_found(target, ResolveFailure::Indeterminate);
      position = first.position;
      n.name = cx.keep(target.name);
    }
    const QueryScope& scope = scope_of(si);
    n.source_name = cx.keep(source_name);
    n.kind = kind_for_names(scope, scope_is_cte ? optimizer::ScopeKind::Root : scope.kind, source_name,
                            reference_name);
    const NodeIndex self = add(std::move(n));
    // Scopes are laid out when the context is built: the list stays put.
    const ScopeChildren branches = cx.scopes_.at(si).branch_children;
    std::optional<ResolveFailure> failed;
    bool any_child = false;
    for (std::size_t k = 0; k < branches.size(); ++k) {
      LineageTarget operand;
      if (star) {
        operand = LineageTarget::by_name(target.name);
      } else if (aligned) {
        const auto& col = (*aligned)[position];
        const auto& side = k == 0 ? col.left : col.right;
        if (!side) continue;
        operand = LineageTarget::by_ordinal(*side);
      } else {
        operand = LineageTarget::by_ordinal(position);
      }
      const LineageContext::NodeMark mark = cx.mark();
      auto child = trace(operand, branches[k], scope_name, "", "", child_ctes, depth + 1);
      if (child.ok()) {
        at(self).downstream.push_back(*child);
        any_child = true;
        continue;
      }
      cx.truncate_nodes(mark);
      if (child.error().kind != SqlErrorKind::CannotResolve) return vantrel::make_err(child.error());
      ResolveFailure f = child.error().failure;
      if (!failed || f == ResolveFailure::Ambiguous ||
          (f == ResolveFailure::Indeterminate && *failed == ResolveFailure::NotFound))
        failed = f;
    }
    if (!any_child && failed) return not_found(target, *failed);
    return self;
  }

  std::optional<ScopeIndex> child_scope_for(ScopeIndex si, std::string_view qualifier) {
    auto& known = cx.scope_state_[si].child_scopes;
    for (const auto& [name, child] : known)
      if (name == qualifier) return child;
    if (known.size() >= kScannedQualifiers) {
      const auto& further = cx.seldom().child_scopes;
      if (auto it = further.find(std::make_pair(si, qualifier)); it != further.end()) return it->second;
    }
    std::optional<ScopeIndex> found;
    const ScopeEntry& entry = cx.scopes_.at(si);
    const QueryScope& scope = *entry.scope;
    // The scope's own source of the name hides a CTE of it.
    const ScopeSource* s = scope.sources.find(qualifier);
    if ((s == nullptr || s->kind == optimizer::SourceKind::Cte) && scope.cte_sources.find(qualifier) != nullptr) {
      for (ScopeIndex c : entry.cte_children) {
        const Expression& e = *scope_of(c).expression;
        if (e.is(K::Cte) && e.as<ast::Cte>().alias.name == qualifier) {
          found = c;
          break;
        }
      }
    } else if (s && s->expression) {
      found = derived_child(si, *s->expression);
    }
    if (known.size() < kScannedQualifiers) known.emplace_back(cx.keep(qualifier), found);
    else cx.seldom().child_scopes.emplace(std::make_pair(si, std::string(qualifier)), found);
    return found;
  }

  std::optional<ScopeIndex> derived_child(ScopeIndex si, const Expression& source) {
    const Expression* q = &ast::strip_paren_annotated(source);
    if (q->is(K::Alias)) {
      const Expression& inner = strip_paren(q->as<ast::Alias>().this_);
      if (!optimizer::is_query(inner) && !inner.is(K::Subquery)) return std::nullopt;
      q = &inner;
    }
    if (q->is(K::Subquery)) q = &optimizer::unwrap_annotated(q->as<ast::Subquery>().this_);
    // A PIVOT statement in parentheses has a scope as a query has.
    if (!optimizer::is_query(*q) && !q->is(K::Subquery) && !optimizer::is_statement_pivot(*q)) return std::nullopt;
    const Expression& bare = unwrap_query(*q);
    const ScopeChildren children = cx.scopes_.at(si).derived_children;
    // The child built over the very node answers first: an earlier sibling
    // equal to it would answer too, but comparing each earlier sibling whole
    // made FROM lists of many alike queries quadratic in their size. Else
    // (a tree given again) the first equal child.
    auto equal = [&](ScopeIndex c) {
      const Expression& candidate = *scope_of(c).expression;
      return candidate == *q || unwrap_query(candidate) == bare;
    };
    // A long list is indexed by node and grouped by hash, not scanned with
    // each query looked up.
    if (children.size() > kScannedQueries) {
      QueryListIndex& index = cx.seldom().derived_index[si];
      if (auto own = own_entry(index, children.size(), {q, &bare}, [&](std::size_t i, auto add) {
            const Expression& candidate = *scope_of(children[i]).expression;
            add(&candidate);
            add(&unwrap_query(candidate));
          }))
        return children[*own];
      std::optional<std::size_t> found = first_equal_query(
          index.groups, children.size(), *q, [&](std::size_t i) -> const Expression& { return *scope_of(children[i]).expression; },
          [&](std::size_t i) { return equal(children[i]); });
      if (!found) return std::nullopt;
      return children[*found];
    }
    for (ScopeIndex c : children) {
      const Expression& candidate = *scope_of(c).expression;
      if (&candidate == q || &unwrap_query(candidate) == &bare) return c;
    }
    for (ScopeIndex c : children)
      if (equal(c)) return c;
    return std::nullopt;
  }

  // Whether a trace at `depth` may go a step further down: a refusal
  // marks the steps around as cut by the limit, a step taken how deep
  // their trees reach.
  bool may_descend(std::uint32_t depth) {
    if (depth + 1 > kLineageDepthLimit) {
      ++cx.depth_cuts_;
      return false;
    }
    cx.deepest_ = std::max(cx.deepest_, depth + 1);
    return true;
  }

  // The CTEs the trace of scope `c`, reached by a name from a scope that
  // sees `ancestors`, sees from outside it: a CTE's body sees what its
  // definition sees (not the reader's CTEs, nor itself when not
  // RECURSIVE); any other scope what its reader sees.
  CteListId body_ctes(ScopeIndex c, CteListId ancestors) {
    return scope_of(c).expression->is(K::Cte) ? cx.enclosing_ctes(c) : ancestors;
  }

  // Whether scope `si` lies in the own query of the CTE `cte`: its body's
  // scope or a derived table, subquery or CTE below it. A branch of a set
  // operation is not: beside an anchor it reads the rows made before.
  bool reads_own_query(ScopeIndex si, const Expression* cte) const {
    if (cte == nullptr || !cte->is(K::Cte)) return false;
    for (ScopeIndex s = si;;) {
      if (cx.scopes_[s].scope->expression == cte) return true;
      const ScopeIndex p = cx.parent_[s];
      if (p == s) return false;
      const ScopeChildren branches = cx.scopes_[p].branch_children;
      if (std::find(branches.begin(), branches.end(), s) != branches.end()) return false;
      s = p;
    }
  }

  std::optional<ScopeIndex> find_named_child_scope(CteListId ancestors, ScopeIndex si,
                                                   std::string_view name) {
    const ScopeEntry& entry = cx.scopes_.at(si);
    if (auto c = cx.cte_child_named(si, 0, static_cast<std::uint32_t>(entry.cte_children.size()), name)) return c;
    if (auto c = cx.cte_named(ancestors, name)) return c;
    const ScopeSource* s = entry.scope->sources.find(name);
    if (s == nullptr || !s->has_scope || !s->expression) return std::nullopt;
    return derived_child(si, *s->expression);
  }

  // The node of `column` read from the source `s` (reached by the name
  // `given`). Its fields follow from those three alone, so every step that
  // reads the same column of the same source gets one node, made once. A
  // source that lives only for the call (`shared` false) and a table
  // function (whose node takes the columns its arguments read below it)
  // get a node of their own. A column written quoted is another node than
  // the same text written plain: the schema may list only one of them.
  NodeIndex source_column_node(ScopeIndex si, std::string_view given, std::string_view column,
                               const ScopeSource& s, bool quoted, bool shared = true) {
    if (!shared || s.kind == optimizer::SourceKind::TableFunction)
      return make_source_column_node(given, column, s, quoted);
    if (const NodeIndex* found = shared_leaf(si, &s, given, column, quoted)) return *found;
    const NodeIndex n = make_source_column_node(given, column, s, quoted);
    // The node's texts serve the leaf's key where they are the same.
    const LineageNode& made = at(n);
    share_leaf(si, {&s, made.qualifier && *made.qualifier == given ? *made.qualifier : cx.keep(given), made.column,
                    n, quoted});
    return n;
  }

  // Up to this many leaves a scope's list is compared in turn.
  static constexpr std::size_t kScannedLeaves = 16;
  // Up to this many qualifiers of a scope are compared in turn.
  static constexpr std::size_t kScannedQualifiers = 16;

  // A scope reading one table column mostly reads several: room for a few
  // is made at once.
  void share_leaf(ScopeIndex si, LineageContext::SharedLeaf&& leaf) {
    auto& leaves = cx.scope_state_[si].leaves;
    if (leaves.list.empty()) leaves.list.reserve(8);
    if (!leaves.index.empty())
      leaves.index.emplace(shared_leaf_hash(leaf.source, leaf.given, leaf.column), leaves.list.size());
    cx.made({.kind = LineageContext::Made::Kind::Leaf, .node = leaf.node, .scope = si});
    leaves.list.push_back(std::move(leaf));
  }

  // The node made before in scope `si` for `column` of the source `s`
  // reached by `given` (no source for a name nothing stands behind), if any.
  const NodeIndex* shared_leaf(ScopeIndex si, const ScopeSource* s, std::string_view given,
                               std::string_view column, bool quoted = false) {
    auto& leaves = cx.scope_state_[si].leaves;
    auto same = [&](const LineageContext::SharedLeaf& leaf) {
      return leaf.source == s && leaf.column == column && leaf.given == given && leaf.quoted == quoted;
    };
    if (leaves.list.size() <= kScannedLeaves) {
      for (const auto& leaf : leaves.list)
        if (same(leaf)) return &leaf.node;
      return nullptr;
    }
    if (leaves.index.empty())
      for (std::size_t i = 0; i < leaves.list.size(); ++i) {
        const auto& leaf = leaves.list[i];
        leaves.index.emplace(shared_leaf_hash(leaf.source, leaf.given, leaf.column), i);
      }
    auto [from, to] = leaves.index.equal_range(shared_leaf_hash(s, given, column));
    for (auto it = from; it != to; ++it)
      if (same(leaves.list[it->second])) return &leaves.list[it->second].node;
    return nullptr;
  }

  // The column `prefix.column` in one text: the node's name, with its
  // qualifier and column read from it.
  void name_plain_column(LineageNode& n, std::string_view prefix, std::string_view column) {
    n.name = cx.keep_joined(prefix, '.', column);
    n.qualifier = n.name.substr(0, prefix.size());
    n.column = n.name.substr(prefix.size() + 1);
    n.plain_column = true;
  }

  NodeIndex make_source_column_node(std::string_view given, std::string_view column, const ScopeSource& s,
                                    bool quoted) {
    const NodeIndex i = add();
    LineageNode& n = at(i);
    const std::string* recorded = recorded_name_in_place(s);
    const std::string_view prefix = recorded != nullptr ? std::string_view(*recorded) : given;
    name_plain_column(n, prefix, column);
    n.quoted = quoted;
    // A table function's column is an expression of its own, carrying the
    // type the function gives it where the tree knows it.
    if (s.kind == optimizer::SourceKind::TableFunction) {
      n.plain_column = false;
      Expression typed = make_column(n.column, &*n.qualifier);
      if (auto type = virtual_column_type(s, std::string(column))) ast::set_inferred_type(typed, std::move(*type));
      n.defined_by = own(std::move(typed));
    }
    n.source_in_tree = s.expression;
    fill_source_names(n, given, s, recorded);
    return i;
  }

  // The enclosing scope whose source `qualifier` names, read from scope
  // `si` by correlation, and the source's key there: the nearest scope
  // around that a subquery or a LATERAL item on the way up reads from. A
  // derived table or a CTE body does not see the sources beside it (those
  // of the query it is read by), only those of the queries further out; a
  // set operand sees what its set operation sees.
  std::optional<std::pair<ScopeIndex, std::string_view>> correlated_owner(ScopeIndex si,
                                                                         std::string_view qualifier) const {
    return correlated_owner(si, qualifier, [&](const QueryScope& outer) -> std::optional<std::string_view> {
      if (outer.sources.contains(qualifier)) return qualifier;
      if (const std::string* key = source_key_as_compared(outer, qualifier)) return std::string_view(*key);
      return std::nullopt;
    });
  }
  // The same walk, the source of each query on the way up found by `named`
  // (its key, or none); a CTE of the name on the way ends the walk.
  template <class Named>
  std::optional<std::pair<ScopeIndex, std::string_view>> correlated_owner(ScopeIndex si, std::string_view name,
                                                                         const Named& named) const {
    for (ScopeIndex s = si;;) {
      const QueryScope& inner = *cx.scopes_[s].scope;
      const ScopeIndex p = cx.parent_[s];
      if (p == s) return std::nullopt;
      using optimizer::ScopeKind;
      s = p;
      if (inner.kind != ScopeKind::Subquery && inner.kind != ScopeKind::LateralSubquery) continue;
      const QueryScope& outer = *cx.scopes_[p].scope;
      if (const std::optional<std::string_view> key = named(outer))
        if (!outer.semi_joins || !hidden_from_nested(p, outer, inner, *key)) [[likely]]
          return std::make_pair(p, *key);
      if (outer.cte_sources.find(name) != nullptr) return std::nullopt;
    }
  }

  // Whether the source `key` of `outer` (scope `p`, with semi joins) is a
  // side they hide from `inner`, a query nested in it: so outside the
  // conditions that read that side.
  [[gnu::cold, gnu::noinline]] bool hidden_from_nested(ScopeIndex p, const QueryScope& outer,
                                                       const QueryScope& inner, std::string_view key) const {
    if (!cx.semi_hidden(p, std::string(key))) return false;
    const Expression& query = unwrap_query_wrappers(*outer.expression);
    return !query.is(K::Select) || !optimizer::in_condition_reading_semi_joined(query.as<ast::Select>(),
                                                                                 *inner.expression);
  }

  // The one source of `scope` whose name equals `qualifier` as the dialect
  // compares names, if exactly one does.
  const std::string* source_key_as_compared(const QueryScope& scope, std::string_view qualifier) const {
    const std::string* found = nullptr;
    for (const auto& [key, source] : scope.sources) {
      if (!optimizer::names_equal_for_dialect(key, qualifier, cx.dialect_, false)) continue;
      if (found != nullptr) return nullptr;
      found = &key;
    }
    return found;
  }

  // The names of `list`, laid out on first use.
  LineageContext::ColumnListNames& list_names(const std::vector<ast::Identifier>& list) const {
    auto [at, added] = cx.seldom().column_list_names.try_emplace(&list);
    if (added) {
      std::string storage;
      for (std::size_t i = 0; i < list.size(); ++i) at->second.by_key.try_emplace(cx.kept_name_key(list[i], storage), i);
    }
    return at->second;
  }

  // The position in `list` of the name `column`, if the list has it. Both
  // are compared by their match keys, quoted or not: a quoted "X" is the
  // plain x wherever the dialect folds x to X or ignores case.
  std::optional<std::size_t> position_in(const std::vector<ast::Identifier>& list, std::string_view column,
                                         bool quoted) const {
    // Up to this many entries the list is compared in turn: keying a short
    // list costs more than the scans of the columns read through it.
    constexpr std::size_t kScannedEntries = 8;
    std::string wanted_storage, storage;
    const std::string_view wanted = name_key(column, quoted, cx.dialect_, wanted_storage);
    if (list.size() <= kScannedEntries) {
      for (std::size_t i = 0; i < list.size(); ++i)
        if (name_key(list[i], cx.dialect_, storage) == wanted) return i;
      return std::nullopt;
    }
    const LineageContext::ColumnListNames& names = list_names(list);
    const auto it = names.by_key.find(wanted);
    if (it == names.by_key.end() || it->second == LineageContext::ColumnListNames::kTakenAway) return std::nullopt;
    return it->second;
  }

  // Whether `column` is one of the first `renamed` of `names` (plain names,
  // as the schema lists a table's columns): a name the alias's column list
  // took away.
  bool hidden_by_list(const std::vector<std::string>& names, std::size_t renamed, std::string_view column,
                      bool quoted) const {
    std::string wanted_storage, storage;
    const std::string_view wanted = quoted ? name_key(column, true, cx.dialect_, wanted_storage) : column;
    for (std::size_t i = 0; i < renamed && i < names.size(); ++i)
      if (quoted ? name_key(names[i], cx.dialect_, storage) == wanted
                 : optimizer::names_equal_for_dialect(names[i], column, cx.dialect_, false))
        return true;
    return false;
  }

  // The match keys of the outputs of `query`, each as it was written (a
  // quoted "A" is no output a where quoted names keep their case); read as
  // plain names where the outputs cannot all be named from the text.
  std::vector<std::string> output_keys(const Expression& query) const {
    std::vector<std::string> keys;
    std::string storage;
    auto outputs = optimizer::query_output_columns(query, cx.dialect_);
    if (outputs.ok()) {
      for (const auto& output : *outputs) keys.emplace_back(name_key(output, cx.dialect_, storage));
    } else {
      for (const std::string& name : optimizer::output_column_name_list(query, cx.dialect_))
        keys.emplace_back(name_key(name, false, cx.dialect_, storage));
    }
    return keys;
  }

  // Whether `column`, not in `list`, is a name the list took away: one of
  // the keys `outputs` (a query's output keys, read once per list) had at
  // the positions the list renames.
  template <typename Outputs>
  bool taken_by_list(const std::vector<ast::Identifier>& list, std::string_view column, bool quoted,
                     Outputs&& outputs) const {
    using Names = LineageContext::ColumnListNames;
    Names& names = list_names(list);
    if (!names.taken_known) {
      names.taken_known = true;
      const std::optional<std::vector<std::string>> renamed = outputs(names.star);
      if (renamed)
        for (std::size_t i = 0; i < list.size() && i < renamed->size(); ++i) {
          const std::string& key = (*renamed)[i];
          if (!names.by_key.contains(key)) names.by_key.emplace(cx.keep(key), Names::kTakenAway);
        }
    }
    if (names.star) return true;
    std::string storage;
    const auto it = names.by_key.find(name_key(column, quoted, cx.dialect_, storage));
    return it != names.by_key.end() && it->second == Names::kTakenAway;
  }

  // Whether `column` is a name a CTE's own column list took away: not in
  // the list, but the name of one of the body's outputs the list renames.
  // A star among those outputs leaves which names they had unknown, and so
  // every name the list does not give.
  bool hidden_by_cte_list(const ast::Cte& cte, std::string_view column, bool quoted) const {
    if (position_in(cte.columns, column, quoted)) return false;
    return taken_by_list(cte.columns, column, quoted, [&](bool& star) -> std::optional<std::vector<std::string>> {
      const Expression& body = unwrap_query(cte.this_);
      if (declared_names_reach(body, cte.columns.size()) < cte.columns.size()) {
        star = true;
        return std::nullopt;
      }
      return output_keys(body);
    });
  }

  // How a column read through an alias's column list is looked for in the
  // query behind it: a renamed one at its position; none (`hidden` set) for
  // a name the list took away; else by its name.
  std::optional<LineageTarget> target_through_list(const ScopeSource& s, const Expression& query,
                                                   std::string_view column, bool quoted, bool& hidden) const {
    hidden = false;
    const std::vector<ast::Identifier>* list = alias_column_list(s);
    if (list == nullptr) return LineageTarget::by_name(column, quoted);
    if (auto at_position = position_in(*list, column, quoted)) return LineageTarget::by_ordinal(*at_position);
    hidden = taken_by_list(*list, column, quoted,
                           [&](bool&) -> std::optional<std::vector<std::string>> { return output_keys(query); });
    if (hidden) return std::nullopt;
    return LineageTarget::by_name(column, quoted);
  }

  // `quoted`: `column` was written quoted.
  void trace_qualified(NodeIndex node, ScopeIndex si, std::string_view qualifier, std::string_view column,
                       bool quoted, std::string_view node_name, CteListId ancestors,
                       std::uint32_t depth) {
    const QueryScope& scope = scope_of(si);
    // The source is looked up once: the name resolved differs from the
    // qualifier only for a source that was found.
    std::string_view resolved = qualifier;
    const ScopeSource* entry = scope.sources.find(qualifier);
    // A qualifier written otherwise than its source's name (`X.a` reading
    // `x` where names fold) names that source, when it names exactly one.
    if (entry == nullptr && scope.cte_sources.find(qualifier) == nullptr)
      if (const std::string* key = source_key_as_compared(scope, qualifier))
        return trace_qualified(node, si, *key, column, quoted, node_name, ancestors, depth);
    // A correlated reference (a subquery or LATERAL item reading a source
    // of the query around it) is that source's column there, though a CTE
    // further out has the name.
    if (entry == nullptr)
      if (auto owner = correlated_owner(si, qualifier))
        return trace_qualified(node, owner->first, owner->second, column, quoted, node_name, ancestors, depth + 1);
    // A CTE read under another name (an alias, maybe another CTE's name)
    // is found by the name it was defined under. Read under that very name
    // (most are), it is found by the name as written: nothing to look up.
    if (entry && entry->has_scope && entry->expression && entry->expression->is(K::Cte) &&
        !scope.cte_sources.empty() && entry->expression->as<ast::Cte>().alias.name != qualifier) {
      const ScopeSource* named = scope.cte_sources.find(qualifier);
      const std::string& cte_name = entry->expression->as<ast::Cte>().alias.name;
      if ((named == nullptr || named->expression != entry->expression) && scope.cte_sources.find(cte_name) != nullptr)
        resolved = cte_name;
    }
    // PIVOT and UNPIVOT outputs are traced into the pivot's input.
    if (entry != nullptr && entry->expression) {
      const Expression& x = strip_paren(*entry->expression);
      if ((x.is(K::Pivot) || x.is(K::Unpivot) || x.is(K::MatchRecognize)) &&
          trace_item_column(node, si, x, std::string(column), quoted, ancestors, depth))
        return;
    }
    const bool plain_table = entry && entry->kind == optimizer::SourceKind::Table && !entry->has_scope;
    // A column the table's alias renamed is the table's column at that
    // position, when the schema lists the table; a name the list hides
    // reads no column of it.
    if (plain_table && cx.schema_ != nullptr && entry->expression && strip_paren(*entry->expression).is(K::Table))
      if (const std::vector<ast::Identifier>* list = alias_column_list(*entry)) {
        auto names = cx.schema_->schema_column_names(
            optimizer::table_lookup_path(strip_paren(*entry->expression), cx.dialect_));
        if (names.ok()) {
          if (auto at_position = position_in(*list, column, quoted)) {
            if (*at_position < names->size()) column = cx.keep((*names)[*at_position]);
          } else if (hidden_by_list(*names, list->size(), column, quoted)) {
            return leaf(node, si, qualifier, column);
          }
        }
      }
    if (!plain_table) {
      // The scope's own source of the name hides a CTE of it: only a source
      // that is a CTE (or, with none, a CTE seen here) is read as one.
      const bool reads_cte = entry != nullptr ? entry->kind == optimizer::SourceKind::Cte
                                              : scope.cte_sources.find(resolved) != nullptr ||
                                                    cx.cte_named(ancestors, resolved).has_value();
      if (reads_cte) {
        if (auto c = find_named_child_scope(ancestors, si, resolved)) {
          const LineageContext::NodeMark mark = cx.mark();
          bool hidden = false;
          std::optional<LineageTarget> target = LineageTarget::by_name(column, quoted);
          if (entry && entry->renamed_columns && entry->expression && entry->expression->is(K::Cte))
            target = target_through_list(*entry, *entry->expression, column, quoted, hidden);
          // Most CTEs have no column list: asked of those with one only.
          if (!hidden && !target->is_ordinal && entry && entry->expression)
            if (const auto* cte = entry->expression->get_if<ast::Cte>(); cte != nullptr && !cte->columns.empty())
              // A name the list gives one column and an output past the list
              // another is neither: the trace stops at the CTE.
              hidden = hidden_by_cte_list(*cte, column, quoted) ||
                       (cx.cte_column_lists_ && cte_list_name_collides(*cte, column, quoted, cx.dialect_));
          if (hidden) return leaf(node, si, qualifier, column);
          auto child = trace(*target, *c, node_name, resolved, node_name, body_ctes(*c, ancestors), depth + 1);
          if (child.ok()) {
            at(node).downstream.push_back(*child);
            return;
          }
          cx.truncate_nodes(mark);
        }
        if (scope.sources.empty()) return leaf(node, si, qualifier, column);
        if (entry && entry->kind == optimizer::SourceKind::Cte) {
          NodeIndex n = source_column_node(si, resolved, column, *entry, quoted);
          if (reads_own_query(si, entry->expression)) at(n).reads_own_cte = true;
          at(node).downstream.push_back(n);
          return;
        }
      } else if (scope.sources.empty()) {
        return leaf(node, si, qualifier, column);
      }
    }
    // A derived table or subquery: into its scope.
    const ScopeSource* own = entry;
    if (own && own->has_scope) {
      if (auto c = child_scope_for(si, qualifier)) {
        const LineageContext::NodeMark mark = cx.mark();
        // A name the alias's column list gives is the query's output at
        // that position, whatever the query calls it.
        bool hidden = false;
        const auto target = target_through_list(*own, *scope_of(*c).expression, column, quoted, hidden);
        if (hidden) return leaf(node, si, qualifier, column);
        auto child = trace(*target, *c, node_name, qualifier, node_name, ancestors, depth + 1);
        if (child.ok()) {
          at(node).downstream.push_back(*child);
          return;
        }
        cx.truncate_nodes(mark);
      }
    }
    // A join in parentheses under an alias: the column of the relations
    // behind it that it is read from.
    if (own && !own->has_scope && own->kind == optimizer::SourceKind::Query &&
        trace_joined_alias(node, si, *own, column, quoted, node_name, ancestors, depth))
      return;
    if (own && !own->has_scope) {
      NodeIndex n = source_column_node(si, qualifier, column, *own, quoted);
      if (own->kind == optimizer::SourceKind::TableFunction)
        trace_table_function_arguments(n, si, qualifier, column, quoted, *own, ancestors, depth);
      at(node).downstream.push_back(n);
      return;
    }
    // A VALUES list's rows name no column: a column of its alias's list
    // ends at the relation itself.
    if (own && own->kind == optimizer::SourceKind::Query && values_lists_column(si, *own, qualifier, column, quoted)) {
      at(node).downstream.push_back(source_column_node(si, qualifier, column, *own, quoted));
      return;
    }
    leaf(node, si, qualifier, column);
  }

  // Whether the source `s` (under the key `key`) is a VALUES list whose
  // columns, as the scope lists them (by their keys), name `column` once.
  bool values_lists_column(ScopeIndex si, const ScopeSource& s, std::string_view key, std::string_view column,
                           bool quoted) {
    if (!s.expression) return false;
    const Expression* e = &ast::strip_paren_annotated(*s.expression);
    if (const auto* a = e->get_if<ast::Alias>()) e = &ast::strip_paren_annotated(a->this_);
    if (!unwrap_query(*e).is(K::Values)) return false;
    const optimizer::ColumnList* names = cx.resolver_for(si).source_columns_in_place(std::string(key));
    if (names == nullptr) return false;
    std::string storage;
    const std::string_view wanted = name_key(column, quoted, cx.dialect_, storage);
    return optimizer::listed_key_count_if_known(*names, wanted) == 1;
  }

  // The column `column` of the aliased join `s` traced into the relations
  // behind the alias (both sides of a merged column); false, with nothing
  // traced, where the join is no such join, its columns are not all known
  // or the name is none of them or more than one.
  bool trace_joined_alias(NodeIndex node, ScopeIndex si, const ScopeSource& s, std::string_view column, bool quoted,
                          std::string_view node_name, CteListId ancestors, std::uint32_t depth) {
    if (!s.expression || optimizer::aliased_joined_table(*s.expression) == nullptr) return false;
    const auto columns = joined_alias_columns(scope_of(si), *s.expression, cx.resolver_for(si));
    if (!columns) return false;
    std::string storage;
    const std::string_view wanted = name_key(column, quoted, cx.dialect_, storage);
    const JoinedAliasColumn* found = nullptr;
    for (const auto& c : *columns) {
      if (c.name != wanted) continue;
      if (found != nullptr) return false;
      found = &c;
    }
    if (found == nullptr || !may_descend(depth)) return false;
    // A merged column lists its right side first, as the key of a USING
    // join outside parentheses does.
    for (auto it = found->origins.rbegin(); it != found->origins.rend(); ++it) {
      const auto& [source, name] = *it;
      // A column the alias does not rename is the one written, named as
      // written (as read from its relation directly), not by its key.
      if (name == wanted) {
        trace_qualified(node, si, cx.keep(source), column, quoted, node_name, ancestors, depth + 1);
        continue;
      }
      // The relation lists its columns by their keys: one its dialect
      // would fold otherwise was written quoted.
      std::string plain;
      const bool keyed_quoted = name_key(name, false, cx.dialect_, plain) != name;
      trace_qualified(node, si, cx.keep(source), cx.keep(name), keyed_quoted, node_name, ancestors, depth + 1);
    }
    return true;
  }

  // A PIVOT statement (a CTE's body, say) read by name: a column it
  // generates reads what its aggregation reads; a column of its input that
  // it neither pivots on nor aggregates (one of its GROUP BY, when it has
  // one) passes through. Both are read from its input, the scope's one
  // source; any other name is no column of it.
  vantrel::Result<NodeIndex, SqlError> trace_statement_pivot(const LineageTarget& target, ScopeIndex si,
                                                             const ast::Pivot& p, std::string_view source_name,
                                                             std::string_view reference_name,
                                                             CteListId visible,
                                                             std::uint32_t depth) {
    if (p.unpivot) return trace_statement_unpivot(target, si, p, source_name, reference_name, visible, depth);
    const std::string wanted = normalize(target.name, cx.dialect_);
    // With no USING the statement counts the rows of each value: a column
    // per value, which reads no column.
    const std::optional<std::vector<std::string>> values = optimizer::statement_pivot_values(p);
    const std::vector<std::string> generated =
        !values ? std::vector<std::string>{} : p.using_.empty() ? *values : pivot_generated_names(p, *values);
    const Expression* aggregation = nullptr;
    bool counts = false;
    for (std::size_t j = 0; j < generated.size() && aggregation == nullptr && !counts; ++j)
      if (normalize(generated[j], cx.dialect_) == wanted) {
        if (p.using_.empty()) counts = true;
        else aggregation = &p.using_[j % p.using_.size()];
      }
    const Expression& input = strip_paren(p.this_);
    auto names_wanted = [&](const Expression& e) {
      for (const auto& ref : collect_lineage_sources(e))
        if (normalize(*input_column_read(input, ref).column, cx.dialect_) == wanted) return true;
      return false;
    };
    // GROUP BY ALL (no list) groups by the columns left, as no GROUP BY does.
    const Expression* group =
        p.group && !(p.group->is(K::Group) && p.group->as<ast::Group>().expressions.empty()) ? &*p.group : nullptr;
    if (aggregation == nullptr && !counts) {
      bool consumed = false;
      // An ON without IN takes its values from the data: any name may be
      // one of them (as it may where they are too many to list).
      const bool from_data = !values;
      for (const auto& e : p.expressions) consumed = consumed || names_wanted(e.is(K::In) ? e.as<ast::In>().this_ : e);
      for (const auto& e : p.using_) consumed = consumed || names_wanted(e);
      if (group != nullptr && !names_wanted(*group)) {
        // Past the GROUP BY columns, only values' columns are left: with
        // one aggregation each reads it.
        if (!from_data || consumed || p.using_.size() > 1) return not_found(target);
        if (p.using_.empty()) counts = true;
        else aggregation = &p.using_.front();
      } else if (group == nullptr && (consumed || from_data)) {
        return not_found(target);
      }
    }
    const QueryScope& scope = scope_of(si);
    const NodeIndex self = add();
    {
      LineageNode& n = at(self);
      n.name = cx.keep(target.name);
      if (aggregation != nullptr) {
        n.defined_by = aggregation;
      } else if (!counts) {
        ast::Column column;
        column.name.name = std::string(target.name);
        column.name.quoted = target.quoted;
        n.defined_by = own(Expression::make(K::Column, std::move(column)));
      }
      n.source_name = cx.keep(source_name);
      n.kind = kind_for_names(scope, scope.kind, source_name, reference_name);
    }
    const std::string_view node_name = at(self).name;
    if (aggregation != nullptr) {
      for (const auto& ref : collect_lineage_sources(*aggregation))
        follow(self, si, input_column_read(input, ref), node_name, visible, depth);
    } else if (!counts) {
      const Expression& column = *at(self).defined_by;
      for (const auto& ref : collect_lineage_sources(column)) follow(self, si, ref, node_name, visible, depth);
    }
    return self;
  }

  // An UNPIVOT statement read by name: its name column reads every column
  // its ON list unpivots, each value column the ones at its position (all
  // of an item that is no tuple of as many); a column of its input it does
  // not unpivot passes through. Where the ON list picks its columns from
  // the input (COLUMNS(*)), only the name and value columns are known.
  vantrel::Result<NodeIndex, SqlError> trace_statement_unpivot(const LineageTarget& target, ScopeIndex si,
                                                               const ast::Pivot& p, std::string_view source_name,
                                                               std::string_view reference_name,
                                                               CteListId visible,
                                                               std::uint32_t depth) {
    const std::string wanted = normalize(target.name, cx.dialect_);
    std::string name_column = "name";
    std::vector<std::string> value_columns{"value"};
    if (p.into && p.into->is(K::UnpivotColumns)) {
      const auto& uc = p.into->as<ast::UnpivotColumns>();
      value_columns.clear();
      if (auto n = optimizer::pivot_value_name(uc.this_)) name_column = *n;
      else name_column.clear();
      for (const auto& e : uc.expressions)
        if (auto n = optimizer::pivot_value_name(e)) value_columns.push_back(*n);
    }
    // The columns of each ON item, in order; empty where it is no column
    // or tuple of columns.
    std::vector<std::vector<LineageColumnRef>> items;
    bool all_named = true;
    for (const auto& raw : p.expressions) {
      const Expression* e = &strip_paren(raw);
      if (e->is(K::Alias)) e = &strip_paren(e->as<ast::Alias>().this_);
      std::vector<LineageColumnRef> refs;
      auto add = [&](const Expression& c) {
        if (!c.is(K::Column) || c.as<ast::Column>().name.name == "*") return false;
        refs.push_back(LineageColumnRef{c.as<ast::Column>().table ? &*c.as<ast::Column>().table : nullptr,
                                        &c.as<ast::Column>().name.name, c.as<ast::Column>().name.quoted});
        return true;
      };
      bool named = true;
      if (e->is(K::Tuple))
        for (const auto& c : e->as<ast::Tuple>().expressions) named = add(c) && named;
      else
        named = add(*e);
      all_named = all_named && named;
      items.push_back(std::move(refs));
    }
    std::vector<LineageColumnRef> reads;
    bool found = false;
    if (!name_column.empty() && normalize(name_column, cx.dialect_) == wanted) {
      found = true;
      for (const auto& refs : items) reads.insert(reads.end(), refs.begin(), refs.end());
    }
    for (std::size_t k = 0; k < value_columns.size() && !found; ++k) {
      if (normalize(value_columns[k], cx.dialect_) != wanted) continue;
      found = true;
      for (const auto& refs : items) {
        if (refs.size() == value_columns.size()) reads.push_back(refs[k]);
        else reads.insert(reads.end(), refs.begin(), refs.end());
      }
    }
    const Expression* passing = nullptr;
    if (!found) {
      if (!all_named) return not_found(target);
      for (const auto& refs : items)
        for (const auto& r : refs)
          if (normalize(*r.column, cx.dialect_) == wanted) return not_found(target);
      ast::Column column;
      column.name.name = std::string(target.name);
      column.name.quoted = target.quoted;
      passing = own(Expression::make(K::Column, std::move(column)));
      for (const auto& ref : collect_lineage_sources(*passing)) reads.push_back(ref);
    }
    const QueryScope& scope = scope_of(si);
    const NodeIndex self = add();
    {
      LineageNode& n = at(self);
      n.name = cx.keep(target.name);
      n.defined_by = passing;
      n.source_name = cx.keep(source_name);
      n.kind = kind_for_names(scope, scope.kind, source_name, reference_name);
    }
    const std::string_view node_name = at(self).name;
    for (const auto& ref : reads) follow(self, si, ref, node_name, visible, depth);
    return self;
  }

  // The names of the columns a PIVOT generates: value, then aggregation.
  std::vector<std::string> pivot_generated_names(const ast::Pivot& p) {
    return pivot_generated_names(p, optimizer::pivot_in_values(p));
  }
  std::vector<std::string> pivot_generated_names(const ast::Pivot& p, const std::vector<std::string>& values) {
    const std::vector<Expression>& aggs = p.using_.empty() ? p.expressions : p.using_;
    std::vector<std::string> out;
    if (aggs.empty()) return out;
    for (const auto& v : values)
      for (const auto& a : aggs) {
        if (a.is(K::Alias)) {
          out.push_back(v + "_" + a.as<ast::Alias>().alias.name);
        } else if (aggs.size() == 1) {
          out.push_back(v);
        } else {
          auto text = generate_sql(dialect_from_type(DialectType::Generic), a);
          out.push_back(text.ok() ? v + "_" + *text : v);
        }
      }
    return out;
  }

  bool trace_pivot_column(NodeIndex node, ScopeIndex si, const Expression& pivot, const std::string& column,
                          bool quoted, CteListId ancestors, std::uint32_t depth) {
    const auto& p = pivot.as<ast::Pivot>();
    const std::vector<Expression>& aggs = p.using_.empty() ? p.expressions : p.using_;
    std::vector<std::string> generated = pivot_generated_names(p);
    std::map<std::string, std::vector<LineageColumnRef>> columns;
    if (!aggs.empty())
      for (std::size_t k = 0; k < aggs.size(); ++k) {
        std::vector<LineageColumnRef> refs = collect_lineage_sources(aggs[k]);
        if (refs.empty()) continue;
        for (std::size_t j = k; j < generated.size(); j += aggs.size()) columns[normalize(generated[j], cx.dialect_)] = refs;
      }
    auto found = columns.find(normalize(column, cx.dialect_));
    if (found != columns.end()) {
      for (const auto& ref : found->second) trace_through_input(node, si, p.this_, ref, ancestors, depth);
      return true;
    }
    // A column the pivot consumes is no output of it.
    std::vector<const Expression*> consuming;
    for (const auto& f : p.fields)
      if (f.is(K::In)) consuming.push_back(&f.as<ast::In>().this_);
    for (const auto& e : p.expressions) consuming.push_back(&e);
    const Expression& input = strip_paren(p.this_);
    for (const Expression* e : consuming)
      for (const auto& ref : collect_lineage_sources(*e))
        if (*input_column_read(input, ref).column == column) return false;
    // Passed through, the column keeps how it was written.
    trace_through_input(node, si, p.this_, LineageColumnRef{nullptr, &column, quoted}, ancestors, depth);
    return true;
  }

  // A MATCH_RECOGNIZE output is a measure, traced into the columns it reads,
  // or a column of the input (a partition column, any with ALL ROWS PER
  // MATCH, any its own clauses read). A pattern variable qualifying a column
  // names a row of the input.
  bool trace_match_recognize_column(NodeIndex node, ScopeIndex si, const Expression& match, const std::string& column,
                                    bool quoted, CteListId ancestors, std::uint32_t depth) {
    const auto& m = match.as<ast::MatchRecognize>();
    if (!m.this_) return false;
    const std::string wanted = normalize(column, cx.dialect_);
    if (m.measures)
      for (const auto& measure : *m.measures) {
        if (!measure.this_.is(K::Alias) || normalize(measure.this_.as<ast::Alias>().alias.name, cx.dialect_) != wanted)
          continue;
        for (const auto& ref : collect_lineage_sources(measure.this_))
          trace_through_input(node, si, *m.this_, LineageColumnRef{nullptr, ref.column}, ancestors, depth);
        return true;
      }
    // One row per match keeps only the partition columns of the input: any
    // other name is no column of the item.
    if (const auto outputs = optimizer::match_recognize_outputs(m); outputs && !outputs->keeps_input &&
        std::none_of(outputs->names.begin(), outputs->names.end(), [&](const ast::Identifier* name) {
          return normalize(name->name, cx.dialect_) == wanted;
        }))
      return false;
    trace_through_input(node, si, *m.this_, LineageColumnRef{nullptr, &column, quoted}, ancestors, depth);
    return true;
  }

  static std::vector<LineageColumnRef> unpivot_entry_sources(const Expression& raw) {
    const Expression* e = &raw;
    while (e->is(K::PivotAlias)) e = &e->as<ast::PivotAlias>().this_;
    if (e->is(K::Identifier)) {
      const auto& id = e->as<ast::Identifier>();
      return {LineageColumnRef{nullptr, &id.name, id.quoted}};
    }
    if (e->is(K::Column)) {
      const auto& c = e->as<ast::Column>();
      return {LineageColumnRef{c.table ? &*c.table : nullptr, &c.name.name, c.name.quoted}};
    }
    if (e->is(K::Tuple)) {
      std::vector<LineageColumnRef> out;
      for (const auto& x : e->as<ast::Tuple>().expressions) {
        auto part = unpivot_entry_sources(x);
        out.insert(out.end(), part.begin(), part.end());
      }
      return out;
    }
    return collect_lineage_sources(*e);
  }

  bool trace_unpivot_column(NodeIndex node, ScopeIndex si, const Expression& unpivot, const std::string& column,
                            bool quoted, CteListId ancestors, std::uint32_t depth) {
    const auto& u = unpivot.as<ast::Unpivot>();
    std::vector<std::string> values{u.value_column.name};
    for (const auto& v : u.extra_value_columns) values.push_back(v.name);
    std::vector<LineageColumnRef> all;
    std::vector<std::vector<LineageColumnRef>> per_value(values.size());
    for (const auto& entry : u.columns) {
      std::vector<LineageColumnRef> refs = unpivot_entry_sources(entry);
      all.insert(all.end(), refs.begin(), refs.end());
      for (std::size_t k = 0; k < values.size(); ++k) {
        if (refs.size() == values.size()) per_value[k].push_back(refs[k]);
        else per_value[k].insert(per_value[k].end(), refs.begin(), refs.end());
      }
    }
    std::map<std::string, std::vector<LineageColumnRef>> columns;
    columns[normalize(u.name_column.name, cx.dialect_)] = all;
    for (std::size_t k = 0; k < values.size(); ++k) columns[normalize(values[k], cx.dialect_)] = per_value[k];
    const std::string wanted = normalize(column, cx.dialect_);
    auto found = columns.find(wanted);
    if (found != columns.end()) {
      for (const auto& ref : found->second) trace_through_input(node, si, u.this_, ref, ancestors, depth);
      return true;
    }
    // Any other column is the input's, passed through, unless the IN list
    // consumes it.
    for (const auto& ref : all)
      if (normalize(*ref.column, cx.dialect_) == wanted) return false;
    trace_through_input(node, si, u.this_, LineageColumnRef{nullptr, &column, quoted}, ancestors, depth);
    return true;
  }

  // A column of a pivot's input, traced in the scope that reads the pivot.
  // Whether `ref`, read over the table `input` (the one relation there),
  // reads a column of it by its qualifier: one naming the table neither by
  // its alias nor by its name is a struct column whose field is read, as
  // rec.x.
  bool reads_struct_column(const Expression& input, const LineageColumnRef& ref) const {
    if (!ref.table) return false;
    auto names_table = [&](const ast::Identifier& name) {
      return optimizer::names_equal_for_dialect(ref.table->name, name.name, cx.dialect_, false);
    };
    // A PIVOT statement's bare input name is read as a column.
    if (input.is(K::Column)) return !names_table(input.as<ast::Column>().name);
    if (!input.is(K::Table)) return false;
    const auto& t = input.as<ast::TableRef>();
    return !(t.alias && names_table(*t.alias)) && !names_table(t.name);
  }
  // The column `ref` reads of the one relation `input`: the struct column
  // itself where it reads a field of one.
  LineageColumnRef input_column_read(const Expression& input, const LineageColumnRef& ref) const {
    if (reads_struct_column(input, ref)) return LineageColumnRef{nullptr, &ref.table->name, ref.table->quoted};
    return ref;
  }

  void trace_through_input(NodeIndex node, ScopeIndex si, const Expression& raw, const LineageColumnRef& written,
                           CteListId ancestors, std::uint32_t depth) {
    if (!may_descend(depth)) return;
    const Expression& input = ast::strip_paren_annotated(raw);
    const QueryScope& scope = scope_of(si);
    const std::string_view node_name = at(node).name;
    vantrel::with_stack_growth([&] {
      LineageColumnRef ref = written;
      if (input.is(K::Table)) {
        const auto& t = input.as<ast::TableRef>();
        ref = input_column_read(input, ref);
        const ast::Identifier& written_name = ref.table ? *ref.table : t.name;
        std::string name = written_name.name;
        // A CTE is named as a plain FROM item names it: found once, under
        // the name it was defined with.
        const ScopeSource* cte = nullptr;
        if (!t.schema && !t.catalog) {
          const optimizer::CteMatch match = optimizer::find_cte(scope.cte_sources, written_name, scope.dialect);
          if (match.name != nullptr) name = *match.name;
          cte = match.source;
        } else {
          cte = scope.cte_sources.find(name);
        }
        if (cte != nullptr) {
          if (auto c = find_named_child_scope(ancestors, si, name)) {
            const LineageContext::NodeMark mark = cx.mark();
            auto child = trace(LineageTarget::by_name(*ref.column, ref.quoted), *c, node_name, name, node_name,
                               body_ctes(*c, ancestors), depth + 1);
            if (child.ok()) {
              at(node).downstream.push_back(*child);
              return;
            }
            cx.truncate_nodes(mark);
          }
          NodeIndex n = source_column_node(si, name, *ref.column, *cte, ref.quoted);
          if (reads_own_query(si, cte->expression)) at(n).reads_own_cte = true;
          at(node).downstream.push_back(n);
          return;
        }
        ScopeSource plain;
        if (t.alias) plain.alias = t.alias->name;
        plain.expression = &input;
        plain.kind = optimizer::SourceKind::Table;
        NodeIndex n =
            source_column_node(si, t.alias ? t.alias->name : t.name.name, *ref.column, plain, ref.quoted, false);
        at(node).downstream.push_back(n);
        return;
      }
      if (input.is(K::Subquery)) {
        auto c = derived_child(si, input);
        if (!c) return;
        // A column qualified by the input's own alias is read from the input's
        // outputs, as an unqualified one is: inside it that alias names nothing.
        const auto& alias = input.as<ast::Subquery>().alias;
        const bool names_input =
            ref.table && alias && optimizer::names_equal_for_dialect(ref.table->name, alias->name, cx.dialect_, false);
        if (!ref.table || names_input) {
          const LineageContext::NodeMark mark = cx.mark();
          auto child = trace(LineageTarget::by_name(*ref.column, ref.quoted), *c, "", "", "", ancestors, depth + 1);
          if (child.ok()) at(node).downstream.push_back(*child);
          else cx.truncate_nodes(mark);
          return;
        }
        const NodeIndex n = add();
        LineageNode& step = at(n);
        step.defined_by = &input.as<ast::Subquery>().this_;
        step.source_in_tree = step.defined_by;
        step.name = cx.keep(*ref.column);
        // The steps below keep the name they are reached by: the context's
        // copy, not the caller's text.
        const std::string_view step_name = step.name;
        trace_qualified(n, *c, ref.table->name, *ref.column, ref.quoted, step_name, ancestors, depth + 1);
        at(node).downstream.push_back(n);
        return;
      }
      // Another item under this one (PIVOT over PIVOT or over
      // MATCH_RECOGNIZE) is no source of the scope: the column is its
      // output, traced into its own input.
      if (input.is(K::Pivot) || input.is(K::Unpivot) || input.is(K::MatchRecognize)) {
        trace_chained_item_column(node, si, input, *ref.column, ref.quoted, ancestors, depth + 1);
        return;
      }
      if (ref.table)
        trace_qualified(node, si, ref.table->name, *ref.column, ref.quoted, node_name, ancestors, depth + 1);
      else leaf(node, si, "_", *ref.column);
    });
  }

  // An output column of an item under another item (a chain), below
  // `node`: taken from the context where it was traced before (see
  // ItemColumnState), else traced and kept. A name that is no output of
  // the item is a column no source stands behind.
  void trace_chained_item_column(NodeIndex node, ScopeIndex si, const Expression& item, const std::string& column,
                                 bool quoted, CteListId ancestors, std::uint32_t depth) {
    const std::string_view node_name = at(node).name;
    const Expression* item_at = &item;
    const auto name_size = static_cast<std::uint32_t>(node_name.size());
    std::string& buffer = cx.step_key_buffer_;
    buffer.clear();
    buffer.append(reinterpret_cast<const char*>(&si), sizeof si)
        .append(reinterpret_cast<const char*>(&item_at), sizeof item_at)
        .append(reinterpret_cast<const char*>(&ancestors), sizeof ancestors)
        .append(reinterpret_cast<const char*>(&name_size), sizeof name_size)
        .append(node_name)
        .append(1, quoted ? '"' : '=')
        .append(column);
    StepKey key{buffer, optimizer::name_hash(buffer)};
    // Entries are never dropped: the reference holds through the trace.
    auto [entry, added] = cx.seldom().item_columns.try_emplace(key);
    if (added) entry->first.text = cx.keep(key.text);
    LineageContext::ItemColumnState& state = entry->second;
    auto take = [&](const LineageContext::ItemSteps& steps) {
      for (NodeIndex n : steps.steps) at(node).downstream.push_back(n);
    };
    if (state.finished && depth + state.height <= kLineageDepthLimit) {
      cx.deepest_ = std::max(cx.deepest_, depth + state.height);
      return take(*state.finished);
    }
    for (const auto& [at_depth, steps] : state.cut)
      if (at_depth == depth) {
        ++cx.depth_cuts_;
        return take(steps);
      }
    const std::uint64_t repeats = cx.repeated_steps_;
    const std::uint64_t cuts = cx.depth_cuts_;
    const std::uint32_t deepest = cx.deepest_;
    cx.deepest_ = depth;
    const std::size_t before = at(node).downstream.size();
    if (!trace_item_column(node, si, item, column, quoted, ancestors, depth)) leaf(node, si, "_", column);
    // A step met on several paths below is one step of the column: kept once.
    LineageContext::ItemSteps steps;
    {
      const NodeList& below = at(node).downstream;
      for (std::size_t k = before; k < below.size(); ++k)
        if (std::find(steps.steps.begin(), steps.steps.end(), below[k]) == steps.steps.end()) {
          steps.steps.push_back(below[k]);
          steps.newest = std::max(steps.newest, below[k]);
        }
    }
    at(node).downstream.shrink_to(before);
    take(steps);
    if (cx.repeated_steps_ == repeats) {
      const NodeIndex newest = steps.newest;
      if (cx.depth_cuts_ != cuts) {
        state.cut.emplace_back(depth, std::move(steps));
        cx.made({.kind = LineageContext::Made::Kind::ItemColumn, .node = newest, .item = &state});
      } else if (!state.finished) {
        state.finished = std::move(steps);
        state.height = cx.deepest_ - depth;
        cx.made({.kind = LineageContext::Made::Kind::ItemColumn, .node = newest, .item = &state});
      }
    }
    cx.deepest_ = std::max(deepest, cx.deepest_);
  }

  // An output column of a PIVOT, UNPIVOT or MATCH_RECOGNIZE item, traced
  // into its input; false for a name that is no output of it.
  bool trace_item_column(NodeIndex node, ScopeIndex si, const Expression& x, const std::string& column, bool quoted,
                         CteListId ancestors, std::uint32_t depth) {
    if (x.is(K::Pivot))
      return !x.as<ast::Pivot>().unpivot && trace_pivot_column(node, si, x, column, quoted, ancestors, depth);
    if (x.is(K::Unpivot)) return trace_unpivot_column(node, si, x, column, quoted, ancestors, depth);
    if (x.is(K::MatchRecognize)) return trace_match_recognize_column(node, si, x, column, quoted, ancestors, depth);
    return false;
  }

  // The columns a table function's arguments read, below its node.
  // The columns a table function's arguments read, below the node of one of
  // its output columns: each (qualifier, column) once; the function's own
  // columns are not traced again; an unqualified one only when exactly one
  // ordinary source is visible.
  // Of an UNNEST over several arrays whose column list names its columns
  // (UNNEST(a, b) AS z(x, y)), the array `column` is read from: x from a,
  // y from b. None for any other source, or a column past the arrays (an
  // ordinality column).
  static const Expression* unnest_array_of(const Expression& source, std::string_view column) {
    const Expression* e = &ast::strip_paren_annotated(source);
    const std::vector<std::string>* lateral_names = nullptr;
    std::vector<std::string> names;
    if (e->is(K::Lateral)) {
      const auto& l = e->as<ast::Lateral>();
      if (!l.column_aliases.empty()) lateral_names = &l.column_aliases;
      e = &strip_paren(l.this_);
    }
    if (e->is(K::Alias)) {
      const auto& a = e->as<ast::Alias>();
      for (const auto& c : a.column_aliases) names.push_back(c.name);
      e = &strip_paren(a.this_);
    }
    if (lateral_names != nullptr) names = *lateral_names;
    if (!e->is(K::Unnest) || names.empty()) return nullptr;
    const auto& u = e->as<ast::UnnestFunc>();
    if (u.expressions.empty()) return nullptr;
    for (std::size_t k = 0; k < names.size() && k <= u.expressions.size(); ++k)
      if (optimizer::ascii_iequals(names[k], column)) return k == 0 ? &u.this_ : &u.expressions[k - 1];
    return nullptr;
  }

  // Of a ROWS FROM (or a call whose alias defines its columns), the call
  // that makes `column`: f(x) for p of ROWS FROM (f(x) AS (p INT, q TEXT), g(y)). None for the ordinality
  // column (numbering the rows of all the calls) or a name it does not give.
  // Names are compared by the dialect's keys: "P" and p are two columns.
  static const Expression* rows_from_call_of(const Expression& source, std::string_view column, bool quoted,
                                             DialectType dialect) {
    const Expression& e = ast::strip_paren_annotated(source);
    std::vector<optimizer::RowsFromColumn> layout;
    // A call whose alias defines its columns makes them all.
    if (optimizer::call_definition_layout(e, layout)) {
      for (const auto& c : layout)
        if (optimizer::ascii_iequals(c.name->name, column)) return c.call;
      return nullptr;
    }
    if (!e.is(K::RowsFrom)) return nullptr;
    const auto& rf = e.as<ast::RowsFrom>();
    if (!optimizer::rows_from_layout(rf, layout)) return nullptr;
    std::string wanted_storage;
    std::string storage;
    const std::string_view wanted = name_key(column, quoted, dialect, wanted_storage);
    for (const auto& c : layout)
      if ((c.name != nullptr ? name_key(*c.name, dialect, storage) : name_key(c.plain_name, dialect, storage)) == wanted)
        return c.call;
    return nullptr;
  }

  void trace_table_function_arguments(NodeIndex n, ScopeIndex si, std::string_view qualifier, std::string_view column,
                                      bool quoted, const ScopeSource& s, CteListId ancestors,
                                      std::uint32_t depth) {
    if (!s.expression || !may_descend(depth)) return;
    const std::string_view name = at(n).name;
    std::set<std::pair<std::optional<std::string>, std::string>> seen;
    std::optional<std::vector<std::string>> ordinary;
    const Expression* array = unnest_array_of(*s.expression, column);
    if (array == nullptr) array = rows_from_call_of(*s.expression, column, quoted, cx.dialect_);
    for (const auto& ref : collect_lineage_sources(array != nullptr ? *array : *s.expression)) {
      std::optional<std::string> q;
      if (ref.table) q = ref.table->name;
      if (!seen.emplace(q, *ref.column).second) continue;
      vantrel::with_stack_growth([&] {
        if (q) {
          if (*q != qualifier) trace_qualified(n, si, *q, *ref.column, ref.quoted, name, ancestors, depth + 1);
          return;
        }
        if (!ordinary) {
          ordinary.emplace();
          const LineageContext::SourceNames& listed = cx.source_names(si);
          for (const auto& v : listed.names)
            if (std::none_of(listed.functions.begin(), listed.functions.end(),
                             [&](const auto& f) { return f.first == &v; }))
              ordinary->push_back(v);
        }
        if (ordinary->size() == 1)
          trace_qualified(n, si, ordinary->front(), *ref.column, ref.quoted, name, ancestors, depth + 1);
      });
    }
  }

  // A column of a name no source stands behind: its kind stays unknown (so
  // nothing reads a source of its own).
  void leaf(NodeIndex node, ScopeIndex si, std::string_view qualifier, std::string_view column) {
    if (const NodeIndex* found = shared_leaf(si, nullptr, qualifier, column)) {
      at(node).downstream.push_back(*found);
      return;
    }
    const NodeIndex i = add();
    LineageNode& n = at(i);
    name_plain_column(n, qualifier, column);
    n.source_name = *n.qualifier;
    n.kind = SourceKind::Unknown;
    share_leaf(si, {nullptr, *n.qualifier, n.column, i});
    at(node).downstream.push_back(i);
  }

  // Whether `column`, read from the scope's source `source`, is a name its
  // CTE's column list gives two columns (cte_list_name_collides): as
  // ambiguous as a name two sources list, it is traced to neither.
  // Only a scope's one source is asked (a CTE, under its name or an alias):
  // over several, which lists the name is the resolver's to say.
  [[gnu::noinline]] bool names_two_cte_columns(ScopeIndex si, std::string_view source, std::string_view column,
                                               bool quoted) {
    const ast::Cte* cte = one_source_cte_with_list(scope_of(si), source);
    return cte != nullptr && cte_list_name_collides(*cte, column, quoted, cx.dialect_);
  }

  void trace_unqualified(NodeIndex node, ScopeIndex si, const std::string& column, bool quoted,
                         std::string_view node_name, CteListId ancestors, std::uint32_t depth) {
    if (const auto source = cx.unqualified_source(si, column);
        source && (!cx.cte_column_lists_ || !names_two_cte_columns(si, *source, column, quoted)))
      return trace_qualified(node, si, *source, column, quoted, node_name, ancestors, depth);
    const NodeIndex i = add();
    LineageNode& n = at(i);
    n.name = cx.keep(column);
    n.column = n.name;
    n.plain_column = true;
    n.source_in_tree = at(node).source_in_tree;
    n.kind = SourceKind::Unknown;
    at(node).downstream.push_back(i);
  }
};

bool LineageContext::semi_hidden(ScopeIndex at, const std::string& key) {
  auto [it, added] = seldom().semi_hidden.try_emplace(at);
  if (added) {
    const QueryScope& scope = *scopes_[at].scope;
    const Expression& query = unwrap_query_wrappers(*scope.expression);
    if (query.is(K::Select)) it->second = optimizer::semi_joined_sources(scope, query.as<ast::Select>());
  }
  return it->second.contains(key);
}

optimizer::Resolver& LineageContext::resolver_for(ScopeIndex at) {
  if (optimizer::Resolver* lent = scope_state_.at(at).lent_resolver) return *lent;
  Seldom& parts = seldom();
  auto& own = parts.resolvers[at];
  if (!own) {
    const optimizer::SchemaLookup* schema = schema_;
    if (schema == nullptr) {
      if (!parts.no_schema) parts.no_schema = std::make_unique<optimizer::NamespaceSchema>(dialect_);
      schema = parts.no_schema.get();
    }
    own = std::make_unique<optimizer::Resolver>(*scopes_[at].scope, *schema, false);
  }
  return *own;
}

void LineageContext::lend_resolver(const QueryScope& scope, optimizer::Resolver& resolver) {
  if (auto at = index_of(scope)) scope_state_[*at].lent_resolver = &resolver;
}

const LineageContext::FirstName& LineageContext::first_source_name(ScopeIndex at) {
  std::optional<FirstName>& out = scope_state_.at(at).first_name;
  if (out) return *out;
  const QueryScope& scope = *scopes_[at].scope;
  out.emplace(FirstName{});  // clang: FirstName{} is not default-constructible inside its enclosing class
  // A table function's columns are looked for among the listed names.
  if (std::any_of(scope.sources.begin(), scope.sources.end(), [](const auto& entry) {
        return entry.second.kind == optimizer::SourceKind::TableFunction;
      })) {
    out->listed = true;
    return *out;
  }
  std::string storage;
  const auto first = first_visible_source_name(*scope.expression, storage);
  if (!first) {
    out->listed = true;
    return *out;
  }
  out->more = first->more;
  // A name the tree holds is read there (the tree outlives the context).
  if (first->first != nullptr) out->first = first->first == &storage ? keep(storage) : std::string_view(*first->first);
  return *out;
}

std::optional<std::string_view> LineageContext::unqualified_source(ScopeIndex at, const std::string& column) {
  // Most scopes are answered by their first names alone: the names are not
  // listed (nor copied) for them.
  if (const FirstName& named = first_source_name(at); !named.listed) {
    if (!named.more) return named.first;
    if (resolve_by_schema_) {
      if (const std::string* source = resolver_for(at).resolve_column_source_in_place(column);
          source != nullptr && !source->empty())
        return *source;
      return std::nullopt;
    }
    // Without the schema's say, only the list tells whether a name was
    // keyed past a NUL.
    if (schema_ == nullptr) return std::nullopt;
  }
  // The list stays put while the trace goes on: every scope's room was
  // made when the context was built.
  const SourceNames& listed = source_names(at);
  const std::vector<std::string>& names = listed.names;
  const std::string* function_match = nullptr;
  std::size_t function_matches = 0;
  for (const auto& [name, s] : listed.functions)
    if (virtual_source_has_column(*s, column, dialect_) && ++function_matches == 1) function_match = name;
  // A name another source lists as well is as ambiguous as any: it keeps
  // the form such a name has, not the function's.
  if (function_matches == 1 &&
      (names.size() == 1 || !resolver_for(at).is_ambiguous(resolver_for(at).normalize_column(column))))
    return *function_match;
  if (names.size() == 1) return names[0];
  // Qualification leaves a column of a source no written name reaches (a
  // second MATCH_RECOGNIZE of a name, keyed past a NUL) unqualified: the
  // schema decides it here too.
  if (names.size() > 1 &&
      (resolve_by_schema_ || (schema_ != nullptr && std::any_of(names.begin(), names.end(), [](const std::string& n) {
                                return optimizer::has_source_key_suffix(n);
                              })))) {
    // The source's key is read where the scope holds it: the scope outlives
    // the context (and every resolver here is built over it), so the name
    // needs no copy per column.
    if (const std::string* source = resolver_for(at).resolve_column_source_in_place(column);
        source != nullptr && !source->empty())
      return *source;
  }
  return std::nullopt;
}

bool LineageContext::alias_before(const ast::Select& select, std::size_t end) {
  const std::vector<Expression>& items = select.expressions;
  if (items.size() > kScannedAliasItems) return true;
  end = std::min(end, items.size());
  for (std::size_t i = 0; i < end; ++i)
    if (items[i].is(K::Alias)) return true;
  return false;
}

const Expression* LineageContext::earlier_alias(const ast::Select& select, std::size_t end, std::string_view key) {
  const std::vector<Expression>& items = select.expressions;
  end = std::min(end, items.size());
  if (items.size() <= kScannedAliasItems) {
    std::string storage;
    for (std::size_t i = 0; i < end; ++i) {
      if (!items[i].is(K::Alias)) continue;
      const ast::Identifier& alias = items[i].as<ast::Alias>().alias;
      if (name_key(alias, dialect_, storage) == key) return &items[i].as<ast::Alias>().this_;
    }
    return nullptr;
  }
  // The first item of the name overall is the first before `end`, if any.
  // Every unqualified column of the SELECT asks: its aliases are keyed once.
  auto [it, added] = seldom().alias_positions.try_emplace(&select);
  if (added) {
    std::string storage;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Expression& p = items[i];
      if (!p.is(K::Alias)) continue;
      it->second.try_emplace(kept_name_key(p.as<ast::Alias>().alias, storage), i);
    }
  }
  const auto at = it->second.find(key);
  if (at == it->second.end() || at->second >= end) return nullptr;
  return &items[at->second].as<ast::Alias>().this_;
}

vantrel::Result<NodeIndex, SqlError> LineageContext::trace_position(ScopeIndex at, std::uint64_t position,
                                                                    bool item) {
  // Items are traced by the column uses only: their lists are laid out on
  // the first.
  std::vector<std::vector<NodeIndex>>* item_traces = item ? &seldom().item_traces : nullptr;
  if (item && item_traces->empty()) item_traces->resize(scopes_.size());
  std::vector<NodeIndex>& traces = item ? item_traces->at(at) : scope_state_.at(at).output_traces;
  if (position < traces.size() && traces[position] != kNoTrace) return traces[position];
  ++trace_count_;
  const NodeMark mark = this->mark();
  Tracer t{*this};
  const LineageTarget target = item ? LineageTarget::by_item(position) : LineageTarget::by_ordinal(position);
  // A step by select item is only ever a trace's first; one by position
  // is also a subquery's or a set operation's branch's, which other traces
  // may meet again.
  auto r = !item && read_by_position(at) ? t.trace(target, at, "", "", "", enclosing_ctes(at), 0)
                                         : t.trace_first(target, at, enclosing_ctes(at));
  if (!r.ok()) truncate_nodes(mark);
  else {
    // Positions are a select list's: the list grows by doubling.
    if (traces.size() <= position) traces.resize(std::max<std::size_t>(position + 1, 2 * traces.size() + 4), kNoTrace);
    traces[position] = *r;
    made({.kind = item ? Made::Kind::Item : Made::Kind::Output, .node = *r, .scope = at, .position = position});
  }
  return r;
}

bool LineageContext::read_by_position(ScopeIndex at) const { return scopes_[at].read_by_position; }

vantrel::Result<NodeIndex, SqlError> LineageContext::trace_output(ScopeIndex at, std::uint64_t position) {
  return trace_position(at, position, false);
}

vantrel::Result<NodeIndex, SqlError> LineageContext::trace_target(ScopeIndex at, const LineageTarget& target) {
  ++trace_count_;
  const NodeMark mark = this->mark();
  Tracer t{*this};
  auto r = t.trace(target, at, "", "", "", enclosing_ctes(at), 0);
  if (!r.ok()) truncate_nodes(mark);
  return r;
}

vantrel::Result<NodeIndex, SqlError> LineageContext::trace_named(ScopeIndex at, const std::string& name) {
  return trace_target(at, LineageTarget::by_name(name));
}

vantrel::Result<NodeIndex, SqlError> LineageContext::trace_item(ScopeIndex at, std::size_t item) {
  return trace_position(at, item, true);
}

NodeIndex Tracer::start_node(const std::string& source, const std::string& column) {
  const NodeIndex n = add();
  LineageNode& start = at(n);
  name_plain_column(start, source, column);
  start.name = start.column;
  return n;
}

NodeIndex LineageContext::trace_source_column(ScopeIndex at, const std::string& source, const std::string& column,
                                              bool quoted) {
  // The scope and the source's length as raw bytes, whether the column is
  // quoted, then the two names: no two starts share a key.
  const auto source_size = static_cast<std::uint32_t>(source.size());
  std::string& buffer = step_key_buffer_;
  buffer.clear();
  buffer.append(reinterpret_cast<const char*>(&at), sizeof at)
      .append(reinterpret_cast<const char*>(&source_size), sizeof source_size)
      .append(1, quoted ? '"' : '=')
      .append(source)
      .append(column);
  StepKey key{buffer, optimizer::name_hash(buffer)};
  auto& traces = seldom().source_column_traces;
  if (auto it = traces.find(key); it != traces.end()) return it->second;
  // The buffer is written over by the trace's steps.
  key.text = keep(key.text);
  ++trace_count_;
  Tracer t{*this};
  const NodeIndex n = t.start_node(source, column);
  // The steps keep the name they are reached by: the context's copy.
  const std::string_view name = nodes_[n].name;
  t.trace_qualified(n, at, source, name, quoted, name, visible_ctes(at), 0);
  traces.emplace(key, n);
  made({.kind = Made::Kind::SourceColumn, .node = n, .key = key});
  return n;
}

NodeIndex LineageContext::trace_input_column(ScopeIndex at, const std::string& source, const std::string& column,
                                             std::uint32_t chained, bool quoted) {
  const ScopeSource* entry = scopes_.at(at).scope->sources.find(source);
  const Expression* item = entry != nullptr && entry->expression ? &strip_paren(*entry->expression) : nullptr;
  for (; item != nullptr && chained > 0; --chained) item = optimizer::table_operator_input(*item);
  const Expression* input = item != nullptr ? optimizer::table_operator_input(*item) : nullptr;
  if (input == nullptr) return trace_source_column(at, source, column, quoted);
  ++trace_count_;
  Tracer t{*this};
  const NodeIndex n = t.start_node(source, column);
  t.trace_through_input(n, at, *input, LineageColumnRef{nullptr, &column, quoted}, visible_ctes(at), 0);
  return n;
}

std::vector<ProjectionSource> LineageContext::walk_leaf_sources(NodeIndex root, bool own_cte_reads,
                                                                void (*visit)(void*, const Expression&),
                                                                void* state) const {
  std::vector<ProjectionSource> out;
  // A column mostly comes from one to a few sources: room for them at once.
  out.reserve(4);
  // The ends of the tree from left to right, with an explicit stack: each
  // node is taken once, its steps pushed last first. Trees are mostly a few
  // nodes: the stack's room is kept for the thread's next walk.
  constinit thread_local vantrel::PerThread<std::vector<NodeIndex>> t_stack [[gnu::tls_model("initial-exec")]];
  std::vector<NodeIndex>& stack = *t_stack;
  stack.clear();
  // A node met again adds no source the first meeting did not.
  NodeWalk& walk = source_walk();
  // The root is checked once: the steps below it are nodes of the list.
  (void)nodes_.at(root);
  walk.start(nodes_.size());
  stack.push_back(root);
  while (!stack.empty()) {
    const NodeIndex at = stack.back();
    stack.pop_back();
    if (!walk.take(at)) continue;
    const LineageNode& n = nodes_[at];
    if (visit != nullptr)
      if (const Expression* e = n.expression()) visit(state, *e);
    // Only the ends of the tree are sources; inner steps are the columns on
    // the way there.
    if (!n.downstream.empty()) {
      for (std::size_t k = n.downstream.size(); k-- > 0;) stack.push_back(n.downstream[k]);
      continue;
    }
    if (n.reads_own_cte && !own_cte_reads) continue;
    const Expression* e = n.expression();
    if (!n.plain_column && (e == nullptr || !(e->is(K::Star) || e->is(K::Column)))) continue;
    // The source's fields are read as views first: a source the list has
    // already is dropped before any text of it is copied.
    std::string_view column;
    bool unqualified = false;
    bool quoted = false;
    // The qualifier of a column end, if it has one.
    const std::string* qualifier = nullptr;
    if (n.plain_column) {
      column = n.column;
      unqualified = !n.qualifier;
      quoted = n.quoted;
    } else if (e->is(K::Star)) {
      column = "*";
      unqualified = true;
    } else {
      const auto& c = e->as<ast::Column>();
      column = c.name.name;
      quoted = c.name.quoted;
      unqualified = !c.table.has_value();
      if (c.table) qualifier = &c.table->name;
    }
    // A known source that is a table got its path as its name when its node
    // was filled (fill_source_names: only a CTE has a recorded name).
    std::optional<std::string_view> table;
    const Expression* table_in_tree = nullptr;
    if (n.source_in_tree != nullptr && strip_paren(*n.source_in_tree).is(K::Table) && n.kind != SourceKind::Unknown) {
      table = n.source_name;
      table_in_tree = &strip_paren(*n.source_in_tree);
    } else if (n.plain_column && n.qualifier) {
      table = *n.qualifier;
    } else if (qualifier != nullptr) {
      table = *qualifier;
    }
    // A qualifier that names no source is as unknown as a name without one.
    const ReferenceConfidence confidence =
        n.kind == SourceKind::Unknown ? ReferenceConfidence::Unknown : ReferenceConfidence::Resolved;
    const bool has_source_name = !n.source_name.empty();
    auto same_text = [](const std::optional<std::string>& kept, bool present, std::string_view text) {
      return kept.has_value() == present && (!present || *kept == text);
    };
    const bool repeated = std::any_of(out.begin(), out.end(), [&](const ProjectionSource& s) {
      return s.column == column && s.unqualified == unqualified && s.source_kind == n.kind &&
             s.confidence == confidence && same_text(s.source_name, has_source_name, n.source_name) &&
             same_text(s.source_alias, n.source_alias.has_value(), n.source_alias.value_or(std::string_view())) &&
             same_text(s.table, table.has_value(), table.value_or(std::string_view()));
    });
    if (repeated) continue;
    ProjectionSource& s = out.emplace_back();
    s.column = std::string(column);
    s.quoted = quoted;
    s.unqualified = unqualified;
    if (has_source_name) s.source_name.emplace(n.source_name);
    if (n.source_alias) s.source_alias.emplace(*n.source_alias);
    s.source_kind = n.kind;
    if (table) s.table.emplace(*table);
    s.table_node = table_in_tree;
    s.confidence = confidence;
  }
  return out;
}

void LineageContext::tree_expressions(NodeIndex root, std::vector<const Expression*>& out) const {
  each_tree_expression(root, [&](const Expression& e) { out.push_back(&e); });
}

ScopeLineage build_scope_lineage(const QueryScope& scope, DialectType dialect, const optimizer::SchemaLookup* schema) {
  return ScopeLineage{std::make_shared<LineageContext>(scope, dialect, schema), 0};
}

std::optional<ScopeLineage> scope_lineage_view(const ScopeLineage& statement, const QueryScope& scope) {
  auto at = statement.context->index_of(scope);
  if (!at) return std::nullopt;
  return ScopeLineage{statement.context, *at};
}

vantrel::Result<NodeIndex, SqlError> trace_scope_output(const ScopeLineage& view, std::uint64_t position) {
  return view.context->trace_output(view.root, position);
}

vantrel::Result<NodeIndex, SqlError> trace_scalar_subquery_output(const ScopeLineage& view, std::size_t n) {
  const auto& children = view.context->scope(view.root).subquery_children;
  if (n >= children.size()) return vantrel::make_err(SqlError::internal("missing scalar subquery scope"));
  return view.context->trace_output(children[n], 0);
}

NodeIndex trace_source_column(const ScopeLineage& view, const std::string& source, const std::string& column,
                              bool quoted) {
  return view.context->trace_source_column(view.root, source, column, quoted);
}

}  // namespace varilex::analysis
