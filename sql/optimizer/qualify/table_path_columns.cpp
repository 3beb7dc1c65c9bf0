// A column named by the full path of its table (db.t.a, cat.db.t.a) is read
// by the parser as a field access on a column (db.t, then .a): it becomes
// the column a of the source t, so qualification, lineage and validation
// read it as the table's column.
#include "sql/optimizer/qualify/qualify_columns.h"

#include <vector>

#include "sql/ast/records.h"
#include "sql/optimizer/qualify/qualify_internal.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/support/per_thread.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

namespace {

using K = ExpressionKind;

struct SelectSources {
  std::vector<const ast::TableRef*> tables;  // the unaliased tables
  std::vector<std::string> names;            // every item's source name
};

// A quoted name matches as written; a plain one ASCII case-insensitively.
bool part_matches(const ast::Identifier& written, const ast::Identifier& part) {
  if (written.quoted || part.quoted) return written.name == part.name;
  return ascii_iequals(written.name, part.name);
}

bool names_a_source(const SelectSources& s, const ast::Identifier& qualifier) {
  for (const auto& n : s.names)
    if (qualifier.quoted ? n == qualifier.name : ascii_iequals(n, qualifier.name)) return true;
  return false;
}

// The table whose path is exactly `path` (catalog, db, name or db, name).
const ast::TableRef* table_with_path(const SelectSources& s, const std::vector<const ast::Identifier*>& path) {
  for (const ast::TableRef* t : s.tables) {
    if (!t->schema || !part_matches(t->name, *path.back()) || !part_matches(*t->schema, *path[path.size() - 2]))
      continue;
    if (path.size() == 3 ? (t->catalog && part_matches(*t->catalog, *path[0])) : !t->catalog) return t;
  }
  return nullptr;
}

// `e` a Dot chain over a qualified column: when its leading parts are the
// path of a table of the SELECT (and its qualifier names no source, so
// t.s.f stays a field access), the column of that table, the later parts
// field accesses on it.
bool rewrite_path(Expression& e, const SelectSources& s) {
  std::vector<ast::DotAccess*> dots;  // outermost first
  Expression* inner = &e;
  while (inner->is(K::Dot)) {
    dots.push_back(&inner->as<ast::DotAccess>());
    inner = &inner->as<ast::DotAccess>().this_;
  }
  if (!inner->is(K::Column) || !inner->as<ast::Column>().table) return false;
  const ast::Column& c = inner->as<ast::Column>();
  if (names_a_source(s, *c.table)) return false;
  // The parts, innermost first: qualifier, name, then each field.
  std::vector<const ast::Identifier*> parts{&*c.table, &c.name};
  for (auto it = dots.rbegin(); it != dots.rend(); ++it) parts.push_back(&(*it)->field);
  for (std::size_t len : {std::size_t{2}, std::size_t{3}}) {
    if (parts.size() <= len) break;
    std::vector<const ast::Identifier*> path(parts.begin(), parts.begin() + len);
    const ast::TableRef* t = table_with_path(s, path);
    if (t == nullptr) continue;
    ast::Column column;
    // Written from the path's first part: the reference starts there.
    if (parts[0]->span && parts[len]->span) column.span = Span::covering(*parts[0]->span, *parts[len]->span);
    column.name = *parts[len];
    column.table = *parts[len - 1];
    Expression out = Expression::make(K::Column, std::move(column));
    for (std::size_t i = len + 1; i < parts.size(); ++i) {
      ast::DotAccess dot;
      dot.this_ = std::move(out);
      dot.field = *parts[i];
      out = Expression::make(K::Dot, std::move(dot));
    }
    e = std::move(out);
    return true;
  }
  return false;
}

SelectSources sources_of(const ast::Select& s) {
  SelectSources out;
  auto add = [&](const Expression& raw) {
    const Expression& item = strip_paren_annotated(raw);
    if (item.is(K::Table) && !item.as<ast::TableRef>().alias) out.tables.push_back(&item.as<ast::TableRef>());
    if (auto n = qualify_detail::item_source_name(item)) out.names.push_back(std::move(*n));
  };
  if (s.from)
    for (const auto& f : s.from->expressions) add(f);
  for (const auto& j : s.joins) add(j.this_);
  return out;
}

void walk(Expression& e, const SelectSources* sources) {
  vantrel::with_stack_growth([&] {
    if (e.is(K::Select)) {
      const SelectSources own = sources_of(e.as<ast::Select>());
      auto visit = [&](Expression& child) { walk(child, own.tables.empty() ? nullptr : &own); };
      for_each_child(e, visit);
      return;
    }
    if (sources != nullptr && e.is(K::Dot) && rewrite_path(e, *sources)) return;
    auto visit = [&](Expression& child) { walk(child, sources); };
    for_each_child(e, visit);
  });
}

}  // namespace

void resolve_table_path_columns(Expression& statement) { walk(statement, nullptr); }

bool may_hold_table_path_columns(const Expression& statement) {
  constinit thread_local vantrel::PerThread<std::vector<const Expression*>> t_stack [[gnu::tls_model("initial-exec")]];
  std::vector<const Expression*>& stack = *t_stack;
  stack.clear();
  stack.push_back(&statement);
  while (!stack.empty()) {
    const Expression* e = stack.back();
    stack.pop_back();
    if (e->is(K::Dot)) {
      const Expression& inner = e->as<ast::DotAccess>().this_;
      if (inner.is(K::Column) && inner.as<ast::Column>().table) return true;
    }
    append_direct_children(*e, stack);
  }
  return false;
}

}  // namespace varilex::optimizer
