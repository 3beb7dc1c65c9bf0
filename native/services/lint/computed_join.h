// JOIN ... ON conditions that compute something instead of comparing plain
// columns and literals (VNTRSQL040). Each condition is cut from the tokens
// and parsed on its own, so one unreadable condition hides no other.
#pragma once

#include <string_view>
#include <vector>

#include "native/services/lint/lint_tokens.h"
#include "sql/ast/expression.h"
#include "sql/dialects/dialect.h"

namespace vantrel::lint {

std::vector<Site> computed_join_condition_spans(const LintText& text, const varilex::Dialect& dialect);

bool is_plain_join_predicate(const varilex::Expression& condition);

// The expression inside any number of parentheses around it.
const varilex::Expression& without_parens(const varilex::Expression& e);

}  // namespace vantrel::lint
