// Token layout: the authored tokens, their spelling and their comments,
// written with the whitespace of the regenerated candidate text. The two token
// sequences are aligned by comparison key; where they correspond the
// candidate's whitespace is taken, elsewhere conservative spacing keeps
// tokens apart or together as the author had them.
#include <algorithm>

#include "native/services/format/format_internal.h"
#include "sql/core/error.h"
#include "sql/core/tokenize.h"
#include "sql/tokens/unicode.h"

namespace vantrel::format {

namespace {

// Each side may skip up to 48 tokens, and 96 is the sum of both skips, so the search can reach any
// pair within those two limits. Raising one limit without the other leaves part of the reach
// unused.
constexpr std::size_t kMaxSkip = 48;
constexpr std::size_t kMaxDistance = 96;
const char* const kAlignFailure = "native formatter could not align its layout with authored tokens";

using Partners = std::vector<std::optional<std::size_t>>;
using Alignment = std::vector<std::optional<std::size_t>>;

bool one_of(std::string_view text, std::u32string_view set) {
  return text.size() == 1 && set.find(static_cast<char32_t>(text[0])) != std::u32string_view::npos;
}

// Gives each bracket the index of its counterpart, in both directions. The kind of bracket isn't
// compared, so a "]" closes whatever opener is on top of the stack; a bracket left without a
// counterpart keeps an empty entry.
Partners bracket_partners(const std::vector<LayoutToken>& tokens) {
  Partners out(tokens.size());
  std::vector<std::size_t> stack;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (one_of(tokens[i].text, U"([{")) {
      stack.push_back(i);
    } else if (one_of(tokens[i].text, U")]}") && !stack.empty()) {
      out[i] = stack.back();
      out[stack.back()] = i;
      stack.pop_back();
    }
  }
  return out;
}

struct Aligner {
  const std::vector<LayoutToken>& a;
  const std::vector<LayoutToken>& f;
  Partners pa, pf;
  Alignment a_to_f, f_to_a;

  // Equal keys are enough except for closing brackets, which must also agree on their openers. For
  // authored f((a)) against candidate f(a), the first authored ")" is refused because its opener
  // was skipped while the candidate's opener is already taken; the second ")" matches, since both
  // openers were recorded together.
  bool matches(std::size_t i, std::size_t j) const {
    if (a[i].key != f[j].key) return false;
    if (!one_of(a[i].text, U")]}")) return true;
    if (!pa[i] && !pf[j]) return true;
    if (!pa[i] || !pf[j]) return false;
    if (a_to_f[*pa[i]]) return *a_to_f[*pa[i]] == *pf[j];
    return !f_to_a[*pf[j]];
  }

  void record(std::size_t i, std::size_t j) {
    a_to_f[i] = j;
    f_to_a[j] = i;
  }

  // False when no pair within reach matches.
  bool align() {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < f.size()) {
      if (matches(i, j)) {
        record(i, j);
        ++i, ++j;
        continue;
      }
      bool found = false, done = false;
      // Looks for the nearest pair that matches again, by the total number d of tokens skipped on
      // both sides. Within one d, k counts the skipped authored tokens and starts at 0, so on a
      // tie skipping candidate tokens wins.
      for (std::size_t d = 1; d <= kMaxDistance && !found && !done; ++d) {
        for (std::size_t k = 0; k <= std::min(d, kMaxSkip); ++k) {
          if (d - k > kMaxSkip) continue;
          std::size_t ai = i + k, fj = j + d - k;
          bool a_out = ai >= a.size(), f_out = fj >= f.size();
          // Both sequences end within reach, so the remaining tokens simply stay unaligned and the
          // alignment still succeeds.
          if (a_out && f_out) {
            done = true;
            break;
          }
          if (a_out || f_out) continue;
          if (!matches(ai, fj)) continue;
          // After a skip, a "p:" key must be confirmed by the token after it, so that one
          // coincidental match doesn't shift the alignment. The check lapses when either side has
          // no following token.
          if (a[ai].key.starts_with("p:") && ai + 1 < a.size() && fj + 1 < f.size() &&
              a[ai + 1].key != f[fj + 1].key)
            continue;
          i = ai, j = fj;
          found = true;
          break;
        }
      }
      if (done) return true;
      if (!found) return false;
    }
    return true;
  }
};

// Spacing used when the candidate gives no guidance: tight around "::", "." and ":", tight after
// an opening and before a closing "(" or "[", and tight before "," and ";". For example x , y
// becomes x, y.
std::string default_spacing(const LayoutToken& a, const LayoutToken& b) {
  if (b.text == "::" || one_of(b.text, U",)].;:") || a.text == "::" || one_of(a.text, U"([.:")) return "";
  return " ";
}

bool is_word_char(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (c == '"' || c == '$' || c == '\'' || c == '@' || c == '_' || c == '`') return true;
  return c > 0x7F && varilex::unicode::is_alphanumeric_above_ascii(c);
}

bool is_operator_char(char32_t c) { return std::u32string_view(U"+-*/<>=!|&^%~:#?").find(c) != std::u32string_view::npos; }

// The run of blanks and tabs that starts the last line of `text`.
std::string indentation(std::string_view text) {
  std::size_t nl = text.rfind('\n');
  std::size_t from = nl == std::string_view::npos ? 0 : nl + 1;
  std::size_t to = from;
  while (to < text.size() && (text[to] == ' ' || text[to] == '\t')) ++to;
  return std::string(text.substr(from, to - from));
}

// True when the author's word is no keyword of the dialect but the candidate's tokenizer typed it
// as one and it was printed in capitals. The caller takes over the new case and records it in
// case_changes.
bool is_keyword_case_change(const LayoutToken& a, const LayoutToken& c) {
  return !a.is_dialect_keyword && a.is_plain_word && c.is_keyword_typed && a.text != c.text &&
         c.text == ascii_upper(c.text) && iequals(a.text, c.text);
}

}  // namespace

// Fails with a message if either text can't be tokenized or built into layout tokens, or if the
// alignment fails or pairs no token at all. On success the words come from the authored text,
// apart from keyword case.
Result<LaidOut, std::string> layout_authored_tokens(const Chars& authored, Tokens tokens,
                                                    const std::vector<SourceComment>& comments,
                                                    std::string_view candidate, const varilex::Dialect& dialect,
                                                    const KeptRanges& kept) {
  auto a_built = build_layout_tokens(authored, tokens, &dialect);
  if (!a_built.ok()) return make_err(std::move(a_built.error()));
  auto f_tokens = varilex::tokenize_sql(dialect, candidate);
  if (!f_tokens.ok()) return make_err(varilex::to_string(f_tokens.error()));
  Chars cand = to_chars(candidate);
  auto f_built = build_layout_tokens(cand, f_tokens.value(), nullptr);
  if (!f_built.ok()) return make_err(std::move(f_built.error()));
  const std::vector<LayoutToken>& A = a_built.value();
  const std::vector<LayoutToken>& F = f_built.value();

  Aligner al{A, F, bracket_partners(A), bracket_partners(F), Alignment(A.size()), Alignment(F.size())};
  if (!al.align()) return make_err(std::string(kAlignFailure));
  // Anchors are the authored tokens that have a partner. The aligner only moves forward, so both
  // the anchors and their partners strictly increase, which the gap arithmetic below relies on.
  std::vector<std::size_t> anchors;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (al.a_to_f[i]) anchors.push_back(i);
  if (anchors.empty()) return make_err(std::string(kAlignFailure));

  std::u32string_view cview(cand);
  auto gap = [&](std::size_t m, std::size_t n) {
    return to_utf8(cview.substr(F[m].end, F[n].start - F[m].end));
  };

  // sep[t] is the whitespace written before token t, so sep[0] stays empty.
  std::vector<std::string> sep(A.size());
  for (std::size_t t = 1; t <= anchors.front(); ++t) sep[t] = default_spacing(A[t - 1], A[t]);
  for (std::size_t x = 0; x + 1 < anchors.size(); ++x) {
    std::size_t p = anchors[x], q = anchors[x + 1];
    std::size_t cp = *al.a_to_f[p], cq = *al.a_to_f[q];
    std::vector<std::string> g;
    for (std::size_t m = cp; m < cq; ++m) g.push_back(gap(m, m + 1));
    std::string s;
    if (g.size() == 1) {
      s = g[0];
    } else {
      bool set = false;
      // The candidate has extra tokens between the two anchors, so several gaps must become one.
      // The last gap with a line feed wins; otherwise a single blank is used if at least one gap
      // was not empty.
      for (std::size_t k = g.size(); k-- > 0;)
        if (holds_line_feed(g[k])) {
          s = g[k];
          set = true;
          break;
        }
      if (!set)
        for (const std::string& e : g)
          if (!e.empty()) s = " ";
    }
    if (q == p + 1) {
      sep[q] = s;
      continue;
    }
    // The author has tokens here that the candidate lacks. Those strictly inside the stretch get
    // default spacing, while its first gap and the gap before the closing anchor can still borrow
    // from the candidate below.
    for (std::size_t t = p + 2; t + 1 <= q; ++t) sep[t] = default_spacing(A[t - 1], A[t]);
    if (default_spacing(A[p], A[p + 1]).empty())
      sep[p + 1] = "";
    else
      sep[p + 1] = cq > cp + 1 ? gap(cp, cp + 1) : " ";
    if (cq > cp + 1) {
      std::string found = gap(cq - 1, cq);
      // Searches backwards for a candidate token with the key of the token before the closing
      // anchor, and takes the whitespace that follows it. Without such a token, the gap directly
      // before the anchor's partner is used.
      for (std::size_t c = cq - 1; c >= cp + 1; --c)
        if (F[c].key == A[q - 1].key) {
          found = gap(c, c + 1);
          break;
        }
      if (default_spacing(A[q - 1], A[q]).empty() && !holds_line_feed(found)) found.clear();
      sep[q] = found;
    } else {
      sep[q] = holds_line_feed(s) ? s : default_spacing(A[q - 1], A[q]);
    }
  }
  std::size_t last = anchors.back();
  for (std::size_t t = last + 1; t < A.size(); ++t) sep[t] = default_spacing(A[t - 1], A[t]);
  if (last + 1 < A.size() && *al.a_to_f[last] + 1 < F.size() && !sep[last + 1].empty())
    sep[last + 1] = gap(*al.a_to_f[last], *al.a_to_f[last] + 1);

  // Corrects the chosen gaps against the authored text. Tokens that touched there and aren't
  // neighbours in the candidate stay joined, unless one is a bracket, comma or semicolon; a plain
  // word directly before "(" stays joined too, so count( isn't split.
  for (std::size_t t = 1; t < A.size(); ++t) {
    bool neighbours = al.a_to_f[t - 1] && al.a_to_f[t] && *al.a_to_f[t] == *al.a_to_f[t - 1] + 1;
    bool touching = A[t - 1].end == A[t].start && !neighbours;
    bool kept = touching && ((!one_of(A[t - 1].text, U"()[],;") && !one_of(A[t].text, U"()[],;")) ||
                             (A[t - 1].is_plain_word && A[t].text == "("));
    if (kept) {
      sep[t].clear();
    } else if (A[t - 1].text == "(" || A[t].text == ")") {
      // Tokens the author separated must not fuse into one. Two minus signs written as - - would
      // otherwise become --, which starts a comment, and two adjacent words would read as one.
      if (!holds_line_feed(sep[t])) sep[t].clear();
    } else if (A[t - 1].end != A[t].start && sep[t].empty() && A[t - 1].end > 0 && A[t].start < authored.size()) {
      char32_t x = authored[A[t - 1].end - 1], y = authored[A[t].start];
      if ((is_word_char(x) && is_word_char(y)) || (is_operator_char(x) && is_operator_char(y))) sep[t] = " ";
    }
  }

  // Inside a kept range every gap is the authored one, comments and all.
  std::vector<bool> verbatim(A.size());
  std::u32string_view aview(authored);
  // The gap before the first token of a range isn't part of it, hence first + 1. That token's own
  // spelling is still kept, because the output loop also looks at verbatim[t + 1].
  for (const KeptRange& r : kept)
    for (std::size_t t = r.first + 1; t <= r.last && t < A.size(); ++t) {
      verbatim[t] = true;
      sep[t] = to_utf8(aview.substr(A[t - 1].end, A[t].start - A[t - 1].end));
    }
  // A comment in such a gap is already part of the copied text; attaching it to a token as well
  // would print it twice.
  auto inside_kept = [&](const SourceComment& c) {
    auto next = std::partition_point(A.begin(), A.end(), [&](const LayoutToken& t) { return t.start < c.end; });
    return next != A.end() && verbatim[static_cast<std::size_t>(next - A.begin())];
  };

  // Comments: trailing on the token before them unless alone on their line.
  std::vector<std::vector<const SourceComment*>> leading(A.size()), trailing(A.size());
  for (const SourceComment& c : comments) {
    if (inside_kept(c)) continue;
    auto next_it = std::partition_point(A.begin(), A.end(), [&](const LayoutToken& t) { return t.start < c.end; });
    auto prev_it = std::partition_point(A.begin(), A.end(), [&](const LayoutToken& t) { return t.end <= c.start; });
    std::optional<std::size_t> next, prev;
    if (next_it != A.end()) next = static_cast<std::size_t>(next_it - A.begin());
    if (prev_it != A.begin()) prev = static_cast<std::size_t>(prev_it - A.begin()) - 1;
    // A comment alone on its line leads the next token. Without a next token it trails the
    // previous one, and without a previous token it leads the next one, so comments at both ends
    // of the text survive.
    if (prev && (!next || !c.own_line))
      trailing[*prev].push_back(&c);
    else if (next)
      leading[*next].push_back(&c);
  }

  std::set<std::size_t> literal_breaks = adjacent_string_literal_breaks(authored, tokens);
  LaidOut result;
  std::string& out = result.text;
  out.reserve(authored.size() + authored.size() / 4);
  for (std::size_t t = 0; t < A.size(); ++t) {
    std::string s = sep[t];
    // A kept range has no comments of its own attached: its gaps hold them.
    bool as_written = verbatim[t] || (t + 1 < A.size() && verbatim[t + 1]);
    // A break between adjacent string literals has to survive even if the candidate joined them on
    // one line, so the token moves to a new line with the current indentation.
    if (!verbatim[t] && literal_breaks.contains(t) && !holds_line_feed(s)) s = "\n" + indentation(out);
    if (leading[t].empty()) {
      out += s;
    } else if (t == 0 || holds_line_feed(s)) {
      out += s;
      std::string indent = indentation(out);
      for (const SourceComment* c : leading[t]) out += c->text + "\n" + indent;
    } else {
      // The token would have stayed on the current line, but its comment stood alone. The blank
      // gap is dropped; the comments and then the token each start a new line at the current
      // indentation.
      std::string indent = indentation(out);
      for (const SourceComment* c : leading[t]) out += "\n" + indent + c->text;
      out += "\n" + indent;
    }
    if (as_written) {
      out += A[t].text;
    } else if (al.a_to_f[t]) {
      const LayoutToken& c = F[*al.a_to_f[t]];
      if (is_keyword_case_change(A[t], c)) {
        result.case_changes[t] = KeywordCaseChange{c.text, c.is_keyword_typed};
        out += c.text;
      } else if (A[t].is_dialect_keyword && iequals(c.text, A[t].text)) {
        out += c.text;
      } else {
        out += A[t].text;
      }
    } else {
      out += A[t].is_dialect_keyword ? ascii_upper(A[t].text) : A[t].text;
    }
    for (std::size_t k = 0; k < trailing[t].size(); ++k) {
      const SourceComment* c = trailing[t][k];
      out += " ";
      out += c->text;
      if (!c->is_line) continue;
      bool last_one = k + 1 == trailing[t].size();
      // A line comment would swallow whatever follows it on the same line. The line feed is left
      // out only when the next token's gap already begins with one, which avoids an empty line.
      if (last_one && t + 1 < A.size() && sep[t + 1].starts_with('\n')) continue;
      out += "\n";
    }
  }
  return result;
}

}  // namespace vantrel::format
