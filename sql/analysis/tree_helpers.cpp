#include "sql/analysis/tree_helpers.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "sql/analysis/analysis.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/ast/records.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/traversal/column_uses.h"
#include "sql/traversal/walk.h"

namespace varilex::analysis {

using K = ExpressionKind;

const Expression& unwrap_query_wrappers(const Expression& e) {
  const Expression* p = &e;
  while (true) {
    switch (p->kind()) {
      case K::Subquery: p = &p->as<ast::Subquery>().this_; continue;
      case K::Alias: p = &p->as<ast::Alias>().this_; continue;
      case K::Cte: p = &p->as<ast::Cte>().this_; continue;
      case K::Paren: p = &p->as<ast::Paren>().this_; continue;
      case K::Annotated: p = &p->as<ast::Annotated>().this_; continue;
      case K::Prepare: p = &p->as<ast::PrepareStatement>().statement; continue;
      case K::CreateTable:
        if (p->as<ast::CreateTable>().as_select) {
          p = &*p->as<ast::CreateTable>().as_select;
          continue;
        }
        return *p;
      default:
        return *p;
    }
  }
}

const Expression* leftmost_select(const Expression& e) {
  const Expression* p = &e;
  while (true) {
    if (p->is(K::Select)) return p;
    if (p->is(K::Annotated)) p = &p->as<ast::Annotated>().this_;
    else if (p->is(K::Subquery)) p = &p->as<ast::Subquery>().this_;
    else if (p->is(K::Paren)) p = &p->as<ast::Paren>().this_;
    else if (optimizer::is_set_operation(*p)) p = optimizer::set_operation_view(*p).left;
    else return nullptr;
  }
}

const ast::Identifier* from_item_name(const Expression& raw) {
  const Expression& item = ast::strip_paren_annotated(raw);
  if (const auto* cte = item.get_if<ast::Cte>()) return &cte->alias;
  // A join in parentheses is named by its alias only.
  if (const auto* jt = item.get_if<ast::JoinedTable>()) return jt->alias ? &*jt->alias : nullptr;
  // A VALUES list under an alias of its own (FROM VALUES ... AS v).
  if (const auto* v = item.get_if<ast::Values>()) return v->alias ? &*v->alias : nullptr;
  return from_item_identifier(item);
}

std::optional<std::string> recorded_source_name(const optimizer::ScopeSource& s) {
  if (s.expression && s.expression->is(K::Cte)) return s.expression->as<ast::Cte>().alias.name;
  return std::nullopt;
}

ReadSourceList read_sources(const optimizer::QueryScope& scope) {
  // The names the FROM and JOIN items are written under matter only to a
  // CTE source: they are listed on first need.
  std::optional<std::vector<std::string>> named;
  ReadSourceList out;
  // A semi or anti join's relation is read in that join's condition only.
  std::unordered_set<std::string> semi;
  if (scope.semi_joins) [[unlikely]]
    semi = optimizer::semi_joined_sources(scope, unwrap_query_wrappers(*scope.expression).as<ast::Select>());
  for (const auto& [key, s] : scope.sources) {
    if (!semi.empty() && semi.contains(key)) continue;
    const bool defined_here = s.kind == optimizer::SourceKind::Cte && s.expression && s.expression->is(K::Cte) &&
                              s.expression->as<ast::Cte>().alias.name == key;
    if (defined_here) {
      if (!named) named = visible_source_names(unwrap_query_wrappers(*scope.expression));
      if (std::find(named->begin(), named->end(), key) == named->end()) continue;
    }
    out.emplace_back(&key, &s);
  }
  return out;
}

bool ScopeReads::semi_hidden(const std::string& key) {
  if (!semi_hidden_) {
    const Expression& query = unwrap_query_wrappers(*scope_->expression);
    semi_hidden_ = query.is(K::Select) ? optimizer::semi_joined_sources(*scope_, query.as<ast::Select>())
                                       : std::unordered_set<std::string>();
  }
  return semi_hidden_->contains(key);
}

SourceKind analysis_source_kind(const optimizer::ScopeSource& s) {
  switch (s.kind) {
    case optimizer::SourceKind::Table:
      return SourceKind::Table;
    case optimizer::SourceKind::Query:
      return SourceKind::DerivedTable;
    case optimizer::SourceKind::Cte:
      return SourceKind::Cte;
    case optimizer::SourceKind::TableFunction:
      return SourceKind::Virtual;
  }
  return SourceKind::Unknown;
}

const Expression* plain_table_source(const optimizer::ScopeSource& source) {
  if (source.kind != optimizer::SourceKind::Table || source.has_scope || !source.expression) return nullptr;
  const Expression& table = strip_paren(*source.expression);
  if (!table.is(K::Table) || alias_column_list(source) != nullptr) return nullptr;
  return &table;
}

bool plain_table_column_source(const optimizer::ScopeSource& source, ProjectionSource& out) {
  const Expression* table = plain_table_source(source);
  if (table == nullptr) return false;
  std::string joined;
  const std::string_view path = optimizer::table_path_view(*table, joined);
  // A step names no source by an empty name (a table quoted as "").
  if (!path.empty()) out.source_name.emplace(path);
  out.source_alias = source.alias;
  out.source_kind = SourceKind::Table;
  out.table.emplace(path);
  out.table_node = table;
  out.confidence = ReferenceConfidence::Resolved;
  return true;
}

bool add_plain_table_column(const optimizer::ScopeSource* source, const LineageColumnRef& ref, DialectType dialect,
                            std::vector<ProjectionSource>& out) {
  if (source == nullptr || plain_table_source(*source) == nullptr) return false;
  // Found under the qualifier's text, the source is named by it only by the
  // dialect's rule: in PostgreSQL J is not the alias "J".
  if (ref.table != nullptr && !optimizer::qualifier_names_scope_source(*ref.table, *source, ref.table->name, dialect))
    return false;
  // Filled in place at the end of the list, dropped again if the list has
  // it already: a source is large to move.
  ProjectionSource& s = out.emplace_back();
  plain_table_column_source(*source, s);
  s.column = *ref.column;
  s.quoted = ref.quoted;
  s.unqualified = false;
  if (std::find(out.begin(), out.end() - 1, s) != out.end() - 1) out.pop_back();
  return true;
}

}  // namespace varilex::analysis

namespace varilex::analysis {

namespace {

const ast::Identifier* plain_column_name(const Expression& e, const ast::Identifier** qualifier) {
  if (e.is(K::Column)) {
    const auto& c = e.as<ast::Column>();
    if (qualifier) *qualifier = c.table ? &*c.table : nullptr;
    return &c.name;
  }
  if (e.is(K::Identifier)) {
    if (qualifier) *qualifier = nullptr;
    return &e.as<ast::Identifier>();
  }
  return nullptr;
}

// The same key in two places of one GROUP BY: equal trees, or columns of
// one name under one qualifier (or none).
bool same_key(const Expression& a, const Expression& b) {
  const Expression& x = strip_paren(a);
  const Expression& y = strip_paren(b);
  const ast::Identifier *qx = nullptr, *qy = nullptr;
  const ast::Identifier* nx = plain_column_name(x, &qx);
  const ast::Identifier* ny = plain_column_name(y, &qy);
  if (nx && ny) {
    if (!optimizer::ascii_iequals(nx->name, ny->name)) return false;
    if ((qx == nullptr) != (qy == nullptr)) return false;
    return qx == nullptr || optimizer::ascii_iequals(qx->name, qy->name);
  }
  return x == y;
}

enum class Grouping : std::uint8_t { Plain, Rollup, Sets };

// What a GROUP BY element is: ROLLUP(...) and CUBE(...) drop each of their
// keys in some set, GROUPING SETS(...) lists its sets, anything else is a
// key of every set. `args` gets the element's operands.
Grouping grouping_of(const Expression& e, const std::vector<Expression>** args) {
  if (e.is(K::Function)) {
    const auto& f = e.as<ast::Function>();
    *args = &f.args;
    if (optimizer::ascii_iequals(f.name, "ROLLUP") || optimizer::ascii_iequals(f.name, "CUBE")) return Grouping::Rollup;
    if (optimizer::ascii_iequals(f.name, "GROUPING SETS")) return Grouping::Sets;
    return Grouping::Plain;
  }
  if (e.is(K::Rollup)) {
    *args = &e.as<ast::Rollup>().expressions;
    return Grouping::Rollup;
  }
  if (e.is(K::Cube)) {
    *args = &e.as<ast::Cube>().expressions;
    return Grouping::Rollup;
  }
  if (e.is(K::GroupingSets)) {
    *args = &e.as<ast::GroupingSets>().expressions;
    return Grouping::Sets;
  }
  return Grouping::Plain;
}

// The keys one operand of ROLLUP, CUBE or a grouping set names: a tuple's
// members, or the operand itself.
void operand_keys(const Expression& e, std::vector<const Expression*>& out) {
  const Expression& x = strip_paren(e);
  if (x.is(K::Tuple)) {
    for (const auto& m : x.as<ast::Tuple>().expressions) operand_keys(m, out);
    return;
  }
  out.push_back(&x);
}

}  // namespace

std::vector<const Expression*> dropped_grouping_keys(const ast::Select& s) {
  if (!s.group_by) return {};
  const auto& elements = s.group_by->expressions;
  // WITH ROLLUP / WITH CUBE: an empty ROLLUP or CUBE element rolls up the
  // plain keys listed beside it.
  bool rolls_plain = false;
  bool any = false;
  for (const auto& e : elements) {
    const std::vector<Expression>* args = nullptr;
    Grouping g = grouping_of(strip_paren(e), &args);
    if (g != Grouping::Plain) any = true;
    if (g == Grouping::Rollup && args->empty()) rolls_plain = true;
  }
  if (!any) return {};
  std::vector<const Expression*> maybe_dropped;
  std::vector<const Expression*> always;
  for (const auto& raw : elements) {
    const Expression& e = strip_paren(raw);
    const std::vector<Expression>* args = nullptr;
    switch (grouping_of(e, &args)) {
      case Grouping::Plain:
        (rolls_plain ? maybe_dropped : always).push_back(&e);
        break;
      case Grouping::Rollup:
        for (const auto& a : *args) operand_keys(a, maybe_dropped);
        break;
      case Grouping::Sets: {
        // A key every set of this element holds is always there; a nested
        // ROLLUP or CUBE set includes the empty set, so it keeps none.
        std::vector<std::vector<const Expression*>> sets;
        for (const auto& a : *args) {
          const std::vector<Expression>* inner = nullptr;
          std::vector<const Expression*> keys;
          if (grouping_of(strip_paren(a), &inner) == Grouping::Rollup) {
            for (const auto& m : *inner) operand_keys(m, keys);
            maybe_dropped.insert(maybe_dropped.end(), keys.begin(), keys.end());
            sets.emplace_back();
            continue;
          }
          operand_keys(a, keys);
          maybe_dropped.insert(maybe_dropped.end(), keys.begin(), keys.end());
          sets.push_back(std::move(keys));
        }
        if (sets.empty()) break;
        for (const Expression* k : sets.front()) {
          bool in_all = std::all_of(sets.begin() + 1, sets.end(), [&](const auto& set) {
            return std::any_of(set.begin(), set.end(), [&](const Expression* m) { return same_key(*k, *m); });
          });
          if (in_all) always.push_back(k);
        }
        break;
      }
    }
  }
  std::vector<const Expression*> dropped;
  for (const Expression* k : maybe_dropped)
    if (std::none_of(always.begin(), always.end(), [&](const Expression* a) { return same_key(*k, *a); }))
      dropped.push_back(k);
  return dropped;
}

bool is_dropped_grouping_key(const Expression& e, const std::vector<const Expression*>& keys) {
  const Expression& x = strip_paren(e);
  const ast::Identifier* name = plain_column_name(x, nullptr);
  for (const Expression* k : keys) {
    if (name) {
      if (const ast::Identifier* kn = plain_column_name(*k, nullptr); kn && optimizer::ascii_iequals(kn->name, name->name))
        return true;
    }
    if (x == *k) return true;
  }
  return false;
}

bool item_is_dropped_grouping_key(const ast::Select& s, std::size_t position,
                                  const std::vector<const Expression*>& keys) {
  if (keys.empty() || position >= s.expressions.size()) return false;
  const Expression& item = s.expressions[position];
  const ast::Identifier* alias = item.is(K::Alias) ? &item.as<ast::Alias>().alias : nullptr;
  for (const Expression* k : keys) {
    if (alias)
      if (const ast::Identifier* kn = plain_column_name(*k, nullptr); kn && optimizer::ascii_iequals(kn->name, alias->name))
        return true;
    if (k->is(K::Literal))
      if (const auto* n = k->as<ast::Literal>().get_if<ast::Literal::Number>())
        if (n->value == std::to_string(position + 1)) return true;
  }
  const Expression* core = &item;
  while (core->is(K::Alias) || core->is(K::Paren))
    core = core->is(K::Alias) ? &core->as<ast::Alias>().this_ : &core->as<ast::Paren>().this_;
  return is_dropped_grouping_key(*core, keys);
}

std::vector<const ast::Identifier*> join_marked_qualifiers(const ast::Select& s) {
  std::vector<const ast::Identifier*> marked;
  if (!s.where_clause) return marked;
  // A mark inside a nested query is that query's own join: the walk of the
  // clause's own level yields such a query without entering it (the
  // condition itself being a query is the one it would enter).
  const Expression& condition = s.where_clause->this_;
  if (condition.is(K::Subquery) || optimizer::is_query(condition)) return marked;
  optimizer::ExpressionWalk walk(condition, false);
  while (const Expression* p = walk.next()) {
    if (!p->is(K::Column)) continue;
    const auto& c = p->as<ast::Column>();
    if (c.join_mark && c.table) marked.push_back(&*c.table);
  }
  return marked;
}

}  // namespace varilex::analysis
