/*
 * Answers a JSON request, which names one column and its target tables, with the places in a SQL
 * text where that column is read. The text is parsed, each statement gets a scope tree built
 * without a schema, and the CTEs that forward a target through a star are found before Pass walks
 * the trees. Pass resolves the names of each SELECT against its own sources, then against those of
 * the enclosing queries, and appends what it finds to one shared ReferenceContext. The sets in
 * that context must be filled before the walk starts, because the test for a target reads them.
 * SQL that does not parse gives an answer with parsed false, not an error.
 */
#include "native/services/analysis/column_references.h"

#include <map>
#include <set>

#include "sql/ast/records.h"
#include "sql/core/error.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/parser/core/entries.h"
#include "sql/support/json/record.h"
#include "sql/support/json/writer.h"
#include "sql/support/stack_growth.h"

namespace vantrel::analysis {

namespace {

using varilex::Expression;
using K = varilex::ExpressionKind;
using varilex::optimizer::QueryScope;
namespace ast = varilex::ast;
namespace opt = varilex::optimizer;

using Position = std::optional<std::uint64_t>;

// A place in the text with the path of the scope it was found in. The positions are null when the
// parser kept no span, and for a NATURAL join, which writes no column name to point at.
struct ScopedSpan {
  Position start, end;
  std::string scope;
};

// Present when the reference is itself a whole select item: a null alias means the bare column, a
// filled one means `column AS alias`. A reference inside a larger expression, such as
// `UPPER(column)`, has no projection.
struct ReferenceProjection {
  std::optional<std::string> alias;
  Position alias_start, alias_end;
};

// start and end take in the qualifier, name_start and name_end the name alone: for `o.id` with the
// o at offset 7, start is 7 and name_start is 9.
struct ColumnReference {
  std::uint64_t start = 0, end = 0, name_start = 0, name_end = 0;
  std::string scope;
  std::optional<ReferenceProjection> projection;
};

// A select item that yields the column in a scope the caller named. A bare column fills start and
// end; an aliased item fills just the alias positions, whatever expression stands under the alias.
struct OutputReference {
  std::string scope;
  Position start, end, alias_start, alias_end;
};

struct ColumnReferenceResult {
  bool parsed = true;
  std::vector<ColumnReference> references;
  std::vector<ScopedSpan> stars;
  std::vector<ScopedSpan> joins;
  std::vector<ScopedSpan> unresolved;
  std::vector<OutputReference> outputs;
  std::vector<std::string> star_outputs;
};

// State shared by the whole walk, across statements. column, target_tables, star_ctes and
// output_scopes hold lower-cased names, so a key must be lower-cased before it is looked up.
struct ReferenceContext {
  std::string column;
  ColumnReferenceResult result;
  opt::NamespaceSchema schema;
  std::set<std::string> target_tables;
  std::set<std::string> star_ctes;
  std::set<std::string> output_scopes;
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen_spans;
  // True in the second and later operands of a set operation. The first operand names the output
  // columns in SQL, so select items of later ones add no stars and give references no projection.
  bool in_later_branch = false;
};

// A NotTarget reference is dropped without a trace; an Unresolved one is reported if a scope it
// can see reads a target.
enum class SourceState : std::uint8_t { Target, NotTarget, Unresolved };

std::string lower(std::string_view s) { return opt::unicode_lower(s); }

// Leaves both positions as they were, null in a fresh record, when there is no span.
template <class S>
void span_fields(const S& span, Position& start, Position& end) {
  if (!span) return;
  start = span->start();
  end = span->end();
}

// The extent of a column reference: the node's own span, else from its
// qualifier to its name (the parser records the name and the qualifier).
std::optional<std::pair<std::uint64_t, std::uint64_t>> column_extent(const ast::Column& c) {
  if (c.span) return std::make_pair<std::uint64_t, std::uint64_t>(c.span->start(), c.span->end());
  if (c.name.span && c.table && c.table->span)
    return std::make_pair<std::uint64_t, std::uint64_t>(c.table->span->start(), c.name.span->end());
  // A qualified name whose qualifier has no span falls through to nullopt, and the walk then skips
  // that column.
  if (c.name.span && !c.table) return std::make_pair<std::uint64_t, std::uint64_t>(c.name.span->start(), c.name.span->end());
  return std::nullopt;
}

// A star comes in two shapes, a Star node or a Column named `*`, so callers have to read the
// qualifier from whichever they were given.
bool is_star(const Expression& e) {
  return e.is(K::Star) || (e.is(K::Column) && e.as<ast::Column>().name.name == "*");
}

// Table aliases (else names) of a SELECT's FROM items and join targets,
// lower-cased, to the lower-cased table name.
std::map<std::string, std::string> table_alias_map(const ast::Select& select) {
  std::map<std::string, std::string> out;
  auto add = [&](const Expression& item) {
    if (!item.is(K::Table)) return;
    const auto& t = item.as<ast::TableRef>();
    // `FROM shop.Orders AS O` stores o -> orders: the schema is dropped, and a later item with the
    // same key replaces the earlier one.
    out[lower(t.alias ? t.alias->name : t.name.name)] = lower(t.name.name);
  };
  if (select.from)
    for (const auto& item : select.from->expressions) add(item);
  for (const auto& j : select.joins) add(j.this_);
  return out;
}

bool source_is_target(const ReferenceContext& cx, const opt::ScopeSource& source) {
  // A source with no expression behind it cannot be matched to a table or CTE, so it counts as not
  // a target.
  if (!source.expression) return false;
  const Expression& e = *source.expression;
  if (e.is(K::Cte)) return cx.star_ctes.contains(lower(e.as<ast::Cte>().alias.name));
  if (e.is(K::Table)) {
    const auto& t = e.as<ast::TableRef>();
    // A table written with a schema is never a target: with orders in target_tables, `orders`
    // matches and `shop.orders` does not.
    return !t.schema && cx.target_tables.contains(lower(t.name.name));
  }
  return false;
}

// Looks the key up as the scope spells it, so a qualifier taken from the SQL has to go through
// find_scope_source first.
SourceState classify_scope_source(const ReferenceContext& cx, const QueryScope& scope, const std::string& name) {
  const opt::ScopeSource* s = scope.sources.find(name);
  if (s == nullptr) return SourceState::Unresolved;
  return source_is_target(cx, *s) ? SourceState::Target : SourceState::NotTarget;
}

// An exact spelling wins; failing that, the first key that differs only in ASCII case. The scope's
// own spelling is returned, so the result can be used directly as a key of scope.sources.
std::optional<std::string> find_scope_source(const QueryScope& scope, std::string_view qualifier) {
  if (scope.sources.contains(qualifier)) return std::string(qualifier);
  for (const auto& [key, source] : scope.sources)
    if (opt::ascii_iequals(key, qualifier)) return key;
  return std::nullopt;
}

// Copies the scope with the sources this SELECT really reads. CTEs that are visible but stand in
// neither FROM nor the joins are dropped; otherwise an unqualified column could resolve to, or be
// ambiguous with, a CTE the query does not use.
QueryScope build_select_resolution_scope(const QueryScope& scope, const ast::Select& select) {
  std::map<std::string, std::string> names = table_alias_map(select);
  QueryScope out = opt::new_query_scope(*scope.expression, scope.owner, scope.dialect);
  for (const auto& [key, source] : scope.sources) {
    // If the scope lists CTEs a and b and the query is `SELECT x FROM a`, b is missing from names
    // and is left out, so x has one candidate source.
    if (source.expression && source.expression->is(K::Cte) && !names.contains(lower(key))) continue;
    out.sources.insert(key, source);
  }
  out.lateral_sources = scope.lateral_sources;
  // A CTE read under a star resolves through these: without them a CTE
  // named like a schema table would list the table's columns.
  out.cte_sources = scope.cte_sources;
  return out;
}

// Gathers the CTEs of the whole scope tree, nested ones included. The pointers lead to the
// expressions the scopes point at, which must outlive the list.
void collect_scope_ctes(const QueryScope& scope, std::vector<const ast::Cte*>& out) {
  // The recursion goes as deep as the SQL is nested, so each level runs under with_stack_growth.
  with_stack_growth([&] {
    if (scope.expression->is(K::Cte)) out.push_back(&scope.expression->as<ast::Cte>());
    for (const auto& c : scope.cte_scopes) collect_scope_ctes(c, out);
    for (const auto& c : scope.derived_table_scopes) collect_scope_ctes(c, out);
    for (const auto& c : scope.subquery_scopes) collect_scope_ctes(c, out);
    for (const auto& c : scope.lateral_scopes) collect_scope_ctes(c, out);
    for (const auto& c : scope.set_operand_scopes) collect_scope_ctes(c, out);
  });
}

// Whether a CTE's query hands a target relation on through a star.
bool cte_passes(const ast::Cte& cte, const std::set<std::string>& tables, const std::set<std::string>& ctes) {
  const Expression* q = &cte.this_;
  while (true) {
    // Goes through parentheses and down the left operands of set operations to the first SELECT,
    // the one that names the output columns. In `SELECT * FROM a UNION SELECT * FROM b` only a is
    // looked at.
    if (q->is(K::Subquery)) q = &q->as<ast::Subquery>().this_;
    else if (q->is(K::Paren)) q = &q->as<ast::Paren>().this_;
    else if (opt::is_set_operation(*q)) q = opt::set_operation_view(*q).left;
    else break;
  }
  if (!q->is(K::Select)) return false;
  const auto& select = q->as<ast::Select>();
  std::map<std::string, std::string> names = table_alias_map(select);
  auto targeted = [&](const std::string& value) { return tables.contains(value) || ctes.contains(value); };
  for (const auto& item : select.expressions) {
    if (!is_star(item)) continue;
    const ast::Identifier* qualifier = nullptr;
    if (item.is(K::Star) && item.as<ast::Star>().table) qualifier = &*item.as<ast::Star>().table;
    if (item.is(K::Column) && item.as<ast::Column>().table) qualifier = &*item.as<ast::Column>().table;
    // A bare star takes in each relation of FROM and the joins, so one target among them is
    // enough; `o.*` counts only when o itself stands for a target.
    if (qualifier == nullptr) {
      for (const auto& [key, value] : names)
        if (targeted(value)) return true;
    } else if (auto it = names.find(lower(qualifier->name)); it != names.end() && targeted(it->second)) {
      return true;
    }
  }
  return false;
}

// Walks the scope trees and appends to cx in the order of the visit, which is also the order of
// the lists in the answer.
struct Pass {
  ReferenceContext& cx;

  // path is the label the findings carry: "root", "cte:" and a name, "derived" or "subquery". It
  // does not build up, so a subquery inside a CTE is just "subquery". enclosing lists the outer
  // scopes a name may fall back to, nearest first.
  void scope(const QueryScope& s, const std::string& path, const std::vector<const QueryScope*>& enclosing,
             bool later_branch) {
    with_stack_growth([&] { scope_here(s, path, enclosing, later_branch); });
  }

  void scope_here(const QueryScope& s, const std::string& path, const std::vector<const QueryScope*>& enclosing,
                  bool later_branch) {
    // Set on entry to each scope and read by select() before any child scope is visited, so a
    // child that changes the flag cannot disturb its parent.
    cx.in_later_branch = later_branch;
    const Expression* q = s.expression;
    // The scope of a CTE or derived table may start at its wrapper node, so the query is looked
    // for beneath it. If a set operation stands there, select() is not called here and its
    // operands are reached through set_operand_scopes.
    while (q->is(K::Subquery) || q->is(K::Cte) || q->is(K::Paren)) {
      if (q->is(K::Subquery)) q = &q->as<ast::Subquery>().this_;
      else if (q->is(K::Cte)) q = &q->as<ast::Cte>().this_;
      else q = &q->as<ast::Paren>().this_;
    }
    if (q->is(K::Select)) select(*q, s, path, enclosing);
    for (const auto& c : s.cte_scopes) {
      std::string name = c.expression->is(K::Cte) ? c.expression->as<ast::Cte>().alias.name : std::string();
      // CTEs and derived tables get no enclosing scopes, so a name unknown inside them is not
      // looked up in the query that reads them. Their flag starts again at false, as their select
      // list has a first branch of its own.
      scope(c, "cte:" + name, {}, false);
    }
    for (const auto& c : s.derived_table_scopes) scope(c, "derived", {}, false);
    // Subqueries and laterals may refer to the queries around them. This scope goes in front of
    // the outer ones so that the nearest is tried first.
    std::vector<const QueryScope*> inner{&s};
    inner.insert(inner.end(), enclosing.begin(), enclosing.end());
    for (const auto& c : s.subquery_scopes) scope(c, "subquery", inner, false);
    for (const auto& c : s.lateral_scopes) scope(c, "subquery", inner, false);
    // Operands keep the path and outer scopes of the whole set operation. The first inherits the
    // flag instead of clearing it, so the first operand of a union nested in a later branch still
    // counts as later.
    for (std::size_t i = 0; i < s.set_operand_scopes.size(); ++i)
      scope(s.set_operand_scopes[i], path, enclosing, i == 0 ? later_branch : true);
  }

  bool has_target(const QueryScope& s) {
    for (const auto& [key, source] : s.sources)
      if (source_is_target(cx, source)) return true;
    return false;
  }

  void select(const Expression& node, const QueryScope& s, const std::string& path,
              const std::vector<const QueryScope*>& enclosing) {
    const auto& sel = node.as<ast::Select>();
    QueryScope r = build_select_resolution_scope(s, sel);
    // Holds a pointer to r, the trimmed scope of this SELECT, ahead of the outer scopes; r has to
    // live until the column walk below is done.
    std::vector<const QueryScope*> stack{&r};
    stack.insert(stack.end(), enclosing.begin(), enclosing.end());

    // The caller names a CTE without the prefix: path "cte:Top" is looked up as "top", while other
    // paths, such as "root", are looked up whole.
    std::string bare = path.starts_with("cte:") ? path.substr(4) : path;
    if (cx.output_scopes.contains(lower(bare))) {
      for (const auto& item : sel.expressions) {
        // Compared by output name alone: no source is resolved, so an output may come from a table
        // that is no target. Later branches of a set operation report their outputs too.
        if (item.is(K::Column) && item.as<ast::Column>().name.name != "*" &&
            lower(item.as<ast::Column>().name.name) == cx.column) {
          OutputReference o;
          o.scope = path;
          if (auto extent = column_extent(item.as<ast::Column>())) {
            o.start = extent->first;
            o.end = extent->second;
          }
          cx.result.outputs.push_back(std::move(o));
        } else if (item.is(K::Alias) && lower(item.as<ast::Alias>().alias.name) == cx.column) {
          // The alias is what matched: `total AS id` is an output of id, `id AS total` is not.
          OutputReference o;
          o.scope = path;
          span_fields(item.as<ast::Alias>().alias.span, o.alias_start, o.alias_end);
          cx.result.outputs.push_back(std::move(o));
        } else if (is_star(item)) {
          cx.result.star_outputs.push_back(path);
        }
      }
    }

    const bool target_here = has_target(r);
    if (!cx.in_later_branch) {
      for (const auto& item : sel.expressions) {
        if (!is_star(item)) continue;
        const ast::Identifier* qualifier = nullptr;
        ScopedSpan found;
        found.scope = path;
        if (item.is(K::Star)) {
          if (item.as<ast::Star>().table) qualifier = &*item.as<ast::Star>().table;
          span_fields(item.as<ast::Star>().span, found.start, found.end);
        } else {
          if (item.as<ast::Column>().table) qualifier = &*item.as<ast::Column>().table;
          if (auto extent = column_extent(item.as<ast::Column>())) {
            found.start = extent->first;
            found.end = extent->second;
          }
        }
        bool hit = false;
        // A bare star is a hit when any source of this SELECT is a target, a qualified one only
        // when its own source is. The qualifier is looked up in r alone, not in the outer scopes.
        if (qualifier == nullptr) {
          hit = target_here;
        } else if (auto n = find_scope_source(r, lower(qualifier->name))) {
          const opt::ScopeSource* source = r.sources.find(*n);
          hit = source != nullptr && source_is_target(cx, *source);
        }
        if (hit) cx.result.stars.push_back(std::move(found));
      }
    }

    // USING holds plain identifiers and NATURAL no name at all, so the walk further down, which
    // looks at Column nodes, would not report either.
    if (target_here) {
      for (const auto& j : sel.joins) {
        const ast::Identifier* named = nullptr;
        for (const auto& u : j.using_)
          if (lower(u.name) == cx.column) {
            named = &u;
            break;
          }
        using J = ast::JoinKind;
        const bool natural =
            j.kind == J::Natural || j.kind == J::NaturalLeft || j.kind == J::NaturalRight || j.kind == J::NaturalFull;
        if (named != nullptr) {
          ScopedSpan found;
          found.scope = path;
          span_fields(named->span, found.start, found.end);
          cx.result.joins.push_back(std::move(found));
        } else if (natural) {
          // Reported without checking that both sides have the column.
          cx.result.joins.push_back(ScopedSpan{std::nullopt, std::nullopt, path});
        }
      }
    }

    opt::ExpressionWalk walk(node, false);
    while (const Expression* e = walk.next()) {
      if (!e->is(K::Column)) continue;
      const auto& c = e->as<ast::Column>();
      const auto extent = column_extent(c);
      // A column without an extent could be neither placed nor recognised when met again, and one
      // without a name span could not fill name_start, so both are skipped.
      if (c.name.name == "*" || lower(c.name.name) != cx.column || !extent || !c.name.span) continue;
      // The key is the span in the text, so a column met again under another scope is dropped. A
      // SELECT is handled before its nested scopes, so the outer classification is the one that
      // stands.
      if (!cx.seen_spans.insert(*extent).second) continue;
      SourceState state = SourceState::Unresolved;
      if (!c.table) {
        for (const QueryScope* x : stack) {
          // A single source whose columns cannot all be named takes the
          // name (a CTE over a star the schema cannot expand).
          opt::Resolver resolver(*x, cx.schema, true);
          // An ambiguous name ends the search as Unresolved; going on to an outer scope would
          // attribute a name that the inner scope already claims.
          if (resolver.is_ambiguous(c.name.name)) break;
          if (auto n = resolver.resolve_column_source(c.name.name)) {
            state = classify_scope_source(cx, *x, *n);
            break;
          }
        }
      } else {
        // The nearest scope that knows the qualifier decides, even when its source turns out to be
        // no target.
        for (const QueryScope* x : stack)
          if (auto n = find_scope_source(*x, c.table->name)) {
            state = classify_scope_source(cx, *x, *n);
            break;
          }
      }
      if (state == SourceState::Target) {
        ColumnReference ref;
        ref.start = extent->first;
        ref.end = extent->second;
        ref.name_start = c.name.span->start();
        ref.name_end = c.name.span->end();
        ref.scope = path;
        if (!cx.in_later_branch)
          for (const auto& item : sel.expressions) {
            auto item_start = [](const Expression& e) -> std::optional<std::uint64_t> {
              if (!e.is(K::Column)) return std::nullopt;
              auto extent = column_extent(e.as<ast::Column>());
              return extent ? std::optional<std::uint64_t>(extent->first) : std::nullopt;
            };
            // Two columns cannot start at the same offset, so an equal start means the item is
            // this very reference. A null start, from an item that is not a bare column, never
            // equals it.
            if (item_start(item) == ref.start) {
              ref.projection = ReferenceProjection{};
              break;
            }
            if (item.is(K::Alias)) {
              const auto& a = item.as<ast::Alias>();
              if (item_start(a.this_) == ref.start) {
                ReferenceProjection p;
                p.alias = a.alias.name;
                span_fields(a.alias.span, p.alias_start, p.alias_end);
                ref.projection = std::move(p);
                break;
              }
            }
          }
        cx.result.references.push_back(std::move(ref));
      } else if (state == SourceState::Unresolved) {
        // A name that could not be placed matters only if some scope it can see reads a target;
        // one such scope is enough for a single entry.
        for (const QueryScope* x : stack)
          if (has_target(*x)) {
            cx.result.unresolved.push_back(ScopedSpan{extent->first, extent->second, path});
            break;
          }
      }
    }
  }
};

// A missing position is written as null, so the key is there in each record.
void position(json::Writer& w, std::string_view key, const Position& p) {
  w.key(key);
  if (p) w.u64(*p);
  else w.null();
}

void scoped_spans(json::Writer& w, std::string_view key, const std::vector<ScopedSpan>& list) {
  w.key(key).begin_array();
  for (const auto& s : list) {
    w.begin_object();
    position(w, "start", s.start);
    position(w, "end", s.end);
    w.key("scope").string(s.scope);
    w.end_object();
  }
  w.end_array();
}

std::string serialize_column_reference_result(const ColumnReferenceResult& r) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("parsed").boolean(r.parsed);
  w.key("references").begin_array();
  for (const auto& ref : r.references) {
    w.begin_object();
    w.key("start").u64(ref.start);
    w.key("end").u64(ref.end);
    w.key("nameStart").u64(ref.name_start);
    w.key("nameEnd").u64(ref.name_end);
    w.key("scope").string(ref.scope);
    w.key("projection");
    // A reader has three cases to tell apart: projection null, projection with a null alias (the
    // bare column), and projection with an alias.
    if (ref.projection) {
      w.begin_object();
      w.key("alias");
      if (ref.projection->alias) w.string(*ref.projection->alias);
      else w.null();
      position(w, "aliasStart", ref.projection->alias_start);
      position(w, "aliasEnd", ref.projection->alias_end);
      w.end_object();
    } else {
      w.null();
    }
    w.end_object();
  }
  w.end_array();
  scoped_spans(w, "stars", r.stars);
  scoped_spans(w, "joins", r.joins);
  scoped_spans(w, "unresolved", r.unresolved);
  w.key("outputs").begin_array();
  for (const auto& o : r.outputs) {
    w.begin_object();
    w.key("scope").string(o.scope);
    position(w, "start", o.start);
    position(w, "end", o.end);
    position(w, "aliasStart", o.alias_start);
    position(w, "aliasEnd", o.alias_end);
    w.end_object();
  }
  w.end_array();
  w.key("starOutputs").begin_array();
  for (const auto& s : r.star_outputs) w.string(s);
  w.end_array();
  w.end_object();
  return out;
}

}  // namespace

Result<ReferenceRequest, std::string> read_reference_request(std::string_view text) {
  return json::read_record<ReferenceRequest>(text);
}

Result<std::string, std::string> analyze_column_references_json_impl(std::string_view request_json) {
  auto request = read_reference_request(request_json);
  if (!request.ok()) return make_err(request.error());
  auto dialect = varilex::parse_dialect_type(request->dialect);
  if (!dialect.ok())
    return make_err("unsupported Varilex dialect '" + request->dialect + "': " + varilex::to_string(dialect.error()));
  auto parsed = varilex::parse_sql(varilex::dialect_from_type(*dialect), request->sql);
  if (!parsed.ok()) {
    // The other fields keep their defaults, so the answer has the same keys as a successful one,
    // with empty lists.
    ColumnReferenceResult failed;
    failed.parsed = false;
    return serialize_column_reference_result(failed);
  }
  ReferenceContext cx;
  cx.column = lower(request->column);
  cx.schema = opt::build_namespace_schema(request->schema, *dialect);
  for (const auto& t : request->target_tables) cx.target_tables.insert(lower(t));
  for (const auto& c : request->output_ctes) cx.output_scopes.insert(lower(c));
  std::vector<QueryScope> scopes;
  scopes.reserve(parsed->size());
  for (const auto& statement : *parsed) scopes.push_back(opt::build_query_scope_no_schema(statement, *dialect));
  std::vector<const ast::Cte*> ctes;
  for (const auto& s : scopes) collect_scope_ctes(s, ctes);
  // The CTEs that hand a target on through a star, to a fixed point.
  for (const auto& c : request->target_ctes) cx.star_ctes.insert(lower(c));
  // One round is not enough, since a CTE may be checked before the one it reads. With target t and
  // the order b (`SELECT * FROM a`), a (`SELECT * FROM t`), round one adds a, round two adds b,
  // and round three adds nothing and ends the loop. Names are only ever added, so it must end.
  for (bool added = true; added;) {
    added = false;
    for (const ast::Cte* cte : ctes) {
      std::string name = lower(cte->alias.name);
      if (cx.star_ctes.contains(name) || !cte_passes(*cte, cx.target_tables, cx.star_ctes)) continue;
      cx.star_ctes.insert(std::move(name));
      added = true;
    }
  }
  Pass pass{cx};
  // The statements share cx, so their findings run on in one set of lists, in statement order.
  for (const auto& s : scopes) pass.scope(s, "root", {}, false);
  return serialize_column_reference_result(cx.result);
}

}  // namespace vantrel::analysis
