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

// Where a node writes a comment list it holds itself: an operator writes
// some after its left operand, every node the rest after its whole text.
enum class HeldPlace : std::uint8_t { BetweenOperands, AfterNode };

// Every comment list `e` holds itself (not its children's), with its
// place, in the order written: the one list of holders both walks read.
template <class Node, class Visit>
void for_each_held_list(Node& e, Visit&& visit) {
  if (auto* binary = e.template get_if<ast::BinaryOp>()) {
    visit(binary->left_comments, HeldPlace::BetweenOperands);
    visit(binary->operator_comments, HeldPlace::BetweenOperands);
  }
  if (auto* column = e.template get_if<ast::Column>(); column != nullptr && e.is(ExpressionKind::Column))
    visit(column->name.trailing_comments, HeldPlace::AfterNode);
  if (auto* held = ast_detail::field_trailing_comments(e.kind(), const_cast<Expression&>(e).payload()))
    visit(*held, HeldPlace::AfterNode);
  // CASE keeps those of its first word, written after END.
  if (auto* c = e.template get_if<ast::Case>(); c != nullptr && e.is(ExpressionKind::Case))
    visit(c->comments, HeldPlace::AfterNode);
}

// The comments `e` holds itself at `place`.
void append_held(const Expression& e, HeldPlace place, std::vector<std::string>& out) {
  for_each_held_list(e, [&](const vantrel::CommentList& list, HeldPlace at) {
    if (at == place) append_list(list, out);
  });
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
    for_each_held_list(*e, [](vantrel::CommentList& list, HeldPlace) { list = vantrel::CommentList(); });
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
        append_held(*node, HeldPlace::BetweenOperands, out);
        pending.push_back({&binary->right, Stage::Start});
        break;
      case Stage::Done:
        pending.pop_back();
        append_held(*node, HeldPlace::AfterNode, out);
        break;
    }
  }
  return out;
}

}  // namespace varilex
