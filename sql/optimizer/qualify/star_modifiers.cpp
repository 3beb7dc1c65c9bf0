#include "sql/optimizer/qualify/star_modifiers.h"

#include "sql/ast/wrappers.h"
#include "sql/optimizer/schema/names.h"

namespace varilex::optimizer {

StarModifiers::StarModifiers(const Expression& projection, DialectType dialect) : dialect_(dialect) {
  const Expression& p = ast::unwrap_annotated(projection);
  if (!p.is(ExpressionKind::Star)) return;
  const auto& star = p.as<ast::Star>();
  if (star.except)
    for (const auto& id : *star.except) names_.push_back({Role::Except, fold_identifier_case(id, dialect), nullptr, nullptr, false});
  if (star.replace)
    for (const auto& a : *star.replace) names_.push_back({Role::Replace, fold_identifier_case(a.alias, dialect), &a, nullptr, false});
  if (star.rename)
    for (const auto& [from, to] : *star.rename)
      names_.push_back({Role::Rename, fold_identifier_case(from, dialect), nullptr, &to, false});
}

StarModifiers::Edit StarModifiers::edit(std::string_view column) {
  Edit out;
  if (names_.empty()) return out;
  const std::string key = fold_identifier_case(parse_identifier_text(column), dialect_);
  // Each list applies once; the first name of a list that matches decides.
  for (Name& n : names_) {
    if (n.key != key) continue;
    n.matched = true;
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

bool StarModifiers::all_matched() const {
  for (const Name& n : names_)
    if (!n.matched) return false;
  return true;
}

}  // namespace varilex::optimizer
