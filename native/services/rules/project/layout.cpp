/*
 * Resolves each model path to a domain root, a level and the subject directories below it, then
 * checks the resulting directory trees. Models with exactly one placement go into one tree of
 * domain directories and into one owner tree for each pair of domain root and level; the others
 * are at most reported and take no part in the tree checks. The trees must be complete before they
 * are walked, because mixed owners and shared name prefixes show only across models. Shared
 * prefixes are found with a second kind of tree, built from the underscore-separated tokens of
 * sibling names.
 */
#include "native/services/rules/project/layout.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "native/services/rules/model_rules.h"
#include "native/services/rules/project/declaration_layout.h"
#include "native/services/rules/project/project_rules.h"
#include "native/services/rules/project/texts.h"

namespace vantrel::rules {

namespace {

// Joins the half-open range [from, to), so equal bounds give an empty string.
std::string join(const std::vector<std::string>& parts, std::size_t from, std::size_t to, std::string_view sep) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += sep;
    out += parts[i];
  }
  return out;
}

// A node of the token tree: the path from the root spells a name prefix, and items holds the
// siblings whose whole name ends here. The pointers refer to the caller's vector, which must
// outlive the tree and not be resized.
struct TokenNode {
  std::vector<const SiblingItem*> items;
  std::map<std::string, std::unique_ptr<TokenNode>> children;
};

struct PrefixGroup {
  std::string prefix;
  std::string path;
  std::size_t count;
};

// The collected items of the node; its groups are appended to `groups`.
std::vector<const SiblingItem*> walk_tokens(const TokenNode& node, std::vector<std::string>& tokens,
                                            std::uint32_t threshold, std::vector<PrefixGroup>& groups) {
  // Items ending at this node come first, so they also supply the path of a group reported here.
  std::vector<const SiblingItem*> collected = node.items;
  for (const auto& [token, child] : node.children) {
    tokens.push_back(token);
    std::vector<const SiblingItem*> below = walk_tokens(*child, tokens, threshold, groups);
    // tokens is shared by the whole recursion and must be back to this node's prefix before the
    // next child and before the join below.
    tokens.pop_back();
    collected.insert(collected.end(), below.begin(), below.end());
  }
  // Names that end here count as one branch of their own. A group needs at least two branches, so
  // a prefix is reported only where names part: a_b_c and a_b_d give a_b with count 2, but not a.
  // The root has no tokens and is never a group.
  std::size_t branches = node.children.size() + (node.items.empty() ? 0 : 1);
  if (!tokens.empty() && branches > 1 && collected.size() >= threshold)
    groups.push_back({join(tokens, 0, tokens.size(), "_"), collected.front()->path, collected.size()});
  return collected;
}

// One way to read a model path. The defaulted comparison covers all three fields, so a set of
// placements drops identical readings, for example from a level configured twice, and lists the
// rest in a stable order.
struct Placement {
  std::string domain_root;
  std::string level;
  std::vector<std::string> subject;
  auto operator<=>(const Placement&) const = default;
};

bool matches_at(const std::vector<std::string>& parts, std::size_t at, const std::vector<std::string>& want) {
  // The bounds test comes first, so the loop cannot read past the end of parts.
  if (at + want.size() > parts.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (parts[at + i] != want[i]) return false;
  return true;
}

// A directory tree with the paths of the models directly in each directory. Nodes are created only
// on the way to a model, so each branch ends in at least one.
struct LayoutTree {
  std::vector<std::string> models;
  std::map<std::string, LayoutTree> children;
};

void insert_layout_path(LayoutTree& tree, const std::vector<std::string>& names, const std::string& path) {
  LayoutTree* node = &tree;
  // Indexing creates missing directories. With no names the path is stored on the tree's root,
  // which is how a model placed directly in a level is recorded.
  for (const std::string& name : names) node = &node->children[name];
  node->models.push_back(path);
}

// Finds a representative model, depth first and in name order; a directory's own models are taken
// before those deeper down.
std::optional<std::string> find_first_tree_entry(const std::map<std::string, LayoutTree>& children) {
  for (const auto& [name, child] : children) {
    if (!child.models.empty()) return child.models.front();
    if (auto below = find_first_tree_entry(child.children)) return below;
  }
  return std::nullopt;
}

// Turns each child directory into a sibling item: its name, plus one model path beneath it where a
// finding can be placed.
std::vector<SiblingItem> child_items(const LayoutTree& node) {
  std::vector<SiblingItem> items;
  for (const auto& [name, child] : node.children) {
    std::optional<std::string> first =
        child.models.empty() ? find_first_tree_entry(child.children) : std::optional(child.models.front());
    if (first) items.push_back({name, *first});
  }
  return items;
}

// The state of one evaluation: the selected rules, which must outlive it, and the findings that
// the tree walks add to.
struct LayoutRun {
  const SelectedRules& selected;
  std::uint32_t prefix_threshold;
  std::vector<Fault> findings;

  // Returns null for a rule that is not selected, and callers use that to skip its check. The
  // pointer refers into the selected map.
  const RuleCatalogueEntry* rule(std::string_view code) const {
    auto it = selected.find(code);
    return it == selected.end() ? nullptr : &it->second;
  }

  void check_owner_tree(const LayoutTree& node, const std::string& owner_root, std::vector<std::string>& prefix) {
    // An owner directory may hold models or child directories, not both. With sales/core/x.sql and
    // sales/core/orders/y.sql, the owner sales/core is reported at x.sql and orders supplies the
    // child model.
    if (const RuleCatalogueEntry* mixed = rule("VNTRPROJECT202"); mixed && !node.models.empty() &&
                                                                   !node.children.empty()) {
      std::string owner = prefix.empty() ? owner_root : owner_root + "/" + join(prefix, 0, prefix.size(), "/");
      std::string child = find_first_tree_entry(node.children).value_or("unknown child model");
      findings.push_back(make_path_finding(*mixed, node.models.front(),
                                           "owner " + owner + " mixes direct model " + node.models.front() +
                                               " with child-owned model " + child,
                                           "Keep this owner as a leaf and flatten its child models, or move every "
                                           "direct model into a meaningfully named child owner."));
    }
    // A threshold of 0 turns the prefix check off.
    if (const RuleCatalogueEntry* shared = rule("VNTRPROJECT204"); shared && prefix_threshold != 0) {
      auto found = check_sibling_owner_prefixes(shared->code, child_items(node), prefix_threshold, "owner directories");
      findings.insert(findings.end(), found.begin(), found.end());
    }
    for (const auto& [name, child] : node.children) {
      // prefix holds the directories below owner_root and is shared by the recursion, so each push
      // needs its pop.
      prefix.push_back(name);
      check_owner_tree(child, owner_root, prefix);
      prefix.pop_back();
    }
  }

  void check_domain_directories(const LayoutTree& node, const RuleCatalogueEntry& shared) {
    std::vector<SiblingItem> items;
    for (const auto& [name, child] : node.children) {
      std::optional<std::string> first =
          child.models.empty() ? find_first_tree_entry(child.children) : std::optional(child.models.front());
      if (first) items.push_back({name, *first});
      // Recursing inside the loop puts findings of deeper directories before those of this one.
      check_domain_directories(child, shared);
    }
    auto found = check_sibling_owner_prefixes(shared.code, items, prefix_threshold, "domain directories");
    findings.insert(findings.end(), found.begin(), found.end());
  }
};

}  // namespace

std::vector<Fault> check_sibling_owner_prefixes(std::string_view code, const std::vector<SiblingItem>& items,
                                                std::uint32_t threshold, std::string_view label) {
  // Each name is split at underscores and filed token by token, so siblings with the same leading
  // tokens share nodes.
  TokenNode root;
  for (const SiblingItem& item : items) {
    TokenNode* node = &root;
    for (std::string& token : split_owned(item.name, "_")) {
      auto& child = node->children[std::move(token)];
      // Indexing leaves a null pointer for a new token, so the node is created on first use.
      if (!child) child = std::make_unique<TokenNode>();
      node = child.get();
    }
    node->items.push_back(&item);
  }
  std::vector<std::string> tokens;
  std::vector<PrefixGroup> groups;
  walk_tokens(root, tokens, threshold, groups);
  std::vector<Fault> out;
  for (const PrefixGroup& g : groups) {
    Fault f;
    f.code = code;
    f.path = g.path;
    f.line = 1;
    f.column = 1;
    f.message = std::to_string(g.count) + " sibling " + std::string(label) + " encode the implicit owner or bucket " +
                g.prefix;
    f.remediation = "Consolidate these siblings beneath " + g.prefix +
                    "/, or rename them when the shared token prefix is not a real concern.";
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<Fault> evaluate_layout_rules(const SelectedRules& selected, const EvaluateRequest& request) {
  const RulesConfig& config = request.config;
  // Without configuration, two sibling directories are enough for a shared prefix finding.
  LayoutRun run{selected, threshold_or(config, "min_shared_owner_prefix_directories", 2), {}};
  const RuleCatalogueEntry* placement_rule = run.rule("VNTRPROJECT201");
  const RuleCatalogueEntry* depth_rule = run.rule("VNTRPROJECT203");
  std::uint32_t max_depth = threshold_or(config, "max_subdomain_depth", 1);
  // The split lists stay parallel to the configured ones, so one index gives both the pieces to
  // match and the original text to report.
  std::vector<std::vector<std::string>> levels, roots;
  for (const std::string& level : config.layout.levels) levels.push_back(split_owned(level, "/"));
  for (const std::string& root : config.layout.domain_roots) roots.push_back(split_owned(root, "/"));

  LayoutTree domain_tree;
  std::map<std::pair<std::string, std::string>, LayoutTree> owner_trees;
  for (const Model& model : request.models) {
    const std::string& path = model.relative_path;
    std::vector<std::string> parts = split_owned(path, "/");
    std::size_t n = parts.size();
    std::set<Placement> candidates;
    // b is the index where the level starts in parts. Callers must have checked that the level
    // ends before the file name, or the subject range would be invalid. For
    // models/sales/staging/orders/x.sql with level staging, b is 2, the domain root is sales and
    // the subject is orders.
    auto add = [&](std::string domain_root, std::size_t b, std::size_t level) {
      if (domain_root.empty()) return;  // a level needs a domain above it
      std::size_t k = levels[level].size();
      candidates.insert({std::move(domain_root), config.layout.levels[level],
                         std::vector<std::string>(parts.begin() + static_cast<std::ptrdiff_t>(b + k),
                                                  parts.end() - 1)});
    };
    // The shortest accepted path has one directory between models and the file.
    if (n >= 3 && parts[0] == "models") {
      std::size_t last = n - 1;
      if (roots.empty()) {
        // Without configured roots every position is tried, starting at 2 so that at least one
        // domain directory comes before the level. With levels staging and mart,
        // models/sales/staging/mart/x.sql fits twice, as sales at staging and as sales/staging at
        // mart, and is ambiguous.
        for (std::size_t b = 2; n > 3 && b < last; ++b)
          for (std::size_t v = 0; v < levels.size(); ++v)
            if (levels[v].size() <= last - b && matches_at(parts, b, levels[v])) add(join(parts, 1, b, "/"), b, v);
      } else {
        for (std::size_t r = 0; r < roots.size(); ++r) {
          // n - 2 is the number of directories between models and the file. A root that fits
          // leaves b at most equal to last, which keeps the unsigned last - b below from wrapping.
          if (roots[r].size() > n - 2 || !matches_at(parts, 1, roots[r])) continue;
          std::size_t b = 1 + roots[r].size();
          // With a configured root the level must follow it directly.
          for (std::size_t v = 0; v < levels.size(); ++v)
            if (levels[v].size() <= last - b && matches_at(parts, b, levels[v]))
              add(config.layout.domain_roots[r], b, v);
        }
      }
    }
    // The model is left out of the trees even when the placement rule is not selected, because
    // there is no owner to file it under.
    if (candidates.empty()) {
      if (placement_rule)
        run.findings.push_back(make_path_finding(
            *placement_rule, path, "model does not resolve beneath a configured domain root and level",
            "Move this model beneath one of the configured levels: " +
                join(config.layout.levels, 0, config.layout.levels.size(), ", ") + "."));
      continue;
    }
    if (candidates.size() > 1) {
      if (placement_rule) {
        std::vector<std::string> listed;
        for (const Placement& c : candidates) listed.push_back(c.domain_root + " at " + c.level);
        run.findings.push_back(make_path_finding(
            *placement_rule, path,
            "model has ambiguous domain-root and level candidates: " + join(listed, 0, listed.size(), ", "),
            configuration_hint("List the intended normalized domain roots", "rules.layout", "domain_roots",
                               "[\"<domain root>\"]")));
      }
      continue;
    }
    const Placement& at = *candidates.begin();
    // Too deep a path is reported, but the model still goes into both trees. With the default
    // maximum of 1, orders/returns beneath a level has depth 2 and is reported.
    if (depth_rule && at.subject.size() > max_depth) {
      std::string depth = std::to_string(at.subject.size()), maximum = std::to_string(max_depth);
      run.findings.push_back(make_path_finding(
          *depth_rule, path,
          "domain " + at.domain_root + " level " + at.level + " has ownership depth " + depth +
              "; configured maximum is " + maximum,
          "Flatten this path beneath " + at.domain_root + "/" + at.level +
              ", or promote part of it into the domain root. " +
              configuration_hint("To allow this depth (the current value is " + maximum + ")", "rules.thresholds",
                                 "max_subdomain_depth", depth)));
    }
    // The domain tree ignores the level, so all levels of a domain end at the same node; the owner
    // trees are kept apart by domain root and level.
    insert_layout_path(domain_tree, split_owned(at.domain_root, "/"), path);
    insert_layout_path(owner_trees[{at.domain_root, at.level}], at.subject, path);
  }
  // The map is ordered by its key, so the findings do not depend on the order of domains in the
  // request.
  for (const auto& [key, tree] : owner_trees) {
    std::vector<std::string> prefix;
    run.check_owner_tree(tree, key.first + "/" + key.second, prefix);
  }
  if (const RuleCatalogueEntry* shared = run.rule("VNTRPROJECT204"); shared && run.prefix_threshold != 0)
    run.check_domain_directories(domain_tree, *shared);
  std::vector<Fault> declarations = evaluate_declaration_layout_rules(selected, request);
  run.findings.insert(run.findings.end(), declarations.begin(), declarations.end());
  // The explicit move is needed because findings is a member of run; returning it plainly would
  // copy the vector.
  return std::move(run.findings);
}

}  // namespace vantrel::rules
