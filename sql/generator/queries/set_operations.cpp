// UNION, INTERSECT and EXCEPT: left-deep chains written by a loop, the EXCEPT keyword
// per target, and the T-SQL rebuild as SELECT * FROM (...) AS _l_0.
#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/rewrites/rewrites.h"

namespace varilex {

namespace {

using D = DialectType;

bool tsql_family(const Generator& g) { return g.targets(D::TSQL) || g.targets(D::Fabric); }

template <class R>
bool needs_tsql_rebuild(const Generator& g, const R& op) {
  if (!tsql_family(g)) return false;
  if (op.limit.has_value() || op.offset.has_value()) return true;
  if (!op.order_by.has_value()) return false;
  for (const auto& item : op.order_by->expressions)
    if (item.nulls_first.has_value()) return true;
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

template <class R>
GenStatus write_operator(Generator& g, const R& link, ExpressionKind kind) {
  write_separator(g);
  for (const auto* word : {&link.side, &link.kind}) {
    if (!word->has_value()) continue;
    write_keyword(g, **word);
    g.write(' ');
  }
  if (kind == ExpressionKind::Except) {
    VANTREL_TRY(write_except_keyword(g, link.all, link.distinct));
  } else {
    const bool intersect = kind == ExpressionKind::Intersect;
    write_keyword(g, intersect ? "INTERSECT" : "UNION");
    if (link.all) {
      if (intersect && !g.config().set_operation_all_supported)
        VANTREL_TRY(report_unsupported(g, "INTERSECT ALL is not supported"));
      write_keyword(g, " ALL");
    } else if (link.distinct) {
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
  return generate_subexpression(g, link.right);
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
  // A clause node (FETCH, OFFSET, LIMIT) writes its own keyword; a bare
  // value gets it here. FETCH comes after OFFSET.
  const auto clause = [&](const std::optional<Expression>& value, ExpressionKind kind,
                          std::string_view keyword) -> GenStatus {
    if (!value.has_value()) return gen_ok();
    line();
    const bool node = value->is(kind) || (kind == ExpressionKind::Limit && value->is(ExpressionKind::Fetch));
    if (!node) write_keyword(g, keyword);
    return generate_subexpression(g, *value);
  };
  const bool fetch = link.limit.has_value() && link.limit->is(ExpressionKind::Fetch);
  if (!fetch) VANTREL_TRY(clause(link.limit, ExpressionKind::Limit, "LIMIT "));
  VANTREL_TRY(clause(link.offset, ExpressionKind::Offset, "OFFSET "));
  if (fetch) VANTREL_TRY(clause(link.limit, ExpressionKind::Limit, "LIMIT "));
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
  while (links.back()->left.is(kind)) links.push_back(&links.back()->left.template as<R>());
  if (op.with.has_value()) {
    VANTREL_TRY(generate_with_clause(g, *op.with));
    g.write(' ');
  }
  VANTREL_TRY(generate_subexpression(g, links.back()->left));
  for (std::size_t i = links.size(); i-- > 0;) {
    VANTREL_TRY(write_operator(g, *links[i], kind));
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
    case D::ClickHouse: {
      write_keyword(g, "EXCEPT");
      const DialectType source = g.config().source_dialect;
      if (all && (source == kNoDialect || source == D::ClickHouse)) write_keyword(g, " ALL");
      if (distinct) write_keyword(g, " DISTINCT");
      return gen_ok();
    }
    default:
      break;
  }
  write_keyword(g, "EXCEPT");
  if (all) {
    if (!g.config().set_operation_all_supported) VANTREL_TRY(report_unsupported(g, "EXCEPT ALL is not supported"));
    write_keyword(g, " ALL");
  } else if (distinct) {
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

GenStatus generate_set_operation_via_select(Generator& g, Expression operation, std::optional<ast::With> with,
                                            std::optional<ast::OrderBy> order_by, std::optional<Expression> limit,
                                            std::optional<Expression> offset) {
  ast::Subquery derived;
  derived.this_ = std::move(operation);
  derived.alias = ast::Identifier{"_l_0", false, {}, std::nullopt};
  derived.alias_explicit_as = true;
  ast::Select select;
  select.expressions.push_back(Expression::make(ExpressionKind::Star, ast::Star{}));
  select.from.emplace();
  select.from->expressions.push_back(Expression::make(ExpressionKind::Subquery, std::move(derived)));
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
    Expression value = offset->is(ExpressionKind::Offset) ? offset->as<ast::Offset>().this_ : std::move(*offset);
    select.offset = ast::Offset{std::move(value), true};
    if (!select.order_by.has_value()) {
      // ORDER BY (SELECT NULL): OFFSET needs an ORDER BY in T-SQL.
      ast::Select null_select;
      null_select.expressions.push_back(Expression());
      ast::Subquery scalar;
      scalar.this_ = Expression::make(ExpressionKind::Select, std::move(null_select));
      ast::Ordered item;
      item.this_ = Expression::make(ExpressionKind::Subquery, std::move(scalar));
      select.order_by.emplace();
      select.order_by->expressions.push_back(std::move(item));
    }
  }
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
  if (s.limit.has_value()) {
    write_keyword(g, " LIMIT ");
    VANTREL_TRY(generate_subexpression(g, s.limit->this_));
    if (s.limit->percent) write_keyword(g, " PERCENT");
  }
  if (s.offset.has_value()) {
    write_keyword(g, " OFFSET ");
    VANTREL_TRY(generate_subexpression(g, s.offset->this_));
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_subquery(Generator& g, const ast::Subquery& s) {
  if (s.lateral) write_keyword(g, "LATERAL ");
  const Expression& inner = s.this_;
  const bool parenthesized =
      inner.is(ExpressionKind::Paren) &&
      (is_query(inner.as<ast::Paren>().this_) || inner.as<ast::Paren>().this_.is(ExpressionKind::Subquery));
  const bool layout = g.config().pretty && (is_query(inner) || inner.is(ExpressionKind::Merge));
  if (!parenthesized) {
    g.write('(');
    if (layout) {
      ++g.indent_level;
      write_newline(g);
    }
  }
  VANTREL_TRY(generate_subexpression(g, inner));
  if (s.modifiers_inside) VANTREL_TRY(write_subquery_modifiers(g, s));
  if (!parenthesized) {
    if (layout) {
      --g.indent_level;
      write_newline(g);
    }
    g.write(')');
  }
  if (!s.modifiers_inside) {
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
  write_trailing_comments(g, s.trailing_comments);
  return gen_ok();
}

}  // namespace varilex
