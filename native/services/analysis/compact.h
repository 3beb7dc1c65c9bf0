// The compact project analysis answer: every text once in a string table,
// each output column a fact listed once however many templates share it,
// template results in template slots, and the projections' resource names
// as pairs of positions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "sql/support/result.h"
#include "sql/validation/diagnostics.h"

namespace vantrel::analysis {

// Texts in first-use order; interning a text again gives its first position.
class CompactStringTable {
 public:
  std::uint64_t intern(std::string text);
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
  std::unordered_map<std::string, std::uint64_t> positions_;
};

struct CompactFact {
  std::uint64_t name = 0;
  std::optional<std::uint64_t> type;
  std::uint8_t nullability = 0;  // 0 unknown, 1 non_null, 2 nullable
  std::uint8_t transform = 0;    // the project transform code
  std::uint8_t confidence = 0;   // 0 unknown, 1 high, 2 medium
  std::vector<std::array<std::uint64_t, 3>> upstream;
  bool operator==(const CompactFact&) const = default;
};

// One template's result: a failure message, or its facts with the star flag
// and either the native-types flag or the fallback message.
struct CompactTemplateResult {
  std::vector<std::uint64_t> facts;
  bool has_star = false;
  std::variant<bool, std::string> flag = false;
  std::optional<std::string> failure;
};

struct CompactProjection {
  std::uint64_t template_index = 0;
  std::vector<std::array<std::uint64_t, 2>> pairs;
};

struct CompactResult {
  std::optional<std::vector<std::optional<varilex::validation::ValidationResult>>> validations;
  std::vector<std::string> strings;
  std::vector<CompactFact> facts;
  std::vector<CompactTemplateResult> templates;
  std::vector<CompactProjection> analyses;
  std::uint64_t unique_query_count = 0;
  std::uint64_t unique_projection_count = 0;
};

// Stores `result` in slot `index`; out of range and second results fail.
Status<std::string> place_compact_template(std::vector<std::optional<CompactTemplateResult>>& slots,
                                           std::uint64_t index, CompactTemplateResult result);

std::string write_compact_project_analysis(const CompactResult& result);

}  // namespace vantrel::analysis
