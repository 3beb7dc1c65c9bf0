// Shared between the qualification steps of this folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/qualify/join_merges.h"
#include "sql/optimizer/resolve/errors.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/support/result.h"

namespace varilex::optimizer::qualify_detail {

// Normalised column name -> the sources (exact texts) whose USING column it
// is, in order, without duplicates.
using UsingColumns = OrderedMap<std::vector<std::string>>;

// The source name of a FROM item or a join's relation, or none.
std::optional<std::string> item_source_name(const Expression& item);

// JOIN USING and NATURAL joins become ON conditions; references to a USING
// column become one COALESCE value. Never fails; false when the SELECT has
// no such join, and so was left as it was.
// `plan` is left with the merges made, for the stars step. `list_repeated`
// as for expand_stars: without it a SELECT whose unqualified star stays as
// written keeps its joins as written.
bool rewrite_joins(Expression& select, Resolver& r, std::optional<JoinMerges>& plan, bool list_repeated);

// Stars become column lists, each column aliased by its own name as the
// SELECT's projections are named after; fails only on a qualified star
// whose table is no FROM or JOIN source, and with AstBudgetExceeded when the
// nodes made would pass `room` (what the statement may still grow by, taken
// down as stars are expanded; null: no bound), `limit` being the guard's.
// `merges`: what rewrite_joins merged, or null. `list_repeated`: a star
// over a derived table or CTE whose names repeat is listed all the same.
vantrel::Status<ResolverError> expand_stars(Expression& select, Resolver& r, const JoinMerges* merges,
                                            std::uint64_t* room, std::uint64_t limit, bool list_repeated);

// COALESCE(t1.c, t2.c, ...) over the tables listed for a USING column.
Expression using_coalesce(const ast::Identifier& column, const std::vector<std::string>& tables, const Resolver& r);

// A fresh unquoted identifier.
ast::Identifier plain_identifier(std::string name);

}  // namespace varilex::optimizer::qualify_detail

namespace varilex::optimizer::qualify_detail {

// The identifier that names source `name` of the resolver's scope, quoted as
// the query wrote it: a qualifier must keep meaning what the alias means.
ast::Identifier source_identifier(const Resolver& r, const std::string& name);
// A column from a column list (a match key), quoted exactly when a plain
// name would resolve to another key in the dialect.
ast::Identifier column_identifier(const std::string& name, DialectType dialect);
// Whether column_identifier quotes `name`.
bool column_needs_quotes(const std::string& name, DialectType dialect);
// Whether source `name` of the resolver's scope is an UNNEST whose alias, in
// BigQuery, names the value itself (and its offset alias the offset): v.f
// reads field f of v, so such names take no qualifier, nothing after one
// is checked against the source's columns and a star over it stays.
bool is_unnest_value(const Resolver& r, std::string_view name);

}  // namespace varilex::optimizer::qualify_detail
