// Ranking windows (ROW_NUMBER, RANK, DENSE_RANK, FIRST_VALUE, LAST_VALUE)
// that sort by more expressions than the request allows (VNTRSQL043), and
// row-picking windows whose PARTITION BY and ORDER BY cover no known key of
// the rows they sort (VNTRSQL018).
#pragma once

#include <cstdint>
#include <vector>

#include "native/services/lint/lint_tokens.h"
#include "native/services/lint/records.h"
#include "native/services/lint/row_keys.h"
#include "sql/parser/core/entries.h"

namespace vantrel::lint {

struct RankingRules {
  bool too_many_keys = false;  // VNTRSQL043
  bool not_unique = false;     // VNTRSQL018
};

std::vector<LintDiagnostic> check_ranking_windows(const varilex::Statements& statements, Tokens tokens,
                                                  std::uint64_t max_ranking_order_by, RankingRules rules,
                                                  const RowKeyContext& keys);

}  // namespace vantrel::lint
