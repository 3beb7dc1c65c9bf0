// The expressions of a window definition, listed once for every walk
// that reads them.
#pragma once

#include "sql/ast/records.h"

namespace varilex::optimizer {

// Calls f(expression) for the PARTITION BY keys, the ORDER BY keys and the
// frame's bounds of `window` (const or not), in slot order.
template <class Window, class F>
void for_each_window_expression(Window& window, F&& f) {
  for (auto& p : window.partition_by) f(p);
  for (auto& o : window.order_by) f(o.this_);
  if (!window.frame) return;
  auto bound = [&](auto& b) {
    using B = ast::WindowFrameBound;
    if (auto* v = b.template get_if<B::Preceding>()) f(v->value);
    else if (auto* v = b.template get_if<B::Following>()) f(v->value);
    else if (auto* v = b.template get_if<B::Value>()) f(v->value);
  };
  bound(window.frame->start);
  if (window.frame->end) bound(*window.frame->end);
}

}  // namespace varilex::optimizer
