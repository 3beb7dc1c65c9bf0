// Query rebuilds that emulate what a target lacks. Each builds new nodes and
// leaves the incoming tree as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/ast/generated/records_select.h"
#include "sql/generator/generator.h"
#include "sql/traversal/comment_walks.h"

namespace varilex {

// A target with emulated NULL ordering (emulates_null_ordering): ORDER BY
// positions and ambiguous names resolved so that the emulated key can use
// them; for Fabric, GROUPING keys that a plain GROUP BY makes constant
// removed. Nothing when no item changed.
std::optional<ast::Select> rewrite_tsql_order_by(const GeneratorConfig& config, const ast::Select& select);
// A query about to become a derived table: every bare column or name in a
// SELECT list (also in FROM sources, subqueries, parentheses and comment
// wrappers) gets an alias of its own name. Other kinds come back unchanged.
Expression rewrite_query_projections(Expression query);
// One projection: a bare column or name aliased by its name, a scalar
// subquery rewritten inside, anything else unchanged.
Expression alias_bare_projection(Expression projection);
// The name of output column `position` (from 0) of a query, when known.
std::optional<ast::Identifier> query_output_name(const Expression& query, std::size_t position);

// SELECT DISTINCT whose ORDER BY needs emulated NULL ordering (T-SQL,
// MySQL), rebuilt so that the emulated keys are output columns of a derived
// table; nothing when the query's shape does not allow it.
std::optional<ast::Select> rewrite_distinct_null_ordering(const GeneratorConfig& config, const ast::Select& select);
// SELECT DISTINCT ON rebuilt for a target without it: the query numbers
// the rows of each key in a derived table and a SELECT around it keeps the
// first; nothing when the query's shape does not allow it. The derived
// table's SELECT holds no clause from FROM to WINDOW: those are the
// query's own, lent to it when written, so that nested levels are not
// copied once per level.
struct DistinctOnRewrite {
  ast::Select outer;  // reads the derived table, which is not in its FROM
  Expression inner;   // the derived table's SELECT
  ast::Identifier alias;
};
std::optional<DistinctOnRewrite> rewrite_distinct_on(const ast::Select& select);
// A pipe-syntax query as nested SELECTs, each stage in the SELECT being
// built or in one around it; nothing when a stage is not a known operation.
std::optional<Expression> rewrite_pipe_query(const ast::PipeOperator& pipe);
// The name a projection is known by in the result, when it has one.
std::optional<ast::Identifier> projection_output_name(const Expression& projection);
// Whether a sort key is a bare name equal to `name` (quoted names exactly).
bool matches_output_name(const Expression& key, const ast::Identifier& name);
// The number of a sort key written as a position: a literal of decimal
// digits, "+" allowed before them, that fits 64 bits, also under comments.
// Zero and numbers past the projections are the caller's to refuse.
std::optional<std::uint64_t> order_position(const Expression& key);

// Two names are one: equal ignoring ASCII case when neither is quoted,
// byte for byte otherwise.
bool output_names_match(const ast::Identifier& a, const ast::Identifier& b);
// Whether the target writes an asked NULL placement as a leading sort key
// (CASE WHEN k IS NULL THEN 1 ELSE 0 END): the null-ordering flag is clear
// and the target is of the T-SQL family, or of MySQL's, which reads no
// NULLS FIRST / LAST.
bool emulates_null_ordering(const GeneratorConfig& config);
// The NULL placement an ordering item asks for (true: first): its own
// NULLS FIRST / LAST; where it names none and the SQL was read in another
// dialect, the place the source's engine gives NULLs by default when the
// target's engine gives them another; else none.
std::optional<bool> asked_nulls_first(const GeneratorConfig& config, const ast::Ordered& item);
// An ORDER BY item whose asked NULL placement differs from the T-SQL
// default (ASC NULLS LAST, DESC NULLS FIRST), on a key that is not random.
bool needs_null_emulation(const GeneratorConfig& config, const ast::Ordered& item);

// The SEMI or ANTI kind of a join, of either side: its own, or that of a
// ClickHouse LEFT / RIGHT join whose hint says SEMI or ANTI; nothing for
// any other join.
std::optional<ast::JoinKind> semi_join_kind(const ast::Join& join);
// A SELECT whose SEMI and ANTI joins keep the left side's rows, each made an
// EXISTS (NOT EXISTS) test of its right side and ON condition in WHERE, for
// a target without such joins. Nothing when a join cannot move so: a USING
// list, a RIGHT SEMI or ANTI join, nested joins, or a join after it that
// gives other rows of the left side than it received (RIGHT, FULL).
std::optional<ast::Select> rewrite_semi_joins(const ast::Select& select);

// The EXCEPT keyword with ALL or DISTINCT for the target.
GenStatus write_except_keyword(Generator& g, bool all, bool distinct);
// T-SQL refuses a derived table whose columns are unnamed or share a name.
// Those columns of `select` take generated names inside it; the returned
// projections select every column back under the name the query showed
// (empty: none renamed, SELECT * shows them as they are). A column without a
// name, or one behind a star, shows a generated name: reported. The ORDER BY
// around (null: none), which sees the derived table's columns, follows the
// renames.
vantrel::Result<std::vector<Expression>, SqlError> name_derived_columns(Generator& g, ast::Select& select,
                                                                        ast::OrderBy* order_by);
// SELECT * FROM (operation) AS _l_0 with the moved WITH, ORDER BY, LIMIT
// and OFFSET: the T-SQL form of a limited or NULL-ordered set operation (or
// of an unordered SELECT DISTINCT with OFFSET or FETCH). Its unnamed and
// repeated columns are named inside and selected back under their names; an
// INTO moves to the SELECT around. `comments` are those of parentheses
// around the operation that are not written.
GenStatus generate_set_operation_via_select(Generator& g, Expression operation, std::optional<ast::With> with,
                                            std::optional<ast::OrderBy> order_by, std::optional<Expression> limit,
                                            std::optional<Expression> offset, std::vector<std::string> comments = {});

}  // namespace varilex
