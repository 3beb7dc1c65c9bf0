// Placing diagnostics whose message names an identifier but carries no
// position: the one whole-word occurrence of a name in the authored SQL,
// whole-word tests of a match, and the rank of a candidate place against
// the wanted name.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace varilex::validation {

// The authored SQL, with an index of its words built on first use: per word
// (runs of "_", ASCII letters and digits and non-ASCII letters and numbers,
// compared as written) the character offset of its first occurrence and
// whether it occurs once.
class WordPositions {
 public:
  explicit WordPositions(std::string sql) : sql_(std::move(sql)) {}
  WordPositions(const WordPositions&) = delete;
  WordPositions& operator=(const WordPositions&) = delete;

  const std::string& sql() const noexcept { return sql_; }

 private:
  friend std::optional<std::uint64_t> unique_word_position(const WordPositions& positions, std::string_view name);
  struct Word {
    std::uint64_t offset;
    bool once;
  };
  const std::unordered_map<std::string, Word>& words() const;
  std::string sql_;
  mutable std::once_flag built_;
  mutable std::unordered_map<std::string, Word> words_;
};

// The character offset of the one whole-word occurrence of `name`; nothing
// when there is none or more than one. A name of word characters goes by
// the word index; any other by a search of the text.
std::optional<std::uint64_t> unique_word_position(const WordPositions& positions, std::string_view name);

// A match of `name_length` bytes at `byte_position` of `text` stands alone:
// neither the character before nor the one after is "_" or an ASCII letter
// or digit.
bool is_whole_word_at(std::string_view text, std::size_t name_length, std::size_t byte_position) noexcept;

// What a type diagnostic looks for among candidate places: a text as it
// stands (exact), or a name with the family of its type (typed).
struct ExactName {
  std::string text;
};
struct TypedName {
  std::string name;
  std::string family;
};
using WantedIdentifier = std::variant<ExactName, TypedName>;

struct MatchCandidate {
  std::string text;
  std::vector<std::string> names;
  bool flag = false;
};

// The family text ("integer", "numeric", "timestamp", "boolean", "other")
// of a type name; supplied by the caller that owns the type families.
using TypeFamilyFn = std::string_view (*)(std::string_view type_name);

// 0 (best) to 3 (no match). Exact: the candidate text with ASCII letters
// lower-cased equals the wanted text. Typed: the candidate text's family is
// the wanted one, then 0/1 when its names hold the wanted name (flag
// set/not), else 2/3.
std::uint8_t identifier_matches(const WantedIdentifier& wanted, const MatchCandidate& candidate,
                                TypeFamilyFn type_family);

}  // namespace varilex::validation
