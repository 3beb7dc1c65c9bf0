// The columns of a PIVOT and UNPIVOT: the names a PIVOT generates (value,
// then aggregation) and the columns an UNPIVOT entry reads.
#include "sql/analysis/lineage/lineage.h"
#include "sql/analysis/lineage/lineage_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "sql/analysis/equal_query_index.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/analysis/output_inference.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/qualify/star_modifiers.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/support/per_thread.h"
#include "sql/support/stack_growth.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;

}  // namespace

// The names of the columns a PIVOT generates: value, then aggregation.
std::vector<std::string> pivot_generated_names(const ast::Pivot& p) {
  return pivot_generated_names(p, optimizer::pivot_in_values(p));
}
// Position matters as well as spelling: all names of one value come together, so values 2020 and
// 2021 with aliases s and c give 2020_s, 2020_c, 2021_s, 2021_c.
std::vector<std::string> pivot_generated_names(const ast::Pivot& p, const std::vector<std::string>& values) {
  // A non-empty `using_` list replaces `expressions` entirely; the two are never combined.
  const std::vector<Expression>& aggs = p.using_.empty() ? p.expressions : p.using_;
  std::vector<std::string> out;
  if (aggs.empty()) return out;
  for (const auto& v : values)
    for (const auto& a : aggs) {
      // An alias is appended even when it belongs to the only aggregation.
      if (a.is(K::Alias)) {
        out.push_back(v + "_" + a.as<ast::Alias>().alias.name);
      } else if (aggs.size() == 1) {
        out.push_back(v);
      } else {
        // Without an alias, the aggregation's generic SQL text tells the columns of one value
        // apart. If rendering fails, the bare value still fills the slot, so the result keeps one
        // name per value and aggregation, though names may then repeat.
        auto text = generate_sql(dialect_from_type(DialectType::Generic), a);
        out.push_back(text.ok() ? v + "_" + *text : v);
      }
    }
  return out;
}

// The references point into `raw`, which must outlive the result.
std::vector<LineageColumnRef> unpivot_entry_sources(const Expression& raw) {
  // Aliases are peeled off first, however deeply nested, because the column read is the one
  // beneath them.
  const Expression* e = &raw;
  while (e->is(K::PivotAlias)) e = &e->as<ast::PivotAlias>().this_;
  if (e->is(K::Identifier)) {
    const auto& id = e->as<ast::Identifier>();
    return {LineageColumnRef{nullptr, &id.name, id.quoted}};
  }
  if (e->is(K::Column)) {
    const auto& c = e->as<ast::Column>();
    return {LineageColumnRef{c.table ? &*c.table : nullptr, &c.name.name, c.name.quoted}};
  }
  if (e->is(K::Tuple)) {
    std::vector<LineageColumnRef> out;
    // Tuples flatten in written order, nested ones included: (a, t.b) gives a without a qualifier,
    // then b with t.
    for (const auto& x : e->as<ast::Tuple>().expressions) {
      auto part = unpivot_entry_sources(x);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }
  // Any other expression is walked for its columns, which come last operand first, unlike a
  // tuple's elements.
  return collect_lineage_sources(*e);
}

}  // namespace varilex::analysis
