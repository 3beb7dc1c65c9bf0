// Row limiting of a SELECT per target (TOP, LIMIT, OFFSET ... FETCH, LIMIT
// BY) and the clauses that close a query.
#include "sql/ast/records.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/queries/select_parts.h"

namespace varilex {

namespace {

using D = DialectType;

bool tsql_family(const Generator& g) { return g.targets(D::TSQL) || g.targets(D::Fabric); }

bool top_dialect(const Generator& g) { return tsql_family(g) || g.targets(D::Teradata); }

// Targets without FETCH: a plain FETCH FIRST n becomes LIMIT n, and their
// OFFSET n takes no ROWS.
bool fetch_to_limit(const Generator& g) {
  switch (g.dialect()) {
    case D::MySQL:
    case D::BigQuery:
    case D::DuckDB:
    case D::SQLite:
    case D::Hive:
    case D::Spark:
    case D::Redshift:
    case D::ClickHouse:
    case D::Databricks:
    case D::Athena:
    case D::Doris:
    case D::StarRocks:
      return true;
    default:
      return false;
  }
}

bool is_number_literal(const Expression& e) {
  const auto* lit = e.get_if<ast::Literal>();
  return lit != nullptr && lit->tag() == ast::Literal::Tag::Number;
}

bool limit_converts_to_top(const Generator& g, const ast::Select& s) {
  return tsql_family(g) && !s.top.has_value() && s.limit.has_value() && !is_limit_all(s.limit->this_) &&
         !s.offset.has_value();
}

GenStatus write_top(Generator& g, const ast::Top& top) {
  write_keyword(g, " TOP");
  g.write(' ');
  const Expression& v = top.this_;
  if (top.parenthesized && !v.is(ExpressionKind::Subquery) && !v.is(ExpressionKind::Paren)) {
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, v));
    g.write(')');
  } else {
    VANTREL_TRY(generate_subexpression(g, v));
  }
  if (top.percent) write_keyword(g, " PERCENT");
  if (top.with_ties) write_keyword(g, " WITH TIES");
  return gen_ok();
}

GenStatus write_limit_clause(Generator& g, const ast::Limit& limit) {
  write_separator(g);
  write_keyword(g, "LIMIT");
  g.write(' ');
  VANTREL_TRY(generate_limit_value(g, limit.this_));
  if (limit.percent) write_keyword(g, " PERCENT");
  write_trailing_comments(g, limit.comments);
  return gen_ok();
}

GenStatus write_offset_clause(Generator& g, const ast::Select& s) {
  const ast::Offset& offset = *s.offset;
  write_separator(g);
  write_keyword(g, "OFFSET");
  g.write(' ');
  VANTREL_TRY(generate_limit_value(g, offset.this_));
  // ROWS belongs to the standard OFFSET n ROWS form; targets that limit with
  // LIMIT ... OFFSET n take no word after the count.
  if (tsql_family(g) || (offset.rows == true && !fetch_to_limit(g))) write_keyword(g, " ROWS");
  write_trailing_comments(g, offset.comments);
  if (tsql_family(g) && s.limit.has_value() && !is_limit_all(s.limit->this_)) {
    write_keyword(g, " FETCH NEXT");
    g.write(' ');
    VANTREL_TRY(generate_limit_value(g, s.limit->this_));
    write_keyword(g, " ROWS ONLY");
    write_trailing_comments(g, s.limit->comments);
  }
  return gen_ok();
}

// Whether the tail wrote the FETCH as LIMIT before the OFFSET.
bool fetch_written_as_limit(const Generator& g, const ast::Select& s) {
  return s.fetch.has_value() && s.fetch->count.has_value() && !s.fetch->percent && !s.fetch->with_ties &&
         fetch_to_limit(g) && s.offset.has_value();
}

GenStatus write_fetch(Generator& g, const ast::Fetch& f) {
  write_separator(g);
  if (f.percent || f.with_ties || !fetch_to_limit(g)) {
    write_keyword(g, "FETCH");
    g.write(' ');
    write_keyword(g, f.direction);
    if (f.count.has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, *f.count));
    }
    if (f.percent) write_keyword(g, " PERCENT");
    if (f.rows) write_keyword(g, " ROWS");
    write_keyword(g, f.with_ties ? " WITH TIES" : " ONLY");
    return gen_ok();
  }
  write_keyword(g, "LIMIT");
  g.write(' ');
  if (f.count.has_value()) return generate_subexpression(g, *f.count);
  g.write('1');
  return gen_ok();
}

GenStatus write_query_option(Generator& g, const Expression& e) {
  if (!e.is(ExpressionKind::QueryOption)) return generate_subexpression(g, e);
  const auto& o = e.as<ast::QueryOption>();
  if (o.this_.is(ExpressionKind::Var)) {
    g.write(o.this_.as<ast::Var>().this_);
  } else {
    VANTREL_TRY(generate_subexpression(g, o.this_));
  }
  if (o.expression.has_value()) {
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, *o.expression));
    g.write(')');
  }
  return gen_ok();
}

GenStatus write_for_options(Generator& g, std::string_view keyword, const std::vector<Expression>& options) {
  if (options.empty()) return gen_ok();
  write_separator(g);
  write_keyword(g, keyword);
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i) g.write(',');
    if (g.config().pretty) {
      write_newline(g);
      g.write("  ");
    } else {
      g.write(' ');
    }
    VANTREL_TRY(write_query_option(g, options[i]));
  }
  return gen_ok();
}

}  // namespace

bool is_limit_all(const Expression& value) {
  const Expression* e = &value;
  while (e->is(ExpressionKind::Paren)) e = &e->as<ast::Paren>().this_;
  if (e->is(ExpressionKind::Null)) return true;
  if (e->is(ExpressionKind::Identifier)) return vantrel::ascii::iequals(e->as<ast::Identifier>().name, "all");
  if (e->is(ExpressionKind::Column)) {
    const auto& c = e->as<ast::Column>();
    return !c.table.has_value() && vantrel::ascii::iequals(c.name.name, "all");
  }
  if (e->is(ExpressionKind::Var)) return vantrel::ascii::iequals(e->as<ast::Var>().this_, "all");
  return false;
}

GenStatus generate_limit_value(Generator& g, const Expression& value) {
  if (g.config().fold_limit_constants) {
    if (auto folded = fold_integer_constant(value)) {
      g.write(std::to_string(*folded));
      return gen_ok();
    }
  }
  return generate_subexpression(g, value);
}

GenStatus write_head_row_limit(Generator& g, const ast::Select& s, RowLimitState& state) {
  state.top_dialect = top_dialect(g);
  if (state.top_dialect) {
    if (s.top.has_value()) {
      state.top_written = true;
      return write_top(g, *s.top);
    }
    if (limit_converts_to_top(g, s)) {
      write_keyword(g, " TOP");
      const Expression& v = s.limit->this_;
      const bool number = is_number_literal(v);
      g.write(number ? " " : " (");
      VANTREL_TRY(generate_subexpression(g, v));
      if (!number) g.write(')');
      write_trailing_comments(g, s.limit->comments);
    }
    return gen_ok();
  }
  if (!s.limit.has_value() && s.top.has_value() && (s.top->percent || s.top->with_ties)) {
    state.top_written = true;
    return write_top(g, *s.top);
  }
  return gen_ok();
}

GenStatus write_tail_row_limit(Generator& g, const ast::Select& s, const RowLimitState& state) {
  // T-SQL allows OFFSET and FETCH only after an ORDER BY.
  if (tsql_family(g) && !s.order_by.has_value()) {
    if (s.offset.has_value()) {
      write_separator(g);
      write_keyword(g, "ORDER BY (SELECT NULL)");
    } else if (s.fetch.has_value()) {
      write_separator(g);
      write_keyword(g, "ORDER BY (SELECT NULL) OFFSET 0 ROWS");
    }
  }
  if ((g.targets(D::Trino) || g.targets(D::Presto)) && s.offset.has_value()) {
    // OFFSET before LIMIT, as these dialects read it.
    VANTREL_TRY(write_offset_clause(g, s));
    if (s.limit.has_value()) VANTREL_TRY(write_limit_clause(g, *s.limit));
  } else {
    if (!s.limit.has_value()) {
      if (!state.top_dialect && s.top.has_value() && !state.top_written) {
        write_separator(g);
        write_keyword(g, "LIMIT");
        g.write(' ');
        VANTREL_TRY(generate_subexpression(g, s.top->this_));
      }
    } else if (!tsql_family(g)) {
      VANTREL_TRY(write_limit_clause(g, *s.limit));
    }
    if (fetch_written_as_limit(g, s)) {
      write_separator(g);
      write_keyword(g, "LIMIT");
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, *s.fetch->count));
    }
    if (s.offset.has_value()) VANTREL_TRY(write_offset_clause(g, s));
  }
  if (s.limit_by.has_value() && !s.limit_by->empty()) {
    // Only ClickHouse limits rows per group; elsewhere the clause is lost.
    if (!g.targets(D::ClickHouse)) return report_unsupported(g, "LIMIT ... BY is not supported by this dialect");
    write_keyword(g, " BY ");
    VANTREL_TRY(generate_list(g, *s.limit_by));
  }
  return gen_ok();
}

GenStatus write_trailing_clauses(Generator& g, const ast::Select& s, const RowLimitState&) {
  const bool clickhouse = g.targets(D::ClickHouse);
  if (!clickhouse && (s.settings.has_value() || s.format.has_value()))
    VANTREL_TRY(report_unsupported(g, "SETTINGS and FORMAT clauses are not supported by this dialect"));
  if (clickhouse && s.settings.has_value()) {
    write_separator(g);
    write_keyword(g, "SETTINGS ");
    VANTREL_TRY(generate_list(g, *s.settings));
  }
  if (clickhouse && s.format.has_value()) {
    write_separator(g);
    write_keyword(g, "FORMAT ");
    VANTREL_TRY(generate_subexpression(g, *s.format));
  }
  if (s.fetch.has_value() && !fetch_written_as_limit(g, s)) VANTREL_TRY(write_fetch(g, *s.fetch));
  if (s.sample.has_value()) VANTREL_TRY(generate_query_sample(g, *s.sample));
  if (g.config().select_trailing_clauses) {
    for (const auto& lock : s.locks) {
      write_separator(g);
      VANTREL_TRY(generate_lock(g, lock));
    }
  }
  VANTREL_TRY(write_for_options(g, "FOR XML", s.for_xml));
  if (tsql_family(g) || g.dialect() == kNoDialect) VANTREL_TRY(write_for_options(g, "FOR JSON", s.for_json));
  if (tsql_family(g) && s.option.has_value()) {
    g.write(' ');
    g.write(*s.option);
  }
  return gen_ok();
}

}  // namespace varilex
