// Errors of the rules policy package, and the rule-selection error the main
// library builds when it resolves rule selectors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vantrel::policy {

// One exact suppression of the project configuration; its position in the
// configured list identifies it.
struct Suppression {
  std::string rule;
  std::string path;
  std::string reason;
  std::optional<std::string> selector;
  bool operator==(const Suppression&) const = default;
};

enum class CaptureStream : std::uint8_t { Stdout, Stderr };

namespace policy_errors {
struct UnsupportedBatchSchema {
  std::uint32_t found;
  std::uint32_t expected;
};
struct MissingCapabilities {
  std::vector<std::string> capabilities;
};
struct InvalidRepositoryPath {
  std::string path;
};
struct InvalidPathPattern {
  std::string pattern;
};
struct ExpectedExactRuleCode {
  std::string code;
};
struct Invalid {
  std::string message;
};
struct StaleSuppression {
  Suppression suppression;
};
struct Serialization {
  std::string message;
};
struct Cache {
  std::string message;
};
struct HostLaunch {
  std::string message;
};
struct HostFailed {
  std::string message;
};
struct HostTimeout {
  std::uint64_t milliseconds;
};
struct HostCaptureLimit {
  CaptureStream stream;
  std::uint64_t limit;
};
struct ProtocolMismatch {
  std::uint32_t found;
  std::uint32_t expected;
};
struct RuntimeVersionMismatch {
  std::string found;
  std::string expected;
};
struct InvalidHostResponse {
  std::string message;
};
}  // namespace policy_errors

class PolicyError {
 public:
  // Alternatives in declaration order; index() gives the variant number.
  using Variant =
      std::variant<policy_errors::UnsupportedBatchSchema, policy_errors::MissingCapabilities,
                   policy_errors::InvalidRepositoryPath, policy_errors::InvalidPathPattern,
                   policy_errors::ExpectedExactRuleCode, policy_errors::Invalid, policy_errors::StaleSuppression,
                   policy_errors::Serialization, policy_errors::Cache, policy_errors::HostLaunch,
                   policy_errors::HostFailed, policy_errors::HostTimeout, policy_errors::HostCaptureLimit,
                   policy_errors::ProtocolMismatch, policy_errors::RuntimeVersionMismatch,
                   policy_errors::InvalidHostResponse>;

  template <class V, class = std::enable_if_t<std::is_constructible_v<Variant, V&&>>>
  PolicyError(V&& v) : v_(std::forward<V>(v)) {}

  const Variant& variant() const { return v_; }
  std::size_t index() const { return v_.index(); }
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(v_);
  }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&v_);
  }

  // The display text of the error (the whole message).
  std::string to_string() const;

 private:
  Variant v_;
};

// ---- rule selection ----------------------------------------------------------

enum class RuleTier : std::uint8_t { Blocking = 0, Warning = 1, Ignored = 2 };

const char* rule_tier_name(RuleTier t);

namespace rule_selection_errors {
struct InvalidSelector {
  std::string group;
  std::string selector;
};
struct SelectorMatchesNoConfiguredRule {
  std::string group;
  std::string selector;
};
struct SelectorMatchesOnlyInapplicableRules {
  std::string group;
  std::string selector;
  bool exact;
};
struct TierConflict {
  std::string code;
  RuleTier first;
  RuleTier second;
};
struct DuplicateImplementation {
  std::string first_code;
  std::string second_code;
  std::string implementation_code;
};
}  // namespace rule_selection_errors

class RuleSelectionError {
 public:
  using Variant = std::variant<rule_selection_errors::InvalidSelector,
                               rule_selection_errors::SelectorMatchesNoConfiguredRule,
                               rule_selection_errors::SelectorMatchesOnlyInapplicableRules,
                               rule_selection_errors::TierConflict, rule_selection_errors::DuplicateImplementation>;

  template <class V, class = std::enable_if_t<std::is_constructible_v<Variant, V&&>>>
  RuleSelectionError(V&& v) : v_(std::forward<V>(v)) {}

  const Variant& variant() const { return v_; }
  std::size_t index() const { return v_.index(); }

  // The structured form, also the display text:
  // TierConflict { code: "VNTRSQL001", first: Blocking, second: Ignored }
  std::string to_string() const;

 private:
  Variant v_;
};

RuleSelectionError tier_conflict(std::string_view code, RuleTier first, RuleTier second);

// A text in double quotes with debug escapes: \" \\ \t \r \n \0, other
// non-printable characters as \u{hex}.
std::string debug_quoted(std::string_view s);

}  // namespace vantrel::policy
