// The leading WITH clause of a SQL text cut into its CTEs and main statement
// without parsing, with the dialect's quoting rules; and the renaming of some
// of those CTEs, refused whenever a use of a name is ambiguous.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "native/services/text_scan/non_code_scan.h"

namespace vantrel::sqltest {

using text_scan::ScanFlags;

enum class SliceFailure : std::uint8_t { BlockComment = 0, Quoted = 1, Parenthesis = 2 };

struct CteSlice {
  std::string name;       // unquoted, Unicode lower-cased
  std::string_view head;  // name and column list as written
  std::string_view body;  // between the parentheses after AS
  std::size_t start = 0;  // where the name begins
};

struct CteSlices {
  std::vector<CteSlice> slices;
  std::string_view tail;  // the main statement, trailing semicolons removed
};

// White space and comments from `pos`: where they end, or (`unclosed`)
// where a block comment that never closes begins.
struct SpaceRun {
  std::size_t end = 0;
  bool unclosed = false;
};
SpaceRun skip_space_and_comment_run(std::string_view text, std::size_t pos);

// `keyword` (lower case) at `pos`, ASCII letters compared without case, not
// followed by an ASCII letter, digit or "_".
bool ascii_keyword_here(std::string_view text, std::size_t pos, std::string_view keyword);

// The slices; nullopt when the text is not sliceable; or a failure kind.
using SplitResult = std::variant<std::optional<CteSlices>, SliceFailure>;
SplitResult split_leading_with(std::string_view text, const ScanFlags& flags);

std::variant<std::size_t, SliceFailure> matching_close_paren(std::string_view text, std::size_t open,
                                                             const ScanFlags& flags);

struct SliceIdentifier {
  std::string name;
  std::size_t end = 0;
};
std::variant<std::optional<SliceIdentifier>, SliceFailure> read_identifier_at(std::string_view text, std::size_t pos,
                                                                              const ScanFlags& flags);

std::set<std::string> referenced_identifiers(std::string_view text, const ScanFlags& flags);
std::string_view statement_without_trailing_semicolon(std::string_view text, const ScanFlags& flags);
std::vector<bool> used_cte_flags(const CteSlices& slices, const ScanFlags& flags);

struct CteRename {
  std::string new_name;
  std::size_t slice = 0;
};
// The text with each chosen CTE defined and referenced under its new name,
// or nothing when a use cannot be told apart or the result does not re-lex
// to the same tokens.
std::optional<std::string> rename_ctes(std::string_view text, const std::vector<CteSlice>& slices,
                                       const std::vector<CteRename>& renames, const ScanFlags& flags);

}  // namespace vantrel::sqltest
