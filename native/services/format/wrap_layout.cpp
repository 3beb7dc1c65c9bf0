// The line-width passes of the printed layout: breaking lines wider than the
// width (operators, VALUES rows, the widest shallow bracket, commas), and
// moving an operator whose operand spans lines to the start of a line.
#include <algorithm>
#include <array>
#include <span>

#include "native/services/format/format_internal.h"
#include "native/services/format/printed_layout.h"
#include "sql/tokens/unicode.h"

namespace vantrel::format {

namespace {


bool is_type_name(std::string_view text) {
  static constexpr std::array<std::string_view, 30> kTypes = {
      "BIGNUMERIC", "BINARY",   "BIT",      "CHAR",        "CHARACTER",     "DATETIME",      "DATETIME2",
      "DATETIMEOFFSET", "DEC",  "DECIMAL",  "DOUBLE",      "FLOAT",         "INTERVAL",      "NCHAR",
      "NUMBER",     "NUMERIC",  "NVARCHAR", "STRING",      "TEXT",          "TIME",          "TIMESTAMP",
      "TIMESTAMPTZ", "TIMESTAMP_LTZ", "TIMESTAMP_NTZ", "TIMESTAMP_TZ", "TIMETZ", "VARBINARY", "VARCHAR",
      "BYTES",      "BPCHAR"};
  std::string upper = ascii_upper(text);
  return std::find(kTypes.begin(), kTypes.end(), upper) != kTypes.end();
}

bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Marks gaps that the wrapping passes must not break; protected_[k] stands for the gap before
// token k. In a VALUES row the gap before "(" stays open, so a row can move to its own line but is
// not split inside.
void protect(LayoutStream& s) {
  std::size_t n = s.size();
  for (std::size_t t = 0; t < n; ++t) {
    if (s.is(t, "VALUES"))
      for (auto [o, c] : s.values_rows(t))
        for (std::size_t k = o + 1; k <= c; ++k) s.protected_[k] = true;
    if (t > 0 && s.texts[t] == "(" && s.partners[t] && *s.partners[t] != t + 1) {
      std::size_t c = *s.partners[t];
      const std::string& word = s.texts[t - 1];
      if (!is_word_text(word)) continue;
      // A word counts as a type if it follows AS or "::" or is in the list above. Its brackets are
      // protected only when they hold nothing but digits, commas and MAX, as in DECIMAL(10, 2) or
      // VARCHAR(MAX).
      bool typed = (t >= 2 && (s.is(t - 2, "AS") || s.texts[t - 2] == "::")) || is_type_name(word);
      if (!typed) continue;
      bool params = true;
      for (std::size_t k = t + 1; k < c; ++k)
        params = params && (s.texts[k] == "," || is_digits(s.texts[k]) || s.is(k, "MAX"));
      if (params)
        for (std::size_t k = t; k <= c; ++k) s.protected_[k] = true;
    }
  }
}

// Judges the last character of a token, stepping back over UTF-8 continuation bytes to find where
// it starts. The caller uses it to tell a binary operator from a sign: in a = -b the minus follows
// "=", so no break is put before it.
bool operand_end_char(std::string_view text) {
  if (text.empty()) return false;
  std::size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  char32_t c;
  varilex::unicode::utf8_step(text, i, c);
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '"' || c == '\'' ||
           c == ')' || c == ']' || c == '_' || c == '`';
  return varilex::unicode::is_alphanumeric_above_ascii(c);
}

bool break_before_operators(LayoutStream& s, const LineMeasure& m, std::span<const std::string_view> words,
                            std::uint64_t extra) {
  // Only operators at the shallowest depth of the line are broken, so those inside brackets stay
  // until their own line is measured.
  std::uint32_t md = s.depths[m.first];
  for (std::size_t t = m.first; t <= m.last; ++t) md = std::min(md, s.depths[t]);
  bool between = false;
  std::vector<std::size_t> breaks;
  for (std::size_t p = m.first; p <= m.last; ++p) {
    if (s.depths[p] != md || s.protected_[p]) continue;
    std::string upper = ascii_upper(s.texts[p]);
    // The first AND after BETWEEN belongs to the range. In a BETWEEN 1 AND 2 AND b only the second
    // AND gets a line break.
    if (upper == "AND" && between) {
      between = false;
      continue;
    }
    if (upper == "BETWEEN") {
      between = true;
      continue;
    }
    if (p == m.first || std::find(words.begin(), words.end(), upper) == words.end()) continue;
    // CREATE OR REPLACE / CREATE OR ALTER: that OR is part of the verb, not
    // an operator; breaking there is undone when the output is formatted again.
    if (upper == "OR" && ascii_upper(s.texts[p - 1]) == "CREATE") continue;
    if (s.gaps[p] == " " && operand_end_char(s.texts[p - 1])) breaks.push_back(p);
  }
  for (std::size_t p : breaks) s.gaps[p] = newline_indent(extra + m.indent);
  return !breaks.empty();
}

bool is_opener(std::string_view t) { return t == "(" || t == "[" || t == "{"; }

// One decision on a too-wide line; false when no rule applies.
bool break_line(LayoutStream& s, const LineMeasure& m) {
  static constexpr std::string_view kBoolean[] = {"AND", "OR"};
  static constexpr std::string_view kArithmetic[] = {"+", "-", "||", "/", "%"};
  std::size_t first = m.first, last = m.last;
  // Boolean operators come first and keep the line's indentation; arithmetic is tried only if they
  // gave no break, and is indented by two more. "*" isn't listed, so a line with no other operator
  // at that depth goes on to the rules below.
  if (break_before_operators(s, m, kBoolean, 0) || break_before_operators(s, m, kArithmetic, 2)) return true;

  std::uint32_t md = s.depths[first];
  for (std::size_t t = first; t <= last; ++t) md = std::min(md, s.depths[t]);
  for (std::size_t v = first; v <= last; ++v) {
    if (!s.is(v, "VALUES") || !(s.depths[v] == md || v == first) || (v + 1 < s.size() && s.protected_[v + 1])) continue;
    auto rows = s.values_rows(v);
    bool unbroken = false;
    for (auto [o, c] : rows) unbroken = unbroken || !holds_line_feed(s.gaps[o]);
    // With each row already on its own line this rule has nothing to add, and returning true would
    // only use up the caller's budget, so the later rules get their turn.
    if (!unbroken) break;
    for (auto [o, c] : rows) s.replace_blank_gap(o, newline_indent(m.indent + 2));
    return true;
  }

  struct Candidate {
    std::size_t open, close;
    std::uint64_t span;
  };
  std::optional<Candidate> chosen;
  auto end_col = [&](std::size_t t) { return m.ends[t - first]; };
  for (std::size_t a = first; a <= last; ++a) {
    std::optional<std::size_t> closer;
    // CASE qualifies only if its END is on this line, whereas a bracket may close on a later one.
    // Both need at least two tokens between their ends, so (x) is never opened up.
    if (s.is(a, "CASE")) {
      auto e = s.matching_case_end(a);
      if (e && *e <= last && a + 2 < *e) closer = e;
    } else if (is_opener(s.texts[a]) && a < last && s.partners[a] && *s.partners[a] > a + 2 &&
               !s.protected_[a + 1]) {
      closer = s.partners[a];
    }
    if (!closer) continue;
    std::uint64_t right = *closer <= last ? end_col(*closer) : m.ends.back();
    std::uint64_t left = a == first ? m.indent : end_col(a - 1);
    Candidate c{a, *closer, right - left};
    // The shallowest candidate wins, then the widest, then the rightmost. In SELECT f(a, b), g(c,
    // d, e) both brackets have the same depth, so the wider one after g is opened.
    if (!chosen || s.depths[a] < s.depths[chosen->open] ||
        (s.depths[a] == s.depths[chosen->open] && c.span >= chosen->span))
      chosen = c;
  }
  if (chosen) {
    std::size_t b = chosen->open, c = chosen->close;
    std::string inner = newline_indent(m.indent + 2), outer = newline_indent(m.indent);
    // The bracket closes on a later line, so line breaks already inside it move two columns deeper
    // along with the new indentation. Gaps holding a block comment are left alone, because the
    // added blanks would end up in the comment's text.
    if (c > last)
      for (std::size_t g = b + 1; g < c; ++g) {
        if (!holds_line_feed(s.gaps[g]) || s.gaps[g].find("/*") != std::string::npos) continue;
        std::string moved;
        for (char ch : s.gaps[g]) {
          moved.push_back(ch);
          if (ch == '\n') moved += "  ";
        }
        s.gaps[g] = std::move(moved);
      }
    if (s.is(b, "CASE")) {
      // Counts inner CASE expressions at the same depth, so that only the outer WHEN, THEN and
      // ELSE move to new lines. An inner CASE stays whole until its own line proves too wide.
      std::size_t nested = 0;
      for (std::size_t t = b + 1; t < c; ++t) {
        if (s.depths[t] != s.depths[b]) continue;
        if (s.is(t, "CASE")) ++nested;
        else if (s.is(t, "END") && nested > 0) --nested;
        else if (nested == 0 && (s.is(t, "WHEN") || s.is(t, "THEN") || s.is(t, "ELSE"))) s.replace_blank_gap(t, inner);
      }
      s.replace_blank_gap(c, outer);
    } else {
      s.replace_blank_gap(b + 1, inner);
      s.replace_blank_gap(c, outer);
      if (!s.is(b + 1, "VALUES")) {
        bool over = b > 0 && s.is(b - 1, "OVER");
        bool decode = b > 0 && s.is(b - 1, "DECODE");
        std::size_t count = 0;
        for (std::size_t t = b + 2; t < c; ++t) {
          if (s.depths[t] != s.depths[b] + 1) continue;
          // A window breaks before its ORDER or frame clause rather than at commas, so PARTITION
          // BY a, b stays together.
          if (over) {
            if (s.is(t, "ROWS") || s.is(t, "GROUPS") || s.is(t, "ORDER") || s.is(t, "RANGE"))
              s.replace_blank_gap(t, inner);
          } else if (s.texts[t - 1] == ",") {
            // DECODE breaks after its first comma and then after every second one, which keeps
            // each search value beside its result: DECODE(x, 1, 'a', 2, 'b') gives the lines x,
            // then 1, 'a', then 2, 'b'.
            if (!decode || count % 2 == 0) s.replace_blank_gap(t, inner);
            ++count;
          }
        }
      }
    }
    return true;
  }

  // Last resort: break after the commas of the shallowest depth that has an unprotected one. A
  // comma that ends the line is left out, since the gap after it already belongs to the next line.
  std::optional<std::uint32_t> dc;
  for (std::size_t a = first; a < last; ++a)
    if (s.texts[a] == "," && !s.protected_[a + 1]) dc = std::min(dc.value_or(s.depths[a]), s.depths[a]);
  if (!dc) return false;
  for (std::size_t t = first; t < last; ++t)
    if (s.texts[t] == "," && s.depths[t] == *dc && !s.protected_[t + 1]) s.gaps[t + 1] = newline_indent(m.indent + 2);
  return true;
}

}  // namespace

// Works through a stack of lines, topmost line first. A line that was broken is split again and
// its parts are pushed back, so they are measured in turn until they fit or no rule applies. The
// stream needs at least one token, because size() - 1 wraps around at zero.
void wrap_long_lines(LayoutStream& s, std::uint64_t width) {
  protect(s);
  auto lines = s.split_lines(0, s.size() - 1);
  std::vector<std::pair<std::size_t, std::size_t>> stack(lines.rbegin(), lines.rend());
  // Every decision adds a line break to a gap that had none; the cap only
  // guards against a rule that finds nothing to change.
  std::size_t budget = 4 * s.size() + 16;
  while (!stack.empty() && budget-- > 0) {
    auto [first, last] = stack.back();
    stack.pop_back();
    auto m = s.measure_line(first, last);
    if (!m || m->ends.back() <= width) continue;
    // A line that starts with a protected bracket, such as a VALUES row, stays whole even when it
    // is wider than the limit.
    if (s.texts[first] == "(" && first + 1 < s.size() && s.protected_[first + 1]) continue;
    if (!break_line(s, *m)) continue;
    auto again = s.split_lines(first, last);
    stack.insert(stack.end(), again.rbegin(), again.rend());
  }
}

// Moves an operator to the start of a line when the operand on either side of it spans lines. An
// operator that already begins a line, or is followed by a line break, is left as it is.
void place_leading_operators(LayoutStream& s) {
  static constexpr std::string_view kOperators[] = {"AND", "OR", "||", "+", "-", "*", "/", "%"};
  std::size_t n = s.size();
  for (std::size_t g = 1; g + 1 < n; ++g) {
    std::string upper = ascii_upper(s.texts[g]);
    if (std::find(std::begin(kOperators), std::end(kOperators), upper) == std::end(kOperators)) continue;
    if (s.gaps[g] != " " || holds_line_feed(s.gaps[g + 1])) continue;
    std::size_t p = g - 1;
    using varilex::TokenType;
    // Requires something that can end an operand before the operator, so a sign after "(" or a
    // comma isn't taken for a binary operator.
    TokenType k = s.kinds[p];
    bool operand_end = s.texts[p] == ")" || s.texts[p] == "]" || s.is(p, "END") || k == TokenType::String ||
                       k == TokenType::Number || k == TokenType::Identifier || k == TokenType::QuotedIdentifier ||
                       k == TokenType::Var;
    if (!operand_end) continue;
    if (upper == "AND" && s.is_between_and(g)) continue;
    bool brk = false;
    std::optional<std::size_t> start;
    if ((s.texts[p] == ")" || s.texts[p] == "]") && s.partners[p]) {
      start = s.partners[p];
    } else if (s.is(p, "END")) {
      std::size_t nesting = 0;
      // Walks back from END to its own CASE at the same depth; each inner END met on the way must
      // first be paired with an inner CASE.
      for (std::size_t i = p; i-- > 0;) {
        if (s.depths[i] != s.depths[p]) continue;
        if (s.is(i, "END")) ++nesting;
        else if (s.is(i, "CASE")) {
          if (nesting == 0) {
            start = i;
            break;
          }
          --nesting;
        }
      }
    }
    if (start && s.gaps_have_line_break(*start, p)) brk = true;
    if (!brk) {
      // If the left operand has no line break, the right one is checked: a bracket, a call such as
      // f(...), or a CASE expression. Any other right operand causes no break.
      std::size_t r = g + 1;
      std::optional<std::size_t> end;
      if (s.texts[r] == "(" && s.partners[r]) end = s.partners[r];
      else if (is_word_text(s.texts[r]) && r + 1 < n && s.texts[r + 1] == "(" && s.partners[r + 1]) end = s.partners[r + 1];
      else if (s.is(r, "CASE")) end = s.matching_case_end(r);
      if (end && s.gaps_have_line_break(r, *end)) brk = true;
    }
    // The operator takes the column where its current line starts. Gaps are changed as the loop
    // advances, so operators further on already see this new line.
    if (brk) s.gaps[g] = newline_indent(s.line_start_column(s.line_bounds(g).first));
  }
}

}  // namespace vantrel::format
