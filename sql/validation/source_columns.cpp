// What a SELECT asks of its sources against what they provide: JOIN USING
// columns on both sides, COLUMNS patterns, qualified stars, star modifiers.
#include <algorithm>

#include "sql/ast/display.h"
#include "sql/ast/records.h"
#include "sql/optimizer/bounded_regex.h"
#include "sql/optimizer/qualify/star_modifiers.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/traversal/column_uses.h"
#include "sql/validation/select_checks.h"

namespace varilex::validation {

namespace {

using K = ExpressionKind;
using optimizer::fold_identifier_case;
using optimizer::ColumnList;
using optimizer::unicode_lower;

bool is_opaque(const ColumnList& columns) {
  if (columns.empty()) return true;
  for (const auto& c : columns)
    if (c == "*") return true;
  return false;
}

void check_using(const Expression& query, const ast::Select& select, optimizer::Resolver& resolver,
                 Diagnostics& out) {
  // Most SELECTs join with no USING list: nothing to check, so no side's
  // columns are gathered.
  if (std::none_of(select.joins.begin(), select.joins.end(), [](const ast::Join& j) { return !j.using_.empty(); }))
    return;
  std::unordered_set<std::string> left;
  bool left_opaque = false;
  auto add = [&](const ColumnList& columns) {
    for (const auto& c : columns) left.insert(unicode_lower(c));
  };
  if (select.from)
    for (const auto& item : select.from->expressions) {
      const ast::Identifier* name = from_item_identifier(item);
      if (!name) {
        left_opaque = true;
        continue;
      }
      auto columns = resolver.source_columns(name->name);
      if (!columns.ok() || is_opaque(*columns)) left_opaque = true;
      if (columns.ok()) add(*columns);
    }
  for (const ast::Join& join : select.joins) {
    const ast::Identifier* name = from_item_identifier(join.this_);
    if (!name) {
      left_opaque = true;
      continue;
    }
    auto right = resolver.source_columns(name->name);
    const bool right_opaque = !right.ok() || is_opaque(*right);
    for (const ast::Identifier& id : join.using_) {
      bool report = !left_opaque && !left.contains(unicode_lower(id.name));
      if (!report && !right_opaque) {
        report = true;
        for (const auto& c : *right)
          if (optimizer::ascii_iequals(c, id.name)) report = false;
      }
      if (report) out.push_back(scope_diagnostic(MessageId::join_using_missing_side, query, {id.name}));
    }
    if (right.ok()) add(*right);
    if (right_opaque) left_opaque = true;
  }
}

void check_columns_pattern(const Expression& item, const SelectColumns& columns, Diagnostics& out) {
  optimizer::ExpressionWalk walk(item, false);
  while (const Expression* node = walk.next()) {
    const auto* call = node->get_if<ast::Function>();
    if (!call || !optimizer::ascii_iequals(call->name, "COLUMNS") || call->args.empty()) continue;
    const auto* literal = optimizer::unwrap_annotated(call->args.front()).get_if<ast::Literal>();
    const auto* text = literal ? literal->get_if<ast::Literal::String>() : nullptr;
    if (!text) continue;
    // A pattern from the query runs under the bounded engine: a hostile one
    // fails a limit instead of hanging the check, and then proves nothing.
    auto regex = optimizer::BoundedRegex::compile(text->value);
    if (!regex.ok()) continue;
    bool matched = false, failed = false;
    columns.all.for_each([&](const std::string& name) {
      if (matched || failed) return;
      auto found = regex->search(name);
      if (!found.ok()) failed = true;
      else if (*found) matched = true;
    });
    if (!matched && !failed) out.push_back(scope_diagnostic(MessageId::columns_pattern_no_match, *node));
  }
}

// Whether every item an unqualified star reads is a source of the scope:
// an unaliased table function (UNNEST, range, read_csv) or a lateral view
// gives the star columns no source lists.
bool sources_cover_items(const ast::Select& select, const optimizer::QueryScope& scope) {
  if (!select.lateral_views.empty()) return false;
  auto listed = [&](const Expression& item) {
    const ast::Identifier* name = optimizer::star_source_identifier(item);
    return name != nullptr && find_scope_source(scope, name->name).has_value();
  };
  if (select.from)
    for (const auto& item : select.from->expressions)
      if (!listed(item)) return false;
  for (const auto& join : select.joins)
    if (!listed(join.this_)) return false;
  return true;
}

// The match keys of the columns a star covers: its own source's when
// qualified, every source's otherwise; nothing when any of them is not
// known, which proves no name absent.
std::optional<std::unordered_set<std::string>> star_column_keys(const ast::Star& star, const ast::Select& select,
                                                                const optimizer::QueryScope& scope,
                                                                optimizer::Resolver& resolver, DialectType dialect) {
  std::unordered_set<std::string> keys;
  std::optional<std::string> only;
  if (star.table) {
    only = find_named_source(scope, *star.table, dialect);
    if (!only) return std::nullopt;
  } else if (!sources_cover_items(select, scope)) {
    return std::nullopt;
  }
  for (const auto& [name, source] : scope.sources) {
    if (only && name != *only) continue;
    auto listed = resolver.source_columns(name);
    if (!listed.ok() || is_opaque(*listed)) return std::nullopt;
    for (const auto& c : *listed) keys.insert(optimizer::identifier_match_key(optimizer::parse_identifier_text(c), dialect));
  }
  return keys;
}

// A qualified name of a star's list as SQL writes it: its parts joined by
// dots, a quoted part in its quotes, so that t."b.c" is not t.b.c.
std::string qualified_text(const ast::Identifier& name, const std::vector<ast::Identifier>& parts) {
  std::string out;
  for (const ast::Identifier& part : parts) {
    out += ast::render_identifier(part);
    out += '.';
  }
  return out + ast::render_identifier(name);
}

// Checks a star's qualifier and modifiers; true when its EXCEPT (EXCLUDE)
// list is known to take away every column it covers.
bool check_star(const Expression& item, const ast::Select& select, const optimizer::QueryScope& scope,
                optimizer::Resolver& resolver,
                DialectType dialect, Diagnostics& out) {
  const auto* star = item.get_if<ast::Star>();
  if (!star) return false;
  // The side a semi or anti join hides is no relation of the select list.
  if (star->table)
    if (const auto named = find_named_source(scope, *star->table, dialect);
        !named || (optimizer::has_semi_joined_source(select) &&
                   optimizer::semi_joined_sources(scope, select).contains(*named)))
      out.push_back(scope_diagnostic(MessageId::qualified_star_unknown_alias, item));
  if (!star->except && !star->replace && !star->rename) return false;
  const auto keys = star_column_keys(*star, select, scope, resolver, dialect);
  if (!keys) return false;
  auto check = [&](const ast::Identifier& id) {
    if (!keys->contains(optimizer::identifier_match_key(id, dialect)))
      out.push_back(scope_diagnostic(MessageId::star_modifier_unknown_column, item, {id.name}));
  };
  // A qualified name (DuckDB: t.b) must be a column of the covered source
  // it names.
  optimizer::StarModifiers lists(item, dialect);
  auto check_qualified = [&](const ast::Identifier& id, const std::vector<ast::Identifier>& parts) {
    const std::string key = optimizer::identifier_match_key(id, dialect);
    bool found = false;
    for (const auto& [name, source] : scope.sources) {
      if (found) break;
      if (star->table && find_named_source(scope, *star->table, dialect) != name) continue;
      if (!lists.names_source(parts, &source, name)) continue;
      auto listed = resolver.source_columns(name);
      if (!listed.ok()) continue;
      for (const auto& c : *listed)
        if (optimizer::identifier_match_key(optimizer::parse_identifier_text(c), dialect) == key) found = true;
    }
    if (!found)
      out.push_back(scope_diagnostic(MessageId::star_modifier_unknown_column, item, {qualified_text(id, parts)}));
  };
  const bool qualified = star->except && star->except_tables.size() == star->except->size();
  if (star->except)
    for (std::size_t i = 0; i < star->except->size(); ++i) {
      if (qualified && !star->except_tables[i].empty())
        check_qualified((*star->except)[i], star->except_tables[i]);
      else
        check((*star->except)[i]);
    }
  if (star->replace)
    for (const auto& alias : *star->replace) check(alias.alias);
  // Renaming a column the sources lack is the same fault: the star cannot
  // be written out as columns. A qualified name (DuckDB: t.b) renames the
  // column of that source when it has one and nothing otherwise, which is
  // no error.
  if (star->rename)
    for (std::size_t i = 0; i < star->rename->size(); ++i)
      if (star->rename_tables.size() != star->rename->size() || star->rename_tables[i].empty())
        check((*star->rename)[i].first);
  if (!star->except || keys->empty()) return false;
  // A qualified name takes a column from one source only: whether the list
  // leaves nothing is not told by names alone then.
  if (qualified) return false;
  std::unordered_set<std::string> excluded;
  for (const auto& id : *star->except) excluded.insert(optimizer::identifier_match_key(id, dialect));
  return std::all_of(keys->begin(), keys->end(), [&](const std::string& key) { return excluded.contains(key); });
}

// The columns of the scope's sources, listed by `resolver`, the scope's,
// whose listings the caller reads again.
SelectColumns scope_columns(optimizer::Resolver& resolver, const optimizer::QueryScope& scope, DialectType dialect,
                            SchemaTableNames* tables) {
  SelectColumns columns;
  for (const auto& [name, source] : scope.sources) {
    if (tables != nullptr)
      if (const NameSet* all = tables->find(source, resolver.schema(), dialect, NameForm::Listed)) {
        columns.all.borrow(*all);
        columns.folded.borrow(*tables->find(source, resolver.schema(), dialect, NameForm::Folded));
        continue;
      }
    auto listed = resolver.source_columns(name);
    if (!listed.ok() || is_opaque(*listed)) columns.opaque = true;
    if (!listed.ok()) continue;
    for (const auto& c : *listed) {
      columns.all.insert(c);
      columns.folded.insert(fold_identifier_case(optimizer::parse_identifier_text(c), dialect));
    }
  }
  return columns;
}

}  // namespace

SelectColumns scope_columns(const optimizer::QueryScope& scope, const optimizer::NamespaceSchema& schema,
                            DialectType dialect, SchemaTableNames* tables) {
  optimizer::Resolver resolver(scope, schema, false);
  return scope_columns(resolver, scope, dialect, tables);
}

SelectColumns check_source_columns(const Expression& query, const ast::Select& select,
                                   const optimizer::QueryScope& scope, const optimizer::NamespaceSchema& schema,
                                   DialectType dialect, Diagnostics& out, SchemaTableNames* tables) {
  // One resolver lists the sources' columns once for every check here.
  optimizer::Resolver resolver(scope, schema, false);
  SelectColumns columns = scope_columns(resolver, scope, dialect, tables);
  check_using(query, select, resolver, out);
  // A star left without columns: BigQuery refuses the star itself, DuckDB
  // a select list that ends up empty.
  bool list_empty = !select.expressions.empty();
  for (const auto& item : select.expressions) {
    if (dialect == DialectType::DuckDB && !columns.opaque) check_columns_pattern(item, columns, out);
    const bool star_empty = check_star(item, select, scope, resolver, dialect, out);
    if (star_empty && dialect == DialectType::BigQuery)
      out.push_back(scope_diagnostic(MessageId::star_excludes_every_column, item));
    list_empty = list_empty && star_empty;
  }
  if (list_empty && dialect == DialectType::DuckDB)
    out.push_back(scope_diagnostic(MessageId::star_excludes_every_column, select.expressions.front()));
  return columns;
}

}  // namespace varilex::validation
