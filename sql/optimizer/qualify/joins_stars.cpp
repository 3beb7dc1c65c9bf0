// JOIN USING, NATURAL joins and star expansion of one SELECT.
#include <algorithm>
#include <optional>
#include <unordered_set>

#include "sql/ast/node_ops.h"
#include "sql/ast/builders.h"
#include "sql/ast/display.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/core/guard.h"
#include "sql/dialects/query_rules.h"
#include "sql/optimizer/qualify/join_merges.h"
#include "sql/optimizer/qualify/qualify_internal.h"
#include "sql/optimizer/qualify/scope_transform.h"
#include "sql/optimizer/qualify/star_modifiers.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/other_clauses.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer::qualify_detail {

namespace {

// Whether a source's columns name one twice.
bool repeats_a_name(const ColumnList& columns) {
  std::unordered_set<std::string_view> seen;
  return std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return !seen.insert(c).second; });
}

// Whether `holds` holds for a FROM item or a join's relation of `s`.
template <class Holds>
bool any_source_item(const ast::Select& s, Holds holds) {
  return (s.from && std::any_of(s.from->expressions.begin(), s.from->expressions.end(), holds)) ||
         std::any_of(s.joins.begin(), s.joins.end(), [&](const ast::Join& j) { return holds(j.this_); });
}

using K = ExpressionKind;
using JK = ast::JoinKind;

bool has_unknown(const ColumnList& columns) {
  for (const auto& c : columns)
    if (c == "*" || c.empty()) return true;
  return false;
}

Expression qualified_column(const Resolver& r, const ast::Identifier& column, const std::string& table) {
  ast::Identifier name = column;
  name.span.reset();
  name.trailing_comments = vantrel::CommentList();
  return column_node(std::move(name), source_identifier(r, table));
}

// `item`, or the relations of the join in parentheses it is, in order, the
// sides that semi and anti joins hide left out.
template <class F>
void for_each_joined_relation(const Expression& item, const F& f) {
  const auto* jt = strip_paren_annotated(item).get_if<ast::JoinedTable>();
  if (jt == nullptr || jt->alias) return f(item);
  ast::for_each_visible_relation(
      jt->joins, [&] { for_each_joined_relation(jt->left, f); },
      [&](const Expression& joined) { for_each_joined_relation(joined, f); });
}

// Whether `item` is a join in parentheses without an alias, or holds one
// among its relations, that holds a join `pick` chooses.
template <class P>
bool open_join_holds(const Expression& item, const P& pick) {
  const auto* jt = strip_paren_annotated(item).get_if<ast::JoinedTable>();
  if (jt == nullptr || jt->alias) return false;
  if (open_join_holds(jt->left, pick)) return true;
  for (const auto& j : jt->joins)
    if (pick(j) || open_join_holds(j.this_, pick)) return true;
  return false;
}

template <class P>
bool select_open_join_holds(const ast::Select& s, const P& pick) {
  if (s.from)
    for (const auto& f : s.from->expressions)
      if (open_join_holds(f, pick)) return true;
  for (const auto& j : s.joins)
    if (open_join_holds(j.this_, pick)) return true;
  return false;
}

bool has_unqualified_star(const ast::Select& s) {
  return std::any_of(s.expressions.begin(), s.expressions.end(), [](const Expression& p) {
    return p.is(K::Star) || (p.is(K::Column) && p.as<ast::Column>().name.name == "*" && !p.as<ast::Column>().table);
  });
}

// Whether an unqualified star stands over a source item whose columns name
// one twice: such a star is left as written, and reads the joins as
// written. `aliased_joins_only`: only a join in parentheses under an alias
// counts.
template <class ColumnsOf>
bool star_over_repeated_name(const ast::Select& s, const ColumnsOf& columns_of, bool aliased_joins_only) {
  if (!has_unqualified_star(s)) return false;
  return any_source_item(s, [&](const Expression& item) {
    if (aliased_joins_only && aliased_joined_table(item) == nullptr) return false;
    const auto name = item_source_name(item);
    const ColumnList* columns = name ? columns_of(*name) : nullptr;
    return columns != nullptr && repeats_a_name(*columns);
  });
}

// Joins whose rows all match on both sides: a column either side gives for
// a USING name holds the same value.
bool inner_join(const ast::Join& j) {
  switch (j.kind) {
    case JK::Inner: case JK::Cross: case JK::Natural: case JK::Straight: case JK::Implicit: case JK::Lateral:
    case JK::CrossApply:
      return true;
    default:
      return false;
  }
}

// Joins that keep the rows only their right side has.
bool keeps_right_rows(JK k) {
  return k == JK::Right || k == JK::Full || k == JK::Outer || k == JK::NaturalRight || k == JK::NaturalFull;
}

// The source list: FROM items, then the joins, each by its source name,
// the sides semi and anti joins hide left out (`from_items_only`: the FROM
// items alone, all of them).
// The named sources of a SELECT, in order; `unnamed` tells whether an item
// that brings columns has no name (an UNNEST without alias, a table
// function): a star cannot list its columns.
std::vector<std::string> source_list(const ast::Select& s, bool& unnamed, bool from_items_only = false) {
  std::vector<std::string> out;
  unnamed = false;
  auto add_named = [&](const Expression& item) {
    auto n = item_source_name(item);
    // A MATCH_RECOGNIZE under a name already taken is keyed apart from it:
    // it has no name to qualify with either.
    if (n && strip_paren_annotated(item).is(K::MatchRecognize) && std::find(out.begin(), out.end(), *n) != out.end())
      n.reset();
    if (n) out.push_back(std::move(*n));
    else unnamed = true;
  };
  // A join in parentheses lists its relations where it stands.
  auto add = [&](const Expression& item) { for_each_joined_relation(item, add_named); };
  if (s.from)
    for (const auto& f : s.from->expressions) add(f);
  if (from_items_only) return out;
  for (const auto& j : s.joins) {
    if (ast::is_semi_or_anti_join(j.kind)) [[unlikely]] {
      if (!ast::semi_join_hides_left_side(j.kind)) continue;
      // The rows, and so the columns, are the joined item's alone.
      out.clear();
      unnamed = false;
    }
    add(j.this_);
  }
  return out;
}

}  // namespace

ast::Identifier plain_identifier(std::string name) {
  ast::Identifier id;
  id.name = std::move(name);
  return id;
}

bool column_needs_quotes(const std::string& name, DialectType dialect) {
  if (!is_plain_identifier(name)) return true;
  // Quoted where folding the plain name would change it: a name that is its
  // own match key (most are) is neither folded nor compared.
  return !is_column_match_key(name, dialect) && normalize_name_for_dialect(name, dialect, false) != name;
}

ast::Identifier column_identifier(const std::string& name, DialectType dialect) {
  ast::Identifier id = plain_identifier(name);
  id.quoted = column_needs_quotes(name, dialect);
  return id;
}

ast::Identifier source_identifier(const Resolver& r, const std::string& name) { return r.source_identifier(name); }

bool is_unnest_value(const Resolver& r, std::string_view name) {
  return names_unnest_value(r.scope(), name, r.dialect());
}

std::optional<std::string> item_source_name(const Expression& raw) {
  const Expression& item = strip_paren_annotated(raw);
  switch (item.kind()) {
    case K::Table: {
      const auto& t = item.as<ast::TableRef>();
      return t.alias ? t.alias->name : t.name.name;
    }
    case K::Subquery:
      if (item.as<ast::Subquery>().alias) return item.as<ast::Subquery>().alias->name;
      return std::nullopt;
    case K::Pivot:
    case K::Unpivot:
      return pivot_source_name(item);
    case K::MatchRecognize: {
      // Over an unaliased derived table it has no name to qualify with.
      std::string name = match_recognize_source_name(item);
      if (name.empty()) return std::nullopt;
      return name;
    }
    case K::Values:
      // The generator writes an aliased VALUES list as a derived table, which
      // has a name: so does the list, or a second pass would differ.
      if (item.as<ast::Values>().alias) return item.as<ast::Values>().alias->name;
      return std::nullopt;
    case K::Alias: {
      // Only the aliased items the scope lists as sources: an UNNEST (its
      // columns are the alias's column list) or a query.
      const auto& a = item.as<ast::Alias>();
      const Expression& inner = strip_paren(a.this_);
      if (a.this_.is(K::Unnest) || is_query(inner) || inner.is(K::Subquery) || inner.is(K::JSONTable) ||
          strip_paren_annotated(a.this_).is(K::JoinedTable))
        return a.alias.name;
      return std::nullopt;
    }
    case K::JoinedTable:
      if (item.as<ast::JoinedTable>().alias) return item.as<ast::JoinedTable>().alias->name;
      return std::nullopt;
    case K::RowsFrom: {
      std::string name = rows_from_source_name(item.as<ast::RowsFrom>());
      if (name.empty()) return std::nullopt;
      return name;
    }
    case K::Tuple:
      if (const ast::TableAlias* alias = call_definition_alias(item)) return alias->this_->as<ast::Identifier>().name;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

Expression using_coalesce(const ast::Identifier& column, const std::vector<std::string>& tables, const Resolver& r) {
  ast::VarArgFunc f;
  for (const auto& t : tables) f.expressions.push_back(qualified_column(r, column, t));
  return Expression::make(K::Coalesce, std::move(f));
}

}  // namespace varilex::optimizer::qualify_detail

namespace varilex::optimizer {

bool merges_columns(const ast::Join& j) { return ast::is_natural_join(j.kind) || !j.using_.empty(); }

bool has_merging_join(const ast::Select& s) {
  return std::any_of(s.joins.begin(), s.joins.end(), merges_columns);
}

bool has_merging_join_inside(const ast::Select& s) {
  return qualify_detail::select_open_join_holds(s, merges_columns);
}

std::optional<JoinMerges> plan_join_merges(const ast::Select& s, const SourceColumnsOf& columns_of,
                                           DialectType dialect) {
  using qualify_detail::item_source_name;
  if (!has_merging_join(s)) return std::nullopt;
  // A star over a merging join in parentheses stays (its relations' columns
  // would list the merged ones twice): an outer USING turned into ON would
  // make that star give the outer merged column twice too.
  if (has_merging_join_inside(s) && qualify_detail::has_unqualified_star(s)) return std::nullopt;
  // So for a star over a join in parentheses under an alias: where the
  // join repeats a name it stays a star, and an ON in place of the USING
  // would have it list the merged column once per side.
  if (qualify_detail::star_over_repeated_name(s, columns_of, true)) return std::nullopt;
  // The column an outer join in parentheses gives for a name is none of its
  // relations' own, where one side has no row: the USING stays as written.
  if (qualify_detail::select_open_join_holds(s, [](const ast::Join& j) { return !qualify_detail::inner_join(j); }))
    return std::nullopt;
  std::unordered_set<std::string> join_names;
  for (const auto& j : s.joins)
    if (auto n = item_source_name(j.this_)) join_names.insert(*n);
  if (join_names.empty()) return std::nullopt;
  std::vector<std::string> ordered;
  bool unnamed = false;
  for (const auto& name : qualify_detail::source_list(s, unnamed, true))
    if (!join_names.contains(name)) ordered.push_back(name);

  std::unordered_map<std::string, std::string> known;  // normalised column -> first source
  ColumnList known_list;
  bool known_has_star = false;
  bool all_known = true;
  auto merge = [&](const std::string& source) {
    const ColumnList* columns = columns_of(source);
    if (columns == nullptr) return false;
    for (const auto& c : *columns) {
      if (c == "*") known_has_star = true;
      if (known.emplace(c, source).second) known_list.push_back(c);
    }
    return !qualify_detail::has_unknown(*columns);
  };
  for (const auto& name : ordered) all_known = merge(name) && all_known;
  // Columns a RIGHT or FULL join has merged: where the left side has no row
  // the merged value is the right side's, so a later join on the name
  // compares the merged value, not the first source's column.
  std::unordered_set<std::string> merged_from_right;

  JoinMerges out;
  out.keys_in_left_place = query_rules(dialect).join_keys_in_left_place;
  out.joins.resize(s.joins.size());
  for (std::size_t i = 0; i < s.joins.size(); ++i) {
    const ast::Join& join = s.joins[i];
    JoinMerge& m = out.joins[i];
    std::string left;
    if (!ordered.empty()) {
      left = ordered.back();
      merge(left);
    }
    m.semi = ast::is_semi_or_anti_join(join.kind);
    m.right = item_source_name(join.this_).value_or("");
    ordered.push_back(m.right);
    const ColumnList* right_columns = columns_of(m.right);
    std::unordered_set<std::string> right_keys;
    bool right_known = right_columns != nullptr && !right_columns->empty();
    if (right_columns != nullptr)
      for (const auto& c : *right_columns) {
        if (c == "*") right_known = false;
        right_keys.insert(c);
      }

    const std::vector<ast::Identifier>* names = &join.using_;
    std::vector<ast::Identifier> common;
    if (ast::is_natural_join(join.kind) && join.using_.empty() && !known.empty() && all_known &&
        !known_has_star && right_known) {
      for (const auto& c : known_list)
        if (right_keys.contains(c)) common.push_back(qualify_detail::column_identifier(c, dialect));
      if (!common.empty()) {
        m.natural = true;
        names = &common;
      }
    }

    m.keys.reserve(names->size());
    for (const ast::Identifier& u : *names) {
      MergedJoinKey k;
      k.name = u;
      k.key = identifier_match_key(u, dialect);
      auto first = known.find(k.key);
      k.left_table = first != known.end() ? first->second : left;
      if (i != 0 && names->size() != 1)
        for (std::size_t at = 0; at + 1 < ordered.size(); ++at) {
          const ColumnList* columns = columns_of(ordered[at]);
          if (columns != nullptr && std::find(columns->begin(), columns->end(), k.key) != columns->end())
            k.left_sources.push_back(ordered[at]);
        }
      if (!ast::is_semi_or_anti_join(join.kind)) {
        std::vector<std::string>* tables = out.using_columns.find(k.key);
        if (tables == nullptr) tables = &out.using_columns.insert(k.key, {});
        if (k.left_sources.size() < 2 && merged_from_right.contains(k.key)) k.left_sources = *tables;
        if (qualify_detail::keeps_right_rows(join.kind)) merged_from_right.insert(k.key);
        for (const std::string* t : {&k.left_table, &m.right})
          if (std::find(tables->begin(), tables->end(), *t) == tables->end()) tables->push_back(*t);
      }
      m.keys.push_back(std::move(k));
    }
    if (!right_known) all_known = false;
    if (ast::semi_join_hides_left_side(join.kind)) [[unlikely]] {
      // The later joins' left side is this join's relation alone, and no
      // column merged before it is read past it.
      ordered.assign(1, m.right);
      known.clear();
      known_list.clear();
      known_has_star = false;
      all_known = right_known;
      merged_from_right.clear();
      out.using_columns = {};
    }
  }
  return out;
}

std::optional<JoinMerges> plan_join_merges(const ast::Select& s, const SourceColumnMap& columns,
                                           DialectType dialect) {
  return plan_join_merges(
      s,
      [&columns](const std::string& name) -> const ColumnList* {
        auto it = columns.find(name);
        return it == columns.end() ? nullptr : &it->second;
      },
      dialect);
}

}  // namespace varilex::optimizer

namespace varilex::optimizer::qualify_detail {

bool rewrite_joins(Expression& node, Resolver& r, std::optional<JoinMerges>& plan, bool list_repeated) {
  auto& s = node.as<ast::Select>();
  // A star left as written over a source that repeats a name (expand_stars
  // lists no such star unless asked to) reads the joins as written: as ON, a
  // USING's merged column would be listed once per side.
  const auto columns_of = [&r](const std::string& source) { return r.source_columns_in_place(source); };
  if (!list_repeated && star_over_repeated_name(s, columns_of, false)) {
    plan.reset();
    return false;
  }
  // Only NATURAL and USING joins are rewritten, and the columns each side
  // provides are read for nothing else.
  plan = plan_join_merges(s, columns_of, r.dialect());
  if (!plan) return false;
  for (std::size_t i = 0; i < s.joins.size(); ++i) {
    ast::Join& join = s.joins[i];
    JoinMerge& m = plan->joins[i];
    if (m.natural)
      join.kind = join.kind == JK::Natural       ? JK::Inner
                  : join.kind == JK::NaturalLeft ? JK::Left
                  : join.kind == JK::NaturalRight ? JK::Right
                                                  : JK::Full;
    if (m.keys.empty()) continue;
    std::optional<Expression> on;
    for (const MergedJoinKey& k : m.keys) {
      Expression left_side = k.left_sources.size() >= 2 ? using_coalesce(k.name, k.left_sources, r)
                                                         : qualified_column(r, k.name, k.left_table);
      Expression condition = binary_node(K::Eq, std::move(left_side), qualified_column(r, k.name, m.right));
      on = on ? binary_node(K::And, std::move(*on), std::move(condition)) : std::move(condition);
    }
    // The comments kept after the USING names follow the condition that
    // replaces them.
    for (const ast::Identifier& name : join.using_)
      if (!name.trailing_comments.empty()) {
        auto& kept = ast::wrapper_comments(*on).edit();
        kept.insert(kept.end(), name.trailing_comments.begin(), name.trailing_comments.end());
      }
    join.on = std::move(on);
    join.using_.clear();
  }
  const UsingColumns& using_columns = plan->using_columns;
  if (using_columns.empty()) return true;
  auto replacer = [&](Expression e) -> vantrel::Result<Expression, ResolverError> {
    if (!e.is(K::Column) || e.as<ast::Column>().table) return e;
    const auto* tables = using_columns.find(r.normalize_column(render_identifier(e.as<ast::Column>().name)));
    if (tables == nullptr) return e;
    return using_coalesce(e.as<ast::Column>().name, *tables, r);
  };
  auto replace = [&](Expression& clause) { clause = std::move(scope_transform<ResolverError>(clause.take(), replacer)).value(); };
  for (Expression& p : s.expressions) {
    if (p.is(K::Column) && !p.as<ast::Column>().table)
      if (const auto* tables = using_columns.find(r.normalize_column(render_identifier(p.as<ast::Column>().name)))) {
        ast::Identifier alias = p.as<ast::Column>().name;
        vantrel::CommentList comments = std::move(p.as<ast::Column>().trailing_comments);
        Expression value = using_coalesce(alias, *tables, r);
        p = plain_alias(std::move(value), std::move(alias));
        // The column's comments stay after the output that replaces it.
        if (!comments.empty()) p.as<ast::Alias>().trailing_comments = std::move(comments);
        continue;
      }
    replace(p);
  }
  if (s.where_clause) replace(s.where_clause->this_);
  if (s.group_by)
    for (auto& g : s.group_by->expressions) replace(g);
  if (s.having) replace(s.having->this_);
  if (s.qualify) replace(s.qualify->this_);
  if (s.order_by)
    for (auto& o : s.order_by->expressions) replace(o.this_);
  if (has_other_clauses(s)) for_each_other_clause(s, [&](Expression& clause, OtherClause) { replace(clause); });
  return true;
}

vantrel::Status<ResolverError> expand_stars(Expression& node, Resolver& r, const JoinMerges* merges,
                                            std::uint64_t* room, std::uint64_t limit, bool list_repeated) {
  auto& s = node.as<ast::Select>();
  // Most projection lists hold no star: nothing to plan.
  if (std::none_of(s.expressions.begin(), s.expressions.end(), [](const Expression& p) {
        return p.is(K::Star) || (p.is(K::Column) && p.as<ast::Column>().name.name == "*");
      }))
    return vantrel::ok_unit();
  bool unnamed = false;
  std::vector<std::string> sources = source_list(s, unnamed);
  // A USING or NATURAL join in parentheses gives its merged columns once:
  // its relations' columns one by one would list them twice.
  const bool merged_inside = has_merging_join_inside(s);
  // The new list as a plan: a kept projection (by position) or a new node;
  // nothing moves until the step is known not to be given up.
  struct Item {
    std::size_t kept;
    Expression made;
  };
  constexpr std::size_t kMade = static_cast<std::size_t>(-1);
  std::vector<Item> plan;
  bool met = false;
  // The nodes made so far, and the stars they replace.
  std::uint64_t made = 0, stars = 0;
  auto too_large = [&] { return room != nullptr && made > *room + stars; };
  // Column `c` of `source`, under the alias the SELECT's projections are
  // then named with (name_projection), made in place: the qualifier is
  // copied once, into the column, and the column is not moved again into
  // its alias.
  // The name is written straight into both nodes: no identifier is built
  // aside to be copied and moved.
  auto push_column = [&](const std::string& c, const ast::Identifier& qualifier) {
    const bool quoted = column_needs_quotes(c, r.dialect());
    Expression named = Expression::make_default<ast::Alias>(K::Alias);
    auto& alias = named.as<ast::Alias>();
    alias.alias.name = c;
    alias.alias.quoted = quoted;
    alias.this_ = Expression::make_default<ast::Column>(K::Column);
    auto& column = alias.this_.as<ast::Column>();
    column.name.name = c;
    column.name.quoted = quoted;
    column.table.emplace(qualifier);
    plan.push_back({kMade, std::move(named)});
    made += 2;
  };
  // The star's EXCEPT, REPLACE and RENAME lists, read for the star at hand.
  StarModifiers* mods = nullptr;
  // Column `c` as the edit `e` leaves it, under its new name when renamed:
  // its replacing expression, or the value `plain` makes (counting the
  // nodes it makes).
  auto push_with_edit = [&](const StarModifiers::Edit& e, const std::string& c, auto&& plain) {
    ast::Identifier name = e.new_name != nullptr ? *e.new_name : column_identifier(c, r.dialect());
    name.span.reset();
    name.trailing_comments = vantrel::CommentList();
    Expression value;
    if (e.replacement != nullptr) {
      value = *e.replacement;
      DfsIter walk(value);
      while (walk.next() != nullptr) ++made;
    } else {
      value = plain();
    }
    plan.push_back({kMade, plain_alias(std::move(value), std::move(name))});
    made += 1;
  };
  // Column `c` as the star's lists leave it: gone, its replacing expression
  // or itself, under its new name when renamed.
  auto push_edited = [&](const std::string& c, const ast::Identifier& qualifier, const std::string& source) {
    if (mods == nullptr || !mods->any()) {
      push_column(c, qualifier);
      return;
    }
    const StarModifiers::Edit e = mods->edit(c, r.scope().sources.find(source), source);
    if (e.excluded) return;
    if (e.replacement == nullptr && e.new_name == nullptr) {
      push_column(c, qualifier);
      return;
    }
    push_with_edit(e, c, [&] {
      made += 1;
      return column_node(column_identifier(c, r.dialect()), qualifier);
    });
  };
  // Set when a star is given up on its own: it stays as written, the
  // other stars of the list are expanded still.
  bool keep_star = false;
  // The columns of a source, or null when they are not known (it lists
  // nothing); false: the whole step is given up (the fields of a value of
  // unknown type, a source without columns or with a star among them), or
  // only the star (keep_star).
  auto columns_of = [&](const std::string& source, const ColumnList*& columns) -> bool {
    columns = nullptr;
    keep_star = false;
    if (is_unnest_value(r, source)) return false;
    // Read where the resolver keeps them: no copy.
    columns = r.source_columns_in_place(source);
    if (columns == nullptr) return true;
    if (columns->empty()) return false;
    if (std::find(columns->begin(), columns->end(), "*") != columns->end()) return false;
    // Two columns of one name of a source (a derived table's or CTE's
    // repeated output name, both relations of a join in parentheses under
    // an alias, ROWS FROM calling one function twice) cannot be told apart
    // by a qualified name: s.y would read the first twice, or be ambiguous.
    if (columns->size() < 2) return true;
    if (list_repeated) {
      // Only where no qualified name tells the copies apart at all.
      const ScopeSource* entry = r.scope().sources.find(source);
      if (entry == nullptr || entry->expression == nullptr) return true;
      if (aliased_joined_table(*entry->expression) == nullptr &&
          !strip_paren_annotated(*entry->expression).is(K::RowsFrom))
        return true;
    }
    if (!repeats_a_name(*columns)) return true;
    keep_star = true;
    return false;
  };
  // Each column of the source on its own: a qualified star, or no USING
  // join to merge any.
  auto emit = [&](const std::string& source) -> bool {
    const ColumnList* columns = nullptr;
    if (!columns_of(source, columns)) return false;
    if (columns == nullptr) return true;
    if (plan.capacity() < plan.size() + columns->size())
      plan.reserve(std::max(2 * plan.capacity(), plan.size() + columns->size()));
    // Every column of the source takes the same qualifier.
    const ast::Identifier qualifier = source_identifier(r, source);
    for (const auto& c : *columns) push_edited(c, qualifier, source);
    return true;
  };
  // An unqualified star over USING or NATURAL joins: the merged columns
  // come where the joins put them, each once, as the value both sides give.
  auto emit_merged = [&]() -> bool {
    std::vector<StarColumnRef> refs;
    std::vector<const std::string*> texts;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const ColumnList* columns = nullptr;
      if (!columns_of(sources[i], columns)) return false;
      if (columns == nullptr) continue;
      for (const auto& c : *columns) {
        refs.push_back({i, sources[i], c});
        texts.push_back(&c);
      }
    }
    plan.reserve(plan.size() + refs.size());
    std::vector<std::optional<ast::Identifier>> qualifiers(sources.size());
    for (const StarSlot& slot : order_star_columns(*merges, refs)) {
      const StarColumnRef& ref = refs[slot.at];
      if (slot.merged != nullptr) {
        // A qualified name matches no merged column: DuckDB drops one side's
        // and lists the other's in its own place, which no list of columns
        // here says, so the star stays as written.
        const StarModifiers::Edit e = mods != nullptr ? mods->edit(*texts[slot.at]) : StarModifiers::Edit{};
        if (e.excluded) continue;
        push_with_edit(e, *texts[slot.at], [&] {
          made += 1 + slot.merged->size();
          return using_coalesce(column_identifier(*texts[slot.at], r.dialect()), *slot.merged, r);
        });
        continue;
      }
      std::optional<ast::Identifier>& qualifier = qualifiers[ref.item];
      if (!qualifier) qualifier = source_identifier(r, sources[ref.item]);
      push_edited(*texts[slot.at], *qualifier, sources[ref.item]);
    }
    return true;
  };
  auto budget_error = [&] {
    const std::uint64_t used = limit - *room + made - stars;
    return vantrel::make_err(ResolverError{ResolverError::Kind::AstBudgetExceeded,
                                           guard_message(GuardCode::AstBudgetExceeded, used, limit)});
  };
  for (std::size_t i = 0; i < s.expressions.size(); ++i) {
    const Expression& p = s.expressions[i];
    const ast::Identifier* table = nullptr;
    if (p.is(K::Star)) {
      if (p.as<ast::Star>().table) table = &*p.as<ast::Star>().table;
    } else if (p.is(K::Column) && p.as<ast::Column>().name.name == "*") {
      met = true;
      if (!p.as<ast::Column>().table) continue;
      table = &*p.as<ast::Column>().table;
    } else {
      plan.push_back({i, Expression()});
      continue;
    }
    met = true;
    ++stars;
    StarModifiers star_mods(p, r.dialect());
    mods = &star_mods;
    const std::size_t plan_before = plan.size();
    const std::uint64_t made_before = made;
    // The star stays as written in its place; what it had added is undone.
    auto keep_as_written = [&] {
      plan.resize(plan_before);
      made = made_before;
      --stars;
      plan.push_back({i, Expression()});
      mods = nullptr;
    };
    if (table == nullptr) {
      // A source without a name would lose its columns from the list: the
      // star stays as written.
      if (unnamed || merged_inside) return vantrel::ok_unit();
      std::size_t before = plan.size();
      if (merges != nullptr && !merges->using_columns.empty()) {
        if (!emit_merged()) {
          if (!keep_star) return vantrel::ok_unit();
          keep_as_written();
          continue;
        }
        if (too_large()) return budget_error();
      } else {
        bool kept = false;
        for (const auto& source : sources) {
          if (!emit(source)) {
            if (!keep_star) return vantrel::ok_unit();
            kept = true;
            break;
          }
          if (too_large()) return budget_error();
        }
        if (kept) {
          keep_as_written();
          continue;
        }
      }
      // A star over sources none of which can be named (VALUES, UNNEST)
      // would vanish and leave a SELECT without its columns: keep it.
      if (plan.size() == before) return vantrel::ok_unit();
      // A list naming a column the star does not cover leaves it as written.
      if (!star_mods.settled()) return vantrel::ok_unit();
      carry_star_comments(p, plan.back().made);
      mods = nullptr;
      continue;
    }
    // The source the qualifier names, by the rule every qualifier follows:
    // X.* reads x where names fold, J.* no source "J" where quoted names
    // keep their case.
    const std::string* named = named_scope_source_among(r.scope(), sources, *table, r.dialect());
    if (named == nullptr) return vantrel::make_err(ResolverError{ResolverError::Kind::UnknownTable, table->name});
    const std::size_t before = plan.size();
    if (!emit(*named)) {
      if (!keep_star) return vantrel::ok_unit();
      keep_as_written();
      continue;
    }
    if (too_large()) return budget_error();
    if (!star_mods.settled()) return vantrel::ok_unit();
    // Every column excluded: no list of columns says that; keep the star.
    if (star_mods.any() && plan.size() == before) return vantrel::ok_unit();
    if (plan.size() > before) carry_star_comments(p, plan.back().made);
    mods = nullptr;
  }
  if (!met) return vantrel::ok_unit();
  if (room != nullptr) *room = *room + stars - made;
  std::vector<Expression> out;
  out.reserve(plan.size());
  for (Item& item : plan) out.push_back(item.kept == kMade ? std::move(item.made) : std::move(s.expressions[item.kept]));
  s.expressions = std::move(out);
  return vantrel::ok_unit();
}

}  // namespace varilex::optimizer::qualify_detail
