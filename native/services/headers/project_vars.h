// Static project variables: "@@name" in SQL text replaced by values known
// from the project's configuration. A text scan, not a SQL parse: it knows
// comments, quoted strings and the variable syntax only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::headers {

enum class SubstitutionStatus : std::uint8_t {
  Unchanged = 0,    // no text: the input needs no change
  Substituted = 1,  // the new text
  NotStatic = 2,    // no text: an unknown or dynamic variable, or an unclosed comment or quote
};

struct SubstitutionResult {
  SubstitutionStatus status;
  std::optional<std::string> text;
};

// Name to value; when a name is given twice the last value wins.
using ProjectVariableTable = std::unordered_map<std::string_view, std::string_view>;

// One result per text, in input order. Cannot fail.
std::vector<SubstitutionResult> substitute_static_project_vars_impl(
    const std::vector<std::string_view>& sqls, const std::vector<std::pair<std::string_view, std::string_view>>& variables);

SubstitutionResult substitute_project_vars_in_sql(std::string_view sql, const ProjectVariableTable& table);

// The text being rewritten: created at the first substitution only.
struct SubstitutionOutput {
  std::optional<std::string> text;
  std::size_t copied = 0;  // how much of the input is in `text` already
};

// Handles the "@@" at `at`: the index where scanning continues, or nothing
// when the text cannot be substituted statically.
std::optional<std::size_t> substitute_one_project_var(std::string_view sql, std::size_t at,
                                                      const ProjectVariableTable& table, SubstitutionOutput& out);

}  // namespace vantrel::headers
