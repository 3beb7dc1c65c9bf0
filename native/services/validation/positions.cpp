/*
 * Turns a place in cleaned SQL into a one-based line and column of the authored file. build()
 * prepares a character map from cleaned to expanded text, the query's offset in the authored file
 * and the line starts of both texts. position() first tries a column name from the message, then
 * carries the offset through that map, back through the expansion passes and on to the query's
 * place in the file. Stored offsets count characters; byte offsets appear just while UTF-8 text is
 * scanned.
 */
#include "native/services/validation/positions.h"

#include <algorithm>
#include <array>

#include "native/services/normalize/analysis_sql.h"
#include "native/services/validation/patterns.h"
#include "sql/support/utf8.h"
#include "sql/tokens/unicode.h"

namespace vantrel::validation {

namespace {

bool is_word_char(char32_t c) {
  // For ASCII, setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61), while
  // '[' becomes '{', just above 'z', and stays out.
  if (c < 0x80) return c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  return varilex::unicode::is_alphanumeric_above_ascii(c);
}

std::vector<char32_t> characters(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(utf8::decode_at(text, pos));
  return out;
}

// Character offset at which each line begins, led by 0 even for empty text: "a\nbc" gives 0 and 2.
std::vector<std::uint64_t> line_starts(std::string_view text) {
  std::vector<std::uint64_t> out{0};
  std::uint64_t n = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = utf8::decode_at(text, pos);
    ++n;
    if (c == U'\n') out.push_back(n);
  }
  return out;
}

std::uint64_t character_count(std::string_view text) {
  std::uint64_t n = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    (void)utf8::decode_at(text, pos);
    ++n;
  }
  return n;
}

struct Token {
  std::u32string text;
  std::uint64_t start;  // characters
  std::uint64_t end;
};

// Runs of word characters, and single characters that are neither word
// characters nor white space.
std::vector<Token> alignment_tokens(std::string_view text) {
  const std::vector<char32_t> chars = characters(text);
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < chars.size()) {
    const char32_t c = chars[i];
    if (is_word_char(c)) {
      std::size_t j = i;
      while (j < chars.size() && is_word_char(chars[j])) ++j;
      out.push_back({std::u32string(chars.begin() + static_cast<std::ptrdiff_t>(i),
                                    chars.begin() + static_cast<std::ptrdiff_t>(j)),
                     i, j});
      i = j;
    } else if (varilex::unicode::is_white_space(c)) {
      ++i;
    } else {
      out.push_back({std::u32string(1, c), i, i + 1});
      ++i;
    }
  }
  return out;
}

struct Block {
  std::size_t a, b, size;
};

// The matching blocks of two token sequences: the longest match in a range,
// then the ranges on either side, as the standard sequence matcher finds
// them, with tokens that are too common never starting a match.
std::vector<Block> matching_blocks(const std::vector<Token>& a, const std::vector<Token>& b) {
  std::unordered_map<std::u32string, std::vector<std::size_t>> index;
  for (std::size_t j = 0; j < b.size(); ++j) index[b[j].text].push_back(j);
  // With 250 tokens the limit is 3, so a token seen four times or more leaves the index. The
  // extension loops below compare texts directly and can still take it in.
  if (b.size() >= 200) {
    const std::size_t limit = b.size() / 100 + 1;
    for (auto it = index.begin(); it != index.end();) it = it->second.size() > limit ? index.erase(it) : std::next(it);
  }
  std::vector<Block> blocks;
  // Half-open ranges still to be searched, as alo, ahi, blo, bhi. Blocks may be found in any
  // order, since they are sorted at the end.
  std::vector<std::array<std::size_t, 4>> stack{{0, a.size(), 0, b.size()}};
  while (!stack.empty()) {
    auto [alo, ahi, blo, bhi] = stack.back();
    stack.pop_back();
    std::size_t best_i = alo, best_j = blo, best = 0;
    // runs[j] is the length of the match ending at the previous token of a and at b[j]; a hit at j
    // extends the run at j - 1.
    std::unordered_map<std::size_t, std::size_t> runs;
    for (std::size_t i = alo; i < ahi; ++i) {
      std::unordered_map<std::size_t, std::size_t> next;
      auto found = index.find(a[i].text);
      if (found != index.end()) {
        for (std::size_t j : found->second) {
          if (j < blo) continue;
          // Positions were indexed in ascending order, so no later one can lie in the range.
          if (j >= bhi) break;
          auto prev = j > 0 ? runs.find(j - 1) : runs.end();
          const std::size_t k = (prev != runs.end() ? prev->second : 0) + 1;
          next[j] = k;
          // The strict comparison keeps the first of equally long matches. A run of 3 ending at i
          // = 5, j = 9 starts at 3 and 7.
          if (k > best) {
            best_i = i - k + 1;
            best_j = j - k + 1;
            best = k;
          }
        }
      }
      runs = std::move(next);
    }
    // Grows the match over tokens missing from the index. Even with best still 0, the second loop
    // can match equal tokens at the very start of the range.
    while (best_i > alo && best_j > blo && a[best_i - 1].text == b[best_j - 1].text) {
      --best_i;
      --best_j;
      ++best;
    }
    while (best_i + best < ahi && best_j + best < bhi && a[best_i + best].text == b[best_j + best].text) ++best;
    if (best == 0) continue;
    blocks.push_back({best_i, best_j, best});
    // What lies before and after the match is searched separately, so blocks never cross: a later
    // block in a is also later in b.
    if (alo < best_i && blo < best_j) stack.push_back({alo, best_i, blo, best_j});
    if (best_i + best < ahi && best_j + best < bhi) stack.push_back({best_i + best, ahi, best_j + best, bhi});
  }
  std::sort(blocks.begin(), blocks.end(),
            [](const Block& x, const Block& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
  return blocks;
}

// Carries an output offset of one pass back to its input by adding the length differences of the
// replacements before it. With [10, 30) replaced by [10, 15), offset 12 falls inside and gives 10,
// while 20 gives 20 + 20 - 5 = 35. The replacements must be in ascending output order, or the
// break would stop too soon.
std::uint64_t undo_pass(const std::vector<PassReplacement>& pass, std::uint64_t h) {
  std::int64_t v = static_cast<std::int64_t>(h);
  for (const PassReplacement& r : pass) {
    if (h < r.output_start) break;
    if (h < r.output_end) return r.source_start;
    v += static_cast<std::int64_t>(r.source_end - r.source_start) - static_cast<std::int64_t>(r.output_end - r.output_start);
  }
  return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}

}  // namespace

std::vector<std::uint64_t> align_expanded_to_cleaned(std::string_view expanded, std::string_view cleaned) {
  const std::vector<Token> a = alignment_tokens(expanded);
  const std::vector<Token> b = alignment_tokens(cleaned);
  struct Pair {
    std::uint64_t expanded_start, expanded_end, cleaned_start, cleaned_end;
  };
  std::vector<Pair> pairs;
  for (const Block& block : matching_blocks(a, b))
    for (std::size_t k = 0; k < block.size; ++k) {
      const Token& x = a[block.a + k];
      const Token& y = b[block.b + k];
      pairs.push_back({x.start, x.end, y.start, y.end});
    }
  const std::uint64_t cleaned_chars = character_count(cleaned);
  const std::uint64_t expanded_chars = character_count(expanded);
  std::vector<std::uint64_t> map;
  map.reserve(cleaned_chars + 1);
  std::size_t p = 0;
  // Includes the end position, so the map has cleaned_chars + 1 entries. As c only grows and the
  // pairs are sorted, p never has to move back.
  for (std::uint64_t c = 0; c <= cleaned_chars; ++c) {
    while (p < pairs.size() && pairs[p].cleaned_end < c) ++p;
    if (p == pairs.size()) {
      map.push_back(expanded_chars);
      continue;
    }
    const Pair& pair = pairs[p];
    // For a first pair with cleaned [4, 8) and expanded [10, 14), c = 2 gives 10, c = 6 gives 12
    // and c = 8 gives 14.
    const std::uint64_t into = c > pair.cleaned_start ? c - pair.cleaned_start : 0;
    map.push_back(pair.expanded_start + std::min(pair.expanded_end - pair.expanded_start, into));
  }
  return map;
}

// Written out because std::once_flag cannot be moved. The new object gets a fresh flag and an
// empty index, which is built again from the moved text when needed.
BindingPositions::BindingPositions(BindingPositions&& other) noexcept
    : query_found_(other.query_found_),
      query_offset_(other.query_offset_),
      authored_(std::move(other.authored_)),
      authored_line_starts_(std::move(other.authored_line_starts_)),
      cleaned_line_starts_(std::move(other.cleaned_line_starts_)),
      cleaned_to_expanded_(std::move(other.cleaned_to_expanded_)),
      passes_(std::move(other.passes_)) {}

Result<BindingPositions, std::string> BindingPositions::build(PositionInput input) {
  BindingPositions out;
  // Run for its character origins, which count only if it reproduces the cleaned text exactly.
  // Otherwise identical texts map one to one, and differing ones go through the token alignment,
  // which yields a map for any two texts.
  auto mapped = normalize::normalize_analysis_sql_mapped(input.expanded, "snowflake", {}, {});
  if (mapped.ok() && mapped.value().text == input.cleaned) {
    out.cleaned_to_expanded_.assign(mapped.value().origins.begin(), mapped.value().origins.end());
  } else if (input.expanded == input.cleaned) {
    const std::uint64_t n = character_count(input.cleaned);
    out.cleaned_to_expanded_.resize(n + 1);
    for (std::uint64_t i = 0; i <= n; ++i) out.cleaned_to_expanded_[i] = i;
  } else {
    out.cleaned_to_expanded_ = align_expanded_to_cleaned(input.expanded, input.cleaned);
  }
  if (const std::size_t at = input.authored.find(input.query); at != std::string::npos) {
    out.query_found_ = true;
    out.query_offset_ = character_count(std::string_view(input.authored).substr(0, at));
  }
  // Line starts must be taken before authored is moved away below.
  out.authored_line_starts_ = line_starts(input.authored);
  out.cleaned_line_starts_ = line_starts(input.cleaned);
  out.authored_ = std::move(input.authored);
  out.passes_ = std::move(input.passes);
  return out;
}

std::pair<std::uint64_t, std::uint64_t> BindingPositions::authored_line_column(std::uint64_t offset) const {
  const auto after = std::upper_bound(authored_line_starts_.begin(), authored_line_starts_.end(), offset);
  const std::size_t line = std::max<std::size_t>(1, static_cast<std::size_t>(after - authored_line_starts_.begin()));
  return {line, offset - authored_line_starts_[line - 1] + 1};
}

// A name made of word characters is looked up in an index of the whole text; another, such as one
// with a space, is searched for directly. Both ways compare exact case.
std::optional<std::uint64_t> BindingPositions::unique_word_position(std::string_view name) const {
  const std::vector<char32_t> name_chars = characters(name);
  const bool one_word =
      !name_chars.empty() && std::all_of(name_chars.begin(), name_chars.end(), [](char32_t c) { return is_word_char(c); });
  if (one_word) {
    // Lets several threads call this const method: one builds the index while the others wait, and
    // afterwards it is only read.
    std::call_once(index_once_, [&] {
      std::size_t pos = 0, word_start = 0;
      std::uint64_t n = 0, word_offset = 0;
      bool in_word = false;
      auto finish = [&](std::size_t end) {
        std::string word = authored_.substr(word_start, end - word_start);
        auto [it, added] = identifier_index_.try_emplace(std::move(word), word_offset);
        // The entry of a repeated word stays, emptied, so a third occurrence cannot look like the
        // first.
        if (!added) it->second.reset();
      };
      while (pos < authored_.size()) {
        const std::size_t at = pos;
        const char32_t c = utf8::decode_at(authored_, pos);
        if (is_word_char(c)) {
          if (!in_word) {
            in_word = true;
            word_start = at;
            word_offset = n;
          }
        } else if (in_word) {
          in_word = false;
          finish(at);
        }
        ++n;
      }
      // A word that runs to the end of the text has no following character to close it.
      if (in_word) finish(authored_.size());
    });
    auto it = identifier_index_.find(std::string(name));
    if (it == identifier_index_.end()) return std::nullopt;
    return it->second;
  }
  // An empty name would match without moving the search forward.
  if (name.empty()) return std::nullopt;
  std::optional<std::uint64_t> found;
  for (std::size_t at = authored_.find(name); at != std::string::npos; at = authored_.find(name, at + name.size())) {
    std::size_t before = at;
    if (at > 0) {
      // The character ending just before the occurrence.
      std::size_t back = at - 1;
      while (back > 0 && (static_cast<unsigned char>(authored_[back]) & 0xC0) == 0x80) --back;
      // A word character here means that the hit is the tail of a longer word.
      std::size_t p = back;
      if (is_word_char(utf8::decode_at(authored_, p))) continue;
    }
    std::size_t after = at + name.size();
    if (after < authored_.size() && is_word_char(utf8::decode_at(authored_, after))) continue;
    if (found) return std::nullopt;
    found = character_count(std::string_view(authored_).substr(0, before));
  }
  return found;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> BindingPositions::position(std::optional<std::uint64_t> start,
                                                                                  std::optional<std::uint64_t> line,
                                                                                  std::optional<std::uint64_t> column,
                                                                                  std::string_view message) const {
  // Works even when the query was not found in the file. Group 1 is read unchecked, so the pattern
  // must set it in any match.
  if (auto m = find(column_name_pattern(), message)) {
    std::string_view name = *m->group(message, 1);
    // Just the last part is looked up: o.total is searched as total.
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
    if (auto offset = unique_word_position(name)) return authored_line_column(*offset);
  }
  if (!query_found_) return std::nullopt;
  std::uint64_t cleaned = 0;
  if (start) {
    cleaned = *start;
  } else if (line && column) {
    const std::uint64_t l = std::max<std::uint64_t>(*line, 1);
    const std::uint64_t c = std::max<std::uint64_t>(*column, 1);
    cleaned = (l <= cleaned_line_starts_.size() ? cleaned_line_starts_[l - 1] : 0) + c - 1;
  } else {
    return authored_line_column(query_offset_);
  }
  std::uint64_t h = 0;
  if (!cleaned_to_expanded_.empty())
    h = cleaned_to_expanded_[std::min<std::uint64_t>(cleaned, cleaned_to_expanded_.size() - 1)];
  // The output of one pass is the input of the next, so they are undone from last to first.
  for (auto pass = passes_.rbegin(); pass != passes_.rend(); ++pass) h = undo_pass(*pass, h);
  return authored_line_column(query_offset_ + h);
}

}  // namespace vantrel::validation
