/*
 * Compiles five PCRE2 expressions and searches texts with them. Each accessor builds its pattern
 * on the first call and returns the same object afterwards; find_pattern hands it to
 * AnalysisPattern::find, which writes byte offsets into the caller's PatternMatch. Compiled code
 * is only read after construction and each search allocates its own match data, so threads need no
 * lock. A compile or match error ends in internal_failure; a plain miss gives false and leaves the
 * PatternMatch as it was.
 */
#include "native/services/normalize/analysis_patterns_internal.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <string>

#include "sql/support/internal_failure.h"

namespace vantrel::normalize {

class AnalysisPattern {
 public:
  explicit AnalysisPattern(std::string_view source) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                          PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
    if (code_ == nullptr) internal_failure("analysis pattern does not compile: " + std::string(source));
    // The interpreter serves where the JIT is not available.
    (void)pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
  }
  // The destructor frees code_, so a copy would free the same compiled pattern twice.
  AnalysisPattern(const AnalysisPattern&) = delete;
  AnalysisPattern& operator=(const AnalysisPattern&) = delete;
  ~AnalysisPattern() { pcre2_code_free(code_); }

  bool find(std::string_view subject, std::size_t from, PatternMatch& match) const {
    struct DataFree {
      void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
    };
    std::unique_ptr<pcre2_match_data, DataFree> data(pcre2_match_data_create_from_pattern(code_, nullptr));
    if (!data) throw std::bad_alloc();
    // Callers check the whole text once (find_pattern's contract), so the
    // per-call check, which would read the whole subject each time, is off.
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                         PCRE2_NO_UTF_CHECK, data.get(), nullptr);
    // A long repetition outgrows the JIT's stack (32 KiB): the interpreter,
    // whose frames are on the heap, reads it.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
      rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                       PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT, data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) internal_failure("analysis pattern match failed with code " + std::to_string(rc));
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
    std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    // rc is the number of the highest group that matched plus one. A match of placeholder_pattern
    // gives rc = 2, so bounds[0] to bounds[3] are set, and bounds[4] and bounds[5] become kUnset
    // without ov being read past its end.
    for (std::size_t i = 0; i < match.bounds.size(); ++i) {
      std::size_t pair = i / 2;
      match.bounds[i] = pair < static_cast<std::size_t>(rc) && pair < pairs && ov[i] != PCRE2_UNSET
                            ? static_cast<std::size_t>(ov[i])
                            : PatternMatch::kUnset;
    }
    return true;
  }

 private:
  pcre2_code* code_ = nullptr;
};

// Function-local statics: built once under the language's once-only guard.
const AnalysisPattern& reference_call_pattern() {
  // The optional first argument has no group, so group 2 is the last name: «__ref("pkg",
  // "orders")» gives orders.
  static const AnalysisPattern p(R"re(__(ref|seed|source|dbt_ref)\((?:"[^"]+"\s*,\s*)?"([^"]+)"\))re");
  return p;
}

const AnalysisPattern& function_marker_pattern() {
  // The match takes in trailing blanks, so its end is the byte where the caller looks for the "(".
  static const AnalysisPattern p(R"re(__(udf|table_fn)\("([A-Za-z_][A-Za-z0-9_]*)"\)\s*)re");
  return p;
}

const AnalysisPattern& placeholder_pattern() {
  static const AnalysisPattern p(R"re(@@@(\w+))re");
  return p;
}

const AnalysisPattern& simple_subscript_pattern() {
  static const AnalysisPattern p(
      R"re(^\s*(?:[A-Za-z_][A-Za-z0-9_$]*|"(?:""|[^"])+"|[0-9]+|'(?:''|[^'])*')\s*$)re");
  return p;
}

const AnalysisPattern& semi_structured_path_pattern() {
  // At least one ":" is needed, and "$" ties the match to the end: in «SELECT t.v:items» it starts
  // at t, while «t.v» alone gives nothing.
  static const AnalysisPattern p(
      R"re((?:[A-Za-z_][A-Za-z0-9_$]*|"(?:""|[^"])+")(?:\.(?:[A-Za-z_][A-Za-z0-9_$]*|"(?:""|[^"])+"))*)re"
      R"re(:(?:[A-Za-z_][A-Za-z0-9_$]*|"(?:""|[^"])+")(?:(?::|\.)(?:[A-Za-z_][A-Za-z0-9_$]*|"(?:""|[^"])+"))*$)re");
  return p;
}

bool find_pattern(const AnalysisPattern& pattern, std::string_view subject, std::size_t from, PatternMatch& match) {
  return pattern.find(subject, from, match);
}

}  // namespace vantrel::normalize
