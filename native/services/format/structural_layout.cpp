// The structural pass of the printed layout: DECODE pairs, parenthesised
// AND/OR, VALUES rows, blank lines between CTEs and clause keywords joined
// with a one-line body. Each convention runs over the whole stream in turn.
#include <algorithm>

#include "native/services/format/format_internal.h"
#include "native/services/format/printed_layout.h"
#include "sql/tokens/unicode.h"

namespace vantrel::format {

namespace {


// Joins each result to its search value when the argument list is broken after the bracket. The
// count leaves out the first argument: in DECODE(x, a, 1, b, 2, c) the values a, 1, b, 2, c count
// 0 to 4, so 1 and 2 are joined while a default such as c keeps its gap.
void decode_pairs(LayoutStream& s) {
  std::size_t n = s.size();
  for (std::size_t d = 0; d + 1 < n; ++d) {
    if (!s.is(d, "DECODE") || s.texts[d + 1] != "(" || (d > 0 && s.texts[d - 1] == ".")) continue;
    if (!s.partners[d + 1] || !holds_line_feed(s.gaps[d + 2])) continue;
    std::size_t c = *s.partners[d + 1];
    std::size_t count = 0;
    for (std::size_t i = d + 3; i < c; ++i) {
      if (s.depths[i] != s.depths[d + 1] + 1 || s.texts[i - 1] != ",") continue;
      if (count++ % 2 == 1) s.replace_blank_gap(i, " ");
    }
  }
}

// Pulls an operator up to the line of its opening bracket if nothing since that bracket has broken
// the line. Going left to right matters: once the first AND in a bracket is joined, the next one
// sees no break before it and can join too.
void parenthesised_operators(LayoutStream& s) {
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (!(s.is(i, "AND") || s.is(i, "OR")) || !holds_line_feed(s.gaps[i]) || !is_blank_text(s.gaps[i])) continue;
    for (std::size_t b = i; b-- > 0;) {
      if (s.depths[b] >= s.depths[i]) continue;
      if (s.texts[b] == "(" && !s.gaps_have_line_break(b, i - 1)) s.gaps[i] = " ";
      break;
    }
  }
}

// Leaves a VALUES list alone when it stands on one line that fits the width; otherwise each row
// goes on a line two columns in from the base.
void values_rows(LayoutStream& s, std::uint64_t width) {
  for (std::size_t v = 0; v < s.size(); ++v) {
    if (!s.is(v, "VALUES")) continue;
    auto rows = s.values_rows(v);
    if (rows.empty()) continue;
    std::size_t z = rows.back().second;
    auto [f, l] = s.line_bounds(v);
    if (!s.gaps_have_line_break(v, z)) {
      auto m = s.measure_line(f, l);
      if (m && m->ends.back() <= width) continue;
    }
    std::uint64_t base = s.line_start_column(f);
    if (holds_line_feed(s.gaps[v])) {
      // With VALUES on its own line at column 4, rows go to column 6. With VALUES right after a
      // bracket on a line starting at column 4, VALUES goes to 6, the closing bracket to 4 and
      // rows to 8.
      base = s.line_start_column(v);
    } else if (v > 0 && s.texts[v - 1] == "(" && s.partners[v - 1]) {
      s.replace_blank_gap(v, newline_indent(base + 2));
      s.replace_blank_gap(*s.partners[v - 1], newline_indent(base));
      base += 2;
    }
    for (auto [o, c] : rows) s.replace_blank_gap(o, newline_indent(base + 2));
  }
}

std::string trim_end(std::string_view text) {
  std::size_t e = text.size();
  while (e > 0 && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
  return std::string(text.substr(0, e));
}

// Keeps what stands before the first line feed, such as a trailing comment, then writes one empty
// line, the indent and whatever non-blank text followed. Blank lines already at that break are
// swallowed, so running it again adds none.
void blank_line_before(LayoutStream& s, std::size_t i, std::uint64_t base) {
  std::string_view x(s.gaps[i]);
  std::size_t d = x.find('\n');
  std::string before = trim_end(x.substr(0, d == std::string_view::npos ? x.size() : d));
  std::string_view rest;
  if (d != std::string_view::npos) {
    rest = x.substr(d + 1);
    std::size_t k = 0;
    while (k < rest.size() && (rest[k] == ' ' || rest[k] == '\t' || rest[k] == '\r' || rest[k] == '\n')) ++k;
    rest = rest.substr(k);
  }
  s.gaps[i] = before + "\n\n" + std::string(base, ' ') + std::string(rest);
}

bool is_lint_placeholder(std::string_view text) {
  return text.size() >= 11 && ascii_upper(text.substr(0, 11)) == "__VNT_LINT_";
}

bool is_name_kind(varilex::TokenType k) {
  return k == varilex::TokenType::Identifier || k == varilex::TokenType::QuotedIdentifier ||
         k == varilex::TokenType::Var;
}

void cte_blank_lines(LayoutStream& s) {
  std::size_t n = s.size();
  for (std::size_t w = 0; w < n; ++w) {
    if (s.kinds[w] != varilex::TokenType::With) continue;
    std::uint64_t base = s.line_start_column(s.line_bounds(w).first);
    std::size_t k = w + 1;
    if (k < n && s.is(k, "RECURSIVE")) ++k;
    while (k < n) {
      std::size_t after;
      // A placeholder followed by a bracket or AS is only the name of a CTE; otherwise it stands
      // for a whole entry and has no body to skip.
      bool macro = is_lint_placeholder(s.texts[k]) && !(k + 1 < n && (s.texts[k + 1] == "(" || s.is(k + 1, "AS")));
      if (macro) {
        after = k + 1;
      } else {
        if (!is_name_kind(s.kinds[k]) && !is_word_text(s.texts[k])) break;
        after = k + 1;
        if (after < n && s.texts[after] == "(" && s.partners[after]) after = *s.partners[after] + 1;
        if (after >= n || !s.is(after, "AS")) break;
        std::size_t i = after + 1;
        if (i < n && s.is(i, "NOT")) ++i;
        if (i < n && s.is(i, "MATERIALIZED")) ++i;
        if (i >= n || s.texts[i] != "(" || !s.partners[i]) break;
        after = *s.partners[i] + 1;
      }
      if (after >= n || s.texts[after] == ")" || s.texts[after] == ";") break;
      if (s.texts[after] == ",") {
        if (after + 1 >= n) break;
        blank_line_before(s, after + 1, base);
        k = after + 1;
        continue;
      }
      // No comma follows, so this is the statement after the last CTE; it gets a blank line too
      // and the list ends.
      blank_line_before(s, after, base);
      break;
    }
  }
}

// Modifiers, numbers and deeper tokens do not count, so a line holding just SELECT DISTINCT or
// SELECT TOP 10 is still treated as a bare keyword line.
bool is_select_item(const LayoutStream& s, std::size_t sel, std::size_t t) {
  static constexpr std::string_view kModifiers[] = {"ON",   "AS",    "ALL",    "TOP",     "WITH",
                                                    "TIES", "VALUE", "STRUCT", "PERCENT", "DISTINCT"};
  for (std::string_view m : kModifiers)
    if (s.is(t, m)) return false;
  if (s.kinds[t] == varilex::TokenType::Number) return false;
  if (s.texts[t] == "(" || s.texts[t] == ")" || s.texts[t] == ",") return false;
  return s.depths[t] <= s.depths[sel];
}

void clause_keyword_joins(LayoutStream& s, std::uint64_t width) {
  std::size_t n = s.size();
  for (std::size_t v = 0; v < n; ++v) {
    bool select = s.is(v, "SELECT");
    if (!(select || s.is(v, "WHERE") || s.is(v, "QUALIFY") || s.is(v, "HAVING"))) continue;
    auto [f, l] = s.line_bounds(v);
    if (v != f || l + 1 >= n) continue;
    if (select) {
      bool items = false;
      for (std::size_t t = v + 1; t <= l; ++t) items = items || is_select_item(s, v, t);
      if (items) continue;
    } else if (v != l) {
      continue;
    }
    std::size_t u = l + 1;
    if (!is_blank_text(s.gaps[u])) continue;
    std::uint64_t column = s.line_start_column(v);
    // The body must be indented deeper than the keyword, and the line after it must not be, or the
    // body would span several lines.
    if (column >= s.line_start_column(u)) continue;
    auto [u2, b] = s.line_bounds(u);
    (void)u2;
    if (b + 1 < n && s.line_start_column(b + 1) > column) continue;
    bool ok = true;
    // A comment in a gap or a line feed inside a token blocks the join.
    for (std::size_t g = u + 1; g <= b; ++g) ok = ok && is_blank_text(s.gaps[g]);
    for (std::size_t t = v; t <= b; ++t) ok = ok && !holds_line_feed(s.texts[t]);
    if (!ok) continue;
    if (!select) {
      // The lowest depth in the body marks its top level. An AND or OR there keeps the body on its
      // own line, while one inside brackets or belonging to BETWEEN does not.
      std::uint32_t md = s.depths[u];
      for (std::size_t t = u; t <= b; ++t) md = std::min(md, s.depths[t]);
      bool top_operator = false;
      for (std::size_t t = u; t <= b; ++t)
        if (s.depths[t] == md && (s.is(t, "OR") || (s.is(t, "AND") && !s.is_between_and(t)))) top_operator = true;
      if (top_operator) continue;
    }
    // Adds up the line as it would be after the join: WHERE at column 2 with the body "a = 1"
    // gives 2 + 5 + 1 + 5 = 13. Text after the body up to the line feed counts as well, so a
    // trailing comment can prevent the join.
    std::uint64_t joined = column;
    for (std::size_t t = v; t <= b; ++t) {
      if (t > v) joined += t == u ? 1 : char_count(s.gaps[t]);
      joined += s.token_width(t);
    }
    std::string_view tail(s.gaps[b + 1]);
    if (std::size_t nl = tail.find('\n'); nl != std::string_view::npos) tail = tail.substr(0, nl);
    joined += char_count(tail);
    if (joined <= width) s.gaps[u] = " ";
  }
}

}  // namespace

// Each pass reads the line breaks left by the ones before it. The clause join comes last because
// it measures bodies whose operators and rows must already be in place.
void apply_structural_layout(LayoutStream& stream, std::uint64_t width) {
  decode_pairs(stream);
  parenthesised_operators(stream);
  values_rows(stream, width);
  cte_blank_lines(stream);
  clause_keyword_joins(stream, width);
}

}  // namespace vantrel::format
