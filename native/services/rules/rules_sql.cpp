/*
 * Prepares a model's SQL for the parser and parses it. Preparation overwrites characters in a copy
 * of the text without changing its length, so an offset or line in the prepared text is the same
 * one in the input. The passes step over comments and quoted spans with the shared scanner and
 * stop at a span that does not end, leaving the rest as it was. Parsing tries the dialect's own
 * parser first, then generic SQL on a text rewritten in the same length-keeping way.
 */
#include "native/services/rules/rules_sql.h"

#include "native/services/rules/rules_dialect.h"
#include "native/services/text_scan/paren_scan.h"
#include "sql/core/guard_options.h"
#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"
#include "sql/parser/core/trailing_comma_entry.h"
#include "sql/support/ascii.h"

namespace vantrel::rules {

namespace {

using ascii::iequals;
using text_scan::NonCodeSpan;
using text_scan::ScanFlags;

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Returns t.size() when nothing but white space is left, so callers must test the bound before
// they read the character.
std::size_t skip_space(std::string_view t, std::size_t p) {
  while (p < t.size() && ascii_space(t[p])) ++p;
  return p;
}

// The last character before `p` that is not white space, if any.
std::optional<std::size_t> previous_non_space(std::string_view t, std::size_t p) {
  while (p > 0) {
    --p;
    if (!ascii_space(t[p])) return p;
  }
  return std::nullopt;
}

// Blanks [from, to] except line breaks, so that no position moves.
void blank(std::string& out, std::size_t from, std::size_t to) {
  // `to` is inclusive: callers pass the position of a closing parenthesis as it is, but one less
  // than the end of a word. Keeping the line breaks keeps line numbers right.
  for (std::size_t k = from; k <= to && k < out.size(); ++k)
    if (out[k] != '\n' && out[k] != '\r') out[k] = ' ';
}

void join_table_function_calls(std::string& out, const ScanFlags& f) {
  // A view of the text being edited. It stays valid because the edits replace single characters
  // and never resize the string.
  std::string_view t = out;
  for (std::size_t p = 0; p + 11 <= t.size();) {
    NonCodeSpan span = text_scan::scan_non_code_end(t, p, f);
    if (span.tag == NonCodeSpan::Tag::Unterminated) return;
    if (span.tag == NonCodeSpan::Tag::Ends) {
      p = span.end;
      continue;
    }
    if (!iequals(t.substr(p, 11), "__table_fn(")) {
      ++p;
      continue;
    }
    // Position p + 10 is the opening parenthesis, the last of the 11 characters just matched.
    auto close = text_scan::find_closing_paren(t, p + 10, f);
    if (close.tag != text_scan::ClosingParen::Tag::Found) return;
    std::size_t q = skip_space(t, close.pos + 1);
    if (q < t.size() && t[q] == '(') {
      // In __table_fn('f')(a) the first list closes at 14 and the second opens at 15. They become
      // a comma and a space, giving __table_fn('f', a) in the same 18 characters.
      out[close.pos] = ',';
      out[q] = ' ';
    }
    p = q + 1;
  }
}

void rewrite_snowflake(std::string& out, const ScanFlags& f) {
  const std::string t = out;  // every test reads the text before this pass
  static constexpr std::string_view kClauses[] = {"FROM", "WHERE", "GROUP", "HAVING", "QUALIFY", "ORDER", "LIMIT"};
  static constexpr std::string_view kLambdaTypes[] = {"int", "float", "double", "string", "boolean", "varchar",
                                                      "integer"};
  for (std::size_t p = 0; p < t.size();) {
    NonCodeSpan span = text_scan::scan_non_code_end(t, p, f);
    if (span.tag == NonCodeSpan::Tag::Unterminated) return;
    if (span.tag == NonCodeSpan::Tag::Ends) {
      p = span.end;
      continue;
    }
    if (t[p] == ',') {
      std::size_t q = skip_space(t, p + 1);
      for (std::string_view word : kClauses) {
        if (q + word.size() > t.size() || !iequals(std::string_view(t).substr(q, word.size()), word)) continue;
        // The clause word must end here: in "a, FROM t" the comma is blanked, but in "a, order_id"
        // ORDER is followed by an underscore and the comma stays. No clause word is a prefix of
        // another, so the search can stop at the first match.
        if (q + word.size() == t.size() || !word_char(t[q + word.size()])) out[p] = ' ';
        break;
      }
      ++p;
      continue;
    }
    if (!ascii_letter(t[p])) {
      ++p;
      continue;
    }
    std::size_t e = p;
    while (e < t.size() && word_char(t[e])) ++e;
    std::string_view w = std::string_view(t).substr(p, e - p);
    std::size_t g = skip_space(t, e);
    // The last character before the word that is not a space (npos: none).
    const std::size_t before = p > 0 ? previous_non_space(t, p).value_or(std::string::npos) : std::string::npos;
    const bool has_before = before != std::string::npos;
    // Matches a cast target such as CAST(x AS ARRAY(INT)). `before` is the S of AS, and the
    // character ahead of the A must not be a letter or digit, so that a name like "alias" is not
    // taken for the keyword.
    if (iequals(w, "ARRAY") && has_before && before >= 1 && iequals(std::string_view(t).substr(before - 1, 2), "AS") &&
        (before < 2 || !(ascii_letter(t[before - 2]) || (t[before - 2] >= '0' && t[before - 2] <= '9'))) &&
        g < t.size() && t[g] == '(') {
      auto close = text_scan::find_closing_paren(t, g, f);
      if (close.tag == text_scan::ClosingParen::Tag::Found) {
        // ARRAY has five letters, so TEXT is padded with a space to keep the length; the element
        // type in parentheses is then blanked.
        out.replace(p, 5, "TEXT ");
        blank(out, g, close.pos);
        p = close.pos + 1;
        continue;
      }
    }
    // The star must stand directly before the word, apart from white space. "* EXCLUDE (a, b)" is
    // left as the star and blanks.
    if (iequals(w, "EXCLUDE") && has_before && t[before] == '*' && g < t.size() && t[g] == '(') {
      auto close = text_scan::find_closing_paren(t, g, f);
      if (close.tag == text_scan::ClosingParen::Tag::Found) {
        blank(out, p, close.pos);
        p = close.pos + 1;
        continue;
      }
    }
    // In "x int -> x + 1" the word before the arrow is a type and a name stands ahead of it, so
    // "int" is blanked. In "x -> x + 1" the word is not a listed type and stays.
    if (g + 1 < t.size() && t[g] == '-' && t[g + 1] == '>' && has_before && word_char(t[before])) {
      for (std::string_view type : kLambdaTypes)
        if (iequals(w, type)) blank(out, p, e - 1);
    }
    p = e;
  }
}

// The generic retry: a:b becomes a.b and -> becomes ", " outside comments
// and quoted spans.
std::string generic_fallback_text(std::string_view sql) {
  std::string out(sql);
  ScanFlags f = scan_flags_of(kBacktickQuotes);
  for (std::size_t i = 0; i < sql.size();) {
    NonCodeSpan span = text_scan::scan_non_code_end(sql, i, f);
    if (span.tag == NonCodeSpan::Tag::Unterminated) break;
    if (span.tag == NonCodeSpan::Tag::Ends) {
      i = span.end;
      continue;
    }
    // The tests on both neighbours leave the colons of a cast alone: x::int is unchanged, while
    // a:b becomes a.b.
    if (sql[i] == ':' && (i == 0 || sql[i - 1] != ':') && (i + 1 >= sql.size() || sql[i + 1] != ':')) {
      out[i] = '.';
    } else if (sql[i] == '-' && i + 1 < sql.size() && sql[i + 1] == '>') {
      out[i] = ',';
      out[i + 1] = ' ';
      i += 2;
      continue;
    }
    ++i;
  }
  return out;
}

Result<std::vector<varilex::Expression>, RulesParseError> parse_in(std::string_view sql, varilex::DialectType type) {
  // Starts from the dialect's default limits and replaces the parser depth alone.
  varilex::ComplexityGuardOptions limits = varilex::ComplexityGuardOptions::defaults_for(type);
  limits.max_parser_depth = kRulesNestingLimit;
  auto parsed = varilex::parse_sql_accepting_trailing_commas(varilex::dialect_from_type(type), sql, limits);
  if (!parsed.ok()) return make_err(RulesParseError{varilex::to_string(parsed.error())});
  return std::move(parsed.value());
}

}  // namespace

std::string prepare_rules_sql(std::string_view dialect, std::string_view sql) {
  ScanFlags f = scan_flags_of(lint_backtick_identifiers_impl(dialect));
  std::string out(sql);
  // Runs before the Snowflake pass, which therefore reads the calls already joined.
  if (sql.size() >= 11) join_table_function_calls(out, f);
  if (dialect.size() == 9 && iequals(dialect, "snowflake")) rewrite_snowflake(out, f);
  return out;
}

Result<std::vector<varilex::Expression>, RulesParseError> parse_rules_sql(std::string_view sql,
                                                                          std::string_view dialect) {
  auto first = parse_in(sql, rules_parser_dialect(dialect));
  // Generic SQL has no other dialect to fall back to, so its first result is final.
  if (first.ok() || iequals(dialect, "generic")) return first;
  auto second = parse_in(generic_fallback_text(sql), varilex::DialectType::Generic);
  if (second.ok()) return second;
  // Keeps both failures, the dialect's own first, since the generic one refers to the rewritten
  // text.
  return make_err(RulesParseError{first.error().display() + "; generic fallback also failed: " + second.error().display()});
}

// Looks at the outermost node alone: a statement that merely contains a SELECT is not a query
// unless its own kind is listed.
bool is_rules_query(const varilex::Expression& statement) {
  using varilex::ExpressionKind;
  return statement.is(ExpressionKind::Select) || statement.is(ExpressionKind::Union) ||
         statement.is(ExpressionKind::Intersect) || statement.is(ExpressionKind::Except) ||
         statement.is(ExpressionKind::Subquery);
}

}  // namespace vantrel::rules
