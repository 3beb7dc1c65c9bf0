// Walks over the comments a tree holds, each with a stack of its own: a key
// may nest deeply.
#include "sql/traversal/comment_walks.h"

#include <cstdint>
#include <utility>

#include "sql/ast/generated/fields.h"
#include "sql/ast/records.h"
#include "sql/traversal/walk.h"

namespace varilex {

namespace {

void append_list(const vantrel::CommentList& list, std::vector<std::string>& out) {
  for (const auto& c : list.vec()) out.push_back(c);
}

// The comments a node holds after its whole text (an operator's after its
// left operand are written before the right one: see comments_in).
void append_trailing_comments(const Expression& e, std::vector<std::string>& out) {
  if (const auto* column = e.get_if<ast::Column>(); column != nullptr && e.is(ExpressionKind::Column))
    append_list(column->name.trailing_comments, out);
  if (const auto* held = ast_detail::field_trailing_comments(e.kind(), const_cast<Expression&>(e).payload()))
    append_list(*held, out);
  // CASE keeps those of its first word, written after END.
  if (const auto* c = e.get_if<ast::Case>(); c != nullptr && e.is(ExpressionKind::Case)) append_list(c->comments, out);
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
    if (auto* c = e->get_if<ast::Case>(); c != nullptr && e->is(ExpressionKind::Case)) c->comments = vantrel::CommentList();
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
  // A node's children come before the comments that trail it; an operator
  // writes those after its left operand and after itself before its right.
  enum class Stage : std::uint8_t { Start, BetweenOperands, Done };
  struct Frame {
    const Expression* node;
    Stage stage;
  };
  std::vector<std::string> out;
  std::vector<Frame> pending{{&key, Stage::Start}};
  while (!pending.empty()) {
    Frame& top = pending.back();
    const Expression* node = top.node;
    const auto* binary = node->get_if<ast::BinaryOp>();
    switch (top.stage) {
      case Stage::Start:
        if (binary != nullptr) {
          top.stage = Stage::BetweenOperands;
          pending.push_back({&binary->left, Stage::Start});
        } else {
          top.stage = Stage::Done;
          const std::vector<const Expression*> children = direct_children(*node);
          for (std::size_t i = children.size(); i-- > 0;) pending.push_back({children[i], Stage::Start});
        }
        break;
      case Stage::BetweenOperands:
        top.stage = Stage::Done;
        append_list(binary->left_comments, out);
        append_list(binary->operator_comments, out);
        pending.push_back({&binary->right, Stage::Start});
        break;
      case Stage::Done:
        pending.pop_back();
        append_trailing_comments(*node, out);
        break;
    }
  }
  return out;
}

}  // namespace varilex
