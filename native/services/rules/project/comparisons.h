// The comparisons of a query that the declaration rules judge: every binary
// comparison, IN list and BETWEEN, with its literals, its operands and the
// columns hidden inside them.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace varilex {
struct Dialect;
class Expression;
}  // namespace varilex
namespace varilex::ast {
struct Select;
}

namespace vantrel::rules {

// What the SELECT being examined reads: the import names of its FROM clause
// and whether it reads exactly one of them, alone.
struct PredicateContext {
  std::set<std::string> source_names;
  bool single_source = false;
};

using ColumnPair = std::pair<std::string, std::optional<std::string>>;

// One collected comparison.
struct ComparisonPredicate {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> start_location;
  std::string predicate_text;
  std::vector<std::string> string_literals;   // visiting order, repeats kept
  std::vector<std::string> numeric_operands;  // operand order
  std::optional<std::string> item_alias;
  std::set<std::string> source_names;
  bool single_source = false;
  std::set<std::string> identifier_names;
  std::set<ColumnPair> wrapped_columns;  // inside operands that are not plain columns
  // The plain column compared with a numeric literal in a binary comparison,
  // for the suffix test (days_30 > 30 names its threshold).
  std::optional<std::string> compared_column;
  bool is_equality = false;
  bool is_in_list = false;
  bool is_binary_comparison = false;
  bool has_wrapped_string_literal = false;
};

// Through parentheses: a number's text, with each unary minus written in
// front ("-5", "--1"); nothing otherwise (a unary plus included).
std::optional<std::string> operand_numeric_literal(const varilex::Expression& e);
// Through parentheses: (column, qualifier lower-cased) of a column reference.
std::optional<ColumnPair> operand_column_reference(const varilex::Expression& e);
// Through parentheses: the written text of a string literal, parentheses kept.
std::optional<std::string> operand_string_literal(const varilex::Expression& e, const varilex::Dialect& dialect);

// The import names of a SELECT's FROM clause: __source calls and the CTEs of
// `known` (lower-case names), each by its alias when it has one.
PredicateContext select_source_names(const varilex::ast::Select& select, const std::set<std::string>& known);

// Appends a record for every comparison in `root` and below it, the outer
// before the inner.
void collect_comparison_predicates(const varilex::Expression& root, const PredicateContext& context,
                                   const varilex::Dialect& dialect, std::vector<ComparisonPredicate>& out);

// The comparisons of one SELECT: join conditions, select items (each record
// carrying the item's alias), then WHERE, HAVING and QUALIFY.
std::vector<ComparisonPredicate> collect_select_predicates(const varilex::ast::Select& select,
                                                           const PredicateContext& context,
                                                           const varilex::Dialect& dialect);

}  // namespace vantrel::rules
