#include "sql/optimizer/qualify/star_modifiers.h"

#include <algorithm>

#include "sql/ast/generated/fields.h"
#include "sql/ast/wrappers.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"

namespace varilex::optimizer {

StarModifiers::StarModifiers(const Expression& projection, DialectType dialect) : dialect_(dialect) {
  const Expression& p = ast::unwrap_annotated(projection);
  if (!p.is(ExpressionKind::Star)) return;
  const auto& star = p.as<ast::Star>();
  if (star.except) {
    const bool qualified = star.except_tables.size() == star.except->size();
    for (std::size_t i = 0; i < star.except->size(); ++i) {
      const auto* qualifier = qualified && !star.except_tables[i].empty() ? &star.except_tables[i] : nullptr;
      add(Role::Except, (*star.except)[i], nullptr, nullptr, qualifier);
    }
  }
  // A REPLACE name's qualifier is not read: the name alone says which
  // column is replaced. A RENAME name's renames the column of the source it
  // names only.
  if (star.replace)
    for (const auto& a : *star.replace) add(Role::Replace, a.alias, &a, nullptr);
  if (star.rename) {
    const bool qualified = star.rename_tables.size() == star.rename->size();
    for (std::size_t i = 0; i < star.rename->size(); ++i) {
      const auto* qualifier = qualified && !star.rename_tables[i].empty() ? &star.rename_tables[i] : nullptr;
      add(Role::Rename, (*star.rename)[i].first, nullptr, &(*star.rename)[i].second, qualifier);
    }
  }
}

bool has_star_modifiers(const Expression& projection) {
  const Expression& p = ast::unwrap_annotated(projection);
  if (!p.is(ExpressionKind::Star)) return false;
  const auto& star = p.as<ast::Star>();
  return (star.except && !star.except->empty()) || (star.replace && !star.replace->empty()) ||
         (star.rename && !star.rename->empty());
}

void StarModifiers::add(Role role, const ast::Identifier& id, const ast::Alias* replace, const ast::Identifier* to,
                        const std::vector<ast::Identifier>* qualifier) {
  by_key_[identifier_match_key(id, dialect_)].push_back(names_.size());
  names_.push_back({role, &id, replace, to, false, qualifier, {}});
  ++unmatched_;
}

bool StarModifiers::schema_parts_agree(const std::vector<ast::Identifier>& qualifier, const Expression* item) const {
  if (qualifier.size() == 1) return true;
  // A schema (and catalog) before the table: the table must be read under
  // its own name, not an alias, and the parts it is written with must
  // agree; one it is written without is the default, not known here.
  const auto* table = item != nullptr ? strip_paren_annotated(*item).get_if<ast::TableRef>() : nullptr;
  if (table == nullptr || table->alias) return false;
  std::vector<const ast::Identifier*> written;
  if (table->catalog) written.push_back(&*table->catalog);
  if (table->schema) written.push_back(&*table->schema);
  const std::size_t extra = qualifier.size() - 1;
  if (extra > 2) return false;
  for (std::size_t i = 0; i < extra && i < written.size(); ++i) {
    const ast::Identifier& part = qualifier[extra - 1 - i];
    const ast::Identifier& have = *written[written.size() - 1 - i];
    if (identifier_match_key(part, dialect_) != identifier_match_key(have, dialect_)) return false;
  }
  return true;
}

bool StarModifiers::names_source(const std::vector<ast::Identifier>& qualifier, const ScopeSource* source,
                                 std::string_view source_key) const {
  if (source == nullptr || qualifier.empty()) return false;
  if (!qualifier_names_scope_source(qualifier.back(), *source, source_key, dialect_)) return false;
  return schema_parts_agree(qualifier, source->item != nullptr ? source->item : source->expression);
}

bool StarModifiers::names_item(const std::vector<ast::Identifier>& qualifier, const Expression& item) const {
  if (qualifier.empty()) return false;
  // The rule a qualified star picks its item by.
  const ast::Identifier* name = star_source_identifier(item);
  if (name == nullptr || fold_identifier_case(*name, dialect_) != fold_identifier_case(qualifier.back(), dialect_))
    return false;
  return schema_parts_agree(qualifier, &item);
}

bool StarModifiers::take(Name& n, const void* source, Edit& out) {
  const bool again = n.matched;
  if (dialect_ == DialectType::DuckDB && source != nullptr) {
    // One source giving the name again: DuckDB renames this copy, and no
    // list touches it under its new name. Any source may repeat it, not
    // only the one the name first matched.
    if (std::find(n.sources.begin(), n.sources.end(), source) != n.sources.end()) {
      repeated_ = true;
      return false;
    }
    n.sources.push_back(source);
  }
  if (!n.matched) {
    n.matched = true;
    --unmatched_;
  }
  switch (n.role) {
    case Role::Except:
      out.excluded = true;
      break;
    case Role::Replace:
      // DuckDB puts the replacing expression where the name first comes and
      // drops every later column of that name (the b of each further source
      // of a join).
      if (again && dialect_ == DialectType::DuckDB)
        out.excluded = true;
      else if (out.replacement == nullptr)
        out.replacement = &n.replace->this_;
      break;
    case Role::Rename:
      if (out.new_name == nullptr) out.new_name = n.to;
      break;
  }
  return true;
}

StarModifiers::Edit StarModifiers::edit(std::string_view key, const ScopeSource* source, std::string_view source_key) {
  return edit_where(
      key, [&](const std::vector<ast::Identifier>& q) { return names_source(q, source, source_key); }, source);
}

StarModifiers::Edit StarModifiers::edit_of_item(std::string_view key, const Expression& item) {
  return edit_where(key, [&](const std::vector<ast::Identifier>& q) { return names_item(q, item); }, &item);
}

const ast::Identifier* StarModifiers::renamed_to(std::string_view key) const {
  for (const Name& n : names_)
    if (n.role == Role::Rename && identifier_match_key(*n.to, dialect_) == key) return n.id;
  return nullptr;
}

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
