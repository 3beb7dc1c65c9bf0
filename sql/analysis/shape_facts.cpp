// The shape of a query: its CTEs, the relations of the top query, the
// tables it reads anywhere, what its stars stand for and its set operations.
#include <algorithm>
#include <map>
#include <span>

#include "sql/ast/node_ops.h"
#include "sql/analysis/analysis_internal.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/analysis/star_listing.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/generator/part_writer.h"
#include "sql/optimizer/qualify/join_merges.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/support/stack_growth.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
using optimizer::QueryScope;
using optimizer::ScopeSource;

// A table's qualified name, and its name parts read off the tree only when
// a fact takes them (a table met before is dropped without).
struct TableParts {
  std::string qualified;
  const ast::TableRef* table = nullptr;
  const Expression* expression = nullptr;

  // The path the schema is asked for the table's columns under (its quoted
  // parts kept quoted); `qualified` is the name shown.
  std::string_view lookup_path(DialectType dialect, std::string& storage) const {
    return optimizer::table_lookup_view(*expression, dialect, storage);
  }

  void copy_into(RelationFact& r) const {
    if (table->catalog) r.catalog = table->catalog->name;
    if (table->schema) r.schema = table->schema->name;
    r.table = table->name.name;
  }
};

std::optional<TableParts> relation_table_parts(const Expression& source) {
  const Expression& e = ast::strip_paren_annotated(source);
  if (!e.is(K::Table)) return std::nullopt;
  return TableParts{table_qualified_name(e), &e.as<ast::TableRef>(), &e};
}

std::optional<std::string> written_alias(const Expression& source) {
  const Expression& e = ast::strip_paren_annotated(source);
  if (e.is(K::Table) && e.as<ast::TableRef>().alias) return e.as<ast::TableRef>().alias->name;
  if (e.is(K::Subquery) && e.as<ast::Subquery>().alias) return e.as<ast::Subquery>().alias->name;
  return std::nullopt;
}

void walk_cte_names(const Expression& node, std::set<std::string>& seen, std::vector<std::string>& out) {
  vantrel::with_stack_growth([&] {
    if (node.is(K::Subquery)) return walk_cte_names(node.as<ast::Subquery>().this_, seen, out);
    if (!node.is(K::Select) && !optimizer::is_set_operation(node)) return;
    if (const ast::With* with = optimizer::query_with_clause(node))
      for (const auto& cte : with->ctes) {
        if (seen.insert(cte.alias.name).second) out.push_back(cte.alias.name);
        walk_cte_names(cte.this_, seen, out);
      }
    if (optimizer::is_set_operation(node)) {
      auto v = optimizer::set_operation_view(node);
      walk_cte_names(*v.left, seen, out);
      walk_cte_names(*v.right, seen, out);
    }
  });
}

}  // namespace

namespace {

// The columns of the table at `path` as the schema lists them.
std::vector<std::string> listed_path_columns(std::string_view path, const optimizer::SchemaLookup* schema) {
  if (schema == nullptr) return {};
  auto cols = schema->schema_column_names(path);
  if (!cols.ok()) return {};
  return std::move(*cols);
}

// The columns of a table as the schema lists them.
std::vector<std::string> listed_table_columns(const Expression& table, const optimizer::SchemaLookup* schema,
                                              DialectType dialect) {
  if (schema == nullptr) return {};
  std::string storage;
  return listed_path_columns(optimizer::table_lookup_view(table, dialect, storage), schema);
}

// The columns of the table at `path` as the schema lists them: the
// schema's own list, shared.
SharedColumnNames shared_path_columns(std::string_view path, const optimizer::SchemaLookup* schema) {
  if (schema == nullptr) return {};
  return SharedColumnNames(schema->schema_shared_column_names(path));
}

// An alias's column list renames the first columns, in order.
std::vector<std::string> renamed(std::vector<std::string> names, const std::vector<ast::Identifier>& aliases) {
  for (std::size_t i = 0; i < names.size() && i < aliases.size(); ++i) names[i] = aliases[i].name;
  return names;
}

}  // namespace

const std::vector<std::string>& SharedColumnNames::none() {
  static const std::vector<std::string> kNone;
  return kNone;
}

std::vector<std::string> source_column_names(const Expression& raw, const optimizer::SchemaLookup* schema,
                                             DialectType dialect) {
  const Expression& source = ast::strip_paren_annotated(raw);
  switch (source.kind()) {
    case K::Subquery: {
      const auto& sq = source.as<ast::Subquery>();
      if (sq.column_aliases.empty()) return optimizer::output_column_name_list(sq.this_, dialect);
      return renamed(optimizer::output_column_name_list(sq.this_, dialect), sq.column_aliases);
    }
    case K::Cte: {
      const auto& c = source.as<ast::Cte>();
      if (!c.columns.empty()) {
        std::vector<std::string> out;
        for (const auto& id : c.columns) out.push_back(id.name);
        for (const auto& id : optimizer::cte_outputs_past_list(c, dialect)) out.push_back(id.name);
        return out;
      }
      return optimizer::output_column_name_list(c.this_, dialect);
    }
    case K::Table: {
      const auto& aliases = source.as<ast::TableRef>().column_aliases;
      if (aliases.empty()) return listed_table_columns(source, schema, dialect);
      return renamed(listed_table_columns(source, schema, dialect), aliases);
    }
    case K::Alias: {
      const auto& a = source.as<ast::Alias>();
      const Expression& inner = strip_paren(a.this_);
      if (!optimizer::is_query(inner) && !inner.is(K::Subquery)) return {};
      return renamed(optimizer::output_column_name_list(a.this_, dialect), a.column_aliases);
    }
    case K::Tuple:
    case K::RowsFrom: {
      // A call whose alias defines its columns, and ROWS FROM: the columns
      // laid out, where each is known, under the names the alias gives.
      std::vector<optimizer::RowsFromColumn> layout;
      const bool known = source.is(K::Tuple) ? optimizer::call_definition_layout(source, layout)
                                             : optimizer::rows_from_layout(source.as<ast::RowsFrom>(), layout);
      if (!known) return {};
      std::vector<std::string> out;
      for (const auto& c : layout) out.push_back(c.name != nullptr ? c.name->name : c.plain_name);
      return out;
    }
    case K::MatchRecognize: {
      const auto& m = source.as<ast::MatchRecognize>();
      const auto outputs = optimizer::match_recognize_outputs(m);
      if (!outputs) return {};
      std::vector<std::string> out;
      if (outputs->keeps_input) {
        if (!m.this_) return {};
        out = source_column_names(*m.this_, schema, dialect);
        if (out.empty()) return {};
      }
      for (const ast::Identifier* name : outputs->names) out.push_back(name->name);
      return out;
    }
    case K::Values:
      // A VALUES item under an alias of its own (FROM VALUES ... AS v(x)).
      return optimizer::output_column_name_list(source, dialect);
    default:
      if (optimizer::is_query(source)) return optimizer::output_column_name_list(source, dialect);
      return {};
  }
}

std::vector<std::string> source_entry_column_names(const ScopeSource& s, const optimizer::SchemaLookup* schema,
                                                   DialectType dialect) {
  if (!s.expression) return {};
  if (s.renamed_columns == nullptr) return source_column_names(*s.expression, schema, dialect);
  return renamed(source_column_names(*s.expression, schema, dialect), *s.renamed_columns);
}

std::vector<std::string> operator_input_keys(const Expression& raw, const optimizer::SchemaLookup* schema,
                                             DialectType dialect, const InputColumns& item_columns,
                                             const InputColumns& table_columns) {
  const Expression& input = ast::strip_paren_annotated(raw);
  if (input.is(K::Pivot) || input.is(K::Unpivot)) return item_columns(input);
  if (input.is(K::Table)) return table_columns(input);
  // A PIVOT statement's bare name (parsed as a column) is a table's.
  if (input.is(K::Column)) return table_columns(optimizer::column_as_table(input.as<ast::Column>()));
  return column_keys(source_column_names(input, schema, dialect), dialect);
}

std::vector<std::string> column_keys(std::vector<std::string> names, DialectType dialect) {
  for (auto& n : names)
    if (n != "*") n = optimizer::normalize_name_for_dialect(n, dialect, false, true);
  return names;
}

namespace {

// The keys of a PIVOT's or UNPIVOT's input read in `scope`: a table names
// one of the scope's CTEs, else the schema's. In the body of the CTE
// `self` a table of its name is the schema's: the CTE does not see itself.
std::vector<std::string> scope_input_keys(const QueryScope& scope, const Expression& raw,
                                          const optimizer::SchemaLookup* schema, DialectType dialect,
                                          const Expression* self = nullptr) {
  return operator_input_keys(
      raw, schema, dialect,
      [&](const Expression& item) { return table_operator_columns(scope, item, schema, dialect); },
      [&](const Expression& table) {
        const auto& t = table.as<ast::TableRef>();
        const ScopeSource* cte =
            t.schema || t.catalog ? nullptr : optimizer::find_cte(scope.cte_sources, t.name, scope.dialect).source;
        if (cte != nullptr && self != nullptr && cte->expression == self) cte = nullptr;
        // The schema lists keys already.
        return cte != nullptr ? column_keys(source_entry_column_names(*cte, schema, dialect), dialect)
                              : source_column_names(table, schema, dialect);
      });
}

}  // namespace

std::vector<std::string> table_operator_columns(const QueryScope& scope, const Expression& item,
                                                const optimizer::SchemaLookup* schema, DialectType dialect) {
  return vantrel::with_stack_growth([&]() -> std::vector<std::string> {
    if (!item.is(K::Pivot) && !item.is(K::Unpivot)) return {};
    const Expression& raw = item.is(K::Pivot) ? item.as<ast::Pivot>().this_ : item.as<ast::Unpivot>().this_;
    auto input = scope_input_keys(scope, raw, schema, dialect);
    // An input whose columns a star leaves unknown passes them on: the
    // item's columns are unknown as well, not none.
    if (std::find(input.begin(), input.end(), "*") != input.end()) return {"*"};
    if (item.is(K::Pivot)) return optimizer::pivot_output_columns(item.as<ast::Pivot>(), input, dialect);
    if (input.empty()) return {};
    return optimizer::unpivot_output_columns(item.as<ast::Unpivot>(), input, dialect);
  });
}

namespace {

// The columns a CTE's or derived table's query makes when it is a PIVOT or
// UNPIVOT statement, before a column list renames them; nothing for any
// other source.
std::optional<std::vector<std::string>> statement_query_columns(const QueryScope& scope, const Expression& source,
                                                                const optimizer::SchemaLookup* schema,
                                                                DialectType dialect) {
  const Expression* query = nullptr;
  if (source.is(K::Subquery)) query = &source.as<ast::Subquery>().this_;
  else if (source.is(K::Cte)) query = &source.as<ast::Cte>().this_;
  else return std::nullopt;
  const Expression& body = strip_paren(ast::unwrap_annotated(*query));
  if (!optimizer::is_statement_pivot(body)) return std::nullopt;
  const auto& p = body.as<ast::Pivot>();
  return vantrel::with_stack_growth([&] {
    return optimizer::pivot_output_columns(
        p, scope_input_keys(scope, p.this_, schema, dialect, source.is(K::Cte) ? &source : nullptr), dialect);
  });
}

// The same, renamed by the source's column list.
std::optional<std::vector<std::string>> statement_source_columns(const QueryScope& scope, const Expression& source,
                                                                 const optimizer::SchemaLookup* schema,
                                                                 DialectType dialect) {
  auto out = statement_query_columns(scope, source, schema, dialect);
  if (!out || out->empty()) return out;
  return renamed(std::move(*out), source.is(K::Subquery) ? source.as<ast::Subquery>().column_aliases
                                                          : source.as<ast::Cte>().columns);
}

// The identifiers a derived table's or CTE's query names its columns by,
// renamed by the source's column lists; none for any other source.
std::optional<std::vector<ast::Identifier>> query_source_identifiers(const ScopeSource& s, DialectType dialect) {
  if (!s.expression) return std::nullopt;
  const Expression& source = strip_paren(*s.expression);
  const Expression* query = nullptr;
  const std::vector<ast::Identifier>* aliases = nullptr;
  if (source.is(K::Subquery)) {
    query = &source.as<ast::Subquery>().this_;
    aliases = &source.as<ast::Subquery>().column_aliases;
  } else if (source.is(K::Cte)) {
    query = &source.as<ast::Cte>().this_;
    aliases = &source.as<ast::Cte>().columns;
  } else if (source.is(K::Alias)) {
    query = &source.as<ast::Alias>().this_;
    aliases = &source.as<ast::Alias>().column_aliases;
  } else {
    return std::nullopt;
  }
  const Expression& body = strip_paren(ast::unwrap_annotated(*query));
  if (!optimizer::is_query(body) && !body.is(K::Subquery)) return std::nullopt;
  auto ids = optimizer::query_output_columns(*query, dialect);
  if (!ids.ok()) return std::nullopt;
  std::vector<ast::Identifier> out = std::move(*ids);
  for (const auto* list : {aliases, s.renamed_columns})
    if (list != nullptr)
      for (std::size_t i = 0; i < out.size() && i < list->size(); ++i) out[i] = (*list)[i];
  return out;
}

// The match keys of the columns `names` of `s` lists for a star. Where the
// source's query names them, each is keyed as it is written there, so that
// a quoted name keeps its case ("a" is not A in Snowflake); else, and where
// the two lists disagree, each listed name is keyed as a plain name.
std::vector<std::string> listed_column_keys(const ScopeSource& s, const std::vector<std::string>& names,
                                            DialectType dialect) {
  std::vector<std::string> out;
  out.reserve(names.size());
  if (auto ids = query_source_identifiers(s, dialect);
      ids && ids->size() == names.size() &&
      std::equal(names.begin(), names.end(), ids->begin(),
                 [](const std::string& n, const ast::Identifier& id) { return n == id.name; })) {
    for (const auto& id : *ids) out.push_back(id.name == "*" ? id.name : optimizer::identifier_match_key(id, dialect));
    return out;
  }
  for (const auto& c : names)
    out.push_back(optimizer::identifier_match_key(optimizer::parse_identifier_text(c), dialect));
  return out;
}

}  // namespace

std::vector<std::string> scope_entry_column_names(const QueryScope& scope, const ScopeSource& s,
                                                  const optimizer::SchemaLookup* schema, DialectType dialect) {
  if (s.expression && optimizer::aliased_joined_table(*s.expression) != nullptr) {
    // A join in parentheses under an alias: its relations' columns, which
    // the scope lists behind the alias.
    std::vector<std::string> out;
    if (auto columns = joined_alias_columns(scope, *s.expression, schema, dialect))
      for (auto& c : *columns) out.push_back(std::move(c.name));
    return out;
  }
  if (s.expression) {
    const Expression& e = strip_paren(*s.expression);
    if (e.is(K::Pivot) || e.is(K::Unpivot)) return table_operator_columns(scope, e, schema, dialect);
    if (auto cols = statement_source_columns(scope, e, schema, dialect)) {
      if (s.renamed_columns == nullptr) return std::move(*cols);
      return renamed(std::move(*cols), *s.renamed_columns);
    }
  }
  return source_entry_column_names(s, schema, dialect);
}

void collect_cte_names(const Expression& statement, std::set<std::string>& seen, std::vector<std::string>& out) {
  walk_cte_names(statement, seen, out);
}

vantrel::Result<std::vector<CteFact>, SqlError> build_cte_facts(const Expression& statement, bool fill_bodies,
                                                                DialectType dialect,
                                                                const std::optional<ComplexityGuardOptions>& guard,
                                                                const ComplexityGuardOptions* measured_within) {
  std::vector<CteFact> facts;
  const ast::With* with = optimizer::query_with_clause(statement);
  if (with == nullptr) return facts;
  const Dialect handle = dialect_from_type(dialect);
  // A body is part of the statement, no larger nor deeper: when the
  // statement was measured within limits no looser than those generation
  // checks, no body can exceed them, and one writer writes them all.
  std::optional<MeasuredPartWriter> writer;
  if (fill_bodies && measured_within != nullptr) {
    const ComplexityGuardOptions& checked = guard ? *guard : generator_tree_limits(handle);
    if (measured_within_limits(*measured_within, checked)) writer.emplace(handle);
  }
  for (const auto& cte : with->ctes) {
    CteFact f;
    f.name = cte.alias.name;
    for (const auto& c : cte.columns) f.columns.push_back(c.name);
    if (fill_bodies) {
      std::optional<std::string_view> text = writer ? writer->write(cte.this_) : std::nullopt;
      if (text) {
        f.body_sql.assign(*text);
      } else {
        // Unmeasured, or a body that fails to write: the checked path,
        // which gives the error.
        auto body = generate_sql_with_options(handle, cte.this_, guard);
        if (!body.ok()) return vantrel::make_err(body.error());
        f.body_sql = std::move(*body);
      }
      f.output_columns = optimizer::output_column_name_list(cte.this_, dialect);
    }
    facts.push_back(std::move(f));
  }
  return facts;
}

std::vector<const QueryScope*> cte_fact_scopes(const std::vector<CteFact>& facts, const QueryScope& root) {
  std::vector<const QueryScope*> out(facts.size(), nullptr);
  if (facts.empty()) return out;
  // The facts and the root's CTE scopes both follow its WITH list: paired
  // by place, since two CTEs may be spelled alike and still differ (a quoted
  // and an unquoted name), and a map by name would give both the later one.
  const auto cte_name = [](const QueryScope& child) -> const std::string* {
    return child.expression->is(K::Cte) ? &child.expression->as<ast::Cte>().alias.name : nullptr;
  };
  bool in_step = root.cte_scopes.size() == facts.size();
  for (std::size_t i = 0; in_step && i < facts.size(); ++i) {
    const std::string* name = cte_name(root.cte_scopes[i]);
    in_step = name != nullptr && *name == facts[i].name;
  }
  if (in_step) {
    for (std::size_t i = 0; i < facts.size(); ++i) out[i] = &root.cte_scopes[i];
    return out;
  }
  std::map<std::string_view, const QueryScope*> by_name;
  for (const auto& child : root.cte_scopes)
    if (const std::string* name = cte_name(child)) by_name[*name] = &child;
  for (std::size_t i = 0; i < facts.size(); ++i)
    if (auto it = by_name.find(facts[i].name); it != by_name.end()) out[i] = it->second;
  return out;
}

void fill_statement_cte_outputs(std::vector<CteFact>& facts, const std::vector<const QueryScope*>& scopes,
                                const optimizer::SchemaLookup* schema, DialectType dialect) {
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const QueryScope* scope = scopes[i];
    if (scope == nullptr) continue;
    if (auto columns = statement_query_columns(*scope, *scope->expression, schema, dialect))
      facts[i].output_columns = std::move(*columns);
  }
}

namespace {

// The table a MATCH_RECOGNIZE source reads, when its input is one: a
// relation of the query as well; `cte` is set to the CTE it names, if any
// (named as a plain FROM item names one: as written, else ignoring case).
const Expression* match_recognize_table(const QueryScope& scope, const ScopeSource& s, const ScopeSource*& cte) {
  cte = nullptr;
  if (!s.expression || !strip_paren(*s.expression).is(K::MatchRecognize)) return nullptr;
  const auto& input = strip_paren(*s.expression).as<ast::MatchRecognize>().this_;
  if (!input || !strip_paren(*input).is(K::Table)) return nullptr;
  const Expression& table = strip_paren(*input);
  const auto& t = table.as<ast::TableRef>();
  if (!t.schema && !t.catalog) cte = optimizer::find_cte(scope.cte_sources, t.name, scope.dialect).source;
  return &table;
}

// The table a chain of table operators (PIVOT, UNPIVOT, MATCH_RECOGNIZE,
// one over another) reads at its bottom, unless it names a CTE: a base
// table of the query, read through the items.
const Expression* operator_input_table(const QueryScope& scope, const ScopeSource& s) {
  if (!s.expression) return nullptr;
  for (const Expression* e = &strip_paren(*s.expression); (e = optimizer::table_operator_input(*e)) != nullptr;) {
    if (!e->is(K::Table)) continue;
    const auto& t = e->as<ast::TableRef>();
    if (t.schema || t.catalog) return e;
    return optimizer::find_cte(scope.cte_sources, t.name, scope.dialect).source != nullptr ? nullptr : e;
  }
  return nullptr;
}

// The CTE a chain of table operators reads at its bottom, when it names
// one: the operator's input, read through it (its node), else null.
const Expression* operator_input_cte(const QueryScope& scope, const ScopeSource& s) {
  if (!s.expression) return nullptr;
  for (const Expression* e = &strip_paren(*s.expression); (e = optimizer::table_operator_input(*e)) != nullptr;) {
    if (!e->is(K::Table)) continue;
    const auto& t = e->as<ast::TableRef>();
    if (t.schema || t.catalog) return nullptr;
    const ScopeSource* cte = optimizer::find_cte(scope.cte_sources, t.name, scope.dialect).source;
    return cte != nullptr ? cte->expression : nullptr;
  }
  return nullptr;
}

// The CTEs of the scope's own WITH whose entries an item of their name took
// over in `sources` (a derived table, a table, another CTE read under the
// name): each is still a relation of the query, as every CTE of its WITH
// is, read or not. One read through a PIVOT, UNPIVOT or MATCH_RECOGNIZE is
// read as that item, and a CTE an equal name hides in its WITH is gone.
std::vector<const ScopeSource*> displaced_ctes(const QueryScope& scope) {
  std::vector<const ScopeSource*> out;
  if (scope.cte_scopes.empty()) return out;
  // A WITH of a few CTEs over a few items is searched in place; a large
  // one through a sorted list of the entries' nodes.
  constexpr std::size_t kSearched = 256;
  std::vector<const Expression*> held;
  if (scope.cte_scopes.size() * scope.sources.size() > kSearched) {
    held.reserve(scope.sources.size());
    for (const auto& entry : scope.sources) held.push_back(entry.second.expression);
    std::sort(held.begin(), held.end());
  }
  const auto is_held = [&](const Expression* e) {
    if (!held.empty()) return std::binary_search(held.begin(), held.end(), e);
    return std::any_of(scope.sources.begin(), scope.sources.end(),
                       [&](const auto& entry) { return entry.second.expression == e; });
  };
  std::vector<const Expression*> own;
  for (const auto& child : scope.cte_scopes)
    if (!is_held(child.expression)) own.push_back(child.expression);
  if (own.empty()) return out;
  std::vector<const Expression*> read_through;
  for (const auto& entry : scope.sources)
    if (const Expression* cte = operator_input_cte(scope, entry.second)) read_through.push_back(cte);
  const auto listed = [](const std::vector<const Expression*>& list, const Expression* e) {
    return std::find(list.begin(), list.end(), e) != list.end();
  };
  for (const auto& entry : scope.cte_sources.entries())
    if (listed(own, entry.second->expression) && !listed(read_through, entry.second->expression))
      out.push_back(entry.second);
  return out;
}

// The key a relation is met under: its kind, name and alias, and the
// suffix of a second item of one name, written into `out`. A CTE's key adds
// its name's match key in the dialect: two CTEs spelled alike may still be
// two ("X" and X in PostgreSQL), and each is a relation.
void relation_key(std::string& out, SourceKind kind, const std::string& name, const std::optional<std::string>& alias,
                  std::string_view suffix, const ScopeSource* source, DialectType dialect) {
  out.clear();
  out += std::to_string(static_cast<int>(kind));
  out += '|';
  out += name;
  out += '|';
  if (alias) out += *alias;
  out += suffix;
  if (source != nullptr && source->expression && source->expression->is(K::Cte)) {
    out += '|';
    out += optimizer::identifier_match_key(source->expression->as<ast::Cte>().alias, dialect);
  }
}

// The columns of a table source at `path`, under the names its alias's
// column list and the scope's renaming give them (as
// source_entry_column_names gives them, the path read once): the schema's
// list where nothing renames them.
SharedColumnNames table_source_columns(const ScopeSource& s, const ast::TableRef& table, std::string_view path,
                                       const optimizer::SchemaLookup* schema) {
  if (table.column_aliases.empty() && s.renamed_columns == nullptr) return shared_path_columns(path, schema);
  std::vector<std::string> names = listed_path_columns(path, schema);
  if (!table.column_aliases.empty()) names = renamed(std::move(names), table.column_aliases);
  if (s.renamed_columns != nullptr) names = renamed(std::move(names), *s.renamed_columns);
  return names;
}

}  // namespace

void collect_relations(const QueryScope& scope, const optimizer::SchemaLookup* schema, DialectType dialect,
                       std::set<std::string>& seen, std::vector<RelationFact>& out) {
  vantrel::with_stack_growth([&] {
    std::string id;
    // Listed first, as their entries came before the items that took them.
    for (const ScopeSource* s : displaced_ctes(scope)) {
      RelationFact r;
      r.name = s->expression->as<ast::Cte>().alias.name;
      r.kind = analysis_source_kind(*s);
      relation_key(id, r.kind, r.name, r.alias, {}, s, dialect);
      if (!seen.insert(id).second) continue;
      r.columns = scope_entry_column_names(scope, *s, schema, dialect);
      out.push_back(std::move(r));
    }
    for (const auto& [key, s] : scope.sources) {
      RelationFact r;
      const Expression null_expression;
      const Expression& e = s.expression ? *s.expression : null_expression;
      auto parts = relation_table_parts(e);
      // A second item of a name is keyed by that name and a suffix of its own.
      const optimizer::SourceKeyParts key_parts = optimizer::split_source_key(key);
      if (auto n = recorded_source_name(s)) r.name = std::move(*n);
      else if (parts) r.name = std::move(parts->qualified);
      else r.name = key_parts.name;
      r.alias = s.alias ? s.alias : written_alias(e);
      r.kind = analysis_source_kind(s);
      relation_key(id, r.kind, r.name, r.alias, key_parts.suffix, &s, dialect);
      // A relation met again (a set operation's branches mostly read the
      // same ones) is dropped before its columns are listed.
      if (!seen.insert(id).second) continue;
      // A table's columns are read at its path.
      std::string path_storage;
      r.columns = parts ? table_source_columns(s, *parts->table, parts->lookup_path(dialect, path_storage), schema)
                        : scope_entry_column_names(scope, s, schema, dialect);
      if (parts) parts->copy_into(r);
      out.push_back(std::move(r));
      const ScopeSource* cte = nullptr;
      const Expression* table =
          s.kind == optimizer::SourceKind::Query ? match_recognize_table(scope, s, cte) : nullptr;
      if (table != nullptr) {
        const auto read = relation_table_parts(*table);
        RelationFact t;
        t.name = read->qualified;
        t.alias = written_alias(*table);
        if (cte != nullptr) {
          t.columns = source_entry_column_names(*cte, schema, dialect);
          t.kind = analysis_source_kind(*cte);
        } else {
          std::string path_storage;
          t.columns = shared_path_columns(read->lookup_path(dialect, path_storage), schema);
          read->copy_into(t);
          t.kind = SourceKind::Table;
        }
        relation_key(id, t.kind, t.name, t.alias, {}, cte, dialect);
        if (seen.insert(id).second) out.push_back(std::move(t));
      }
    }
    for (const auto& child : scope.set_operand_scopes) collect_relations(child, schema, dialect, seen, out);
  });
}

namespace {

// The names of the base tables listed so far. A statement reads a few
// tables, whose names are compared in turn; past that many (a FROM list of
// thousands of tables) they are found through an index of the names.
class ListedTables {
 public:
  explicit ListedTables(std::vector<RelationFact>& out) : out_(out) {}
  std::vector<RelationFact>& out() { return out_; }
  bool contains(const std::string& name) const {
    if (index_) return index_->contains(name);
    return std::any_of(out_.begin(), out_.end(), [&](const RelationFact& f) { return f.name == name; });
  }
  void add(RelationFact&& fact) {
    out_.push_back(std::move(fact));
    if (index_) {
      index_->insert(out_.back().name, true);
    } else if (out_.size() > kScanned) {
      index_.emplace();
      index_->reserve(2 * out_.size());
      for (const RelationFact& f : out_) index_->insert(f.name, true);
    }
  }

 private:
  static constexpr std::size_t kScanned = 16;
  std::vector<RelationFact>& out_;
  std::optional<optimizer::OrderedMap<bool>> index_;
};

void collect_base_tables_into(const QueryScope& scope, const optimizer::SchemaLookup* schema, DialectType dialect,
                              ListedTables& listed) {
  vantrel::with_stack_growth([&] {
    for (const auto& [key, s] : scope.sources) {
      const Expression* matched = nullptr;
      if ((s.kind != optimizer::SourceKind::Table || !s.expression) &&
          (s.kind != optimizer::SourceKind::Query || !(matched = operator_input_table(scope, s))))
        continue;
      const Expression& source = matched != nullptr ? *matched : *s.expression;
      auto parts = relation_table_parts(source);
      // A table met before is dropped.
      if (!parts || listed.contains(parts->qualified)) continue;
      RelationFact r;
      r.name = std::move(parts->qualified);
      // A base table's columns are its own, whatever an alias renames.
      std::string path_storage;
      r.columns = &strip_paren(source) == &source
                      ? shared_path_columns(parts->lookup_path(dialect, path_storage), schema)
                      : SharedColumnNames(listed_table_columns(source, schema, dialect));
      r.alias = matched != nullptr ? written_alias(source) : s.alias ? s.alias : written_alias(source);
      parts->copy_into(r);
      r.kind = SourceKind::Table;
      listed.add(std::move(r));
    }
    for (const auto& c : scope.cte_scopes) collect_base_tables_into(c, schema, dialect, listed);
    for (const auto& c : scope.set_operand_scopes) collect_base_tables_into(c, schema, dialect, listed);
    for (const auto& c : scope.lateral_scopes) collect_base_tables_into(c, schema, dialect, listed);
    for (const auto& c : scope.derived_table_scopes) collect_base_tables_into(c, schema, dialect, listed);
    for (const auto& c : scope.subquery_scopes) collect_base_tables_into(c, schema, dialect, listed);
  });
}

}  // namespace

void collect_base_tables(const QueryScope& scope, const optimizer::SchemaLookup* schema, DialectType dialect,
                         std::vector<RelationFact>& out) {
  ListedTables listed(out);
  collect_base_tables_into(scope, schema, dialect, listed);
}

std::vector<StarProjection> collect_star_projections(const QueryScope& root, const optimizer::SchemaLookup* schema,
                                                     DialectType dialect) {
  std::vector<StarProjection> out;
  const Expression& statement = *root.expression;
  // The leftmost SELECT and its scope.
  const QueryScope* scope = &root;
  const Expression* q = &statement;
  while (true) {
    if (q->is(K::Annotated)) q = &q->as<ast::Annotated>().this_;
    else if (q->is(K::Subquery)) q = &q->as<ast::Subquery>().this_;
    else if (optimizer::is_set_operation(*q)) {
      q = optimizer::set_operation_view(*q).left;
      if (!scope->set_operand_scopes.empty()) scope = &scope->set_operand_scopes.front();
    } else break;
  }
  if (!q->is(K::Select)) return out;
  const auto& select = q->as<ast::Select>();
  std::vector<std::string> order;
  auto add_name = [&](auto& self, const Expression& raw) -> void {
    const Expression& item = ast::strip_paren_annotated(raw);
    if (const auto* jt = item.get_if<ast::JoinedTable>()) {
      // A join in parentheses gives its relations' columns where it stands,
      // under an alias the alias's.
      if (jt->alias) return order.push_back(jt->alias->name);
      ast::for_each_visible_relation(
          jt->joins, [&] { self(self, jt->left); }, [&](const Expression& joined) { self(self, joined); });
    } else if (item.is(K::Table)) {
      const auto& t = item.as<ast::TableRef>();
      order.push_back(t.alias ? t.alias->name : t.name.name);
    } else if (item.is(K::Subquery) && item.as<ast::Subquery>().alias) {
      order.push_back(item.as<ast::Subquery>().alias->name);
    } else if (item.is(K::Alias)) {
      order.push_back(item.as<ast::Alias>().alias.name);
    } else if (item.is(K::Cte)) {
      order.push_back(item.as<ast::Cte>().alias.name);
    } else if (item.is(K::Pivot) || item.is(K::Unpivot)) {
      // A second one of its name (an unaliased one over a derived table or
      // the same table) is listed under a key of its own.
      std::string name = optimizer::pivot_source_name(item);
      if (const ScopeSource* named = scope->sources.find(name); named != nullptr && named->expression != &item)
        for (const auto& [key, entry] : scope->sources)
          if (entry.expression == &item) {
            name = key;
            break;
          }
      order.push_back(std::move(name));
    } else if (const ast::TableAlias* defs = optimizer::call_definition_alias(item)) {
      order.push_back(defs->this_->as<ast::Identifier>().name);
    } else if (item.is(K::RowsFrom)) {
      order.push_back(optimizer::rows_from_source_name(item.as<ast::RowsFrom>()));
    }
  };
  // The sides semi and anti joins hide give the stars no columns.
  const auto add = [&](const Expression& item) { add_name(add_name, item); };
  ast::for_each_visible_relation(select, add);
  if (order.empty()) {
    for (const auto& [key, s] : scope->sources) order.push_back(key);
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
  }
  for (std::size_t i = 0; i < select.expressions.size(); ++i) {
    const Expression& item = strip_item_wrappers(select.expressions[i]);
    if (!is_star_item(item)) continue;
    StarProjection star;
    star.index = i;
    std::optional<ast::Identifier> qualifier = star_qualifier(item);
    if (qualifier) star.table = qualifier->name;
    // An unqualified star's columns by source, as match keys, for the
    // columns USING and NATURAL joins merge; each column's source, in order.
    const bool keyed = !qualifier && optimizer::has_merging_join(select);
    // Over a USING or NATURAL join in parentheses its columns are not
    // listed: each relation's own would list the merged ones twice.
    if (!qualifier && optimizer::has_merging_join_inside(select)) {
      out.push_back(std::move(star));
      continue;
    }
    // The star's lists match names with the columns' keys, in listed order.
    const bool lists = optimizer::has_star_modifiers(item);
    std::vector<std::string> listed_keys;
    optimizer::SourceColumnMap source_keys;
    std::vector<std::pair<std::string_view, std::size_t>> listed_sources;
    // Each listed column's source, for the lists' qualified names.
    std::vector<std::pair<const ScopeSource*, std::string_view>> column_sources;
    // A qualified star reads the one source its qualifier names, by the rule
    // every qualifier follows (as the star expansion picks it): X.* reads x
    // where names fold, "T".* no source t where quoted names keep their
    // case, and an alias hides its table's name.
    std::span<const std::string> taken(order);
    if (qualifier) {
      const std::string* named = optimizer::named_scope_source_among(*scope, order, *qualifier, dialect);
      taken = named == nullptr ? std::span<const std::string>() : std::span<const std::string>(named, 1);
    }
    for (const auto& name : taken) {
      const ScopeSource* s = scope->sources.find(name);
      if (s == nullptr || !s->expression) continue;
      auto cols = scope_entry_column_names(*scope, *s, schema, dialect);
      if (keyed || lists) {
        std::vector<std::string> keys = listed_column_keys(*s, cols, dialect);
        if (lists) listed_keys.insert(listed_keys.end(), keys.begin(), keys.end());
        if (keyed) {
          auto& kept = source_keys[name];
          kept.insert(kept.end(), std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
          listed_sources.emplace_back(name, cols.size());
        }
      }
      star.expanded_columns.insert(star.expanded_columns.end(), cols.begin(), cols.end());
      if (lists) column_sources.resize(star.expanded_columns.size(), {s, name});
    }
    // An unqualified star over USING or NATURAL joins lists a merged column
    // once, where the joins put it, as its projections do.
    std::optional<optimizer::JoinMerges> plan;
    if (keyed) plan = optimizer::plan_join_merges(select, source_keys, dialect);
    const optimizer::JoinMerges* merged = plan && !plan->using_columns.empty() ? &*plan : nullptr;
    // The keys are read once every source's are listed: a name listed
    // twice has its keys in one list, its columns' in turn.
    std::vector<optimizer::StarColumnRef> refs;
    if (merged != nullptr) {
      refs.reserve(star.expanded_columns.size());
      std::map<std::string_view, std::size_t> next;
      for (std::size_t at = 0; at < listed_sources.size(); ++at) {
        const auto& [name, count] = listed_sources[at];
        const optimizer::ColumnList& keys = source_keys.find(name)->second;
        for (std::size_t i = 0; i < count; ++i) refs.push_back({at, name, keys[next[name]++]});
      }
    }
    // The columns the star stands for once its EXCEPT and RENAME lists apply
    // (a REPLACE keeps the name).
    optimizer::StarModifiers qualifiers(item, dialect);
    const StarListing listing = list_star_columns(
        item, dialect, star.expanded_columns.size(),
        [&](std::size_t at) -> const std::string& { return listed_keys[at]; }, merged, refs,
        [&](std::size_t at, const std::vector<ast::Identifier>& parts) {
          return at < column_sources.size() &&
                 qualifiers.names_source(parts, column_sources[at].first, column_sources[at].second);
        },
        [&](std::size_t at) -> const void* { return at < column_sources.size() ? column_sources[at].first : nullptr; });
    std::vector<std::string> listed;
    listed.reserve(listing.slots.size());
    for (std::size_t i = 0; i < listing.slots.size(); ++i) {
      const auto& e = listing.edits[i];
      if (e.excluded) continue;
      listed.push_back(e.new_name != nullptr ? e.new_name->name : star.expanded_columns[listing.slots[i].at]);
    }
    star.expanded_columns = std::move(listed);
    out.push_back(std::move(star));
  }
  return out;
}

void collect_set_operations(const Expression& statement, const QueryScope& scope, AnalysisContext& cx,
                            std::vector<SetOperationFact>& out) {
  vantrel::with_stack_growth([&] {
    const Expression* node = &statement;
    while (node->is(K::Subquery)) node = &node->as<ast::Subquery>().this_;
    if (!optimizer::is_set_operation(*node)) return;
    auto view = optimizer::set_operation_view(*node);
    SetOperationFact f;
    f.kind = node->is(K::Union) ? "union" : node->is(K::Intersect) ? "intersect" : "except";
    f.output_columns = optimizer::output_column_name_list(*node, cx.dialect);
    if (node->is(K::Union)) {
      f.all = node->as<ast::Union>().all;
      f.distinct = node->as<ast::Union>().distinct;
    } else if (node->is(K::Intersect)) {
      f.all = node->as<ast::Intersect>().all;
      f.distinct = node->as<ast::Intersect>().distinct;
    } else {
      f.all = node->as<ast::Except>().all;
      f.distinct = node->as<ast::Except>().distinct;
    }
    const QueryScope& left = scope.set_operand_scopes.size() >= 1 ? scope.set_operand_scopes[0] : scope;
    const QueryScope& right = scope.set_operand_scopes.size() >= 2 ? scope.set_operand_scopes[1] : scope;
    SetOperationBranch l, r;
    l.index = 0;
    l.role = BranchRole::Value;
    l.projections = build_projection_facts(*view.left, left, cx);
    r.index = 1;
    r.role = node->is(K::Union) ? BranchRole::Value : BranchRole::Filter;
    r.projections = build_projection_facts(*view.right, right, cx);
    f.branches.push_back(std::move(l));
    f.branches.push_back(std::move(r));
    out.push_back(std::move(f));
    collect_set_operations(*view.left, left, cx, out);
    collect_set_operations(*view.right, right, cx, out);
  });
}

}  // namespace varilex::analysis
