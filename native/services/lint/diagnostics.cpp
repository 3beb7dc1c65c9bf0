/*
 * Builds one finding per recorded site of each enabled rule by filling in the rule's catalogue
 * texts and the site's span, then setting either a fix or the reason there is none. Rules are
 * taken in number order, so the result is grouped by rule and not by position in the text.
 * Unreachable CTEs take a separate path, because their facts carry names, and the defining token
 * must first be found in the token list. Rewrites that need more than a fixed replacement come
 * from fix builders that may decline, in which case the catalogue's reason is used.
 */
#include "native/services/lint/diagnostics.h"

#include <deque>
#include <string>
#include <unordered_map>

#include "native/services/lint/catalogue.h"
#include "native/services/lint/fixes.h"

namespace vantrel::lint {
namespace {

using varilex::DialectType;

constexpr std::string_view kDerivedTableAliasReason = "a derived table or table function keeps its alias";

// Leaves both the fix and fix_unavailable_reason unset, so each caller has to set one of them
// before it stores the finding.
LintDiagnostic base(SqlRule rule, const Site& s) {
  const SqlRuleInfo& r = sql_rule(rule);
  LintDiagnostic d;
  d.code = r.code;
  d.message = r.message;
  d.remediation = r.remediation;
  d.start = s.start;
  d.end = s.end;
  return d;
}

// An empty `fix` means that the builder declined this site; the finding is still reported, with
// the rule's general reason in place of a rewrite.
void attach(LintDiagnostic& d, std::optional<LintFix> fix, SqlRule rule) {
  if (fix)
    d.fix = std::move(fix);
  else
    d.fix_unavailable_reason = sql_rule(rule).fix_unavailable_reason;
}

// A dialect not listed here falls to the default and gets no rewrite, so a newly added dialect
// stays without the fix until it is named.
bool accepts_union_distinct(DialectType dialect) {
  switch (dialect) {
    case DialectType::Generic:
    case DialectType::PostgreSQL:
    case DialectType::MySQL:
    case DialectType::BigQuery:
    case DialectType::Snowflake:
    case DialectType::DuckDB:
    case DialectType::Hive:
    case DialectType::Spark:
    case DialectType::Trino:
    case DialectType::Presto:
    case DialectType::Redshift:
    case DialectType::ClickHouse:
    case DialectType::Databricks:
    case DialectType::Athena:
      return true;
    default:
      return false;
  }
}

// The defining name token of each unreachable CTE: the first token spelling
// the name (ASCII case aside) directly followed by AS. Equal names wait in
// one queue, in facts order, so that each token is looked up once.
void unreachable_cte_diagnostics(const LintText& text, const LintFacts& facts, std::vector<LintDiagnostic>& out) {
  Tokens tokens = text.tokens();
  std::unordered_map<std::string, std::deque<bool>> pending;  // read_by_other_cte, in facts order
  // Counts the names still waiting over all queues, so the scan can stop at the last match instead
  // of reading the rest of the tokens.
  std::size_t left = 0;
  for (const UnreachableCte& u : facts.unreachable_ctes) {
    pending[ascii_lower(u.name)].push_back(u.read_by_other_cte);
    ++left;
  }
  for (std::size_t i = 0; i < tokens.size() && left > 0; ++i) {
    if (i + 1 >= tokens.size() || tokens[i + 1].token_type != TokenType::As) continue;
    auto found = pending.find(ascii_lower(tokens[i].text));
    // A queue that has been emptied stays in the map, so a further token with the same name is
    // passed over here.
    if (found == pending.end() || found->second.empty()) continue;
    // With two CTEs named `a` whose flags are true and then false, the first `a AS` takes true and
    // gets no fix, and the second takes false and may get one.
    bool read_by_other_cte = found->second.front();
    found->second.pop_front();
    --left;
    LintDiagnostic d = base(SqlRule::UnreachableCte, site_of(tokens[i]));
    // A CTE that another (equally unreachable) CTE reads is not removed on
    // its own: that would leave the reader pointing at nothing.
    std::optional<LintFix> fix;
    if (!read_by_other_cte) fix = remove_cte_fix(text, i);
    attach(d, std::move(fix), SqlRule::UnreachableCte);
    out.push_back(std::move(d));
  }
}

}  // namespace

std::string threshold_hint(std::string_view allow, std::string_view key, std::uint64_t value) {
  const std::string indent(12, ' ');
  std::string out(allow);
  out += ", set this in vantrel_project.toml:\n";
  out += indent + "[rules.thresholds]\n" + indent;
  out += key;
  out += " = " + std::to_string(value);
  return out;
}

std::vector<LintDiagnostic> diagnostics_without_fix(const std::vector<Site>& sites, SqlRule rule,
                                                    std::string_view reason) {
  std::vector<LintDiagnostic> out;
  out.reserve(sites.size());
  for (const Site& s : sites) {
    LintDiagnostic d = base(rule, s);
    d.fix_unavailable_reason = reason;
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<LintDiagnostic> build_rule_diagnostics(const LintText& text, DialectType dialect, const LintFacts& facts,
                                                   const RuleSet& rules) {
  Tokens tokens = text.tokens();
  std::vector<LintDiagnostic> out;
  // Rule numbers start at 1, and the bound is inclusive: the last facts rule is handled too.
  for (std::size_t number = 1; number <= rule_number(kLastFactsRule); ++number) {
    SqlRule rule = sql_rule_of_number(number);
    if (!rules.contains(sql_rule(rule).code)) continue;
    if (rule == SqlRule::UnreachableCte) {
      unreachable_cte_diagnostics(text, facts, out);
      continue;
    }
    const std::vector<Site>& sites = facts.rule(rule);
    // Counted by index because facts.comma_list_of runs parallel to the CommaJoin sites: entry k
    // picks the comma list that site k belongs to.
    for (std::size_t k = 0; k < sites.size(); ++k) {
      const Site& s = sites[k];
      LintDiagnostic d = base(rule, s);
      switch (rule) {
        case SqlRule::NullComparison:
          attach(d, fix_null_comparison(text, s), rule);
          break;
        case SqlRule::CommaJoin:
          attach(d, fix_comma_join(text, s, facts.comma_lists[facts.comma_list_of[k]]), rule);
          break;
        case SqlRule::JoinWithoutCondition:
          attach(d, fix_join_without_condition(text, s), rule);
          break;
        case SqlRule::DistinctOverGroupBy: {
          // Delete the DISTINCT keyword and the blanks after it; a comment
          // the tokenizer attached to the next token lies in that gap and
          // stays.
          std::uint64_t end = s.end;
          if (auto t = text.token_at(s))
            if (auto n = next_non_blank(tokens, *t);
                n && tokens[*n].token_type != TokenType::BlockComment && tokens[*n].token_type != TokenType::LineComment) {
              auto gap = text.slice(s.start, tokens[*n].span.start());
              // For a DISTINCT at 7 to 15 with the next token at 17, the deletion grows to 7 to
              // 17. If the gap holds a comment marker, or the next token is itself a comment, the
              // end stays at 15 and just the keyword goes.
              if (gap && !contains_comment_marker(*gap)) end = tokens[*n].span.start();
            }
          d.fix = LintFix{s.start, end, ""};
          break;
        }
        case SqlRule::BareUnion:
          if (accepts_union_distinct(dialect))
            d.fix = LintFix{s.start, s.end, "UNION DISTINCT"};
          else
            d.fix_unavailable_reason = sql_rule(rule).fix_unavailable_reason;
          break;
        case SqlRule::ElseNull:
        case SqlRule::EmptyStatement:
          // An empty replacement deletes the site's span and leaves the text around it as it was.
          d.fix = LintFix{s.start, s.end, ""};
          break;
        // The test for a first token above 0 comes before the backward search, since an alias at
        // the very start has nothing in front of it.
        case SqlRule::UnusedTableAlias:
          // After a closing parenthesis the alias names a derived table or a
          // table function: several engines require it, and it names the
          // function's column.
          if (auto first = text.first_token_starting_at(s.start);
              first && *first > 0 && previous_non_blank(tokens, *first) &&
              tokens[*previous_non_blank(tokens, *first)].token_type == TokenType::RParen)
            d.fix_unavailable_reason = kDerivedTableAliasReason;
          else
            d.fix = LintFix{s.start, s.end, ""};
          break;
        case SqlRule::DistinctParentheses:
          attach(d, fix_distinct_parentheses(text, s.start, s.end), rule);
          break;
        case SqlRule::ConstantRowCount:
          d.fix = LintFix{s.start, s.end, "*"};
          break;
        case SqlRule::ImplicitJoinType:
          d.fix = LintFix{s.start, s.end, "INNER JOIN"};
          break;
        case SqlRule::BooleanCase:
          attach(d, fix_boolean_case(text, s), rule);
          break;
        default:
          // Rules without a case of their own are reported without a rewrite, so adding a fix for
          // one means adding a case above.
          d.fix_unavailable_reason = sql_rule(rule).fix_unavailable_reason;
          break;
      }
      out.push_back(std::move(d));
    }
  }
  return out;
}

}  // namespace vantrel::lint
