// The content checks of a rules configuration, in their fixed order; the
// first rule broken is the one message.
#include <set>
#include <string>
#include <utility>

#include "native/services/rules/rule_codes.h"
#include "native/services/rules/rules_config.h"
#include "sql/support/glob.h"
#include "sql/support/utf8.h"

namespace vantrel::rules {

namespace {

using Check = Result<Unit, std::string>;

// Checks report success as Unit{} and failure as a message built here. They share one result type,
// so a caller can return a helper's failed result unchanged.
Check refuse(std::string message) { return make_err(std::move(message)); }

// Empty once Unicode white space is trimmed from both ends; texts that are
// not blank are kept as they are.
bool is_blank(std::string_view s) { return utf8::trim_white_space(s).empty(); }

// The threshold names the rules look up, with the two extra rules of some.
struct KnownThreshold {
  // Compared exactly, upper and lower case included.
  std::string_view name;
  // An explicit 0 for this name is refused by check_thresholds; a name that the configuration
  // leaves out is not looked at.
  bool must_be_positive;
  // Whether an entry of threshold_overrides may set this name. A known name with false here is
  // refused there just like an unknown one.
  bool overridable;
};
// The order of the rows decides which message comes out: with max_literal_length and
// max_ranking_order_by both 0, the first of them is reported. Adding a row makes the name
// acceptable in `thresholds` at once.
constexpr KnownThreshold kKnownRuleThresholds[] = {
    {"max_literal_length", true, false},
    {"min_tests_per_model", false, true},
    {"max_subdomain_depth", false, false},
    {"max_ranking_order_by", true, false},
    {"min_audits_per_model", false, true},
    {"max_role_container_depth", false, false},
    {"max_enum_container_files", false, false},
    {"max_macro_container_files", false, false},
    {"min_custom_rule_test_cases", false, false},
    {"max_constant_container_files", false, false},
    {"min_shared_container_prefix_files", false, false},
    {"min_shared_owner_prefix_directories", false, false},
};

// Null means the name is unknown, and callers must test for it before reading the flags. Otherwise
// the pointer is to a row of the constant table and stays valid.
const KnownThreshold* find_known_threshold(std::string_view name) {
  for (const KnownThreshold& t : kKnownRuleThresholds)
    if (t.name == name) return &t;
  return nullptr;
}

// Blank, backslashes, "//", a trailing "/", a drive-like first segment, an
// absolute path, ".." anywhere or "." first: none of these may name a
// folder of the project.
bool is_normalized_relative_path(std::string_view path) {
  if (is_blank(path) || path.find('\\') != std::string_view::npos || path.find("//") != std::string_view::npos ||
      path.ends_with('/') || path.starts_with('/'))
    return false;
  // Without a slash, find gives npos and the whole path is the first segment. "C:/models" gives
  // "C:" and is refused by the next test.
  std::string_view first = path.substr(0, path.find('/'));
  if (!first.empty() && first.ends_with(':')) return false;
  if (first == ".") return false;
  // Whole segments are compared, so "a/../b" is refused while "a..b" passes. The tests above have
  // already ruled out empty segments. The last segment has no slash after it and ends the loop.
  for (std::size_t start = 0;;) {
    std::size_t end = path.find('/', start);
    std::string_view seg = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (seg == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

Check check_normalized_relative_path(std::string_view path, std::string_view label) {
  if (is_normalized_relative_path(path)) return Unit{};
  return refuse(std::string(label) + " entries must be normalized project-relative paths");
}

// True when `inner` lies strictly below `outer`. The slash test keeps "models/stage_two" from
// counting as below "models/stage", and the size test, which must come first, keeps the index in
// range. Equal paths do not overlap by this test.
bool overlaps(std::string_view outer, std::string_view inner) {
  return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/';
}

// Each pair is tried both ways, since either path may be the parent, and the message names the two
// in list order. Equal paths pass here, so the caller must refuse repetitions first.
Check check_paths_do_not_overlap(const std::vector<std::string>& paths, std::string_view label) {
  for (std::size_t i = 0; i < paths.size(); ++i)
    for (std::size_t j = i + 1; j < paths.size(); ++j)
      if (overlaps(paths[i], paths[j]) || overlaps(paths[j], paths[i]))
        return refuse(std::string(label) + " entries must not overlap: " + paths[i] + ", " + paths[j]);
  return Unit{};
}

// Each path normalized, then unique; a path's own fault comes before its
// repetition.
Check check_layout_paths(const std::vector<std::string>& paths, std::string_view label,
                         std::string_view duplicate_message) {
  // Holds views into the strings of `paths`, which outlive the set, so nothing is copied.
  std::set<std::string_view> seen;
  for (const std::string& p : paths) {
    auto r = check_normalized_relative_path(p, label);
    if (!r.ok()) return r;
    if (!seen.insert(p).second) return refuse(std::string(duplicate_message) + p);
  }
  return check_paths_do_not_overlap(paths, label);
}

// Unknown names are looked for first, over the whole map, so an unknown name is reported even when
// a known one is wrongly 0.
Check check_thresholds(const ThresholdMap& thresholds) {
  for (const auto& [name, value] : thresholds)
    if (find_known_threshold(name) == nullptr) return refuse("unknown rule thresholds: " + name);
  // In the order of the known names, not of the map.
  for (const KnownThreshold& t : kKnownRuleThresholds) {
    if (!t.must_be_positive) continue;
    auto it = thresholds.find(t.name);
    if (it != thresholds.end() && it->second == 0)
      return refuse("rules.thresholds." + std::string(t.name) + " must be a positive integer");
  }
  return Unit{};
}

// Shape first, then names, then paths: an entry with an unknown name and a bad glob gets the
// message about the name.
Check check_threshold_override(const ThresholdOverride& o) {
  if (o.paths.empty() || o.thresholds.empty() || is_blank(o.reason))
    return refuse("rules.threshold_overrides requires paths, thresholds, and reason");
  for (const auto& [name, value] : o.thresholds) {
    const KnownThreshold* t = find_known_threshold(name);
    // Both cases share one message: max_literal_length is a known threshold but is not
    // overridable, so it is refused here as well.
    if (t == nullptr || !t->overridable) return refuse("unknown rule threshold override: " + name);
  }
  for (const std::string& path : o.paths) {
    if (is_blank(path)) return refuse("rule threshold override paths must be non-empty globs");
    // Compiled just to learn whether the pattern is valid; the glob itself is dropped and its
    // error text goes into the message.
    auto glob = Glob::compile(path);
    if (!glob.ok()) return refuse("invalid rule threshold override path " + path + ": " + glob.error());
  }
  return Unit{};
}

// An empty list passes, so a caller that needs at least one selector has to test for that itself,
// as check_rule_ignore does.
Check check_selectors(const std::vector<std::string>& selectors) {
  for (const std::string& s : selectors)
    if (!classify_rule_selector(s)) return refuse("malformed rule selector: " + s);
  return Unit{};
}

// Needs at least one rule, a reason, and at least one entry in either `paths` or `selectors`. The
// entries of `rules` must be well-formed rule selectors, while those of `paths` and `selectors`
// are tested for blanks.
Check check_rule_ignore(const RuleIgnore& ig) {
  if (ig.rules.empty() || (ig.paths.empty() && ig.selectors.empty()) || is_blank(ig.reason))
    return refuse("rules.rule_ignores requires rules, paths or selectors, and reason");
  if (auto r = check_selectors(ig.rules); !r.ok()) return r;
  for (const std::string& p : ig.paths)
    if (is_blank(p)) return refuse("rule ignore paths must be non-empty");
  for (const std::string& s : ig.selectors)
    if (is_blank(s)) return refuse("rule ignore selectors must be non-empty");
  return Unit{};
}

}  // namespace

Check validate_rules_config(const RulesConfig& config) {
  const LayoutConfig& layout = config.layout;
  if (layout.levels.empty()) return refuse("rules.layout.levels must contain at least one normalized relative path");
  if (auto r = check_layout_paths(layout.levels, "rules.layout.levels", "duplicate rules layout level: "); !r.ok())
    return r;
  // Checked as a list of its own: domain roots are not compared with the levels, and unlike the
  // levels they may be empty.
  if (auto r = check_layout_paths(layout.domain_roots, "rules.layout.domain_roots",
                                  "duplicate rules layout domain root: ");
      !r.ok())
    return r;
  if (!is_normalized_relative_path(config.sql_tests.pipeline_directory))
    return refuse("rules.sql_tests.pipeline_directory must be a normalized path relative to tests/unit");
  if (auto r = check_thresholds(config.thresholds); !r.ok()) return r;
  for (const ThresholdOverride& o : config.threshold_overrides)
    if (auto r = check_threshold_override(o); !r.ok()) return r;
  if (auto r = check_selectors(config.select); !r.ok()) return r;
  if (auto r = check_selectors(config.ignore); !r.ok()) return r;
  // Just the code that keys the options is checked here, not the options under it.
  for (const auto& [code, options] : config.rule_options)
    if (!parse_rule_code(code)) return refuse("invalid rule code: " + code);
  for (const RuleException& e : config.rule_exceptions) {
    if (is_blank(e.rule) || is_blank(e.path) || is_blank(e.reason))
      return refuse("rules.rule_exceptions fields must be non-empty strings");
    // An exception must name a rule code; it goes through parse_rule_code, not through the
    // selector check used for `select` and `ignore`.
    if (!parse_rule_code(e.rule)) return refuse("invalid rule code: " + e.rule);
  }
  // The key is the pair, so one consumer may be listed with several dependencies, and a different
  // reason does not make a repeated pair acceptable. The views point into `config`, which outlives
  // the set.
  std::set<std::pair<std::string_view, std::string_view>> edges;
  for (const GraphEdgeException& e : config.graph_edge_exceptions) {
    if (is_blank(e.consumer) || is_blank(e.dependency) || is_blank(e.reason))
      return refuse("rules.graph_edge_exceptions fields must be non-empty strings");
    if (!edges.emplace(e.consumer, e.dependency).second)
      return refuse("duplicate graph edge exception: " + e.consumer + " -> " + e.dependency);
  }
  for (const RuleIgnore& ig : config.rule_ignores)
    if (auto r = check_rule_ignore(ig); !r.ok()) return r;
  for (const SelectStarAllow& a : config.select_star_allow)
    if (a.paths.empty() || is_blank(a.reason)) return refuse("rules.select_star_allow requires paths and reason");
  return Unit{};
}

}  // namespace vantrel::rules
