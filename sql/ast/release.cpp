// Releasing set-operation chains: a left-deep chain of UNIONs (or INTERSECTs,
// or EXCEPTs) is unlinked one node at a time, so releasing it does not nest
// once per link.
#include "sql/ast/generated/records_set_operations.h"

namespace varilex::ast {
namespace {

template <class R>
void unlink_left_chain(ExpressionKind kind, R& r) noexcept {
  while (r.left.kind() == kind) {
    R& inner = r.left.template as<R>();
    Expression grand_left = std::move(inner.left);  // leaves Null behind
    Expression detached = std::move(r.left);
    r.left = std::move(grand_left);
    // `detached` goes here: its left is Null, so its own release does not loop.
  }
}

}  // namespace

void release_left_chain(ExpressionKind kind, Union& r) noexcept { unlink_left_chain(kind, r); }
void release_left_chain(ExpressionKind kind, Intersect& r) noexcept { unlink_left_chain(kind, r); }
void release_left_chain(ExpressionKind kind, Except& r) noexcept { unlink_left_chain(kind, r); }

}  // namespace varilex::ast
