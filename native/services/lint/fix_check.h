// The engine's one check of every offered fix: a fix stays only where it is
// proven safe on the statement it changes. The statement must still parse
// with the fix applied, the rule must no longer fire at that place, and the
// syntax tree must differ from the original only as the rule says. Fixes of
// one statement are checked together, and each rule's fixes without the
// others', so that applying all of them is as safe as applying any one. Two
// fixes that overlap are never both offered. A finding whose fix did not
// pass keeps its place and says why it has none.
#pragma once

#include <vector>

#include "native/services/lint/diagnostics.h"
#include "native/services/lint/facts.h"
#include "native/services/lint/records.h"
#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"

namespace vantrel::lint {

// The reason a withdrawn fix leaves when its rule has no reason of its own.
inline constexpr std::string_view kUnprovenFixReason =
    "the rewrite could not be proven to keep the statement's meaning";

struct FixCheckInput {
  const LintText& text;
  const varilex::Statements& statements;  // the parse of the whole text
  const varilex::Dialect& dialect;
  varilex::DialectType dialect_type;
  const LintSyntaxContext& context;
};

void keep_proven_fixes(const FixCheckInput& input, std::vector<LintDiagnostic>& found);

// The findings of the rules that offer fixes (VNTRSQL001 to VNTRSQL039 and
// VNTRSQL042) among `rules`, over one parsed text: the engine's and, over a
// fixed statement, the check's.
std::vector<LintDiagnostic> fixable_rule_findings(const LintText& text, const varilex::Statements& statements,
                                                  varilex::DialectType dialect, const LintSyntaxContext& context,
                                                  const RuleSet& rules);

}  // namespace vantrel::lint
