/*
 * Turns policy errors and rule-selection errors into text. Each error object holds one alternative
 * of a variant, and its to_string visits that variant with a set of lambdas, one for each
 * alternative. Policy errors become messages for a reader; selection errors become a structured
 * form whose strings pass through debug_quoted. That function decodes the text character by
 * character and escapes what would not show plainly.
 */
#include "policy/policy_error.h"

#include <cstdio>

namespace vantrel::policy {

namespace {

// Inherits from every lambda and merges their call operators into one overload set, so std::visit
// selects the lambda by the type of the alternative held.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Deduces the lambda types from the arguments, since a lambda's type has no name that could be
// written out.
template <class... F>
Overload(F...) -> Overload<F...>;

// The separator goes in front of each item but the first, so "a" and "b" give "a, b" and an empty
// list gives an empty text.
std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += items[i];
  }
  return out;
}

}  // namespace

std::string PolicyError::to_string() const {
  using namespace policy_errors;
  // There is no catch-all lambda, so an alternative added to the variant does not compile until it
  // gets its message here.
  return std::visit(
      Overload{
          [](const UnsupportedBatchSchema& e) {
            return "unsupported analysis batch schema " + std::to_string(e.found) + "; expected " +
                   std::to_string(e.expected);
          },
          [](const MissingCapabilities& e) {
            return "analysis runtime is missing required capabilities: " + join(e.capabilities, ", ");
          },
          [](const InvalidRepositoryPath& e) { return "path must be repository-relative POSIX text: " + e.path; },
          [](const InvalidPathPattern& e) { return "invalid repository path pattern: " + e.pattern; },
          [](const ExpectedExactRuleCode& e) { return "expected one exact rule code: " + e.code; },
          [](const Invalid& e) { return e.message; },
          [](const StaleSuppression& e) {
            const Suppression& s = e.suppression;
            std::string out = "rule suppression no longer matches a finding: " + s.rule + " " + s.path;
            // The selector follows the path directly: path "a.sql" with selector "x" reads
            // "a.sql::x".
            if (s.selector) out += "::" + *s.selector;
            out += ". Remove it or update its scope. Reason: " + s.reason;
            return out;
          },
          [](const Serialization& e) { return "serialization failed: " + e.message; },
          [](const Cache& e) { return "cache operation failed: " + e.message; },
          [](const HostLaunch& e) { return "could not launch custom host: " + e.message; },
          [](const HostFailed& e) { return "custom host failed: " + e.message; },
          [](const HostTimeout& e) {
            return "custom host exceeded its " + std::to_string(e.milliseconds) + "ms execution timeout";
          },
          [](const HostCaptureLimit& e) {
            // The explicit std::string is needed because two character pointers cannot be joined
            // with +.
            return std::string("custom host ") + (e.stream == CaptureStream::Stdout ? "stdout" : "stderr") +
                   " exceeded its " + std::to_string(e.limit) + "-byte capture limit";
          },
          [](const ProtocolMismatch& e) {
            return "incompatible custom-host protocol " + std::to_string(e.found) + "; expected " +
                   std::to_string(e.expected);
          },
          [](const RuntimeVersionMismatch& e) {
            return "custom-host runtime version " + e.found + " does not match " + e.expected;
          },
          [](const InvalidHostResponse& e) { return "invalid custom-host response: " + e.message; },
      },
      v_);
}

const char* rule_tier_name(RuleTier t) {
  switch (t) {
    case RuleTier::Blocking: return "Blocking";
    case RuleTier::Warning: return "Warning";
    case RuleTier::Ignored: return "Ignored";
  }
  // Reached only by a value outside the enumerators, such as one cast from a number. Without a
  // default label, compilers can warn when a new tier has no case.
  return "Blocking";
}

namespace {

// Decodes one UTF-8 character at `i`; malformed bytes count as U+FFFD.
char32_t next_char(std::string_view s, std::size_t& i) {
  // Plain char may be signed; a lead byte such as 0xC3 would then be negative and pass as ASCII in
  // the test below.
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14,
  // so three; 0xF0 >> 3 is 30, so four. A stray continuation byte such as 0x80 gives 0.
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // The length is checked against the end of the text before any later byte is read. Only one byte
  // is consumed on failure, so decoding resumes at the very next one and the caller's loop always
  // moves on.
  if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits. For 0xC3 0xA9 the lead leaves 3, and 3 << 6 | 0x29 is
    // 0xE9.
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += static_cast<std::size_t>(len);
  return cp;
}

// Characters written raw in the debug form: printable ones. Controls, the
// C1 block, surrogates, private use and unassigned-looking format characters
// are escaped.
bool printable(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
  if (cp == 0xAD) return false;  // soft hyphen
  if (cp >= 0x200B && cp <= 0x200F) return false;
  // Line and paragraph separators and the bidirectional controls, which could break or reorder the
  // line they are printed in.
  if (cp >= 0x2028 && cp <= 0x202E) return false;
  if (cp >= 0x2060 && cp <= 0x206F) return false;
  if (cp == 0xFEFF) return false;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  if (cp >= 0xE000 && cp <= 0xF8FF) return false;
  if (cp >= 0xFFF0 && cp <= 0xFFFB) return false;
  if (cp == 0xFFFE || cp == 0xFFFF) return false;
  // The two private use planes at the end of Unicode, and anything beyond them.
  if (cp >= 0xF0000) return false;
  return true;
}

}  // namespace

std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < s.size()) {
    // next_char moves `i` past the character, so the start is kept to copy its original bytes
    // unchanged.
    std::size_t start = i;
    char32_t cp = next_char(s, i);
    // Quote and backslash are printable, so they must be caught before that test or they would be
    // written raw. Each `continue` goes on with the while loop, not the switch.
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (printable(cp)) {
      out.append(s.substr(start, i - start));
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
      out += buf;
    }
  }
  out += '"';
  return out;
}

std::string RuleSelectionError::to_string() const {
  using namespace rule_selection_errors;
  return std::visit(
      Overload{
          [](const InvalidSelector& e) {
            // Quoting escapes any quote inside a value, so the value cannot appear to end its
            // field early.
            return "InvalidSelector { group: " + debug_quoted(e.group) + ", selector: " + debug_quoted(e.selector) +
                   " }";
          },
          [](const SelectorMatchesNoConfiguredRule& e) {
            return "SelectorMatchesNoConfiguredRule { group: " + debug_quoted(e.group) +
                   ", selector: " + debug_quoted(e.selector) + " }";
          },
          [](const SelectorMatchesOnlyInapplicableRules& e) {
            return "SelectorMatchesOnlyInapplicableRules { group: " + debug_quoted(e.group) +
                   ", selector: " + debug_quoted(e.selector) + ", exact: " + (e.exact ? "true" : "false") + " }";
          },
          [](const TierConflict& e) {
            return "TierConflict { code: " + debug_quoted(e.code) + ", first: " + rule_tier_name(e.first) +
                   ", second: " + rule_tier_name(e.second) + " }";
          },
          [](const DuplicateImplementation& e) {
            return "DuplicateImplementation { first_code: " + debug_quoted(e.first_code) +
                   ", second_code: " + debug_quoted(e.second_code) +
                   ", implementation_code: " + debug_quoted(e.implementation_code) + " }";
          },
      },
      v_);
}

RuleSelectionError tier_conflict(std::string_view code, RuleTier first, RuleTier second) {
  // Copies the code, so the error does not depend on the caller's text staying alive. The order of
  // the two tiers is kept in the output.
  return rule_selection_errors::TierConflict{std::string(code), first, second};
}

}  // namespace vantrel::policy
