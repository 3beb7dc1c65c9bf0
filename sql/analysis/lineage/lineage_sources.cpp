#include "sql/ast/node_ops.h"
#include "sql/analysis/lineage/lineage_sources.h"

#include "sql/analysis/tree_helpers.h"

#include <algorithm>
#include <unordered_set>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/support/per_thread.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;

bool starts_nested_query(const Expression& e) {
  return optimizer::is_query(e) || e.is(K::Subquery) || e.is(K::Cte);
}

}  // namespace


std::vector<LineageColumnRef> collect_lineage_sources(const Expression& expression,
                                                      const std::vector<ast::NamedWindow>* windows,
                                                      DialectType dialect) {
  std::vector<LineageColumnRef> out;
  // Most expressions read a few columns: room for them at once.
  out.reserve(4);
  collect_lineage_sources(expression, windows, dialect, out);
  return out;
}

void collect_lineage_sources(const Expression& expression, const std::vector<ast::NamedWindow>* windows,
                             DialectType dialect, std::vector<LineageColumnRef>& out) {
  out.clear();
  // An explicit stack: expressions may be many thousands of terms deep. Its
  // room is kept for the thread's next walk (most are a few terms).
  constinit thread_local vantrel::PerThread<std::vector<const Expression*>> t_stack [[gnu::tls_model("initial-exec")]];
  std::vector<const Expression*>& stack = *t_stack;
  stack.clear();
  stack.push_back(&expression);
  while (!stack.empty()) {
    const Expression* node = stack.back();
    stack.pop_back();
    if (node->is(K::Column)) {
      const auto& c = node->as<ast::Column>();
      out.push_back({c.table ? &*c.table : nullptr, &c.name.name, c.name.quoted});
      continue;
    }
    if (starts_nested_query(*node)) continue;
    append_direct_children(*node, stack);
    if (windows != nullptr && node->is(K::WindowFunction)) {
      const auto& over = node->as<ast::WindowFunction>().over;
      // A named window may build on another (WINDOW w2 AS (w1 ORDER BY b)):
      // each window of the chain is read, at most once per window.
      const ast::Identifier* name = over.window_name ? &*over.window_name : nullptr;
      for (std::size_t hops = 0; name != nullptr && hops < windows->size(); ++hops) {
        const ast::Identifier* base = nullptr;
        for (const auto& w : *windows) {
          // Names match as a qualifier and its source do: in PostgreSQL "W"
          // is no window w.
          if (!optimizer::qualifier_names_source(*name, w.name, dialect)) continue;
          for (const auto& p : w.spec.partition_by) stack.push_back(&p);
          for (const auto& o : w.spec.order_by) stack.push_back(&o.this_);
          if (base == nullptr && w.spec.window_name) base = &*w.spec.window_name;
        }
        name = base;
      }
    }
  }
}

const Expression& strip_item_wrappers(const Expression& e) {
  const Expression* p = &e;
  while (true) {
    if (p->is(K::Paren)) p = &p->as<ast::Paren>().this_;
    else if (p->is(K::Annotated)) p = &p->as<ast::Annotated>().this_;
    else if (p->is(K::Alias)) p = &p->as<ast::Alias>().this_;
    else return *p;
  }
}

std::size_t declared_names_reach(const Expression& body, std::size_t declared) {
  if (declared == 0) return 0;
  const Expression* select = leftmost_select(body);
  if (select == nullptr) return declared;
  const auto& items = select->as<ast::Select>().expressions;
  for (std::size_t i = 0; i < items.size() && i < declared; ++i)
    if (is_star_item(items[i])) return i;
  return declared;
}

bool cte_list_name_collides(const ast::Cte& cte, std::string_view column, bool quoted, DialectType dialect) {
  if (cte.columns.empty() || !optimizer::cte_list_may_be_shorter(dialect)) return false;
  std::string wanted_storage, storage;
  const std::string_view wanted = optimizer::identifier_key_view(column, quoted, dialect, wanted_storage);
  auto named = [&](const ast::Identifier& id) {
    return optimizer::identifier_key_view(id.name, id.quoted, dialect, storage) == wanted;
  };
  if (std::none_of(cte.columns.begin(), cte.columns.end(), named)) return false;
  const std::vector<ast::Identifier> past = optimizer::cte_outputs_past_list(cte, dialect);
  return std::any_of(past.begin(), past.end(), named);
}

const ast::Cte* one_source_cte_with_list(const optimizer::QueryScope& scope, std::string_view source) {
  const Expression* read = nullptr;
  bool keyed = false;
  for (const auto& [name, entry] : scope.sources) {
    if (entry.expression == nullptr || !entry.expression->is(K::Cte) || entry.renamed_columns != nullptr) return nullptr;
    if (read != nullptr && read != entry.expression) return nullptr;
    read = entry.expression;
    keyed = keyed || name == source;
  }
  if (read == nullptr || !keyed) return nullptr;
  const auto& cte = read->as<ast::Cte>();
  return cte.columns.empty() ? nullptr : &cte;
}

const ast::Cte* cte_with_list(const optimizer::ScopeSource& source) {
  if (source.expression == nullptr || source.renamed_columns != nullptr) return nullptr;
  const auto* cte = source.expression->get_if<ast::Cte>();
  return cte != nullptr && !cte->columns.empty() ? cte : nullptr;
}

const ast::Cte* cte_source_with_list(const optimizer::QueryScope& scope, std::string_view source) {
  const optimizer::ScopeSource* entry = scope.sources.find(source);
  return entry != nullptr ? cte_with_list(*entry) : nullptr;
}

std::optional<ast::Identifier> star_qualifier(const Expression& item) {
  const Expression& e = optimizer::unwrap_annotated(item);
  if (e.is(K::Star)) return e.as<ast::Star>().table;
  if (e.is(K::Column) && e.as<ast::Column>().table) return *e.as<ast::Column>().table;
  return std::nullopt;
}

const ast::Identifier* output_identifier_in_place(const Expression& item) {
  switch (item.kind()) {
    case K::Identifier:
      return &item.as<ast::Identifier>();
    case K::Column:
      return &item.as<ast::Column>().name;
    case K::Alias:
      return &item.as<ast::Alias>().alias;
    default:
      return nullptr;
  }
}

const std::string* output_name_in_place(const Expression& item) {
  const ast::Identifier* id = output_identifier_in_place(item);
  return id != nullptr ? &id->name : nullptr;
}

std::optional<std::string> projection_output_name(const Expression& projection) {
  const Expression* p = &ast::unwrap_annotated(projection);
  if (p->is(K::Star)) return std::string("*");
  if (const std::string* name = output_name_in_place(*p)) return *name;
  return std::nullopt;
}

namespace {

// The name table_expression_name gives `raw`, read where the tree holds it
// (null when there is none); a PIVOT's or MATCH_RECOGNIZE's is made into
// `storage`.
const std::string* table_expression_name_in_place(const Expression& raw, std::string& storage) {
  const Expression& item = ast::strip_paren_annotated(raw);
  switch (item.kind()) {
    case K::Table: {
      const auto& t = item.as<ast::TableRef>();
      return t.alias ? &t.alias->name : &t.name.name;
    }
    case K::Subquery: {
      const auto& s = item.as<ast::Subquery>();
      if (s.alias) return &s.alias->name;
      return nullptr;
    }
    case K::Pivot:
    case K::Unpivot:
      storage = optimizer::pivot_source_name(item);
      return &storage;
    case K::MatchRecognize:
      storage = optimizer::match_recognize_source_name(item);
      return &storage;
    case K::Alias: {
      const auto& a = item.as<ast::Alias>();
      // Over a query, an UNNEST, a table-valued call or an ARRAY JOIN's
      // array alike the alias names the item.
      return &a.alias.name;
    }
    case K::LateralView: {
      const auto& lv = item.as<ast::LateralView>();
      if (lv.table_alias) return &lv.table_alias->name;
      if (!lv.column_aliases.empty()) return &lv.column_aliases.front().name;
      return nullptr;
    }
    case K::Unnest: {
      const auto& u = item.as<ast::UnnestFunc>();
      if (u.alias) return &u.alias->name;
      return nullptr;
    }
    case K::Lateral: {
      const auto& l = item.as<ast::Lateral>();
      if (l.alias) return &*l.alias;
      return nullptr;
    }
    case K::Values: {
      // A FROM item in its own right (FROM VALUES (1) AS v(x)), named as
      // its scope files it: the source a bare column of it comes from.
      const auto& v = item.as<ast::Values>();
      if (v.alias) return &v.alias->name;
      return nullptr;
    }
    case K::RowsFrom:
      // Named by its alias, else by its first call's function.
      storage = optimizer::rows_from_source_name(item.as<ast::RowsFrom>());
      return storage.empty() ? nullptr : &storage;
    case K::Tuple:
      if (const ast::TableAlias* alias = optimizer::call_definition_alias(item))
        return &alias->this_->as<ast::Identifier>().name;
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

std::optional<std::string> table_expression_name(const Expression& raw) {
  std::string storage;
  const std::string* name = table_expression_name_in_place(raw, storage);
  if (name == nullptr) return std::nullopt;
  if (name == &storage) return storage;
  return *name;
}

std::vector<std::string> visible_source_names(const Expression& raw) {
  std::vector<std::string> names;
  // Through the wrappers the scope's sources were read through: a CTE, and
  // the parentheses of a set operand written as (SELECT ...).
  const Expression& query = unwrap_query_wrappers(raw);
  if (optimizer::is_statement_pivot(query)) {
    // A PIVOT statement reads its input as its one FROM item; a bare name
    // there is parsed as a column.
    const Expression& input = strip_paren(query.as<ast::Pivot>().this_);
    if (input.is(K::Column)) names.push_back(input.as<ast::Column>().name.name);
    // An unnamed subquery is its scope's one source all the same, under the
    // empty key its scope gives it.
    else if (input.is(K::Subquery) && !input.as<ast::Subquery>().alias) names.emplace_back();
    else if (auto n = table_expression_name(input); n && !n->empty()) names.push_back(std::move(*n));
    return names;
  }
  if (!query.is(K::Select)) return names;
  const auto& s = query.as<ast::Select>();
  // Room for a name per item at once: the list is made for every
  // unqualified column traced, and grown one name at a time it moved its
  // names at each step.
  names.reserve((s.from ? s.from->expressions.size() : 0) + s.joins.size());
  // A few names are compared in turn; past them the names taken are kept
  // by hash too, so that a FROM list of thousands is read in linear time.
  constexpr std::size_t kScanned = 32;
  std::unordered_set<std::string> taken_index;
  auto taken = [&](const std::string& n) {
    if (names.size() <= kScanned) return std::find(names.begin(), names.end(), n) != names.end();
    if (taken_index.empty()) taken_index.insert(names.begin(), names.end());
    return taken_index.contains(n);
  };
  // Each name is read in place and copied only when it is added.
  std::string storage;
  auto add = [&](const Expression& item) {
    const std::string* n = table_expression_name_in_place(item, storage);
    if (n == nullptr || n->empty()) return;
    if (!taken(*n)) {
      names.push_back(*n);
      if (!taken_index.empty()) taken_index.insert(names.back());
      return;
    }
    // A second MATCH_RECOGNIZE of a name is a source of its own, under the
    // key its scope gives it (past a NUL); another item of a taken name
    // replaced the first.
    if (!ast::strip_paren_annotated(item).is(K::MatchRecognize)) return;
    for (std::size_t i = 1;; ++i) {
      std::string key = optimizer::numbered_source_key(*n, i);
      if (!taken(key)) {
        names.push_back(std::move(key));
        if (!taken_index.empty()) taken_index.insert(names.back());
        return;
      }
    }
  };
  ast::for_each_visible_relation(s, add);
  for (const auto& lv : s.lateral_views) add(Expression::make(K::LateralView, lv));
  return names;
}

std::optional<FirstSourceName> first_visible_source_name(const Expression& raw, std::string& storage) {
  const Expression& query = unwrap_query_wrappers(raw);
  if (optimizer::is_statement_pivot(query)) return std::nullopt;
  FirstSourceName out;
  if (!query.is(K::Select)) return out;
  const auto& s = query.as<ast::Select>();
  if (!s.lateral_views.empty()) return std::nullopt;
  std::string item_storage;
  // Whether `item` adds a name past the first, as visible_source_names adds
  // them: another name, or a second MATCH_RECOGNIZE of the first one's.
  auto adds_another = [&](const Expression& item) {
    const std::string* n = table_expression_name_in_place(item, out.first == nullptr ? storage : item_storage);
    if (n == nullptr || n->empty()) return false;
    if (out.first == nullptr) {
      out.first = n;
      return false;
    }
    return *n != *out.first || ast::strip_paren_annotated(item).is(K::MatchRecognize);
  };
  // A join hiding its left side makes the names met before it none of the
  // SELECT's: the whole list tells.
  auto another = [&]() -> std::optional<FirstSourceName> {
    if (ast::joins_visible_from(s.joins) != 0) return std::nullopt;
    out.more = true;
    return out;
  };
  if (s.from)
    for (const auto& item : s.from->expressions)
      if (adds_another(item)) return another();
  for (const auto& j : s.joins) {
    if (ast::is_semi_or_anti_join(j.kind)) [[unlikely]] {
      if (ast::semi_join_hides_left_side(j.kind)) return std::nullopt;
      continue;
    }
    if (adds_another(j.this_)) return another();
  }
  return out;
}

std::optional<SelectSource> select_source_of(const Expression& raw, DialectType dialect) {
  const Expression& item = ast::strip_paren_annotated(raw);
  std::optional<std::string> name = table_expression_name(item);
  if (!name) return std::nullopt;
  SelectSource s;
  s.display_name = *name;
  s.display_quoted = optimizer::item_name_quoted(item, *name);
  s.qualified_name = *name;
  if (item.is(K::Table)) {
    const auto& t = item.as<ast::TableRef>();
    s.quoted = t.name.quoted;
    s.table_name = &t.name;
    s.schema_qualified = t.schema.has_value() || t.catalog.has_value();
    s.key = t.name.quoted ? t.name.name : optimizer::unicode_lower(t.name.name);
    s.qualified_name = optimizer::table_lookup_path(item, dialect);
  } else {
    s.key = optimizer::unicode_lower(*name);
    s.matched = item.is(K::MatchRecognize);
    if (item.is(K::Pivot) || item.is(K::Unpivot)) s.table_operator = &item;
  }
  return s;
}

ast::Identifier select_source_identifier(const SelectSource& s) {
  return ast::Identifier{.name = s.display_name, .quoted = s.display_quoted, .trailing_comments = {}, .span = {}};
}

bool qualifier_names_select_source(const ast::Identifier& qualifier, const SelectSource& s, DialectType dialect) {
  return optimizer::qualifier_names_source(qualifier, select_source_identifier(s), dialect);
}

std::vector<SelectSource> collect_select_sources(const ast::Select& s, DialectType dialect) {
  std::vector<SelectSource> out;
  auto add = [&](const Expression& e, bool lasting) {
    if (auto src = select_source_of(e, dialect)) {
      if (lasting) src->item = &e;
      out.push_back(std::move(*src));
    }
  };
  ast::for_each_visible_relation(s, [&](const Expression& e) { add(e, true); });
  for (const auto& lv : s.lateral_views) add(Expression::make(K::LateralView, lv), false);
  return out;
}

const Expression& unwrap_query(const Expression& e) {
  const Expression* p = &e;
  while (true) {
    if (p->is(K::Subquery)) p = &p->as<ast::Subquery>().this_;
    else if (p->is(K::Cte)) p = &p->as<ast::Cte>().this_;
    else if (p->is(K::Paren)) p = &p->as<ast::Paren>().this_;
    else return *p;
  }
}

const std::vector<ast::Identifier>* alias_column_list(const optimizer::ScopeSource& s) {
  if (s.renamed_columns != nullptr) return s.renamed_columns;
  if (!s.expression) return nullptr;
  const Expression& e = strip_paren(*s.expression);
  const std::vector<ast::Identifier>* list = nullptr;
  if (e.is(ExpressionKind::Table)) list = &e.as<ast::TableRef>().column_aliases;
  else if (e.is(ExpressionKind::Subquery)) list = &e.as<ast::Subquery>().column_aliases;
  else if (e.is(ExpressionKind::Alias) && !e.as<ast::Alias>().this_.is(ExpressionKind::Unnest))
    list = &e.as<ast::Alias>().column_aliases;
  return list != nullptr && !list->empty() ? list : nullptr;
}

}  // namespace varilex::analysis

namespace varilex::analysis {

bool join_extends_earlier(ast::JoinKind k) {
  using J = ast::JoinKind;
  return k == J::Right || k == J::Full || k == J::Outer || k == J::NaturalRight || k == J::NaturalFull ||
         k == J::AsOfRight;
}

bool join_extends_joined(ast::JoinKind k) {
  using J = ast::JoinKind;
  return k == J::Left || k == J::Full || k == J::Outer || k == J::NaturalLeft || k == J::NaturalFull ||
         k == J::OuterApply || k == J::AsOfLeft || k == J::LeftLateral || k == J::LeftArray;
}

namespace {

// The columns of a join in parentheses from `first` on renamed in order by
// the column list of its alias `item`, when it has one.
void rename_by_alias_list(const Expression& item, DialectType dialect, std::vector<JoinedAliasColumn>& columns,
                          std::size_t first) {
  if (const auto* a = ast::strip_paren_annotated(item).get_if<ast::Alias>())
    for (std::size_t i = 0; first + i < columns.size() && i < a->column_aliases.size(); ++i)
      columns[first + i].name = optimizer::identifier_match_key(a->column_aliases[i], dialect);
}

// The key of the relation `raw` of a join in parentheses under an alias,
// as the scope lists it behind the alias: the entry over the very node,
// else one of its name (under a key of its own where an item before the
// join has the name).
std::optional<std::string> behind_alias_key(const optimizer::QueryScope& scope, const Expression& raw) {
  const Expression& bare = ast::strip_paren_annotated(raw);
  for (const auto& [key, s] : scope.sources)
    if (s.behind_alias && s.expression == &bare) return key;
  std::string storage;
  const std::string* name = table_expression_name_in_place(bare, storage);
  if (const auto* jt = bare.get_if<ast::JoinedTable>(); jt != nullptr && jt->alias) name = &jt->alias->name;
  if (name == nullptr) return std::nullopt;
  // A CTE of the SELECT's WITH keeps its entry when the join reads it.
  if (const optimizer::ScopeSource* s = scope.sources.find(*name);
      s != nullptr && (s->behind_alias || s->kind == optimizer::SourceKind::Cte))
    return *name;
  const std::string numbered = *name + '\0';
  for (const auto& [key, s] : scope.sources)
    if (s.behind_alias && key.starts_with(numbered)) return key;
  return std::nullopt;
}

bool joined_columns(const optimizer::QueryScope& scope, const ast::JoinedTable& jt, optimizer::Resolver& resolver,
                    std::vector<JoinedAliasColumn>& out) {
  auto side = [&](const Expression& raw, std::vector<JoinedAliasColumn>& columns) {
    const Expression& bare = ast::strip_paren_annotated(raw);
    if (const auto* inner = bare.get_if<ast::JoinedTable>(); inner != nullptr && !inner->alias)
      return vantrel::with_stack_growth([&] { return joined_columns(scope, *inner, resolver, columns); });
    // An aliased join inside: its columns by position, each from the
    // relation column behind it and extended by the joins inside it, as
    // its alias cannot name two columns of one name apart.
    if (const ast::JoinedTable* inner = optimizer::aliased_joined_table(bare)) {
      const std::size_t first = columns.size();
      if (!vantrel::with_stack_growth([&] { return joined_columns(scope, *inner, resolver, columns); }))
        return false;
      rename_by_alias_list(bare, resolver.dialect(), columns, first);
      return true;
    }
    const std::optional<std::string> key = behind_alias_key(scope, raw);
    if (!key) return false;
    auto names = resolver.source_columns(*key);
    const bool listed = names.ok() && !names->empty() && std::find(names->begin(), names->end(), "*") == names->end();
    if (!listed && optimizer::aliased_joined_table(raw) != nullptr) {
      // An aliased join inside: the resolver names no column of a CTE read
      // within it, where the scope's entry for the CTE does.
      const auto nested = joined_alias_columns(scope, raw, resolver);
      if (!nested) return false;
      for (const JoinedAliasColumn& c : *nested) columns.push_back(JoinedAliasColumn{c.name, {{*key, c.name}}, 0, false, false});
      return true;
    }
    if (!names.ok() || names->empty()) return false;
    for (const std::string& c : *names) {
      if (c == "*") return false;
      columns.push_back(JoinedAliasColumn{c, {{*key, c}}, 0, false, false});
    }
    return true;
  };
  auto find = [](std::vector<JoinedAliasColumn>& list, const std::string& name) -> JoinedAliasColumn* {
    for (auto& c : list)
      if (c.name == name) return &c;
    return nullptr;
  };
  if (!side(jt.left, out)) return false;
  for (const auto& j : jt.joins) {
    std::vector<JoinedAliasColumn> right;
    if (!side(j.this_, right)) return false;
    const bool earlier = join_extends_earlier(j.kind), joined = join_extends_joined(j.kind);
    std::vector<std::string> merged;
    if (!j.using_.empty()) {
      for (const auto& id : j.using_) merged.push_back(optimizer::identifier_match_key(id, resolver.dialect()));
    } else if (ast::is_natural_join(j.kind)) {
      for (const auto& c : out)
        if (find(right, c.name) != nullptr) merged.push_back(c.name);
    }
    // A merged column reads both sides: the left one's value unless only
    // the right side is kept whole; with both sides kept, either one's.
    std::vector<JoinedAliasColumn> next;
    for (const std::string& m : merged) {
      JoinedAliasColumn* l = find(out, m);
      JoinedAliasColumn* r = find(right, m);
      if (l == nullptr || r == nullptr) return false;
      JoinedAliasColumn c{m, l->origins, l->value_origin, l->null_extended, l->either_side};
      c.origins.insert(c.origins.end(), r->origins.begin(), r->origins.end());
      if (earlier && !joined) {
        c.value_origin = l->origins.size() + r->value_origin;
        c.null_extended = r->null_extended;
        c.either_side = r->either_side;
      }
      if (earlier && joined) {
        c.null_extended = l->null_extended && r->null_extended;
        c.either_side = true;
      }
      next.push_back(std::move(c));
    }
    auto is_merged = [&](const std::string& name) {
      return std::find(merged.begin(), merged.end(), name) != merged.end();
    };
    for (auto* list : {&out, &right})
      for (auto& c : *list) {
        if (is_merged(c.name)) continue;
        c.null_extended = c.null_extended || (list == &out ? earlier : joined);
        next.push_back(std::move(c));
      }
    out = std::move(next);
  }
  return true;
}

}  // namespace

std::optional<std::vector<JoinedAliasColumn>> joined_alias_columns(const optimizer::QueryScope& scope,
                                                                   const Expression& item,
                                                                   optimizer::Resolver& resolver) {
  const ast::JoinedTable* jt = optimizer::aliased_joined_table(item);
  if (jt == nullptr) return std::nullopt;
  std::vector<JoinedAliasColumn> out;
  if (!vantrel::with_stack_growth([&] { return joined_columns(scope, *jt, resolver, out); })) return std::nullopt;
  rename_by_alias_list(item, resolver.dialect(), out, 0);
  return out;
}

std::optional<std::vector<JoinedAliasColumn>> joined_alias_columns(const optimizer::QueryScope& scope,
                                                                   const Expression& item,
                                                                   const optimizer::SchemaLookup* schema,
                                                                   DialectType dialect) {
  std::optional<optimizer::NamespaceSchema> none;
  if (schema == nullptr) schema = &none.emplace(dialect);
  optimizer::Resolver resolver(scope, *schema, false);
  return joined_alias_columns(scope, item, resolver);
}

}  // namespace varilex::analysis
