/*
 * Wraps PCRE2 so that a pattern is compiled once and can then be searched for many times under
 * fixed limits. `compile` stores the limits in a match context beside the compiled code, and
 * `search` passes both to each match. Failures come back as message strings.
 */
#include "sql/optimizer/bounded_regex.h"

// Must precede the include: it makes the unsuffixed PCRE2 names mean the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace varilex::optimizer {

struct BoundedRegex::State {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  // Both free functions accept null, so a state abandoned halfway through `compile` is released
  // correctly.
  ~State() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
};

BoundedRegex::BoundedRegex(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defined here because `unique_ptr` needs the complete `State` to
// delete it. A moved-from object holds no state, and `search` must not be called on it.
BoundedRegex::BoundedRegex(BoundedRegex&&) noexcept = default;
BoundedRegex& BoundedRegex::operator=(BoundedRegex&&) noexcept = default;
BoundedRegex::~BoundedRegex() = default;

namespace {
std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  return n < 0 ? "regular expression error " + std::to_string(code) : std::string(reinterpret_cast<char*>(buffer));
}
}  // namespace

vantrel::Result<BoundedRegex, std::string> BoundedRegex::compile(std::string_view pattern, RegexLimits limits) {
  if (pattern.size() > limits.max_pattern_bytes)
    return vantrel::make_err("regular expression longer than " + std::to_string(limits.max_pattern_bytes) + " bytes");
  auto state = std::make_unique<State>();
  int error = 0;
  PCRE2_SIZE offset = 0;
  // The length is passed explicitly, so the pattern needs no terminating zero. `PCRE2_UTF` makes
  // PCRE2 treat pattern and subject as UTF-8.
  state->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &error,
                              &offset, nullptr);
  if (state->code == nullptr)
    return vantrel::make_err(pcre2_message(error) + " at offset " + std::to_string(offset));
  state->context = pcre2_match_context_create(nullptr);
  if (state->context == nullptr) return vantrel::make_err(std::string("out of memory"));
  pcre2_set_match_limit(state->context, limits.match_limit);
  pcre2_set_depth_limit(state->context, limits.depth_limit);
  pcre2_set_heap_limit(state->context, limits.heap_limit_kib);
  return BoundedRegex(std::move(state));
}

vantrel::Result<bool, std::string> BoundedRegex::search(std::string_view subject) const {
  // The match data is created for each call, so the object itself is left unchanged by a search.
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(state_->code, nullptr);
  if (data == nullptr) return vantrel::make_err(std::string("out of memory"));
  int rc = pcre2_match(state_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data,
                       state_->context);
  // Freed before `rc` is examined, so every return below is covered.
  pcre2_match_data_free(data);
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  // Hitting a limit or passing a subject that is not valid UTF-8 ends here, not as false.
  return vantrel::make_err(pcre2_message(rc));
}

}  // namespace varilex::optimizer
