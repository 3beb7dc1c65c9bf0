/*
 * Groups the non-private declarations of a project by role folder and reports folders whose files
 * are arranged badly. One pass over the scope index turns declarations into entries keyed by role
 * root. A second pass reduces each root to one entry per file and runs the selected checks on that
 * reduced list, so a file with many declarations counts once. Findings come out root by root in
 * sorted order and, within a root, in the order the checks are written.
 */
#include "native/services/rules/project/declaration_layout.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>

#include "native/services/rules/model_rules.h"
#include "native/services/rules/project/layout.h"
#include "native/services/rules/project/texts.h"

namespace vantrel::rules {

namespace {

// A declaration whose role is not in this list is skipped before any check runs.
constexpr std::array<std::string_view, 6> kRoleNames = {"enums", "macros", "_enums", "_macros", "constants",
                                                         "_constants"};
// Compared exactly and case-sensitively with single bucket names. Role names are listed too, so a
// bucket called macros nested inside a role folder is reported as well.
constexpr std::array<std::string_view, 13> kGenericBuckets = {
    "common", "helper", "helpers", "shared", "misc", "util", "utils", "macros", "_macros", "enums", "_enums",
    "constants", "_constants"};

// One declaration, not one file: a file declaring three enums yields three entries with the same
// path until the evaluation drops the repeats.
struct Entry {
  std::string path;
  std::vector<std::string> buckets;
  std::string stem;
  ScopeDeclarationKind kind;
};

// Cuts at the last dot of the last path segment, so a/b.c.sql gives b.c and a name without a dot
// is returned whole.
std::string file_stem(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = file.rfind('.');
  return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

// Each declaration kind has its own threshold, with 10 as the fallback value; a kind without a
// threshold gets a fixed 10.
std::uint32_t container_maximum(const RulesConfig& config, ScopeDeclarationKind kind) {
  switch (kind) {
    case ScopeDeclarationKind::Macro: return threshold_or(config, "max_macro_container_files", 10);
    case ScopeDeclarationKind::Enum: return threshold_or(config, "max_enum_container_files", 10);
    case ScopeDeclarationKind::Constant: return threshold_or(config, "max_constant_container_files", 10);
    default: return 10;
  }
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

}  // namespace

// Returns early when none of the five rules is selected, so the scope index is not read for
// nothing. Each rule pointer doubles as the switch for its check and as the entry its findings are
// made from.
std::vector<Fault> evaluate_declaration_layout_rules(const SelectedRules& selected, const EvaluateRequest& request) {
  auto rule = [&](std::string_view code) -> const RuleCatalogueEntry* {
    auto it = selected.find(code);
    return it == selected.end() ? nullptr : &it->second;
  };
  const RuleCatalogueEntry* mixed = rule("VNTRDECLARATION302");
  const RuleCatalogueEntry* deep = rule("VNTRDECLARATION303");
  const RuleCatalogueEntry* crowded = rule("VNTRDECLARATION304");
  const RuleCatalogueEntry* generic = rule("VNTRDECLARATION305");
  const RuleCatalogueEntry* shared = rule("VNTRDECLARATION306");
  std::vector<Fault> findings;
  if (!mixed && !deep && !crowded && !generic && !shared) return findings;
  const RulesConfig& config = request.config;
  std::uint32_t max_depth = threshold_or(config, "max_role_container_depth", 1);
  std::uint32_t prefix_threshold = threshold_or(config, "min_shared_container_prefix_files", 2);

  std::map<std::string, std::vector<Entry>> roles;
  for (const ScopeDeclaration& d : request.scope_index.declarations) {
    // Private declarations and those without a role or role root have no shared folder to judge.
    if (d.scope == ScopeDeclarationScope::Private || !d.role_root || !d.role) continue;
    if (std::find(kRoleNames.begin(), kRoleNames.end(), *d.role) == kRoleNames.end()) continue;
    roles[*d.role_root].push_back(
        {d.path, d.bucket_path ? split_owned(*d.bucket_path, "/") : std::vector<std::string>{}, file_stem(d.path), d.kind});
  }
  for (const auto& [root, entries] : roles) {
    std::vector<const Entry*> unique, direct, grouped;
    std::set<std::string_view> seen;
    for (const Entry& e : entries) {
      // Keeps the first entry of each path. The set holds views into the entries, which stay
      // unchanged while it is in use.
      if (!seen.insert(e.path).second) continue;
      unique.push_back(&e);
      (e.buckets.empty() ? direct : grouped).push_back(&e);
    }
    // Reported once per role, on the first direct file, however many files lie on either side.
    if (mixed && !direct.empty() && !grouped.empty())
      findings.push_back(make_path_finding(*mixed, direct.front()->path,
                                           "declaration role " + root + " mixes direct file " + direct.front()->path +
                                               " with grouped file " + grouped.front()->path,
                                           "Keep every declaration file directly in this role, or move every file "
                                           "into one level of meaningful concern buckets."));
    if (deep)
      for (const Entry* e : unique) {
        // A depth equal to the maximum passes: with a maximum of 1, role/a/x.sql has depth 1 and
        // is accepted, while role/a/b/x.sql has depth 2 and is reported.
        if (e->buckets.size() <= max_depth) continue;
        std::string depth = std::to_string(e->buckets.size()), maximum = std::to_string(max_depth);
        findings.push_back(make_path_finding(
            *deep, e->path,
            "declaration role " + root + " has bucket depth " + depth + "; configured maximum is " + maximum,
            "Flatten this bucket path. " + configuration_hint("To allow this depth (the current value is " + maximum +
                                                                  ")",
                                                              "rules.thresholds", "max_role_container_depth", depth)));
      }
    if (generic) {
      // Paths are already unique here, so this set matters when one path repeats a bucket name, as
      // in utils/utils, which gives a single finding.
      std::set<std::pair<std::string_view, std::string_view>> reported;
      for (const Entry* e : unique)
        for (const std::string& bucket : e->buckets) {
          if (std::find(kGenericBuckets.begin(), kGenericBuckets.end(), bucket) == kGenericBuckets.end()) continue;
          if (!reported.emplace(e->path, bucket).second) continue;
          findings.push_back(make_path_finding(*generic, e->path,
                                               "declaration bucket " + bucket + " does not name a specific concern",
                                               "Rename this bucket after the concrete concern it contains."));
        }
    }
    if (crowded) {
      std::map<std::string, std::vector<const Entry*>> containers;
      // Files are counted under their first bucket, so a/x and a/b/y both belong to container a.
      // Direct files share the empty key, which the message shows as the role root itself.
      for (const Entry* e : unique) containers[e->buckets.empty() ? std::string() : e->buckets.front()].push_back(e);
      for (const auto& [bucket, files] : containers) {
        // The kind of the container's first file picks the limit for the whole container, even
        // when later files declare another kind.
        std::uint32_t maximum = container_maximum(config, files.front()->kind);
        if (files.size() <= maximum) continue;
        std::string label = bucket.empty() ? root : root + "/" + bucket;
        findings.push_back(make_path_finding(*crowded, files.front()->path,
                                             "declaration container " + label + " has " +
                                                 std::to_string(files.size()) + " files; configured maximum is " +
                                                 std::to_string(maximum),
                                             "Group these files by a meaningful concern or increase the "
                                             "declaration-kind container threshold explicitly."));
      }
    }
    // A threshold of zero turns the shared prefix check off.
    if (shared && prefix_threshold != 0) {
      std::map<std::string, std::vector<SiblingItem>> directories;
      // Unlike the container count, this keys on the full bucket path, so files are compared with
      // those of the same bucket path: a/x and a/b/y land in different groups.
      for (const Entry* e : unique) directories[joined(e->buckets)].push_back({e->stem, e->path});
      for (const auto& [dir, items] : directories) {
        auto found = check_sibling_owner_prefixes(shared->code, items, prefix_threshold, "declaration files");
        findings.insert(findings.end(), found.begin(), found.end());
      }
    }
  }
  return findings;
}

}  // namespace vantrel::rules
