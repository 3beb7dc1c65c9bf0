#include "native/services/lint/diagnostics.h"

#include <string>

#include "native/services/lint/catalogue.h"
#include "native/services/lint/fixes.h"

namespace vantrel::lint {
namespace {

using varilex::DialectType;

LintDiagnostic base(std::size_t rule, const Site& s) {
  const SqlRuleInfo& r = sql_rule(rule);
  LintDiagnostic d;
  d.code = r.code;
  d.message = r.message;
  d.remediation = r.remediation;
  d.start = s.start;
  d.end = s.end;
  return d;
}

void attach(LintDiagnostic& d, std::optional<LintFix> fix, std::size_t rule) {
  if (fix)
    d.fix = std::move(fix);
  else
    d.fix_unavailable_reason = sql_rule(rule).fix_unavailable_reason;
}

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
// the name (ASCII case aside) directly followed by AS.
void unreachable_cte_diagnostics(std::string_view sql, const LintFacts& facts, Tokens tokens,
                                 std::vector<LintDiagnostic>& out) {
  struct Pending {
    std::string lower;
    bool read_by_other_cte;
  };
  std::vector<Pending> pending;
  for (const UnreachableCte& u : facts.unreachable_ctes) pending.push_back({ascii_lower(u.name), u.read_by_other_cte});
  for (std::size_t i = 0; i < tokens.size() && !pending.empty(); ++i) {
    std::string text = ascii_lower(tokens[i].text);
    for (std::size_t k = 0; k < pending.size(); ++k) {
      if (pending[k].lower != text) continue;
      if (i + 1 < tokens.size() && tokens[i + 1].token_type == TokenType::As) {
        LintDiagnostic d = base(5, site_of(tokens[i]));
        // A CTE that another (equally unreachable) CTE reads is not removed on
        // its own: that would leave the reader pointing at nothing.
        std::optional<LintFix> fix;
        if (!pending[k].read_by_other_cte) fix = remove_cte_fix(sql, tokens, i);
        attach(d, std::move(fix), 5);
        out.push_back(std::move(d));
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(k));
      }
      break;
    }
  }
}

}  // namespace

std::vector<LintDiagnostic> diagnostics_without_fix(const std::vector<Site>& sites, std::size_t rule,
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

std::vector<LintDiagnostic> build_rule_diagnostics(std::string_view sql, DialectType dialect, const LintFacts& facts,
                                                   Tokens tokens, const RuleSet& rules) {
  std::vector<LintDiagnostic> out;
  for (std::size_t rule = 1; rule <= 39; ++rule) {
    if (!rules.contains(sql_rule(rule).code)) continue;
    if (rule == 5) {
      unreachable_cte_diagnostics(sql, facts, tokens, out);
      continue;
    }
    for (const Site& s : facts.rule(rule)) {
      LintDiagnostic d = base(rule, s);
      switch (rule) {
        case 1:
          attach(d, fix_null_comparison(sql, tokens, s), rule);
          break;
        case 2:
          attach(d, fix_comma_join(sql, tokens, s), rule);
          break;
        case 3:
          attach(d, fix_join_without_condition(tokens, s), rule);
          break;
        case 6: {
          // Delete the DISTINCT keyword and the blanks after it; a comment
          // the tokenizer attached to the next token lies in that gap and
          // stays.
          std::uint64_t end = s.end;
          if (auto t = matching_token(tokens, s))
            if (auto n = next_non_blank(tokens, *t);
                n && tokens[*n].token_type != TokenType::BlockComment && tokens[*n].token_type != TokenType::LineComment) {
              auto gap = slice_by_char_positions(sql, s.start, tokens[*n].span.start());
              if (gap && !contains_comment_marker(*gap)) end = tokens[*n].span.start();
            }
          d.fix = LintFix{s.start, end, ""};
          break;
        }
        case 8:
          if (accepts_union_distinct(dialect))
            d.fix = LintFix{s.start, s.end, "UNION DISTINCT"};
          else
            d.fix_unavailable_reason = sql_rule(rule).fix_unavailable_reason;
          break;
        case 12:
        case 15:
        case 23:
          d.fix = LintFix{s.start, s.end, ""};
          break;
        case 13:
          attach(d, fix_distinct_parentheses(sql, s.start, s.end), rule);
          break;
        case 17:
          d.fix = LintFix{s.start, s.end, "*"};
          break;
        case 25:
          d.fix = LintFix{s.start, s.end, "INNER JOIN"};
          break;
        case 30:
          attach(d, fix_boolean_case(sql, tokens, s), rule);
          break;
        default:
          d.fix_unavailable_reason = sql_rule(rule).fix_unavailable_reason;
          break;
      }
      out.push_back(std::move(d));
    }
  }
  return out;
}

}  // namespace vantrel::lint
