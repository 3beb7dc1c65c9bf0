// Templated model SQL made readable for the linter: template constructs still
// present after expansion become placeholder identifiers, with a record of
// where each stood, and the CTEs that template code refers to are listed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/support/result.h"

namespace vantrel::lint {

struct LintPlaceholder {
  std::string name;  // __vnt_lint_{n}__
  std::uint64_t sql_start = 0;
  std::uint64_t sql_end = 0;
  std::uint64_t source_start = 0;
  std::uint64_t source_end = 0;
  std::string source_text;
};

struct LintPreparation {
  std::string sql;
  std::vector<LintPlaceholder> placeholders;
  std::vector<std::string> referenced_ctes;  // lower-cased, sorted, each once
};

// The request as the module boundary reads it.
struct LintPreparationRequest {
  std::string expanded;
  std::string before_expansion;
  std::vector<std::uint64_t> prior_sites;
  std::string dialect;
};

// None for text outside ASCII or a prior site past `before_expansion`; an
// error only when a fixed pattern fails to compile.
Result<std::optional<LintPreparation>, std::string> prepare_lint_sql_impl(std::string_view expanded,
                                                                          std::string_view before_expansion,
                                                                          const std::vector<std::uint64_t>& prior_sites,
                                                                          std::string_view dialect);

Result<std::optional<LintPreparation>, std::string> prepare_lint_sql_request(const LintPreparationRequest& request);

}  // namespace vantrel::lint
