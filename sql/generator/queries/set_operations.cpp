// Set operations: UNION, INTERSECT and EXCEPT as left-deep chains written by a
// loop, an operand grouped apart in parentheses or (SQLite) a derived table,
// every operand of another operator in parentheses for BigQuery,
// the EXCEPT keyword per target, the T-SQL rebuild as SELECT * FROM (...)
// AS _l_0, set-operation nodes, pipe stages, recursive WITH search clauses,
// query options, projections and SELECT TRANSFORM.
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/queries/select_parts.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/generator/rewrites/node_builders.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;

template <class R>
bool needs_tsql_rebuild(const Generator& g, const R& op) {
  if (!tsql_family(g)) return false;
  if (op.limit.has_value() || op.offset.has_value()) return true;
  if (!op.order_by.has_value()) return false;
  for (const auto& item : op.order_by->expressions)
    if (asked_nulls_first(g.config(), item).has_value()) return true;
  return false;
}

template <class R>
GenStatus rebuild_via_select(Generator& g, const R& op, ExpressionKind kind) {
  R copy = op;
  std::optional<ast::With> with = std::move(copy.with);
  std::optional<ast::OrderBy> order_by = std::move(copy.order_by);
  std::optional<Expression> limit = std::move(copy.limit);
  std::optional<Expression> offset = std::move(copy.offset);
  copy.with.reset();
  copy.order_by.reset();
  copy.limit.reset();
  copy.offset.reset();
  return generate_set_operation_via_select(g, Expression::make(kind, std::move(copy)), std::move(with),
                                           std::move(order_by), std::move(limit), std::move(offset));
}

// INTERSECT or EXCEPT for ClickHouse, whose bare form keeps duplicates (its
// default modes): ALL is written bare, and a form that removes them says
// DISTINCT.
void write_clickhouse_set_keyword(Generator& g, std::string_view keyword, bool all) {
  write_keyword(g, keyword);
  if (!all) write_keyword(g, " DISTINCT");
}

// T-SQL (and Fabric), Oracle and SQLite have no DISTINCT after UNION,
// INTERSECT or EXCEPT: their bare forms are the distinct ones.
bool has_distinct_word(const Generator& g) {
  switch (g.dialect()) {
    case D::TSQL: case D::Fabric: case D::Oracle: case D::SQLite:
      return false;
    default:
      return true;
  }
}

// The rows of the parser's form of a VALUES operand; none for any other.
std::optional<Expression> parsed_values_operand(const Expression& operand) {
  const ast::Values* values = values_of_select_all(operand);
  if (values == nullptr) return std::nullopt;
  ast::Values bare = *values;
  bare.alias.reset();
  return Expression::make(ExpressionKind::Values, std::move(bare));
}

// A VALUES operand, which the parser reads as SELECT * FROM VALUES ... AS
// _values, as the target reads rows there: the rows themselves where it
// takes them as an operand but refuses VALUES in FROM without parentheses
// (the engines of PostgreSQL's grammar, MySQL, SQLite), SELECTs where
// VALUES(...) is a call. SQLite reads no ORDER BY or LIMIT after bare rows,
// so there the last operand before them keeps the derived table. Nothing for
// any other operand or target.
std::optional<Expression> values_operand_rows(const Generator& g, const Expression& operand, bool clauses_after) {
  const QueryRules& reading = query_rules(g.dialect());
  if (reading.values_in_expression == ValuesRowsStart::None) {
    // VALUES(...) is a call there: the rows go as SELECTs, one query.
    std::optional<Expression> rows = parsed_values_operand(operand);
    return rows ? values_query_as_select(g, *rows, true) : std::nullopt;
  }
  if (!reading.values_bare_set_operand || (clauses_after && g.targets(D::SQLite))) return std::nullopt;
  return parsed_values_operand(operand);
}

// SQLite and Oracle give UNION, INTERSECT and EXCEPT (MINUS) one precedence
// and group them from left to right; elsewhere INTERSECT binds tighter than
// UNION and EXCEPT.
bool groups_left_to_right(const Generator& g) { return targets_any(g, {D::SQLite, D::Oracle}); }

// SQLite reads no parentheses around an operand: one grouped apart is a
// derived table there.
bool reads_parenthesized_operand(const Generator& g) { return !g.targets(D::SQLite); }

// BigQuery refuses different set operations side by side without
// parentheses, UNION ALL and UNION DISTINCT counting as different.
bool groups_only_alike_operators(const Generator& g) { return g.targets(D::BigQuery); }

bool is_set_operation_node(const Expression& e) {
  return e.is(ExpressionKind::Union) || e.is(ExpressionKind::Intersect) || e.is(ExpressionKind::Except);
}

template <class R>
bool orders_or_limits_link(const R& op) {
  return op.order_by.has_value() || op.limit.has_value() || op.offset.has_value();
}

// Whether a set operation orders or limits its rows: written bare inside a
// chain, those would end the whole chain.
bool orders_or_limits(const Expression& e) {
  const auto clauses = [](const auto& op) { return orders_or_limits_link(op); };
  if (const auto* u = e.get_if<ast::Union>()) return clauses(*u);
  if (const auto* i = e.get_if<ast::Intersect>()) return clauses(*i);
  if (const auto* x = e.get_if<ast::Except>()) return clauses(*x);
  return false;
}

// Whether the set operation `e` is written with the same operator as the
// link `link` of kind `kind`: its kind, ALL and column-matching words.
template <class R>
bool same_operator(const Expression& e, const R& link, ExpressionKind kind) {
  if (!e.is(kind)) return false;
  const auto& op = e.template as<R>();
  return op.all == link.all && op.side == link.side && op.kind == link.kind && op.by_name == link.by_name &&
         op.corresponding == link.corresponding && op.strict == link.strict && op.on_columns == link.on_columns;
}

// Whether the set operation `operand`, written bare as the left (first) or
// right operand of `link` (of kind `kind`), would be read as another
// grouping, or (BigQuery) be refused.
template <class R>
bool needs_grouping(const Generator& g, const Expression& operand, const R& link, ExpressionKind kind, bool right) {
  const Expression& e = ast::unwrap_annotated(operand);
  if (!is_set_operation_node(e)) return false;
  if (orders_or_limits(e)) return true;
  if (groups_only_alike_operators(g) && !same_operator(e, link, kind)) return true;
  if (groups_left_to_right(g)) return right;
  if (right) return !(e.is(ExpressionKind::Intersect) && kind != ExpressionKind::Intersect);
  return kind == ExpressionKind::Intersect && !e.is(ExpressionKind::Intersect);
}

// A SELECT without clauses that would end a chain or start a statement.
bool plain_select(const Expression& e) {
  const auto* s = e.get_if<ast::Select>();
  return s != nullptr && e.is(ExpressionKind::Select) && !s->order_by.has_value() && !s->limit.has_value() &&
         !s->offset.has_value() && !s->fetch.has_value() && !s->with.has_value();
}

// An operand of the set operation `link`. One grouped apart from the chain
// stands in parentheses, or for SQLite as a derived table: SELECT * FROM
// (...) keeps its rows and their column names. A query in parentheses
// becomes such a derived table for SQLite, a plain SELECT its bare self.
template <class R>
GenStatus write_operand(Generator& g, const Expression& operand, const R& link, ExpressionKind kind, bool right,
                        bool clauses_after = false) {
  if (std::optional<Expression> rows = values_operand_rows(g, operand, clauses_after))
    return generate_subexpression(g, *rows);
  if (!reads_parenthesized_operand(g)) {
    const auto* s = operand.get_if<ast::Subquery>();
    if (s != nullptr && operand.is(ExpressionKind::Subquery) && !s->alias.has_value() && !s->lateral) {
      std::vector<std::string> comments;
      const Expression& inner = under_bare_pairs(operand, &comments);
      if (plain_select(inner)) {
        VANTREL_TRY(generate_subexpression(g, inner));
        write_trailing_comments(g, comments);
        return gen_ok();
      }
      write_keyword(g, "SELECT * FROM ");
      // Clauses after the parentheses would end the whole chain: they stay
      // with the query inside a second derived table.
      const bool own_clauses = &inner == &operand;
      if (own_clauses) {
        g.write('(');
        write_keyword(g, "SELECT * FROM ");
      }
      VANTREL_TRY(generate_subexpression(g, operand));
      if (own_clauses) g.write(')');
      return gen_ok();
    }
  }
  if (!needs_grouping(g, operand, link, kind, right)) return generate_subexpression(g, operand);
  if (!reads_parenthesized_operand(g)) write_keyword(g, "SELECT * FROM ");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, operand));
  g.write(')');
  return gen_ok();
}

// `clauses_after`: ORDER BY, LIMIT or OFFSET follow the right operand.
template <class R>
GenStatus write_operator(Generator& g, const R& link, ExpressionKind kind, bool clauses_after) {
  write_separator(g);
  for (const auto* word : {&link.side, &link.kind}) {
    if (!word->has_value()) continue;
    write_keyword(g, **word);
    g.write(' ');
  }
  if (kind == ExpressionKind::Except) {
    VANTREL_TRY(write_except_keyword(g, link.all, link.distinct));
  } else if (kind == ExpressionKind::Intersect && g.targets(D::ClickHouse)) {
    write_clickhouse_set_keyword(g, "INTERSECT", link.all);
  } else if (g.targets(D::ClickHouse)) {
    // A bare UNION's meaning is a server setting there (by default an
    // error): both forms say their word.
    write_keyword(g, link.all ? "UNION ALL" : "UNION DISTINCT");
  } else {
    const bool intersect = kind == ExpressionKind::Intersect;
    write_keyword(g, intersect ? "INTERSECT" : "UNION");
    if (link.all) {
      if (intersect && !g.config().set_operation_all_supported)
        VANTREL_TRY(report_unsupported(g, "INTERSECT ALL is not supported"));
      write_keyword(g, " ALL");
    } else if ((link.distinct && has_distinct_word(g)) || g.targets(D::BigQuery)) {
      // BigQuery has no bare UNION or INTERSECT: the word is required.
      write_keyword(g, " DISTINCT");
    }
  }
  if (link.corresponding || link.by_name) write_keyword(g, " BY NAME");
  if (!link.on_columns.empty()) {
    write_keyword(g, " ON");
    g.write(" (");
    VANTREL_TRY(generate_list(g, link.on_columns));
    g.write(')');
  }
  write_separator(g);
  return write_operand(g, link.right, link, kind, true, clauses_after);
}

// A line break in pretty layout, else a blank.
void write_line_break_or_blank(Generator& g) { g.write(g.config().pretty ? '\n' : ' '); }

void write_blank(Generator& g) { g.write(' '); }

// A set operation holds its row limits as clause nodes (LIMIT, FETCH,
// OFFSET) or as bare values.
RowLimitClauses row_limit_of(const std::optional<Expression>& limit, const std::optional<Expression>& offset,
                             bool ordered) {
  RowLimitClauses c;
  c.ordered = ordered;
  // The T-SQL rebuild as a SELECT places the ORDER BY it needs.
  c.order_addable = false;
  if (limit.has_value()) {
    if (const auto* fetch = limit->get_if<ast::Fetch>()) {
      c.fetch = fetch;
    } else if (const auto* node = limit->get_if<ast::Limit>()) {
      c.limit = &node->this_;
      c.limit_percent = node->percent;
      c.limit_comments = &node->comments;
    } else {
      c.limit = &*limit;
    }
  }
  if (offset.has_value()) {
    if (const auto* node = offset->get_if<ast::Offset>()) {
      c.offset = &node->this_;
      c.offset_rows = node->rows == true;
      c.offset_comments = &node->comments;
    } else {
      c.offset = &*offset;
    }
  }
  return c;
}

template <class R>
GenStatus write_trailing(Generator& g, const R& link) {
  const auto line = [&g] {
    if (g.config().pretty) {
      g.write('\n');
    } else {
      g.write(' ');
    }
  };
  if (link.order_by.has_value()) {
    line();
    write_keyword(g, "ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, link.order_by->expressions));
  }
  VANTREL_TRY(write_row_limit(g, row_limit_of(link.limit, link.offset, link.order_by.has_value()),
                              write_line_break_or_blank));
  if (link.distribute_by.has_value()) {
    write_keyword(g, " DISTRIBUTE BY ");
    VANTREL_TRY(generate_list(g, link.distribute_by->expressions));
  }
  if (link.sort_by.has_value()) {
    write_keyword(g, " SORT BY ");
    VANTREL_TRY(generate_ordered_items(g, link.sort_by->expressions));
  }
  if (link.cluster_by.has_value()) {
    write_keyword(g, " CLUSTER BY ");
    VANTREL_TRY(generate_ordered_items(g, link.cluster_by->expressions));
  }
  return gen_ok();
}

template <class R>
GenStatus write_set_operation(Generator& g, const R& op, ExpressionKind kind) {
  if (needs_tsql_rebuild(g, op)) return rebuild_via_select(g, op, kind);
  // The left spine of links of the same kind, outermost first.
  std::vector<const R*> links{&op};
  // A link that orders or limits its rows is an operand of its own, and so
  // for BigQuery is one with another operator.
  while (links.back()->left.is(kind) && !orders_or_limits(links.back()->left) &&
         !(groups_only_alike_operators(g) && !same_operator(links.back()->left, *links.back(), kind)))
    links.push_back(&links.back()->left.template as<R>());
  std::optional<QueryBody> body;
  if (op.with.has_value()) {
    VANTREL_TRY(generate_with_clause(g, *op.with));
    g.write(' ');
    body.emplace(g);
  }
  // Without a WITH of its own the first operand starts the text, and a WITH
  // on it starts the statement.
  VANTREL_TRY(write_operand(g, links.back()->left, *links.back(), kind, false));
  if (!body.has_value()) body.emplace(g);
  for (std::size_t i = links.size(); i-- > 0;) {
    VANTREL_TRY(write_operator(g, *links[i], kind, orders_or_limits_link(*links[i])));
    VANTREL_TRY(write_trailing(g, *links[i]));
  }
  return gen_ok();
}

}  // namespace

GenStatus write_except_keyword(Generator& g, bool all, bool distinct) {
  switch (g.dialect()) {
    case D::BigQuery:
      write_keyword(g, all ? "EXCEPT ALL" : "EXCEPT DISTINCT");
      return gen_ok();
    case D::Oracle:
      if (!all) {
        write_keyword(g, "MINUS");
        return gen_ok();
      }
      break;
    case D::ClickHouse:
      write_clickhouse_set_keyword(g, "EXCEPT", all);
      return gen_ok();
    default:
      break;
  }
  write_keyword(g, "EXCEPT");
  if (all) {
    if (!g.config().set_operation_all_supported) VANTREL_TRY(report_unsupported(g, "EXCEPT ALL is not supported"));
    write_keyword(g, " ALL");
  } else if (distinct && has_distinct_word(g)) {
    write_keyword(g, " DISTINCT");
  }
  return gen_ok();
}

GenStatus generate_union(Generator& g, const ast::Union& op) {
  return write_set_operation(g, op, ExpressionKind::Union);
}

GenStatus generate_intersect(Generator& g, const ast::Intersect& op) {
  return write_set_operation(g, op, ExpressionKind::Intersect);
}

GenStatus generate_except(Generator& g, const ast::Except& op) {
  return write_set_operation(g, op, ExpressionKind::Except);
}

const ast::Select* first_select(const Expression& query) {
  const Expression* e = &query;
  while (true) {
    if (const auto* u = e->get_if<ast::Union>()) {
      e = &u->left;
    } else if (const auto* i = e->get_if<ast::Intersect>()) {
      e = &i->left;
    } else if (const auto* x = e->get_if<ast::Except>()) {
      e = &x->left;
    } else if (e->is(ExpressionKind::Paren) || e->is(ExpressionKind::Annotated)) {
      e = &ast::strip_paren_annotated(*e);
    } else if (const auto* s = e->get_if<ast::Subquery>(); s != nullptr && !s->alias.has_value()) {
      e = &s->this_;
    } else {
      return e->get_if<ast::Select>();
    }
  }
}

ast::Select* first_select(Expression& query) {
  return const_cast<ast::Select*>(first_select(static_cast<const Expression&>(query)));
}

namespace {

ast::Identifier bare_name(ast::Identifier name) {
  name.trailing_comments = vantrel::CommentList();
  name.span.reset();
  return name;
}

// The name an ORDER BY key gives, when it is a bare name.
ast::Identifier* order_key_name(Expression& key) {
  if (key.is(ExpressionKind::Identifier)) return &key.as<ast::Identifier>();
  if (key.is(ExpressionKind::Column) && !key.as<ast::Column>().table.has_value()) return &key.as<ast::Column>().name;
  return nullptr;
}

bool names_match(const ast::Identifier& a, const ast::Identifier& b) { return vantrel::ascii::iequals(a.name, b.name); }

// A set operation's ORDER BY names its output columns only. A key naming no
// column of `names` that names the one unnamed column that casts a column so
// named reads the name the query showed for that cast (as PostgreSQL names
// a::int after a): the column is shown under it.
void name_casts_ordered_by(ast::OrderBy& order_by, const ast::Select& select,
                           std::vector<std::optional<ast::Identifier>>& names) {
  for (ast::Ordered& item : order_by.expressions) {
    const ast::Identifier* key = order_key_name(ast::unwrap_annotated(item.this_));
    if (key == nullptr) continue;
    std::size_t matches = 0;
    std::size_t found = 0;
    const ast::Identifier* shown = nullptr;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i].has_value()) {
        if (names_match(*names[i], *key)) matches = 2;
        continue;
      }
      const Expression& p = ast::unwrap_annotated(select.expressions[i]);
      if (!p.is(ExpressionKind::Cast)) continue;
      const Expression& cast_of = ast::unwrap_annotated(p.as<ast::Cast>().this_);
      if (cast_of.is(ExpressionKind::Column) && names_match(cast_of.as<ast::Column>().name, *key)) {
        ++matches;
        found = i;
        shown = &cast_of.as<ast::Column>().name;
      }
    }
    if (matches == 1) names[found] = bare_name(*shown);
  }
}

// The ORDER BY keys that name an output column renamed inside the derived
// table take its generated name: that is the column the table has. A key
// naming a repeated column has no single column to follow: reported. (One
// naming an unnamed column shows its generated name, reported already.)
GenStatus follow_renames(Generator& g, ast::OrderBy& order_by, const std::vector<std::optional<ast::Identifier>>& names,
                         const std::vector<std::string>& generated_names) {
  for (ast::Ordered& item : order_by.expressions) {
    ast::Identifier* name = order_key_name(ast::unwrap_annotated(item.this_));
    if (name == nullptr) continue;
    std::size_t matches = 0;
    std::size_t found = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i].has_value() && names_match(*names[i], *name)) {
        ++matches;
        found = i;
      }
    }
    if (matches > 1) {
      VANTREL_TRY(report_unsupported(g, "ORDER BY names a column a row-limited set operation shows more than once"));
    } else if (matches == 1 && !generated_names[found].empty()) {
      name->name = generated_names[found];
      name->quoted = false;
    }
  }
  return gen_ok();
}

}  // namespace

namespace {

// The names `select` shows its columns under, and which of them a derived
// table needs renamed: unnamed or repeated ones. Names are compared as
// T-SQL's usual collations do, without regard to case: a name renamed
// needlessly is still shown as it was.
struct DerivedColumnNames {
  std::vector<std::optional<ast::Identifier>> names;
  std::vector<bool> rename;
  bool any = false;
};

DerivedColumnNames derived_column_names(const ast::Select& select) {
  DerivedColumnNames out;
  auto& names = out.names;
  for (const Expression& p : select.expressions) names.push_back(projection_output_name(ast::unwrap_annotated(p)));
  out.rename.assign(names.size(), false);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (ast::unwrap_annotated(select.expressions[i]).is(ExpressionKind::Star)) continue;
    bool repeated = false;
    for (std::size_t j = 0; j < i && names[i].has_value() && !repeated; ++j)
      repeated = names[j].has_value() && vantrel::ascii::iequals(names[j]->name, names[i]->name);
    out.rename[i] = !names[i].has_value() || repeated;
    out.any = out.any || out.rename[i];
  }
  return out;
}

}  // namespace

vantrel::Result<std::vector<Expression>, SqlError> name_derived_columns(Generator& g, ast::Select& select,
                                                                        ast::OrderBy* order_by) {
  std::vector<Expression> outer;
  DerivedColumnNames decided = derived_column_names(select);
  if (!decided.any) return outer;
  std::vector<std::optional<ast::Identifier>>& names = decided.names;
  const std::vector<bool>& rename = decided.rename;
  std::vector<std::string> taken;
  bool star = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    star = star || ast::unwrap_annotated(select.expressions[i]).is(ExpressionKind::Star);
    if (names[i].has_value()) taken.push_back(names[i]->name);
  }
  if (order_by != nullptr) name_casts_ordered_by(*order_by, select, names);
  bool generated_shown = star;
  std::vector<std::string> generated_names(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    Expression& p = select.expressions[i];
    if (!rename[i]) {
      if (!star) outer.push_back(built::column_named(bare_name(*names[i])));
      continue;
    }
    std::string generated = make_unique_name("_col", i, taken);
    generated_names[i] = generated;
    // An alias is renamed where it stands, also under a comment's wrapper.
    if (Expression& named = ast::unwrap_annotated(p); named.is(ExpressionKind::Alias)) {
      named.as<ast::Alias>().alias = built::plain_name(generated);
    } else {
      ast::Alias a;
      a.this_ = std::move(p);
      // An aliased column writes its name only: its comments go before AS.
      if (auto* column = a.this_.get_if<ast::Column>(); column != nullptr && a.this_.is(ExpressionKind::Column)) {
        a.pre_alias_comments = std::move(column->trailing_comments);
        column->trailing_comments = vantrel::CommentList();
      }
      a.alias = built::plain_name(generated);
      a.alias_explicit_as = true;
      p = Expression::make(ExpressionKind::Alias, std::move(a));
    }
    if (star) continue;
    Expression back = built::column_named(built::plain_name(std::move(generated)));
    if (names[i].has_value()) {
      back = as_alias(std::move(back), bare_name(*names[i]));
    } else {
      generated_shown = true;
    }
    outer.push_back(std::move(back));
  }
  if (generated_shown)
    VANTREL_TRY(report_unsupported(
        g, "an output column of a row-limited SELECT DISTINCT or set operation takes a generated name in this dialect"));
  if (order_by != nullptr) VANTREL_TRY(follow_renames(g, *order_by, names, generated_names));
  return outer;
}


namespace {

ast::Identifier derived_table_alias() { return built::plain_name("_l_0"); }

// The SELECT around the derived table, without its FROM: `outer` its
// projections (none: *), with the WITH, ORDER BY and row limit it takes.
ast::Select select_around(std::vector<Expression> outer, std::optional<ast::With> with,
                          std::optional<ast::OrderBy> order_by, std::optional<Expression> limit,
                          std::optional<Expression> offset) {
  ast::Select select;
  if (outer.empty()) {
    select.expressions.push_back(Expression::make(ExpressionKind::Star, ast::Star{}));
  } else {
    select.expressions = std::move(outer);
  }
  select.with = std::move(with);
  select.order_by = std::move(order_by);
  // A set operation holds its row limits as clause nodes (LIMIT, FETCH,
  // OFFSET) or as bare values: each goes to its own clause of the SELECT,
  // never one clause inside another.
  if (limit.has_value()) {
    if (limit->is(ExpressionKind::Fetch)) {
      select.fetch = limit->as<ast::Fetch>();
    } else if (limit->is(ExpressionKind::Limit)) {
      select.limit = limit->as<ast::Limit>();
    } else {
      select.limit = ast::Limit{std::move(*limit), false, {}};
    }
  }
  if (offset.has_value()) {
    if (offset->is(ExpressionKind::Offset)) {
      select.offset = offset->as<ast::Offset>();
      select.offset->rows = true;
    } else {
      select.offset = ast::Offset{std::move(*offset), true, {}};
    }
    if (!select.order_by.has_value()) {
      // ORDER BY (SELECT NULL): OFFSET needs an ORDER BY in T-SQL.
      ast::Select null_select;
      null_select.expressions.push_back(Expression());
      ast::Subquery scalar;
      scalar.this_ = Expression::make(ExpressionKind::Select, std::move(null_select));
      ast::Ordered item;
      item.this_ = Expression::make(ExpressionKind::Subquery, std::move(scalar));
      // One value for every row: T-SQL's own NULL placement, nothing asked.
      item.nulls_first = true;
      select.order_by.emplace();
      select.order_by->expressions.push_back(std::move(item));
    }
  }
  return select;
}

// Whether the query a SELECT goes around is written as it stands, not from
// a copy: it has no WITH to move out, no INTO, and no column to name.
bool written_as_it_stands(const Expression& operation) {
  if (query_with(operation) != nullptr) return false;
  const ast::Select* first = first_select(operation);
  return first == nullptr || (!first->into.has_value() && !derived_column_names(*first).any);
}

// generate_set_operation_via_select over a query written as it stands: a
// chain of such rebuilds, one inside the other, copies none of them.
GenStatus generate_select_around(Generator& g, const Expression& operation, std::optional<ast::OrderBy> order_by,
                                 std::optional<Expression> limit, std::optional<Expression> offset,
                                 const std::vector<std::string>& comments) {
  const ast::Select select = select_around({}, std::nullopt, std::move(order_by), std::move(limit), std::move(offset));
  const ast::Identifier alias = derived_table_alias();
  LentSelectParts lent;
  lent.derived = &operation;
  lent.derived_alias = &alias;
  lent.derived_comments = &comments;
  return generate_select_lent(g, select, lent);
}

}  // namespace

GenStatus generate_set_operation_via_select(Generator& g, Expression operation, std::optional<ast::With> with,
                                            std::optional<ast::OrderBy> order_by, std::optional<Expression> limit,
                                            std::optional<Expression> offset, std::vector<std::string> comments) {
  std::vector<Expression> outer;
  decltype(ast::Select::into) moved_into;
  if (ast::Select* first = first_select(operation)) {
    // SELECT ... INTO creates its table from the rows the whole query gives.
    if (first->into.has_value()) moved_into = first->into.take();
    VANTREL_ASSIGN_OR_RETURN(outer, name_derived_columns(g, *first, order_by.has_value() ? &*order_by : nullptr));
  }
  ast::Select select =
      select_around(std::move(outer), std::move(with), std::move(order_by), std::move(limit), std::move(offset));
  select.into = std::move(moved_into);
  ast::Subquery derived;
  derived.this_ = std::move(operation);
  derived.alias = derived_table_alias();
  derived.alias_explicit_as = true;
  // Comments of the parentheses the rebuild leaves out follow the derived table.
  derived.trailing_comments = std::move(comments);
  select.from.emplace();
  select.from->expressions.push_back(Expression::make(ExpressionKind::Subquery, std::move(derived)));
  return generate_select(g, select);
}

namespace {

bool is_query(const Expression& e) {
  return e.is(ExpressionKind::Select) || e.is(ExpressionKind::Union) || e.is(ExpressionKind::Intersect) ||
         e.is(ExpressionKind::Except);
}

GenStatus write_subquery_modifiers(Generator& g, const ast::Subquery& s) {
  if (s.order_by.has_value()) {
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, s.order_by->expressions));
  }
  RowLimitClauses c;
  c.ordered = s.order_by.has_value();
  // T-SQL refuses ORDER BY (SELECT NULL) after a set operation, also one in
  // parentheses.
  const Expression* inner = &s.this_;
  while (inner->is(ExpressionKind::Subquery) || inner->is(ExpressionKind::Paren))
    inner = inner->is(ExpressionKind::Subquery) ? &inner->as<ast::Subquery>().this_ : &inner->as<ast::Paren>().this_;
  c.order_addable = !is_query(*inner) || inner->is(ExpressionKind::Select);
  if (s.limit.has_value()) {
    c.limit = &s.limit->this_;
    c.limit_percent = s.limit->percent;
    c.limit_comments = &s.limit->comments;
  }
  if (s.offset.has_value()) {
    c.offset = &s.offset->this_;
    c.offset_rows = s.offset->rows == true;
    c.offset_comments = &s.offset->comments;
  }
  if (s.fetch.has_value()) c.fetch = &*s.fetch;
  return write_row_limit(g, c, write_blank);
}

// The query in parentheses with the derived table's own clauses. Without an
// alias the subquery's trailing comments were written after ")": when its
// clauses follow the pair, they are written there, and `comments_written`
// says so.
GenStatus write_subquery_body(Generator& g, const ast::Subquery& s, bool& comments_written) {
  const Expression& inner = s.this_;
  const bool query_in_parens =
      inner.is(ExpressionKind::Paren) &&
      (is_query(inner.as<ast::Paren>().this_) || inner.as<ast::Paren>().this_.is(ExpressionKind::Subquery));
  // A query in parentheses brings its own pair, unless the derived table
  // orders or limits it: then those go inside a pair of their own.
  const bool modified = s.order_by.has_value() || s.limit.has_value() || s.offset.has_value() || s.fetch.has_value();
  // A derived table over a subquery written as one pair of its own needs no
  // second one.
  const bool own_pair = !modified && s.alias.has_value() && inner.is(ExpressionKind::Subquery) &&
                        subquery_writes_own_pair(g, inner.as<ast::Subquery>());
  const bool parenthesized = (query_in_parens && !modified) || own_pair;
  const bool modifiers_inside = s.modifiers_inside || (query_in_parens && modified);
  const bool layout = g.config().pretty && (is_query(inner) || inner.is(ExpressionKind::Merge));
  if (!parenthesized) {
    g.write('(');
    if (layout) {
      ++g.indent_level;
      write_newline(g);
    }
  }
  VANTREL_TRY(generate_subexpression(g, inner));
  if (modifiers_inside) VANTREL_TRY(write_subquery_modifiers(g, s));
  if (!parenthesized) {
    if (layout) {
      --g.indent_level;
      write_newline(g);
    }
    g.write(')');
  }
  if (!modifiers_inside) {
    const bool clauses_after = modified || s.distribute_by.has_value() || s.sort_by.has_value() ||
                               s.cluster_by.has_value();
    if (clauses_after && !s.alias.has_value() && !s.trailing_comments.vec().empty()) {
      write_trailing_comments(g, s.trailing_comments);
      comments_written = true;
    }
    VANTREL_TRY(write_subquery_modifiers(g, s));
    if (s.distribute_by.has_value()) {
      write_keyword(g, " DISTRIBUTE BY ");
      VANTREL_TRY(generate_list(g, s.distribute_by->expressions));
    }
    if (s.sort_by.has_value()) {
      write_keyword(g, " SORT BY ");
      VANTREL_TRY(generate_ordered_items(g, s.sort_by->expressions));
    }
    if (s.cluster_by.has_value()) {
      write_keyword(g, " CLUSTER BY ");
      VANTREL_TRY(generate_ordered_items(g, s.cluster_by->expressions));
    }
  }
  return gen_ok();
}

// Where T-SQL takes the row limit written after a query in parentheses
// inside a subquery: it reads no ORDER BY or OFFSET there.
struct TsqlLimitPlace {
  // A SELECT around the query takes it: an unordered set operation (which
  // T-SQL orders by its output columns only, so ORDER BY (SELECT NULL)
  // cannot follow it), a query with a row limit of its own, or a set
  // operation the limit comes with an ORDER BY for: that ORDER BY names the
  // operation's output columns, which the SELECT around reads as its
  // derived table's.
  const Expression* around = nullptr;
  // The query's own SELECT takes it: (SELECT ... [ORDER BY k]) LIMIT n
  // OFFSET m is SELECT ... [ORDER BY k] LIMIT n OFFSET m, the limit applying
  // in the order the SELECT gives its rows. So does an ORDER BY after the
  // parentheses of a SELECT without ORDER BY or row limit: it belongs to
  // that SELECT and may name its input columns, which a SELECT around could
  // not see.
  const ast::Select* into = nullptr;
};

// The place for `s`'s row limit, through bare parentheses; neither for any
// other subquery or target. The comments of the parentheses looked through
// go to `comments` in the order they stand (an inner pair's first) when
// there is a place. A FETCH after an unordered set operation stays where the
// row-limit writer sees (and reports) it.
TsqlLimitPlace tsql_limit_place(const Generator& g, const ast::Subquery& s, std::vector<std::string>& comments) {
  const bool limit_or_offset = s.limit.has_value() || s.offset.has_value();
  if (!tsql_family(g) || (!limit_or_offset && !s.fetch.has_value())) return {};
  // Clauses the rebuilds do not carry keep the subquery as it stands.
  if (s.distribute_by.has_value() || s.sort_by.has_value() || s.cluster_by.has_value()) return {};
  const bool ordered = s.order_by.has_value();
  std::vector<std::string> seen;
  const Expression* e = &under_bare_pairs(s.this_, &seen);
  const bool may_go_around =
      ordered ? !(s.limit.has_value() && s.fetch.has_value()) : limit_or_offset && !s.fetch.has_value();
  TsqlLimitPlace place;
  if (const auto* select = e->get_if<ast::Select>(); select != nullptr && e->is(ExpressionKind::Select)) {
    const bool limited = select->limit.has_value() || select->offset.has_value() || select->fetch.has_value() ||
                         select->top.has_value();
    if (ordered) {
      // An ORDER BY of the SELECT's own decides nothing under the one after
      // it, and T-SQL refuses it in a derived table without a row limit.
      if (!select->into.has_value() && !select->limit_by.has_value()) {
        if (limited) {
          if (may_go_around) place.around = e;
        } else if (!select->order_by.has_value()) {
          place.into = select;
        }
      }
    } else if (limited) {
      if (may_go_around) place.around = e;
    } else if (!select->limit_by.has_value() && !select->into.has_value()) {
      // A WITH stays in the SELECT, where its writer reports it.
      place.into = select;
    }
  } else if (may_go_around) {
    // A query in parentheses with a row limit or ORDER BY of its own (under
    // which under_bare_pairs stopped, as at any other clause of its own) is
    // limited again around it.
    if (const auto* inner = e->get_if<ast::Subquery>();
        inner != nullptr && e->is(ExpressionKind::Subquery) && !inner->alias.has_value() && !inner->lateral)
      place.around = e;
    const auto unordered = [](const auto& op) { return !op.order_by.has_value(); };
    if (const auto* u = e->get_if<ast::Union>(); u != nullptr && unordered(*u)) place.around = e;
    if (const auto* i = e->get_if<ast::Intersect>(); i != nullptr && unordered(*i)) place.around = e;
    if (const auto* x = e->get_if<ast::Except>(); x != nullptr && unordered(*x)) place.around = e;
  }
  if (place.around != nullptr || place.into != nullptr) comments.insert(comments.end(), seen.begin(), seen.end());
  return place;
}

// Parentheses around a query with no alias, column aliases, ordering, row
// limit, DISTRIBUTE, SORT or CLUSTER BY, or LATERAL of their own.
bool holds_query_only(const ast::Subquery& s) {
  return !s.alias.has_value() && s.column_aliases.empty() && !s.order_by.has_value() && !s.limit.has_value() &&
         !s.offset.has_value() && !s.fetch.has_value() && !s.distribute_by.has_value() && !s.sort_by.has_value() &&
         !s.cluster_by.has_value() && !s.lateral;
}

// Whether `s` orders or limits a query in bare parentheses that has an ORDER
// BY of its own, which T-SQL reads no clause after and which no rebuild
// takes: a derived table's ORDER BY needs a row limit beside it there.
bool orders_ordered_query(const ast::Subquery& s) {
  if (!s.order_by.has_value() && !s.limit.has_value() && !s.offset.has_value() && !s.fetch.has_value()) return false;
  const Expression* e = &under_bare_pairs(s.this_);
  const auto ordered = [](const auto* q) { return q != nullptr && q->order_by.has_value(); };
  if (e->is(ExpressionKind::Select)) return ordered(e->get_if<ast::Select>());
  return ordered(e->get_if<ast::Union>()) || ordered(e->get_if<ast::Intersect>()) || ordered(e->get_if<ast::Except>());
}

}  // namespace

const Expression& under_bare_pairs(const Expression& query, std::vector<std::string>* comments) {
  const auto take = [comments](const auto& pair) {
    if (comments != nullptr)
      comments->insert(comments->begin(), pair.trailing_comments.begin(), pair.trailing_comments.end());
  };
  const Expression* e = &query;
  while (true) {
    if (e->is(ExpressionKind::Paren)) {
      const auto& paren = e->as<ast::Paren>();
      take(paren);
      e = &paren.this_;
      continue;
    }
    const auto* s = e->get_if<ast::Subquery>();
    if (s == nullptr || !holds_query_only(*s)) return *e;
    take(*s);
    e = &s->this_;
  }
}

bool subquery_writes_own_pair(const Generator& g, const ast::Subquery& s) {
  if (s.alias.has_value() || s.lateral) return false;
  if (s.modifiers_inside) return true;
  std::vector<std::string> looked_through;
  const TsqlLimitPlace place = tsql_limit_place(g, s, looked_through);
  return place.around != nullptr || place.into != nullptr;
}

GenStatus generate_subquery(Generator& g, const ast::Subquery& s) {
  // T-SQL reads a WITH only where a statement starts: a statement that is a
  // query starting with WITH in a bare pair of parentheses is written
  // without the pair, which changes nothing of the query.
  if (g.statement != nullptr && g.statement->is(ExpressionKind::Subquery) &&
      &g.statement->as<ast::Subquery>() == &s && tsql_family(g) && holds_query_only(s) && query_with(s.this_) != nullptr) {
    VANTREL_TRY(generate_subexpression(g, s.this_));
    write_trailing_comments(g, s.trailing_comments);
    return gen_ok();
  }
  // Rows in parentheses that are no derived table (a scalar subquery, a
  // statement) are a query T-SQL reads only as SELECT * FROM them; a FROM
  // item's rows were given their alias and names before they came here.
  // Bare pairs around the rows go with them, so that a row limit after them
  // lands on that SELECT; their comments follow.
  if (!s.alias.has_value() && !s.lateral) {
    std::vector<std::string> looked_through;
    // Clauses after the rows order or limit them all: they stand as one query.
    const bool clauses = s.order_by.has_value() || s.limit.has_value() || s.offset.has_value() || s.fetch.has_value();
    const Expression& inner = under_bare_pairs(s.this_, &looked_through);
    if (std::optional<Expression> select = values_query_as_select(g, ast::unwrap_annotated(inner), clauses)) {
      ast::Subquery over = s;
      // The rows' comments stay around the SELECT that stands for them.
      over.this_ = inner;
      Expression* slot = &over.this_;
      while (slot->is(ExpressionKind::Annotated)) slot = &slot->as<ast::Annotated>().this_;
      *slot = std::move(*select);
      if (!looked_through.empty()) {
        std::vector<std::string>& comments = over.trailing_comments.edit();
        comments.insert(comments.begin(), looked_through.begin(), looked_through.end());
      }
      return generate_subquery(g, over);
    }
  }
  QueryBody inside(g);
  bool comments_written = false;
  if (s.lateral) write_keyword(g, "LATERAL ");
  std::vector<std::string> looked_through;
  const TsqlLimitPlace place = tsql_limit_place(g, s, looked_through);
  const Expression* op = place.around;
  const ast::Select* merged_into = place.into;
  if (op != nullptr) {
    std::optional<Expression> limit, offset;
    if (s.limit.has_value()) limit = Expression::make(ExpressionKind::Limit, *s.limit);
    if (s.fetch.has_value()) limit = Expression::make(ExpressionKind::Fetch, *s.fetch);
    if (s.offset.has_value()) offset = Expression::make(ExpressionKind::Offset, *s.offset);
    std::optional<ast::OrderBy> order_by;
    if (s.order_by.has_value()) order_by = *s.order_by;
    g.write('(');
    if (written_as_it_stands(*op)) {
      VANTREL_TRY(generate_select_around(g, *op, std::move(order_by), std::move(limit), std::move(offset),
                                         looked_through));
    } else {
      // The operation's WITH goes to the SELECT around it, as for one
      // without parentheses; T-SQL reads a WITH only at the start of a
      // statement.
      Expression operation = *op;
      std::optional<ast::With> with = take_query_with(operation);
      // The WITH clause writer reports it for T-SQL where it lands.
      if (with.has_value() && !g.targets(D::TSQL))
        VANTREL_TRY(report_unsupported(g, "WITH inside a parenthesized query is not supported by this dialect"));
      VANTREL_TRY(generate_set_operation_via_select(g, std::move(operation), std::move(with), std::move(order_by),
                                                    std::move(limit), std::move(offset), std::move(looked_through)));
    }
    g.write(')');
  } else if (merged_into != nullptr) {
    // The SELECT is written with the row limit lent to it, not copied: a
    // chain of such subqueries, one inside the other, copies none of them.
    // The row limit was written after the parentheses looked through: its
    // comments follow theirs, not the TOP it becomes.
    auto follow = [&looked_through](vantrel::CommentList& comments) {
      std::vector<std::string> taken = comments.take();
      looked_through.insert(looked_through.end(), taken.begin(), taken.end());
    };
    std::optional<ast::Limit> limit;
    std::optional<ast::Offset> offset;
    std::optional<ast::Fetch> fetch;
    LentSelectParts lent;
    if (s.order_by.has_value()) lent.order_by = &*s.order_by;
    if (s.limit.has_value()) {
      follow((limit = *s.limit)->comments);
      lent.limit = &*limit;
    }
    if (s.offset.has_value()) {
      follow((offset = *s.offset)->comments);
      lent.offset = &*offset;
    }
    if (s.fetch.has_value()) {
      follow((fetch = *s.fetch)->comments);
      lent.fetch = &*fetch;
    }
    g.write('(');
    VANTREL_TRY(generate_select_lent(g, *merged_into, lent));
    g.write(')');
    write_trailing_comments(g, looked_through);
  } else {
    if (tsql_family(g) && orders_ordered_query(s))
      VANTREL_TRY(report_unsupported(
          g, "ORDER BY or a row limit after a query in parentheses with an ORDER BY of its own is not supported by "
             "this dialect"));
    VANTREL_TRY(write_subquery_body(g, s, comments_written));
  }
  if (s.alias.has_value()) {
    g.write(' ');
    if (g.targets(D::ClickHouse)) {
      if (s.alias_explicit_as) {
        g.write(s.alias_keyword.has_value() ? std::string_view(*s.alias_keyword) : std::string_view("AS"));
        g.write(' ');
      }
    } else if (!g.targets(D::Oracle)) {
      write_keyword(g, "AS ");
    }
    VANTREL_TRY(generate_identifier(g, *s.alias));
    VANTREL_TRY(generate_identifier_list(g, s.column_aliases));
  }
  if (!comments_written) write_trailing_comments(g, s.trailing_comments);
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Set-operation nodes with their operator word, pipe stages, recursive
// WITH search clauses, query options, projections and SELECT TRANSFORM.

namespace varilex {

GenStatus generate_set_operation(Generator& g, const ast::SetOperation& s) {
  // The side and ON of a positional set operation have no place here.
  VANTREL_TRY(expr_detail::report_dropped(g, "the side and ON condition of a set operation",
                                          s.side.has_value() || s.on.has_value()));
  if (s.with_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *s.with_));
    g.write(' ');
  }
  VANTREL_TRY(generate_subexpression(g, s.this_));
  g.write(' ');
  if (s.kind.has_value()) expr_detail::write_stored_word(g, *s.kind);
  write_keyword(g, s.distinct ? " DISTINCT" : " ALL");
  if (s.by_name.has_value()) write_keyword(g, " BY NAME");
  g.write(' ');
  return generate_subexpression(g, s.expression);
}

namespace {

// One operation of a pipe stage, as BigQuery reads it. The operations held
// in a Select marked with their word are written here; the others by their
// own writers.
GenStatus write_pipe_operation(Generator& g, const Expression& op) {
  if (op.is(ExpressionKind::TableAlias)) {
    const auto& alias = op.as<ast::TableAlias>();
    if (!alias.this_.has_value() || !alias.this_->is(ExpressionKind::Identifier))
      return generate_subexpression(g, op);
    write_keyword(g, "AS ");
    return generate_alias_name(g, alias.this_->as<ast::Identifier>());
  }
  if (!op.is(ExpressionKind::Select) || !op.as<ast::Select>().kind.has_value()) return generate_subexpression(g, op);
  const auto& s = op.as<ast::Select>();
  const std::string& word = *s.kind;
  if (word == "LIMIT") {
    if (s.limit) VANTREL_TRY(generate_limit(g, *s.limit));
    if (s.offset) {
      g.write(' ');
      VANTREL_TRY(generate_offset(g, *s.offset));
    }
    return gen_ok();
  }
  write_keyword(g, word);
  if (word == "SET") {
    for (std::size_t i = 0; i < s.expressions.size(); ++i) {
      const auto& a = s.expressions[i].as<ast::Alias>();
      g.write(i == 0 ? " " : ", ");
      VANTREL_TRY(generate_identifier(g, a.alias));
      g.write(" = ");
      VANTREL_TRY(generate_subexpression(g, a.this_));
    }
    return gen_ok();
  }
  if (!s.expressions.empty()) {
    g.write(' ');
    VANTREL_TRY(generate_list(g, s.expressions));
  }
  if (s.group_by) {
    g.write(' ');
    VANTREL_TRY(generate_group_by(g, *s.group_by));
  }
  return gen_ok();
}

bool is_pipe_stage(const Expression& op) {
  return op.is(ExpressionKind::TableAlias) || op.is(ExpressionKind::Join) ||
         (op.is(ExpressionKind::Select) && op.as<ast::Select>().kind.has_value());
}

// SET, DROP and RENAME become a star's REPLACE, EXCEPT and RENAME lists,
// which only some targets read.
GenStatus check_star_stages(Generator& g, const ast::PipeOperator& p) {
  for (const ast::PipeOperator* at = &p; at != nullptr;
       at = at->this_.is(ExpressionKind::PipeOperator) ? &at->this_.as<ast::PipeOperator>() : nullptr) {
    const Expression& op = at->expression;
    if (!op.is(ExpressionKind::Select) || !op.as<ast::Select>().kind.has_value()) continue;
    const std::string& word = *op.as<ast::Select>().kind;
    bool supported = true;
    if (word == "DROP")
      supported = targets_any(g, {D::DuckDB, D::Snowflake, D::ClickHouse, D::Databricks});
    else if (word == "SET")
      supported = targets_any(g, {D::DuckDB, D::Snowflake, D::ClickHouse});
    else if (word == "RENAME")
      supported = targets_any(g, {D::DuckDB, D::Snowflake});
    if (!supported) VANTREL_TRY(report_unsupported(g, "the pipe operator " + word + " is not supported by this dialect"));
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_pipe_operator(Generator& g, const ast::PipeOperator& p) {
  // Only BigQuery reads pipes: elsewhere the stages become nested SELECTs.
  if (!g.targets(D::BigQuery)) {
    if (std::optional<Expression> nested = rewrite_pipe_query(p)) {
      VANTREL_TRY(check_star_stages(g, p));
      return generate_subexpression(g, *nested);
    }
    if (is_pipe_stage(p.expression))
      VANTREL_TRY(report_unsupported(g, "this pipe operator has no plain form here"));
  }
  VANTREL_TRY(generate_subexpression(g, p.this_));
  if (p.expression.is(ExpressionKind::Join)) {
    // The join writes the blank before its keywords.
    g.write(" |>");
    return generate_join(g, p.expression.as<ast::Join>());
  }
  g.write(" |> ");
  return write_pipe_operation(g, p.expression);
}

GenStatus generate_recursive_with_search(Generator& g, const ast::RecursiveWithSearch& s) {
  if (s.kind == "CYCLE") {
    write_keyword(g, "CYCLE ");
  } else {
    write_keyword(g, "SEARCH ");
    // The search order word keeps the case it was written in.
    if (is_plain_identifier(s.kind)) {
      g.write(s.kind);
    } else {
      expr_detail::write_stored_word(g, s.kind);
    }
    write_keyword(g, " FIRST BY ");
  }
  VANTREL_TRY(generate_subexpression(g, s.this_));
  write_keyword(g, " SET ");
  VANTREL_TRY(generate_subexpression(g, s.expression));
  if (s.using_.has_value()) {
    write_keyword(g, " USING ");
    VANTREL_TRY(generate_subexpression(g, *s.using_));
  }
  return gen_ok();
}

GenStatus generate_query_option(Generator& g, const ast::QueryOption& o) {
  VANTREL_TRY(generate_subexpression(g, o.this_));
  if (!o.expression.has_value()) return gen_ok();
  g.write(" = ");
  return generate_subexpression(g, *o.expression);
}

GenStatus generate_projection_def(Generator& g, const ast::ProjectionDef& p) {
  write_keyword(g, "PROJECTION ");
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, p.expression));
  g.write(')');
  return gen_ok();
}

GenStatus generate_query_transform(Generator& g, const ast::QueryTransform& t) {
  write_keyword(g, "TRANSFORM");
  VANTREL_TRY(write_parenthesized_list(g, t.expressions));
  const std::pair<const std::optional<Expression>*, std::string_view> clauses[] = {
      {&t.row_format_before, " "}, {&t.record_writer, " RECORDWRITER "}, {&t.command_script, " USING "},
      {&t.schema, " AS "},         {&t.row_format_after, " "},         {&t.record_reader, " RECORDREADER "},
  };
  for (const auto& [field, prefix] : clauses) {
    if (!field->has_value()) continue;
    write_keyword(g, prefix);
    VANTREL_TRY(generate_subexpression(g, **field));
  }
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Column alias lists, a CTE on its own, FOR ... IN loops and the PIVOT value
// entries; and the generated names of the query rewrites.

namespace varilex {

std::string make_unique_name(std::string_view prefix, std::uint64_t number, std::vector<std::string>& taken) {
  const auto is_taken = [&taken](const std::string& candidate) {
    for (const auto& name : taken)
      if (vantrel::ascii::iequals(name, candidate)) return true;
    return false;
  };
  const std::string base = std::string(prefix) + "_" + std::to_string(number);
  std::string candidate = base;
  for (std::uint64_t n = 1; is_taken(candidate); ++n) candidate = base + "_" + std::to_string(n);
  taken.push_back(candidate);
  return candidate;
}

}  // namespace varilex
