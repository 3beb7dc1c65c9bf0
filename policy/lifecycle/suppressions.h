// Suppressions of findings: repository-relative paths, path patterns, the
// index of exact suppressions, and the one order findings are reported in.
// The rules engine owns the loop over findings and the stale check.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "policy/policy_error.h"
#include "sql/support/glob.h"
#include "sql/support/result.h"

namespace vantrel::policy {

// One finding as the suppression pass sees it.
struct PolicyFinding {
  std::string code;
  std::string path;  // repository-relative
  std::string message;
  std::optional<std::string> selector;  // a finer scope inside the file
  std::optional<std::string> remediation;
  std::optional<std::uint32_t> line;
  std::optional<std::uint32_t> column;
  bool flagged = false;
};

// Non-empty POSIX text relative to the repository: no leading "/", no
// backslash or NUL, no drive prefix ("C:"), no empty, "." or ".." component.
bool is_repository_relative_path(std::string_view path);
// InvalidRepositoryPath when the path is not repository-relative.
Status<PolicyError> require_repository_relative_path(std::string_view path);

// A repository-relative pattern; one without "/" matches at any depth.
Result<Glob, PolicyError> compile_path_pattern(std::string_view pattern);

// Patterns that match a path when any of them does; empty matches nothing.
class PathPatternSet {
 public:
  explicit PathPatternSet(std::vector<Glob> members) : members_(std::move(members)) {}
  bool matches(std::string_view path) const;

 private:
  std::vector<Glob> members_;
};

Result<PathPatternSet, PolicyError> build_path_pattern_set(std::span<const std::string> patterns);

struct TransparentStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using StringMap = std::unordered_map<std::string, V, TransparentStringHash, std::equal_to<>>;

// Pattern sets, and for each rule code the positions of the sets that apply.
struct PathSuppressions {
  std::vector<PathPatternSet> sets;
  StringMap<std::vector<std::size_t>> by_rule;
};

bool path_suppression_matches(const PathSuppressions& suppressions, const PolicyFinding& finding);

// Exact suppressions by rule code, then path. A slot holds either one
// suppression of the whole path or suppressions of single selectors.
struct SuppressionSlot {
  std::optional<std::size_t> whole;
  StringMap<std::size_t> selectors;
};
using SuppressionIndex = StringMap<StringMap<SuppressionSlot>>;

// Adds the suppression at `position`; refuses overlaps and duplicates. The
// entries made before a failure stay; the caller stops at the first one.
Status<PolicyError> build_suppression_index(SuppressionIndex& index, std::size_t position,
                                            const Suppression& suppression);

// The position of the exact suppression that covers the finding, if any.
std::optional<std::size_t> find_exact_suppression(const SuppressionIndex& index, const PolicyFinding& finding);

// Path, line, column, code, selector, message, remediation, flagged; an
// absent value sorts before a present one.
std::strong_ordering compare_findings(const PolicyFinding& a, const PolicyFinding& b);
// Copies of the findings in that order (stable).
std::vector<PolicyFinding> sort_findings(std::span<const PolicyFinding> findings);

struct FindingCounts {
  std::size_t unflagged;
  std::size_t flagged;
  std::uint64_t x;  // passed through
  std::uint64_t y;  // passed through
};
FindingCounts finding_counts(std::span<const PolicyFinding> findings, std::uint64_t x, std::uint64_t y);

}  // namespace vantrel::policy
