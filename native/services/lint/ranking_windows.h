// Ranking windows (ROW_NUMBER, RANK, DENSE_RANK, FIRST_VALUE, LAST_VALUE)
// that sort by more expressions than the request allows (VNTRSQL043).
#pragma once

#include <cstdint>
#include <vector>

#include "native/services/lint/lint_tokens.h"
#include "native/services/lint/records.h"
#include "sql/parser/core/entries.h"

namespace vantrel::lint {

std::vector<LintDiagnostic> check_ranking_windows(const varilex::Statements& statements, Tokens tokens,
                                                  std::uint64_t max_ranking_order_by);

}  // namespace vantrel::lint
