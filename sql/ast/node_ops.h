// Questions any subsystem asks of a node without walking it: is it a
// statement, which type was inferred for it, what name does it give a
// projection column, which comments trail it; plus two keyword lookups of the
// parser and two ways of building up a SELECT.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/dialects/dialect_type.h"

namespace varilex::ast {

// NATURAL joins, inner or outer: they merge the columns their sides share.
constexpr bool is_natural_join(JoinKind k) noexcept {
  return k == JoinKind::Natural || k == JoinKind::NaturalLeft || k == JoinKind::NaturalRight ||
         k == JoinKind::NaturalFull;
}

// Semi and anti joins: they keep one side's rows, and the other side's
// relations are read in the join's own condition only.
constexpr bool is_semi_or_anti_join(JoinKind k) noexcept {
  return k == JoinKind::Semi || k == JoinKind::Anti || k == JoinKind::LeftSemi || k == JoinKind::LeftAnti ||
         k == JoinKind::RightSemi || k == JoinKind::RightAnti;
}
// Those keeping the left side's rows (LEFT or plain): their joined item
// gives the SELECT no columns.
constexpr bool semi_join_hides_joined_item(JoinKind k) noexcept {
  return k == JoinKind::Semi || k == JoinKind::Anti || k == JoinKind::LeftSemi || k == JoinKind::LeftAnti;
}
// Those keeping the joined item's rows (RIGHT): the relations joined before
// them, the FROM items and all earlier joins, give the SELECT no columns.
constexpr bool semi_join_hides_left_side(JoinKind k) noexcept {
  return k == JoinKind::RightSemi || k == JoinKind::RightAnti;
}
// Where the relations giving a SELECT (or a join in parentheses) columns
// begin among `joins`: 0 when none of them hides its left side (the FROM
// items give columns then), else one past the last such join's place (its
// joined item and the later joins' give them, no FROM item does).
template <class Joins>
constexpr std::size_t joins_visible_from(const Joins& joins) noexcept {
  std::size_t from = 0;
  for (std::size_t i = 0; i < joins.size(); ++i)
    if (semi_join_hides_left_side(joins[i].kind)) from = i + 1;
  return from;
}
// Whether join `i`'s joined item gives the SELECT columns, `from` being
// joins_visible_from of its joins.
template <class Joins>
constexpr bool joined_item_visible(const Joins& joins, std::size_t i, std::size_t from) noexcept {
  return i + 1 >= from && !semi_join_hides_joined_item(joins[i].kind);
}
// The relations giving a SELECT (or a join in parentheses) columns, in
// order: `before_joins()` stands for those before the joins (the FROM items,
// or the join's left item) and is called unless a join hides them;
// `joined(item)` is called for each joined item that gives columns.
template <class Joins, class BeforeJoins, class Joined>
void for_each_visible_relation(const Joins& joins, BeforeJoins&& before_joins, Joined&& joined) {
  const std::size_t from = joins_visible_from(joins);
  if (from == 0) before_joins();
  for (std::size_t i = 0; i < joins.size(); ++i)
    if (joined_item_visible(joins, i, from)) joined(joins[i].this_);
}
// The same for a SELECT: `each(item)` for its FROM items, then its joined
// items, that give it columns.
template <class Select, class Each>
void for_each_visible_relation(const Select& select, Each&& each) {
  for_each_visible_relation(
      select.joins,
      [&] {
        if (select.from)
          for (const auto& item : select.from->expressions) each(item);
      },
      each);
}

// Statements, looking through `Alias` and `Annotated`.
bool is_statement(const Expression& e) noexcept;

// Whether `a` and `b` mean the same: as ==, but comments and the wrappers
// that hold them are not compared.
bool same_ignoring_comments(const Expression& a, const Expression& b);

// The type recorded for the node (through `Paren` and `Annotated`), or null.
// Only the kinds up to `Annotated` that have an `inferred_type` field carry one.
const DataType* inferred_type_of(const Expression& e) noexcept;
// Stores `type` in the node's type slot; a node without one is left unchanged.
void set_inferred_type(Expression& e, DataType type);

// The name a projection expression gives its output column (possibly empty).
std::string_view output_name(const Expression& e) noexcept;
// The alias the parser gives rows that stand as a set operation's operand
// (SELECT * FROM VALUES ... AS _values), which the writers give rows that
// must stand as a derived table.
inline constexpr std::string_view kValuesAlias = "_values";
// The name of column `i` (from 0) of a VALUES list: its own list's name,
// else the name the dialect's engine gives it by position (column1,
// column2, ... unless its query rules say otherwise: DuckDB's col0, ...).
Identifier values_column_name(const Values& values, std::size_t i, DialectType dialect);
// Its text alone, for readers that keep neither quoting nor comments.
std::string values_column_text(const Values& values, std::size_t i, DialectType dialect);

// The snake_case key of the node's kind.
std::string_view expression_variant_key(const Expression& e) noexcept;

// Views of the node's own trailing comments, for the kinds the parser asks
// about while reading a projection list; empty for the others.
std::vector<std::string_view> trailing_comments_of(const Expression& e);

// ROWNUM, ROWID, LEVEL, SYSDATE, OBJECT_ID, OBJECT_VALUE in any letter case.
std::optional<PseudocolumnType> pseudocolumn_kind_from_keyword(std::string_view word);

// The unsigned integer type named by `word` (UINT8 ... UHUGEINT), ASCII case
// folded.
std::optional<DataType::Tag> unsigned_int_type_code(std::string_view word) noexcept;

// Whether ClickHouse can hold the type inside Nullable: not its composite
// types (arrays, maps, tuples, nested tables), written as tree types or as
// the names its reader keeps.
bool clickhouse_nullable_can_hold(const DataType& t) noexcept;

// `select` with `source` as the only source of a new FROM clause.
Select select_set_from(Select select, Expression source);
// `select` with `item` appended to its projection list.
Select select_push_projection(Select select, Expression item);

// The text a literal holds, without quotes or prefix.
std::string_view literal_text(const Literal& lit) noexcept;

// ARRAY(query): the array constructor over a query's one column, written
// like a call (the name unquoted, in any letter case) but no function of any
// catalogue. The query may stand bare, parenthesised or as a set operation;
// null for any other call.
const Expression* array_constructor_query(const Function& call) noexcept;

}  // namespace varilex::ast
