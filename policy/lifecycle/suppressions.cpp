/*
 * Decides whether a suppression covers a finding, and puts findings in one fixed order. Path
 * patterns are checked and compiled into sets, and a finding's code selects which sets are tried
 * against its path. Exact suppressions must first be entered into a nested map by rule and path;
 * the lookup then returns the position the caller stored there. A failed check comes back as a
 * PolicyError value, while the lookups report a miss as false or an empty optional.
 */
#include "policy/lifecycle/suppressions.h"

#include <algorithm>

namespace vantrel::policy {

namespace {

// compile_path_pattern refuses a backslash before these settings are used, so no pattern that
// reaches Glob::compile contains one.
constexpr GlobSettings kPathGlob{.literal_separator = true, .backslash_escape = false};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

PolicyError invalid_pattern(std::string_view pattern) {
  return policy_errors::InvalidPathPattern{std::string(pattern)};
}

std::string overlap_message(const Suppression& s) {
  return "overlapping exact suppressions for " + s.rule + " at " + s.path;
}

template <class T>
std::strong_ordering compare_optional(const std::optional<T>& a, const std::optional<T>& b) {
  if (a.has_value() != b.has_value()) return a.has_value() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (!a) return std::strong_ordering::equal;
  return *a <=> *b;
}

}  // namespace

bool is_repository_relative_path(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // An empty part covers a doubled and a trailing slash. For "a/" the second pass starts at 2,
    // the end of the text, where substr yields an empty part and the path is refused.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

Status<PolicyError> require_repository_relative_path(std::string_view path) {
  if (!is_repository_relative_path(path)) return make_err(PolicyError(policy_errors::InvalidRepositoryPath{std::string(path)}));
  return ok_unit();
}

Result<Glob, PolicyError> compile_path_pattern(std::string_view pattern) {
  if (!is_repository_relative_path(pattern)) return make_err(invalid_pattern(pattern));
  std::string text = pattern.find('/') == std::string_view::npos && pattern != "**" ? "**/" + std::string(pattern)
                                                                                     : std::string(pattern);
  auto glob = Glob::compile(text, kPathGlob);
  if (!glob.ok()) return make_err(invalid_pattern(pattern));
  return std::move(glob).value();
}

bool PathPatternSet::matches(std::string_view path) const {
  return std::any_of(members_.begin(), members_.end(), [&](const Glob& g) { return g.matches(path); });
}

Result<PathPatternSet, PolicyError> build_path_pattern_set(std::span<const std::string> patterns) {
  std::vector<Glob> members;
  members.reserve(patterns.size());
  for (const std::string& p : patterns) {
    // The first pattern that fails ends the build, so a set is never returned with some of its
    // patterns left out.
    VANTREL_ASSIGN_OR_RETURN(Glob g, compile_path_pattern(p));
    members.push_back(std::move(g));
  }
  return PathPatternSet(std::move(members));
}

bool path_suppression_matches(const PathSuppressions& suppressions, const PolicyFinding& finding) {
  auto it = suppressions.by_rule.find(std::string_view(finding.code));
  if (it == suppressions.by_rule.end()) return false;
  // The positions index `sets` without a bounds check, so by_rule must be filled from the same
  // PathSuppressions.
  for (std::size_t set : it->second)
    if (suppressions.sets[set].matches(finding.path)) return true;
  return false;
}

Status<PolicyError> build_suppression_index(SuppressionIndex& index, std::size_t position,
                                            const Suppression& suppression) {
  // Both lookups create missing entries, so a new rule and path start with an empty slot. Checking
  // `whole` first refuses anything added after a suppression of the whole path, with or without a
  // selector.
  SuppressionSlot& slot = index[suppression.rule][suppression.path];
  if (slot.whole) return make_err(PolicyError(policy_errors::Invalid{overlap_message(suppression)}));
  if (!suppression.selector) {
    // The reverse order is refused too: a whole-path entry cannot join a slot that already holds
    // selectors.
    if (!slot.selectors.empty()) return make_err(PolicyError(policy_errors::Invalid{overlap_message(suppression)}));
    slot.whole = position;
    return ok_unit();
  }
  if (!slot.selectors.emplace(*suppression.selector, position).second)
    return make_err(PolicyError(policy_errors::Invalid{"duplicate exact suppression for " + suppression.rule + " at " +
                                                       suppression.path}));
  return ok_unit();
}

std::optional<std::size_t> find_exact_suppression(const SuppressionIndex& index, const PolicyFinding& finding) {
  auto rule = index.find(std::string_view(finding.code));
  if (rule == index.end()) return std::nullopt;
  auto slot = rule->second.find(std::string_view(finding.path));
  if (slot == rule->second.end()) return std::nullopt;
  if (slot->second.whole) return slot->second.whole;
  // A suppression of one selector does not cover a finding that names none.
  if (!finding.selector) return std::nullopt;
  auto sel = slot->second.selectors.find(std::string_view(*finding.selector));
  if (sel == slot->second.selectors.end()) return std::nullopt;
  return sel->second;
}

std::strong_ordering compare_findings(const PolicyFinding& a, const PolicyFinding& b) {
  // std::string compares as unsigned bytes, the shorter first on a tie.
  if (auto c = a.path <=> b.path; c != 0) return c;
  if (auto c = compare_optional(a.line, b.line); c != 0) return c;
  if (auto c = compare_optional(a.column, b.column); c != 0) return c;
  if (auto c = a.code <=> b.code; c != 0) return c;
  if (auto c = compare_optional(a.selector, b.selector); c != 0) return c;
  if (auto c = a.message <=> b.message; c != 0) return c;
  if (auto c = compare_optional(a.remediation, b.remediation); c != 0) return c;
  // Unflagged sorts before flagged. With this last key every field has been compared, so findings
  // that tie are identical.
  return a.flagged <=> b.flagged;
}

std::vector<PolicyFinding> sort_findings(std::span<const PolicyFinding> findings) {
  std::vector<PolicyFinding> out(findings.begin(), findings.end());
  std::stable_sort(out.begin(), out.end(), [](const PolicyFinding& a, const PolicyFinding& b) {
    return compare_findings(a, b) < 0;
  });
  return out;
}

FindingCounts finding_counts(std::span<const PolicyFinding> findings, std::uint64_t x, std::uint64_t y) {
  auto flagged = static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [](const PolicyFinding& f) { return f.flagged; }));
  return FindingCounts{findings.size() - flagged, flagged, x, y};
}

}  // namespace vantrel::policy
