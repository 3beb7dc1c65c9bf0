// How the model rules read a model's SQL: the text made parseable without
// moving any position, then parsed by varilex in the rules dialect with
// trailing commas accepted and nesting bounded, retried once as generic SQL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// The nesting depth the rules parse accepts.
inline constexpr std::uint64_t kRulesNestingLimit = 128;

// The SQL with table-function calls joined (__table_fn('f')(a) becomes
// __table_fn('f', a)) and, for Snowflake, trailing commas before a clause,
// ARRAY(...) cast targets, * EXCLUDE (...) and typed lambda parameters
// blanked. Same length, line breaks kept. Never fails.
std::string prepare_rules_sql(std::string_view dialect, std::string_view sql);

// A parse failure: its display text is "sql parser error: " and the detail.
struct RulesParseError {
  std::string detail;
  std::string display() const { return "sql parser error: " + detail; }
};

// The statements of the prepared SQL in the rules dialect of `dialect`; on
// failure, unless the dialect is generic, once more as generic SQL with
// a:b written a.b and -> written ", ".
Result<std::vector<varilex::Expression>, RulesParseError> parse_rules_sql(std::string_view sql,
                                                                          std::string_view dialect);

// Whether a statement is a query: a SELECT (with or without WITH), a set
// operation or a query in parentheses.
bool is_rules_query(const varilex::Expression& statement);

}  // namespace vantrel::rules
