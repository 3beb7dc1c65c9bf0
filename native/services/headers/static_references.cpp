/*
 * Collects reference calls from SQL by walking it once. At each position reached, the shared
 * non-code scanner first says whether a span to skip starts there; otherwise the marker table is
 * tried, and on a match the arguments and the closing parenthesis are read. The result is all or
 * nothing: the first construct that cannot be read discards the references found so far, so a
 * caller never gets a partial list.
 */
#include "native/services/headers/static_references.h"

#include "native/services/text_scan/non_code_scan.h"

namespace vantrel::headers {

using text_scan::NonCodeSpan;
using text_scan::ScanFlags;
using text_scan::scan_non_code_end;

namespace {

// `marker` includes the opening parenthesis, so its length leads straight to the first argument;
// `kind` is the text stored in the result. No marker is a prefix of another, so the table order
// does not change which one matches.
struct ReferenceMarker {
  std::string_view marker;
  std::string_view kind;
};

// Tested in this order at each position (exact, case-sensitive bytes).
constexpr ReferenceMarker kMarkers[] = {
    {"__dbt_ref(", "dbt_ref"}, {"__table_fn(", "table_function"}, {"__source(", "source"},
    {"__seed(", "seed"},       {"__udf(", "udf"},                  {"__ref(", "ref"},
};

constexpr ScanFlags kReferenceScanFlags{true, false, false, true, false};

bool is_scan_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word_char(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_'; }

std::size_t skip_scan_space(std::string_view s, std::size_t pos) {
  while (pos < s.size() && is_scan_space(s[pos])) ++pos;
  return pos;
}

const ReferenceMarker* marker_at(std::string_view s, std::size_t pos) {
  // Every marker starts with "_", so this spares most positions the table loop. `pos` must be
  // inside the text.
  if (s[pos] != '_') return nullptr;
  std::string_view rest = s.substr(pos);
  for (const ReferenceMarker& m : kMarkers)
    if (rest.starts_with(m.marker)) return &m;
  return nullptr;
}

}  // namespace

// The returned text is a view into `s`. For "'a''b'" at 0 it is "a''b" with next position 6, just
// past the closing quote.
std::optional<std::pair<std::string_view, std::size_t>> read_static_reference_argument(std::string_view s,
                                                                                      std::size_t pos) {
  pos = skip_scan_space(s, pos);
  if (pos >= s.size()) return std::nullopt;
  char c = s[pos];
  if (c == '\'' || c == '"') {
    // The text stays as written: a doubled quote is not undone.
    for (std::size_t i = pos + 1; i < s.size(); ++i) {
      if (s[i] != c) continue;
      if (i + 1 < s.size() && s[i + 1] == c) {
        ++i;
        continue;
      }
      return std::pair(s.substr(pos + 1, i - pos - 1), i + 1);
    }
    return std::nullopt;
  }
  // Bare names must start with a letter, which also refuses an empty argument list, where ")"
  // stands here.
  if (!is_ascii_letter(c)) return std::nullopt;
  std::size_t end = pos;
  while (end < s.size() && is_word_char(s[end])) ++end;
  // The name would be cut short at a non-ASCII character, so the argument is refused.
  if (end < s.size() && static_cast<unsigned char>(s[end]) >= 0x80) return std::nullopt;
  return std::pair(s.substr(pos, end - pos), end);
}

std::optional<std::vector<StaticReference>> extract_static_sql_references_impl(std::string_view s) {
  std::vector<StaticReference> out;
  std::size_t p = 0;
  while (p < s.size()) {
    // Must run before the marker test, or calls written in comments would be collected.
    NonCodeSpan span = scan_non_code_end(s, p, kReferenceScanFlags);
    if (span.tag == NonCodeSpan::Tag::Unterminated) return std::nullopt;
    if (span.tag == NonCodeSpan::Tag::Ends) {
      p = span.end;
      continue;
    }
    const ReferenceMarker* m = marker_at(s, p);
    if (m == nullptr) {
      ++p;
      continue;
    }
    if (m->kind == "table_function") return std::nullopt;
    auto first = read_static_reference_argument(s, p + m->marker.size());
    if (!first) return std::nullopt;
    std::size_t q = skip_scan_space(s, first->second);
    std::optional<std::string> second;
    // Other kinds take one argument; a comma after it fails the parenthesis check below. In
    // "__dbt_ref('p', 'm')" the first argument ends at 13, the second at 18, and scanning resumes
    // at 19.
    if (m->kind == "dbt_ref" && q < s.size() && s[q] == ',') {
      auto arg = read_static_reference_argument(s, skip_scan_space(s, q + 1));
      if (!arg) return std::nullopt;
      second.emplace(arg->first);
      q = skip_scan_space(s, arg->second);
    }
    // Refuses arguments that are longer expressions: in "__ref(a.b)" the name ends at "." and no
    // ")" follows.
    if (q >= s.size() || s[q] != ')') return std::nullopt;
    out.push_back(StaticReference{std::string(m->kind), std::string(first->first), std::move(second), std::nullopt});
    p = q + 1;
  }
  return out;
}

}  // namespace vantrel::headers
