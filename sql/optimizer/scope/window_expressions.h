// The expressions of a window specification, listed once for every walk
// that reads them.
#pragma once

#include "sql/ast/records.h"

namespace varilex::optimizer {

// Calls f(expression) for the PARTITION BY keys, the ORDER BY keys and the
// frame's bounds of `spec` (const or not), in slot order.
template <class Spec, class F>
void for_each_window_expression(Spec& spec, F&& f) {
  for (auto& p : spec.partition_by) f(p);
  for (auto& o : spec.order_by) f(o.this_);
  if (!spec.frame) return;
  auto bound = [&](auto& b) {
    using B = ast::WindowFrameBound;
    if (auto* v = b.template get_if<B::Preceding>()) f(v->value);
    else if (auto* v = b.template get_if<B::Following>()) f(v->value);
    else if (auto* v = b.template get_if<B::Value>()) f(v->value);
  };
  bound(spec.frame->start);
  if (spec.frame->end) bound(*spec.frame->end);
}

}  // namespace varilex::optimizer
