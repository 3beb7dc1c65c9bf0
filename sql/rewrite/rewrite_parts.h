// The pieces the per-kind rebuilds are made of: list rewriters (strict ones
// stop at the first failure, lenient ones keep an element as it was when its
// rewrite fails) and the rewriters of clause records that are not nodes.
#pragma once

#include <utility>
#include <vector>

#include "sql/ast/records.h"
#include "sql/rewrite/identifier_rewrite.h"

namespace varilex::rewrite {

template <class T>
using Rewritten = vantrel::Result<T, SqlError>;
using Done = vantrel::Status<SqlError>;

// Lists.
Rewritten<std::vector<Expression>> rewrite_expression_list(std::vector<Expression> list,
                                                           IdentifierNormalizationContext& ctx);
Rewritten<std::vector<ast::LateralView>> rewrite_lateral_views(std::vector<ast::LateralView> list,
                                                               IdentifierNormalizationContext& ctx);
Rewritten<std::vector<ast::Cte>> rewrite_cte_list(std::vector<ast::Cte> list, IdentifierNormalizationContext& ctx);
std::vector<ast::Cte> rewrite_cte_list_lenient(std::vector<ast::Cte> list, IdentifierNormalizationContext& ctx);
Rewritten<std::vector<ast::Join>> rewrite_join_list(std::vector<ast::Join> list, IdentifierNormalizationContext& ctx);
Rewritten<std::vector<ast::Join>> rewrite_join_clause_list(std::vector<ast::Join> list,
                                                           IdentifierNormalizationContext& ctx);
Rewritten<std::vector<ast::Ordered>> rewrite_ordered_list(std::vector<ast::Ordered> list,
                                                          IdentifierNormalizationContext& ctx);
std::vector<ast::Ordered> rewrite_ordered_list_lenient(std::vector<ast::Ordered> list,
                                                       IdentifierNormalizationContext& ctx);
Rewritten<std::vector<ast::TableRef>> rewrite_table_ref_list(std::vector<ast::TableRef> list,
                                                             IdentifierNormalizationContext& ctx);
using CaseBranch = std::pair<Expression, Expression>;
std::vector<CaseBranch> rewrite_case_branches(std::vector<CaseBranch> list, IdentifierNormalizationContext& ctx);
Rewritten<std::vector<CaseBranch>> rewrite_json_pairs(std::vector<CaseBranch> list,
                                                      IdentifierNormalizationContext& ctx);

// One expression rewritten, or kept exactly as it was when that fails.
Expression rewrite_leniently(Expression e, IdentifierNormalizationContext& ctx);

// Clause records.
Rewritten<ast::From> rewrite_from_clause(ast::From from, IdentifierNormalizationContext& ctx);
Rewritten<ast::Join> rewrite_join_clause(ast::Join join, IdentifierNormalizationContext& ctx);
Rewritten<ast::With> rewrite_with_clause(ast::With with, IdentifierNormalizationContext& ctx);
// A statement's own WITH (INSERT, UPDATE, DELETE): the CTE queries, then the
// CTE names and column lists, which the statement's FROM refers to by their
// normalised names.
Rewritten<ast::With> rewrite_statement_with_clause(ast::With with, IdentifierNormalizationContext& ctx);
// The CTE names and column lists of a WITH, in order.
void normalize_cte_names(ast::With& with, IdentifierNormalizationContext& ctx);
ast::OrderBy rewrite_order_by_clause(ast::OrderBy order_by, IdentifierNormalizationContext& ctx);
Rewritten<ast::TableRef> rewrite_table_ref(ast::TableRef table, IdentifierNormalizationContext& ctx);
Rewritten<ast::OutputClause> rewrite_output_clause(ast::OutputClause output, IdentifierNormalizationContext& ctx);
Rewritten<ast::DataType> rewrite_data_type(ast::DataType type, IdentifierNormalizationContext& ctx);

}  // namespace varilex::rewrite
