// Small text operations that other services call: identifier stems for
// generated names, the compact form of SQL text, the numeric-comparison test
// of the declaration rule, and the type text of inferred text columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel::headers {

// Stems handed out during one rendering, with how often each was asked for.
using StemUses = std::unordered_map<std::string, std::uint32_t>;

// A lower-case identifier stem for a model or assertion name: ASCII letters
// lower-cased, every run of other characters one "_", no "_" at either end;
// "model" when nothing is left, "model_" in front of a leading digit.
std::string identifier_stem(std::string_view name);

// That stem made unique within `used`: the second use of a stem gives
// stem_2, the third stem_3.
std::string unique_identifier_stem(StemUses& used, std::string_view name);

// Quoting word of a dialect, as the project rules obtain it.
inline constexpr std::uint32_t kBacktickQuotesBit = 1u << 0;
inline constexpr std::uint32_t kSingleQuoteBackslashBit = 1u << 8;
inline constexpr std::uint32_t kDoubleQuoteBackslashBit = 1u << 16;

// SQL without white space and comments, ASCII letters lower-cased (quoted text
// included), so that spellings differing only in those compare equal.
std::string compact_sql_text(std::string_view sql, std::uint32_t quote_flags);

struct NumericComparisonProbe {
  std::optional<std::string> name;
  std::string_view compact_sql;  // the model's text from compact_sql_text
  std::string expression;        // SQL text of the comparison
  std::string literal;           // text of the numeric literal
  std::uint32_t quote_flags = 0;
  bool check_suffix = false;
  // Whether the compact expression occurs in compact_sql, when the caller
  // found that out already (for many comparisons at once).
  std::optional<bool> appears;
};

bool numeric_comparison_is_reportable(const NumericComparisonProbe& probe);

// The type text of a projection inferred as text.
std::string_view text_type_name();

}  // namespace vantrel::headers
