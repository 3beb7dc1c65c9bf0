/*
 * Compiles the regular expressions for diagnostic messages and SQL clause keywords with PCRE2 and
 * runs them. Each accessor keeps its patterns in local statics, so they are compiled on first use
 * and then shared, read-only. Matches are byte ranges by group number, which makes the order of
 * the groups in a pattern part of what callers rely on.
 */
#include "native/services/validation/patterns.h"

// Must come before pcre2.h, which needs the width to map names such as pcre2_compile to their
// 8-bit versions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <new>
#include <string>

#include "sql/support/internal_failure.h"
#include "sql/support/utf8.h"

namespace vantrel::validation {

class Pattern {
 public:
  explicit Pattern(std::string_view source) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2_UTF reads pattern and subject as UTF-8; PCRE2_UCP gives `\w`, `\s` and `\b` their
    // Unicode meaning, so `\bON\b` does not match inside `éON`.
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), PCRE2_UTF | PCRE2_UCP, &error,
                          &offset, nullptr);
    // The JIT result after this check is ignored on purpose: without JIT code pcre2_match
    // interprets the pattern.
    if (code_ == nullptr) internal_failure("validation pattern does not compile: " + std::string(source));
    (void)pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
  }
  // The pattern owns `code_`; a copy would free it a second time.
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;
  ~Pattern() { pcre2_code_free(code_); }

  std::optional<Match> find(std::string_view subject, std::size_t from) const {
    struct DataFree {
      void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
    };
    // Made per call, so that threads can share one const Pattern.
    std::unique_ptr<pcre2_match_data, DataFree> data(pcre2_match_data_create_from_pattern(code_, nullptr));
    if (!data) throw std::bad_alloc();
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, 0, data.get(),
                         nullptr);
    // A long repetition outgrows the JIT's stack (32 KiB): the interpreter,
    // whose frames are on the heap, reads it.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
      rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, PCRE2_NO_JIT,
                       data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    // Not UTF-8, or a start inside a character: nothing to find there.
    if (rc == PCRE2_ERROR_BADUTFOFFSET || (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21))
      return std::nullopt;
    if (rc < 0) internal_failure("validation pattern match failed with code " + std::to_string(rc));
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
    Match m;
    // `rc` is the highest group that matched plus one, so later groups are absent, not just unset.
    // With column_error_pattern an unknown column gives 2 entries and its name in group 1; an
    // ambiguous one gives 3, with group 1 unset and the name in group 2. Check the size before
    // reading a group.
    m.groups.resize(static_cast<std::size_t>(rc));
    for (std::size_t g = 0; g < m.groups.size(); ++g)
      if (ov[2 * g] != PCRE2_UNSET) m.groups[g] = Match::Range{ov[2 * g], ov[2 * g + 1]};
    return m;
  }

 private:
  pcre2_code* code_ = nullptr;
};

std::optional<Match> find(const Pattern& pattern, std::string_view subject, std::size_t from) {
  return pattern.find(subject, from);
}

std::optional<std::size_t> last_match_start(const Pattern& pattern, std::string_view subject, std::size_t limit) {
  // Only matches that end by `limit` count, and `\b` takes the cut for the end of the text. For
  // `\bON\b` in `a ON b ON c` with limit 6 the head is `a ON b` and the result 2. A limit inside a
  // multi-byte character leaves invalid UTF-8, and nothing is found.
  std::string_view head = subject.substr(0, limit);
  std::optional<std::size_t> last;
  std::size_t from = 0;
  while (from <= head.size()) {
    auto m = pattern.find(head, from);
    if (!m) break;
    last = m->groups[0]->start;
    std::size_t next = m->groups[0]->end;
    // An empty match moves on by one character.
    if (next == m->groups[0]->start) {
      if (next >= head.size()) break;
      (void)utf8::decode_at(head, next);
    }
    from = next;
  }
  return last;
}

const Pattern& column_error_pattern() {
  static const Pattern p(
      R"re(^(?:Unknown column '([^']+)'(?: in table '[^']+'| \(not found in any referenced table\))|Ambiguous unqualified column '([^']+)' found in [0-9]+ referenced tables)$)re");
  return p;
}

// The ambiguity alternative reads the library's own wording ("Ambiguous
// unqualified column '{}' found in ..."), the text it actually writes.
const Pattern& column_name_pattern() {
  static const Pattern p(R"re((?:Unknown column|Ambiguous unqualified column|JOIN USING column) '([^']+)')re");
  return p;
}

// The library names an unknown column with one of two tails ("in table
// '{}'", "(not found in any referenced table)"); the bare form is kept.
const Pattern& values_column_pattern() {
  // Group 1 is the whole name and group 2 its number: `column12` gives 12. The number has no
  // leading zero, so `column0` and `column01` do not match.
  static const Pattern p(
      R"re((?i)^Unknown column '(column([1-9][0-9]*))'(?: in table '[^']+'| \(not found in any referenced table\))?$)re");
  return p;
}

const Pattern& unknown_function_pattern() {
  static const Pattern p(R"re(^Unknown function '([^']+)' for dialect )re");
  return p;
}

const Pattern& cast_error_pattern() {
  // Both types must be single words; a type written with parentheses, such as `DECIMAL(10,2)`,
  // does not match.
  static const Pattern p(R"re(^Cannot cast (\w+) to (\w+)$)re");
  return p;
}

const Pattern& unknown_cast_type_pattern() {
  static const Pattern p(R"re(^Unknown cast target type '([^']+)'$)re");
  return p;
}

const Pattern& set_operation_column_pattern() {
  static const Pattern p(R"re(^Set-operation column ([1-9][0-9]*) )re");
  return p;
}

const std::vector<ClausePattern>& clause_keyword_patterns() {
  // `\s+` lets a line break stand between GROUP and BY, and `\b` keeps ON from matching in
  // `ON_HAND`. USING counts only with its parenthesis.
  static const Pattern using_p(R"re((?i)\bUSING\s*\()re"), qualify_p(R"re((?i)\bQUALIFY\b)re"),
      having_p(R"re((?i)\bHAVING\b)re"), group_p(R"re((?i)\bGROUP\s+BY\b)re"), order_p(R"re((?i)\bORDER\s+BY\b)re"),
      partition_p(R"re((?i)\bPARTITION\s+BY\b)re"), on_p(R"re((?i)\bON\b)re"), where_p(R"re((?i)\bWHERE\b)re"),
      select_p(R"re((?i)\bSELECT\b)re");
  // Holds pointers to the patterns above, which therefore must be static too.
  static const std::vector<ClausePattern> table = {
      {"JOIN USING", &using_p}, {"QUALIFY", &qualify_p},
      {"HAVING", &having_p},    {"GROUP BY", &group_p},
      {"ORDER BY", &order_p},   {"WINDOW PARTITION BY", &partition_p},
      {"JOIN ON", &on_p},       {"WHERE", &where_p},
      {"SELECT", &select_p},
  };
  return table;
}

}  // namespace vantrel::validation
