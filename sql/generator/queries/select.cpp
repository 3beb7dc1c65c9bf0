// The SELECT writer: the rebuilds that run first, then every clause in its
// fixed order, with the row limits and trailing clauses per target.
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/calls.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/list_conversions.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/queries/select_parts.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/writer_support.h"

namespace varilex {

namespace {

using D = DialectType;

GenStatus write_comments_before_clause(Generator& g, const std::vector<std::string>& comments) {
  for (const auto& c : comments) {
    if (g.config().pretty) {
      write_newline(g);
    } else {
      g.write(' ');
    }
    write_comment(g, c);
  }
  return gen_ok();
}

GenStatus write_projections(Generator& g, const std::vector<Expression>& items) {
  if (items.empty()) return gen_ok();
  if (!g.config().pretty) {
    g.write(' ');
    return generate_list(g, items);
  }
  return write_expressions_one_per_line(g, items);
}

GenStatus write_into(Generator& g, const ast::SelectInto& into) {
  write_separator(g);
  write_keyword(g, into.bulk_collect ? "BULK COLLECT INTO" : "INTO");
  if (into.temporary) write_keyword(g, " TEMPORARY");
  if (into.unlogged) write_keyword(g, " UNLOGGED");
  g.write(' ');
  if (!into.expressions.empty()) return generate_list(g, into.expressions);
  return generate_subexpression(g, into.this_);
}

GenStatus write_from(Generator& g, const ast::From& from) {
  write_separator(g);
  write_keyword(g, "FROM ");
  return write_from_relations(g, from.expressions);
}

GenStatus write_joins(Generator& g, const std::vector<ast::Join>& joins) {
  if (g.config().pretty) return generate_join_list(g, joins);
  for (const auto& j : joins) VANTREL_TRY(generate_join(g, j));
  for (std::size_t i = joins.size(); i-- > 0;)
    if (joins[i].deferred_condition) VANTREL_TRY(generate_deferred_join_condition(g, joins[i]));
  return gen_ok();
}

// A function call named exactly CUBE, ROLLUP or GROUPING SETS, also under
// comments.
std::string_view grouping_call_name(const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (!e.is(ExpressionKind::Function)) return {};
  const std::string& name = e.as<ast::Function>().name;
  if (name == "CUBE" || name == "ROLLUP" || name == "GROUPING SETS") return name;
  return {};
}

bool is_empty_marker(const Expression& wrapped, ExpressionKind kind) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  if (!e.is(kind)) return false;
  if (kind == ExpressionKind::Cube) return e.as<ast::Cube>().expressions.empty();
  return e.as<ast::Rollup>().expressions.empty();
}

GenStatus write_group_by(Generator& g, const ast::GroupBy& group) {
  const bool pretty = g.config().pretty;
  if (pretty) {
    for (const auto& c : group.comments) {
      write_newline(g);
      write_comment(g, c);
    }
    write_newline(g);
  } else {
    g.write(' ');
    write_leading_comments(g, group.comments);
  }
  bool with_cube = false;
  bool with_rollup = false;
  for (const auto& e : group.expressions) {
    with_cube = with_cube || is_empty_marker(e, ExpressionKind::Cube);
    with_rollup = with_rollup || is_empty_marker(e, ExpressionKind::Rollup);
  }
  // ClickHouse writes WITH CUBE / ROLLUP / TOTALS without a grouping key.
  if (g.targets(D::ClickHouse) && group.all != true && (group.totals || !group.expressions.empty())) {
    bool only_markers = true;
    for (const auto& e : group.expressions) {
      only_markers = only_markers && (is_empty_marker(e, ExpressionKind::Cube) ||
                                      is_empty_marker(e, ExpressionKind::Rollup));
    }
    if (only_markers) {
      bool first = true;
      if (with_cube || with_rollup) {
        write_keyword(g, with_cube ? "WITH CUBE" : "WITH ROLLUP");
        first = false;
      }
      if (group.totals) {
        if (!first) g.write(' ');
        write_keyword(g, "WITH TOTALS");
      }
      return gen_ok();
    }
  }
  write_keyword(g, "GROUP BY");
  if (group.all.has_value()) write_keyword(g, *group.all ? " ALL" : " DISTINCT");
  std::vector<const Expression*> items;
  for (const auto& e : group.expressions) {
    if (is_empty_marker(e, ExpressionKind::Cube) || is_empty_marker(e, ExpressionKind::Rollup)) continue;
    if (grouping_call_name(e).empty()) items.push_back(&e);
  }
  // The grouping constructs follow the plain keys in the order written:
  // ROLLUP (a), CUBE (b) reads back as itself.
  for (const auto& e : group.expressions)
    if (!grouping_call_name(e).empty()) items.push_back(&e);
  if (!items.empty()) {
    if (pretty) {
      ++g.indent_level;
      write_newline(g);
    } else {
      g.write(' ');
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) {
        g.write(',');
        if (pretty) {
          write_newline(g);
        } else {
          g.write(' ');
        }
      }
      VANTREL_TRY(generate_subexpression(g, *items[i]));
    }
    if (pretty) --g.indent_level;
  }
  if (with_cube) {
    write_keyword(g, " WITH CUBE");
  } else if (with_rollup) {
    write_keyword(g, " WITH ROLLUP");
  }
  if (group.totals) write_keyword(g, " WITH TOTALS");
  return gen_ok();
}

GenStatus emulate_exclude(Generator& g, const ast::Select& select) {
  // An entry that names no column cannot be excluded by name: reported,
  // never renamed.
  std::size_t unnamed = 0;
  std::vector<ast::Identifier> names = exclude_list_identifiers(*select.exclude, unnamed);
  if (unnamed > 0) VANTREL_TRY(report_unsupported(g, "EXCLUDE of an expression that is not a column name is not supported"));
  ast::Select inner = select;
  inner.exclude.reset();
  ast::Subquery derived;
  derived.this_ = Expression::make(ExpressionKind::Select, std::move(inner));
  ast::Star star;
  star.except = std::move(names);
  ast::Select outer;
  outer.expressions.push_back(Expression::make(ExpressionKind::Star, std::move(star)));
  outer.from.emplace();
  outer.from->expressions.push_back(Expression::make(ExpressionKind::Subquery, std::move(derived)));
  return generate_select(g, outer);
}

}  // namespace

namespace {

GenStatus write_distinct_row_limit(Generator& g, const ast::Select& select) {
  ast::Select distinct = select;
  std::optional<ast::With> with;
  if (distinct.with.has_value()) with = std::move(*distinct.with);
  std::optional<Expression> limit, offset;
  if (distinct.fetch.has_value()) limit = Expression::make(ExpressionKind::Fetch, std::move(*distinct.fetch));
  if (distinct.limit.has_value()) limit = Expression::make(ExpressionKind::Limit, std::move(*distinct.limit));
  if (distinct.offset.has_value()) offset = Expression::make(ExpressionKind::Offset, std::move(*distinct.offset));
  distinct.with.reset();
  distinct.fetch.reset();
  distinct.limit.reset();
  distinct.offset.reset();
  return generate_set_operation_via_select(g, Expression::make(ExpressionKind::Select, std::move(distinct)),
                                           std::move(with), std::nullopt, std::move(limit), std::move(offset));
}

}  // namespace

namespace {

// The conditions of generate_select's rebuilds, each written once: the
// dispatch below and the lent-parts check ask the same.
bool rebuilds_distinct_on(const Generator& g, const ast::Select& select) {
  return select.distinct_on.has_value() && !g.config().distinct_on_supported;
}

// SELECT DISTINCT with an ORDER BY key whose NULL ordering the target
// emulates: the key is no output column.
bool rebuilds_distinct_null_ordering(const Generator& g, const ast::Select& select) {
  if (!(emulates_null_ordering(g.config()) && select.distinct && select.order_by.has_value())) return false;
  for (const auto& item : select.order_by->expressions)
    if (needs_null_emulation(g.config(), item)) return true;
  return false;
}

// SEMI and ANTI joins for a target whose engine has none: EXISTS tests.
bool rebuilds_semi_joins(const Generator& g, const ast::Select& select) {
  if (g.dialect() == kNoDialect || query_rules(g.dialect()).semi_joins != SemiJoins::None) return false;
  for (const auto& j : select.joins)
    if (semi_join_kind(j).has_value()) return true;
  return false;
}

bool rebuilds_exclude(const Generator& g, const ast::Select& select) {
  return select.exclude.has_value() && !select.exclude->empty() && !g.targets(D::Redshift);
}

// T-SQL's OFFSET and FETCH need an ORDER BY, and ORDER BY (SELECT NULL) is
// refused after SELECT DISTINCT: `r` are the row-limit clauses written.
bool rebuilds_distinct_row_limit(const Generator& g, const ast::Select& select, const SelectRowLimit& r) {
  return tsql_family(g) && select.distinct && !select.order_by.has_value() &&
         (r.offset != nullptr || r.fetch != nullptr) && !(r.limit != nullptr && r.fetch != nullptr);
}

// Whether one of generate_select's rebuilds takes `select`, written with
// the row-limit clauses `r`. The T-SQL ORDER BY rebuild is not asked here:
// whether it applies is known only once it is built, so the dispatch
// builds it and asks then (and builds it again on the copy given lent
// parts).
bool select_rebuilds(const Generator& g, const ast::Select& select, const SelectRowLimit& r) {
  return rebuilds_distinct_on(g, select) || rebuilds_distinct_null_ordering(g, select) ||
         rebuilds_exclude(g, select) || rebuilds_distinct_row_limit(g, select, r);
}

// The fields of a SELECT's clauses from FROM to WINDOW, listed once: a
// copy given lent ones takes each of them. Adding a FROM..WINDOW field means
// adding it to this list; write_select reads those only through
// FromToWindow, so a missing one fails to compile.
#define VARILEX_FROM_TO_WINDOW(X)                                                                            \
  X(from) X(joins) X(lateral_views) X(prewhere) X(where_clause) X(connect) X(group_by) X(having) X(qualify) \
  X(windows) X(window_comments) X(qualify_after_window)

struct FromToWindow {
#define X(field) const decltype(ast::Select::field)& field;
  VARILEX_FROM_TO_WINDOW(X)
#undef X
};

FromToWindow from_to_window(const ast::Select& s) {
#define X(field) s.field,
  return FromToWindow{VARILEX_FROM_TO_WINDOW(X)};
#undef X
}

// `select` with what `lent` lends it written into a copy of it.
ast::Select with_lent_parts(ast::Select select, const LentSelectParts& lent) {
  if (lent.clauses != nullptr) {
#define X(field) select.field = lent.clauses->field;
    VARILEX_FROM_TO_WINDOW(X)
#undef X
  }
  if (lent.order_by != nullptr) select.order_by = *lent.order_by;
  if (lent.limit != nullptr) select.limit = *lent.limit;
  if (lent.offset != nullptr) select.offset = *lent.offset;
  if (lent.fetch != nullptr) select.fetch = *lent.fetch;
  if (lent.derived != nullptr) {
    ast::Subquery derived;
    if (lent.derived_lent != nullptr && lent.derived->is(ExpressionKind::Select))
      derived.this_ = Expression::make(ExpressionKind::Select,
                                       with_lent_parts(lent.derived->as<ast::Select>(), *lent.derived_lent));
    else
      derived.this_ = *lent.derived;
    derived.alias = *lent.derived_alias;
    derived.alias_explicit_as = true;
    derived.trailing_comments = *lent.derived_comments;
    select.from.emplace();
    select.from->expressions.push_back(Expression::make(ExpressionKind::Subquery, std::move(derived)));
  }
  return select;
}

// `select` written as a rebuild writes it: from a copy with the parts
// `lent` lends written in. Out of line: the copy takes no room in the frame
// of the writer, which nested queries enter again and again.
[[gnu::noinline]] GenStatus generate_with_lent_parts(Generator& g, const ast::Select& select,
                                                     const LentSelectParts& lent) {
  return generate_select(g, with_lent_parts(select, lent));
}

// FROM (query) AS alias, as a derived table without clauses of its own is
// written.
GenStatus write_lent_from(Generator& g, const LentSelectParts& lent) {
  write_separator(g);
  write_keyword(g, "FROM ");
  QueryBody inside(g);
  const Expression& query = *lent.derived;
  // A subquery written as one pair of its own needs no second one.
  const bool own_pair = query.is(ExpressionKind::Subquery) && subquery_writes_own_pair(g, query.as<ast::Subquery>());
  const bool layout = g.config().pretty && (query.is(ExpressionKind::Select) || query.is(ExpressionKind::Union) ||
                                            query.is(ExpressionKind::Intersect) || query.is(ExpressionKind::Except));
  if (!own_pair) g.write('(');
  if (layout) {
    ++g.indent_level;
    write_newline(g);
  }
  if (lent.derived_lent != nullptr && query.is(ExpressionKind::Select)) {
    VANTREL_TRY(generate_select_lent(g, query.as<ast::Select>(), *lent.derived_lent));
  } else {
    VANTREL_TRY(generate_subexpression(g, query));
  }
  if (layout) {
    --g.indent_level;
    write_newline(g);
  }
  if (!own_pair) g.write(')');
  g.write(' ');
  // Oracle names a table without AS.
  if (!g.targets(D::Oracle)) write_keyword(g, "AS ");
  VANTREL_TRY(generate_identifier(g, *lent.derived_alias));
  write_trailing_comments(g, *lent.derived_comments);
  return gen_ok();
}

GenStatus write_select(Generator& g, const ast::Select& select, const LentSelectParts* lent);

}  // namespace

GenStatus generate_select(Generator& g, const ast::Select& select) { return write_select(g, select, nullptr); }

GenStatus generate_select_lent(Generator& g, const ast::Select& select, const LentSelectParts& lent) {
  return write_select(g, select, &lent);
}

namespace {

GenStatus write_select(Generator& g, const ast::Select& select, const LentSelectParts* lent) {
  RowLimitState limits;
  limits.clauses = own_row_limit(select);
  if (lent != nullptr) {
    if (lent->limit != nullptr) limits.clauses.limit = lent->limit;
    if (lent->offset != nullptr) limits.clauses.offset = lent->offset;
    if (lent->fetch != nullptr) limits.clauses.fetch = lent->fetch;
    // A rebuild writes a query of its own from a copy, with the parts lent
    // written in. Those that read the ORDER BY are told from the SELECT's
    // shape and the lent keys.
    bool order_rebuilds = false;
    if (lent->order_by != nullptr) {
      limits.order_lent = true;
      order_rebuilds = select.group_by.has_value();
      for (const auto& item : lent->order_by->expressions)
        order_rebuilds = order_rebuilds || needs_null_emulation(g.config(), item);
    }
    const bool joins_rebuild = lent->clauses != nullptr && rebuilds_semi_joins(g, *lent->clauses);
    if (order_rebuilds || joins_rebuild || select_rebuilds(g, select, limits.clauses))
      return generate_with_lent_parts(g, select, *lent);
  }
  // Rebuilds: each writes a new query instead of this one. A semi join the
  // rebuild declines is reported where it is written.
  if (rebuilds_semi_joins(g, select))
    if (auto rebuilt = rewrite_semi_joins(select)) return generate_select(g, *rebuilt);
  if (rebuilds_distinct_on(g, select)) {
    if (auto rebuilt = rewrite_distinct_on(select)) {
      const std::vector<std::string> no_comments;
      LentSelectParts body;
      body.clauses = &select;
      LentSelectParts around;
      around.derived = &rebuilt->inner;
      around.derived_alias = &rebuilt->alias;
      around.derived_comments = &no_comments;
      around.derived_lent = &body;
      return generate_select_lent(g, rebuilt->outer, around);
    }
  }
  if (auto rebuilt = rewrite_tsql_order_by(g.config(), select)) {
    // The parts lent change what it reads: it is made again from a copy
    // with them written in.
    if (lent != nullptr) return generate_with_lent_parts(g, select, *lent);
    return generate_select(g, *rebuilt);
  }
  if (rebuilds_distinct_null_ordering(g, select)) {
    if (auto rebuilt = rewrite_distinct_null_ordering(g.config(), select)) {
      // The rows' own columns are named in the derived table as the
      // row-limit rebuild names them; the sort keys after them have
      // names of their own.
      auto& inner = rebuilt->from->expressions[0].as<ast::Subquery>().this_.as<ast::Select>();
      const auto shown = static_cast<std::ptrdiff_t>(rebuilt->expressions.size());
      std::vector<Expression> keys(std::make_move_iterator(inner.expressions.begin() + shown),
                                   std::make_move_iterator(inner.expressions.end()));
      inner.expressions.erase(inner.expressions.begin() + shown, inner.expressions.end());
      VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> outer, name_derived_columns(g, inner, nullptr));
      for (Expression& key : keys) inner.expressions.push_back(std::move(key));
      if (!outer.empty()) rebuilt->expressions = std::move(outer);
      return generate_select(g, *rebuilt);
    }
    VANTREL_TRY(report_unsupported(g, "SELECT DISTINCT with emulated NULL ordering is not supported for TSQL/Fabric"));
  }
  if (rebuilds_exclude(g, select)) return emulate_exclude(g, select);
  // The distinct rows go to a derived table, the row limit to a SELECT
  // around it.
  if (rebuilds_distinct_row_limit(g, select, limits.clauses)) return write_distinct_row_limit(g, select);

  write_leading_comments(g, select.leading_comments);
  if (select.with.has_value()) {
    VANTREL_TRY(generate_with_clause(g, *select.with));
    write_separator(g);
  }
  QueryBody body(g);
  write_leading_comments(g, select.post_select_comments);
  write_keyword(g, "SELECT");
  if (select.hint.has_value()) VANTREL_TRY(generate_hint(g, select.hint->expressions));
  if (select.distinct) write_keyword(g, " DISTINCT");
  // The ON list belongs to DISTINCT: a TOP comes after the whole clause.
  if (select.distinct_on.has_value()) {
    if (!g.config().distinct_on_supported)
      VANTREL_TRY(report_unsupported(g, "DISTINCT ON is not supported by this dialect"));
    write_keyword(g, " ON");
    g.write(" (");
    VANTREL_TRY(generate_list(g, *select.distinct_on));
    g.write(')');
  }
  VANTREL_TRY(write_head_row_limit(g, select, limits));
  for (const auto& m : select.operation_modifiers) {
    g.write(' ');
    write_keyword(g, m);
  }
  if (select.kind.has_value()) {
    // Only BigQuery builds a struct or a value from a SELECT this way; the
    // generic target, like none, writes what it was given.
    const DialectType target = g.config().dialect;
    if (target != kNoDialect && target != DialectType::Generic && !g.targets(DialectType::BigQuery))
      VANTREL_TRY(report_unsupported(g, "SELECT AS " + *select.kind + " is not supported by this dialect"));
    write_keyword(g, " AS ");
    write_keyword(g, *select.kind);
  }
  VANTREL_TRY(write_projections(g, select.expressions));
  if (select.exclude.has_value() && !select.exclude->empty()) {
    write_keyword(g, " EXCLUDE");
    g.write(" (");
    VANTREL_TRY(generate_list(g, *select.exclude));
    g.write(')');
  }
  if (select.into.has_value()) VANTREL_TRY(write_into(g, *select.into));
  // The clauses from FROM to WINDOW, the written SELECT's or those lent.
  const FromToWindow source = from_to_window(lent != nullptr && lent->clauses != nullptr ? *lent->clauses : select);
  {
    // Aliases made for rows in FROM are unique among its items and joins.
    FromScope scope;
    if ((lent == nullptr || lent->derived == nullptr) && source.from.has_value()) {
      scope.items = source.from->expressions.data();
      scope.item_count = source.from->expressions.size();
    }
    scope.joins = &source.joins;
    FromScopeEntry entered(g, scope);
    CommaGrouping grouping = CommaGrouping::AsWritten;
    if ((lent == nullptr || lent->derived == nullptr) && source.from.has_value())
      grouping = comma_grouping(g, *source.from, source.joins);
    if (grouping != CommaGrouping::AsWritten) {
      VANTREL_TRY(write_grouped_from(g, *source.from, source.joins, grouping));
    } else {
      if (lent != nullptr && lent->derived != nullptr) {
        VANTREL_TRY(write_lent_from(g, *lent));
      } else if (source.from.has_value()) {
        VANTREL_TRY(write_from(g, *source.from));
      }
      VANTREL_TRY(write_joins(g, source.joins));
    }
  }
  for (std::size_t i = 0; i < source.lateral_views.size(); ++i)
    VANTREL_TRY(generate_lateral_view(g, source.lateral_views[i], i));
  if (source.prewhere.has_value()) VANTREL_TRY(generate_condition_clause(g, "PREWHERE", *source.prewhere));
  if (source.where_clause.has_value()) {
    VANTREL_TRY(write_comments_before_clause(g, source.where_clause->comments));
    VANTREL_TRY(generate_condition_clause(g, "WHERE", source.where_clause->this_));
  }
  if (source.connect.has_value()) VANTREL_TRY(generate_connect(g, *source.connect));
  if (source.group_by.has_value()) VANTREL_TRY(write_group_by(g, *source.group_by));
  if (source.having.has_value()) {
    VANTREL_TRY(write_comments_before_clause(g, source.having->comments));
    VANTREL_TRY(generate_condition_clause(g, "HAVING", source.having->this_));
  }
  const auto write_qualify = [&]() -> GenStatus {
    if (!source.qualify.has_value()) return gen_ok();
    if (g.dialect() != kNoDialect && !query_rules(g.dialect()).qualify_clause)
      VANTREL_TRY(report_unsupported(g, "QUALIFY is not supported by this dialect"));
    VANTREL_TRY(write_comments_before_clause(g, source.qualify->comments));
    return generate_condition_clause(g, "QUALIFY", source.qualify->this_);
  };
  const auto write_windows = [&]() -> GenStatus {
    if (!source.windows.has_value()) return gen_ok();
    VANTREL_TRY(write_comments_before_clause(g, source.window_comments));
    return generate_window_clause(g, *source.windows);
  };
  if (source.qualify_after_window) {
    VANTREL_TRY(write_windows());
    VANTREL_TRY(write_qualify());
  } else {
    VANTREL_TRY(write_qualify());
    VANTREL_TRY(write_windows());
  }
  if (select.distribute_by.has_value()) VANTREL_TRY(generate_distribute_by(g, select.distribute_by->expressions));
  if (select.cluster_by.has_value())
    VANTREL_TRY(generate_ordered_list_clause(g, "CLUSTER BY", select.cluster_by->expressions));
  if (select.sort_by.has_value()) VANTREL_TRY(generate_ordered_list_clause(g, "SORT BY", select.sort_by->expressions));
  const ast::OrderBy* order_by = select.order_by.has_value() ? &*select.order_by : nullptr;
  if (lent != nullptr && lent->order_by != nullptr) order_by = lent->order_by;
  if (order_by != nullptr) {
    VANTREL_TRY(write_comments_before_clause(g, order_by->comments));
    VANTREL_TRY(generate_ordered_list_clause(g, order_by->siblings ? "ORDER SIBLINGS BY" : "ORDER BY",
                                             order_by->expressions));
  }
  VANTREL_TRY(write_tail_row_limit(g, select, limits));
  return write_trailing_clauses(g, select, limits);
}

}  // namespace

#undef VARILEX_FROM_TO_WINDOW

GenStatus generate_condition_clause(Generator& g, std::string_view keyword, const Expression& condition) {
  if (!g.config().pretty) {
    g.write(' ');
    write_keyword(g, keyword);
    g.write(' ');
    return generate_subexpression(g, condition);
  }
  write_newline(g);
  write_keyword(g, keyword);
  ++g.indent_level;
  write_newline(g);
  VANTREL_TRY(generate_subexpression(g, condition));
  --g.indent_level;
  return gen_ok();
}

GenStatus generate_distribute_by(Generator& g, std::span<const Expression> items) {
  if (items.empty()) return gen_ok();
  if (!g.config().pretty) {
    write_keyword(g, " DISTRIBUTE BY ");
    return generate_list(g, items);
  }
  write_newline(g);
  write_keyword(g, "DISTRIBUTE BY");
  return write_expressions_one_per_line(g, items);
}

}  // namespace varilex
