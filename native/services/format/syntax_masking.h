// Syntax the library must not see or would respell is hidden behind
// placeholder names before the parse and put back, in its authored spelling,
// into the generated text.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "native/services/format/format_internal.h"

namespace vantrel::format {

// One replacement: authored [start, end) became masked [masked_start,
// masked_end); character positions.
struct MaskedSpan {
  std::uint64_t start, end, masked_start, masked_end;
};

struct MaskedSql {
  std::string text;
  std::vector<std::pair<std::string, std::string>> restorations;  // (placed, authored)
  std::set<std::string> position_placeholders;
  std::vector<MaskedSpan> spans;  // in text order

  // The authored position of a masked one; inside a replacement, its
  // authored start, or its end when `at_end`.
  std::uint64_t authored_offset(std::uint64_t masked_offset, bool at_end) const;
  // A text about the masked SQL (a parser's message) with every placeholder
  // put back in its authored spelling.
  std::string unmask(std::string text) const;
};

// Inclusive token ranges of the target types written in CAST and TRY_CAST.
std::vector<std::pair<std::size_t, std::size_t>> cast_type_ranges(Tokens tokens, const Chars& text);
// Lint placeholders standing where a whole CTE belongs.
std::set<std::size_t> cte_macro_placeholders(Tokens tokens);
// Without `second_pass` only CTE macros are replaced. `strings_kept` holds
// the authored starts of string literals left as written (values the parser
// checks, such as TTL_ENABLE = 'OFF').
Result<MaskedSql, std::string> mask_formatter_syntax(const Chars& text, Tokens tokens,
                                                     const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                                                     bool second_pass, const std::set<std::uint64_t>& strings_kept = {});
Result<std::string, std::string> restore_formatter_syntax(const MaskedSql& masked, std::string_view generated,
                                                          const varilex::Dialect& dialect);
Result<std::string, std::string> place_cte_macro_lines(std::string text, const varilex::Dialect& dialect);
// Without semicolons and without a comma directly before FROM.
std::vector<OwnedToken> drop_separator_tokens(Tokens tokens);

}  // namespace vantrel::format
