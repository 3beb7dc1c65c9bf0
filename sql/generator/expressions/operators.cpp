// Operators: the binary-operator writer with its precedence rules, AND/OR
// chains, prefix operators, and the operator arms that differ by dialect.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/operator_ranks.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/short_stack.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

// Precedence level of an operator code (0 = none), on even numbers so that
// AT TIME ZONE fits between them.
int code_level(std::uint8_t code) {
  static constexpr int kLevels[] = {2, 4, 6, 8, 8, 10, 10, 10};
  return code < 8 ? kLevels[code] : 0;
}

// The postfix AT TIME ZONE: between "+" and "*", or above "*" where the
// target binds it tighter.
int at_time_zone_level(const Generator& g) { return at_time_zone_binds_tight(g.dialect()) ? 11 : 9; }

// The operator code a node kind stands for, or kOpNone.
std::uint8_t kind_code(K kind) {
  switch (kind) {
    case K::Or: return kOpOr;
    case K::Xor: return kOpXor;
    case K::And: return kOpAnd;
    case K::Add: return kOpAdd;
    case K::Sub: return kOpSub;
    case K::Mul: return kOpMul;
    case K::Div: return kOpDiv;
    case K::Mod: return kOpMod;
    default: return kOpNone;
  }
}

// The operator code a node is written as: SAFE_DIVIDE may be written as a
// division, which an operator of its rank on its left would take apart:
// 10 / SAFE_DIVIDE(b, c) is 10 / (b / NULLIF(c, 0)).
std::uint8_t written_code(const Generator& g, K kind) {
  if (kind == K::SafeDivide && writes_safe_divide_as_division(g)) return kOpDiv;
  return kind_code(kind);
}

int kind_level(const Generator& g, K kind) {
  return kind == K::AtTimeZone ? at_time_zone_level(g) : code_level(written_code(g, kind));
}

bool is_arithmetic(std::uint8_t code) { return code >= kOpAdd && code <= kOpMod; }

// IS [NOT] NULL, TRUE or FALSE.
bool is_null_or_truth_test(K kind) {
  switch (kind) {
    case K::IsNull: case K::IsTrue: case K::IsFalse: return true;
    default: return false;
  }
}
// Those and IS with another value: the IS tests.
bool is_test(K kind) { return kind == K::Is || is_null_or_truth_test(kind); }
// An IS test or a null-safe comparison (<=>, IS [NOT] DISTINCT FROM).
bool is_test_or_null_safe(K kind) { return is_test(kind) || kind == K::NullSafeEq || kind == K::NullSafeNeq; }

bool is_logical_word(std::string_view text) { return text == "OR" || text == "AND" || text == "XOR"; }

// ASCII letters or any byte of a multi-byte character.
bool is_word_operator(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || u >= 0x80)) return false;
  }
  return true;
}

// Oracle's || written by write_null_skipping_concat where the target is not
// T-SQL (whose concatenation writer turns to it).
bool oracle_concat_as_call(const Generator& g) { return writes_null_skipping_concat(g) && !tsql_family(g); }

// Whether the target gets Concat as "||": MySQL and Solr read it as OR,
// T-SQL spells it "+", and Oracle's is a call elsewhere (generate_concat).
bool concat_written_as_pipes(const Generator& g) {
  return !(g.targets(D::MySQL) || g.targets(D::Solr) || tsql_family(g) || oracle_concat_as_call(g));
}

// A left operand written by the chain loop: arithmetic, and concatenation
// where the target spells it "||" (elsewhere its own writer spells it).
bool is_chain_link(const Generator& g, K kind) {
  if (kind == K::Concat) return concat_written_as_pipes(g);
  return is_arithmetic(kind_code(kind));
}

std::string_view link_text(const Generator& g, K kind) {
  switch (kind) {
    case K::Add: return "+";
    case K::Sub: return "-";
    case K::Mul: return "*";
    case K::Div: return "/";
    case K::Mod: return g.targets(D::Teradata) ? "MOD" : "%";
    default: return "||";
  }
}

// An operator of the rank of a || chain, or of T-SQL's "+" chain written
// for one (other symbols than comparisons): a chain on its right would give
// its first item to it.
bool binds_at_chain_rank(std::string_view text) {
  static constexpr std::string_view kComparisons[] = {"=", "==", "<>", "!=", "<", ">", "<=", ">=", "||"};
  if (text.empty() || is_word_operator(text)) return false;
  for (std::string_view c : kComparisons)
    if (text == c) return false;
  return true;
}

// A concatenation T-SQL gets as a "+" chain: kept whole beside an operator
// of that rank, where "+" would otherwise add or group otherwise. (From
// Oracle it is a CONCAT call, whole as it stands.)
bool is_tsql_plus_chain(const Generator& g, const Expression& e) {
  // The kind first: every operand of every operator asks this.
  return (e.is(K::Concat) || e.is(K::DPipe)) && tsql_family(g) && !writes_null_skipping_concat(g);
}

bool trino_family(const Generator& g) { return g.targets(D::Trino) || g.targets(D::Presto); }
bool spark_family(const Generator& g) { return g.targets(D::Spark) || g.targets(D::Databricks); }

// Where the target reads "~", "~*", "@>", "&&" and the other symbolic
// operators: above the comparisons or with them (operator_ranks.h).
int symbolic_rank(const Generator& g, bool regex_match) {
  const D d = g.dialect();
  return static_cast<int>(regex_match ? regex_match_rank(d) : symbolic_operator_rank(d));
}

// A JSON arrow the target reads as a suffix binds tighter than any operator.
constexpr int kSuffixRank = static_cast<int>(OperatorRank::Exponent) + 1;

int json_arrow_operator_rank(const Generator& g, K kind) {
  const OperatorRank r =
      json_arrow_rank(g.dialect());
  return r == OperatorRank::None ? kSuffixRank : static_cast<int>(r);
}

constexpr int rank_of(OperatorRank r) { return static_cast<int>(r); }

// The ranks by kind, the one list of them: fixed for the arithmetic and the
// comparisons; for the operators whose ranks differ by dialect ("||", the
// bitwise and shift operators, "~" and the other symbolic ones) a rule
// handed to `apart`, which operator_rank calls and the table of the kinds
// ranked apart (kRankedApart) only notes, at compile time. Inlined whole
// into operator_rank, which stays the one switch the compiler sees.
template <typename Apart>
[[gnu::always_inline]] constexpr int rank_by_kind(K kind, const Apart& apart) {
  switch (kind) {
    case K::Mul: case K::Div: case K::Mod: return rank_of(OperatorRank::Multiplicative);
    case K::Add: case K::Sub: return rank_of(OperatorRank::Additive);
    case K::Concat:
      return apart([](const Generator& g, K, const Expression*) {
        if (!concat_written_as_pipes(g)) return 0;
        return rank_of(concat_operator_rank(g.dialect()));
      });
    case K::BitwiseLeftShift: case K::BitwiseRightShift:
      return apart([](const Generator& g, K, const Expression*) {
        if (trino_family(g) || spark_family(g)) return 0;
        return rank_of(shift_operator_rank(g.dialect()));
      });
    case K::BitwiseAnd:
      return apart([](const Generator& g, K, const Expression*) {
        return trino_family(g) ? 0 : rank_of(bitwise_operator_rank(g.dialect(), OperatorRank::BitAnd));
      });
    case K::BitwiseXor:
      return apart([](const Generator& g, K, const Expression*) {
        if (trino_family(g) || g.targets(D::DuckDB)) return 0;
        const D d = g.dialect();
        return rank_of(caret_xor_binds_tight(d) ? OperatorRank::Exponent
                                                : bitwise_operator_rank(d, OperatorRank::BitXor));
      });
    case K::BitwiseOr:
      return apart([](const Generator& g, K, const Expression*) {
        return trino_family(g) ? 0 : rank_of(bitwise_operator_rank(g.dialect(), OperatorRank::BitOr));
      });
    // As generate_regexp_like and generate_regexp_ilike write them: "~" and
    // "~*" in PostgreSQL (and Redshift's "~*"), infix words read with the
    // comparisons, or calls.
    case K::RegexpLike:
      return apart([](const Generator& g, K, const Expression* node) {
        if (node != nullptr && node->as<ast::RegexpFunc>().flags) return 0;
        if (g.targets(D::PostgreSQL)) return symbolic_rank(g, true);
        return targets_any(g, {D::Exasol, D::Hive, D::Spark, D::Databricks, D::SingleStore})
                   ? rank_of(OperatorRank::Predicate)
                   : 0;
      });
    case K::RegexpILike:
      return apart([](const Generator& g, K, const Expression* node) {
        const bool flag = node != nullptr && node->as<ast::RegexpILike>().flag.has_value();
        if (!flag && (g.targets(D::PostgreSQL) || g.targets(D::Redshift))) return symbolic_rank(g, true);
        if (g.targets(D::Snowflake) || (!flag && g.targets(D::ClickHouse))) return 0;
        return rank_of(OperatorRank::Predicate);
      });
    case K::EuclideanDistance:
      return apart([](const Generator& g, K, const Expression*) {
        return g.targets(D::PostgreSQL) || g.targets(D::Redshift) ? symbolic_rank(g, false) : 0;
      });
    case K::ArrayContainsAll: case K::ArrayContainedBy: case K::ArrayOverlaps: case K::TsMatch: case K::Adjacent:
    case K::JSONBContains: case K::JSONBContainsAllTopKeys: case K::JSONBContainsAnyTopKeys:
    case K::JSONBDeleteAtPath: case K::ExtendsLeft: case K::ExtendsRight:
      return apart([](const Generator& g, K, const Expression*) { return symbolic_rank(g, false); });
    case K::JsonExtract: case K::JsonExtractScalar: case K::JsonExtractPath:
      return apart([](const Generator& g, K kind, const Expression* node) {
        if (node != nullptr && !written_as_json_arrow(g, *node)) return 0;
        return json_arrow_operator_rank(g, kind);
      });
    // The comparisons and predicates, below all of these.
    case K::Eq: case K::Neq: case K::Lt: case K::Lte: case K::Gt: case K::Gte: case K::NullSafeEq:
    case K::Like: case K::ILike: case K::Glob: case K::Match: case K::SimilarTo: case K::In: case K::Between:
    case K::Is:
      return rank_of(OperatorRank::Predicate);
    default: return 0;
  }
}

// The rank of an operator written between its operands, by the target's
// reading (higher binds tighter), for the ranks of "||", the bitwise and
// shift operators and the symbolic operators against each other, the
// arithmetic and the comparisons; 0 for other nodes and where the target
// writes the node as a call. `node`, where given, is the operand itself,
// whose fields may make the target write it as a call; without it the node
// is the operator being written between its operands.
int operator_rank(const Generator& g, K kind, const Expression* node = nullptr) {
  return rank_by_kind(kind, [&](const auto& rule) { return rule(g, kind, node); });
}

// The kinds rank_by_kind ranks apart, as a table by kind: asked of both
// sides of every operator written, where a switch over these scattered
// kinds was a chain of compares.
constexpr int kApartMark = -1;
constexpr auto kRankedApart = [] {
  std::array<bool, kExpressionKindCount> apart{};
  for (std::size_t k = 0; k < kExpressionKindCount; ++k)
    apart[k] = rank_by_kind(static_cast<K>(k), [](const auto&) { return kApartMark; }) == kApartMark;
  return apart;
}();
static_assert(kRankedApart[static_cast<std::size_t>(K::Concat)] && !kRankedApart[static_cast<std::size_t>(K::Add)] &&
              !kRankedApart[static_cast<std::size_t>(K::Eq)]);
bool is_ranked_apart(K kind) { return kRankedApart[static_cast<std::size_t>(kind)]; }

// a OP (b OP c) is (a OP b) OP c: the same operator on the right needs no
// parentheses.
bool is_associative(K kind) {
  return kind == K::Concat || kind == K::BitwiseAnd || kind == K::BitwiseOr || kind == K::BitwiseXor;
}

// Spark, Databricks and Hive read the comparisons inside the operands of
// LIKE, RLIKE, BETWEEN, IN and IS, and take one of those predicates to an
// operand: a RLIKE b = c is a RLIKE (b = c), and a RLIKE b LIKE c does not
// read at all.
bool comparisons_above_predicates(const Generator& g) { return spark_family(g) || g.targets(D::Hive); }

enum class PredicateClass : std::uint8_t { None, Comparison, Predicate };

// The classes by kind, the one list of them: `by_rank` where the target
// writes the kind infix (a predicate) or as a call (neither).
template <typename ByRank>
[[gnu::always_inline]] constexpr PredicateClass predicate_class_by_kind(K kind, const ByRank& by_rank) {
  switch (kind) {
    case K::Eq: case K::Neq: case K::Lt: case K::Lte: case K::Gt: case K::Gte: case K::NullSafeEq:
    case K::NullSafeNeq:
      return PredicateClass::Comparison;
    case K::Like: case K::ILike: case K::SimilarTo: case K::In: case K::Between: case K::Is: case K::IsNull:
    case K::IsTrue: case K::IsFalse:
      return PredicateClass::Predicate;
    // Written infix, or as calls.
    case K::RegexpLike: case K::RegexpILike:
      return by_rank();
    default: return PredicateClass::None;
  }
}

// The kinds predicate_class may class as a comparison or predicate, as a
// table by kind: one of them on each side is what the per-target predicate
// rules below look at.
constexpr auto kMaybePredicate = [] {
  std::array<bool, kExpressionKindCount> maybe{};
  for (std::size_t k = 0; k < kExpressionKindCount; ++k)
    maybe[k] = predicate_class_by_kind(static_cast<K>(k), [] { return PredicateClass::Predicate; }) !=
               PredicateClass::None;
  return maybe;
}();
static_assert(kMaybePredicate[static_cast<std::size_t>(K::RegexpLike)] &&
              kMaybePredicate[static_cast<std::size_t>(K::Eq)] && !kMaybePredicate[static_cast<std::size_t>(K::Add)]);
bool maybe_predicate(K kind) { return kMaybePredicate[static_cast<std::size_t>(kind)]; }

// `node`, where given, is the operand, whose fields may make the target
// write it as a call; without it the kind is of the operator being written.
PredicateClass predicate_class(const Generator& g, K kind, const Expression* node) {
  return predicate_class_by_kind(kind, [&] {
    return operator_rank(g, kind, node) != 0 ? PredicateClass::Predicate : PredicateClass::None;
  });
}

// Parentheses where a comparison or predicate is an operand of another in
// such a target: always around a predicate; around a comparison on the
// right, which Spark would read without them but other readers (ours among
// them) rank with the predicates.
std::optional<bool> spark_predicate_parens(const Generator& g, const Expression& operand, K own, bool right) {
  if (!comparisons_above_predicates(g)) return std::nullopt;
  const PredicateClass cls = predicate_class(g, operand.kind(), &operand);
  const PredicateClass own_cls = predicate_class(g, own, nullptr);
  if (cls == PredicateClass::None || own_cls == PredicateClass::None) return std::nullopt;
  if (cls == PredicateClass::Predicate || right) return true;
  // Hive ranks LIKE and RLIKE above "=" as well: x = y LIKE z is x = (y LIKE z).
  return own_cls == PredicateClass::Predicate && g.targets(D::Hive);
}

// PostgreSQL and DuckDB rank LIKE, ILIKE, SIMILAR TO, BETWEEN and IN above
// the comparisons, and neither group associates: a = b LIKE c is a = (b LIKE c),
// a = b = c and a LIKE b LIKE c do not read. One of them as an operand of
// another stands in parentheses.
std::optional<bool> postgres_predicate_parens(const Generator& g, const Expression& operand, K own, bool right) {
  if (!g.targets(D::PostgreSQL) && !g.targets(D::DuckDB)) return std::nullopt;
  const auto ranked = [](K kind) {
    switch (kind) {
      case K::Eq: case K::Neq: case K::Lt: case K::Lte: case K::Gt: case K::Gte: case K::Like: case K::ILike:
      case K::SimilarTo: case K::In: case K::Between:
        return true;
      default: return false;
    }
  };
  if (!ranked(own)) return std::nullopt;
  // IS [NOT] DISTINCT FROM ranks below them all: Spark's a LIKE b <=> c is
  // a LIKE (b IS NOT DISTINCT FROM c).
  if (operand.is(K::NullSafeEq) || operand.is(K::NullSafeNeq)) return true;
  // IS NULL, IS TRUE and IS FALSE rank there too: Hive's a = b IS NULL is
  // a = (b IS NULL); on the left, (a IS NULL) = b needs none.
  if (is_test(operand.kind())) return right ? std::optional<bool>{true} : std::nullopt;
  if (!ranked(operand.kind())) return std::nullopt;
  return true;
}

// MySQL and the engines of its grammar read LIKE, IN, BETWEEN and REGEXP
// above the comparisons and IS ("bool_pri comp_op predicate"), and take
// neither a comparison nor another predicate to their operands: a = b LIKE c
// is a = (b LIKE c) there, so (a = b) LIKE c and (a LIKE b) LIKE c keep
// their parentheses; a LIKE b = c and (a = b) IS NULL need none.
std::optional<bool> mysql_predicate_parens(const Generator& g, const Expression& operand, K own) {
  const D d = g.dialect();
  if (predicate_rank(d) != PredicateRank::AboveComparisons || d == D::PostgreSQL || d == D::DuckDB)
    return std::nullopt;
  if (is_test(own)) return std::nullopt;
  if (predicate_class(g, own, nullptr) != PredicateClass::Predicate) return std::nullopt;
  if (predicate_class(g, operand.kind(), &operand) == PredicateClass::None) return std::nullopt;
  return true;
}

// Where the comparisons and predicates share one rank, read from the left,
// one on the right of another stands in parentheses: PostgreSQL's
// a = b LIKE c is a = (b LIKE c), which would read as (a = b) LIKE c.
std::optional<bool> shared_rank_predicate_parens(const Generator& g, const Expression& operand, K own, bool right) {
  if (!right || predicate_rank(g.dialect()) != PredicateRank::WithComparisons) return std::nullopt;
  if (predicate_class(g, own, nullptr) == PredicateClass::None) return std::nullopt;
  if (predicate_class(g, operand.kind(), &operand) == PredicateClass::None) return std::nullopt;
  // Redshift's "~" family ranks above the comparisons (regex_match_rank).
  constexpr int kShared = static_cast<int>(OperatorRank::Predicate);
  if (operator_rank(g, own) > kShared || operator_rank(g, operand.kind(), &operand) > kShared) return std::nullopt;
  return true;
}

// Parentheses around an operand where one of the operators ranked apart
// meets another of them, an arithmetic operator or a comparison: on the
// left below the operator's rank, on the right up to it. Nothing where
// neither side is of that group (the arithmetic rules decide).
std::optional<bool> ranked_parens_asked(const Generator& g, const Expression& operand, K own, bool right) {
  // DuckDB's "->" takes whatever follows it into its path, and what stands
  // before it up to its rank as its operand.
  if (is_loosest_json_arrow(g, operand)) return true;
  // A lambda where "->" is only a ranked JSON arrow reads as that arrow.
  if (operand.is(K::Lambda) && json_arrow_rank(g.dialect()) != OperatorRank::None && !arrow_lambdas(g.dialect()))
    return true;
  if (const std::optional<bool> spark = spark_predicate_parens(g, operand, own, right)) return spark;
  if (const std::optional<bool> postgres = postgres_predicate_parens(g, operand, own, right)) return postgres;
  if (const std::optional<bool> mysql = mysql_predicate_parens(g, operand, own)) return mysql;
  if (const std::optional<bool> shared = shared_rank_predicate_parens(g, operand, own, right)) return shared;
  // Most operators meet no member of the group: no rank to look up.
  if (!is_ranked_apart(own) && !is_ranked_apart(operand.kind())) return std::nullopt;
  const int own_rank = operator_rank(g, own);
  const int rank = operator_rank(g, operand.kind(), &operand);
  if (own_rank == 0 || rank == 0) return std::nullopt;
  // These operators are associative: the same one on the right needs none.
  // (Both are of the group here: arithmetic alone returned above.)
  if (right && operand.kind() == own && is_associative(own)) return false;
  return right ? rank <= own_rank : rank < own_rank;
}

// Most operands meet their operator with neither of the group, nor a
// comparison or predicate on both sides (a column beside "="): no target's
// rule applies, so none is asked, and the test is made where it is called.
[[gnu::always_inline]] inline std::optional<bool> ranked_parens(const Generator& g, const Expression& operand, K own,
                                                                bool right) {
  const K kind = operand.kind();
  if (!is_ranked_apart(own) && !is_ranked_apart(kind) && !(maybe_predicate(own) && maybe_predicate(kind)))
    return std::nullopt;
  return ranked_parens_asked(g, operand, own, right);
}

// An IS [NOT] NULL, TRUE or FALSE test as an operand of an operator above
// the comparisons: Hive reads the test as a suffix of the operand right
// before it (a + b IS NULL is a + (b IS NULL)), other targets read the
// operator into the test's operand. In parentheses it reads alike in both.
bool is_test_under_operator(const Generator& g, const Expression& operand, K own, std::uint8_t code) {
  if (!is_null_or_truth_test(operand.kind())) return false;
  return is_arithmetic(code) || (is_ranked_apart(own) && operator_rank(g, own) > static_cast<int>(OperatorRank::Predicate));
}

// The operand's own kind decides, whatever comment wrappers it stands in: a
// wrapper writes no parentheses of its own.
bool needs_left_parens(const Generator& g, const Expression& wrapped, K own, std::string_view text,
                       std::uint8_t code) {
  const Expression& left = ast::unwrap_annotated(wrapped);
  if (is_keyword_lambda(g, left)) return true;
  if (is_test_under_operator(g, left, own, code)) return true;
  // Arithmetic binds tighter than ||; operators of its own rank group from
  // the left, so a chain on the left stays bare. XOR ("#") is of that rank
  // too, but a chain before it is kept whole so as not to lean on that.
  if (is_written_as_pipe_chain(g, left)) return is_arithmetic(code) || text == "#";
  if (is_tsql_plus_chain(g, left)) return is_arithmetic(code) || binds_at_chain_rank(text);
  if (const std::optional<bool> ranked = ranked_parens(g, left, own, false)) return *ranked;
  const int level = kind_level(g, left.kind());
  if (code != kOpNone && level != 0 && level < code_level(code)) return true;
  return left.is(K::Not) && !is_logical_word(text);
}

bool needs_right_parens(const Generator& g, const Expression& wrapped, K own, std::string_view text,
                        std::uint8_t code) {
  const Expression& right = ast::unwrap_annotated(wrapped);
  if (is_keyword_lambda(g, right)) return true;
  if (is_test_under_operator(g, right, own, code)) return true;
  if (is_written_as_pipe_chain(g, right) || is_tsql_plus_chain(g, right))
    return is_arithmetic(code) || binds_at_chain_rank(text);
  if (const std::optional<bool> ranked = ranked_parens(g, right, own, true)) return *ranked;
  const int level = kind_level(g, right.kind());
  if (code != kOpNone && level != 0) {
    const int own = code_level(code);
    if (level < own) return true;
    if (level > own) return false;
    const std::uint8_t right_code = written_code(g, right.kind());
    if (is_arithmetic(code) && is_arithmetic(right_code)) {
      return !((code == kOpAdd && right.is(K::Add)) || (code == kOpMul && right.is(K::Mul)));
    }
    return false;
  }
  return right.is(K::Not) && !is_logical_word(text);
}

// A column operand written in place: qualifier, name, the outer-join mark.
GenStatus write_column_in_place(Generator& g, const ast::Column& col, bool with_comments) {
  if (col.table.has_value()) {
    (void)generate_identifier(g, *col.table);
    g.write('.');
  }
  (void)generate_identifier(g, col.name);
  if (col.join_mark) {
    if (g.config().outer_join_marker) {
      g.write(" (+)");
    } else {
      // Without the mark the outer join becomes an inner one.
      VANTREL_TRY(report_unsupported(g, "the (+) outer join mark is not written for this target"));
    }
  }
  if (with_comments) write_trailing_comments(g, col.trailing_comments);
  return gen_ok();
}

GenStatus write_operand(Generator& g, const Expression& e, bool in_place_column, bool column_comments) {
  if (in_place_column && e.is(K::Column)) return write_column_in_place(g, e.as<ast::Column>(), column_comments);
  return generate_subexpression(g, e);
}

void write_operator(Generator& g, std::string_view text) {
  if (g.config().pretty && g.targets(D::Snowflake) && (text == "OR" || text == "AND")) {
    write_newline(g);
    write_keyword(g, text);
    return;
  }
  g.write(' ');
  if (is_word_operator(text)) {
    write_keyword(g, text);
  } else {
    g.write(text);
  }
}

// " TEXT " where nothing stands between the operator and the blank after
// it: one append instead of three. The Snowflake pretty layout and long
// texts go the long way.
void write_spaced_operator(Generator& g, std::string_view text) {
  constexpr std::size_t kRoom = 16;
  const GeneratorConfig& c = g.config();
  if (text.size() + 2 > kRoom || (c.pretty && c.dialect == D::Snowflake)) {
    write_operator(g, text);
    g.write(' ');
    return;
  }
  char spaced[kRoom];
  spaced[0] = ' ';
  const bool lower = !c.upper_keywords && is_word_operator(text);
  for (std::size_t i = 0; i < text.size(); ++i) spaced[i + 1] = lower ? vantrel::ascii::to_lower(text[i]) : text[i];
  spaced[text.size() + 1] = ' ';
  g.write(std::string_view(spaced, text.size() + 2));
}

struct Link {
  const ast::BinaryOp* op;
  K kind;
  std::string_view text;
  std::uint8_t code;
  bool left_parens;
};

}  // namespace

namespace {

// Hive reads IS [NOT] NULL, TRUE and FALSE as a suffix of the operand right
// before it, after its prefix operators: a + b IS NULL is a + (b IS NULL),
// -a IS NULL is (-a) IS NULL. An operand written between operands of its
// own stands in parentheses there.
bool hive_is_test_operand_parens(const Generator& g, const Expression& operand, K own) {
  if (!g.targets(D::Hive) || !is_null_or_truth_test(own)) return false;
  const K kind = operand.kind();
  return kind_level(g, kind) != 0 || operator_rank(g, kind, &operand) != 0 ||
         predicate_class(g, kind, &operand) != PredicateClass::None || kind == K::IntDiv || kind == K::DPipe;
}

}  // namespace

GenStatus write_ranked_operand(Generator& g, const Expression& operand, K own, bool right) {
  const Expression& bare = ast::unwrap_annotated(operand);
  // NOT binds looser than any symbol: as generate_binary_operation keeps it.
  const bool parens = bare.is(K::Not) || hive_is_test_operand_parens(g, bare, own) ||
                      ranked_parens(g, bare, own, right).value_or(false);
  return write_parenthesised_if(g, operand, parens);
}

// Parentheses around an operand of a null-safe comparison. PostgreSQL and
// DuckDB rank IS [NOT] DISTINCT FROM below the comparisons, LIKE, IN and
// BETWEEN, which its operands take bare, with the other IS forms, which do
// not associate: a IS DISTINCT FROM (b IS NULL) keeps its pair. Elsewhere it
// is a comparison: one on its right stands in parentheses (MySQL's
// a <=> b = c is (a <=> b) = c), as the ranks decide for a predicate.
bool null_safe_operand_parens(const Generator& g, const Expression& wrapped, K own, bool right) {
  const Expression& operand = ast::unwrap_annotated(wrapped);
  if (takes_rest_of_expression(g, operand)) return true;
  if (g.targets(D::PostgreSQL) || g.targets(D::DuckDB)) {
    return is_test_or_null_safe(operand.kind());
  }
  if (right && predicate_class(g, operand.kind(), &operand) == PredicateClass::Comparison) return true;
  return ranked_parens(g, operand, own, right).value_or(false);
}

namespace {

// What the suffix reading of an arrow takes as its path: a string, a
// number (negative too), a name with at most a qualifier, or a form in
// parentheses.
bool is_arrow_path_primary(const Expression& e) {
  if (expr_detail::string_literal_text(e) != nullptr || expr_detail::number_literal_text(e) != nullptr) return true;
  if (e.is(K::Neg)) return expr_detail::number_literal_text(e.as<ast::UnaryOp>().this_) != nullptr;
  if (e.is(K::Column)) return !e.as<ast::Column>().join_mark;
  return e.is(K::Paren);
}

bool json_arrow_operand_needs_parens(const Generator& g, const Expression& e, bool right) {
  if (is_keyword_lambda(g, e)) return true;
  if (e.is(K::Not) || e.is(K::And) || e.is(K::Or) || e.is(K::Xor)) return true;
  // DuckDB: a chain of arrows groups from the left, "->" and "->>" alike.
  if (!right && json_arrow_loosest(g.dialect()) && written_as_json_arrow(g, e)) return false;
  if (json_arrow_rank(g.dialect()) != OperatorRank::None) {
    // The IS tests rank below the arrows, which would take their operand.
    if (is_test_or_null_safe(e.kind())) return true;
    return ranked_parens(g, e, K::JsonExtract, right).value_or(false);
  }
  if (right) return !is_arrow_path_primary(e);
  if (e.is(K::Neg) || e.is(K::BitwiseNot) || kind_level(g, e.kind()) != 0) return true;
  const int rank = operator_rank(g, e.kind(), &e);
  return rank != 0 && rank < kSuffixRank;
}

}  // namespace

bool is_loosest_json_arrow(const Generator& g, const Expression& e) {
  return e.is(K::JsonExtract) && json_arrow_loosest(g.dialect()) && written_as_json_arrow(g, e);
}

bool takes_rest_of_expression(const Generator& g, const Expression& e) {
  return is_loosest_json_arrow(g, e) || is_keyword_lambda(g, e);
}

bool is_ranked_json_arrow(const Generator& g, const Expression& e) {
  if (!e.is(K::JsonExtract) && !e.is(K::JsonExtractScalar) && !e.is(K::JsonExtractPath)) return false;
  return (json_arrow_rank(g.dialect()) != OperatorRank::None || json_arrow_loosest(g.dialect())) &&
         written_as_json_arrow(g, e);
}

bool is_plain_arrow_column(const Expression& e) { return e.is(K::Column) && !e.as<ast::Column>().join_mark; }

const ast::Paren* parenthesised_arrow_name(const Expression& operand) {
  if (!operand.is(K::Paren)) return nullptr;
  const auto& paren = operand.as<ast::Paren>();
  return is_plain_arrow_column(ast::unwrap_annotated(paren.this_)) ? &paren : nullptr;
}

GenStatus write_json_arrow_operand(Generator& g, const Expression& operand, bool right) {
  // A target with lambdas reads (j) -> 'k' as one, and MySQL takes only a
  // bare name before the arrow: the name goes bare.
  if (const ast::Paren* paren = parenthesised_arrow_name(operand);
      paren != nullptr && !right && (arrow_lambdas(g.dialect()) || g.targets(D::MySQL))) {
    VANTREL_TRY(generate_subexpression(g, paren->this_));
    write_trailing_comments(g, paren->trailing_comments);
    return gen_ok();
  }
  return write_parenthesised_if(g, operand,
                                json_arrow_operand_needs_parens(g, ast::unwrap_annotated(operand), right));
}

bool operand_needs_parens(const Generator& g, const Expression& operand, K own, std::string_view text,
                          std::uint8_t code, bool right) {
  return right ? needs_right_parens(g, operand, own, text, code) : needs_left_parens(g, operand, own, text, code);
}

GenStatus generate_binary_operation(Generator& g, const ast::BinaryOp& op, K kind, std::string_view text,
                                    std::uint8_t code) {
  // The left spine of arithmetic and concatenation links, outermost first:
  // written by a loop so that a long left-deep chain costs no recursion.
  ShortStack<Link, 8> spine;
  spine.push_back({&op, kind, text, code, needs_left_parens(g, op.left, kind, text, code)});
  while (is_chain_link(g, spine.back().op->left.kind()) && !writes_division_otherwise(g, spine.back().op->left)) {
    const Expression& left = spine.back().op->left;
    const std::uint8_t c = kind_code(left.kind());
    const auto& rec = left.as<ast::BinaryOp>();
    const std::string_view t = link_text(g, left.kind());
    spine.push_back({&rec, left.kind(), t, c, needs_left_parens(g, rec.left, left.kind(), t, c)});
  }
  for (std::size_t i = 0; i < spine.size(); ++i)
    if (spine[i].left_parens) g.write('(');
  const Link& innermost = spine.back();
  VANTREL_TRY(write_operand(g, innermost.op->left, true, innermost.op->left_comments.empty()));
  for (std::size_t i = spine.size(); i-- > 0;) {
    const Link& link = spine[i];
    const ast::BinaryOp& rec = *link.op;
    if (link.left_parens) g.write(')');
    write_each_trailing_comment(g, rec.left_comments);
    if (rec.operator_comments.empty()) {
      write_spaced_operator(g, link.text);
    } else {
      write_operator(g, link.text);
      write_each_trailing_comment(g, rec.operator_comments);
      g.write(' ');
    }
    const bool parens = needs_right_parens(g, rec.right, link.kind, link.text, link.code);
    if (parens) g.write('(');
    // Links below the top write column operands in place on both sides.
    VANTREL_TRY(write_operand(g, rec.right, i > 0, true));
    if (parens) g.write(')');
    write_each_trailing_comment(g, rec.trailing_comments);
  }
  return gen_ok();
}

namespace {

bool has_no_comments(const ast::BinaryOp& r) {
  return r.left_comments.empty() && r.operator_comments.empty() && r.trailing_comments.empty();
}

// The operands of the comment-free AND or OR chain under `op` (comment-free
// itself) in source order, each handed to `each` as it is reached.
template <typename Each>
GenStatus each_chain_operand(const ast::BinaryOp& op, bool is_or, Each&& each) {
  const K chain = is_or ? K::Or : K::And;
  ShortStack<const Expression*, 16> stack;
  stack.push_back(&op.right);
  stack.push_back(&op.left);
  while (!stack.empty()) {
    const Expression* top = stack.back();
    if (top->is(chain) && has_no_comments(top->as<ast::BinaryOp>())) {
      const auto& r = top->as<ast::BinaryOp>();
      stack.back() = &r.right;
      stack.push_back(&r.left);
      continue;
    }
    stack.pop_back();
    VANTREL_TRY(each(*top));
  }
  return gen_ok();
}

}  // namespace

std::optional<std::vector<const Expression*>> flatten_logical_chain(const ast::BinaryOp& op, bool is_or) {
  if (!has_no_comments(op)) return std::nullopt;
  std::vector<const Expression*> out;
  (void)each_chain_operand(op, is_or, [&](const Expression& operand) -> GenStatus {
    out.push_back(&operand);
    return gen_ok();
  });
  if (out.size() < 2) return std::nullopt;
  return out;
}

GenStatus generate_logical_chain(Generator& g, const ast::BinaryOp& op, bool is_or) {
  const std::string_view word = is_or ? "OR" : "AND";
  if (!has_no_comments(op))
    return generate_binary_operation(g, op, is_or ? K::Or : K::And, word, is_or ? kOpOr : kOpAnd);
  // Written as the operands are reached (a comment-free root has two at
  // least).
  bool first = true;
  return each_chain_operand(op, is_or, [&](const Expression& operand) -> GenStatus {
    if (!first) write_spaced_operator(g, word);
    first = false;
    return generate_logical_chain_operand(g, is_or, operand);
  });
}

GenStatus generate_logical_chain_operand(Generator& g, bool is_or, const Expression& operand) {
  // A flat chain loses the grouping the tree had: an OR or XOR inside an AND
  // chain keeps it with parentheses (and an AND inside an OR chain between
  // ClickHouse dialects, which group them their own way).
  bool parens = false;
  if (!is_or) {
    parens = operand.is(K::Or) || operand.is(K::Xor);
  } else {
    parens = operand.is(K::And) && g.targets(D::ClickHouse) && g.config().source_dialect == D::ClickHouse;
  }
  // DuckDB's "->" would take what follows it into its path, a LAMBDA into
  // its body.
  parens = parens || takes_rest_of_expression(g, ast::unwrap_annotated(operand));
  if (parens) g.write('(');
  VANTREL_TRY(generate_subexpression(g, operand));
  if (parens) g.write(')');
  return gen_ok();
}

GenStatus generate_prefix_operator(Generator& g, const Expression& operand, std::string_view text) {
  if (is_word_operator(text)) {
    write_keyword(g, text);
    g.write(' ');
  } else {
    g.write(text);
    if (operand.is(K::Neg) || operand.is(K::BitwiseNot)) g.write(' ');
  }
  bool parens = is_keyword_lambda(g, ast::unwrap_annotated(operand));
  if (text != "NOT") {
    parens = parens || is_written_as_pipe_chain(g, operand) || is_ranked_json_arrow(g, operand);
    // -SAFE_DIVIDE(b, c) written as a division: -b / ... would negate b alone,
    // and a division around it would take the division apart.
    parens = parens || is_safe_divide_written_as_division(g, operand);
  } else {
    parens = parens || operand.is(K::And) || operand.is(K::Or) || operand.is(K::Xor) ||
             is_loosest_json_arrow(g, ast::unwrap_annotated(operand));
    if (g.targets(D::ClickHouse) && (operand.is(K::Like) || operand.is(K::ILike)))
      parens = parens || operand.as<ast::LikeOp>().quantifier.has_value();
  }
  if (parens) g.write('(');
  const std::size_t start = g.output.size();
  VANTREL_TRY(generate_subexpression(g, operand));
  // "-" right before a text that starts with "-" (a negative number) would
  // open a line comment: a blank keeps them apart.
  if (text == "-" && start < g.output.size() && g.output[start] == '-' && g.output[start - 1] == '-')
    g.output.insert(start, 1, ' ');
  // "~" right before a star would read as the "~*" match operator.
  if (text == "~" && start < g.output.size() && g.output[start] == '*' && g.output[start - 1] == '~')
    g.output.insert(start, 1, ' ');
  if (parens) g.write(')');
  return gen_ok();
}

// ---- operator arms that depend on the target ------------------------------

namespace {

// An operator node as NAME(left, right): the comments the node keeps after
// its left operand, after the operator and after the right operand go after
// the left operand, after the comma and after the call.
GenStatus write_operator_call(Generator& g, std::string_view name, const ast::BinaryOp& op) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, op.left));
  write_trailing_comments(g, op.left_comments);
  g.write(',');
  write_trailing_comments(g, op.operator_comments);
  g.write(' ');
  VANTREL_TRY(generate_subexpression(g, op.right));
  g.write(')');
  write_trailing_comments(g, op.trailing_comments);
  return gen_ok();
}


}  // namespace

GenStatus generate_and(Generator& g, const ast::BinaryOp& op) { return generate_logical_chain(g, op, false); }
GenStatus generate_or(Generator& g, const ast::BinaryOp& op) { return generate_logical_chain(g, op, true); }

GenStatus generate_mod(Generator& g, const ast::BinaryOp& op) {
  return generate_binary_operation(g, op, K::Mod, g.targets(D::Teradata) ? "MOD" : "%", kOpMod);
}

namespace {

using DT = ast::DataType::Tag;

// The word a custom type name starts with, before its length: VARCHAR of
// "VARCHAR(MAX)".
std::string_view custom_type_word(const ast::DataType& t) {
  const std::string& name = t.get_if<ast::DataType::Custom>()->name;
  std::string_view word(name);
  word = word.substr(0, std::min(word.find('('), word.size()));
  while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
  return word;
}

bool custom_type_is_one_of(const ast::DataType& t, std::initializer_list<std::string_view> words) {
  const std::string_view word = custom_type_word(t);
  for (std::string_view w : words)
    if (vantrel::ascii::iequals(word, w)) return true;
  return false;
}

// A type whose values are text.
bool is_text_type(const ast::DataType& t) {
  switch (t.tag()) {
    case DT::Char: case DT::VarChar: case DT::String: case DT::Text: case DT::TextWithLength:
      return true;
    case DT::Nullable: return is_text_type(t.get_if<ast::DataType::Nullable>()->inner);
    case DT::Oracle: {
      const ast::OracleDataType& o = t.get_if<ast::DataType::Oracle>()->oracle_type;
      return o.tag() == ast::OracleDataType::Tag::Character || o.tag() == ast::OracleDataType::Tag::Clob;
    }
    case DT::Custom:
      return custom_type_is_one_of(t, {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT", "NTEXT", "CHARACTER",
                                       "VARCHAR2", "NVARCHAR2", "STRING", "CLOB", "NCLOB"});
    default: return false;
  }
}

// A type whose || is not text concatenation: JSON objects merge, arrays
// and byte or bit strings join as such.
bool is_non_text_type(const ast::DataType& t) {
  switch (t.tag()) {
    case DT::Binary: case DT::VarBinary: case DT::Blob: case DT::Bit: case DT::VarBit: case DT::Json:
    case DT::JsonB: case DT::Array: case DT::List: case DT::Map: case DT::Struct: case DT::Vector:
      return true;
    case DT::Nullable: return is_non_text_type(t.get_if<ast::DataType::Nullable>()->inner);
    case DT::Oracle: {
      const ast::OracleDataType& o = t.get_if<ast::DataType::Oracle>()->oracle_type;
      return o.tag() == ast::OracleDataType::Tag::Blob || o.tag() == ast::OracleDataType::Tag::Raw;
    }
    case DT::Custom:
      return custom_type_is_one_of(t, {"BINARY", "VARBINARY", "BYTEA", "BLOB", "IMAGE", "RAW", "JSON", "JSONB",
                                       "VARBIT", "BIT VARYING"});
    default: return false;
  }
}

const ast::DataType* cast_type(const Expression& e) {
  if (e.is(K::Cast) || e.is(K::TryCast) || e.is(K::SafeCast)) return &e.as<ast::Cast>().to;
  return nullptr;
}

// An operand known to be no text, in parentheses or not: a cast to or
// literal of a JSON, array, byte or bit string type, an array built in
// place, or a call of Oracle's that gives a RAW or a BLOB.
bool is_known_non_text(const Expression& wrapped) {
  const Expression& e = ast::strip_paren_annotated(wrapped);
  if (const ast::DataType* to = cast_type(e)) return is_non_text_type(*to);
  if (e.is(K::Array) || e.is(K::ArrayFunc)) return true;
  if (const auto* f = e.get_if<ast::Function>()) {
    for (std::string_view name : {"ARRAY", "HEXTORAW", "SYS_GUID", "STANDARD_HASH", "TO_BLOB", "EMPTY_BLOB"})
      if (vantrel::ascii::iequals(f->name, name)) return true;
    return false;
  }
  const auto* lit = e.get_if<ast::Literal>();
  if (lit == nullptr) return false;
  const auto tag = lit->tag();
  return tag == ast::Literal::Tag::HexString || tag == ast::Literal::Tag::BitString ||
         tag == ast::Literal::Tag::ByteString;
}

// An operand known to be text as it stands: a string literal, a cast to a
// text type, a CONCAT call or a parenthesised concatenation (written as
// text itself). T-SQL's "+" and Oracle's concatenation written elsewhere
// cast the others.
bool is_text_operand(const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (e.is(K::Paren)) {
    const Expression& inner = ast::unwrap_annotated(e.as<ast::Paren>().this_);
    return inner.is(K::Concat) || inner.is(K::DPipe);
  }
  if (const ast::DataType* to = cast_type(e)) return is_text_type(*to);
  if (e.is(K::ConcatWs)) return true;
  if (const auto* f = e.get_if<ast::Function>())
    return vantrel::ascii::iequals(f->name, "CONCAT") || vantrel::ascii::iequals(f->name, "CONCAT_WS");
  const auto* lit = e.get_if<ast::Literal>();
  return lit != nullptr && (lit->tag() == ast::Literal::Tag::String || lit->tag() == ast::Literal::Tag::NationalString);
}

// T-SQL's "+" over text gives at most 8,000 bytes unless an operand is of
// a MAX type.
constexpr std::uint64_t kTsqlPlusByteLimit = 8000;
// The length of CHAR, VARCHAR and their national forms in a CAST that
// writes none.
constexpr std::uint64_t kTsqlCastDefaultLength = 30;
// Lengths are read no further: far past any byte limit, and no overflow.
constexpr std::uint64_t kLengthReadCut = 100000;

// Whether the target has national text types (Fabric has none).
bool tsql_national_types(const Generator& g) { return !g.targets(D::Fabric); }

// The MAX text type: national where asked and the target has one. As the
// type writer spells it, in either keyword case.
std::string_view tsql_max_text_type(const Generator& g, bool national) {
  return national && tsql_national_types(g) ? "NVARCHAR(MAX)" : "VARCHAR(MAX)";
}

// CAST(operand AS the MAX text type).
GenStatus write_cast_to_text(Generator& g, const Expression& operand, bool national) {
  return write_cast_of(g, tsql_max_text_type(g, national), operand, false);
}

// One operand of a T-SQL "+" concatenation. "+" adds numbers, and CONCAT
// would turn a NULL into '': || converts its operands to text and gives
// NULL for a NULL one, which is "+" over operands cast to text.
GenStatus write_tsql_concat_operand(Generator& g, const Expression& operand) {
  if (is_text_operand(operand)) return generate_subexpression(g, operand);
  return write_cast_to_text(g, operand, true);
}

// What an operand of T-SQL's "+" over text brings to the result's length.
// The result of "+" is capped at 8,000 bytes unless an operand is of a MAX
// type: a chain that may be longer needs one.
struct PlusOperandWidth {
  enum class Kind { Max, Bounded, Unknown };
  Kind kind = Kind::Unknown;
  std::uint64_t units = 0;  // characters, for a Bounded operand
  bool national = false;
};

// A text type as the target spells it: MAX, a length (CAST's default of 30
// where none is written), or unknown (TEXT and NTEXT, which "+" does not
// take, or a type written otherwise).
PlusOperandWidth tsql_text_type_width(const Generator& g, const ast::DataType& to) {
  using W = PlusOperandWidth;
  Generator scratch = scratch_generator_like(g);
  if (!generate_data_type(scratch, to).ok()) return {};
  const std::string spelled = vantrel::ascii::upper(std::string_view(scratch.output));
  const std::size_t open = spelled.find('(');
  const std::string_view word = std::string_view(spelled).substr(0, std::min(open, spelled.size()));
  const bool national = word == "NCHAR" || word == "NVARCHAR";
  if (!national && word != "CHAR" && word != "VARCHAR") return {};
  if (open == std::string::npos) return {W::Kind::Bounded, kTsqlCastDefaultLength, national};
  const std::string_view inside = std::string_view(spelled).substr(open + 1);
  if (inside == "MAX)") return {W::Kind::Max, 0, national};
  std::uint64_t length = 0;
  std::size_t i = 0;
  for (; i < inside.size() && inside[i] >= '0' && inside[i] <= '9' && length < kLengthReadCut; ++i)
    length = length * 10 + static_cast<std::uint64_t>(inside[i] - '0');
  if (i == 0 || inside.substr(i) != ")") return {};
  return {W::Kind::Bounded, length, national};
}

PlusOperandWidth tsql_plus_operand_width(const Generator& g, const Expression& wrapped) {
  using W = PlusOperandWidth;
  // Cast to a MAX type by write_tsql_concat_operand.
  if (!is_text_operand(wrapped)) return {W::Kind::Max, 0, tsql_national_types(g)};
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (const ast::DataType* to = cast_type(e)) return tsql_text_type_width(g, *to);
  // A literal's UTF-8 bytes: no fewer than the characters, nor than the
  // bytes of any code page's VARCHAR.
  if (const auto* lit = e.get_if<ast::Literal>()) {
    if (const auto* s = lit->get_if<ast::Literal::String>()) return {W::Kind::Bounded, s->value.size(), false};
    if (const auto* s = lit->get_if<ast::Literal::NationalString>()) return {W::Kind::Bounded, s->value.size(), true};
  }
  return {};
}

// Whether a "+" chain over these operands might pass 8,000 bytes without a
// MAX-typed operand; `national` tells whether its first operand is to be
// cast to NVARCHAR(MAX) rather than VARCHAR(MAX).
bool tsql_plus_needs_max(const Generator& g, std::span<const ConcatOperand> operands, bool& national) {
  using W = PlusOperandWidth;
  std::uint64_t units = 0;
  bool known = true;
  national = false;
  for (const ConcatOperand& o : operands) {
    const W w = tsql_plus_operand_width(g, *o.operand);
    if (w.kind == W::Kind::Max) return false;
    if (w.kind == W::Kind::Unknown) known = false;
    national = national || w.national || w.kind == W::Kind::Unknown;
    units += w.units;
  }
  // With a national operand the result is NVARCHAR: two bytes a character.
  return !known || (national ? 2 * units : units) > kTsqlPlusByteLimit;
}

// An operand of a flattened || chain, written by `write` (as it stands by
// default), then the comments its links kept after it.
template <typename Write>
GenStatus write_concat_operand(Generator& g, const ConcatOperand& o, Write&& write) {
  VANTREL_TRY(write(*o.operand));
  for (const vantrel::CommentList* c : o.after) write_each_trailing_comment(g, c->vec());
  return gen_ok();
}

}  // namespace

GenStatus write_concat_operand(Generator& g, const ConcatOperand& o) {
  return write_concat_operand(g, o, [&g](const Expression& e) { return generate_subexpression(g, e); });
}

// A || chain for T-SQL and Fabric. Oracle holds '' for NULL, so its ||
// skips a NULL operand: that is CONCAT there. Elsewhere || gives NULL for a
// NULL operand, as "+" over text does. An operand known to be no text
// makes || something else (a JSON merge, an array or byte string join)
// that neither spells: reported, and the chain kept as written.
GenStatus write_tsql_concat(Generator& g, std::span<const ConcatOperand> operands) {
  const bool non_text = std::any_of(operands.begin(), operands.end(),
                                    [](const ConcatOperand& o) { return is_known_non_text(*o.operand); });
  if (non_text) VANTREL_TRY(report_unsupported(g, "|| over operands that are not text is not supported by T-SQL"));
  if (!non_text && writes_null_skipping_concat(g)) return write_null_skipping_concat(g, operands);
  // One MAX-typed operand makes the result MAX: the first, cast.
  bool national = false;
  const bool cast_first = !non_text && tsql_plus_needs_max(g, operands, national);
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i) g.write(non_text ? " || " : " + ");
    VANTREL_TRY(write_concat_operand(g, operands[i], [&](const Expression& e) {
      if (non_text) return generate_subexpression(g, e);
      if (i == 0 && cast_first) return write_cast_to_text(g, e, national);
      return write_tsql_concat_operand(g, e);
    }));
  }
  return gen_ok();
}

namespace {

// How a target writes Oracle's concatenation, which skips NULLs.
enum class NullSkipping : std::uint8_t {
  // A CONCAT that skips NULLs (PostgreSQL's, DuckDB's, Materialize's and
  // T-SQL's), over the operands as they stand.
  Concat,
  // CONCAT_WS with an empty separator, which skips NULLs (MySQL's and its
  // kin's), over the operands as they stand.
  ConcatWs,
  // The same over text: Spark's CONCAT_WS takes strings only.
  ConcatWsOverText,
  // The target's || (CONCAT where || is OR) over operands made text and
  // never NULL.
  Coalesced,
};

NullSkipping null_skipping_form(const Generator& g) {
  if (targets_any(g, {D::PostgreSQL, D::DuckDB, D::Materialize}) || tsql_family(g)) return NullSkipping::Concat;
  if (targets_any(g, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks})) return NullSkipping::ConcatWs;
  if (spark_family(g)) return NullSkipping::ConcatWsOverText;
  return NullSkipping::Coalesced;
}

// CAST(operand AS the target's unbounded text type); the operand as it
// stands where the target has none (reported by the caller).
GenStatus write_cast_to_unbounded_text(Generator& g, const Expression& operand) {
  if (!has_unbounded_text_type(g)) return generate_subexpression(g, operand);
  return write_cast_with(g, [&] { return generate_subexpression(g, operand); },
                         [&] { return write_unbounded_text_type(g); });
}

GenStatus write_as_text(Generator& g, const Expression& operand) {
  if (is_text_operand(operand)) return generate_subexpression(g, operand);
  return write_cast_to_unbounded_text(g, operand);
}

// A literal never NULL in the target, under its comments or not: Oracle's
// '' is NULL, but it adds nothing either way, as '' does there.
bool is_literal_not_null(const Expression& e) {
  const auto* lit = ast::unwrap_annotated(e).get_if<ast::Literal>();
  return lit != nullptr && (lit->tag() == ast::Literal::Tag::String ||
                            lit->tag() == ast::Literal::Tag::NationalString || lit->tag() == ast::Literal::Tag::Number);
}

}  // namespace

bool known_non_empty_text(const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  const auto nested = [](const Expression& part) {
    return vantrel::with_stack_growth([&] { return known_non_empty_text(part); });
  };
  if (e.is(K::Paren)) return nested(e.as<ast::Paren>().this_);
  if (const std::string* text = expr_detail::string_literal_text(e)) return !text->empty();
  if (const auto* lit = e.get_if<ast::Literal>(); lit != nullptr && e.is(K::Literal))
    return lit->tag() == ast::Literal::Tag::Number;
  if (e.is(K::Concat)) {
    const std::vector<ConcatOperand> operands = concat_operands(e.as<ast::BinaryOp>());
    return std::any_of(operands.begin(), operands.end(), [&](const ConcatOperand& o) { return nested(*o.operand); });
  }
  if (e.is(K::DPipe)) {
    std::vector<const Expression*> parts;
    flatten_concat_chain(e, parts);
    return std::any_of(parts.begin(), parts.end(), [&](const Expression* part) { return nested(*part); });
  }
  if (const auto* f = e.get_if<ast::Function>(); f != nullptr && e.is(K::Function) &&
                                                       vantrel::ascii::iequals(f->name, "CONCAT"))
    return std::any_of(f->args.begin(), f->args.end(), nested);
  return false;
}

namespace {

// One operand of the Coalesced form: text, '' for NULL. A bare NULL adds
// nothing: ''.
GenStatus write_coalesced_operand(Generator& g, const Expression& operand) {
  if (operand.is(K::Null)) {
    write_string_literal(g, "");
    return gen_ok();
  }
  if (is_literal_not_null(operand)) return write_as_text(g, operand);
  write_function_name(g, "COALESCE");
  g.write('(');
  VANTREL_TRY(write_as_text(g, operand));
  g.write(", ");
  write_string_literal(g, "");
  g.write(')');
  return gen_ok();
}

}  // namespace

// Oracle holds '' for NULL, so its || and CONCAT skip a NULL operand where
// the others' || gives NULL: from Oracle they are written so as to skip
// NULLs, for every target but Exasol, whose '' is NULL as in Oracle: no ''
// stands in for a NULL there, and its || is taken as Oracle's.
bool writes_null_skipping_concat(const Generator& g) {
  return g.config().source_dialect == D::Oracle && !targets_any(g, {D::Oracle, D::Exasol});
}

// Oracle's CONCAT, or its || chain, written so as to skip NULLs (see
// NullSkipping). Where every operand is NULL or '' that gives '' and Oracle
// NULL (its '' is NULL): NULLIF around the whole gives that back. T-SQL's
// CONCAT takes at most 254 arguments and a PostgreSQL call 100: a longer
// chain nests, the inner call the first argument of the next.
GenStatus write_null_skipping_concat(Generator& g, std::span<const ConcatOperand> operands, bool empty_as_null) {
  const NullSkipping form = null_skipping_form(g);
  // Cast to text, an operand known to be none (Oracle writes a RAW in hex)
  // would not keep its meaning.
  if ((form == NullSkipping::Coalesced || form == NullSkipping::ConcatWsOverText) &&
      std::any_of(operands.begin(), operands.end(),
                  [](const ConcatOperand& o) { return is_known_non_text(*o.operand); }))
    VANTREL_TRY(report_unsupported(g, "|| over operands that are not text is not supported by this dialect"));
  // Without a type to cast to, an operand that may be no text keeps no
  // meaning either (a number would be added, or converted otherwise).
  if (form == NullSkipping::Coalesced && !has_unbounded_text_type(g) &&
      std::any_of(operands.begin(), operands.end(), [](const ConcatOperand& o) {
        return !o.operand->is(K::Null) && !is_text_operand(*o.operand);
      }))
    VANTREL_TRY(report_unsupported(g, "|| over operands that may not be text is not supported by this dialect"));
  if (empty_as_null) {
    write_function_name(g, "NULLIF");
    g.write('(');
  }
  if (form == NullSkipping::Coalesced) {
    // Solr reads || as OR: CONCAT, the same over operands never NULL.
    const bool as_call = g.targets(D::Solr);
    if (as_call) {
      write_function_name(g, "CONCAT");
      g.write('(');
    }
    for (std::size_t i = 0; i < operands.size(); ++i) {
      if (i) g.write(as_call ? ", " : " || ");
      VANTREL_TRY(write_concat_operand(g, operands[i], [&g](const Expression& e) {
        return write_coalesced_operand(g, e);
      }));
    }
    if (as_call) g.write(')');
  } else {
    const bool with_separator = form != NullSkipping::Concat;
    const bool over_text = form == NullSkipping::ConcatWsOverText;
    const std::size_t most = tsql_family(g) ? 254 : g.targets(D::PostgreSQL) ? 100 : operands.size();
    std::size_t calls = 1;
    if (operands.size() > most) calls += (operands.size() - most + most - 2) / (most - 1);
    for (std::size_t c = 0; c < calls; ++c) {
      write_function_name(g, with_separator ? "CONCAT_WS" : "CONCAT");
      g.write('(');
      if (with_separator) {
        write_string_literal(g, "");
        g.write(", ");
      }
    }
    std::size_t in_call = 0;
    for (std::size_t i = 0; i < operands.size(); ++i) {
      if (in_call == most) {
        g.write(')');
        in_call = 1;
      }
      if (i) g.write(", ");
      // A NULL is skipped as it stands.
      VANTREL_TRY(write_concat_operand(g, operands[i], [&g, over_text](const Expression& e) {
        return over_text && !e.is(K::Null) ? write_as_text(g, e) : generate_subexpression(g, e);
      }));
      ++in_call;
    }
    g.write(')');
  }
  if (empty_as_null) {
    g.write(", ");
    write_string_literal(g, "");
    g.write(')');
  }
  return gen_ok();
}

namespace {

// Set while a || chain is written inside the NULL test of
// write_null_giving_concat, so that its inner links are written plainly.
thread_local bool in_null_giving_concat = false;

// Oracle's || skips a NULL operand (its '' is NULL) where the others' gives
// NULL: read elsewhere, a chain over operands that may be NULL is NULL
// unless every one of them holds a value. False when not written so.
vantrel::Result<bool, SqlError> write_null_giving_concat(Generator& g, const ast::BinaryOp& op) {
  const D source = g.config().source_dialect;
  if (in_null_giving_concat || !g.targets(D::Oracle) || source == kNoDialect || source == D::Oracle ||
      source == D::Exasol)
    return false;
  const std::vector<ConcatOperand> operands = concat_operands(op);
  // Over values, the chain is '' only where every operand is '', which Oracle
  // holds as NULL; an operand written '' brings one in, and Oracle gives NULL.
  const auto empty_literal = [](const ConcatOperand& o) {
    const std::string* text = expr_detail::string_literal_text(ast::unwrap_annotated(*o.operand));
    return text != nullptr && text->empty();
  };
  if (std::any_of(operands.begin(), operands.end(), empty_literal) &&
      std::none_of(operands.begin(), operands.end(),
                   [](const ConcatOperand& o) { return known_non_empty_text(*o.operand); }))
    VANTREL_TRY(report_unsupported(g, "|| giving an empty string is not supported by this dialect"));
  std::vector<const Expression*> tested;
  for (const ConcatOperand& o : operands)
    if (!is_literal_not_null(*o.operand)) tested.push_back(o.operand);
  if (tested.empty()) return false;
  write_keyword(g, "CASE WHEN ");
  for (std::size_t i = 0; i < tested.size(); ++i) {
    if (i) write_keyword(g, " AND ");
    VANTREL_TRY(write_parenthesised_if_operator(g, *tested[i]));
    write_keyword(g, " IS NOT NULL");
  }
  write_keyword(g, " THEN ");
  in_null_giving_concat = true;
  const GenStatus chain = generate_concat(g, op);
  in_null_giving_concat = false;
  VANTREL_TRY(chain);
  write_keyword(g, " END");
  return true;
}

}  // namespace

GenStatus generate_concat(Generator& g, const ast::BinaryOp& op) {
  VANTREL_ASSIGN_OR_RETURN(const bool guarded, write_null_giving_concat(g, op));
  if (guarded) return gen_ok();
  if (concat_written_as_pipes(g)) return generate_binary_operation(g, op, K::Concat, "||", kOpNone);
  if (oracle_concat_as_call(g)) return write_null_skipping_concat(g, concat_operands(op));
  // MySQL and Solr read || as OR: concatenation is the CONCAT function there.
  if (g.targets(D::MySQL) || g.targets(D::Solr)) return generate_mysql_concat(g, op);
  return write_tsql_concat(g, concat_operands(op));
}

// T-SQL's "+" concatenates where an operand is text: read there, it is
// written as the target's concatenation (elsewhere "+" adds numbers).
// A number literal's text converts to a number under T-SQL's "+".
bool is_number_operand(const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (e.is(K::Neg)) return is_number_operand(e.as<ast::UnaryOp>().this_);
  const auto* lit = e.get_if<ast::Literal>();
  return lit != nullptr && lit->tag() == ast::Literal::Tag::Number;
}

namespace {

bool is_date_operand(const Expression& wrapped);

// A whole number of days: an integer literal, or typed as an integer.
bool is_day_count(const Expression& wrapped) {
  const Expression& e = ast::strip_paren_annotated(wrapped);
  if (const ast::DataType* type = ast::inferred_type_of(e)) {
    using T = ast::DataType::Tag;
    const T tag = type->tag();
    return tag == T::TinyInt || tag == T::SmallInt || tag == T::Int || tag == T::BigInt;
  }
  const std::string* digits = expr_detail::number_literal_text(e);
  return digits != nullptr && !digits->empty() && digits->find_first_not_of("0123456789") == std::string::npos;
}

// date + n and date - n add days where the source has dates (DuckDB,
// PostgreSQL, Snowflake, Oracle); SQLite holds them as text, which "+"
// reads as a number (2024 + 3), and MySQL as the number YYYYMMDD: its days
// are DATE(d, 'n days') and DATE_ADD there. `written` says whether it was.
GenStatus write_date_plus_days(Generator& g, const ast::BinaryOp& op, bool subtract, bool& written) {
  written = false;
  const D source = g.config().source_dialect;
  const bool days_source = source == D::DuckDB || source == D::PostgreSQL || source == D::Materialize ||
                           source == D::RisingWave || source == D::CockroachDB || source == D::Redshift ||
                           source == D::Snowflake || source == D::Oracle;
  const bool sqlite = g.targets(D::SQLite);
  const bool mysql = targets_any(g, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks});
  if (!days_source || !(sqlite || mysql) || !is_date_operand(op.left) || !is_day_count(op.right)) return gen_ok();
  written = true;
  const std::string* digits = expr_detail::number_literal_text(ast::strip_paren_annotated(op.right));
  if (sqlite) {
    write_function_name(g, "DATE");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, op.left));
    g.write(", ");
    if (digits != nullptr) {
      VANTREL_TRY(generate_subexpression(g, expr_detail::make_string_literal((subtract ? "-" : "+") + *digits +
                                                                             " days")));
    } else {
      // A modifier of a signed count: "-5 days" or "5 days".
      write_keyword(g, "CAST");
      g.write('(');
      if (subtract) g.write("-(");
      VANTREL_TRY(generate_subexpression(g, op.right));
      if (subtract) g.write(')');
      write_keyword(g, " AS TEXT");
      g.write(") || ' days'");
    }
    g.write(')');
    return gen_ok();
  }
  CallWriter call(g, subtract ? "DATE_SUB" : "DATE_ADD");
  VANTREL_TRY(call.arg(op.left));
  call.keyword_arg("INTERVAL");
  g.write(' ');
  VANTREL_TRY(write_parenthesised_if_operator(g, op.right));
  write_keyword(g, " DAY");
  return call.close();
}

}  // namespace

GenStatus generate_add(Generator& g, const ast::BinaryOp& op) {
  const D source = g.config().source_dialect;
  bool days = false;
  VANTREL_TRY(write_date_plus_days(g, op, false, days));
  if (days) return gen_ok();
  if ((source != D::TSQL && source != D::Fabric) || tsql_family(g))
    return generate_binary_operation(g, op, K::Add, "+", kOpAdd);
  // The operands of the chain a + b + c, left to right.
  std::vector<const Expression*> operands;
  const Expression* left = &op.left;
  std::vector<const Expression*> rights{&op.right};
  while (ast::unwrap_annotated(*left).is(K::Add)) {
    const auto& inner = ast::unwrap_annotated(*left).as<ast::BinaryOp>();
    rights.push_back(&inner.right);
    left = &inner.left;
  }
  operands.push_back(left);
  operands.insert(operands.end(), rights.rbegin(), rights.rend());
  const bool text = std::any_of(operands.begin(), operands.end(), [](const Expression* e) { return is_text_operand(*e); });
  const bool number = std::any_of(operands.begin(), operands.end(), [](const Expression* e) { return is_number_operand(*e); });
  if (!text || number) return generate_binary_operation(g, op, K::Add, "+", kOpAdd);
  if (!concat_written_as_pipes(g)) {
    CallWriter call(g, "CONCAT");
    for (const Expression* e : operands) VANTREL_TRY(call.arg(*e));
    return call.close();
  }
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i) g.write(" || ");
    VANTREL_TRY(write_parenthesised_if_operator(g, *operands[i]));
  }
  return gen_ok();
}

namespace {

// A date where the source's engine computes it: typed so (by a schema), a
// cast to DATE or a DATE literal.
bool is_date_operand(const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (const ast::DataType* type = ast::inferred_type_of(e)) return type->tag() == ast::DataType::Tag::Date;
  if (const ast::DataType* to = cast_type(e)) return to->tag() == ast::DataType::Tag::Date;
  const auto* lit = e.get_if<ast::Literal>();
  return lit != nullptr && lit->tag() == ast::Literal::Tag::Date;
}

}  // namespace

bool known_date_operand(const Expression& e) { return is_date_operand(e); }

namespace {

// A timestamp where the source's engine computes it: typed so, a cast to
// TIMESTAMP or a TIMESTAMP literal.
bool is_timestamp_operand(const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (const ast::DataType* type = ast::inferred_type_of(e)) return type->tag() == ast::DataType::Tag::Timestamp;
  if (const ast::DataType* to = cast_type(e)) return to->tag() == ast::DataType::Tag::Timestamp;
  const auto* lit = e.get_if<ast::Literal>();
  return lit != nullptr && lit->tag() == ast::Literal::Tag::Timestamp;
}

}  // namespace

namespace {

// An argument of SQLite's JULIANDAY: a DATE literal as its text.
GenStatus write_julian_day(Generator& g, const Expression& date) {
  write_function_name(g, "JULIANDAY");
  g.write('(');
  const Expression& e = ast::unwrap_annotated(date);
  const auto* lit = e.get_if<ast::Literal>();
  if (lit != nullptr && lit->tag() == ast::Literal::Tag::Date) {
    write_string_literal(g, lit->get_if<ast::Literal::Date>()->value);
  } else {
    VANTREL_TRY(generate_subexpression(g, date));
  }
  g.write(')');
  return gen_ok();
}

}  // namespace

// A date minus a date is the number of days between them where the engines
// have dates; SQLite holds them as text, which "-" reads as numbers (2024 -
// 2024), and MySQL subtracts them as numbers YYYYMMDD: the days are written
// out there.
GenStatus generate_sub(Generator& g, const ast::BinaryOp& op) {
  const D source = g.config().source_dialect;
  const bool days = source != kNoDialect && !targets_any(g, {source}) &&
                    !(source == D::SQLite || source == D::MySQL || source == D::TiDB || source == D::SingleStore ||
                      source == D::Doris || source == D::StarRocks) &&
                    is_date_operand(op.left) && is_date_operand(op.right);
  if (days && g.targets(D::SQLite)) {
    g.write('(');
    VANTREL_TRY(write_julian_day(g, op.left));
    g.write(" - ");
    VANTREL_TRY(write_julian_day(g, op.right));
    g.write(')');
    return gen_ok();
  }
  if (days && targets_any(g, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks})) {
    CallWriter call(g, "DATEDIFF");
    VANTREL_TRY(call.arg(op.left));
    VANTREL_TRY(call.arg(op.right));
    return call.close();
  }
  // Two timestamps make an interval in DuckDB and PostgreSQL; SQLite
  // (text) and MySQL (numbers) have none to give.
  const bool interval_source = source == D::DuckDB || source == D::PostgreSQL || source == D::Materialize ||
                               source == D::RisingWave || source == D::CockroachDB || source == D::Redshift;
  if (interval_source && targets_any(g, {D::SQLite, D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks}) &&
      is_timestamp_operand(op.left) && is_timestamp_operand(op.right))
    VANTREL_TRY(report_unsupported(g, "the difference of two timestamps is not supported by this dialect"));
  bool date_days = false;
  VANTREL_TRY(write_date_plus_days(g, op, true, date_days));
  if (date_days) return gen_ok();
  return generate_binary_operation(g, op, K::Sub, "-", kOpSub);
}

GenStatus generate_bitwise_and(Generator& g, const ast::BinaryOp& op) {
  if (trino_family(g)) return write_operator_call(g, "BITWISE_AND", op);
  return generate_binary_operation(g, op, K::BitwiseAnd, "&", kOpNone);
}

GenStatus generate_bitwise_or(Generator& g, const ast::BinaryOp& op) {
  if (trino_family(g)) return write_operator_call(g, "BITWISE_OR", op);
  return generate_binary_operation(g, op, K::BitwiseOr, "|", kOpNone);
}

GenStatus generate_bitwise_xor(Generator& g, const ast::BinaryOp& op) {
  if (trino_family(g)) return write_operator_call(g, "BITWISE_XOR", op);
  // PostgreSQL and Redshift read "^" as the power: their XOR is "#";
  // DuckDB, which also reads "^" as the power, spells it as a call.
  if (g.targets(D::DuckDB)) return write_operator_call(g, "XOR", op);
  const bool hash = g.targets(D::PostgreSQL) || g.targets(D::Redshift);
  return generate_binary_operation(g, op, K::BitwiseXor, hash ? "#" : "^", kOpNone);
}

GenStatus generate_bitwise_left_shift(Generator& g, const ast::BinaryOp& op) {
  if (trino_family(g)) return write_operator_call(g, "BITWISE_LEFT_SHIFT", op);
  if (spark_family(g)) return write_operator_call(g, "SHIFTLEFT", op);
  return generate_binary_operation(g, op, K::BitwiseLeftShift, "<<", kOpNone);
}

GenStatus generate_bitwise_right_shift(Generator& g, const ast::BinaryOp& op) {
  if (trino_family(g)) return write_operator_call(g, "BITWISE_RIGHT_SHIFT", op);
  if (spark_family(g)) return write_operator_call(g, "SHIFTRIGHT", op);
  return generate_binary_operation(g, op, K::BitwiseRightShift, ">>", kOpNone);
}

GenStatus generate_not(Generator& g, const ast::UnaryOp& op) { return generate_prefix_operator(g, op.this_, "NOT"); }
GenStatus generate_neg(Generator& g, const ast::UnaryOp& op) { return generate_prefix_operator(g, op.this_, "-"); }

GenStatus generate_bitwise_not(Generator& g, const ast::UnaryOp& op) {
  if (trino_family(g)) {
    write_keyword(g, "BITWISE_NOT");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, op.this_));
    g.write(')');
    return gen_ok();
  }
  return generate_prefix_operator(g, op.this_, "~");
}

GenStatus generate_jsonb_contains(Generator& g, const ast::BinaryFunc& f) {
  VANTREL_TRY(write_ranked_operand(g, f.this_, K::JSONBContains, false));
  g.write(' ');
  g.write(stored_or(f.original_name, "?"));
  g.write(' ');
  return write_ranked_operand(g, f.expression, K::JSONBContains, true);
}

}  // namespace varilex
