// TiDB SPLIT [PARTITION] TABLE t [PARTITION (p, ...)] [INDEX i] followed by
// BETWEEN (values) AND (values) REGIONS n or BY (values), (values), ...
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_drop_partition_ddl.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using Scope = ast::SplitTablePartitionScope;
using Mode = ast::SplitTableMode;

// "(" arguments ")".
ParseResult<std::vector<Expression>> parse_parenthesized_argument_list(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> values, parse_function_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return values;
}

// The count is read as a signed number and checked before the cast, since -1 turned into
// std::uint64_t would become 18446744073709551615. Zero passes.
ParseResult<std::uint64_t> parse_split_region_count(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(const std::int64_t n, expect_number(p));
  if (n < 0) return vantrel::make_err(make_parse_error(p, "SPLIT TABLE region count must be a non-negative integer"));
  return static_cast<std::uint64_t>(n);
}

// The first word picks the form: BETWEEN needs two value lists and a region count, BY needs one or
// more value lists. With neither, the error is reported at the cursor, which has not moved.
ParseResult<Mode> parse_split_mode(Parser& p) {
  if (p.eat(T::Between)) {
    Mode::Between between;
    VANTREL_ASSIGN_OR_RETURN(between.lower, parse_parenthesized_argument_list(p));
    // Each bound ends at its own closing parenthesis, so this AND is still unread and can only be
    // the separator between the bounds.
    VANTREL_TRY(expect_kind(p, T::And));
    VANTREL_ASSIGN_OR_RETURN(between.upper, parse_parenthesized_argument_list(p));
    if (!match_plain_word(p, Word::Regions))
      return vantrel::make_err(make_parse_error(p, "Expected REGIONS in SPLIT TABLE"));
    VANTREL_ASSIGN_OR_RETURN(between.regions, parse_split_region_count(p));
    return Mode(std::move(between));
  }
  if (p.eat(T::By)) {
    Mode::By by;
    // The body runs before the comma test, so BY needs at least one point. Commas inside a point
    // are taken with its arguments: BY (1, 2), (3, 4) gives two points of two values each.
    do {
      VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> point, parse_parenthesized_argument_list(p));
      by.points.push_back(std::move(point));
    } while (p.eat(T::Comma));
    return Mode(std::move(by));
  }
  return vantrel::make_err(make_parse_error(p, "Expected BETWEEN or BY in SPLIT TABLE"));
}

}  // namespace

ParseResult<Expression> parse_split_table_statement(Parser& p) {
  if (!match_plain_word(p, Word::Split)) return vantrel::make_err(make_parse_error(p, "Expected SPLIT"));
  // Only remembered here, because a partition list after the table name takes precedence over it.
  const bool all_partitions = p.eat(T::Partition);
  VANTREL_TRY(expect_kind(p, T::Table));
  ast::SplitTable s;
  VANTREL_ASSIGN_OR_RETURN(s.table, parse_qualified_name(p));
  // SPLIT PARTITION TABLE t PARTITION (p0, p1) records the names p0 and p1, SPLIT PARTITION TABLE
  // t records AllPartitions, and SPLIT TABLE t leaves partition_scope as constructed.
  if (p.eat(T::Partition)) {
    Scope::Partitions partitions;
    VANTREL_TRY(expect_kind(p, T::LParen));
    do {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
      partitions.names.push_back(std::move(name));
    } while (p.eat(T::Comma));
    VANTREL_TRY(expect_kind(p, T::RParen));
    s.partition_scope = Scope(std::move(partitions));
  } else if (all_partitions) {
    s.partition_scope = Scope(Scope::Tag::AllPartitions);
  }
  if (p.eat(T::Index)) {
    VANTREL_ASSIGN_OR_RETURN(s.index, parse_identifier(p));
  }
  VANTREL_ASSIGN_OR_RETURN(s.mode, parse_split_mode(p));
  return Expression::make(ExpressionKind::SplitTable, std::move(s));
}

}  // namespace varilex
