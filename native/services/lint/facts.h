// Where each of the rules VNTRSQL001 to VNTRSQL039 applies in one SQL text,
// found on the tokens (and, for unreachable CTEs, on the syntax trees). The
// collector decides nothing about which rules are enabled or how a finding is
// reported.
#pragma once

#include <array>
#include <string>
#include <unordered_set>
#include <vector>

#include "native/services/lint/catalogue.h"
#include "native/services/lint/lint_tokens.h"
#include "sql/parser/core/entries.h"

namespace vantrel::lint {

using NameSet = std::unordered_set<std::string>;
using RuleSet = std::unordered_set<std::string_view>;

struct LintSyntaxContext {
  NameSet external_identifiers;
  NameSet dependency_identifiers;
  NameSet externally_referenced_ctes;
  bool allows_ceremonial_select = false;
  bool allows_dynamic_output_star = false;
  bool allows_empty_fixture_star = false;
};

// An unreachable CTE as written, and whether another CTE of its WITH list
// reads it (then removing it alone would leave a dangling reference).
struct UnreachableCte {
  std::string name;
  bool read_by_other_cte = false;
};

// The FROM list a comma of VNTRSQL002 stands in: its FROM token, the end of
// the FROM section (the first clause keyword of the list's depth that is not
// a JOIN, else the scope end) and whether a JOIN token lies in between, at
// any depth (a comma next to joins binds differently from CROSS JOIN).
struct CommaList {
  std::size_t from = 0;
  std::size_t section_end = 0;
  bool has_join = false;
};

// The last rule the facts collector finds; the later ones have their own
// passes in the engine.
inline constexpr SqlRule kLastFactsRule = SqlRule::InlineQueryRelation;

struct LintFacts {
  // sites[n - 1] holds the findings of VNTRSQL{n} for n = 1 .. 39, except
  // VNTRSQL005, whose findings are `unreachable_ctes`.
  std::array<std::vector<Site>, rule_number(kLastFactsRule)> sites;
  std::vector<UnreachableCte> unreachable_ctes;
  // For each VNTRSQL002 site, in order, its FROM list in `comma_lists`.
  std::vector<CommaList> comma_lists;
  std::vector<std::uint32_t> comma_list_of;

  std::vector<Site>& rule(SqlRule rule) { return sites[rule_number(rule) - 1]; }
  const std::vector<Site>& rule(SqlRule rule) const { return sites[rule_number(rule) - 1]; }
};

// With `needed`, only the passes that find one of those rules run (the
// other rules' lists stay empty).
LintFacts collect_lint_facts(const varilex::Statements& statements, const LintText& text,
                             const LintSyntaxContext& context, const RuleSet* needed = nullptr);

// The CTE names (lower-cased) that the final query of a WITH can never read.
// Exposed for the tests of the reachability walk.
std::vector<UnreachableCte> unreachable_ctes(const varilex::Expression& query_with_ctes,
                                             const LintSyntaxContext& context);

}  // namespace vantrel::lint
