// The clause-aware walk behind column-use analysis: for one query scope it
// finds every clause expression (WHERE condition, GROUP BY element, join
// condition, window partition ...), in pre-order of the scope's tree, with
// its clause, its path text and its span. Resolving the references of an
// expression and rendering its SQL belong to the analysis, which receives
// each clause expression through a ColumnUseSink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/traversal/child_path.h"

namespace varilex {

// The clause of a column use, in output order.
enum class ColumnUseContext : std::uint8_t {
  Join,
  Filter,
  Group,
  Having,
  Qualify,
  WindowPartition,
  WindowOrder,
  WindowFrame,
  Order,
  AggregateOrder,
  SetOperationFilter,
};

// "join", "filter", "group", ... "set_operation_filter".
std::string_view column_use_context_text(ColumnUseContext context);

struct ColumnUseSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const ColumnUseSpan&) const = default;
};

// One clause expression of a scope.
struct ClauseExpression {
  ColumnUseContext context;
  // The expression whose columns are used (the condition of a `Where` node
  // handed over as a child, else the child itself).
  const Expression* expression;
  // Field names joined by ".", positions as "[{}]": where_clause.this, joins[0].on.
  std::string_view path;
  // Of a `Column` (its own, else its name's), `Identifier` or `Star` node.
  std::optional<ColumnUseSpan> span;
  // A join condition of the scope's own `Select`: references resolve as if
  // the sources joined after that join were absent. `join_select` is that
  // `Select`, `join_position` the join's place among its joins (the joins
  // after it are read from there: a chain of n joins lists no names n times).
  const ast::Select* join_select = nullptr;
  std::size_t join_position = 0;
  // The MATCH_RECOGNIZE the clause lies in, if any: its columns are the
  // input's, whatever pattern variable qualifies them.
  const Expression* match_recognize = nullptr;
  // The PIVOT or UNPIVOT the clause lies in, if any: its columns are the
  // input's, also those the item consumes.
  const Expression* pivot = nullptr;

  bool join_restricted() const { return join_select != nullptr; }
};

// The name a FROM item is bound by: a table's alias, else its name; a
// subquery's or an alias's alias. Null for any other item (parentheses are
// the caller's to look through, a CTE's name the caller's to add).
const ast::Identifier* from_item_identifier(const Expression& item);

// The name a joined source is known by, when it has one: from_item_identifier,
// or a CTE's name.
std::optional<std::string_view> join_source_name(const Expression& source);

class ColumnUseSink {
 public:
  virtual ~ColumnUseSink() = default;
  // Called once per clause expression, in pre-order of the scope's tree.
  virtual void on_clause_expression(const ClauseExpression& clause) = 0;
  // Asked right after on_clause_expression: whether the walk goes on into
  // that clause's node for the clauses nested in it. A sink that has read
  // the clause expression whole and met there only nodes of kinds for which
  // hosts_no_clause holds (nested queries, which the walk does not enter,
  // aside) may say no: no clause can be found there.
  virtual bool enter_clause_expression() { return true; }
};

namespace column_uses_detail {
// The kinds hosts_no_clause holds for, as one table: both clause walks ask
// it of every node they meet. Each listed kind's slots were checked against
// the slot names column_use_context looks for (filter, order_by, joins,
// over, spec, having_max).
inline constexpr auto kHostsNoClause = [] {
  using K = ExpressionKind;
  std::array<bool, kExpressionKindCount> hosts_none{};
  for (const K kind :
       {K::Column, K::Identifier, K::Literal, K::DataType, K::Null, K::Boolean, K::Star, K::Paren, K::Alias,
        K::Where, K::Ordered, K::Dot, K::Eq, K::Neq, K::Gt, K::Gte, K::Lt, K::Lte, K::NullSafeEq, K::NullSafeNeq,
        K::Is, K::And, K::Or, K::Not, K::Neg, K::Add, K::Sub, K::Mul, K::Div, K::Mod, K::IntDiv, K::DPipe,
        K::Concat, K::Between, K::In, K::Like, K::ILike, K::Case, K::IfFunc, K::Cast, K::TryCast, K::Coalesce,
        K::IfNull, K::Nullif, K::Anonymous, K::Substring, K::Extract, K::Interval, K::Tuple, K::Round, K::Abs,
        K::Upper, K::Lower, K::Trim, K::DateAdd, K::DateSub, K::IsNull, K::Function, K::Exists, K::DateDiff,
        K::Year, K::Month, K::Length, K::Floor, K::Ceil, K::Greatest, K::Least,
        // A table's slots are names, hints and its sample and time travel
        // clauses: none is one of those slots.
        K::Table})
    hosts_none[static_cast<std::size_t>(kind)] = true;
  return hosts_none;
}();
}  // namespace column_uses_detail

// Whether no child of a node of this kind is ever a clause expression below
// a scope's top: none of its slots is one a clause is found in (an
// aggregate's FILTER or ORDER BY, a window, a join), and it is no FILTER
// node. True for the common operators, functions and leaves only; false for
// every kind not known to be such.
inline bool hosts_no_clause(ExpressionKind kind) {
  return column_uses_detail::kHostsNoClause[static_cast<std::size_t>(kind)];
}

// A PIVOT (not an unpivoting one) or UNPIVOT table operator, whose clauses
// read its input's columns.
bool reads_pivot_input(const Expression& e);

// The clause of a child reached from `parent` through `path`, if any.
// `at_scope_top`: `parent` is the scope's query node.
std::optional<ColumnUseContext> column_use_context(PathView path, bool at_scope_top, bool in_set_operation_filter,
                                                   const Expression& parent);

// The room a clause walk works in: its path, the path text of the clause
// met, the stack of its scans. A caller that walks scope after scope keeps
// one, so that no walk takes that room anew; one walk uses it at a time.
struct ClauseWalkRoom {
  ChildPath path;
  std::string text;
  std::vector<const Expression*> scan;
};

// Walks the children of a scope's query node (wrappers already looked
// through) and below, but not into nested queries and CTE bodies, which are
// scopes of their own. `in_set_operation_filter` marks a branch whose output
// filters a set operation.
void collect_clause_expressions(const Expression& query, bool in_set_operation_filter, ColumnUseSink& sink);
// The same in the room `room` (what an earlier walk left there is not read).
void collect_clause_expressions(const Expression& query, bool in_set_operation_filter, ColumnUseSink& sink,
                                ClauseWalkRoom& room);

}  // namespace varilex
