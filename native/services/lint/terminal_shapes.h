// How a model's query ends: transformation logic outside top-level CTEs
// (VNTRSQL034), a terminal SELECT that does not read plainly from the final
// CTE (VNTRSQL035), and CTEs misnamed around `final` (VNTRSQL041). Token
// checks only, so they also run where a syntax tree would not help.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "native/services/lint/lint_tokens.h"

namespace vantrel::lint {

// Trailing semicolons dropped, then outer parenthesis pairs that enclose all
// the rest.
std::vector<std::size_t> strip_wrapping_parens(Tokens tokens, const std::vector<std::uint32_t>& depths,
                                               std::vector<std::size_t> positions);

struct TerminalShapeFindings {
  std::vector<Site> outside_ctes;    // VNTRSQL034
  std::vector<Site> terminal_select;  // VNTRSQL035
};

TerminalShapeFindings terminal_shape_findings(Tokens tokens, const std::vector<std::uint32_t>& depths,
                                              const std::vector<std::size_t>& positions,
                                              bool allows_ceremonial_select);

// Names of top-level CTEs that break the naming rule of VNTRSQL041.
std::vector<Site> terminal_shape_spans(Tokens tokens, const std::vector<std::uint32_t>& depths);

}  // namespace vantrel::lint
