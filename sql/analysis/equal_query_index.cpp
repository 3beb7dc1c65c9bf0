#include "sql/analysis/equal_query_index.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "sql/analysis/tree_helpers.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/support/per_thread.h"
#include "sql/traversal/walk.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;

// Enough nodes to tell apart the queries of a long list; a bound keeps a
// deep query from being walked whole once per enclosing list.
constexpr std::size_t kHashedNodes = 256;

void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

}  // namespace

std::size_t query_shape_hash(const Expression& query) {
  constinit thread_local vantrel::PerThread<std::vector<const Expression*>> t_stack [[gnu::tls_model("initial-exec")]];
  std::vector<const Expression*>& stack = *t_stack;
  stack.clear();
  // Equal queries stay equal without their wrappers.
  stack.push_back(&unwrap_query_wrappers(query));
  std::size_t h = 0;
  std::size_t hashed = 0;
  while (!stack.empty() && hashed < kHashedNodes) {
    const Expression* e = stack.back();
    stack.pop_back();
    // Only the wrapped node counts: compared for meaning, a comment's
    // wrapper is its expression.
    e = &ast::unwrap_annotated(*e);
    ++hashed;
    mix(h, static_cast<std::size_t>(e->kind()));
    if (e->is(K::Column)) mix(h, std::hash<std::string_view>{}(e->as<ast::Column>().name.name));
    else if (e->is(K::Table)) mix(h, std::hash<std::string_view>{}(e->as<ast::TableRef>().name.name));
    // Queries generated from one pattern differ most often in a literal or
    // an alias.
    else if (e->is(K::Literal)) mix(h, std::hash<std::string_view>{}(ast::literal_text(e->as<ast::Literal>())));
    else if (e->is(K::Alias)) mix(h, std::hash<std::string_view>{}(e->as<ast::Alias>().alias.name));
    const std::size_t before = stack.size();
    append_direct_children(*e, stack);
    // Popped from the back: reversed, the children are met in slot order.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(before), stack.end());
  }
  return h;
}

}  // namespace varilex::analysis
