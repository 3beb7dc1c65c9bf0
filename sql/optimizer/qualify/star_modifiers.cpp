#include "sql/optimizer/qualify/star_modifiers.h"

#include "sql/ast/generated/fields.h"
#include "sql/ast/wrappers.h"
#include "sql/optimizer/schema/names.h"

namespace varilex::optimizer {

StarModifiers::StarModifiers(const Expression& projection, DialectType dialect) : dialect_(dialect) {
  const Expression& p = ast::unwrap_annotated(projection);
  if (!p.is(ExpressionKind::Star)) return;
  const auto& star = p.as<ast::Star>();
  if (star.except)
    for (const auto& id : *star.except) add(Role::Except, id, nullptr, nullptr);
  if (star.replace)
    for (const auto& a : *star.replace) add(Role::Replace, a.alias, &a, nullptr);
  if (star.rename)
    for (const auto& [from, to] : *star.rename) add(Role::Rename, from, nullptr, &to);
}

bool has_star_modifiers(const Expression& projection) {
  const Expression& p = ast::unwrap_annotated(projection);
  if (!p.is(ExpressionKind::Star)) return false;
  const auto& star = p.as<ast::Star>();
  return (star.except && !star.except->empty()) || (star.replace && !star.replace->empty()) ||
         (star.rename && !star.rename->empty());
}

void StarModifiers::add(Role role, const ast::Identifier& id, const ast::Alias* replace, const ast::Identifier* to) {
  by_key_[identifier_match_key(id, dialect_)].push_back(names_.size());
  names_.push_back({role, replace, to, false});
  ++unmatched_;
}

StarModifiers::Edit StarModifiers::edit(std::string_view key) {
  Edit out;
  if (names_.empty()) return out;
  const auto found = by_key_.find(key);
  if (found == by_key_.end()) return out;
  // Each list applies once; the first name of a list that matches decides.
  for (const std::size_t at : found->second) {
    Name& n = names_[at];
    if (!n.matched) {
      n.matched = true;
      --unmatched_;
    }
    switch (n.role) {
      case Role::Except:
        out.excluded = true;
        break;
      case Role::Replace:
        if (out.replacement == nullptr) out.replacement = &n.replace->this_;
        break;
      case Role::Rename:
        if (out.new_name == nullptr) out.new_name = n.to;
        break;
    }
  }
  return out;
}

bool StarModifiers::all_matched() const { return unmatched_ == 0; }

std::vector<std::string> star_comments(const Expression& projection) {
  std::vector<std::string> out;
  auto take = [&out](const vantrel::CommentList& comments) {
    for (const auto& c : comments) out.push_back(c);
  };
  const Expression* p = &projection;
  while (p->is(ExpressionKind::Annotated)) {
    take(p->as<ast::Annotated>().trailing_comments);
    p = &p->as<ast::Annotated>().this_;
  }
  if (p->is(ExpressionKind::Column)) {
    take(p->as<ast::Column>().trailing_comments);
    return out;
  }
  if (!p->is(ExpressionKind::Star)) return out;
  const auto& star = p->as<ast::Star>();
  if (star.except)
    for (const auto& id : *star.except) take(id.trailing_comments);
  if (star.replace)
    for (const auto& a : *star.replace) take(a.alias.trailing_comments);
  if (star.rename)
    for (const auto& [from, to] : *star.rename) {
      take(from.trailing_comments);
      take(to.trailing_comments);
    }
  take(star.trailing_comments);
  return out;
}

void carry_star_comments(const Expression& star, Expression& last) {
  std::vector<std::string> held = star_comments(star);
  if (held.empty()) return;
  vantrel::CommentList* kept = ast_detail::field_trailing_comments(last.kind(), last.payload());
  if (kept == nullptr) return;
  auto& list = kept->edit();
  list.insert(list.end(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
}

}  // namespace varilex::optimizer
