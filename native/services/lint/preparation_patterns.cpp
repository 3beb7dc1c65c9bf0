// Compiles a fixed set of PCRE2 patterns on first use and runs them over text. The set lives in a
// function-local static, which C++ initializes once even under concurrent calls, so the pointers
// handed out stay usable until program exit. Each search creates its own match data and only reads
// the compiled pattern. The width macro must be defined before pcre2.h is included, as it selects
// the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "native/services/lint/preparation_patterns.h"

#include <pcre2.h>

#include <array>
#include <memory>
#include <mutex>

namespace vantrel::lint {

// Owns its compiled code. A copy would free the same code twice, so instances are held through
// unique_ptr.
class FixedPattern {
 public:
  pcre2_code* code = nullptr;
  bool has_name = false;
  ~FixedPattern() { pcre2_code_free(code); }
};

namespace {

// The table of these is indexed by the numeric value of PreparationPattern; its order and the
// enumerators must change together.
struct PatternText {
  const char* text;
  std::uint32_t options;
};

// $ anchors only at the very end, as the patterns are written to mean.
constexpr std::array<PatternText, 4> kPatterns = {{
    {R"(^(?:@@|\$\{|@|(?:__dbt_ref|__ref|__seed|__source|__table_fn|__udf)\s*\())", 0},
    {R"((?is)(?:\bWITH(?:\s+RECURSIVE)?|,)\s*["`\[]?(?P<name>[A-Za-z_][A-Za-z0-9_]*)["`\]]?(?:\s*\([^)]*\))?\s+AS\s*\()",
     0},
    {R"(\b[A-Za-z_][A-Za-z0-9_]*\b)", 0},
    {R"((?i)\b[A-Za-z_][A-Za-z0-9_]*\s+AS\s*\(\s*(?:--[^\n]*\n\s*)?$)", PCRE2_DOLLAR_ENDONLY},
}};

struct Compiled {
  std::array<std::unique_ptr<FixedPattern>, 4> patterns;
  std::string error;
};

const Compiled& compiled() {
  static const Compiled c = [] {
    Compiled out;
    for (std::size_t i = 0; i < kPatterns.size(); ++i) {
      int code = 0;
      PCRE2_SIZE offset = 0;
      auto p = std::make_unique<FixedPattern>();
      p->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPatterns[i].text), PCRE2_ZERO_TERMINATED,
                              kPatterns[i].options, &code, &offset, nullptr);
      if (p->code == nullptr) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(code, buffer, sizeof buffer);
        out.error = reinterpret_cast<const char*>(buffer);
        // Stops at the first failure and leaves the remaining slots null; the stored error keeps
        // them from being handed out.
        return out;
      }
      p->has_name = pcre2_substring_number_from_name(p->code, reinterpret_cast<PCRE2_SPTR>("name")) > 0;
      out.patterns[i] = std::move(p);
    }
    return out;
  }();
  return c;
}

struct MatchData {
  pcre2_match_data* data;
  explicit MatchData(const FixedPattern& p) : data(pcre2_match_data_create_from_pattern(p.code, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(data); }
};

}  // namespace

Result<const FixedPattern*, std::string> preparation_pattern(PreparationPattern which) {
  const Compiled& c = compiled();
  if (!c.error.empty()) return make_err(c.error);
  return static_cast<const FixedPattern*>(c.patterns[static_cast<std::size_t>(which)].get());
}

// Searches forward from the start of the subject unless the pattern anchors itself. `match_end` is
// written only on a match, as an offset into the subject.
bool pattern_matches(const FixedPattern& pattern, std::string_view subject, std::size_t* match_end) {
  MatchData m(pattern);
  int rc = pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, m.data,
                       nullptr);
  if (rc < 0) return false;
  if (match_end != nullptr) *match_end = pcre2_get_ovector_pointer(m.data)[1];
  return true;
}

void for_each_match(const FixedPattern& pattern, std::string_view subject,
                    const std::function<void(std::string_view)>& each) {
  MatchData m(pattern);
  // Group 0 is the whole match. For `WITH a AS (` the named group passes on just `a`, while the
  // search resumes after the bracket.
  int group = pattern.has_name ? pcre2_substring_number_from_name(pattern.code, reinterpret_cast<PCRE2_SPTR>("name")) : 0;
  std::size_t offset = 0;
  while (offset <= subject.size()) {
    // Passing the offset instead of a shortened subject lets \b see the character before it.
    int rc = pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset, 0, m.data,
                         nullptr);
    if (rc < 0) return;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m.data);
    each(subject.substr(ov[2 * group], ov[2 * group + 1] - ov[2 * group]));
    // None of the patterns matches the empty text; step on regardless.
    offset = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
  }
}

}  // namespace vantrel::lint
