/*
 * Replaces template constructs in SQL with numbered placeholder names and finds which CTEs the
 * template code mentions. One pass collects candidate positions outside the stretches the scanner
 * reports as non-code; a second finds where each construct ends and copies the text between them,
 * recording offsets in both texts. CTE names are then read from the expanded text and matched
 * against the placeholders' sources and against the text ahead of each prior site. The request
 * entry checks dialect and input sizes before running the same steps.
 */
#include "native/services/lint/preparation.h"

#include <algorithm>
#include <set>

#include "native/services/lint/lint_tokens.h"
#include "native/services/lint/preparation_patterns.h"
#include "native/services/text_scan/dialect_quotes.h"
#include "native/services/text_scan/non_code_scan.h"
#include "native/services/text_scan/paren_scan.h"
#include "sql/core/guard.h"
#include "sql/dialects/requested_dialect.h"

namespace vantrel::lint {
namespace {

using text_scan::NonCodeSpan;
using text_scan::ScanFlags;

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

constexpr std::string_view kCallNames[] = {"__dbt_ref", "__ref", "__seed", "__source", "__table_fn", "__udf"};

// Where the construct starting at `s` ends, or none when it does not close
// (it then stays in the text as written).
std::optional<std::size_t> construct_end(std::string_view text, std::size_t s, const ScanFlags& flags) {
  // Gives NUL past the end, so the lookaheads below need no bounds test.
  auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  // The two-character openings are tried before the plain @, whose branch would reject `@'` and
  // `@@` because no name start follows the first @.
  if (text.substr(s).starts_with("${")) {
    std::size_t close = text.find('}', s + 2);
    if (close == std::string_view::npos) return std::nullopt;
    return close + 1;
  }
  if (text.substr(s).starts_with("@'")) {
    std::size_t close = text.find('\'', s + 2);
    if (close == std::string_view::npos) return std::nullopt;
    return close + 1;
  }
  if (text.substr(s).starts_with("@@")) {
    // Colons and dots belong to the name here, so `@@a.b:c` is taken whole.
    std::size_t e = s + 2;
    while (e < text.size() && (is_word_byte(text[e]) || text[e] == ':' || text[e] == '.')) ++e;
    return e;
  }
  if (text[s] == '@') {
    if (!is_name_start(at(s + 1))) return std::nullopt;
    std::size_t e = s + 1;
    while (e < text.size() && is_word_byte(text[e])) ++e;
    // A bare `@name` ends with its name; a bracket directly after it draws the argument group in
    // as well.
    if (at(e) != '(') return e;
    return text_scan::find_group_end(text, e, flags);
  }
  // A reference call: the name, then "(" directly.
  std::size_t e = s;
  while (e < text.size() && is_word_byte(text[e])) ++e;
  // The start pattern allows blanks before the bracket but this does not: `__ref (x)` is a
  // candidate that stays as written.
  if (at(e) != '(') return std::nullopt;
  auto close = text_scan::find_closing_paren(text, e, flags);
  if (close.tag != text_scan::ClosingParen::Tag::Found) return std::nullopt;
  return close.pos + 1;
}

}  // namespace

// Has three outcomes: an error, success holding none, and success holding a preparation. Callers
// must test both layers.
Result<std::optional<LintPreparation>, std::string> prepare_lint_sql_impl(std::string_view expanded,
                                                                          std::string_view before_expansion,
                                                                          const std::vector<std::uint64_t>& prior_sites,
                                                                          std::string_view dialect) {
  // With ASCII alone, the byte offsets recorded below are also character positions.
  if (!is_ascii(expanded) || !is_ascii(before_expansion)) return std::optional<LintPreparation>();
  // Backticks quote as the rules read the dialect; strings take backslash
  // escapes and doubled quotes; dollar quoting is on.
  ScanFlags flags = text_scan::scan_flags_of(
      (text_scan::lint_backtick_identifiers_impl(dialect) & text_scan::kBacktickQuotes) | text_scan::kSingleQuoteBackslash |
      text_scan::kDoubleQuoteBackslash | text_scan::kDollarQuotes);

  auto template_start = preparation_pattern(PreparationPattern::TemplateStart);
  if (!template_start.ok()) return make_err(std::move(template_start.error()));
  auto cte_header = preparation_pattern(PreparationPattern::CteHeader);
  if (!cte_header.ok()) return make_err(std::move(cte_header.error()));
  auto identifier_word = preparation_pattern(PreparationPattern::IdentifierWord);
  if (!identifier_word.ok()) return make_err(std::move(identifier_word.error()));
  auto body_opening = preparation_pattern(PreparationPattern::CteBodyOpening);
  if (!body_opening.ok()) return make_err(std::move(body_opening.error()));

  // Candidate sites: every code position where a construct starts.
  std::vector<std::size_t> sites;
  for (std::size_t p = 0; p < expanded.size();) {
    NonCodeSpan span = text_scan::scan_non_code_end(expanded, p, flags);
    // Nothing after an unterminated stretch becomes a candidate; the sites already found are still
    // used.
    if (span.tag == NonCodeSpan::Tag::Unterminated) break;
    if (span.tag == NonCodeSpan::Tag::Ends) {
      p = span.end;
      continue;
    }
    std::size_t length = 0;
    // The pattern is anchored, and cutting the text at p makes p the only place it can match.
    if (pattern_matches(*template_start.value(), expanded.substr(p), &length)) {
      sites.push_back(p);
      // Skips only the opening, so constructs nested in an argument list become candidates too.
      // The next loop decides whether they count.
      p += length;
      continue;
    }
    ++p;
  }

  LintPreparation out;
  out.sql.reserve(expanded.size());
  std::size_t cursor = 0;
  for (std::size_t s : sites) {
    // Drops a candidate inside a construct already replaced: in `@f(@b)` the sites are 0 and 3,
    // and the first ends at 6. If the outer one does not close, cursor stays put and the inner one
    // gets its turn.
    if (s < cursor) continue;
    auto e = construct_end(expanded, s, flags);
    if (!e) continue;
    out.sql.append(expanded.substr(cursor, s - cursor));
    LintPlaceholder ph;
    ph.name = "__vnt_lint_" + std::to_string(out.placeholders.size()) + "__";
    // For `a ${b} c` the placeholder `__vnt_lint_0__` has sql_start 2 and sql_end 16, while
    // source_start is 2 and source_end 6. Ends are exclusive.
    ph.sql_start = out.sql.size();
    out.sql += ph.name;
    ph.sql_end = out.sql.size();
    ph.source_start = s;
    ph.source_end = *e;
    ph.source_text = std::string(expanded.substr(s, *e - s));
    out.placeholders.push_back(std::move(ph));
    cursor = *e;
  }
  out.sql.append(expanded.substr(cursor));

  std::set<std::string> cte_names;
  // Names are lower-cased here and at both lookups below, so letter case does not affect the
  // comparison.
  for_each_match(*cte_header.value(), expanded, [&](std::string_view name) { cte_names.insert(ascii_lower(name)); });
  std::set<std::string> referenced;
  for (const LintPlaceholder& ph : out.placeholders)
    for_each_match(*identifier_word.value(), ph.source_text, [&](std::string_view word) {
      std::string lower = ascii_lower(word);
      if (cte_names.contains(lower)) referenced.insert(lower);
    });
  for (std::uint64_t u : prior_sites) {
    // A single site out of range discards the whole preparation, placeholders included.
    if (u > before_expansion.size()) return std::optional<LintPreparation>();
    std::string_view head = before_expansion.substr(0, u);
    // This pattern is tied to the end of its subject, so the site must come right after `name AS
    // (`, with blanks or one line comment allowed between.
    if (!pattern_matches(*body_opening.value(), head)) continue;
    // Takes each header ahead of the site, not just the nearest: after `WITH a AS (SELECT 1), b AS
    // (` both a and b are marked, provided the expanded text still defines them.
    for_each_match(*cte_header.value(), head, [&](std::string_view name) {
      std::string lower = ascii_lower(name);
      if (cte_names.contains(lower)) referenced.insert(lower);
    });
  }
  out.referenced_ctes.assign(referenced.begin(), referenced.end());
  return std::optional<LintPreparation>(std::move(out));
}

// Failed checks come back as errors, in the order dialect, expanded text, text before expansion.
Result<std::optional<LintPreparation>, std::string> prepare_lint_sql_request(const LintPreparationRequest& request) {
  // The checks of every entry: a dialect the library knows, texts within the
  // input limit.
  if (auto type = varilex::requested_dialect_type(request.dialect); !type.ok()) return make_err(std::move(type.error()));
  for (std::string_view text : {std::string_view(request.expanded), std::string_view(request.before_expansion)})
    if (auto size = varilex::check_input_size(text, varilex::ComplexityGuardOptions()); !size.ok())
      return make_err(varilex::to_string(size.error()));
  return prepare_lint_sql_impl(request.expanded, request.before_expansion, request.prior_sites, request.dialect);
}

}  // namespace vantrel::lint
