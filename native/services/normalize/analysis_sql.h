// Model SQL made plain for analysis: the build tool's reference calls,
// function markers and placeholders become SQL, and, for Snowflake, bracket
// subscripts of semi-structured paths become GET calls. Every character of
// the result keeps the position it came from in the authored text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "native/services/normalize/mapped_sql.h"
#include "sql/support/result.h"

namespace vantrel::normalize {

using TextMap = std::unordered_map<std::string, std::string>;

// One request of `normalize_analysis_sql`, as read from the caller's object.
struct NormalizationInput {
  std::string sql;
  std::string dialect;
  TextMap stubs;         // by referenced name, or by generated table-function name
  TextMap placeholders;  // by the word after "@@@"
};

// One item of the batch: no dialect and no stubs of its own.
struct AnalysisRequest {
  std::string sql;
  TextMap placeholders;
};

// Only the Snowflake subscript rewrite; any other dialect gives the SQL back.
Result<std::string, std::string> normalize_dialect_sql_impl(std::string_view sql, std::string_view dialect);

Result<std::string, std::string> normalize_analysis_sql_impl(std::string_view sql, std::string_view dialect,
                                                             TextMap stubs, TextMap placeholders);
Result<MappedSql, std::string> normalize_analysis_sql_mapped(std::string_view sql, std::string_view dialect,
                                                             const TextMap& stubs, const TextMap& placeholders);
// The module function's entry: the record's four fields to the above.
Result<std::string, std::string> normalize_analysis_sql_call(const NormalizationInput& input);

// One text per request, in order; the first failure ends the batch.
Result<std::vector<std::string>, std::string> normalize_analysis_sqls_impl(std::string_view dialect,
                                                                         const std::vector<AnalysisRequest>& requests);

Result<MappedSql, std::string> rewrite_snowflake_subscripts(const MappedSql& sql);

// The end of a comment, quoted span or dollar-quoted body starting at byte
// `pos`, nothing for an ordinary character, or the failure for one that
// never ends.
Result<std::optional<std::size_t>, std::string> skip_analysis_non_code(std::string_view text, std::size_t pos);

}  // namespace vantrel::normalize
