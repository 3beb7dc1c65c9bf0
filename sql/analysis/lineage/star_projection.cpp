// Star projection: the output slots of a projection list and the item of a
// SELECT with stars that supplies a column, EXCEPT, REPLACE and RENAME read.
#include "sql/analysis/lineage/lineage.h"
#include "sql/analysis/lineage/lineage_internal.h"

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

}  // namespace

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

vantrel::Err<SqlError> not_found(const LineageTarget& t, ResolveFailure f) {
  ResolveTarget rt;
  rt.is_ordinal = t.is_ordinal;
  rt.column_name = t.name;
  rt.ordinal = t.ordinal;
  return vantrel::make_err(SqlError::cannot_resolve(std::move(rt), f));
}

namespace {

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

}  // namespace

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
                                                                       const ColumnCount* count) {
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

}  // namespace varilex::analysis
