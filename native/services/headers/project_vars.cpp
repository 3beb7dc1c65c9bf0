/*
 * Replaces "@@name" references in SQL texts in one left-to-right scan, creating an output string
 * only at the first replacement. The scan steps over comments, tracks the open quote and hands a
 * "@@" to the single-reference function, which returns the index to go on from. Both share a
 * SubstitutionOutput whose `copied` mark tells how much input is already written, so the caller
 * must append the tail at the end. One reference that cannot be resolved makes the whole text
 * NotStatic, and anything built so far is dropped.
 */
#include "native/services/headers/project_vars.h"

namespace vantrel::headers {

namespace {

bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }
// The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be negative
// there and fail the comparison.
bool is_non_ascii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// End of the name characters starting at `pos`.
std::size_t name_end(std::string_view s, std::size_t pos) {
  while (pos < s.size() && is_name_char(s[pos])) ++pos;
  return pos;
}

}  // namespace

std::optional<std::size_t> substitute_one_project_var(std::string_view s, std::size_t at,
                                                      const ProjectVariableTable& table, SubstitutionOutput& out) {
  std::size_t start = at + 2;
  if (start < s.size() && s[start] == '@') {
    // "@@@name" is no reference: it stays as written.
    std::size_t end = start + 1;
    // With no name after the third "@", only the three signs are passed over: in "@@@@@x" scanning
    // resumes at index 3, where "@@x" is a reference of its own.
    if (end < s.size() && is_name_start(s[end])) {
      end = name_end(s, end);
      if (end < s.size() && is_non_ascii(s[end])) return std::nullopt;
    }
    return end;
  }
  if (start >= s.size()) return std::nullopt;
  std::string_view rest = s.substr(start);
  // Without this test "@@ENV:x" would be read as a variable called ENV followed by ":x".
  if (rest.starts_with("ENV:") || rest.starts_with("CTX:")) return std::nullopt;
  if (!is_name_start(s[start])) return std::nullopt;
  std::size_t end = name_end(s, start);
  // The name may go on in characters this ASCII scan cannot classify. With "caf" in the table,
  // "@@café" would otherwise become the value of "caf" plus a stray "é".
  if (end < s.size() && is_non_ascii(s[end])) return std::nullopt;
  auto found = table.find(s.substr(start, end - start));
  if (found == table.end()) return std::nullopt;
  if (!out.text) {
    out.text.emplace();
    out.text->reserve(s.size());
  }
  // For "a @@x b" with x = 10, `at` is 2 and `copied` 0: "a " and "10" are appended and `copied`
  // becomes 5, which leaves " b" for the caller. The value itself is not scanned again, so an "@@"
  // within it stays.
  out.text->append(s.substr(out.copied, at - out.copied));
  out.text->append(found->second);
  out.copied = end;
  return end;
}

SubstitutionResult substitute_project_vars_in_sql(std::string_view s, const ProjectVariableTable& table) {
  static const SubstitutionResult kUnchanged{SubstitutionStatus::Unchanged, std::nullopt};
  const SubstitutionResult not_static{SubstitutionStatus::NotStatic, std::nullopt};
  // This comes before any quote or comment check, so a text without "@@" is Unchanged even if a
  // quote in it is left open.
  if (s.find("@@") == std::string_view::npos) return kUnchanged;
  auto next_is = [&](std::size_t i, char c) { return i + 1 < s.size() && s[i + 1] == c; };
  SubstitutionOutput out;
  char quote = 0;  // the character that opened the quoted string we are in
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (quote == 0) {
      if (c == '-' && next_is(i, '-')) {
        std::size_t nl = s.find('\n', i + 2);
        i = nl == std::string_view::npos ? s.size() : nl + 1;
        continue;
      }
      if (c == '/' && next_is(i, '*')) {
        std::size_t close = s.find("*/", i + 2);
        if (close == std::string_view::npos) return not_static;
        i = close + 2;
        continue;
      }
      if (c == '"' || c == '\'' || c == '`') {
        quote = c;
        ++i;
        continue;
      }
    } else if (c == quote) {
      // A doubled quote stays inside the string; a backquote ends at once.
      if (quote != '`' && next_is(i, quote)) {
        i += 2;
      } else {
        quote = 0;
        ++i;
      }
      continue;
    }
    // References inside quoted strings are substituted too.
    if (c == '@' && next_is(i, '@')) {
      auto next = substitute_one_project_var(s, i, table, out);
      if (!next) return not_static;
      i = *next;
      continue;
    }
    ++i;
  }
  if (quote != 0) return not_static;
  // Reached without output when the "@@" signs stood in comments or in "@@@name" forms.
  if (!out.text) return kUnchanged;
  out.text->append(s.substr(out.copied));
  return SubstitutionResult{SubstitutionStatus::Substituted, std::move(out.text)};
}

std::vector<SubstitutionResult> substitute_static_project_vars_impl(
    const std::vector<std::string_view>& sqls,
    const std::vector<std::pair<std::string_view, std::string_view>>& variables) {
  // Keys and values are views into the caller's strings, which must stay alive during this call;
  // the results own their text.
  ProjectVariableTable table;
  table.reserve(variables.size());
  for (const auto& [name, value] : variables) table.insert_or_assign(name, value);
  std::vector<SubstitutionResult> out;
  out.reserve(sqls.size());
  for (std::string_view sql : sqls) out.push_back(substitute_project_vars_in_sql(sql, table));
  return out;
}

}  // namespace vantrel::headers
