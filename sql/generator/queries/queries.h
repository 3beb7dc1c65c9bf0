// The query writers that other writers call directly (beside the dispatch):
// SELECT, joins, table references, WITH, clause lists.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct Select;
struct Limit;
struct Offset;
struct Fetch;
struct Subquery;
struct Changes;
struct Version;
class HintExpression;
struct Join;
struct TableRef;
struct With;
struct Ordered;
struct Over;
struct NamedWindow;
struct HistoricalData;
struct Sample;
struct Connect;
struct LateralView;
struct Identifier;
struct UnnestFunc;
struct FunctionSetOption;
class WindowFrameBound;
}  // namespace ast

GenStatus generate_select(Generator& g, const ast::Select& select);
// What a T-SQL row-limit rebuild lends a SELECT instead of copying the query
// it rebuilds into it: row-limit clauses standing for the SELECT's own, and
// a derived table FROM (derived) AS alias standing for a FROM it lacks.
struct LentSelectParts {
  // An ORDER BY lent goes to a SELECT without one of its own.
  const ast::OrderBy* order_by = nullptr;
  const ast::Limit* limit = nullptr;
  const ast::Offset* offset = nullptr;
  const ast::Fetch* fetch = nullptr;
  const Expression* derived = nullptr;
  const ast::Identifier* derived_alias = nullptr;
  const std::vector<std::string>* derived_comments = nullptr;
  // What the derived table, a SELECT, is written with.
  const LentSelectParts* derived_lent = nullptr;
  // The SELECT whose clauses from FROM to WINDOW are written in place of
  // the written SELECT's own.
  const ast::Select* clauses = nullptr;
};
// The SELECT with what `lent` lends it, as if that stood in it.
GenStatus generate_select_lent(Generator& g, const ast::Select& select, const LentSelectParts& lent);
// Whether a subquery is written as one pair of parentheses holding all of
// it (its row limits inside, or its T-SQL rebuild as one SELECT): IN and
// EXISTS, which put a query in a pair of their own, add none around it.
bool subquery_writes_own_pair(const Generator& g, const ast::Subquery& s);
// The query under pairs of parentheses that hold nothing else (no alias,
// column aliases, ordering, row limit, DISTRIBUTE, SORT or CLUSTER BY, or
// LATERAL of their own): they change nothing of its rows, so a writer may
// look through them, and nothing it looks through is lost. The comments of
// the pairs go to the front of `comments` in the order they stand (an inner
// pair's first).
const Expression& under_bare_pairs(const Expression& query, std::vector<std::string>* comments = nullptr);
GenStatus generate_join(Generator& g, const ast::Join& join);
// An ON condition in pretty mode: an AND chain one operand a line.
GenStatus generate_join_condition(Generator& g, const Expression& condition);
GenStatus generate_deferred_join_condition(Generator& g, const ast::Join& join);
GenStatus generate_join_list(Generator& g, std::span<const ast::Join> joins);
// A statement's table name, the comments on the lines before it written
// before it.
GenStatus generate_table_with_leading_comments(Generator& g, const ast::TableRef& table);
// A table name without its leading comments: the dispatch's writer, for a
// table among a query's sources, whose comments the FROM list writes after
// it; also for a caller that writes them itself.
GenStatus generate_table_without_leading_comments(Generator& g, const ast::TableRef& table);
GenStatus generate_with_clause(Generator& g, const ast::With& with);
// The SELECT whose projections name the columns of `query`: the query
// itself, or the first operand of a set operation, through parentheses and
// comments; null for any other query.
const ast::Select* first_select(const Expression& query);
ast::Select* first_select(Expression& query);
// The WITH of a SELECT or a set operation, if it has one (else null).
const ast::With* query_with(const Expression& query);
// Takes the WITH off a SELECT or a set operation, for a writer that puts it
// in front of the statement, where T-SQL and Hive read it.
std::optional<ast::With> take_query_with(Expression& query);
// " KEYWORD item, item" (pretty: the items one a line, one level deeper);
// nothing for an empty list.
GenStatus generate_ordered_list_clause(Generator& g, std::string_view keyword, std::span<const ast::Ordered> items);
// WINDOW name AS (spec), ...
GenStatus generate_window_clause(Generator& g, std::span<const ast::NamedWindow> windows);
// What stands inside OVER (...): base name, PARTITION BY, ORDER BY, frame.
GenStatus generate_over_body(Generator& g, const ast::Over& over);
// A FROM or JOIN relation: an aliased one takes no AS in Oracle (a table
// function's too, where a value's alias in a select list keeps it).
GenStatus generate_relation(Generator& g, const Expression& e);
// One FROM relation; `wrap_values` puts a VALUES list in parentheses with
// its alias after them.
GenStatus generate_from_item(Generator& g, const Expression& item, bool wrap_values);
// Whether the target reads a VALUES list in FROM only in parentheses.
bool from_items_wrap_values(const Generator& g);
// VALUES rows standing as a query (IN's, a CTE's) as SELECT * FROM the rows
// where the target reads rows only as a derived table (T-SQL, Fabric), as
// SELECTs joined by UNION ALL where its VALUES(...) there is a call (and as
// SELECT * FROM them when `one_select`: clauses follow, or the rows are an
// operand of a chain); nothing elsewhere.
std::optional<Expression> values_query_as_select(const Generator& g, const Expression& query,
                                                 bool one_select = false);
// `query` written as the target reads it: rows through values_query_as_select.
GenStatus generate_query_as_read(Generator& g, const Expression& query);
// A LIMIT, TOP, OFFSET or FETCH NEXT value, folded to a number where the
// settings ask for it.
GenStatus generate_limit_value(Generator& g, const Expression& value);
// Whether a LIMIT value stands for no limit: NULL or the bare word ALL.
bool is_limit_all(const Expression& value);
// START WITH ... CONNECT BY, after a comment where the target needs a
// recursive CTE instead.
GenStatus generate_connect(Generator& g, const ast::Connect& c);
// One bound of a window frame; the direction word as the source wrote it.
GenStatus generate_window_frame_bound(Generator& g, const ast::WindowFrameBound& bound,
                                      const std::optional<std::string>& side_text);
// One LATERAL VIEW of a query with its leading separator; `position` counts
// from 0 in its list.
GenStatus generate_lateral_view(Generator& g, const ast::LateralView& view, std::size_t position);
// A routine's SET options, each after one blank.
GenStatus generate_function_set_options(Generator& g, std::span<const ast::FunctionSetOption> options);
// The body of a sample clause after its keyword (method, size, unit).
GenStatus generate_sample_clause(Generator& g, const ast::Sample& sample);
// A table's sample: keyword, body and seed, with a leading blank.
GenStatus generate_table_reference_sample(Generator& g, const ast::Sample& sample);
// A SELECT's query-level sample, with its leading separator.
GenStatus generate_query_sample(Generator& g, const ast::Sample& sample);
// `this (kind => expression)`, as AT (TIMESTAMP => ts).
GenStatus generate_historical_data(Generator& g, const ast::HistoricalData& data);

// The relations of a FROM list: " CROSS JOIN " between them where a comma
// means a cross join in the target, else ", "; a table's leading comments
// after it.
GenStatus write_from_relations(Generator& g, std::span<const Expression> relations);
// The same with " CROSS JOIN " (`cross`) or ", " between them.
GenStatus write_from_relations(Generator& g, std::span<const Expression> relations, bool cross);

// " /*+ item item */" for the targets that read hints; nothing elsewhere.
GenStatus generate_hint(Generator& g, std::span<const ast::HintExpression> items);
// CHANGES (INFORMATION => ...) [at_before] [end].
GenStatus generate_changes(Generator& g, const ast::Changes& c);
// A time-travel clause: FOR ... AS OF, the same without FOR, or AT ....
GenStatus generate_version(Generator& g, const ast::Version& v);
// "prefix_number", with "_n" added until no name of `taken` equals it
// (ASCII case-insensitively); the result is added to `taken`.
std::string make_unique_name(std::string_view prefix, std::uint64_t number, std::vector<std::string>& taken);

// Whether `inner`, the relation of an alias or a LATERAL (`has_columns`: with
// a column list), is an UNNEST that BigQuery can only write over an array of
// structs: numbered WITH ORDINALITY (from 1), which it numbers with a
// zero-based offset alone, or named by a column list, which it does not take;
// try_struct_unnest then writes it.
bool unnest_needs_struct_rewrite(const Generator& g, const Expression& inner, bool has_columns);
// `table` and `columns` are the names the source gives the relation and its
// columns (none, or empty, where it gives none). A shape the rewrite cannot
// keep is reported and nothing is written (`rewritten` false): the caller
// writes the UNNEST as it stands.
GenStatus try_struct_unnest(Generator& g, const ast::UnnestFunc& u, const ast::Identifier* table,
                            std::span<const ast::Identifier> columns, bool& rewritten);
// The UNNEST with its numbering as the source has it, without the rewrites
// of generate_unnest.
GenStatus write_unnest_as_it_stands(Generator& g, const ast::UnnestFunc& u);

}  // namespace varilex
