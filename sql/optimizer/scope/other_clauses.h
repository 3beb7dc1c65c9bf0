// The less common clauses of a SELECT, listed once for every qualification
// step and check that reads them.
#pragma once

#include <cstdint>

#include "sql/ast/records.h"
#include "sql/optimizer/scope/window_expressions.h"

namespace varilex::optimizer {

// How a clause reads a select-list name.
enum class OtherClause : std::uint8_t {
  // Read like WHERE (PREWHERE, START WITH, CONNECT BY): a source column of
  // the name wins, else the name may stand for its expression anywhere.
  Filter,
  // Read like ORDER BY (DISTRIBUTE/CLUSTER/SORT BY, LIMIT BY, DISTINCT ON):
  // a name standing alone is the output of that name.
  Key,
  // A named window definition, read like a window written in place: its
  // columns are the sources', an output name means nothing there.
  Window,
};

// Whether `s` has any of the clauses for_each_other_clause lists.
inline bool has_other_clauses(const ast::Select& s) {
  return s.prewhere || s.distribute_by || s.cluster_by || s.sort_by || s.limit_by || s.distinct_on || s.windows ||
         s.connect;
}

// Calls f(expression, OtherClause) for each expression of the less common
// clauses of `s` that reads the SELECT's own sources, in slot order (the
// order a walk of the SELECT's children meets them). LIMIT, OFFSET, FETCH
// and TOP are not among them: a row count reads no row of the query.
template <class SelectT, class F>
void for_each_other_clause(SelectT& s, F&& f) {
  using C = OtherClause;
  if (s.prewhere) f(*s.prewhere, C::Filter);
  if (s.distribute_by)
    for (auto& e : s.distribute_by->expressions) f(e, C::Key);
  if (s.cluster_by)
    for (auto& o : s.cluster_by->expressions) f(o.this_, C::Key);
  if (s.sort_by)
    for (auto& o : s.sort_by->expressions) f(o.this_, C::Key);
  if (s.limit_by)
    for (auto& e : *s.limit_by) f(e, C::Key);
  if (s.distinct_on)
    for (auto& e : *s.distinct_on) f(e, C::Key);
  if (s.windows)
    for (auto& w : *s.windows) for_each_window_expression(w.spec, [&](auto& e) { f(e, C::Window); });
  if (s.connect) {
    if (s.connect->start) f(*s.connect->start, C::Filter);
    f(s.connect->connect, C::Filter);
  }
}

}  // namespace varilex::optimizer
