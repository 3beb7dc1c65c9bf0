// Walks over the comments a tree holds, each with a stack of its own: a key
// may nest deeply.
#include "sql/traversal/comment_walks.h"

#include <utility>

#include "sql/ast/generated/fields.h"
#include "sql/ast/records.h"
#include "sql/traversal/walk.h"

namespace varilex {

namespace {

// The comments a node holds itself, in the order they are written after it.
void append_own_comments(const Expression& e, std::vector<std::string>& out) {
  if (const auto* binary = e.get_if<ast::BinaryOp>()) {
    for (const auto& c : binary->left_comments.vec()) out.push_back(c);
    for (const auto& c : binary->operator_comments.vec()) out.push_back(c);
  }
  if (const auto* column = e.get_if<ast::Column>(); column != nullptr && e.is(ExpressionKind::Column))
    for (const auto& c : column->name.trailing_comments.vec()) out.push_back(c);
  auto* held = ast_detail::field_trailing_comments(e.kind(), const_cast<Expression&>(e).payload());
  if (held != nullptr)
    for (const auto& c : held->vec()) out.push_back(c);
}

}  // namespace

Expression without_comments(Expression key) {
  std::vector<Expression*> pending{&key};
  while (!pending.empty()) {
    Expression* e = pending.back();
    pending.pop_back();
    while (e->is(ExpressionKind::Annotated)) {
      Expression inner = std::move(e->as<ast::Annotated>().this_);
      *e = std::move(inner);
    }
    if (vantrel::CommentList* held = ast_detail::field_trailing_comments(e->kind(), e->payload())) *held = vantrel::CommentList();
    if (auto* column = e->get_if<ast::Column>(); column != nullptr && e->is(ExpressionKind::Column))
      column->name.trailing_comments = vantrel::CommentList();
    if (auto* binary = e->get_if<ast::BinaryOp>()) {
      binary->left_comments = vantrel::CommentList();
      binary->operator_comments = vantrel::CommentList();
    }
    auto keep = [&pending](Expression& child) { pending.push_back(&child); };
    for_each_child(*e, keep);
  }
  return key;
}

std::vector<std::string> comments_in(const Expression& key) {
  // Children before the node's own comments, which trail it.
  struct Frame {
    const Expression* node;
    bool children_done;
  };
  std::vector<std::string> out;
  std::vector<Frame> pending{{&key, false}};
  while (!pending.empty()) {
    Frame& top = pending.back();
    if (top.children_done) {
      const Expression* node = top.node;
      pending.pop_back();
      append_own_comments(*node, out);
      continue;
    }
    top.children_done = true;
    const std::vector<const Expression*> children = direct_children(*top.node);
    for (std::size_t i = children.size(); i-- > 0;) pending.push_back({children[i], false});
  }
  return out;
}

}  // namespace varilex
