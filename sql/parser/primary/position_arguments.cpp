// POSITION(needle IN haystack) and its comma form.
#include "sql/parser/primary/primary_internal.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_regexp_hash_xml_functions.h"

namespace varilex {

using namespace primary_detail;

// Gives an empty optional when no first argument can be read. The closing ")" is not consumed
// here.
ParseResult<std::optional<Expression>> parse_position_arguments(Parser& p, std::vector<std::string>* unkept) {
  using Out = std::optional<Expression>;
  // The comments after the token just read, unless `node` keeps them.
  auto take = [&](const Expression* node) {
    // Has to run right after the token is consumed, before the cursor moves on. With a null
    // `unkept` no comments are gathered.
    if (unkept) append_unkept_comments(p, *unkept, node);
  };
  auto separator = [&](T kind) {
    if (!p.eat(kind)) return false;
    // A separator has no node that could hold its comments, hence the null.
    take(nullptr);
    return true;
  };
  auto argument = [&]() -> ParseResult<std::optional<Expression>> {
    // Reads below the level of comparisons, so that IN is left for the separator and not taken as
    // the membership operator.
    VANTREL_ASSIGN_OR_RETURN(auto e, parse_bitwise(p));
    if (!e) return e;
    Expression v = parse_alias_after_as(p, std::move(*e));
    Expression arg = parse_clickhouse_argument_alias(p, std::move(v));
    take(&arg);
    return std::optional<Expression>{std::move(arg)};
  };
  VANTREL_ASSIGN_OR_RETURN(auto first, argument());
  if (!first) return Out{};
  ast::StrPosition pos;
  if (separator(T::In)) {
    VANTREL_ASSIGN_OR_RETURN(auto haystack, argument());
    if (!haystack) return vantrel::make_err(error_at(p, "Expected expression after IN in POSITION"));
    // The needle is written first but stored second: POSITION('b' IN s) gives this_ = s and substr
    // = 'b'.
    pos.this_ = std::move(*haystack);
    pos.substr = std::move(*first);
    return Out{Expression::make(K::StrPosition, std::move(pos))};
  }
  std::vector<Expression> args;
  args.push_back(std::move(*first));
  while (separator(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(auto next, argument());
    // A comma with no argument after it ends the list without an error.
    if (!next) break;
    args.push_back(std::move(*next));
  }
  // A fourth argument is the occurrence; beyond that nothing can hold it.
  if (args.size() > 4) return vantrel::make_err(error_at(p, "Expected at most four arguments in POSITION"));
  if (args.size() == 1) {
    if (p.is(DialectType::ClickHouse)) {
      // ClickHouse puts the haystack first, so a lone argument is the haystack and substr stays
      // unset; elsewhere it is the needle.
      pos.this_ = std::move(args[0]);
    } else {
      pos.this_ = string_literal("");
      pos.substr = std::move(args[0]);
    }
  } else {
    const bool clickhouse = p.is(DialectType::ClickHouse);
    // POSITION('b', s, 2) and ClickHouse's position(s, 'b', 2) build the same node: this_ = s,
    // substr = 'b', position = 2.
    pos.this_ = std::move(args[clickhouse ? 0 : 1]);
    pos.substr = std::move(args[clickhouse ? 1 : 0]);
    if (args.size() >= 3) pos.position = std::move(args[2]);
    if (args.size() == 4) pos.occurrence = std::move(args[3]);
  }
  return Out{Expression::make(K::StrPosition, std::move(pos))};
}

}  // namespace varilex
