// Pieces of the lineage trace that other analysis stages share: the column
// references an expression reads at its own query level, the output slots of
// a projection list, and the names of a SELECT's FROM items.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/dialect_type.h"

namespace varilex::optimizer {
struct ScopeSource;
struct QueryScope;
}

namespace varilex::analysis {

// A column an expression reads: its qualifier (none when unqualified) and
// its name, read in place where they are written, so the names must outlive
// the reference; whether the name was written quoted.
struct LineageColumnRef {
  const ast::Identifier* table = nullptr;
  const std::string* column = nullptr;
  bool quoted = false;
};

// The Column nodes of `expression`, without entering nested queries (their
// columns belong to other scopes), last operand first. A window function
// over a window named in `windows` (the SELECT's WINDOW clause) also reads
// that window's PARTITION BY and ORDER BY; a window's name names it by the
// match keys of `dialect`. The references point into `expression` and
// `windows`.
std::vector<LineageColumnRef> collect_lineage_sources(const Expression& expression,
                                                      const std::vector<ast::NamedWindow>* windows = nullptr,
                                                      DialectType dialect = DialectType::Generic);
// The same written over `out` (whose room a caller keeps across walks).
void collect_lineage_sources(const Expression& expression, const std::vector<ast::NamedWindow>* windows,
                             DialectType dialect, std::vector<LineageColumnRef>& out);

// Paren, Annotated and Alias wrappers removed (any number, any order).
const Expression& strip_item_wrappers(const Expression& e);
// The star test of the tree's helpers, which the optimizer asks too.
using ast::is_star_item;
// How many of a CTE's `declared` names name its body's outputs: a star
// left whole (its source's columns not known) stands for columns not
// counted, so the positions from it on are not known.
std::size_t declared_names_reach(const Expression& body, std::size_t declared);
// Whether `column` names two columns of the CTE: its column list gives the
// name to one position, and an output of its body past the list (where a
// list may be shorter than the body) keeps the same name. A reference to
// it cannot tell them apart. Outputs past the list that the text alone
// does not name (a star's) are not looked at.
bool cte_list_name_collides(const ast::Cte& cte, std::string_view column, bool quoted, DialectType dialect);

// The CTE with a column list that a scope reads as its one source, when
// `source` is a key of it: the scope lists the CTE under its own name, the
// alias it is read under, or both, and nothing else. Null otherwise.
const ast::Cte* one_source_cte_with_list(const optimizer::QueryScope& scope, std::string_view source);
// The CTE a scope source reads under its own column names, when it has a
// column list: a source that may list a name twice. Null otherwise.
const ast::Cte* cte_with_list(const optimizer::ScopeSource& source);
// The same of the scope's source `source`, one source of any number.
const ast::Cte* cte_source_with_list(const optimizer::QueryScope& scope, std::string_view source);
// The qualifier of a star item.
std::optional<ast::Identifier> star_qualifier(const Expression& e);

// The output name of a projection: an Identifier's or Column's name, an
// Alias's alias, "*" for a Star (through Annotated).
std::optional<std::string> projection_output_name(const Expression& projection);
// The output name of a select item that is not a star (and not Annotated),
// where it is written: what projection_output_name gives, without a copy.
const std::string* output_name_in_place(const Expression& item);
// The identifier that output name is written as (its quoted flag with it).
const ast::Identifier* output_identifier_in_place(const Expression& item);

// The name a FROM item is referenced by (alias, else table name, ...).
std::optional<std::string> table_expression_name(const Expression& item);
// The names of a SELECT's FROM items, joined items (not semi or anti joins)
// and lateral views, in order, without repeats. A CTE and the parentheses
// around a query are looked through.
std::vector<std::string> visible_source_names(const Expression& query);
// visible_source_names cut short: its first name (null for none; a name the
// tree does not hold as it is is made into `storage`) and whether it lists
// another. None where only the whole list tells (a PIVOT statement, lateral
// views).
struct FirstSourceName {
  const std::string* first = nullptr;
  bool more = false;
};
std::optional<FirstSourceName> first_visible_source_name(const Expression& query, std::string& storage);

// A FROM, join or lateral-view item of a SELECT: the name it is read by,
// its match key (a table's name, lower-cased unless quoted; else the name
// lower-cased), the path the schema is asked for a table under
// (table_lookup_path), and whether the table name is quoted.
struct SelectSource {
  std::string display_name;
  std::string key;
  std::string qualified_name;
  bool quoted = false;
  // Whether the name it is read by was written quoted.
  bool display_quoted = false;
  // A join in parentheses under an alias: a column a star gives from it is
  // read through the alias as written, quoted or not.
  bool joined_alias = false;
  // A MATCH_RECOGNIZE: named as its input, with columns of its own.
  bool matched = false;
  // A PIVOT or UNPIVOT, named as its input, with columns of its own: the
  // item, valid while the SELECT is.
  const Expression* table_operator = nullptr;
  // A table's name as written, valid while the SELECT is.
  const ast::Identifier* table_name = nullptr;
  // A table named with its schema (or catalog): it never reads a CTE.
  bool schema_qualified = false;
  // The FROM or join item, valid while the SELECT is (null for a lateral
  // view).
  const Expression* item = nullptr;
};
std::optional<SelectSource> select_source_of(const Expression& item, DialectType dialect);
// The name `s` is read by, quoted as written.
ast::Identifier select_source_identifier(const SelectSource& s);
// Whether `qualifier` names `s` by that name (optimizer::qualifier_names_source).
bool qualifier_names_select_source(const ast::Identifier& qualifier, const SelectSource& s, DialectType dialect);
std::vector<SelectSource> collect_select_sources(const ast::Select& select, DialectType dialect);

// A Subquery, Cte or Paren replaced by the query inside, repeatedly.
const Expression& unwrap_query(const Expression& e);

// The column list an alias gives a source (a CTE read under an alias, a
// table, a derived table, an aliased table function other than UNNEST), or
// null when it gives none.
const std::vector<ast::Identifier>* alias_column_list(const optimizer::ScopeSource& s);

}  // namespace varilex::analysis

namespace varilex::optimizer {
class Resolver;
class SchemaLookup;
}

namespace varilex::analysis {

// Whether a join of the kind extends the relations before it, or the one
// it joins, with NULLs where it finds no match.
bool join_extends_earlier(ast::JoinKind kind);
bool join_extends_joined(ast::JoinKind kind);

// One column of a join in parentheses under an alias: its key under the
// alias, the columns of the relations behind the alias it is read from
// (their scope keys, the column's key there; two or more for a column a
// USING or NATURAL join merges), which of those gives its value where the
// join finds no match on one side, whether an outer join inside the
// parentheses extends it with NULLs, and whether it is a merged column of
// a FULL join (the value of whichever side has the row).
struct JoinedAliasColumn {
  std::string name;
  std::vector<std::pair<std::string, std::string>> origins;
  std::size_t value_origin = 0;
  bool null_extended = false;
  bool either_side = false;
};
// The columns of the aliased join `item` (a source of `scope`), in order,
// renamed by the alias's column list; none when the columns of one of its
// relations are not all known.
std::optional<std::vector<JoinedAliasColumn>> joined_alias_columns(const optimizer::QueryScope& scope,
                                                                   const Expression& item,
                                                                   optimizer::Resolver& resolver);
// The same with a resolver of its own over `schema`, or over an empty
// schema when there is none.
std::optional<std::vector<JoinedAliasColumn>> joined_alias_columns(const optimizer::QueryScope& scope,
                                                                   const Expression& item,
                                                                   const optimizer::SchemaLookup* schema,
                                                                   DialectType dialect);

}  // namespace varilex::analysis
