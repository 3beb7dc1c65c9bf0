// The printed layout's token stream: built once from the formatted text, the
// passes rewrite its gaps, and it renders back to text.
#include <algorithm>

#include "native/services/format/format_internal.h"
#include "native/services/format/printed_layout.h"
#include "sql/core/error.h"
#include "sql/core/tokenize.h"
#include "sql/tokens/unicode.h"

namespace vantrel::format {

// Cuts a text into token texts and the gaps around them, lets layout passes rewrite the gaps, and
// joins both again. gaps[i] stands before token i and one further gap follows the last token, so
// gaps holds one entry more than texts. print_layout drives the order: build, structural layout,
// wrapping when a width is given, leading operators, render. The line queries look for line feeds
// in the current gaps, so their answers change as soon as a pass rewrites one.
std::string newline_indent(std::uint64_t k) { return "\n" + std::string(k, ' '); }

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "é" with its two bytes
// counts as 1. Columns are therefore characters, not bytes.
std::uint64_t char_count(std::string_view text) {
  std::uint64_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// An empty text counts as blank. A gap that holds a comment does not, which is how the passes tell
// the two apart.
bool is_blank_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    i = varilex::unicode::utf8_step(text, i, c);
    bool space = c < 0x80 ? (c == ' ' || (c >= 9 && c <= 13)) : varilex::unicode::is_white_space(c);
    if (!space) return false;
  }
  return true;
}

namespace {
bool is_opener(std::string_view t) { return t == "(" || t == "[" || t == "{"; }
bool is_closer(std::string_view t) { return t == ")" || t == "]" || t == "}"; }
}  // namespace

bool LayoutStream::is(std::size_t i, std::string_view keyword) const { return iequals(texts[i], keyword); }

// Counts what follows the gap's last line feed: "\n    " gives 4. A gap without a line feed is
// counted whole, which is a column only for the first token of the text.
std::uint64_t LayoutStream::line_start_column(std::size_t i) const {
  const std::string& g = gaps[i];
  std::size_t nl = g.rfind('\n');
  return char_count(nl == std::string::npos ? std::string_view(g) : std::string_view(g).substr(nl + 1));
}

// A width from the map wins over the text's own length. The lookup is by lower-cased text, so the
// map's keys must be in lower case.
std::uint64_t LayoutStream::token_width(std::size_t i) const {
  if (token_widths && !token_widths->empty()) {
    auto it = token_widths->find(ascii::lower(texts[i]));
    if (it != token_widths->end()) return it->second;
  }
  return char_count(texts[i]);
}

// Needs a non-empty stream, since size() - 1 would wrap around at zero. Only gaps end a line here;
// a line feed inside a token's text does not.
std::pair<std::size_t, std::size_t> LayoutStream::line_bounds(std::size_t i) const {
  std::size_t first = 0, last = size() - 1;
  for (std::size_t j = i; j >= 1; --j)
    if (holds_line_feed(gaps[j])) {
      first = j;
      break;
    }
  for (std::size_t j = i + 1; j < size(); ++j)
    if (holds_line_feed(gaps[j])) {
      last = j - 1;
      break;
    }
  return {first, last};
}

// Both ends are inclusive and the gap before `from` is ignored: tokens 3 to 7 with a line feed in
// gap 5 give (3, 4) and (5, 7).
std::vector<std::pair<std::size_t, std::size_t>> LayoutStream::split_lines(std::size_t from, std::size_t to) const {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t start = from;
  for (std::size_t i = from + 1; i <= to; ++i)
    if (holds_line_feed(gaps[i])) {
      out.emplace_back(start, i - 1);
      start = i;
    }
  out.emplace_back(start, to);
  return out;
}

bool LayoutStream::gaps_have_line_break(std::size_t a, std::size_t b) const {
  for (std::size_t i = a + 1; i <= b; ++i)
    if (holds_line_feed(gaps[i])) return true;
  return false;
}

// Gives no measure when a comment shares the line or a token spans several lines, because columns
// would then mean nothing. The range must be a single line, as line_bounds returns it.
std::optional<LineMeasure> LayoutStream::measure_line(std::size_t first, std::size_t last) const {
  LineMeasure m;
  m.first = first;
  m.last = last;
  m.indent = line_start_column(first);
  std::string_view before(gaps[first]);
  if (std::size_t nl = before.rfind('\n'); nl != std::string_view::npos) before = before.substr(nl + 1);
  if (!is_blank_text(before)) return std::nullopt;
  // Only the part up to the next line feed belongs to this line, so a comment on the following
  // line does not prevent measuring.
  std::string_view after(gaps[last + 1]);
  if (std::size_t nl = after.find('\n'); nl != std::string_view::npos) after = after.substr(0, nl);
  if (!is_blank_text(after)) return std::nullopt;
  for (std::size_t i = first + 1; i <= last; ++i)
    if (!is_blank_text(gaps[i])) return std::nullopt;
  for (std::size_t i = first; i <= last; ++i)
    if (holds_line_feed(texts[i])) return std::nullopt;
  // Each entry in `ends` is the column just after a token: indent 2 and widths 6 and 3 with one
  // blank between give 8 and 12.
  std::uint64_t column = m.indent;
  for (std::size_t i = first; i <= last; ++i) {
    if (i > first) column += char_count(gaps[i]);
    column += token_width(i);
    m.ends.push_back(column);
  }
  return m;
}

// Pairs of opening and closing token, for as long as ", (" follows a row. For "VALUES (1), (2)"
// with v = 0 the result is (1, 3) and (5, 7).
std::vector<std::pair<std::size_t, std::size_t>> LayoutStream::values_rows(std::size_t v) const {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (v + 1 >= size() || texts[v + 1] != "(" || !partners[v + 1]) return out;
  std::size_t c = *partners[v + 1];
  out.emplace_back(v + 1, c);
  while (c + 2 < size() && texts[c + 1] == "," && texts[c + 2] == "(" && partners[c + 2]) {
    std::size_t c2 = *partners[c + 2];
    out.emplace_back(c + 2, c2);
    c = c2;
  }
  return out;
}

// Deeper tokens are skipped, and a shallower one means the enclosing bracket closed before any
// END. Inner CASEs at the same depth are counted so that their ENDs are not taken for this one.
std::optional<std::size_t> LayoutStream::matching_case_end(std::size_t c) const {
  std::size_t nesting = 0;
  for (std::size_t i = c + 1; i < size(); ++i) {
    if (depths[i] > depths[c]) continue;
    if (depths[i] < depths[c]) return std::nullopt;
    if (is(i, "END")) {
      if (nesting == 0) return i;
      --nesting;
    } else if (is(i, "CASE")) {
      ++nesting;
    }
  }
  return std::nullopt;
}

// Walks back to the nearest BETWEEN or stop word at the same depth. In "x BETWEEN 1 AND 2 AND y"
// the first AND meets BETWEEN and is its partner; the second meets the first AND and is not.
bool LayoutStream::is_between_and(std::size_t a) const {
  static constexpr std::string_view kStops[] = {"AND",  "NOT",  ",",    "OR",    "ON",     "WHEN",
                                                "THEN", "ELSE", "WHERE", "HAVING", "SELECT", "QUALIFY"};
  for (std::size_t i = a; i-- > 0;) {
    if (depths[i] > depths[a]) continue;
    if (depths[i] < depths[a]) return false;
    if (is(i, "BETWEEN")) return true;
    for (std::string_view s : kStops)
      if (is(i, s)) return false;
  }
  return false;
}

// A gap with a comment stays as it is, since overwriting it would drop the comment.
void LayoutStream::replace_blank_gap(std::size_t i, std::string text) {
  if (is_blank_text(gaps[i])) gaps[i] = std::move(text);
}

Result<std::optional<LayoutStream>, std::string> build_layout_stream(std::string_view text,
                                                                     const varilex::Dialect& dialect,
                                                                     const WidthMap& widths,
                                                                     const KeptRanges& kept) {
  auto tokens = varilex::tokenize_sql(dialect, text);
  if (!tokens.ok()) return make_err("native formatter tokenization failed: " + varilex::to_string(tokens.error()));
  const std::vector<varilex::OwnedToken>& list = tokens.value();
  if (list.empty()) return std::optional<LayoutStream>();
  Chars chars = to_chars(text);
  std::u32string_view view(chars);
  LayoutStream s;
  std::size_t n = list.size();
  s.texts.reserve(n);
  s.gaps.reserve(n + 1);
  std::uint64_t prev = 0;
  for (const varilex::OwnedToken& t : list) {
    std::uint64_t start = std::min<std::uint64_t>(t.span.start(), chars.size());
    std::uint64_t end = std::min<std::uint64_t>(std::max(t.span.end(), start), chars.size());
    // The test on `start` keeps the unsigned subtraction from wrapping when a span begins before
    // the previous one ended; the gap is then empty.
    s.gaps.push_back(to_utf8(view.substr(prev, start >= prev ? start - prev : 0)));
    s.texts.push_back(to_utf8(view.substr(start, end - start)));
    s.kinds.push_back(t.token_type);
    prev = std::max(prev, end);
  }
  s.gaps.push_back(to_utf8(view.substr(prev)));
  // Each kept range as one token. The text is the token layout's output,
  // whose tokens are the authored ones: were they not, the check after the
  // layout refuses the text anyway.
  if (!kept.empty() && kept.back().last < n) {
    LayoutStream merged;
    std::size_t r = 0;
    for (std::size_t i = 0; i < n; ++i) {
      merged.gaps.push_back(std::move(s.gaps[i]));
      merged.texts.push_back(std::move(s.texts[i]));
      merged.kinds.push_back(s.kinds[i]);
      if (r < kept.size() && kept[r].first == i) {
        // Inner gaps go into the token's text, comments and line feeds included, so no pass can
        // rewrite them. For the range 2 to 4, gaps 3 and 4 are absorbed while gap 2 stays a gap.
        // The ranges must be ascending and disjoint, because `r` only moves forward.
        for (std::size_t k = i + 1; k <= kept[r].last; ++k) merged.texts.back() += s.gaps[k] + s.texts[k];
        merged.kinds.back() = varilex::TokenType::Command;
        i = kept[r++].last;
      }
    }
    merged.gaps.push_back(std::move(s.gaps[n]));
    s.texts = std::move(merged.texts);
    s.kinds = std::move(merged.kinds);
    s.gaps = std::move(merged.gaps);
  }
  // Merging shrinks the token count, so depths and partners are worked out afterwards, and
  // brackets inside a kept range take no part in pairing.
  n = s.texts.size();
  s.depths.assign(n, 0);
  s.partners.assign(n, std::nullopt);
  std::vector<std::size_t> stack;
  for (std::size_t i = 0; i < n; ++i) {
    if (is_opener(s.texts[i])) {
      // Brackets carry the depth outside them: "( a )" gives 0, 1, 0. An opener that is never
      // closed keeps an empty partner.
      s.depths[i] = static_cast<std::uint32_t>(stack.size());
      stack.push_back(i);
    } else if (is_closer(s.texts[i])) {
      if (stack.empty()) continue;
      std::size_t o = stack.back();
      stack.pop_back();
      s.depths[i] = static_cast<std::uint32_t>(stack.size());
      s.partners[i] = o;
      s.partners[o] = i;
    } else {
      s.depths[i] = static_cast<std::uint32_t>(stack.size());
    }
  }
  s.protected_.assign(n + 1, false);
  // The stream only points at the map, so the map must outlive it.
  s.token_widths = &widths;
  return std::optional<LayoutStream>(std::move(s));
}

std::string render_layout_stream(const LayoutStream& stream) {
  std::string out;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    out += stream.gaps[i];
    out += stream.texts[i];
  }
  out += stream.gaps.back();
  return out;
}

Result<std::string, std::string> print_layout(std::string_view text, const varilex::Dialect& dialect,
                                              const WidthMap* widths, std::optional<std::uint64_t> line_width,
                                              const KeptRanges& kept) {
  // Static because the stream keeps its address.
  static const WidthMap kNoWidths;
  auto built = build_layout_stream(text, dialect, widths ? *widths : kNoWidths, kept);
  if (!built.ok()) return make_err(std::move(built.error()));
  // A text without tokens, such as an empty one, goes back unchanged.
  if (!built.value()) return std::string(text);
  LayoutStream& stream = *built.value();
  apply_structural_layout(stream, line_width.value_or(std::numeric_limits<std::uint64_t>::max()));
  if (line_width) wrap_long_lines(stream, *line_width);
  place_leading_operators(stream);
  return render_layout_stream(stream);
}

}  // namespace vantrel::format
