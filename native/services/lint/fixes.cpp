/*
 * Turns a finding's place into one text edit. Each public function maps the place to token
 * indexes, checks the tokens around it, and hands a range of character positions plus its new text
 * to make_fix. Ranges are cut at token spans, so blanks and neighbouring commas are taken or left
 * by choice of the boundary. No state is kept between calls and the text is not changed here;
 * keep_proven_fixes later parses the statement with the edits applied and may withdraw them.
 */
#include "native/services/lint/fixes.h"

namespace vantrel::lint {
namespace {

LintFix make_fix(std::uint64_t start, std::uint64_t end, std::string replacement) {
  return LintFix{start, end, std::move(replacement)};
}

std::optional<std::size_t> previous_code_token(Tokens tokens, std::size_t i) { return previous_non_blank(tokens, i); }

// Covers the one-byte spaces only: the blank and the run from tab to carriage return. The longer
// ones are matched by their bytes in trim_white.
bool is_unicode_space_byte(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Trims ASCII white space and the common multi-byte spaces (U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
std::string_view trim_white(std::string_view s) {
  // Gives the byte width of the space that opens the text, or 0 when there is none, so the result
  // also serves as the loop condition below.
  auto lead = [](std::string_view t) -> std::size_t {
    if (t.empty()) return 0;
    auto c = static_cast<unsigned char>(t[0]);
    if (is_unicode_space_byte(c)) return 1;
    if (t.size() >= 2 && c == 0xC2 && (static_cast<unsigned char>(t[1]) == 0x85 || static_cast<unsigned char>(t[1]) == 0xA0))
      return 2;
    if (t.size() >= 3) {
      auto b = static_cast<unsigned char>(t[1]), d = static_cast<unsigned char>(t[2]);
      if (c == 0xE1 && b == 0x9A && d == 0x80) return 3;
      // Needs no lower bound on the third byte: UTF-8 continuation bytes begin at 0x80, so up to
      // 0x8A is U+2000 to U+200A.
      if (c == 0xE2 && b == 0x80 && (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF)) return 3;
      if (c == 0xE2 && b == 0x81 && d == 0x9F) return 3;
      if (c == 0xE3 && b == 0x80 && d == 0x80) return 3;
    }
    return 0;
  };
  auto trail = [&](std::string_view t) -> std::size_t {
    // A suffix counts only when one space fills it whole. For a text ending in C2 A0, width 1 sees
    // A0 alone and fails, width 2 matches, and no character is cut in half.
    for (std::size_t w : {1u, 2u, 3u})
      if (t.size() >= w && lead(t.substr(t.size() - w)) == w) return w;
    return 0;
  };
  while (std::size_t w = lead(s)) s.remove_prefix(w);
  while (std::size_t w = trail(s)) s.remove_suffix(w);
  return s;
}

}  // namespace

// x = NULL becomes x IS NULL. A NULL wrapped in parentheses is rewritten
// through its closing parenthesis (x = (NULL) becomes x IS NULL), since
// IS (NULL) is refused by several engines.
std::optional<LintFix> fix_null_comparison(const LintText& text, const Site& finding) {
  Tokens tokens = text.tokens();
  auto t = text.token_at(finding);
  if (!t || *t + 1 >= tokens.size()) return std::nullopt;
  // Counts the parentheses opened right after the operator. In x = ((NULL)) the operator is token
  // 1, k is 2 and NULL is token 4.
  std::size_t k = 0;
  while (*t + 1 + k < tokens.size() && tokens[*t + 1 + k].token_type == TokenType::LParen) ++k;
  std::size_t null_at = *t + 1 + k;
  if (null_at >= tokens.size() || tokens[null_at].token_type != TokenType::Null) return std::nullopt;
  // The same number of closers must follow NULL directly, so x = (NULL + 1) is refused. A further
  // closer belongs to an outer bracket and stays untouched.
  for (std::size_t j = 1; j <= k; ++j)
    if (null_at + j >= tokens.size() || tokens[null_at + j].token_type != TokenType::RParen) return std::nullopt;
  const char* replacement = nullptr;
  if (tokens[*t].token_type == TokenType::Eq) replacement = "IS";
  if (tokens[*t].token_type == TokenType::Neq) replacement = "IS NOT";
  if (replacement == nullptr) return std::nullopt;
  // Without parentheses only the operator is replaced; NULL and the spacing before it stay as
  // written.
  if (k == 0) return make_fix(finding.start, finding.end, replacement);
  std::uint64_t end = tokens[null_at + k].span.end();
  auto range = text.slice(finding.start, end);
  if (!range || contains_comment_marker(*range)) return std::nullopt;
  return make_fix(finding.start, end, std::string(replacement) + " NULL");
}

// A comma of a FROM list that holds no join becomes CROSS JOIN. Next to a
// join the comma binds more loosely (a, b FULL JOIN c reads b FULL JOIN c
// first), so such a list is left to its author.
std::optional<LintFix> fix_comma_join(const LintText& text, const Site& finding, const CommaList& list) {
  Tokens tokens = text.tokens();
  auto c = text.token_at(finding);
  if (!c || *c == 0 || list.has_join) return std::nullopt;
  auto n = next_non_blank(tokens, *c);
  // Keeps the replaced range from running backwards.
  if (!n || tokens[*n].span.start() < tokens[*c].span.start()) return std::nullopt;
  auto gap = text.slice(tokens[*c].span.start(), tokens[*n].span.start());
  if (!gap || contains_comment_marker(*gap)) return std::nullopt;
  // The blanks after the comma go with it, since the replacement brings its own: "a, b" becomes "a
  // CROSS JOIN b".
  return make_fix(tokens[*c].span.start(), tokens[*n].span.start(), " CROSS JOIN ");
}

// Rewrites a bare JOIN to CROSS JOIN, provided no qualifier stands before it and no condition
// follows.
std::optional<LintFix> fix_join_without_condition(const LintText& text, const Site& finding) {
  Tokens tokens = text.tokens();
  auto j = text.token_at(finding);
  if (!j) return std::nullopt;
  const auto& depths = text.depths();
  // Putting CROSS JOIN after a qualifier would give text such as LEFT CROSS JOIN. One token back
  // is enough, as LEFT OUTER JOIN is caught by OUTER.
  if (auto p = previous_code_token(tokens, *j); p && !tokens[*p].text.empty()) {
    std::string up = ascii_upper(tokens[*p].text);
    for (std::string_view q : {"LEFT", "FULL", "ASOF", "SEMI", "ANTI", "NATURAL", "INNER", "RIGHT", "OUTER", "CROSS"})
      if (up == q) return std::nullopt;
  }
  std::size_t seg_end = tokens.size();
  // At the join's own depth whole brackets are stepped over, so a WHERE inside a joined subquery
  // does not end the segment.
  for (std::size_t i = *j + 1; i < tokens.size(); i = depths[i] == depths[*j] ? text.step_over(i) : i + 1)
    if (depths[i] == depths[*j] && is_clause_keyword(tokens[i].token_type)) {
      seg_end = i;
      break;
    }
  // This scan does enter brackets: an ON or USING inside a joined subquery also refuses the fix,
  // which errs on the side of offering none.
  for (std::size_t i = *j + 1; i < seg_end; ++i)
    if (tokens[i].token_type == TokenType::On || tokens[i].token_type == TokenType::Using) return std::nullopt;
  return make_fix(finding.start, finding.end, "CROSS JOIN");
}

// Deletes one CTE with the comma or WITH that would be left dangling. The name's index must be
// valid, because its token is read before any bound check.
std::optional<LintFix> remove_cte_fix(const LintText& text, std::size_t t) {
  Tokens tokens = text.tokens();
  if ((tokens[t].text.size() >= 2 && tokens[t].text.starts_with("__")) || t + 1 >= tokens.size()) return std::nullopt;
  auto as = next_non_blank(tokens, t);
  // Only the plain form name AS ( is accepted; a column list after the name or a word between AS
  // and the parenthesis refuses.
  if (!as || tokens[*as].token_type != TokenType::As || *as + 1 >= tokens.size()) return std::nullopt;
  auto open = next_non_blank(tokens, *as);
  if (!open || tokens[*open].token_type != TokenType::LParen) return std::nullopt;
  auto close = text.matching_rparen(*open);
  if (!close || *close == *open + 1) return std::nullopt;
  auto first = next_non_blank(tokens, *open);
  if (!first || *first >= *close ||
      (tokens[*first].token_type != TokenType::Select && tokens[*first].token_type != TokenType::With))
    return std::nullopt;
  // A CTE that writes has an effect even when nobody reads it. Words are compared at any depth,
  // whatever their token type.
  for (std::size_t i = *open + 1; i < *close; ++i) {
    std::string up = ascii_upper(tokens[i].text);
    if (up == "MERGE" || up == "INSERT" || up == "UPDATE" || up == "DELETE") return std::nullopt;
  }
  auto prev = previous_code_token(tokens, t);
  if (!prev || *close + 1 >= tokens.size()) return std::nullopt;
  auto n = next_non_blank(tokens, *close);
  if (!n) return std::nullopt;
  std::uint64_t start = 0, end = 0;
  // With a later CTE, the cut runs from this name to the next: in "WITH a AS (SELECT 1), b AS" it
  // is 5 to 22, leaving "WITH b AS". The last of several takes the comma before it instead, and a
  // sole CTE takes the WITH.
  if (tokens[*n].token_type == TokenType::Comma) {
    auto m = next_non_blank(tokens, *n);
    if (!m) return std::nullopt;
    start = tokens[t].span.start();
    end = tokens[*m].span.start();
  } else if (tokens[*prev].token_type == TokenType::Comma) {
    start = tokens[*prev].span.start();
    end = tokens[*close].span.end();
  } else if (tokens[*prev].token_type == TokenType::With) {
    start = tokens[*prev].span.start();
    end = tokens[*n].span.start();
  } else {
    // A sole CTE after WITH RECURSIVE ends here, as the token before its name is neither a comma
    // nor WITH.
    return std::nullopt;
  }
  auto range = text.slice(start, end);
  if (!range || contains_comment_marker(*range)) return std::nullopt;
  return make_fix(start, end, "");
}

// DISTINCT(a) becomes DISTINCT a. Parentheses around a list are a row value
// (COUNT(DISTINCT (x, y)) counts pairs, SELECT DISTINCT (x, y) gives one
// column): they stay.
std::optional<LintFix> fix_distinct_parentheses(const LintText& text, std::uint64_t start, std::uint64_t end) {
  auto range = text.slice(start, end);
  if (!range || contains_comment_marker(*range)) return std::nullopt;
  if (auto first = text.first_token_starting_at(start)) {
    auto open = next_non_blank(text.tokens(), *first);
    if (!open || text.tokens()[*open].token_type != TokenType::LParen) return std::nullopt;
    // Nested brackets are stepped over, so DISTINCT(f(a, b)) is still rewritten while DISTINCT (x,
    // y) is not.
    for (std::size_t i = *open + 1; i < text.closer(*open); i = text.step_over(i))
      if (text.tokens()[i].token_type == TokenType::Comma) return std::nullopt;
  }
  // Only the outermost pair goes: for "DISTINCT(a)" the positions are 8 and 10, which leaves one
  // character, a.
  std::size_t open = range->find('(');
  std::size_t close = range->rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close <= open) return std::nullopt;
  return make_fix(start, end, "DISTINCT " + std::string(range->substr(open + 1, close - open - 1)));
}

// Replaces the CASE by its condition. COALESCE is needed because a NULL condition takes the ELSE
// branch. The branch values are not looked at here, so the finding must already stand for THEN
// TRUE ELSE FALSE.
std::optional<LintFix> fix_boolean_case(const LintText& text, const Site& finding) {
  Tokens tokens = text.tokens();
  auto c = text.token_at(finding);
  if (!c)
    if (auto first = text.first_token_starting_at(finding.start))
      for (std::size_t i = *first; i < tokens.size() && tokens[i].span.start() == finding.start && !c; ++i)
        if (tokens[i].token_type == TokenType::Case) c = i;
  if (!c) return std::nullopt;
  // The closing token ends where the finding ends; tokens ending there start
  // before that end, so the search stops at the first token starting past it.
  std::optional<std::size_t> close;
  for (std::size_t i = *c; i < tokens.size() && !close && tokens[i].span.start() <= finding.end; ++i)
    if (tokens[i].span.end() == finding.end) close = i;
  if (!close || finding.end < finding.start) return std::nullopt;
  auto range = text.slice(finding.start, finding.end);
  if (!range || contains_comment_marker(*range)) return std::nullopt;
  // Counts cover nested CASE expressions too, so one inside the condition or a branch makes the
  // counts exceed one and refuses the fix.
  std::size_t whens = 0, thens = 0, elses = 0;
  std::optional<std::size_t> w, th;
  for (std::size_t i = *c; i <= *close; ++i) {
    TokenType t = tokens[i].token_type;
    if (t == TokenType::When) {
      ++whens;
      if (!w) w = i;
    }
    if (t == TokenType::Then) {
      ++thens;
      // Taken only after a WHEN, so the condition's slice runs forward.
      if (w && !th) th = i;
    }
    if (t == TokenType::Else) ++elses;
  }
  if (whens != 1 || thens != 1 || elses != 1 || !w || !th) return std::nullopt;
  auto condition = text.slice(tokens[*w].span.end(), tokens[*th].span.start());
  if (!condition) return std::nullopt;
  std::string_view trimmed = trim_white(*condition);
  if (trimmed.empty()) return std::nullopt;
  return make_fix(finding.start, finding.end, "COALESCE(" + std::string(trimmed) + ", FALSE)");
}

}  // namespace vantrel::lint
