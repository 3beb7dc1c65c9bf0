#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/types/statement_annotation.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <variant>

#include "sql/ast/display.h"
#include "sql/ast/leaf_kinds.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/generator/generator.h"
#include "sql/optimizer/qualify/join_merges.h"
#include "sql/optimizer/qualify/star_modifiers.h"
#include "sql/optimizer/resolve/lambda_binding.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/types/annotator.h"
#include "sql/optimizer/types/common_type.h"
#include "sql/optimizer/types/scope_schema.h"
#include "sql/optimizer/types/snowflake_set_types.h"
#include "sql/optimizer/types/type_slot.h"
#include "sql/optimizer/types/type_tables.h"
#include "sql/optimizer/types/typing_modes.h"
#include "sql/parser/core/entries.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

namespace {

using K = ExpressionKind;
using T = ast::DataType;
using Tag = T::Tag;
using Columns = std::vector<OutputColumn>;
using Typed = std::vector<std::pair<std::string, T>>;

const Expression& strip_wrappers(const Expression& e) {
  const Expression* p = &e;
  while (p->is(K::Paren) || p->is(K::Annotated) || p->is(K::Alias)) {
    if (p->is(K::Paren)) p = &p->as<ast::Paren>().this_;
    else if (p->is(K::Annotated)) p = &p->as<ast::Annotated>().this_;
    else p = &p->as<ast::Alias>().this_;
  }
  return *p;
}

// The children annotate_subtree enters first, by kind.
void subtree_children(Expression& node, std::vector<Expression*>& out) {
  switch (node.kind()) {
    case K::Column:
      return;
    case K::Alias:
      out.push_back(&node.as<ast::Alias>().this_);
      return;
    case K::Dot:
      out.push_back(&node.as<ast::DotAccess>().this_);
      return;
    case K::Function:
      for (auto& a : node.as<ast::Function>().args) out.push_back(&a);
      return;
    case K::AggregateFunction:
      for (auto& a : node.as<ast::AggregateFunction>().args) out.push_back(&a);
      return;
    case K::WindowFunction: {
      auto& w = node.as<ast::WindowFunction>();
      out.push_back(&w.this_);
      for (auto& p : w.over.partition_by) out.push_back(&p);
      for (auto& o : w.over.order_by) out.push_back(&o.this_);
      return;
    }
    case K::Case: {
      auto& c = node.as<ast::Case>();
      if (c.operand) out.push_back(&*c.operand);
      for (auto& [when, then] : c.whens) {
        out.push_back(&when);
        out.push_back(&then);
      }
      if (c.else_) out.push_back(&*c.else_);
      return;
    }
    case K::Cast:
    case K::TryCast:
    case K::SafeCast:
      out.push_back(&node.as<ast::Cast>().this_);
      return;
    default: {
      auto visit = [&](Expression& child) { out.push_back(&child); };
      for_each_child(node, visit);
      return;
    }
  }
}

void annotate_item_type(TypeAnnotator& annotator, Expression& item);

// A literal's type: the typing mode's in DuckDB and PostgreSQL.
TypeResult literal_type_for(const Expression& literal, DialectType dialect) {
  if (auto mode = typing_mode(dialect)) return mode_literal_type(*mode, literal);
  return literal_type(literal);
}

// The type of the output column of projection item `p`, typed already.
T output_type(const Expression& p, DialectType dialect) {
  const Expression& inner = strip_wrappers(p);
  if (inner.is(K::Function) &&
      !try_annotate_expression(inner, dialect == kNoDialect ? DialectType::Generic : dialect))
    return T(Tag::Unknown);
  if (inner.is(K::Boolean)) return T(Tag::Boolean);
  if (inner.is(K::Literal)) return literal_type_for(inner, dialect).value_or(T(Tag::Unknown));
  if (const T* stored = stored_type(p)) return *stored;
  if (const T* inner_stored = stored_type(inner)) return *inner_stored;
  return T(Tag::Unknown);
}

Columns select_output(const ast::Select& s, DialectType dialect) {
  Columns out;
  out.reserve(s.expressions.size());
  for (const Expression& p : s.expressions) {
    const ast::Identifier* name = projection_output_name(p);
    // The type is built once in its column, not made and then assigned.
    out.push_back(OutputColumn{name != nullptr ? render_identifier(*name) : std::string(), output_type(p, dialect)});
  }
  return out;
}

// Registers under `name` in `tables` the output columns of `s`, typed
// already, under the names `names` (a column alias list) gives them: what
// add_table(name, named_columns(select_output(s), names)) registers, each
// column keyed as it is made.
// The key of the output column of item `i` of `s` in `tables`, named by
// `names` where that lists it: empty where the column has no name.
// `key_dialect`: the dialect of the schema the column is keyed in.
std::string output_key(DialectType key_dialect, const ast::Select& s, std::size_t i,
                       const std::vector<ast::Identifier>& names) {
  const ast::Identifier* named = i < names.size() ? &names[i] : projection_output_name(s.expressions[i]);
  // A name is keyed as written out (a quoted one in its quotes); a column
  // without one is not registered.
  return named == nullptr     ? std::string()
         : named->quoted      ? owned_name_key(render_identifier(*named), key_dialect, false)
         : named->name.empty() ? std::string()
                              : owned_name_key(named->name, key_dialect, false);
}

Typed select_keyed_columns(const ScopeSchema& tables, const ast::Select& s, const std::vector<ast::Identifier>& names,
                           DialectType dialect) {
  Typed columns;
  columns.reserve(s.expressions.size());
  const DialectType key_dialect = tables.schema_dialect();
  for (std::size_t i = 0; i < s.expressions.size(); ++i)
    columns.emplace_back(output_key(key_dialect, s, i, names), output_type(s.expressions[i], dialect));
  return columns;
}

// A name several output columns of a query share reads one of them:
// DuckDB the first (it renames the later ones apart); elsewhere the name is
// ambiguous, typed by none where their types differ. A table keeps one
// column per name with the type listed last, so each copy takes the type
// the name reads. `key` gives a column's match key.
// The type a name reads once a later column shares it: DuckDB's first;
// elsewhere unknown where the two differ.
void combine_shared_name_type(T& kept, const T& later, DialectType dialect) {
  if (dialect != DialectType::DuckDB && !(kept == later)) kept = T(Tag::Unknown);
}

template <typename Key>
void type_shared_names(Typed& columns, DialectType dialect, Key&& key) {
  if (columns.size() < 2) return;
  std::unordered_map<std::string, std::size_t> first;
  std::vector<std::size_t> shared;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].first.empty()) continue;
    auto [at, added] = first.try_emplace(key(columns[i].first), i);
    if (added) continue;
    combine_shared_name_type(columns[at->second].second, columns[i].second, dialect);
    shared.push_back(i);
  }
  for (std::size_t i : shared) columns[i].second = columns[first.at(key(columns[i].first))].second;
}

void type_shared_keys(Typed& columns, DialectType dialect) {
  type_shared_names(columns, dialect, [](const std::string& k) -> const std::string& { return k; });
}

Typed named_columns(Columns columns, const std::vector<ast::Identifier>& names);

// named_columns, each name two columns share typed as type_shared_names
// tells; the names keyed as `tables` keys them.
Typed named_query_columns(const ScopeSchema& tables, Columns columns, const std::vector<ast::Identifier>& names,
                          DialectType dialect) {
  Typed out = named_columns(std::move(columns), names);
  type_shared_names(out, dialect, [&](const std::string& n) { return tables.column_key(n); });
  return out;
}

void add_select_table(ScopeSchema& tables, std::string_view name, const ast::Select& s,
                      const std::vector<ast::Identifier>& names, DialectType dialect) {
  Typed columns = select_keyed_columns(tables, s, names, dialect);
  type_shared_keys(columns, dialect);
  tables.add_keyed_table(name, std::move(columns));
}

// The SELECT that `query` is through the parentheses (and the CTE) that
// annotate_query_here looks through, or null when it is another query.
Expression* plain_select(Expression& query) {
  Expression* q = &query;
  while (q->is(K::Cte) || q->is(K::Paren)) q = q->is(K::Cte) ? &q->as<ast::Cte>().this_ : &q->as<ast::Paren>().this_;
  return q->is(K::Select) ? q : nullptr;
}

// plain_select where its columns can be read from its items as they are
// typed: none where it lists a star, whose columns only its output lists
// (a star over a join in parentheses under an alias stands for them).
Expression* select_read_in_place(Expression& query) {
  Expression* select = plain_select(query);
  if (select == nullptr) return nullptr;
  const auto& items = select->as<ast::Select>().expressions;
  return std::any_of(items.begin(), items.end(), [](const Expression& p) { return ast::is_star_item(p); }) ? nullptr
                                                                                                           : select;
}

const Expression* select_read_in_place(const Expression& query) {
  return select_read_in_place(const_cast<Expression&>(query));
}

// The columns under the names a column alias list gives them; the names
// and types of `columns` are taken over. A name is written as the output
// columns' are, a quoted one in its quotes, so that it is folded as the
// dialect folds it: quoted, its case is kept.
Typed named_columns(Columns columns, const std::vector<ast::Identifier>& names) {
  for (std::size_t i = 0; i < columns.size() && i < names.size(); ++i) columns[i].name = render_identifier(names[i]);
  Typed out;
  out.reserve(columns.size());
  for (auto& c : columns) out.emplace_back(std::move(c.name), std::move(c.type));
  return out;
}

// Whether the whole query's type of a column of a CTE that reads itself
// agrees with its anchor's. Oracle asks only for the same datatype: a
// NUMBER(19) anchor and a NUMBER step agree, and the column keeps the
// anchor's type; NUMBER and BINARY_DOUBLE do not. Elsewhere the types must
// agree exactly.
bool agrees_with_anchor(const T& whole, const T& anchor, DialectType dialect) {
  // The whole query's type is in the dialect's canonical form (BigQuery's
  // BIGINT is its INT64); the anchor's is as written.
  if (whole == anchor || whole == normalize_type_for_dialect(anchor, dialect)) return true;
  // Snowflake types a set operation by its own families: an INT anchor
  // whose whole query is a NUMBER(38, 0) is the same type.
  if (dialect == DialectType::Snowflake) {
    const SnowflakeSetType w = snowflake_set_type_of(whole), a = snowflake_set_type_of(anchor);
    return w.kind != SnowflakeKind::Unknown && w.kind == a.kind && w.floating == a.floating &&
           w.precision == a.precision && w.scale == a.scale && w.fraction == a.fraction;
  }
  if (dialect != DialectType::Oracle || whole.tag() != anchor.tag()) return false;
  const auto* w = whole.get_if<T::Oracle>();
  const auto* a = anchor.get_if<T::Oracle>();
  if (w == nullptr || a == nullptr) return true;
  if (w->oracle_type.tag() != a->oracle_type.tag()) return false;
  const auto* wc = w->oracle_type.get_if<ast::OracleDataType::Character>();
  const auto* ac = a->oracle_type.get_if<ast::OracleDataType::Character>();
  return wc == nullptr || ac == nullptr || wc->kind == ac->kind;
}

// Types `cte` of `with` and registers its columns in `ctes`, which holds
// the CTEs before it.
void register_cte(ast::With& with, ast::Cte& cte, ScopeSchema& ctes, DialectType dialect, const SchemaLookup* outer,
                  AnnotationReach reach) {
  {
    const std::string name = render_identifier(cte.alias);
    std::optional<Columns> anchor;
    const Expression* recursive_member = nullptr;
    // A CTE that reads itself is typed from its anchor first, so that the
    // recursive branch reads the anchor's columns (the scopes' rule decides
    // whether it reads itself).
    if (Expression& body = unwrap_annotated(cte.this_); body.is(K::Union) && cte_reads_itself(with, cte, dialect)) {
      recursive_member = &body.as<ast::Union>().right;
      // The anchor is read as its query, under a comment kept around it.
      anchor = annotate_query_types(unwrap_annotated(body.as<ast::Union>().left), &ctes, dialect, outer, true, reach);
      // The anchor's columns are read again below: they are copied here.
      ctes.add_table(name, named_columns(*anchor, cte.columns));
    }
    // A SELECT (most bodies) is typed in place and its columns read from
    // it as they are registered.
    if (Expression* select = anchor ? nullptr : select_read_in_place(cte.this_)) {
      (void)annotate_query_types(*select, &ctes, dialect, outer, false, reach);
      add_select_table(ctes, name, select->as<ast::Select>(), cte.columns, dialect);
      return;
    }
    Columns columns = annotate_query_types(cte.this_, &ctes, dialect, outer, true, reach);
    if (anchor) {
      // Oracle holds the recursive member to the anchor's datatypes: the
      // whole query's type is the anchor's for a BINARY_DOUBLE anchor over a
      // NUMBER member too, which Oracle refuses. The member's own numeric
      // datatype must be the anchor's, where it is one of Oracle's own (an
      // arithmetic result typed otherwise proves nothing).
      std::optional<Columns> member;
      if (dialect == DialectType::Oracle) member = set_operation_column_types(*recursive_member, dialect);
      for (std::size_t i = 0; i < columns.size() && i < anchor->size(); ++i) {
        bool agrees = agrees_with_anchor(columns[i].type, (*anchor)[i].type, dialect);
        if (agrees && member && i < member->size() && (*member)[i].type.get_if<T::Oracle>() != nullptr) {
          const auto step = oracle_numeric_rank((*member)[i].type), start = oracle_numeric_rank((*anchor)[i].type);
          agrees = !step || !start || *step == *start;
        }
        columns[i].type = agrees ? (*anchor)[i].type : T(Tag::Unknown);
      }
    }
    ctes.add_table(name, named_query_columns(ctes, std::move(columns), cte.columns, dialect));
  }
}

void register_ctes(ast::With& with, ScopeSchema& ctes, DialectType dialect, const SchemaLookup* outer,
                   AnnotationReach reach) {
  ctes.reserve_tables(with.ctes.size());
  for (ast::Cte& cte : with.ctes) register_cte(with, cte, ctes, dialect, outer, reach);
}

// What a level typed with AnnotationReach::Demanded holds for the queries
// whose columns it types only when they are looked up: they outlive the
// level's schemas, which name them.
class DeferredQuery;
using DeferredSelects = std::vector<std::unique_ptr<DeferredQuery>>;
using SchemaLevels = std::vector<std::unique_ptr<ScopeSchema>>;

// Whether the columns of `s` can be typed only when they are looked up: its
// sources are tables and queries, none of them lateral (a call or UNNEST
// among them is typed with its level, as the lineage reads its type), and
// it lists no star (whose columns are read from the tree).
bool deferrable(const ast::Select& s) {
  auto plain = [](const Expression& raw) {
    const Expression& item = strip_paren_annotated(raw);
    if (item.is(K::Table)) return true;
    if (const auto* sq = item.get_if<ast::Subquery>()) return !sq->lateral;
    if (const auto* a = item.get_if<ast::Alias>()) {
      const Expression& inner = strip_paren(a->this_);
      return inner.is(K::Subquery) || is_query(inner);
    }
    return false;
  };
  if (s.from && !std::all_of(s.from->expressions.begin(), s.from->expressions.end(), plain)) return false;
  return std::all_of(s.joins.begin(), s.joins.end(), [&](const ast::Join& j) { return plain(j.this_); });
}

// Whether `s` lists a star beside a join in parentheses under an alias:
// the columns such a star stands for are typed from the items of the
// queries behind the join, read from the tree.
bool star_over_aliased_join(const ast::Select& s) {
  // The sources first: they are fewer than the items, and most levels
  // have no aliased join among them.
  const bool aliased_join =
      (s.from && std::any_of(s.from->expressions.begin(), s.from->expressions.end(),
                             [](const Expression& item) { return aliased_joined_table(item) != nullptr; })) ||
      std::any_of(s.joins.begin(), s.joins.end(),
                  [](const ast::Join& j) { return aliased_joined_table(j.this_) != nullptr; });
  return aliased_join &&
         std::any_of(s.expressions.begin(), s.expressions.end(), [](const Expression& p) { return ast::is_star_item(p); });
}

// A query (a CTE's body, a derived table) whose output columns are typed
// only when they are looked up, each from the items behind it alone.
class DeferredQuery : public DeferredColumnTypes {
 public:
  explicit DeferredQuery(DialectType dialect) : dialect_(dialect) {}
  void type_column(std::size_t place) final;
  // Registers under `name` in `tables` the output columns (those the eager
  // typing would register), untyped, keyed in `tables` only when the table
  // is first asked for: most tables registered are never read.
  void register_in(ScopeSchema& tables, std::string_view name, const std::vector<ast::Identifier>& names) {
    key_dialect_ = tables.schema_dialect();
    names_ = &names;
    tables.add_deferred_table(name, *this);
  }

 protected:
  // The number of output columns.
  virtual std::size_t width() const = 0;
  // The key of output column `i` (empty for a column not registered):
  // several output columns may share one. `names`: the alias list.
  virtual std::string key_of(std::size_t i, DialectType key_dialect, const std::vector<ast::Identifier>& names) const = 0;
  // The type of output column `i`, typing what it reads.
  virtual T output_column_type(std::size_t i) = 0;
  DialectType dialect_;

 private:
  void key_columns() final;

  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  DialectType key_dialect_ = kNoDialect;
  const std::vector<ast::Identifier>* names_ = nullptr;
  // The output columns behind each registered one, by its place: the first,
  // and after each the next sharing its key (none where no two share one).
  std::vector<std::uint32_t> first_;
  std::vector<std::uint32_t> next_;
  std::vector<std::uint8_t> typed_;
};

// A SELECT whose columns are typed only when looked up: its level is built
// at the first, and each time only the items of the column looked up are
// typed.
class DeferredSelect final : public DeferredQuery {
 public:
  // `base` and `outer` as annotate_query_types takes them.
  DeferredSelect(ast::Select& select, const SchemaLookup* base, const SchemaLookup* outer, DialectType dialect)
      : DeferredQuery(dialect), s_(select), base_(base), outer_(outer) {}

  // Types item `i` as the level's typing of its items does, once.
  const Expression& typed_item(std::size_t i);

 private:
  std::size_t width() const override { return s_.expressions.size(); }
  std::string key_of(std::size_t i, DialectType key_dialect, const std::vector<ast::Identifier>& names) const override {
    return output_key(key_dialect, s_, i, names);
  }
  T output_column_type(std::size_t i) override { return output_type(typed_item(i), dialect_); }
  void build();
  // build's registering of the sources of a SELECT whose semi or anti
  // joins hide a side (HidingLevel).
  [[gnu::cold, gnu::noinline]] void build_hiding(const SchemaLookup* named);

  ast::Select& s_;
  const SchemaLookup* base_;
  const SchemaLookup* outer_;
  // The level, built at the first column looked up; first the queries its
  // schemas name.
  DeferredSelects nested_;
  SchemaLevels ctes_;
  std::unique_ptr<ScopeSchema> sources_;
  std::unique_ptr<TypeAnnotator> annotator_;
};

// A set operation over SELECTs (deferred_set_operation) whose columns are
// typed only when looked up: the items at a column's position in every
// arm, combined as set_operation_column_types combines them.
class DeferredSetOperation final : public DeferredQuery {
 public:
  DeferredSetOperation(const Expression& query, std::vector<std::unique_ptr<DeferredSelect>> arms, DialectType dialect)
      : DeferredQuery(dialect), query_(query), leftmost_(leftmost_arm(query)), arms_(std::move(arms)) {}

 private:
  // The leftmost arm of `query`, which names the columns as its facts do.
  static const ast::Select& leftmost_arm(const Expression& query);
  std::size_t width() const override { return leftmost_.expressions.size(); }
  std::string key_of(std::size_t i, DialectType key_dialect, const std::vector<ast::Identifier>& names) const override;
  T output_column_type(std::size_t i) override;

  const Expression& query_;
  const ast::Select& leftmost_;
  std::vector<std::unique_ptr<DeferredSelect>> arms_;
};

// `query` as a DeferredSetOperation, or null where it is none that can be
// typed column by column: a set operation of SELECTs that deferrable()
// accepts, of one width, through parentheses and bare subqueries alone,
// aligned by position and with no WITH of its own, no deeper than its
// facts are read (walk_set_operation).
std::unique_ptr<DeferredSetOperation> deferred_set_operation(Expression& query, const SchemaLookup* base,
                                                             const SchemaLookup* outer, DialectType dialect);

// A WITH list longer than this is typed whole: each CTE typed on demand is
// a level of its own that every table looked up past it walks.
constexpr std::size_t kMostDeferredCtes = 16;

// register_ctes for AnnotationReach::Demanded: each CTE is registered in a
// level of its own over the ones before it, all its body sees however late
// its columns are typed. The last level, or `base` for no CTE.
const SchemaLookup* register_ctes_demanded(ast::With& with, const SchemaLookup* base, DialectType dialect,
                                           const SchemaLookup* outer, SchemaLevels& levels, DeferredSelects& deferred) {
  if (with.ctes.size() > kMostDeferredCtes) {
    ScopeSchema& ctes = *levels.emplace_back(std::make_unique<ScopeSchema>(base, nullptr, dialect));
    register_ctes(with, ctes, dialect, outer, AnnotationReach::Demanded);
    return &ctes;
  }
  const SchemaLookup* seen = base;
  for (ast::Cte& cte : with.ctes) {
    ScopeSchema& level = *levels.emplace_back(std::make_unique<ScopeSchema>(seen, nullptr, dialect));
    Expression* select = select_read_in_place(cte.this_);
    if (select != nullptr && deferrable(select->as<ast::Select>())) {
      auto query = std::make_unique<DeferredSelect>(select->as<ast::Select>(), seen, outer, dialect);
      query->register_in(level, render_identifier(cte.alias), cte.columns);
      deferred.push_back(std::move(query));
    } else if (auto set_operation = unwrap_annotated(cte.this_).is(K::Select) || cte_reads_itself(with, cte, dialect)
                                        ? nullptr
                                        : deferred_set_operation(cte.this_, seen, outer, dialect)) {
      set_operation->register_in(level, render_identifier(cte.alias), cte.columns);
      deferred.push_back(std::move(set_operation));
    } else {
      register_cte(with, cte, level, dialect, outer, AnnotationReach::Demanded);
    }
    seen = &level;
  }
  return seen;
}

// The columns a JSON_TABLE declares, typed as declared (the type text read
// as the dialect reads a type); a FOR ORDINALITY counter is a BIGINT.
Columns json_table_typed_columns(const ast::JSONTable& jt, DialectType dialect) {
  Columns out;
  std::optional<Dialect> handle;
  for (const JsonTableColumn& c : json_table_declared_columns(jt)) {
    T type(Tag::Unknown);
    if (c.ordinality) {
      type = T(T::BigInt{});
    } else if (c.type_text != nullptr && !c.type_text->empty()) {
      if (!handle) handle.emplace(dialect_from_type(dialect == kNoDialect ? DialectType::Generic : dialect));
      auto node = parse_data_type_guarded(*handle, *c.type_text, std::nullopt);
      if (node.ok())
        if (const auto* t = node->get_if<T>()) type = *t;
    }
    out.push_back(OutputColumn{render_identifier(*c.name), std::move(type)});
  }
  return out;
}

T element_of(const Expression& e) {
  if (const T* t = ast::inferred_type_of(e); t && t->tag() == Tag::Array) return t->get_if<T::Array>()->element_type;
  return T(Tag::Unknown);
}

// The typed columns of the join in parentheses `jt`, read from its
// relations as `sources` registered them, in the order the join gives
// them: a USING or NATURAL join's merged columns first, once each (typed
// as the COALESCE of its sides' columns the merged one stands for), then
// the others of its left side and of its right. False where the columns of
// a relation are not known.
bool joined_typed_columns(const ast::JoinedTable& jt, const ScopeSchema& sources, DialectType dialect, Typed& out);

// The typed columns of one relation of a join (or of a FROM clause), as
// `sources` registered them; false where they are not known.
bool relation_typed_columns(const Expression& raw, const ScopeSchema& sources, DialectType dialect, Typed& columns) {
  const Expression& item = strip_paren_annotated(raw);
  // A join inside, under an alias or not, and a derived SELECT listing no
  // star give their columns by position: registered by name, two columns
  // of one name would be read as one.
  if (const auto* inner = item.get_if<ast::JoinedTable>(); inner != nullptr || aliased_joined_table(item) != nullptr) {
    if (inner == nullptr) inner = aliased_joined_table(item);
    if (!vantrel::with_stack_growth([&] { return joined_typed_columns(*inner, sources, dialect, columns); }))
      return false;
    if (const auto* a = item.get_if<ast::Alias>())
      for (std::size_t i = 0; i < columns.size() && i < a->column_aliases.size(); ++i)
        columns[i].first = sources.column_key(render_identifier(a->column_aliases[i]));
    return true;
  }
  const ast::Identifier* name = nullptr;
  const Expression* query = nullptr;
  const std::vector<ast::Identifier>* renamed = nullptr;
  if (const auto* t = item.get_if<ast::TableRef>()) {
    // Read where the table is, not by the name it has here: an item
    // outside the join may have taken that name.
    std::string path_storage;
    columns = sources.keyed_columns(table_lookup_view(item, dialect, path_storage), true);
    for (std::size_t i = 0; i < columns.size() && i < t->column_aliases.size(); ++i)
      columns[i].first = sources.column_key(render_identifier(t->column_aliases[i]));
    return !columns.empty();
  }
  if (const auto* sq = item.get_if<ast::Subquery>()) {
    if (sq->alias) name = &*sq->alias;
    query = &sq->this_;
    renamed = &sq->column_aliases;
  } else if (const auto* a = item.get_if<ast::Alias>()) {
    name = &a->alias;
    const Expression& inner = strip_paren(a->this_);
    if (inner.is(K::Subquery)) query = &inner.as<ast::Subquery>().this_;
    else if (is_query(inner)) query = &inner;
    renamed = &a->column_aliases;
  } else if (std::vector<RowsFromColumn> layout; call_definition_layout(item, layout)) {
    for (const RowsFromColumn& c : layout)
      columns.emplace_back(sources.column_key(render_identifier(*c.name)), *c.declared);
    return !columns.empty();
  }
  if (name == nullptr) return false;
  if (const Expression* select = query != nullptr ? select_read_in_place(*query) : nullptr)
    columns = select_keyed_columns(sources, select->as<ast::Select>(), *renamed, dialect);
  else
    columns = sources.keyed_columns(render_identifier(*name));
  return !columns.empty();
}

// The typed columns `out` of the relations before `joins` followed by
// those the joins add, merged as joined_typed_columns merges them.
bool joins_typed_columns(const std::vector<ast::Join>& joins, const ScopeSchema& sources, DialectType dialect,
                         Typed& out) {
  auto find = [](Typed& list, const std::string& key) -> const T* {
    for (const auto& [name, type] : list)
      if (name == key) return &type;
    return nullptr;
  };
  for (const auto& j : joins) {
    Typed right;
    if (!relation_typed_columns(j.this_, sources, dialect, right)) return false;
    std::vector<std::string> merged;
    if (!j.using_.empty()) {
      for (const auto& id : j.using_) merged.push_back(sources.column_key(render_identifier(id)));
    } else if (ast::is_natural_join(j.kind)) {
      for (const auto& c : out)
        if (find(right, c.first) != nullptr) merged.push_back(c.first);
    }
    if (merged.empty()) {
      for (auto& c : right) out.push_back(std::move(c));
      continue;
    }
    Typed next;
    for (const auto& m : merged) {
      TypeResult type;
      for (const T* side_type : {find(out, m), find(right, m)})
        if (side_type != nullptr) type = coalesce_step(dialect, type, *side_type);
      next.emplace_back(m, type ? std::move(*type) : T(Tag::Unknown));
    }
    for (Typed* list : {&out, &right})
      for (auto& c : *list)
        if (std::find(merged.begin(), merged.end(), c.first) == merged.end()) next.push_back(std::move(c));
    out = std::move(next);
  }
  return true;
}

bool joined_typed_columns(const ast::JoinedTable& jt, const ScopeSchema& sources, DialectType dialect, Typed& out) {
  return relation_typed_columns(jt.left, sources, dialect, out) && joins_typed_columns(jt.joins, sources, dialect, out);
}

// Registers under `alias` the columns of a join in parentheses: a name two
// of them have is ambiguous read through the alias, and typed by none.
void add_joined_table(ScopeSchema& sources, std::string_view alias, Typed columns) {
  for (std::size_t i = 1; i < columns.size(); ++i)
    for (std::size_t k = 0; k < i; ++k)
      if (columns[k].first == columns[i].first) columns[k].second = columns[i].second = T(Tag::Unknown);
  sources.add_keyed_table(alias, std::move(columns));
}

// `deferred`: where the derived tables whose columns are typed only when
// looked up are kept, or null where every one is typed here.
void register_source(Expression& raw, ScopeSchema& sources, DialectType dialect, const SchemaLookup* outer,
                     TypeAnnotator& plain, AnnotationReach reach, DeferredSelects* deferred = nullptr) {
  Expression& item = strip_paren_annotated(raw);
  switch (item.kind()) {
    case K::Table: {
      const auto& t = item.as<ast::TableRef>();
      // The path and a plain name are read in place; only a longer path or
      // a quoted name is written out.
      std::string path_storage, name_storage;
      const std::string_view path = table_lookup_view(item, dialect, path_storage);
      const ast::Identifier& named = t.alias ? *t.alias : t.name;
      const std::string_view name =
          named.quoted ? std::string_view(name_storage = render_identifier(named)) : std::string_view(named.name);
      // A table read under its own column names is read from the schema in
      // place rather than copied into this level's. A table's name is a CTE
      // or the schema's, never another item of this level that took it.
      if (t.column_aliases.empty() && sources.add_table_view(name, path, true)) return;
      // The table's columns come keyed: folded once more, a quoted name's
      // kept case would be lost. Only the names of the alias list are folded.
      Typed columns = sources.keyed_columns(path, true);
      for (std::size_t i = 0; i < columns.size() && i < t.column_aliases.size(); ++i)
        columns[i].first = sources.column_key(render_identifier(t.column_aliases[i]));
      sources.add_keyed_table(name, std::move(columns));
      return;
    }
    case K::Subquery:
    case K::Alias: {
      Expression* query = nullptr;
      const std::optional<ast::Identifier>* alias = nullptr;
      const std::vector<ast::Identifier>* column_aliases = nullptr;
      bool lateral = false;
      std::optional<ast::Identifier> alias_of_alias;
      if (item.is(K::Subquery)) {
        auto& sq = item.as<ast::Subquery>();
        query = &sq.this_;
        alias = &sq.alias;
        column_aliases = &sq.column_aliases;
        lateral = sq.lateral;
      } else {
        auto& a = item.as<ast::Alias>();
        Expression& inner = strip_paren(a.this_);
        alias_of_alias = a.alias;
        alias = &alias_of_alias;
        column_aliases = &a.column_aliases;
        if (inner.is(K::Subquery)) {
          query = &inner.as<ast::Subquery>().this_;
        } else if (is_query(inner)) {
          query = &inner;
        } else if (const auto* jt = strip_paren_annotated(a.this_).get_if<ast::JoinedTable>()) {
          // A join in parentheses whose alias lists its columns' names.
          register_source(a.this_, sources, dialect, outer, plain, reach);
          Typed columns;
          if (joined_typed_columns(*jt, sources, dialect, columns)) {
            for (std::size_t i = 0; i < columns.size() && i < a.column_aliases.size(); ++i)
              columns[i].first = sources.column_key(render_identifier(a.column_aliases[i]));
            add_joined_table(sources, render_identifier(a.alias), std::move(columns));
          }
          return;
        } else {
          annotate_subtree(plain, a.this_);
          if (inner.is(K::JSONTable)) {
            sources.add_table(render_identifier(a.alias),
                              named_columns(json_table_typed_columns(inner.as<ast::JSONTable>(), dialect),
                                            a.column_aliases));
            return;
          }
          if (inner.is(K::Unnest)) {
            const auto& u = inner.as<ast::UnnestFunc>();
            Typed columns;
            std::vector<const Expression*> args{&u.this_};
            for (const auto& e : u.expressions) args.push_back(&e);
            for (std::size_t i = 0; i < args.size(); ++i)
              columns.emplace_back(render_identifier(i < a.column_aliases.size() ? a.column_aliases[i] : a.alias),
                                   element_of(*args[i]));
            // The ordinality column takes the alias list's name after the
            // elements' when the list has one.
            if (u.with_ordinality || u.offset_alias) {
              const std::size_t at = args.size();
              std::string name = at < a.column_aliases.size() ? render_identifier(a.column_aliases[at]) : "ordinality";
              columns.emplace_back(std::move(name), T(T::BigInt{}));
            }
            sources.add_table(render_identifier(a.alias), std::move(columns));
          }
          return;
        }
      }
      if (deferred != nullptr && !lateral) {
        Expression* select = select_read_in_place(*query);
        if (select != nullptr && deferrable(select->as<ast::Select>())) {
          // Nothing reads the columns of a derived table without a name.
          if (!*alias) return;
          auto derived = std::make_unique<DeferredSelect>(select->as<ast::Select>(), plain.nested_schema, outer, dialect);
          derived->register_in(sources, render_identifier(**alias), *column_aliases);
          deferred->push_back(std::move(derived));
          return;
        }
        if (*alias && select == nullptr)
          if (auto derived = deferred_set_operation(*query, plain.nested_schema, outer, dialect)) {
            derived->register_in(sources, render_identifier(**alias), *column_aliases);
            deferred->push_back(std::move(derived));
            return;
          }
      }
      std::optional<ScopeSchema> lateral_copy;
      if (lateral) lateral_copy.emplace(sources);
      // The derived table sees what the query level sees beneath its own
      // sources: the CTEs and the caller's schema. A SELECT (most derived
      // tables) has its columns read from it as they are registered, and
      // none are built for a derived table without a name.
      const SchemaLookup* sees = lateral ? &*lateral_copy : outer;
      if (Expression* select = select_read_in_place(*query); select != nullptr || !*alias) {
        (void)annotate_query_types(select != nullptr ? *select : *query, plain.nested_schema, dialect, sees, false,
                                   reach);
        if (*alias)
          add_select_table(sources, render_identifier(**alias), select->as<ast::Select>(), *column_aliases, dialect);
        return;
      }
      Columns columns = annotate_query_types(*query, plain.nested_schema, dialect, sees, true, reach);
      sources.add_table(render_identifier(**alias),
                        named_query_columns(sources, std::move(columns), *column_aliases, dialect));
      return;
    }
    case K::Values: {
      // A VALUES list under an alias of its own (FROM VALUES ... AS v(x)).
      annotate_subtree(plain, item);
      const auto& v = item.as<ast::Values>();
      if (v.alias)
        sources.add_table(render_identifier(*v.alias),
                          named_columns(set_operation_column_types(item, dialect), v.column_aliases));
      return;
    }
    case K::Unnest: {
      annotate_subtree(plain, item);
      const auto& u = item.as<ast::UnnestFunc>();
      if (u.alias) {
        Typed columns{{render_identifier(*u.alias), element_of(u.this_)}};
        // WITH OFFSET AS name: the offset is a column of the same source.
        if (u.offset_alias) columns.emplace_back(render_identifier(*u.offset_alias), T(T::BigInt{}));
        sources.add_table(render_identifier(*u.alias), std::move(columns));
      }
      return;
    }
    case K::RowsFrom: {
      annotate_subtree(plain, item);
      const auto& rf = item.as<ast::RowsFrom>();
      const ast::TableAlias* alias = rows_from_alias(rf);
      // Named by its alias, else by its first call's function.
      const bool named = alias != nullptr && alias->this_ && alias->this_->is(K::Identifier);
      std::string name = named ? render_identifier(alias->this_->as<ast::Identifier>()) : rows_from_source_name(rf);
      std::vector<RowsFromColumn> layout;
      if (name.empty() || !rows_from_layout(rf, layout)) return;
      // A definition's type is the column's; a call's own column has the
      // call's type, the ordinality column a BIGINT's.
      Typed columns;
      for (const RowsFromColumn& c : layout) {
        T type = c.declared != nullptr ? *c.declared
                 : c.call == nullptr   ? T(T::BigInt{})
                                       : output_type(*c.call, dialect);
        columns.emplace_back(c.name != nullptr ? render_identifier(*c.name) : c.plain_name, std::move(type));
      }
      sources.add_table(name, std::move(columns));
      return;
    }
    case K::Tuple: {
      // A call whose alias defines its columns: each typed as declared.
      annotate_subtree(plain, item);
      std::vector<RowsFromColumn> layout;
      if (!call_definition_layout(item, layout)) return;
      Typed columns;
      for (const RowsFromColumn& c : layout) columns.emplace_back(render_identifier(*c.name), *c.declared);
      sources.add_table(render_identifier(call_definition_alias(item)->this_->as<ast::Identifier>()),
                        std::move(columns));
      return;
    }
    case K::JoinedTable: {
      // A join in parentheses: its relations are the level's sources; its
      // conditions are typed with the level's other clauses.
      auto& jt = item.as<ast::JoinedTable>();
      register_source(jt.left, sources, dialect, outer, plain, reach);
      for (auto& j : jt.joins) register_source(j.this_, sources, dialect, outer, plain, reach);
      // Under an alias the SELECT reads the join's columns by it.
      Typed columns;
      if (jt.alias && joined_typed_columns(jt, sources, dialect, columns))
        add_joined_table(sources, render_identifier(*jt.alias), std::move(columns));
      return;
    }
    default:
      annotate_subtree(plain, item);
      return;
  }
}

// The conditions of the joins in parentheses under `item`, innermost first.
void annotate_joined_conditions(TypeAnnotator& annotator, Expression& item) {
  auto* jt = strip_paren_annotated(item).get_if<ast::JoinedTable>();
  if (jt == nullptr) return;
  annotate_joined_conditions(annotator, jt->left);
  for (auto& j : jt->joins) {
    annotate_joined_conditions(annotator, j.this_);
    if (j.on) annotate_subtree(annotator, *j.on);
    if (j.match_condition) annotate_subtree(annotator, *j.match_condition);
  }
}

// The output columns of `s` with its stars over joins in parentheses under
// aliases in their columns, typed by the relations behind the alias: the
// qualification keeps such a star where a name repeats among the columns
// (no list of columns could name them through the alias), as the join
// without the alias would list them. An unqualified star is so only over
// one such join alone; any other star stays one column.
Columns select_output_over_joins(const ast::Select& s, const ScopeSchema& sources, DialectType dialect) {
  Columns out = select_output(s, dialect);
  if (std::none_of(s.expressions.begin(), s.expressions.end(), [](const Expression& p) { return ast::is_star_item(p); }))
    return out;
  std::vector<const Expression*> items;
  if (s.from)
    for (const auto& item : s.from->expressions) items.push_back(&item);
  for (const auto& j : s.joins) items.push_back(&j.this_);
  // The join an item of the FROM clause is under an alias, with that alias.
  auto aliased = [](const Expression& item, const ast::Identifier*& alias,
                    const std::vector<ast::Identifier>*& names) -> const ast::JoinedTable* {
    const ast::JoinedTable* jt = aliased_joined_table(item);
    if (jt == nullptr) return nullptr;
    const Expression& bare = strip_paren_annotated(item);
    if (const auto* a = bare.get_if<ast::Alias>()) {
      alias = &a->alias;
      names = &a->column_aliases;
    } else {
      alias = &*jt->alias;
    }
    return jt;
  };
  // Semi and anti joins hide one side's columns, and a lateral view adds
  // ones: neither is read here.
  const bool has_aliased_join =
      s.from && s.lateral_views.empty() &&
      std::none_of(s.joins.begin(), s.joins.end(), [](const ast::Join& j) { return ast::is_semi_or_anti_join(j.kind); }) &&
      std::any_of(items.begin(), items.end(), [](const Expression* item) { return aliased_joined_table(*item) != nullptr; });
  Columns expanded;
  for (std::size_t i = 0; i < s.expressions.size(); ++i) {
    const Expression& p = unwrap_annotated(s.expressions[i]);
    const ast::Identifier* qualifier = nullptr;
    if (p.is(K::Star) && p.as<ast::Star>().table) qualifier = &*p.as<ast::Star>().table;
    if (p.is(K::Column) && p.as<ast::Column>().table) qualifier = &*p.as<ast::Column>().table;
    const ast::JoinedTable* jt = nullptr;
    const std::vector<ast::Identifier>* names = nullptr;
    // The FROM item each column comes from: a qualified name in the star's
    // lists edits only the columns of the item it names.
    std::vector<const Expression*> from_item;
    const Expression* jt_item = nullptr;
    if (ast::is_star_item(p) && (qualifier != nullptr || items.size() == 1))
      for (const Expression* item : items) {
        const ast::Identifier* alias = nullptr;
        const std::vector<ast::Identifier>* listed = nullptr;
        const ast::JoinedTable* found = aliased(*item, alias, listed);
        if (found == nullptr || (qualifier != nullptr && identifier_match_key(*alias, dialect, true) !=
                                                             identifier_match_key(*qualifier, dialect, true)))
          continue;
        jt = found;
        names = listed;
        jt_item = item;
        break;
      }
    Typed columns;
    bool typed = jt != nullptr && joined_typed_columns(*jt, sources, dialect, columns);
    if (typed) from_item.assign(columns.size(), jt_item);
    StarModifiers mods(p, dialect);
    // A lone star over several items beside such a join: their columns in
    // the order of the FROM clause, where every item's are known.
    if (jt == nullptr && ast::is_star_item(p) && qualifier == nullptr && items.size() > 1 && has_aliased_join) {
      typed = true;
      for (const auto& item : s.from->expressions) {
        Typed part;
        if (!relation_typed_columns(item, sources, dialect, part)) {
          typed = false;
          break;
        }
        for (auto& c : part) columns.push_back(std::move(c));
        from_item.resize(columns.size(), &item);
      }
      typed = typed && joins_typed_columns(s.joins, sources, dialect, columns);
      // A merging join's columns come from either side: where the lists
      // could name one, the star is left untyped.
      if (mods.any() && std::any_of(s.joins.begin(), s.joins.end(), merges_columns)) typed = false;
      for (const auto& j : s.joins) {
        if (from_item.size() >= columns.size()) break;
        Typed part;
        if (relation_typed_columns(j.this_, sources, dialect, part))
          from_item.resize(std::min(columns.size(), from_item.size() + part.size()), &j.this_);
      }
    }
    if (!typed) {
      expanded.push_back(std::move(out[i]));
      continue;
    }
    // The star's EXCLUDE, REPLACE and RENAME lists edit its columns as they
    // do a star over one table; a name no column has leaves it untyped.
    Columns edited;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const bool listed = names != nullptr && c < names->size();
      std::string name = listed ? render_identifier((*names)[c]) : columns[c].first;
      T type = std::move(columns[c].second);
      if (mods.any()) {
        const std::string key = listed ? sources.column_key(name) : columns[c].first;
        const StarModifiers::Edit e =
            c < from_item.size() ? mods.edit_of_item(key, *from_item[c]) : mods.edit(key);
        if (e.excluded) continue;
        if (e.replacement != nullptr) type = output_type(*e.replacement, dialect);
        if (e.new_name != nullptr) name = render_identifier(*e.new_name);
      }
      edited.push_back(OutputColumn{std::move(name), std::move(type)});
    }
    if (mods.any() && !mods.settled()) {
      expanded.push_back(std::move(out[i]));
      continue;
    }
    for (auto& c : edited) expanded.push_back(std::move(c));
  }
  return expanded;
}

// The output columns are built only when `wanted`: a set operation's arms
// are typed for their trees, and the operation reads their columns itself.
// Registers the FROM items and joins of SELECT `s` in `sources`, the level's
// schema over `named`, typed by `annotator` (set up to read `named` for
// nested queries); after them the level no longer reads the enclosing
// schema. The eager typing and the typing on demand set a level up alike.
// `ends`, when given: the count of `sources`' tables after each FROM item,
// then after each join.
void register_level_sources(ast::Select& s, const SchemaLookup* named, ScopeSchema& sources, TypeAnnotator& annotator,
                            DialectType dialect, const SchemaLookup* outer, AnnotationReach reach,
                            DeferredSelects* defer, std::vector<std::size_t>* ends = nullptr) {
  sources.reserve_tables((s.from ? s.from->expressions.size() : 0) + s.joins.size());
  annotator.nested_schema = named;
  annotator.reach = reach;
  if (s.from)
    for (auto& item : s.from->expressions) {
      register_source(item, sources, dialect, outer, annotator, reach, defer);
      if (ends != nullptr) [[unlikely]]
        ends->push_back(sources.local_table_count());
    }
  for (auto& join : s.joins) {
    register_source(join.this_, sources, dialect, outer, annotator, reach, defer);
    if (ends != nullptr) [[unlikely]]
      ends->push_back(sources.local_table_count());
  }
  sources.use_enclosing = false;
}

// A level whose semi or anti joins hide a side (semi_join_hides_joined_item,
// semi_join_hides_left_side): its clauses read the level's schema with the
// tables the hidden items registered left without columns, which only the
// conditions reading them see whole. A name of theirs resolves to nothing
// there, and gets no type.
struct HidingLevel {
  HidingLevel(const ScopeSchema& level, const std::vector<bool>& hidden, const TypeAnnotator& whole,
              DialectType dialect);
  ScopeSchema sources;
  TypeAnnotator annotator;
};

HidingLevel::HidingLevel(const ScopeSchema& level, const std::vector<bool>& hidden, const TypeAnnotator& whole,
                         DialectType dialect)
    : sources(level), annotator(&sources, dialect) {
  sources.empty_local_tables(hidden);
  annotator.nested_schema = whole.nested_schema;
  annotator.reach = whole.reach;
}

// The places of the tables that the items a semi or anti join of `s`
// hides registered in `sources` (register_level_sources, with `ends`).
std::vector<bool> hidden_tables(const ast::Select& s, const ScopeSchema& sources,
                                const std::vector<std::size_t>& ends) {
  const std::size_t from_items = s.from ? s.from->expressions.size() : 0;
  const std::size_t visible_from = ast::joins_visible_from(s.joins);
  std::vector<bool> hidden(sources.local_table_count(), false);
  std::size_t begin = 0;
  for (std::size_t k = 0; k < ends.size(); ++k) {
    const bool hides =
        k < from_items ? visible_from != 0 : !ast::joined_item_visible(s.joins, k - from_items, visible_from);
    for (std::size_t place = begin; hides && place < ends[k]; ++place) hidden[place] = true;
    begin = ends[k];
  }
  return hidden;
}

// Types the clauses of SELECT `s`, its sources registered in `sources`
// and typed by `annotator`; with `hiding`, each clause outside the
// conditions reading the hidden side by its view.
[[gnu::always_inline]] inline Columns annotate_level_clauses(ast::Select& s, const ScopeSchema& sources,
                                                             TypeAnnotator& annotator, HidingLevel* hiding,
                                                             DialectType dialect, bool wanted,
                                                             AnnotationReach reach) {
  const bool projections_only = reach != AnnotationReach::Whole;
  TypeAnnotator& clauses = hiding != nullptr ? hiding->annotator : annotator;
  for (auto& p : s.expressions) {
    if (reach == AnnotationReach::Items || reach == AnnotationReach::Demanded) annotate_item_type(clauses, p);
    else annotate_subtree(clauses, p);
  }
  // No output column reads the types of the other clauses.
  if (projections_only) return wanted ? select_output_over_joins(s, sources, dialect) : Columns();
  if (s.prewhere) annotate_subtree(clauses, *s.prewhere);
  if (s.qualify) annotate_subtree(clauses, s.qualify->this_);
  if (s.where_clause) annotate_subtree(clauses, s.where_clause->this_);
  if (s.having) annotate_subtree(clauses, s.having->this_);
  if (s.group_by)
    for (auto& g : s.group_by->expressions) annotate_subtree(clauses, g);
  if (s.order_by)
    for (auto& o : s.order_by->expressions) annotate_subtree(clauses, o.this_);
  if (s.from)
    for (auto& item : s.from->expressions) annotate_joined_conditions(annotator, item);
  const std::size_t visible_from = hiding != nullptr ? ast::joins_visible_from(s.joins) : 0;
  for (std::size_t i = 0; i < s.joins.size(); ++i) {
    auto& j = s.joins[i];
    annotate_joined_conditions(annotator, j.this_);
    TypeAnnotator& condition =
        hiding != nullptr && !condition_reads_semi_joined(s.joins, i, visible_from) ? hiding->annotator : annotator;
    if (j.on) annotate_subtree(condition, *j.on);
    if (j.match_condition) annotate_subtree(condition, *j.match_condition);
  }
  return wanted ? select_output_over_joins(s, sources, dialect) : Columns();
}

// annotate_select past its schemas' set-up, for a SELECT whose semi or
// anti joins hide a side.
[[gnu::cold, gnu::noinline]] Columns annotate_hiding_select(ast::Select& s, const SchemaLookup* named,
                                                           ScopeSchema& sources, TypeAnnotator& annotator,
                                                           DialectType dialect, const SchemaLookup* outer,
                                                           bool wanted, AnnotationReach reach,
                                                           DeferredSelects* defer) {
  std::vector<std::size_t> ends;
  register_level_sources(s, named, sources, annotator, dialect, outer, reach, defer, &ends);
  HidingLevel hiding(sources, hidden_tables(s, sources, ends), annotator, dialect);
  return annotate_level_clauses(s, sources, annotator, &hiding, dialect, wanted, reach);
}

Columns annotate_select(Expression& node, const SchemaLookup* base, DialectType dialect, const SchemaLookup* outer,
                        bool wanted, AnnotationReach reach) {
  auto& s = node.as<ast::Select>();
  // The queries whose columns this level types only when they are looked
  // up, outliving its schemas. A level listing a star over an aliased join
  // types its sources whole (star_over_aliased_join).
  DeferredSelects deferred;
  SchemaLevels cte_levels;
  DeferredSelects* defer = reach == AnnotationReach::Demanded && !star_over_aliased_join(s) ? &deferred : nullptr;
  // A level without a WITH names no table of its own: its sources read the
  // enclosing schema directly, a level fewer for every name looked up.
  std::optional<ScopeSchema> ctes;
  const SchemaLookup* named = base;
  if (s.with && defer != nullptr) {
    named = register_ctes_demanded(*s.with, base, dialect, outer, cte_levels, deferred);
  } else if (s.with) {
    register_ctes(*s.with, ctes.emplace(base, nullptr, dialect), dialect, outer, reach);
    named = &*ctes;
  }
  ScopeSchema sources(named, outer, dialect);
  // One annotator types the sources and then the clauses: it reads the
  // same schema, which only switches its fallback in between, and it
  // forgets every type once each subtree is written.
  TypeAnnotator annotator(&sources, dialect);
  if (has_semi_joined_source(s)) [[unlikely]]
    return annotate_hiding_select(s, named, sources, annotator, dialect, outer, wanted, reach, defer);
  register_level_sources(s, named, sources, annotator, dialect, outer, reach, defer);
  return annotate_level_clauses(s, sources, annotator, nullptr, dialect, wanted, reach);
}

Columns annotate_dml(Expression& node, const SchemaLookup* base, DialectType dialect, const SchemaLookup* outer) {
  auto view = dml_as_select(node);
  ScopeSchema ctes(base, nullptr, dialect);
  ScopeSchema sources(&ctes, outer, dialect);
  TypeAnnotator annotator(&sources, dialect);
  annotator.nested_schema = &ctes;
  if (view) {
    auto& s = view->as<ast::Select>();
    if (s.with) register_ctes(*s.with, ctes, dialect, outer, AnnotationReach::Whole);
    if (s.from)
      for (auto& item : s.from->expressions)
        register_source(item, sources, dialect, outer, annotator, AnnotationReach::Whole);
    for (auto& join : s.joins) register_source(join.this_, sources, dialect, outer, annotator, AnnotationReach::Whole);
  }
  sources.use_enclosing = false;
  auto visit = [&](Expression& child) { annotate_subtree(annotator, child); };
  for_each_child(node, visit);
  return {};
}

Columns annotate_query_here(Expression& raw, const SchemaLookup* base, DialectType dialect, const SchemaLookup* outer,
                            bool wanted, AnnotationReach reach) {
  Expression* q = &raw;
  while (q->is(K::Cte) || q->is(K::Paren) || q->is(K::Annotated)) {
    // A comment kept around the query changes none of its columns.
    if (q->is(K::Annotated)) {
      q = &q->as<ast::Annotated>().this_;
      continue;
    }
    q = q->is(K::Cte) ? &q->as<ast::Cte>().this_ : &q->as<ast::Paren>().this_;
    wanted = true;
  }
  switch (q->kind()) {
    case K::Select:
      return annotate_select(*q, base, dialect, outer, wanted, reach);
    case K::Union:
    case K::Intersect:
    case K::Except: {
      MutableSetOperation op = set_operation_fields(*q);
      DeferredSelects deferred;
      SchemaLevels cte_levels;
      std::optional<ScopeSchema> ctes;
      const SchemaLookup* named = base;
      if (*op.with && reach == AnnotationReach::Demanded) {
        named = register_ctes_demanded(**op.with, base, dialect, outer, cte_levels, deferred);
      } else if (*op.with) {
        register_ctes(**op.with, ctes.emplace(base, nullptr, dialect), dialect, outer, reach);
        named = &*ctes;
      }
      annotate_query_types(*op.left, named, dialect, outer, false, reach);
      annotate_query_types(*op.right, named, dialect, outer, false, reach);
      return wanted ? set_operation_column_types(*q, dialect) : Columns();
    }
    case K::Subquery: {
      Columns columns = annotate_query_types(q->as<ast::Subquery>().this_, base, dialect, outer, true, reach);
      if (!columns.empty()) ast::set_inferred_type(*q, columns.front().type);
      return columns;
    }
    case K::Values: {
      // The rows' values are typed first: their columns combine those types.
      TypeAnnotator annotator(base, dialect);
      annotator.reach = reach;
      annotate_subtree(annotator, *q);
      return wanted ? set_operation_column_types(*q, dialect) : Columns();
    }
    case K::Insert:
    case K::Update:
    case K::Delete:
    case K::Merge:
      return annotate_dml(*q, base, dialect, outer);
    default: {
      TypeAnnotator annotator(base, dialect);
      annotator.reach = reach;
      annotate_subtree(annotator, *q);
      return {};
    }
  }
}

// ---- Set-operation column types ---------------------------------------------

// The facts of a query are read no deeper than this (query_facts), in
// levels: each parenthesis, subquery, CTE or comment around a query and each
// arm of a set operation lies a level below what holds it. A set operation
// typed column by column keeps to it too (walk_set_operation), so that each
// column reads what the whole operation's facts read.
constexpr unsigned kMostFactDepth = 128;

struct Fact {
  std::string name;
  // Typed, NullLiteral, StringLiteral (the text), Unresolved.
  enum class Kind : std::uint8_t { Typed, Null, String, Unresolved } kind = Kind::Unresolved;
  T type{Tag::Unknown};
  std::string text;
};

bool decimal_literal_dialect(DialectType d) {
  using D = DialectType;
  switch (d) {
    case D::PostgreSQL: case D::MySQL: case D::Trino: case D::Presto: case D::TSQL: case D::Athena:
    case D::Materialize: case D::RisingWave: case D::SingleStore: case D::CockroachDB: case D::TiDB:
    case D::Dune: case D::Fabric:
      return true;
    default:
      return false;
  }
}

bool postgres_like(DialectType d) {
  return d == DialectType::PostgreSQL || d == DialectType::Materialize || d == DialectType::RisingWave ||
         d == DialectType::CockroachDB;
}

// The name projection_fact gives the column of item `p`.
std::string fact_name(const Expression& p) {
  const Expression& named = unwrap_annotated(p);
  if (named.is(K::Identifier)) return render_identifier(named.as<ast::Identifier>());
  if (named.is(K::Column)) return render_identifier(named.as<ast::Column>().name);
  if (named.is(K::Alias)) return render_identifier(named.as<ast::Alias>().alias);
  if (named.is(K::Star)) return "*";
  return std::string();
}

// Fills `f`, a fresh fact, with what projection item `p` says of its column;
// its name only when `with_name` (a star is named "*" always).
void projection_fact(Fact& f, const Expression& p, DialectType d, bool with_name) {
  const Expression* named = &unwrap_annotated(p);
  if (with_name || named->is(K::Star)) f.name = fact_name(p);
  const Expression* before = named->is(K::Alias) ? &named->as<ast::Alias>().this_ : named;
  const Expression* e = &ast::strip_paren_annotated(*before);
  auto typed = [&](const T& t) {
    f.kind = Fact::Kind::Typed;
    f.type = normalize_type_for_dialect(t, d);
  };
  if (e->is(K::Null)) {
    f.kind = Fact::Kind::Null;
    return;
  }
  if (e->is(K::Literal)) {
    const auto& lit = e->as<ast::Literal>();
    std::string_view text = ast::literal_text(lit);
    if (lit.tag() == ast::Literal::Tag::String) {
      f.kind = Fact::Kind::String;
      f.text = std::string(text);
      return;
    }
    if (lit.tag() == ast::Literal::Tag::Number && decimal_literal_dialect(d) &&
        text.find('.') != std::string_view::npos && text.find_first_of("eE") == std::string_view::npos) {
      while (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
      std::uint32_t scale = static_cast<std::uint32_t>(text.size() - text.find('.') - 1);
      std::uint32_t digits = 0;
      for (char c : text) digits += (c >= '0' && c <= '9') ? 1 : 0;
      f.kind = Fact::Kind::Typed;
      f.type = postgres_like(d) ? T(T::Decimal{}) : T(T::Decimal{std::max(digits, 1u), scale});
      return;
    }
    if (auto t = literal_type_for(*e, d)) typed(*t);
    return;
  }
  if (e->is(K::Function) && !try_annotate_expression(*e, d)) return;
  if (e->is(K::Boolean)) {
    typed(T(Tag::Boolean));
    return;
  }
  // An alias's type is that of what it names (the item typing writes no
  // other); else the type of the item's core.
  const T* stored = named->is(K::Alias) ? stored_type(*named) : nullptr;
  if (stored == nullptr) stored = stored_type(*before);
  if (stored == nullptr) stored = stored_type(*e);
  if (stored == nullptr || contains_unknown_type(*stored)) return;
  typed(*stored);
}

bool valid_date(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  auto num = [&](std::size_t from, std::size_t len, int& out) {
    out = 0;
    for (std::size_t i = from; i < from + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i] - '0');
    }
    return true;
  };
  int y, m, day;
  if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, day)) return false;
  if (y < 1 || m < 1 || m > 12 || day < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int limit = days[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
  return day <= limit;
}

bool valid_time(std::string_view s) {
  std::string_view main = s.substr(0, s.find('.'));
  if (main.size() != 8 || main[2] != ':' || main[5] != ':') return false;
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
    if (main[i] < '0' || main[i] > '9') return false;
  int h = (main[0] - '0') * 10 + main[1] - '0', m = (main[3] - '0') * 10 + main[4] - '0',
      sec = (main[6] - '0') * 10 + main[7] - '0';
  if (h > 23 || m > 59 || sec > 59) return false;
  if (auto dot = s.find('.'); dot != std::string_view::npos) {
    std::string_view frac = s.substr(dot + 1);
    if (frac.size() > 6) return false;
    for (char c : frac)
      if (c < '0' || c > '9') return false;
  }
  return true;
}

bool literal_matches_temporal_type(std::string_view text, const T& t) {
  if (t.tag() == Tag::Date) return valid_date(text);
  if (t.tag() == Tag::Time) return valid_time(text);
  if (t.tag() != Tag::Timestamp) return false;
  while (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  std::size_t sep = text.find_first_of(" T");
  if (sep == std::string_view::npos) return false;
  return valid_date(text.substr(0, sep)) && valid_time(text.substr(sep + 1));
}

// Fills `out`, a fresh fact, with the column facts `a` and `b` of two arms
// combined.
void combine(Fact& out, const Fact& a, const Fact& b, DialectType d, unsigned depth) {
  using FK = Fact::Kind;
  out.name = a.name;
  auto typed = [&](TypeResult t) {
    if (t) {
      out.kind = FK::Typed;
      out.type = std::move(*t);
    }
  };
  if (depth > 64 || a.kind == FK::Unresolved || b.kind == FK::Unresolved) return;
  if (d == DialectType::Snowflake) {
    // Snowflake's own families decide (a string literal is a VARCHAR, NULL
    // no type at all); two NULLs stay NULL.
    if (a.kind == FK::Null && b.kind == FK::Null) {
      out.kind = FK::Null;
      return;
    }
    auto side = [](const Fact& f) -> std::optional<T> {
      if (f.kind == FK::Typed) return f.type;
      if (f.kind == FK::String) return T(T::VarChar{});
      return std::nullopt;
    };
    return typed(set_operation_result_type(side(a), side(b)));
  }
  if (a.kind == FK::Typed && b.kind == FK::Typed) return typed(common_set_operation_type(a.type, b.type, d, depth + 1));
  if ((a.kind == FK::Typed && b.kind == FK::String) || (a.kind == FK::String && b.kind == FK::Typed)) {
    const T& t = a.kind == FK::Typed ? a.type : b.type;
    const std::string& text = a.kind == FK::String ? a.text : b.text;
    if (is_string_type(t)) return typed(default_string_type(d));
    if (dialect_type_family(d) == TypeFamily::Postgres) return typed(t);
    if (d == DialectType::BigQuery && literal_matches_temporal_type(text, t)) return typed(t);
    bool string_kind = d == DialectType::BigQuery || d == DialectType::Hive || d == DialectType::Spark ||
                       d == DialectType::Databricks;
    return typed(common_set_operation_type(string_kind ? T(T::String{}) : T(T::VarChar{}), t, d, depth + 1));
  }
  if (a.kind == FK::String && b.kind == FK::String) return typed(default_string_type(d));
  if (a.kind == FK::Null && b.kind == FK::Null) {
    if (postgres_like(d)) return typed(T(Tag::Text));
    if (d == DialectType::BigQuery) return typed(normalize_type_for_dialect(T(T::BigInt{}), d));
    if (d == DialectType::DuckDB || d == DialectType::TSQL || d == DialectType::Fabric) return typed(T(T::Int{}));
    out.kind = FK::Null;
    return;
  }
  const Fact& other = a.kind == FK::Null ? b : a;
  if (d == DialectType::SQLite) return;
  if (other.kind == FK::Typed) return typed(d == DialectType::ClickHouse ? wrap_nullable(other.type) : other.type);
  return typed(default_string_type(d));
}

// The facts of the columns of query `q`, named only when `with_names`.
std::vector<Fact> query_facts(const Expression& q, DialectType d, unsigned depth, bool with_names);

std::vector<Fact> set_operation_facts(const Expression& node, DialectType d, unsigned depth, bool with_names) {
  SetOperationView op = set_operation_view(node);
  std::vector<Fact> left = query_facts(*op.left, d, depth + 1, with_names);
  auto aligned = set_operation_info(node, d);
  if (!aligned.ok()) return left;
  // The columns take the left arm's names; the right arm's are read only
  // for an output column that only the right arm feeds (aligned by name).
  std::vector<Fact> right = query_facts(*op.right, d, depth + 1, with_names && aligned->has_value());
  std::vector<Fact> out;
  out.reserve(std::max(left.size(), right.size()));
  Fact null_fact;
  null_fact.kind = Fact::Kind::Null;
  if (aligned->has_value()) {
    for (const auto& c : **aligned) {
      const Fact& l = c.left && *c.left < left.size() ? left[*c.left] : null_fact;
      const Fact& r = c.right && *c.right < right.size() ? right[*c.right] : null_fact;
      Fact& f = out.emplace_back();
      combine(f, l, r, d, 0);
      if (l.name.empty()) f.name = r.name;
    }
    return out;
  }
  bool marked = op.by_name || op.corresponding;
  bool star = false;
  for (const auto& f : left) star = star || f.name == "*";
  for (const auto& f : right) star = star || f.name == "*";
  if (marked || left.size() != right.size() || star) return left;
  for (std::size_t i = 0; i < left.size(); ++i) combine(out.emplace_back(), left[i], right[i], d, 0);
  return out;
}

// A VALUES list's columns: its rows' values combined as the arms of a
// UNION are, named as the dialect's engine names them unless its alias
// lists names. Rows
// of differing lengths give none.
std::vector<Fact> values_facts(const ast::Values& v, DialectType d, bool with_names) {
  std::vector<Fact> out;
  for (std::size_t r = 0; r < v.expressions.size(); ++r) {
    const auto& row = v.expressions[r].expressions;
    if (r == 0) {
      for (const auto& e : row) projection_fact(out.emplace_back(), e, d, false);
      continue;
    }
    if (row.size() != out.size()) return {};
    for (std::size_t i = 0; i < row.size(); ++i) {
      Fact next, both;
      projection_fact(next, row[i], d, false);
      combine(both, out[i], next, d, 0);
      out[i] = std::move(both);
    }
  }
  if (with_names)
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i].name = render_identifier(ast::values_column_name(v, i, d));
  return out;
}

std::vector<Fact> query_facts(const Expression& q, DialectType d, unsigned depth, bool with_names) {
  if (depth > kMostFactDepth) return {};
  return vantrel::with_stack_growth([&]() -> std::vector<Fact> {
    switch (q.kind()) {
      case K::Select: {
        std::vector<Fact> out;
        out.reserve(q.as<ast::Select>().expressions.size());
        for (const auto& p : q.as<ast::Select>().expressions) projection_fact(out.emplace_back(), p, d, with_names);
        return out;
      }
      case K::Subquery: {
        auto out = query_facts(q.as<ast::Subquery>().this_, d, depth + 1, with_names);
        const auto& aliases = q.as<ast::Subquery>().column_aliases;
        if (with_names)
          for (std::size_t i = 0; i < out.size() && i < aliases.size(); ++i) out[i].name = aliases[i].name;
        return out;
      }
      case K::Cte:
        return query_facts(q.as<ast::Cte>().this_, d, depth + 1, with_names);
      case K::Paren:
        return query_facts(q.as<ast::Paren>().this_, d, depth + 1, with_names);
      case K::Annotated:
        return query_facts(q.as<ast::Annotated>().this_, d, depth + 1, with_names);
      case K::Union:
      case K::Intersect:
      case K::Except:
        return set_operation_facts(q, d, depth, with_names);
      case K::Values:
        return values_facts(q.as<ast::Values>(), d, with_names);
      default:
        return {};
    }
  });
}

}  // namespace

namespace {
void annotate_subtree_here(TypeAnnotator& annotator, Expression& node);
// A level's children on the waiting list, above those still waiting: taken
// off again when the level is done, however it ends.
struct WaitingLevel {
  std::vector<Expression*>& waiting;
  std::size_t start = waiting.size();
  ~WaitingLevel() { waiting.resize(start); }
};

// The outermost typing of a subtree: the types are written into the tree
// once it is done; a walk that fails internally drops them.
struct OutermostSubtree {
  TypeAnnotator& a;
  bool done = false;
  ~OutermostSubtree() {
    a.in_subtree = false;
    if (!done) a.drop_finished();
  }
};

}  // namespace

void annotate_subtree(TypeAnnotator& annotator, Expression& node) {
  // The types are written into the tree once the outermost call is done
  // (TypeAnnotator::finish); a walk that fails internally writes none.
  if (annotator.in_subtree) return annotate_subtree_here(annotator, node);
  OutermostSubtree outermost{annotator};
  annotator.in_subtree = true;
  annotate_subtree_here(annotator, node);
  outermost.done = true;
  annotator.write_finished();
}

namespace {

// Types `node`, a query nested in an expression (bare or as a subquery), as
// a query of its own; false when it is none.
bool type_nested_query(TypeAnnotator& annotator, Expression& node) {
  if (is_query(node)) {
    Columns columns = annotate_query_types(node, annotator.nested_schema, annotator.dialect, annotator.schema, true,
                                           annotator.reach);
    annotator.remember_type(node, columns.size() == 1 ? TypeResult(std::move(columns.front().type)) : std::nullopt);
    return true;
  }
  if (!node.is(K::Subquery)) return false;
  Columns columns = annotate_query_types(node.as<ast::Subquery>().this_, annotator.nested_schema, annotator.dialect,
                                         annotator.schema, true, annotator.reach);
  auto& slot = node.as<ast::Subquery>().inferred_type;
  if (columns.size() == 1)
    slot = std::move(columns.front().type);
  else
    slot.reset();
  return true;
}

void annotate_subtree_here(TypeAnnotator& annotator, Expression& node) {
  vantrel::with_stack_growth([&] {
    if (type_nested_query(annotator, node)) {
      // A bare query's type stays in the memo; a subquery's is written below.
      if (!node.is(K::Subquery)) return;
    } else {
      // This level's children go above the ones still waiting and come back
      // off when done.
      std::vector<Expression*>& waiting = annotator.waiting_children;
      WaitingLevel level{waiting};
      subtree_children(node, waiting);
      const std::size_t end = waiting.size();
      for (std::size_t i = level.start; i < end; ++i) annotate_subtree_here(annotator, *waiting[i]);
    }
    annotator.finish(node);
  });
}

// A projection item typed for a reader of the items' types alone: the
// queries nested in it are typed as annotate_subtree types them, then the
// item and its wrappers down to its core or its alias, each written into
// the tree as annotate_subtree writes it. The other nodes are typed (in
// the memo) only where the item's type reads them: a CASE's conditions, a
// window's partition and order or the arguments of a function of fixed
// type are not.
void annotate_item_type(TypeAnnotator& annotator, Expression& item) {
  // A column or literal, bare or named (most items), holds no query.
  if (ast::childless_kind(item.kind())) return annotator.write_leaf_type(item);
  if (item.is(K::Alias) && ast::childless_kind(item.as<ast::Alias>().this_.kind()))
    return annotator.write_alias_type(item);
  std::vector<Expression*>& waiting = annotator.waiting_children;
  WaitingLevel level{waiting};
  // The same nodes annotate_subtree enters, each nested query once; a loop,
  // so that no depth of nesting recurses here. An item that holds no query
  // (most of them) has none to type: a search of every node below it, with
  // no list of them kept, tells so.
  if (contains_query(item, annotator.query_search)) waiting.push_back(&item);
  while (waiting.size() > level.start) {
    Expression& n = *waiting.back();
    waiting.pop_back();
    if (is_query_kind(n.kind()))
      type_nested_query(annotator, n);
    else if (!ast::childless_kind(n.kind()))
      // Columns and literals, most of the nodes, have no child to list.
      subtree_children(n, waiting);
  }
  // An alias holds the type of what it names: the chain ends there, and
  // the readers of a named item read the alias's type. A bare alias (most
  // named items) takes that type over from the memo.
  if (item.is(K::Alias)) return annotator.write_alias_type(item);
  for (Expression* n = &item;;) {
    waiting.push_back(n);
    if (n->is(K::Paren)) n = &n->as<ast::Paren>().this_;
    else if (n->is(K::Annotated)) n = &n->as<ast::Annotated>().this_;
    else break;
  }
  OutermostSubtree outermost{annotator};
  annotator.in_subtree = true;
  // The core first, as annotate_subtree finishes children before parents.
  for (std::size_t i = waiting.size(); i-- > level.start;) annotator.finish(*waiting[i]);
  outermost.done = true;
  annotator.write_finished();
}

void DeferredQuery::key_columns() {
  const std::size_t n = width();
  const std::vector<ast::Identifier>& names = *names_;
  columns_.reserve(n);
  bits_ = NameBits();
  // The output columns behind each place, in order: the first, and after
  // each the next sharing its key (chained only once two share one). Each
  // key goes into the map as it is made.
  first_.reserve(n);
  std::vector<std::uint32_t> last;
  for (std::size_t i = 0; i < n; ++i) {
    std::string key = key_of(i, key_dialect_, names);
    if (key.empty()) continue;
    const auto at = static_cast<std::uint32_t>(i);
    const auto [place, added] = ScopeSchema::key_column(std::move(key), T(Tag::Unknown), columns_, bits_);
    if (added) {
      first_.push_back(at);
      if (!last.empty()) last.push_back(at);
      continue;
    }
    if (last.empty()) {
      last = first_;
      next_.assign(n, kNone);
    }
    next_[last[place]] = at;
    last[place] = at;
  }
  typed_.assign(columns_.size(), 0);
}

void DeferredQuery::type_column(std::size_t place) {
  if (typed_[place]) return;
  typed_[place] = true;
  // A column read through a chain of queries types each in turn from
  // inside the lookup of the one above.
  vantrel::with_stack_growth([&] {
    // Columns sharing a key: typed as type_shared_names tells.
    std::optional<T> type;
    for (std::uint32_t i = first_[place]; i != kNone; i = next_.empty() ? kNone : next_[i]) {
      T t = output_column_type(i);
      if (!type) type = std::move(t);
      else combine_shared_name_type(*type, t, dialect_);
    }
    (columns_.begin() + static_cast<std::ptrdiff_t>(place))->second = type ? std::move(*type) : T(Tag::Unknown);
  });
}

const Expression& DeferredSelect::typed_item(std::size_t i) {
  build();
  Expression& item = s_.expressions[i];
  annotate_item_type(*annotator_, item);
  return item;
}

void DeferredSelect::build() {
  if (sources_) return;
  const SchemaLookup* named = base_;
  if (s_.with) named = register_ctes_demanded(*s_.with, base_, dialect_, outer_, ctes_, nested_);
  sources_ = std::make_unique<ScopeSchema>(named, outer_, dialect_);
  annotator_ = std::make_unique<TypeAnnotator>(sources_.get(), dialect_);
  if (!has_semi_joined_source(s_)) [[likely]] {
    register_level_sources(s_, named, *sources_, *annotator_, dialect_, outer_, AnnotationReach::Demanded, &nested_);
    return;
  }
  build_hiding(named);
}

void DeferredSelect::build_hiding(const SchemaLookup* named) {
  std::vector<std::size_t> ends;
  register_level_sources(s_, named, *sources_, *annotator_, dialect_, outer_, AnnotationReach::Demanded, &nested_,
                         &ends);
  // The items read the level as HidingLevel's clauses do; the level's
  // schemas are kept with the CTEs'.
  ScopeSchema& seen = *ctes_.emplace_back(std::make_unique<ScopeSchema>(*sources_));
  seen.empty_local_tables(hidden_tables(s_, *sources_, ends));
  auto items = std::make_unique<TypeAnnotator>(&seen, dialect_);
  items->nested_schema = annotator_->nested_schema;
  items->reach = annotator_->reach;
  annotator_ = std::move(items);
}

// Whether `q` is a subquery that stands for its query alone: no name, no
// names for its columns.
inline bool bare_subquery(const Expression& q) {
  if (!q.is(K::Subquery)) return false;
  const auto& sq = q.as<ast::Subquery>();
  return !sq.alias && sq.column_aliases.empty() && !sq.lateral;
}

// The query under the parentheses and bare subqueries around `q`, each a
// level deeper: `depth` counts them. The one step down a set operation's
// tree to its arms and operations that the typing column by column takes.
[[gnu::always_inline]] inline const Expression& query_below_parens(const Expression& q, unsigned& depth) {
  const Expression* p = &q;
  for (; p->is(K::Paren) || bare_subquery(*p); ++depth)
    p = p->is(K::Paren) ? &p->as<ast::Paren>().this_ : &p->as<ast::Subquery>().this_;
  return *p;
}

// Walks the tree of the set operation `query` down to its arms: `enter(op)`
// at each set operation before its arms, `arm(q)` at each arm (a query that
// is no set operation), the left before the right. False where a call
// gives false or a query lies deeper than kMostFactDepth, whose facts
// query_facts does not read: the walk ends there. A loop, so that no depth
// of nesting recurses here.
template <class Enter, class Arm>
bool walk_set_operation(const Expression& query, Enter&& enter, Arm&& arm) {
  std::vector<std::pair<const Expression*, unsigned>> pending{{&query, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    const Expression& q = query_below_parens(*node, depth);
    if (depth > kMostFactDepth) return false;
    if (!is_set_operation(q)) {
      if (!arm(q)) return false;
      continue;
    }
    if (!enter(q)) return false;
    const SetOperationView op = set_operation_view(q);
    pending.emplace_back(op.right, depth + 1);
    pending.emplace_back(op.left, depth + 1);
  }
  return true;
}

std::unique_ptr<DeferredSetOperation> deferred_set_operation(Expression& query, const SchemaLookup* base,
                                                             const SchemaLookup* outer, DialectType dialect) {
  // The columns' facts are read in a dialect, as set_operation_column_types
  // reads them.
  const DialectType facts = dialect == kNoDialect ? DialectType::Generic : dialect;
  std::vector<std::unique_ptr<DeferredSelect>> arms;
  std::optional<std::size_t> width;
  bool in_operation = false;
  const bool accepted = walk_set_operation(
      query,
      [&](const Expression& q) {
        in_operation = true;
        const SetOperationView op = set_operation_view(q);
        // Only a plain operation lines its arms' columns up by position.
        if (*op.with || op.by_name || op.corresponding || op.strict || (op.side && *op.side) ||
            (op.kind && *op.kind) || (op.on_columns && !op.on_columns->empty()))
          return false;
        auto aligned = set_operation_info(q, facts);
        return aligned.ok() && !aligned->has_value();
      },
      [&](const Expression& q) {
        // A query that is no set operation is none to type column by column.
        if (!in_operation || !q.is(K::Select)) return false;
        // The arm is the caller's, held as mutable as `query` is.
        auto& s = const_cast<Expression&>(q).as<ast::Select>();
        if (std::any_of(s.expressions.begin(), s.expressions.end(),
                        [](const Expression& p) { return ast::is_star_item(p); }) ||
            !deferrable(s) || (width && *width != s.expressions.size()))
          return false;
        width = s.expressions.size();
        arms.push_back(std::make_unique<DeferredSelect>(s, base, outer, dialect));
        return true;
      });
  return accepted ? std::make_unique<DeferredSetOperation>(query, std::move(arms), dialect) : nullptr;
}

const ast::Select& DeferredSetOperation::leftmost_arm(const Expression& query) {
  unsigned depth = 0;
  const Expression* q = &query_below_parens(query, depth);
  while (is_set_operation(*q)) q = &query_below_parens(*set_operation_view(*q).left, depth);
  return q->as<ast::Select>();
}

std::string DeferredSetOperation::key_of(std::size_t i, DialectType key_dialect,
                                         const std::vector<ast::Identifier>& names) const {
  // An alias list renames the leftmost arm's columns.
  std::string column = i < names.size() ? render_identifier(names[i]) : fact_name(leftmost_.expressions[i]);
  return column.empty() ? column : owned_name_key(column, key_dialect, false);
}

// The fact of column `i` of `q`, a set operation deferred_set_operation
// accepts (or one of its arms), as query_facts finds it: the arm's item's,
// two arms' combined at the operation over them. No deeper than the walk
// that accepted it (kMostFactDepth).
void column_fact(Fact& out, const Expression& raw, std::size_t i, DialectType d) {
  unsigned depth = 0;
  const Expression& q = query_below_parens(raw, depth);
  if (q.is(K::Select)) return projection_fact(out, q.as<ast::Select>().expressions[i], d, false);
  const SetOperationView op = set_operation_view(q);
  Fact left, right;
  column_fact(left, *op.left, i, d);
  column_fact(right, *op.right, i, d);
  combine(out, left, right, d, 0);
}

T DeferredSetOperation::output_column_type(std::size_t i) {
  for (auto& arm : arms_) (void)arm->typed_item(i);
  const DialectType facts = dialect_ == kNoDialect ? DialectType::Generic : dialect_;
  Fact f;
  column_fact(f, query_, i, facts);
  switch (f.kind) {
    case Fact::Kind::Typed:
      return std::move(f.type);
    case Fact::Kind::String:
      return default_string_type(facts);
    default:
      return T(Tag::Unknown);
  }
}

// Whether a SELECT whose items are the statement's own output columns lists
// a star over an aliased join (star_over_aliased_join): the analysis types
// the star's columns from the items of the queries behind the join too.
bool output_lists_star(const Expression& statement) {
  std::vector<const Expression*> pending{&statement};
  while (!pending.empty()) {
    const Expression& q = *pending.back();
    pending.pop_back();
    switch (q.kind()) {
      case K::Paren:
        pending.push_back(&q.as<ast::Paren>().this_);
        break;
      case K::Annotated:
        pending.push_back(&q.as<ast::Annotated>().this_);
        break;
      case K::Subquery:
        pending.push_back(&q.as<ast::Subquery>().this_);
        break;
      case K::Union:
      case K::Intersect:
      case K::Except: {
        const SetOperationView op = set_operation_view(q);
        pending.push_back(op.left);
        pending.push_back(op.right);
        break;
      }
      case K::Select:
        if (star_over_aliased_join(q.as<ast::Select>())) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

std::vector<OutputColumn> annotate_query_types(Expression& query, const SchemaLookup* base, DialectType dialect,
                                               const SchemaLookup* outer, bool wanted, AnnotationReach reach) {
  return vantrel::with_stack_growth([&] { return annotate_query_here(query, base, dialect, outer, wanted, reach); });
}

std::vector<OutputColumn> annotate_statement_types(Expression& statement, const SchemaLookup* schema,
                                                   DialectType dialect) {
  return annotate_query_types(statement, schema, dialect, nullptr, true);
}

std::vector<OutputColumn> annotate_statement_projection_types(Expression& statement, const SchemaLookup* schema,
                                                              DialectType dialect) {
  return annotate_query_types(statement, schema, dialect, nullptr, true, AnnotationReach::Projections);
}

void annotate_projection_types_in_tree(Expression& statement, const SchemaLookup* schema, DialectType dialect) {
  (void)annotate_query_types(statement, schema, dialect, nullptr, false, AnnotationReach::Items);
}

void annotate_output_types_in_tree(Expression& statement, const SchemaLookup* schema, DialectType dialect) {
  if (output_lists_star(statement)) return annotate_projection_types_in_tree(statement, schema, dialect);
  (void)annotate_query_types(statement, schema, dialect, nullptr, false, AnnotationReach::Demanded);
}

std::string type_display_text(DialectType dialect, const ast::DataType& type) {
  if (type.tag() == Tag::Unknown) return "UNKNOWN";
  if (const auto* n = type.get_if<T::Nullable>()) return "Nullable(" + type_display_text(dialect, n->inner) + ")";
  const Dialect handle = dialect_from_type(dialect == kNoDialect ? DialectType::Generic : dialect);
  // Nullability is explicit in these types (the Nullable case above): the
  // ClickHouse writer must not wrap a type in Nullable of its own accord.
  Generator g(handle.generator_settings);
  g.nullable_wrapping = -1;
  auto text = generate(g, Expression::make(K::DataType, type));
  return text.ok() ? *text : "UNKNOWN";
}

bool try_annotate_expression(const Expression& function, DialectType dialect) {
  TypeAnnotator probe(nullptr, dialect);
  ast::Function bare;
  bare.name = function.as<ast::Function>().name;
  bare.quoted = function.as<ast::Function>().quoted;
  (void)probe.type_of(Expression::make(K::Function, std::move(bare)));
  return !probe.unknown_function_seen;
}

std::vector<OutputColumn> set_operation_column_types(const Expression& query, DialectType dialect) {
  if (dialect == kNoDialect) dialect = DialectType::Generic;
  std::vector<Fact> facts = query_facts(query, dialect, 0, true);
  std::vector<OutputColumn> out;
  out.reserve(facts.size());
  // The facts are dropped here: their names and types are taken over.
  for (Fact& f : facts) {
    switch (f.kind) {
      case Fact::Kind::Typed:
        out.push_back(OutputColumn{std::move(f.name), std::move(f.type)});
        break;
      case Fact::Kind::String:
        out.push_back(OutputColumn{std::move(f.name), default_string_type(dialect)});
        break;
      default:
        out.push_back(OutputColumn{std::move(f.name), T(Tag::Unknown)});
        break;
    }
  }
  return out;
}

}  // namespace varilex::optimizer
