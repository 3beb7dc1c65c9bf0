// SELECT DISTINCT ON for targets without it. The row DISTINCT ON keeps for a
// key is the first in the ORDER BY's order: the one ROW_NUMBER() numbers 1
// in a window partitioned by the keys and ordered the same way. The query
// moves into a derived table that numbers its rows; a SELECT around it keeps
// the first of each key and orders and limits as the query did.
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/rewrites/node_builders.h"

#include "sql/generator/queries/queries.h"

#include "sql/ast/node_ops.h"
#include "sql/ast/wrappers.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"

#include "sql/traversal/walk.h"

namespace varilex {

namespace {

using built::aliased;
using built::column_named;
using built::plain_name;

using K = ExpressionKind;

// A copy of `e` without its comments, and those comments after it: the copy
// is written where the comments are to be written once.
Expression carrying(const Expression& e, std::vector<std::string> comments) {
  Expression copy = without_comments(e);
  if (!comments.empty()) ast::wrapper_comments(copy).edit() = std::move(comments);
  return copy;
}

bool declines_shape(const ast::Select& s) {
  return s.distribute_by.has_value() || s.cluster_by.has_value() || s.sort_by.has_value() || s.limit_by.has_value() ||
         s.top.has_value() || s.settings.has_value() || s.format.has_value() || s.kind.has_value() ||
         s.into.has_value() || s.option.has_value() || s.exclude.has_value() || !s.locks.empty() ||
         !s.for_xml.empty() || !s.for_json.empty() || (s.order_by.has_value() && s.order_by->siblings);
}

// The projection a key names: by its position (ORDER BY 2), by an output
// name, or by being the same expression. Its index, or nothing. A bare name
// reads the output columns before the input ones, so an output name wins
// over an earlier projection whose expression is that input column.
std::optional<std::size_t> named_projection(const ast::Select& s, const Expression& wrapped) {
  const Expression& key = ast::unwrap_annotated(wrapped);
  if (const auto* lit = key.get_if<ast::Literal>(); lit != nullptr && key.is(K::Literal)) {
    // A number names the projection at its position or none; here one
    // written with its "+" names none.
    if (const auto* n = lit->get_if<ast::Literal::Number>()) {
      const std::optional<std::uint64_t> position = n->value.starts_with('+') ? std::nullopt : order_position(key);
      if (position.has_value() && *position >= 1 && *position <= s.expressions.size()) return *position - 1;
      return std::nullopt;
    }
  }
  for (std::size_t i = 0; i < s.expressions.size(); ++i) {
    const Expression& p = ast::unwrap_annotated(s.expressions[i]);
    if (auto name = projection_output_name(p); name.has_value() && matches_output_name(key, *name)) return i;
  }
  for (std::size_t i = 0; i < s.expressions.size(); ++i) {
    const Expression& p = ast::unwrap_annotated(s.expressions[i]);
    const Expression& value = p.is(K::Alias) ? p.as<ast::Alias>().this_ : p;
    if (ast::same_ignoring_comments(value, key)) return i;
  }
  return std::nullopt;
}

// What a key sorts or groups by inside the query: the expression of the
// projection it names (`named`, as named_projection finds it), else the key
// itself.
const Expression& input_expression(const ast::Select& s, const Expression& key, std::optional<std::size_t> named) {
  if (named.has_value()) {
    const Expression& p = ast::unwrap_annotated(s.expressions[*named]);
    return p.is(K::Alias) ? p.as<ast::Alias>().this_ : p;
  }
  return key;
}

}  // namespace

std::optional<DistinctOnRewrite> rewrite_distinct_on(const ast::Select& s) {
  if (!s.distinct_on.has_value() || s.distinct_on->empty() || declines_shape(s)) return std::nullopt;
  std::vector<ast::Identifier> outputs;
  std::vector<std::string> taken;
  for (const auto& p : s.expressions) {
    auto name = projection_output_name(p);
    // A star or an unnamed column cannot be selected back by name, and two
    // columns of one name not told apart.
    if (!name.has_value()) return std::nullopt;
    for (const auto& seen : outputs)
      if (output_names_match(seen, *name)) return std::nullopt;
    taken.push_back(name->name);
    outputs.push_back(std::move(*name));
  }
  const std::vector<ast::Ordered> no_items;
  const std::vector<ast::Ordered>& items = s.order_by.has_value() ? s.order_by->expressions : no_items;
  for (const auto& item : items)
    if (item.with_fill.has_value()) return std::nullopt;

  // The keys' order among the ORDER BY items: once the leading items have
  // named every key, each key stands for one row and the items after them
  // only choose that row, inside the window.
  std::vector<const Expression*> keys;
  for (const auto& k : *s.distinct_on) keys.push_back(&input_expression(s, k, named_projection(s, k)));
  // The projection each ORDER BY item names, looked up once, and what the
  // item sorts by.
  std::vector<std::optional<std::size_t>> item_projections;
  std::vector<const Expression*> sorted_by;
  item_projections.reserve(items.size());
  sorted_by.reserve(items.size());
  for (const auto& item : items) {
    item_projections.push_back(named_projection(s, item.this_));
    sorted_by.push_back(&input_expression(s, item.this_, item_projections.back()));
  }
  // Keys and ORDER BY items go into a window, where no window function may
  // stand.
  for (const Expression* k : keys)
    if (contains_kind(*k, K::WindowFunction)) return std::nullopt;
  for (const Expression* sorted : sorted_by)
    if (contains_kind(*sorted, K::WindowFunction)) return std::nullopt;
  std::size_t outer_items = items.size();
  {
    std::vector<bool> covered(keys.size(), false);
    std::size_t left = keys.size();
    for (std::size_t i = 0; i < items.size() && left > 0; ++i) {
      bool is_key = false;
      for (std::size_t k = 0; k < keys.size(); ++k) {
        if (ast::same_ignoring_comments(*keys[k], *sorted_by[i])) {
          is_key = true;
          if (!covered[k]) {
            covered[k] = true;
            --left;
          }
        }
      }
      if (!is_key) break;
      if (left == 0) outer_items = i + 1;
    }
  }

  // What the shape check leaves of the query, less the clauses it lends and
  // those that go to the SELECT around.
  ast::Select inner;
  inner.expressions = s.expressions;
  inner.sample = s.sample;
  inner.hint = s.hint;
  inner.operation_modifiers = s.operation_modifiers;
  std::optional<ast::With> with;
  if (s.with.has_value()) with = *s.with;
  std::vector<std::string> leading = s.leading_comments.vec();
  std::vector<std::string> post_select = s.post_select_comments.vec();

  ast::Over over;
  for (std::size_t k = 0; k < keys.size(); ++k)
    over.partition_by.push_back(carrying(*keys[k], comments_in((*s.distinct_on)[k])));
  std::vector<ast::Ordered> outer_order;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ast::Ordered& item = items[i];
    std::vector<std::string> comments = comments_in(item.this_);
    ast::Ordered in_window = item;
    in_window.this_ = carrying(*sorted_by[i], i < outer_items ? std::vector<std::string>{} : std::move(comments));
    over.order_by.push_back(std::move(in_window));
    if (i >= outer_items) continue;
    // Outside, the rows are ordered by the columns of the derived table:
    // the projection the item names, or a column computed for it.
    ast::Ordered outside = item;
    if (const std::optional<std::size_t> p = item_projections[i]) {
      outside.this_ = column_named(outputs[*p]);
    } else {
      std::string key = make_unique_name("_varilex_order_key", i, taken);
      inner.expressions.push_back(aliased(without_comments(item.this_), key));
      outside.this_ = column_named(plain_name(std::move(key)));
    }
    if (!comments.empty()) outside.this_.as<ast::Column>().trailing_comments = std::move(comments);
    outer_order.push_back(std::move(outside));
  }
  // A window without an order numbers the rows of a key in any order, which
  // is DISTINCT ON's choice without ORDER BY; T-SQL asks for one all the same.
  if (over.order_by.empty())
    for (const Expression* k : keys) {
      ast::Ordered o;
      o.this_ = without_comments(*k);
      over.order_by.push_back(std::move(o));
    }
  std::string row = make_unique_name("_varilex_row", 0, taken);
  ast::WindowFunction numbered;
  numbered.this_ = Expression::empty(K::RowNumber);
  numbered.over = std::move(over);
  inner.expressions.push_back(aliased(Expression::make(K::WindowFunction, std::move(numbered)), row));

  ast::Select outer;
  for (auto& name : outputs) outer.expressions.push_back(column_named(std::move(name)));
  ast::BinaryOp first;
  first.left = column_named(plain_name(std::move(row)));
  first.right = Expression::make(ast::Literal(ast::Literal::Number{"1"}));
  outer.where_clause.emplace();
  outer.where_clause->this_ = Expression::make(K::Eq, std::move(first));
  outer.with = std::move(with);
  outer.leading_comments = std::move(leading);
  outer.post_select_comments = std::move(post_select);
  if (s.order_by.has_value()) {
    outer.order_by.emplace();
    outer.order_by->expressions = std::move(outer_order);
    outer.order_by->comments = s.order_by->comments;
  }
  outer.limit = s.limit;
  outer.offset = s.offset;
  outer.fetch = s.fetch;
  return DistinctOnRewrite{std::move(outer), Expression::make(K::Select, std::move(inner)),
                           plain_name("_varilex_distinct_on")};
}

}  // namespace varilex
