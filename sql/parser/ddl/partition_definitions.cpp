// The body of PARTITION BY LIST / RANGE (Doris, StarRocks, MySQL, SingleStore,
// TiDB): the key, then named LIST or RANGE partitions, START ... END ...
// EVERY generators, or one FROM ... TO ... INTERVAL range.
#include <optional>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_drop_partition_ddl.h"
#include "sql/ast/generated/records_intervals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_storage_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using Unit = ast::IntervalUnit;

Expression tuple_node(std::vector<Expression> items) { return Expression::make(K::Tuple, ast::Tuple{std::move(items)}); }

// ( args ) as a Tuple; nothing for "()" or when no "(" stands here. The ")"
// is consumed when present.
ParseResult<std::optional<Expression>> read_key_tuple(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::LParen)) return Out{};
  if (p.eat(T::RParen)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
  p.eat(T::RParen);
  return Out{tuple_node(std::move(args))};
}

// The partition's name; a Null node when none is written.
ParseResult<Expression> read_partition_name(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> name, take_identifier(p));
  if (name) return std::move(*name);
  return null_node();
}

// After an item: a comma goes on to the next one (a trailing comma is
// allowed), anything else ends the list.
bool next_item(Parser& p) { return p.eat(T::Comma) && !p.at_end(); }

Expression partition_of(Expression item) {
  ast::Partition part;
  part.expressions.push_back(std::move(item));
  return Expression::make(K::Partition, std::move(part));
}

ParseResult<std::vector<Expression>> read_list_partitions(Parser& p) {
  std::vector<Expression> out;
  while (p.eat(T::Partition)) {
    VANTREL_ASSIGN_OR_RETURN(Expression name, read_partition_name(p));
    match_words(p, {Word::Values, Word::In});
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> values, parse_partition_value_list(p));
    out.push_back(partition_of(Expression::make(K::PartitionList, ast::PartitionList{std::move(name), std::move(values)})));
    if (!next_item(p)) break;
  }
  return out;
}

// LESS THAN MAXVALUE | LESS THAN (values) | [ (values), ... ) | nothing.
ParseResult<std::vector<Expression>> read_range_bounds(Parser& p) {
  std::vector<Expression> bounds;
  if (match_words(p, {Word::Less, Word::Than})) {
    if (p.eat(T::Maxvalue)) {
      bounds.push_back(identifier_node(bare_identifier("MAXVALUE")));
      return bounds;
    }
    return parse_partition_value_list(p);
  }
  if (!p.eat(T::LBracket)) return bounds;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> values, parse_partition_value_list(p));
    bounds.push_back(tuple_node(std::move(values)));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return bounds;
}

ParseResult<std::vector<Expression>> read_range_partitions(Parser& p) {
  std::vector<Expression> out;
  while (p.eat(T::Partition)) {
    VANTREL_ASSIGN_OR_RETURN(Expression name, read_partition_name(p));
    match_word(p, Word::Values);
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> bounds, read_range_bounds(p));
    ast::PartitionRange range;
    range.this_ = std::move(name);
    range.expressions = std::move(bounds);
    out.push_back(partition_of(Expression::make(K::PartitionRange, std::move(range))));
    if (!next_item(p)) break;
  }
  return out;
}

ParseResult<Expression> read_guarded_in_parens(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return e;
}

ParseResult<std::vector<Expression>> read_start_ranges(Parser& p) {
  std::vector<Expression> out;
  while (p.check(T::Start)) {
    ++p.cursor;
    ast::PartitionByRangePropertyDynamic range;
    range.use_start_end = true;
    VANTREL_ASSIGN_OR_RETURN(range.start, parse_parenthesized_value(p));
    VANTREL_TRY(expect_kind(p, T::End));
    VANTREL_ASSIGN_OR_RETURN(range.end, parse_parenthesized_value(p));
    if (match_plain_word(p, Word::Every)) {
      VANTREL_ASSIGN_OR_RETURN(range.every, read_guarded_in_parens(p));
    }
    out.push_back(Expression::make(K::PartitionByRangePropertyDynamic, std::move(range)));
    if (!next_item(p)) break;
  }
  return out;
}

// The unit words of a FROM ... TO ... INTERVAL range, singular or plural.
std::optional<Unit> unit_named(std::string_view upper) {
  if (upper.size() > 1 && upper.back() == 'S') upper.remove_suffix(1);
  static constexpr std::pair<std::string_view, Unit> kUnits[] = {
      {"YEAR", Unit::Year}, {"QUARTER", Unit::Quarter}, {"MONTH", Unit::Month},   {"WEEK", Unit::Week},
      {"DAY", Unit::Day},   {"HOUR", Unit::Hour},       {"MINUTE", Unit::Minute}, {"SECOND", Unit::Second},
  };
  for (const auto& [word, unit] : kUnits)
    if (upper == word) return unit;
  return std::nullopt;
}

// A word that may name the unit: a name token, a word that may be an alias,
// or a unit word the tokenizer gives a kind of its own (YEAR, DAY ...).
bool at_unit_word(const Parser& p) {
  const Token* t = p.current();
  if (!t || t->token_type == T::RParen || t->token_type == T::String || t->token_type == T::Eof) return false;
  return is_name_token(t->token_type) || token_can_be_alias(p) || unit_named(ascii_upper(token_text(p, *t)));
}

// INTERVAL amount [unit]; an unknown unit word is refused rather than read as
// another unit.
ParseResult<Expression> read_every_interval(Parser& p) {
  ast::Interval iv;
  VANTREL_ASSIGN_OR_RETURN(iv.this_, parse_expression_guarded(p));
  if (at_unit_word(p)) {
    const std::size_t at = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::string word, advance_token_text(p));
    const std::string upper = ascii_upper(word);
    const std::optional<Unit> unit = unit_named(upper);
    if (!unit) {
      p.cursor = at;
      return vantrel::make_err(make_parse_error_owned(p, "Unknown interval unit " + upper));
    }
    iv.unit = ast::IntervalUnitSpec(ast::IntervalUnitSpec::Simple{*unit, upper.ends_with('S')});
  }
  return Expression::make(K::Interval, std::move(iv));
}

ParseResult<Expression> read_from_range(Parser& p) {
  ast::PartitionByRangePropertyDynamic range;
  VANTREL_TRY(expect_kind(p, T::From));
  VANTREL_ASSIGN_OR_RETURN(range.start, parse_parenthesized_value(p));
  VANTREL_TRY(expect_kind(p, T::To));
  VANTREL_ASSIGN_OR_RETURN(range.end, parse_parenthesized_value(p));
  if (p.eat(T::Interval)) {
    VANTREL_ASSIGN_OR_RETURN(range.every, read_every_interval(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::PartitionByRangePropertyDynamic, std::move(range));
}

// The body after "(" (consumed); nothing for a RANGE body that starts no
// form.
ParseResult<std::optional<Expression>> read_body(Parser& p, bool list) {
  using Out = std::optional<Expression>;
  std::vector<Expression> items;
  if (list) {
    VANTREL_ASSIGN_OR_RETURN(items, read_list_partitions(p));
  } else if (p.check(T::Start)) {
    VANTREL_ASSIGN_OR_RETURN(items, read_start_ranges(p));
  } else if (p.check(T::Partition)) {
    VANTREL_ASSIGN_OR_RETURN(items, read_range_partitions(p));
  } else if (p.check(T::From)) {
    VANTREL_ASSIGN_OR_RETURN(Expression range, read_from_range(p));
    return Out{std::move(range)};
  } else {
    VANTREL_TRY(expect_kind(p, T::RParen));
    return Out{};
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Out{tuple_node(std::move(items))};
}

}  // namespace

ParseResult<std::vector<Expression>> parse_partition_value_list(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::vector<Expression> values;
  if (p.eat(T::RParen)) return values;
  while (true) {
    if (p.eat(T::Maxvalue)) {
      values.push_back(var_node("MAXVALUE"));
    } else {
      VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
      values.push_back(std::move(value));
    }
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return values;
}

ParseResult<Expression> parse_parenthesized_value(Parser& p) { return read_guarded_in_parens(p); }

ParseResult<Expression> parse_partition_definitions(Parser& p, std::string_view kind) {
  const bool list = kind == "LIST";
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> key, read_key_tuple(p));
  std::optional<Expression> body;
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(body, read_body(p, list));
  }
  if (list) return Expression::make(K::PartitionByListProperty, ast::PartitionByListProperty{std::move(key), std::move(body)});
  return Expression::make(K::PartitionByRangeProperty, ast::PartitionByRangeProperty{std::move(key), std::move(body)});
}

}  // namespace varilex
