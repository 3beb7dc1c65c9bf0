// The output column names of the relations a query reads: a table's from the
// schema, every other source's from its tree. A list holding "*" means that
// not every column can be named.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/optimizer/resolve/errors.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/support/result.h"

namespace varilex::optimizer {

class Resolver;
struct ScopeSource;

vantrel::Result<ColumnList, QualifyError> resolver_compute_source_columns(Resolver& r, const Expression& source);
// The columns of a source of the resolver's scope under the names it has
// there (a CTE read under an alias with a column list is renamed).
vantrel::Result<ColumnList, QualifyError> resolver_scope_source_columns(Resolver& r, const ScopeSource& source);
ColumnList expression_output_columns(Resolver& r, const Expression& node);
ColumnList query_output_column_names(Resolver& r, const Expression& query);
vantrel::Result<ColumnList, QualifyError> resolver_query_columns(Resolver& r, const Expression& query);
ColumnList select_output_names(Resolver& r, const Expression& select);
// Needs no resolver: the names query analysis reads (a VALUES list's as
// ast::values_column_name gives them).
ColumnList output_column_name_list(const Expression& query, DialectType dialect);

// Whether a CTE's column list may name fewer columns than its body gives:
// it renames the first ones and the rest keep their names. Elsewhere the
// list must match the body, and it alone names the CTE's columns.
bool cte_list_may_be_shorter(DialectType dialect);
// The outputs a CTE's body gives past its column list, as the body names
// them, where the dialect allows a shorter list and the body names every
// output (no star among them); none otherwise. Needs no resolver.
std::vector<ast::Identifier> cte_outputs_past_list(const ast::Cte& cte, DialectType dialect);

// A FLATTEN call, alone or as the one argument of TABLE(...): its columns
// are fixed.
bool is_flatten_call(const Expression& call);

// A column a JSON_TABLE's COLUMNS clause declares, a NESTED PATH's in their
// place: its name, the type text it declares (none for FOR ORDINALITY).
struct JsonTableColumn {
  const ast::Identifier* name = nullptr;
  const std::string* type_text = nullptr;
  bool ordinality = false;
};
std::vector<JsonTableColumn> json_table_declared_columns(const ast::JSONTable& jt);

// A column of ROWS FROM: named by its alias's column list, else by a
// definition (or by the alias, for a lone call known to make one column),
// else plainly after its function or "ordinality"; the type a definition
// declares; the call that makes it (none for the ordinality column).
struct RowsFromColumn {
  const ast::Identifier* name = nullptr;
  std::string plain_name;
  const ast::DataType* declared = nullptr;
  const Expression* call = nullptr;
};
// A call's definition list names its columns; a call known to make one
// column names it after itself, or after the alias when it is the only
// call; WITH ORDINALITY adds "ordinality". With one call the alias may
// instead define them, typed, or else rename them in order. False (and
// nothing) when a call's columns are unknown: it may return a record.
bool rows_from_layout(const ast::RowsFrom& rf, std::vector<RowsFromColumn>& out);
const ast::TableAlias* rows_from_alias(const ast::RowsFrom& rf);
// A call whose alias defines its columns, typed (f(x) AS r(a INT, b TEXT),
// under LATERAL too): the pair the call is held in with that alias. Null for
// any other item.
const ast::TableAlias* call_definition_alias(const Expression& item);
// The columns of such a pair, laid out as ROWS FROM's; false for any other
// item.
bool call_definition_layout(const Expression& item, std::vector<RowsFromColumn>& out);
// Whether the alias defines the columns (typed) rather than renaming them.
bool rows_from_alias_defines(const ast::RowsFrom& rf);

// catalog.schema.name of a table, absent parts left out.
std::string table_path_text(const Expression& table);
// The same path as a view: a one-part name read in place, a longer path
// written into `storage`.
std::string_view table_path_view(const Expression& table, std::string& storage);
// The path the schema is asked for the table under: table_path_text, but
// with each part written quoted written delimited (render_identifier), so
// that the schema takes it as the exact name it spells (unfolded where the
// dialect keeps quoted names' case) while a plain part is folded, as the
// schema keys its own names. BigQuery keeps the case of table names however
// written and reads a quoted path (`proj.ds.t`) as the plain parts it
// spells: there it is table_path_text. Only a lookup reads it; the names
// shown stay table_path_text's.
std::string table_lookup_path(const Expression& table, DialectType dialect);
// The same as a view: a plain one-part name read in place, any other path
// written into `storage`.
std::string_view table_lookup_view(const Expression& table, DialectType dialect, std::string& storage);
// The name a PIVOT's IN value gives the columns it generates (a literal's
// text, a name, an alias; a tuple's first value), if it gives one.
std::optional<std::string> pivot_value_name(const Expression& value);
// The names a PIVOT's FOR ... IN values give, in order.
std::vector<std::string> pivot_in_values(const ast::Pivot& p);
// A PIVOT statement's bare input name, parsed as a column, read as the
// table it names.
Expression column_as_table(const ast::Column& input);
// The names a PIVOT statement's ON ... IN lists give: one per combination
// of a value of each, joined by "_", the first list's varying slowest.
// Nothing when an ON takes its values from the data, or when the
// combinations are too many to list (as good as unknown).
std::optional<std::vector<std::string>> statement_pivot_values(const ast::Pivot& p);
// The columns a PIVOT (or an UNPIVOT written as one) or an UNPIVOT gives
// over its input's columns `input` (match keys of `dialect`): the input
// columns it neither reads nor pivots on, then the ones it makes, renamed by
// its alias's column list; empty when they cannot all be named. A PIVOT
// statement (no FOR ... IN) keeps its GROUP BY columns, else the input
// columns it neither pivots on nor aggregates.
ColumnList pivot_output_columns(const ast::Pivot& p, const ColumnList& input, DialectType dialect);
ColumnList unpivot_output_columns(const ast::Unpivot& u, const ColumnList& input, DialectType dialect);
void apply_column_aliases(ColumnList& names, const std::vector<std::string>& aliases);
// The name a qualified star can name a FROM item by (through parentheses):
// a table's alias or name, a subquery's or an alias's alias.
const ast::Identifier* star_source_identifier(const Expression& item);

}  // namespace varilex::optimizer
