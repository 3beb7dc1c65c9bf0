// Whether the syntax trees of a statement after a lint fix differ from the
// trees before it only by the rewrites the fixed rules make. The two trees
// are walked side by side; where they differ, the difference must be one of
// the allowed rewrites, with the rest of both nodes equal (spans and
// comments aside).
#pragma once

#include "native/services/lint/facts.h"
#include "sql/parser/core/entries.h"

namespace vantrel::lint {

// The rewrites a comparison accepts, one per rule with a fix.
struct AllowedChanges {
  bool null_test = false;         // VNTRSQL001: x = NULL to x IS NULL, x <> NULL to x IS NOT NULL
  bool comma_join = false;        // VNTRSQL002: a FROM-list comma to CROSS JOIN
  bool cross_join = false;        // VNTRSQL003: JOIN without condition to CROSS JOIN
  bool unreachable_cte = false;   // VNTRSQL005: an unreachable CTE removed
  bool grouped_distinct = false;  // VNTRSQL006: DISTINCT removed over a GROUP BY whose keys are all outputs
  bool union_distinct = false;    // VNTRSQL008: UNION to UNION DISTINCT
  bool else_null = false;         // VNTRSQL012: ELSE NULL removed
  bool distinct_parens = false;   // VNTRSQL013: parentheses after DISTINCT removed
  bool count_star = false;        // VNTRSQL017: COUNT(1) to COUNT(*)
  bool table_alias = false;       // VNTRSQL023: an alias nothing reads removed from a table
  bool inner_keyword = false;     // VNTRSQL025: JOIN to INNER JOIN
  bool boolean_case = false;      // VNTRSQL030: CASE WHEN c THEN TRUE ELSE FALSE END to COALESCE(c, FALSE)
  bool cte_output = false;        // VNTRSQL042: an output column removed from a CTE body

  // Allows the change of `rule`; false for a rule without one.
  bool allow(SqlRule rule);
};

// Consumes both lists. Statements are compared in order; an empty statement
// (as a stray semicolon leaves none) is no statement.
bool differs_only_as_allowed(varilex::Statements before, varilex::Statements after, const AllowedChanges& allowed,
                             const LintSyntaxContext& context);

}  // namespace vantrel::lint
