// Runs the special call readers directly: the SQL is NAME(...); the fixture
// reads the name and "(", forms the upper-case and canonical names and calls
// the JSON family or the class-5 entry. A declined name renders as
// "DECLINED" with the cursor's token after it.
#pragma once

#include <string>
#include <string_view>

#include "sql/parser/calls/special/special_calls.h"
#include "sql/parser/calls/tests/calls_fixture.h"

namespace varilex::testing {

// The aliases that reach the readers of this folder (the name tables of the
// dispatch resolve them before the hand-over).
inline std::string_view canonical_for(std::string_view upper) {
  static constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
      {"SUBSTR", "SUBSTRING"},          {"DATEPART", "DATE_PART"},         {"DATE_ADD", "DATEADD"},
      {"TIMESTAMPADD", "DATEADD"},      {"DATE_DIFF", "DATEDIFF"},         {"TIMESTAMPDIFF", "DATEDIFF"},
      {"CEILING", "CEIL"},              {"TO_DECIMAL", "TO_NUMBER"},       {"TO_NUMERIC", "TO_NUMBER"},
      {"TRY_TO_DECIMAL", "TRY_TO_NUMBER"}, {"TRY_CONVERT", "CONVERT"},     {"DATEFROMPARTS", "DATE_FROM_PARTS"},
  };
  for (const auto& [alias, target] : kAliases)
    if (alias == upper) return target;
  return upper;
}

inline bool is_json_family_name(std::string_view n) {
  for (std::string_view j : {"JSON_EXTRACT", "JSON_EXTRACT_SCALAR", "JSON_QUERY", "JSON_VALUE", "JSON_ARRAY_LENGTH",
                             "JSON_KEYS", "JSON_TYPE", "TO_JSON", "PARSE_JSON", "JSON_OBJECT", "JSON_ARRAY",
                             "JSON_ARRAYAGG", "JSON_OBJECTAGG", "JSON_TABLE"})
    if (j == n) return true;
  return false;
}

inline ParseResult<Expression> read_special_call(Parser& p) {
  if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
  const Token& t = p.tokens[p.cursor];
  const std::string name(token_text(t));
  const bool quoted = t.token_type == TokenType::QuotedIdentifier;
  ++p.cursor;
  auto open = expect_token(p, TokenType::LParen);
  if (!open.ok()) return vantrel::make_err(std::move(open).error());
  const std::string upper = ascii_upper(name);
  const std::string canonical(canonical_for(upper));
  if (is_json_family_name(canonical)) return parse_json_family(p, name, upper, canonical);
  auto r = parse_special_class5(p, name, upper, canonical, quoted);
  if (!r.ok()) return vantrel::make_err(std::move(r).error());
  if (!*r) return Expression::make(ExpressionKind::Var, ast::Var{"DECLINED"});
  return std::move(**r);
}

}  // namespace varilex::testing
