// How each dialect ranks the operators whose rank differs between engines:
// "||" and the bitwise and shift operators, against "+" and "*". The parser
// reads by these ranks and the generator brackets by them.
#pragma once

#include <cstdint>

#include "sql/dialects/dialect_type.h"

namespace varilex {

// Where "||" (concatenation) ranks.
enum class ConcatRank : std::uint8_t {
  Additive,        // with "+" and "-", grouping from the left
  // Below "+" and "-", above the comparisons: with the bitwise operators
  // where they share that rank (see BitwiseRanks::Other); Trino, Presto and
  // Athena have no bitwise operators ('x' || 1 + 1 is 'x' || (1 + 1)).
  Other,
  Multiplicative,  // with "*" and "/": BigQuery
  Tightest,        // above "*": SQLite
};

constexpr ConcatRank concat_rank(DialectType d) {
  switch (d) {
    case DialectType::PostgreSQL:
    case DialectType::Redshift:
    case DialectType::Trino:
    case DialectType::Presto:
    case DialectType::Athena:
      return ConcatRank::Other;
    case DialectType::BigQuery:
      return ConcatRank::Multiplicative;
    case DialectType::SQLite:
      return ConcatRank::Tightest;
    default:
      return ConcatRank::Additive;
  }
}

// Where "|", "&", the XOR operator, "<<" and ">>" rank.
enum class BitwiseRanks : std::uint8_t {
  // Each apart, all below "+": "<<" and ">>", then "&", then XOR, then "|".
  Apart,
  // One rank below "+" and "-", grouping from the left: a | b & c is
  // (a | b) & c. PostgreSQL and Redshift give every operator without a rank
  // of its own this rank, "||" included: 'x' || 1 + 1 is 'x' || (1 + 1).
  Other,
  // "&", "^" and "|" with "+" and "-": T-SQL (a & b + c is (a & b) + c).
  Additive,
};

constexpr BitwiseRanks bitwise_ranks(DialectType d) {
  switch (d) {
    case DialectType::PostgreSQL:
    case DialectType::Redshift:
    case DialectType::SQLite:
      return BitwiseRanks::Other;
    case DialectType::TSQL:
    case DialectType::Fabric:
      return BitwiseRanks::Additive;
    default:
      return BitwiseRanks::Apart;
  }
}

// Whether "^" is a bitwise XOR that binds tighter than "*", as in MySQL:
// a ^ b * c is (a ^ b) * c.
constexpr bool caret_xor_binds_tight(DialectType d) { return d == DialectType::MySQL; }

}  // namespace varilex
