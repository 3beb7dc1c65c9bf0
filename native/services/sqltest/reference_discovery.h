// The reference calls a SQL text reads as tables, found from its syntax tree,
// and the resolution of a test's SQL that builds on them: each reference
// renamed to a generated CTE (a mock, or a model of the chain resolved the
// same way). Each distinct text is parsed once per batch call.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "native/services/sqltest/cte_sql.h"
#include "sql/support/json/value.h"
#include "sql/support/result.h"

namespace vantrel::sqltest {

// A function call used as a table whose arguments are plain names: its
// lower-cased name and its target ("pkg__model" for a two-argument
// __dbt_ref). Looks through alias wrappers.
std::optional<std::pair<std::string, std::string>> reference_call_from_json(const json::Value& value);

struct SqlReferenceFacts {
  std::vector<std::pair<std::string, std::string>> references;
  std::set<std::string> own_cte_names;
};

// Absent when the dialect is unknown, the text does not parse, or it holds
// other than one statement.
std::optional<SqlReferenceFacts> discover_sql_references(std::string_view dialect, std::string_view sql);

// The facts of each distinct text, computed once and shared by the tests of
// one batch call.
class AnalysisCache {
 public:
  std::shared_ptr<const std::optional<SqlReferenceFacts>> facts(std::string_view dialect, std::string_view sql);

 private:
  struct Cell {
    std::once_flag once;
    std::optional<SqlReferenceFacts> facts;
  };
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Cell>, std::less<>> cells_;
};

}  // namespace vantrel::sqltest
