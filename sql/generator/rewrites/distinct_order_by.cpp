// SELECT DISTINCT with emulated NULL ordering (the T-SQL and MySQL
// families): the emulated sort keys must be output columns, so the DISTINCT
// query moves into a derived table that computes them and an outer SELECT
// orders by them.
#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/rewrites/node_builders.h"

#include "sql/generator/queries/queries.h"

#include "sql/ast/node_ops.h"
#include "sql/ast/wrappers.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"

namespace varilex {

namespace {

using built::aliased;
using built::plain_name;

using K = ExpressionKind;

Expression number(const char* text) { return Expression::make(ast::Literal(ast::Literal::Number{text})); }

// CASE WHEN k IS NULL THEN 1 ELSE 0 END
Expression null_flag(const Expression& key) {
  // The key is copied in here and the caller also writes it as a sort column of its own, so one
  // sort item can put the same expression into the derived table twice.
  ast::IsNull is_null;
  is_null.this_ = key;
  ast::Case c;
  c.whens.emplace_back(Expression::make(K::IsNull, std::move(is_null)), number("1"));
  c.else_ = number("0");
  return Expression::make(K::Case, std::move(c));
}

// The column sorts as T-SQL places NULLs: the flag column before it has put
// them where they were asked for, and nothing more is to be asked.
ast::Ordered sort_by_column(std::string name, bool desc, bool explicit_asc) {
  // Calling this with desc true on the flag column puts the rows flagged 1, the NULLs, first; desc
  // false puts them last.
  ast::Ordered o;
  o.this_ = built::column_named(plain_name(std::move(name)));
  o.desc = desc;
  o.explicit_asc = explicit_asc;
  // T-SQL ranks NULL below every value, so ascending order has NULLs first and descending order
  // has them last. Stating just that asks for the order the target already gives.
  o.nulls_first = !desc;
  return o;
}

// Reads s.order_by without a check, so the caller must first have made sure that it holds a value.
// A LIMIT or OFFSET left in the derived table would apply after its ORDER BY is gone, and so could
// keep the wrong rows.
bool declines_shape(const ast::Select& s) {
  return s.order_by->siblings || s.distinct_on.has_value() || s.distribute_by.has_value() ||
         s.cluster_by.has_value() || s.sort_by.has_value() || s.limit.has_value() || s.offset.has_value() ||
         s.limit_by.has_value() || s.fetch.has_value() || s.top.has_value() || s.settings.has_value() ||
         s.format.has_value() || s.kind.has_value() || s.hint.has_value() || s.into.has_value() ||
         s.option.has_value() || s.exclude.has_value() || !s.locks.empty() || !s.for_xml.empty() ||
         !s.for_json.empty() || !s.operation_modifiers.empty();
}

// The expression a sort key sorts by, through the projection it names.
// Comments, on the key or the projection, change nothing of which.
const Expression* referenced_projection(const ast::Select& s, const Expression& key) {
  for (const auto& item : s.expressions) {
    const Expression& p = ast::unwrap_annotated(item);
    if (p.is(K::Alias)) {
      const auto& a = p.as<ast::Alias>();
      if ((!a.alias.name.empty() && matches_output_name(key, a.alias)) || ast::same_ignoring_comments(a.this_, key))
        return &a.this_;
      continue;
    }
    if (ast::same_ignoring_comments(p, key)) return &p;
    if (auto name = projection_output_name(p); name.has_value() && matches_output_name(key, *name)) return &p;
  }
  return nullptr;
}

}  // namespace

std::optional<ast::Identifier> projection_output_name(const Expression& item) {
  const Expression& projection = ast::unwrap_annotated(item);
  if (projection.is(K::Identifier)) return projection.as<ast::Identifier>();
  if (projection.is(K::Column)) return projection.as<ast::Column>().name;
  if (projection.is(K::Alias) && !projection.as<ast::Alias>().alias.name.empty())
    return projection.as<ast::Alias>().alias;
  return std::nullopt;
}

bool matches_output_name(const Expression& wrapped, const ast::Identifier& name) {
  const Expression& key = ast::unwrap_annotated(wrapped);
  if (key.is(K::Identifier)) return output_names_match(key.as<ast::Identifier>(), name);
  // A qualified key such as t.a means an input column, so it never matches an output name here.
  if (key.is(K::Column) && !key.as<ast::Column>().table.has_value()) return output_names_match(key.as<ast::Column>().name, name);
  return false;
}

// Reads plain decimal digits after at most one plus sign: "12" goes 0, 1, 12 and "+2" gives 2,
// while "1.5" and a value past 64 bits give nothing. Zero is returned as it is, so callers must
// check the range against their projections.
std::optional<std::uint64_t> order_position(const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  const auto* lit = e.get_if<ast::Literal>();
  const auto* num = lit ? lit->get_if<ast::Literal::Number>() : nullptr;
  if (num == nullptr) return std::nullopt;
  std::string_view t = num->value;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, static_cast<unsigned>(c - '0'), &v))
      return std::nullopt;
  }
  return v;
}

// Builds the replacement from copies and returns nothing whenever the query cannot be carried
// over, even halfway through the sort items; s itself stays unchanged.
std::optional<ast::Select> rewrite_distinct_null_ordering(const GeneratorConfig& config, const ast::Select& s) {
  if (!s.order_by.has_value() || declines_shape(s)) return std::nullopt;
  std::vector<ast::Identifier> outputs;
  std::vector<std::string> taken;
  for (const auto& p : s.expressions) {
    auto name = projection_output_name(p);
    if (!name.has_value()) return std::nullopt;
    // The name is copied before the next line moves the identifier away. The list is handed to
    // make_unique_name for the helper columns, which share the derived table with these outputs.
    taken.push_back(name->name);
    outputs.push_back(std::move(*name));
  }
  ast::Select inner = s;
  inner.order_by.reset();
  // The WITH clause moves to the outer SELECT because T-SQL does not accept one inside a derived
  // table. Taking the comments out as well keeps them from being written twice.
  std::optional<ast::With> with = inner.with.take();
  std::vector<std::string> leading = inner.leading_comments.take();
  std::vector<std::string> post_select = inner.post_select_comments.take();
  std::vector<ast::Ordered> items;
  // Each sort item adds at most two columns, a NULL flag and the key.
  items.reserve(2 * s.order_by->expressions.size());
  for (std::size_t i = 0; i < s.order_by->expressions.size(); ++i) {
    const ast::Ordered& item = s.order_by->expressions[i];
    if (item.with_fill.has_value()) return std::nullopt;
    // Looked up in s and not in inner, whose expressions grow in this loop and could move in
    // memory under the pointer.
    const Expression* key = referenced_projection(s, item.this_);
    // A key outside the projections could change what DISTINCT keeps: rows (a=1, b=2) and (a=1,
    // b=3) are one row for DISTINCT a, but two once b is added as a column.
    if (key == nullptr) return std::nullopt;
    // The keys are copies of a projection, which writes its comments; the
    // sort key's own comments follow the column that stands for it.
    if (needs_null_emulation(config, item)) {
      std::string flag = make_unique_name("_varilex_order_null", i, taken);
      inner.expressions.push_back(aliased(null_flag(without_comments(*key)), flag));
      // The flag goes in ahead of its key so that it decides first. For a DESC NULLS FIRST over
      // NULL, 1, 2 the flags are 1, 0, 0; sorting them descending and then the key descending
      // gives NULL, 2, 1. The optional is read unchecked, so it must hold a value whenever
      // needs_null_emulation says yes.
      items.push_back(sort_by_column(std::move(flag), *asked_nulls_first(config, item), false));
    }
    std::string sort_key = make_unique_name("_varilex_order_key", i, taken);
    inner.expressions.push_back(aliased(without_comments(*key), sort_key));
    items.push_back(sort_by_column(std::move(sort_key), item.desc, item.explicit_asc));
    // The last item is the key's column, not the flag's, so the comments are written once, after
    // the key.
    if (std::vector<std::string> kept = comments_in(item.this_); !kept.empty())
      items.back().this_.as<ast::Column>().trailing_comments = std::move(kept);
  }
  ast::Subquery derived;
  derived.this_ = Expression::make(K::Select, std::move(inner));
  derived.alias = plain_name("_varilex_distinct_order");
  derived.alias_explicit_as = true;
  ast::Select outer;
  // Only the original outputs are selected, in their order; the flag and key columns serve the
  // outer ORDER BY and stay out of the result.
  for (auto& name : outputs) {
    ast::Column col;
    col.name = std::move(name);
    outer.expressions.push_back(Expression::make(K::Column, std::move(col)));
  }
  outer.from.emplace();
  outer.from->expressions.push_back(Expression::make(K::Subquery, std::move(derived)));
  outer.with = std::move(with);
  outer.leading_comments = std::move(leading);
  outer.post_select_comments = std::move(post_select);
  outer.order_by.emplace();
  outer.order_by->expressions = std::move(items);
  outer.order_by->comments = s.order_by->comments;
  return outer;
}

}  // namespace varilex
