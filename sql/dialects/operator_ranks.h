// How each dialect ranks the operators whose rank differs between engines:
// "||" and the bitwise and shift operators, against "+" and "*". The parser
// reads by these ranks and the generator brackets by them.
#pragma once

#include <cstdint>

#include "sql/dialects/dialect_type.h"

namespace varilex {

// The ranks of the operators from the comparisons up, loosest first: the
// parser reads by them and the generator brackets by them, so both count
// with these numbers. None: no rank of its own (the operator is written in
// another form, or bracketed by other rules).
enum class OperatorRank : std::uint8_t {
  None = 0,
  // The comparisons and predicates (=, LIKE, IN, ...), and the operators
  // read with them where they have no rank above them (see
  // regex_match_rank and symbolic_operator_rank).
  Predicate = 1,
  BitOr = 2,  // also where "||" and the bitwise operators share one rank below "+"
  BitXor = 3,
  BitAnd = 4,
  Shift = 5,
  Additive = 6,
  AtTimeZone = 7,
  Multiplicative = 8,
  Exponent = 9,  // also "||" in SQLite and MySQL's tight "^"
};

// Where "||" (concatenation) ranks.
constexpr OperatorRank concat_operator_rank(DialectType d) {
  switch (d) {
    // Below "+" and "-", above the comparisons: with the bitwise operators
    // where they share that rank (see shared_bitwise_rank); Trino, Presto and
    // Athena have no bitwise operators ('x' || 1 + 1 is 'x' || (1 + 1)).
    case DialectType::PostgreSQL:
    case DialectType::Redshift:
    case DialectType::Trino:
    case DialectType::Presto:
    case DialectType::Athena:
    case DialectType::DuckDB:
      return OperatorRank::BitOr;
    // With "*" and "/".
    case DialectType::BigQuery:
      return OperatorRank::Multiplicative;
    // Above "*".
    case DialectType::SQLite:
      return OperatorRank::Exponent;
    // With "+" and "-", grouping from the left.
    default:
      return OperatorRank::Additive;
  }
}

// The one rank "|", "&" and the XOR operator share, or None where each
// ranks apart, all below "+": "<<" and ">>", then "&", then XOR, then "|".
constexpr OperatorRank shared_bitwise_rank(DialectType d) {
  switch (d) {
    // One rank below "+" and "-", grouping from the left: a | b & c is
    // (a | b) & c. PostgreSQL and Redshift give every operator without a rank
    // of its own this rank, "||" included: 'x' || 1 + 1 is 'x' || (1 + 1).
    case DialectType::PostgreSQL:
    case DialectType::Redshift:
    case DialectType::SQLite:
      return OperatorRank::BitOr;
    // "&", "^" and "|" with "+" and "-": T-SQL (a & b + c is (a & b) + c).
    case DialectType::TSQL:
    case DialectType::Fabric:
      return OperatorRank::Additive;
    // "|", "&", "<<" and ">>" one rank, grouping from the left, between "+"
    // and the rank of "||" below: DuckDB (a | b & c is (a | b) & c,
    // a || b & c is a || (b & c), a & b + c is a & (b + c)).
    case DialectType::DuckDB:
      return OperatorRank::Shift;
    default:
      return OperatorRank::None;
  }
}

// The rank of "|", "&" or the XOR operator, `apart` where each ranks apart.
constexpr OperatorRank bitwise_operator_rank(DialectType d, OperatorRank apart) {
  const OperatorRank shared = shared_bitwise_rank(d);
  return shared == OperatorRank::None ? apart : shared;
}

// "<<" and ">>": with the other bitwise operators where those share the rank
// of "||", else their own (DuckDB's shared rank is that one). T-SQL's shifts
// keep their own rank: only "&", "^" and "|" rank with "+".
constexpr OperatorRank shift_operator_rank(DialectType d) {
  return shared_bitwise_rank(d) == OperatorRank::BitOr ? OperatorRank::BitOr : OperatorRank::Shift;
}

// Where the regular-expression matches "~", "!~", "~*" and "!~*" rank.
// PostgreSQL and Redshift give every operator without a rank of its own one
// rank, with "||" and the bitwise operators: a ~ b || c is (a ~ b) || c and
// x = y ~ z is x = (y ~ z). DuckDB reads them, and "~~" and "!~~", with
// LIKE, above the comparisons and below "||": a ~ b || c is a ~ (b || c),
// x = y ~ z is x = (y ~ z). Elsewhere they are read with the comparisons.
constexpr OperatorRank regex_match_rank(DialectType d) {
  return d == DialectType::PostgreSQL || d == DialectType::Redshift ? OperatorRank::BitOr : OperatorRank::Predicate;
}

// Where PostgreSQL's further symbolic operators rank: "@>", "<@", "&&",
// "@@", "@?", "?", "?&", "?|", "-|-", "^@", "<->", "&<", "&>" and "#-".
// DuckDB ranks those it has with its "||" too (below its bitwise
// operators); Redshift has none of them; other dialects read them with the
// comparisons.
constexpr OperatorRank symbolic_operator_rank(DialectType d) {
  return d == DialectType::PostgreSQL || d == DialectType::DuckDB ? OperatorRank::BitOr : OperatorRank::Predicate;
}

// Where the JSON arrows "->", "->>", "#>" and "#>>" rank. PostgreSQL gives
// them the rank of every operator without one of its own, with "||":
// j -> 'a'::text is j -> ('a'::text), a + b -> 'k' is (a + b) -> 'k' and
// j -> 'a' || 'b' is (j -> 'a') || 'b'. DuckDB ranks them so too against
// what stands before them ('b' || j -> 'a' is ('b' || j) -> 'a',
// a = j -> 'k' is a = (j -> 'k')); what its "->" takes after it is told by
// json_arrow_loosest. SQLite ranks "->" and "->>" with its "||" too, below
// unary minus and COLLATE, above "*": 'b' || j -> 'a' is ('b' || j) -> 'a'
// and j -> 'a' COLLATE x is j -> ('a' COLLATE x). None elsewhere: the arrow
// is read as a suffix right after the value it applies to, as "::" is.
constexpr OperatorRank json_arrow_rank(DialectType d) {
  switch (d) {
    case DialectType::PostgreSQL:
    case DialectType::DuckDB:
      return OperatorRank::BitOr;
    case DialectType::SQLite: return OperatorRank::Exponent;
    default: return OperatorRank::None;
  }
}

// DuckDB's "->" (one arrow for its lambdas and its JSON paths) takes the
// whole expression after it as its path, OR included (j -> 'a' = '1' is
// j -> ('a' = '1'), j -> 'a' OR b is j -> ('a' OR b)), but where an arrow
// follows the path's first operand: a chain of arrows groups from the left
// (j -> 'a' ->> 'b' is (j -> 'a') ->> 'b'), while j -> 'a' || 'b' -> 'c' is
// j -> (('a' || 'b') -> 'c'). Its "->>" takes an operand of the operators
// that bind tighter than its rank, as PostgreSQL's.
constexpr bool json_arrow_loosest(DialectType d) { return d == DialectType::DuckDB; }

// Whether "->" may start a lambda's body (x -> x + 1, (x) -> x). PostgreSQL,
// MySQL and SQLite have no lambdas: their "->" is only the JSON arrow, also
// after a name or a name in parentheses.
constexpr bool arrow_lambdas(DialectType d) {
  return d != DialectType::PostgreSQL && d != DialectType::MySQL && d != DialectType::SQLite;
}

// How LIKE, ILIKE, SIMILAR TO, BETWEEN and IN (MySQL's REGEXP too) rank
// against the comparisons (=, <, ...).
enum class PredicateRank : std::uint8_t {
  // One rank, read from the left: a = b LIKE c is (a = b) LIKE c.
  WithComparisons,
  // Above them: a = b LIKE c is a = (b LIKE c), a IN (1) = b IN (2) is
  // (a IN (1)) = (b IN (2)). PostgreSQL and DuckDB, whose grammar is
  // PostgreSQL's; MySQL ("bool_pri comp_op
  // predicate", IS with the comparisons) and the engines that keep its
  // grammar, TiDB and SingleStore; Hive (precedenceEqualExpression over
  // precedenceSimilarExpression), whose IS NULL is a suffix of its operand:
  // a IS NULL = b IS NULL is (a IS NULL) = (b IS NULL).
  AboveComparisons,
  // Below them: a predicate's operands are read with their comparisons, so
  // a LIKE b = c is a LIKE (b = c) and a BETWEEN b AND c = d is
  // a BETWEEN b AND (c = d); a = b LIKE c stays (a = b) LIKE c. Spark and
  // Databricks.
  BelowComparisons,
};

constexpr PredicateRank predicate_rank(DialectType d) {
  switch (d) {
    case DialectType::PostgreSQL:
    case DialectType::DuckDB:
    case DialectType::MySQL:
    case DialectType::TiDB:
    case DialectType::SingleStore:
    case DialectType::Hive:
      return PredicateRank::AboveComparisons;
    case DialectType::Spark:
    case DialectType::Databricks:
      return PredicateRank::BelowComparisons;
    default:
      return PredicateRank::WithComparisons;
  }
}

// Where IS [NOT] DISTINCT FROM ranks below the comparisons and LIKE, IN,
// BETWEEN ("a_expr IS DISTINCT FROM a_expr %prec IS"): its right operand
// takes them, a IS DISTINCT FROM b LIKE c is a IS DISTINCT FROM (b LIKE c).
constexpr bool distinct_from_below_comparisons(DialectType d) {
  return d == DialectType::PostgreSQL || d == DialectType::DuckDB;
}

// Where the upper bound of BETWEEN is a predicate ("bit_expr BETWEEN
// bit_expr AND predicate"): a BETWEEN b AND c LIKE d is
// a BETWEEN b AND (c LIKE d); a BETWEEN b AND c = d stays
// (a BETWEEN b AND c) = d.
constexpr bool between_bound_takes_predicate(DialectType d) {
  return d == DialectType::MySQL || d == DialectType::TiDB || d == DialectType::SingleStore;
}

// Whether "^" is a bitwise XOR that binds tighter than "*", as in MySQL:
// a ^ b * c is (a ^ b) * c.
constexpr bool caret_xor_binds_tight(DialectType d) { return d == DialectType::MySQL; }

}  // namespace varilex
