/*
 * Runs one lint request from its JSON text to its sorted findings. The request's selectors become
 * a set of rule codes, the SQL is tokenized and parsed under fixed limits, and the producers for
 * the enabled rules append to one shared list. That list then passes through the fix check and is
 * put in source order. The first step that fails ends the run with an error text and no findings,
 * even those already collected.
 */
#include "native/services/lint/engine.h"

#include <algorithm>

#include "native/services/lint/catalogue.h"
#include "native/services/lint/computed_join.h"
#include "native/services/lint/facts.h"
#include "native/services/lint/fix_check.h"
#include "native/services/lint/ranking_windows.h"
#include "native/services/lint/terminal_shapes.h"
#include "sql/core/tokenize.h"
#include "sql/dialects/dialect_type.h"
#include "sql/parser/core/entries.h"
#include "sql/traversal/walk.h"

namespace vantrel::lint {
namespace {

using varilex::Expression;
using varilex::ExpressionKind;

// These limits apply when the request leaves its own out; an explicit 0 is rejected in lint_engine
// and does not fall back to them.
constexpr std::uint64_t kDefaultLiteralLimit = 100;
constexpr std::uint64_t kDefaultRankingLimit = 5;

// Names that differ only in ASCII case become one entry, so lookups in these sets must use a
// lower-cased name as well.
NameSet lowered_set(const std::vector<std::string>& names) {
  NameSet out;
  for (const std::string& n : names) out.insert(ascii_lower(n));
  return out;
}

// Token types not listed here are never measured against the length limit.
bool is_string_literal(TokenType t) {
  switch (t) {
    case TokenType::String:
    case TokenType::DollarString:
    case TokenType::TripleDoubleQuotedString:
    case TokenType::TripleSingleQuotedString:
    case TokenType::ByteString:
    case TokenType::NationalString:
    case TokenType::EscapeString:
    case TokenType::RawString:
    case TokenType::HeredocString:
    case TokenType::HeredocStringAlternative:
    case TokenType::UnicodeString:
      return true;
    default:
      return false;
  }
}

constexpr std::string_view kLongLiteralRemediation =
    "Define the value once as a constant and reference it with `@const`, in the narrowest scope that covers every "
    "use. (1) Only this model: add `constants (_status_pattern '<value>')` to its `MODEL (...)` header and write "
    "`@const(\"_status_pattern\")`. (2) Other files use the same value: declare `CONSTANT (name status_pattern, value "
    "'<value>');` in `_vantrel/_constants/` of the nearest folder that contains every use when they all sit directly "
    "in that folder, or in its `_vantrel/constants/` to include subfolders, and write `@const(\"status_pattern\")`. (3) "
    "Use top-level `constants/` only when the value is needed project-wide. Otherwise shorten the literal.";

// String literals longer than the limit, in token order.
void check_literal_lengths(Tokens tokens, std::uint64_t limit, std::vector<LintDiagnostic>& out) {
  const SqlRuleInfo& rule = sql_rule(SqlRule::LongStringLiteral);
  for (const OwnedToken& t : tokens) {
    if (!is_string_literal(t.token_type)) continue;
    std::uint64_t length = char_count(t.text);
    // The limit itself is allowed: with 100, a literal of 100 passes and one of 101 is reported.
    if (length <= limit) continue;
    LintDiagnostic d;
    d.code = rule.code;
    d.message = rule.message;
    d.remediation = rule.remediation;
    // A literal of 120 against a limit of 100 gives "To allow literals of 120 characters (the
    // current value is 100)", followed by the setting `max_literal_length = 120`. That value is
    // just enough, because a length equal to the limit passes.
    std::string allow = "To allow literals of " + std::to_string(length) + " characters (the current value is " +
                        std::to_string(limit) + ")";
    // Kept apart from the catalogue's remediation because this text carries the numbers of the
    // single finding.
    d.built_remediation =
        std::string(kLongLiteralRemediation) + " " + threshold_hint(allow, "max_literal_length", length);
    d.start = t.span.start();
    d.end = t.span.end();
    d.fix_unavailable_reason = rule.fix_unavailable_reason;
    out.push_back(std::move(d));
  }
}

}  // namespace

// Fixed for every dialect; calls may nest deeper than the library default.
// The engine checks no input size of its own: the token and tree limits
// bound the work (the tokenizer still refuses a text past its positions).
varilex::ComplexityGuardOptions lint_guard_options() {
  varilex::ComplexityGuardOptions o;
  o.max_parser_depth = 1024;
  o.max_input_bytes = std::nullopt;
  o.max_tokens = 1000000;
  o.max_ast_nodes = 1000000;
  o.max_ast_depth = 512;
  o.max_parenthesis_depth = 512;
  o.max_function_call_depth = 128;
  return o;
}

// Stops at the first Command or Raw node in any statement. One such node is enough for lint_engine
// to refuse the whole request.
bool holds_opaque_node(const varilex::Statements& statements) {
  for (const Expression& statement : statements) {
    varilex::DfsIter it(statement);
    while (const Expression* node = it.next())
      if (node->is(ExpressionKind::Command) || node->is(ExpressionKind::Raw)) return true;
  }
  return false;
}

const std::vector<std::string_view>& default_enabled_rules() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const std::vector<std::string_view> rules = [] {
    std::vector<std::string_view> codes;
    for (SqlRule rule : kDefaultSqlRules) codes.push_back(sql_rule(rule).code);
    return codes;
  }();
  return rules;
}

std::vector<std::string_view> rule_codes_with_prefix(std::string_view selector) {
  std::vector<std::string_view> out;
  // A full code selects that one rule, while a shorter prefix selects a group: `VNTRSQL00` takes
  // VNTRSQL001 to VNTRSQL009. The match is case-sensitive, and an empty selector would match every
  // code.
  for (std::size_t n = 1; n <= kSqlRuleCount; ++n)
    if (std::string_view code = sql_rule(sql_rule_of_number(n)).code; code.starts_with(selector)) out.push_back(code);
  return out;
}

Result<RuleSet, std::string> resolve_rule_selectors(const std::vector<std::string>& selectors) {
  RuleSet out;
  for (const std::string& s : selectors) {
    auto codes = rule_codes_with_prefix(s);
    // One selector that matches nothing fails the whole list, so a mistyped rule is reported
    // instead of being dropped. Overlapping selectors do no harm, since their codes merge in the
    // set.
    if (codes.empty()) return make_err("unknown native lint rule '" + s + "'");
    out.insert(codes.begin(), codes.end());
  }
  return out;
}

Result<LintResponse, std::string> lint_engine(LintRequest request) {
  if (request.version != 1)
    return make_err("unsupported native lint request version " + std::to_string(request.version) + "; expected 1");
  std::vector<std::string> enabled;
  // Only a missing list brings in the defaults; a list that is present but empty stays empty and
  // enables nothing.
  if (request.enabled_rules)
    enabled = std::move(*request.enabled_rules);
  else
    for (std::string_view r : default_enabled_rules()) enabled.emplace_back(r);
  auto enabled_set = resolve_rule_selectors(enabled);
  if (!enabled_set.ok()) return make_err(std::move(enabled_set.error()));
  auto ignored_set = resolve_rule_selectors(request.ignored_rules);
  if (!ignored_set.ok()) return make_err(std::move(ignored_set.error()));
  RuleSet rules = std::move(enabled_set.value());
  // Ignoring wins over enabling, whatever the order in the request. Enabling `VNTRSQL00` and
  // ignoring `VNTRSQL003` leaves eight rules, and ignoring a rule that was not enabled changes
  // nothing.
  for (std::string_view r : ignored_set.value()) rules.erase(r);

  auto dialect_type = varilex::parse_dialect_type(request.dialect);
  if (!dialect_type.ok()) return make_err(varilex::to_string(dialect_type.error()));
  varilex::Dialect dialect = varilex::dialect_from_type(dialect_type.value());

  // The parser below is given the text and not these tokens, so the SQL is read twice; the token
  // list serves the rules that work on tokens and positions.
  auto tokens = varilex::tokenize_sql(dialect, request.sql);
  if (!tokens.ok()) return make_err(varilex::to_string(tokens.error()));
  auto statements = varilex::parse_sql_guarded(dialect, request.sql, lint_guard_options());
  if (!statements.ok()) return make_err(varilex::to_string(statements.error()));
  // An opaque node keeps its SQL as text that the tree rules cannot look into, so the request
  // fails instead of returning findings that might be incomplete.
  if (holds_opaque_node(statements.value()))
    return make_err(std::string("unsupported syntax: native parser retained an opaque SQL node"));

  LintSyntaxContext context;
  context.external_identifiers = lowered_set(request.external_identifiers);
  context.dependency_identifiers = lowered_set(request.dependency_identifiers);
  context.externally_referenced_ctes = lowered_set(request.externally_referenced_ctes);
  context.allows_ceremonial_select = request.allows_ceremonial_select;
  context.allows_dynamic_output_star = request.allows_dynamic_output_star;
  context.allows_empty_fixture_star = request.allows_empty_fixture_star;

  Tokens token_list(tokens.value());
  LintText text(request.sql, token_list);
  // The producers below add to this list in any convenient order, because the sort at the end
  // decides the order of the response.
  std::vector<LintDiagnostic> found = fixable_rule_findings(text, statements.value(), dialect_type.value(), context, rules);

  if (rules.contains(sql_rule(SqlRule::ComputedJoinCondition).code)) {
    auto computed =
        diagnostics_without_fix(computed_join_condition_spans(text, dialect), SqlRule::ComputedJoinCondition,
                                sql_rule(SqlRule::ComputedJoinCondition).fix_unavailable_reason);
    for (LintDiagnostic& d : computed) found.push_back(std::move(d));
  }
  // A request that allows ceremonial selects switches this rule off even when its code is enabled.
  if (rules.contains(sql_rule(SqlRule::FinalCteName).code) && !request.allows_ceremonial_select) {
    auto misnamed = diagnostics_without_fix(terminal_shape_spans(token_list, text.depths()), SqlRule::FinalCteName,
                                            sql_rule(SqlRule::FinalCteName).fix_unavailable_reason);
    for (LintDiagnostic& d : misnamed) found.push_back(std::move(d));
  }

  std::uint64_t literal_limit = request.max_literal_length.value_or(kDefaultLiteralLimit);
  std::uint64_t ranking_limit = request.max_ranking_order_by.value_or(kDefaultRankingLimit);
  // Tested whether or not the two rules are enabled, so a zero limit always fails a request that
  // gets this far.
  if (literal_limit == 0 || ranking_limit == 0)
    return make_err(std::string("max_literal_length and max_ranking_order_by must be positive"));
  if (rules.contains(sql_rule(SqlRule::LongStringLiteral).code))
    check_literal_lengths(token_list, literal_limit, found);
  // Both ranking rules share one pass over the windows, and the flags tell it which of them to
  // report. The row keys are built only if at least one is on.
  RankingRules ranking{rules.contains(sql_rule(SqlRule::LongRankingOrder).code),
                       rules.contains(sql_rule(SqlRule::UnorderedRowNumber).code)};
  if (ranking.too_many_keys || ranking.not_unique) {
    RowKeyContext keys = build_row_key_context(statements.value(), request.relation_keys);
    for (LintDiagnostic& d : check_ranking_windows(statements.value(), token_list, ranking_limit, ranking, keys))
      found.push_back(std::move(d));
  }

  // Has to come after the last producer, since it works on the complete list; a finding added
  // later would miss this step.
  keep_proven_fixes({text, statements.value(), dialect, dialect_type.value(), context}, found);

  // Sorted as indexes, then moved once: a finding is a large record.
  std::vector<std::uint32_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  // Orders by start, then end, then code: 10 to 20 comes before 10 to 25, and equal spans are
  // settled by the code. Findings equal in all three keep the order in which they were produced,
  // so the output is repeatable.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    const LintDiagnostic &a = found[x], &b = found[y];
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    return a.code < b.code;
  });
  LintResponse response;
  response.diagnostics.reserve(found.size());
  // Each index occurs once in `order`, so no record is moved from twice; `found` must not be read
  // after this loop.
  for (std::uint32_t i : order) response.diagnostics.push_back(std::move(found[i]));
  return response;
}

// Errors from reading the request and from the engine are passed on unchanged, so the caller sees
// one kind of failure: a text.
Result<std::string, std::string> lint_sql_json_impl(std::string_view request_json) {
  auto request = read_lint_request(request_json);
  if (!request.ok()) return make_err(std::move(request.error()));
  auto response = lint_engine(std::move(request.value()));
  if (!response.ok()) return make_err(std::move(response.error()));
  return lint_response_json(response.value());
}

}  // namespace vantrel::lint
