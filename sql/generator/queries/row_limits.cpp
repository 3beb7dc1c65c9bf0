// Row limiting per target (TOP, LIMIT, OFFSET ... FETCH, LIMIT BY) of a
// SELECT, a set operation or a parenthesized query, and the clauses that
// close a query.
#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/queries/select_parts.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/writer_support.h"

namespace varilex {

namespace {

using D = DialectType;

bool top_dialect(const Generator& g) { return tsql_family(g) || g.targets(D::Teradata); }

// How a target limits rows after ORDER BY.
enum class LimitStyle : std::uint8_t {
  Either,       // LIMIT n OFFSET m and OFFSET m ROWS FETCH ...: each stays as written
  LimitOffset,  // LIMIT n OFFSET m, LIMIT first; FETCH FIRST n becomes LIMIT n
  OffsetFirst,  // OFFSET m then LIMIT n or FETCH, as the Trino family reads them
  FetchOnly,    // OFFSET m ROWS FETCH NEXT n ROWS ONLY: no LIMIT at all
  Top,          // TOP n; T-SQL's OFFSET and FETCH follow an ORDER BY
};

LimitStyle limit_style(const Generator& g) {
  switch (g.dialect()) {
    case D::MySQL:
    case D::TiDB:         // reads FETCH FIRST only without an OFFSET: LIMIT serves both
    case D::SingleStore:
    case D::BigQuery:
    case D::DuckDB:
    case D::SQLite:
    case D::Hive:
    case D::Spark:
    case D::Databricks:
    case D::Redshift:
    case D::ClickHouse:
    case D::Doris:
    case D::StarRocks:
      return LimitStyle::LimitOffset;
    case D::Trino:
    case D::Presto:
    case D::Athena:
    case D::Dune:
      return LimitStyle::OffsetFirst;
    case D::Oracle:
      return LimitStyle::FetchOnly;
    case D::TSQL:
    case D::Fabric:
    case D::Teradata:
      return LimitStyle::Top;
    default:
      return LimitStyle::Either;
  }
}

// Targets without FETCH: a plain FETCH FIRST n becomes LIMIT n, and their
// OFFSET n takes no ROWS. Athena's older engine has no FETCH either.
bool fetch_to_limit(const Generator& g) {
  return limit_style(g) == LimitStyle::LimitOffset || g.targets(D::Athena);
}

// The row count that stands for "all rows" where an OFFSET needs a LIMIT
// before it; empty where a bare OFFSET is read.
std::string_view all_rows_count(const Generator& g) {
  switch (g.dialect()) {
    case D::MySQL:
    case D::TiDB:
    case D::SingleStore:
      return "18446744073709551615";  // the largest unsigned BIGINT, as their manuals advise
    case D::BigQuery:
    case D::Doris:
    case D::StarRocks:
      return "9223372036854775807";  // the largest signed 64-bit count they read
    case D::SQLite:
      return "-1";  // a negative LIMIT has no upper bound there
    case D::Snowflake:
      return "NULL";  // an OFFSET there belongs to a LIMIT or a FETCH; LIMIT NULL has no bound
    default:
      return {};
  }
}

// Targets whose OFFSET needs a LIMIT and that have no count for "all rows".
bool offset_needs_limit(const Generator& g) { return g.targets(D::Hive); }

// LIMIT ALL (or NULL) means no limit. The Trino family reads ALL but not
// NULL, Snowflake NULL but not ALL; the other LIMIT ... OFFSET targets have
// neither, and the clause goes.
enum class NoLimit : std::uint8_t { AsWritten, All, Null, Dropped };

NoLimit no_limit_form(const Generator& g, LimitStyle style) {
  if (g.targets(D::Snowflake)) return NoLimit::Null;
  if (style == LimitStyle::OffsetFirst) return NoLimit::All;
  if (style == LimitStyle::Either) return NoLimit::AsWritten;
  return NoLimit::Dropped;
}

// What a target's FETCH FIRST reads besides a row count. The generic
// dialect and no target keep what was written.
struct FetchOptions {
  bool percent = false;
  bool with_ties = false;
};

FetchOptions fetch_options(const Generator& g) {
  if (g.dialect() == kNoDialect) return {true, true};
  switch (g.dialect()) {
    case D::Generic:
    case D::Oracle:
      return {true, true};
    case D::PostgreSQL:
    case D::Trino:
    case D::Dune:
    case D::ClickHouse:  // after an OFFSET n ROWS only
      return {false, true};
    default:
      return {};
  }
}

// LIMIT n PERCENT: DuckDB's own form.
bool reads_limit_percent(const Generator& g) {
  return g.targets(D::DuckDB) || g.dialect() == D::Generic || g.dialect() == kNoDialect;
}

bool is_number_literal(const Expression& e) {
  const auto* lit = e.get_if<ast::Literal>();
  return lit != nullptr && lit->tag() == ast::Literal::Tag::Number;
}

// Whether the target's FETCH FIRST says what a TOP with PERCENT or WITH TIES
// does; the generic dialect keeps the TOP.
bool fetch_says_top(const Generator& g, const ast::Top& top) {
  if (g.dialect() == D::Generic || g.dialect() == kNoDialect) return false;
  const FetchOptions reads = fetch_options(g);
  return (!top.percent || reads.percent) && (!top.with_ties || reads.with_ties);
}

bool limit_converts_to_top(const Generator& g, const ast::Select& s, const SelectRowLimit& r) {
  if (!top_dialect(g) || s.top.has_value() || r.limit == nullptr || is_limit_all(r.limit->this_) ||
      r.offset != nullptr)
    return false;
  // Teradata's TOP takes a number only, and no parentheses.
  return tsql_family(g) || (is_number_literal(r.limit->this_) && !r.limit->percent);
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

void write_comments_of(Generator& g, const vantrel::CommentList* comments) {
  if (comments != nullptr) write_trailing_comments(g, *comments);
}

// A FETCH's count is a simple value or one in parentheses: an operation goes
// in parentheses. `fold` writes the count as LIMIT values are written.
GenStatus write_fetch_count(Generator& g, const Expression& count, bool fold) {
  const Expression& bare = ast::unwrap_annotated(count);
  const bool operation =
      bare.get_if<ast::BinaryOp>() != nullptr || bare.get_if<ast::UnaryOp>() != nullptr || is_word_predicate(bare);
  if (!fold) return write_parenthesised_if(g, count, operation);
  const bool parens = operation && !(g.config().fold_limit_constants && fold_integer_constant(count).has_value());
  if (parens) g.write('(');
  VANTREL_TRY(generate_limit_value(g, count));
  if (parens) g.write(')');
  return gen_ok();
}

// A FETCH FIRST n ROWS ONLY that a LIMIT n says as well.
bool plain_fetch(const ast::Fetch& f) { return !f.percent && !f.with_ties; }

// The one FETCH writer, for a query's clause and a FETCH node alike: a plain
// FETCH is a LIMIT where the target has no FETCH (a count-less one LIMIT 1),
// and PERCENT or WITH TIES the target does not read is reported.
GenStatus write_fetch(Generator& g, const ast::Fetch& f, RowLimitSeparator separate) {
  separate(g);
  if (!plain_fetch(f) || !fetch_to_limit(g)) {
    const FetchOptions reads = fetch_options(g);
    if ((f.percent && !reads.percent) || (f.with_ties && !reads.with_ties))
      VANTREL_TRY(report_unsupported(g, "FETCH with PERCENT or WITH TIES is not supported by this dialect"));
    write_keyword(g, "FETCH");
    if (!f.direction.empty()) {
      g.write(' ');
      write_keyword(g, f.direction);
    }
    if (f.count.has_value()) {
      g.write(' ');
      VANTREL_TRY(write_fetch_count(g, *f.count, false));
    }
    if (f.percent) write_keyword(g, " PERCENT");
    write_keyword(g, " ROWS");
    write_keyword(g, f.with_ties ? " WITH TIES" : " ONLY");
    write_trailing_comments(g, f.comments);
    return gen_ok();
  }
  write_keyword(g, "LIMIT");
  g.write(' ');
  if (f.count.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *f.count));
  } else {
    g.write('1');
  }
  write_trailing_comments(g, f.comments);
  return gen_ok();
}

GenStatus write_limit(Generator& g, const RowLimitClauses& c, RowLimitSeparator separate) {
  if (c.limit_percent && !reads_limit_percent(g))
    VANTREL_TRY(report_unsupported(g, "LIMIT with PERCENT is not supported by this dialect"));
  separate(g);
  write_keyword(g, "LIMIT");
  g.write(' ');
  const NoLimit form = no_limit_form(g, limit_style(g));
  if ((form == NoLimit::All || form == NoLimit::Null) && is_limit_all(*c.limit)) {
    write_keyword(g, form == NoLimit::All ? "ALL" : "NULL");
    for (std::string_view comment : ast::trailing_comments_of(*c.limit)) {
      g.write(' ');
      write_comment(g, comment);
    }
  } else {
    VANTREL_TRY(generate_limit_value(g, *c.limit));
  }
  if (c.limit_percent) write_keyword(g, " PERCENT");
  write_comments_of(g, c.limit_comments);
  return gen_ok();
}

GenStatus write_offset(Generator& g, const RowLimitClauses& c, bool rows, RowLimitSeparator separate) {
  separate(g);
  write_keyword(g, "OFFSET");
  g.write(' ');
  VANTREL_TRY(generate_limit_value(g, *c.offset));
  if (rows) write_keyword(g, " ROWS");
  write_comments_of(g, c.offset_comments);
  return gen_ok();
}

// LIMIT n as FETCH: FIRST alone, NEXT after an OFFSET; its comments follow.
GenStatus write_limit_as_fetch(Generator& g, const RowLimitClauses& c, RowLimitSeparator separate) {
  if (c.limit_percent && !fetch_options(g).percent)
    VANTREL_TRY(report_unsupported(g, "FETCH with PERCENT or WITH TIES is not supported by this dialect"));
  separate(g);
  write_keyword(g, c.offset != nullptr ? "FETCH NEXT" : "FETCH FIRST");
  g.write(' ');
  VANTREL_TRY(write_fetch_count(g, *c.limit, true));
  if (c.limit_percent) write_keyword(g, " PERCENT");
  write_keyword(g, " ROWS ONLY");
  write_comments_of(g, c.limit_comments);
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

GenStatus generate_fetch(Generator& g, const ast::Fetch& f) {
  return write_fetch(g, f, [](Generator&) {});
}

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
      // The operands go, the comments among them stay.
      g.write(std::to_string(*folded));
      write_trailing_comments(g, comments_in(value));
      return gen_ok();
    }
  }
  return generate_subexpression(g, value);
}

namespace {

// T-SQL reads OFFSET and FETCH only after an ORDER BY, and a FETCH only
// after an OFFSET: a query without an order gets ORDER BY (SELECT NULL),
// which keeps it as unordered as it was, and a limit without an offset
// OFFSET 0 ROWS.
GenStatus write_tsql_row_limit(Generator& g, const RowLimitClauses& c, RowLimitSeparator separate) {
  if (c.offset == nullptr && c.limit == nullptr && c.fetch == nullptr) return gen_ok();
  if (!c.ordered) {
    if (c.order_addable) {
      separate(g);
      write_keyword(g, "ORDER BY (SELECT NULL)");
    } else {
      VANTREL_TRY(report_unsupported(g, "OFFSET and FETCH without ORDER BY are not supported by this dialect"));
    }
  }
  if (c.offset != nullptr) {
    VANTREL_TRY(write_offset(g, c, true, separate));
  } else {
    separate(g);
    write_keyword(g, "OFFSET 0 ROWS");
  }
  if (c.limit != nullptr) VANTREL_TRY(write_limit_as_fetch(g, c, separate));
  if (c.fetch != nullptr) VANTREL_TRY(write_fetch(g, *c.fetch, separate));
  return gen_ok();
}

}  // namespace

GenStatus write_row_limit(Generator& g, const RowLimitClauses& clauses, RowLimitSeparator separate) {
  // Most queries have no row limit.
  if (clauses.limit == nullptr && clauses.offset == nullptr && clauses.fetch == nullptr) return gen_ok();
  const LimitStyle style = limit_style(g);
  // LIMIT ALL limits nothing: where the target has no such word the clause
  // goes and its comments stay.
  const bool all_dropped =
      clauses.limit != nullptr && no_limit_form(g, style) == NoLimit::Dropped && is_limit_all(*clauses.limit);
  RowLimitClauses without_all;
  if (all_dropped) {
    without_all = clauses;
    without_all.limit = nullptr;
  }
  const RowLimitClauses& c = all_dropped ? without_all : clauses;
  // A LIMIT (or a TOP written as one) and a FETCH limit twice, which no
  // target reads: both are written, neither goes silently.
  const bool limited_twice = c.limit != nullptr && c.fetch != nullptr;
  if (limited_twice && g.dialect() != D::Generic && g.dialect() != kNoDialect)
    VANTREL_TRY(report_unsupported(g, "a row limit with both LIMIT (or TOP) and FETCH is not supported"));
  const bool to_limit = fetch_to_limit(g);
  const bool fetch_as_limit = c.fetch != nullptr && plain_fetch(*c.fetch) && to_limit && !limited_twice;
  // OFFSET n ROWS is the standard form's spelling: with LIMIT the count
  // stands alone.
  const bool offset_rows = c.offset_rows && !to_limit;
  switch (style) {
    case LimitStyle::Top:
      if (tsql_family(g)) {
        VANTREL_TRY(write_tsql_row_limit(g, c, separate));
        break;
      }
      // Teradata limits with TOP alone, which the SELECT took where it could.
      if (c.offset != nullptr) VANTREL_TRY(report_unsupported(g, "OFFSET is not supported by this dialect"));
      if (c.limit != nullptr) {
        VANTREL_TRY(report_unsupported(g, "LIMIT is not supported by this dialect"));
        VANTREL_TRY(write_limit(g, c, separate));
      }
      if (c.offset != nullptr) VANTREL_TRY(write_offset(g, c, offset_rows, separate));
      if (c.fetch != nullptr) VANTREL_TRY(write_fetch(g, *c.fetch, separate));
      break;
    case LimitStyle::FetchOnly:
      if (c.offset != nullptr) VANTREL_TRY(write_offset(g, c, true, separate));
      if (c.limit != nullptr) VANTREL_TRY(write_limit_as_fetch(g, c, separate));
      if (c.fetch != nullptr) VANTREL_TRY(write_fetch(g, *c.fetch, separate));
      break;
    case LimitStyle::OffsetFirst:
      if (c.offset != nullptr) VANTREL_TRY(write_offset(g, c, offset_rows, separate));
      if (c.limit != nullptr) VANTREL_TRY(write_limit(g, c, separate));
      if (c.fetch != nullptr) VANTREL_TRY(write_fetch(g, *c.fetch, separate));
      break;
    case LimitStyle::LimitOffset:
    case LimitStyle::Either: {
      bool offset_rows_here = offset_rows;
      if (c.limit != nullptr) {
        VANTREL_TRY(write_limit(g, c, separate));
      } else if (fetch_as_limit) {
        VANTREL_TRY(write_fetch(g, *c.fetch, separate));
      } else if (c.offset != nullptr && c.fetch == nullptr) {
        // A bare OFFSET where the target reads an OFFSET only after a LIMIT.
        const std::string_view all = all_rows_count(g);
        if (!all.empty()) {
          separate(g);
          write_keyword(g, "LIMIT");
          g.write(' ');
          write_keyword(g, all);
          offset_rows_here = false;
        } else if (offset_needs_limit(g)) {
          VANTREL_TRY(report_unsupported(g, "OFFSET without LIMIT is not supported by this dialect"));
        }
      }
      const bool fetch_written = c.fetch != nullptr && !fetch_as_limit;
      // ClickHouse reads a FETCH only after OFFSET n ROWS.
      const bool offset_before_fetch = fetch_written && g.targets(D::ClickHouse);
      if (offset_before_fetch) offset_rows_here = true;
      if (c.offset != nullptr) {
        VANTREL_TRY(write_offset(g, c, offset_rows_here, separate));
      } else if (offset_before_fetch) {
        separate(g);
        write_keyword(g, "OFFSET 0 ROWS");
      }
      if (fetch_written) VANTREL_TRY(write_fetch(g, *c.fetch, separate));
      break;
    }
  }
  if (all_dropped) {
    // The words go, the comments after LIMIT and after ALL stay in order.
    write_comments_of(g, clauses.limit_comments);
    for (std::string_view comment : ast::trailing_comments_of(*clauses.limit)) {
      g.write(' ');
      write_comment(g, comment);
    }
  }
  return gen_ok();
}

SelectRowLimit own_row_limit(const ast::Select& s) {
  SelectRowLimit r;
  if (s.limit.has_value()) r.limit = &*s.limit;
  if (s.offset.has_value()) r.offset = &*s.offset;
  if (s.fetch.has_value()) r.fetch = &*s.fetch;
  return r;
}

GenStatus write_head_row_limit(Generator& g, const ast::Select& s, RowLimitState& state) {
  const SelectRowLimit& r = state.clauses;
  state.top_dialect = top_dialect(g);
  if (state.top_dialect) {
    if (s.top.has_value()) {
      state.top_written = true;
      return write_top(g, *s.top);
    }
    if (limit_converts_to_top(g, s, r)) {
      state.limit_in_top = true;
      write_keyword(g, " TOP");
      const Expression& v = r.limit->this_;
      const bool number = is_number_literal(v);
      g.write(number ? " " : " (");
      VANTREL_TRY(generate_subexpression(g, v));
      if (!number) g.write(')');
      if (r.limit->percent) write_keyword(g, " PERCENT");
      write_trailing_comments(g, r.limit->comments);
    }
    return gen_ok();
  }
  if (r.limit == nullptr && s.top.has_value() && (s.top->percent || s.top->with_ties)) {
    if (r.fetch == nullptr && fetch_says_top(g, *s.top)) {
      state.top_as_fetch = true;
      return gen_ok();
    }
    if (g.dialect() != D::Generic && g.dialect() != kNoDialect)
      VANTREL_TRY(report_unsupported(g, "TOP with PERCENT or WITH TIES is not supported by this dialect"));
    state.top_written = true;
    return write_top(g, *s.top);
  }
  return gen_ok();
}

GenStatus write_tail_row_limit(Generator& g, const ast::Select& s, const RowLimitState& state) {
  const SelectRowLimit& r = state.clauses;
  if (r.limit == nullptr && r.offset == nullptr && r.fetch == nullptr && !s.top.has_value() &&
      !s.limit_by.has_value())
    return gen_ok();
  RowLimitClauses c;
  c.ordered = s.order_by.has_value() || state.order_lent;
  if (r.limit != nullptr) {
    if (!state.limit_in_top) {
      c.limit = &r.limit->this_;
      c.limit_percent = r.limit->percent;
      c.limit_comments = &r.limit->comments;
    }
  } else if (s.top.has_value() && !state.top_dialect && !state.top_written && !state.top_as_fetch) {
    // A TOP n the target has no word for limits as LIMIT n does.
    c.limit = &s.top->this_;
  }
  if (r.offset != nullptr) {
    c.offset = &r.offset->this_;
    c.offset_rows = r.offset->rows == true;
    c.offset_comments = &r.offset->comments;
  }
  if (r.fetch != nullptr) c.fetch = r.fetch;
  std::optional<ast::Fetch> top_fetch;
  if (state.top_as_fetch) {
    top_fetch = ast::Fetch{"FIRST", s.top->this_, s.top->percent, true, s.top->with_ties, {}};
    c.fetch = &*top_fetch;
  }
  VANTREL_TRY(write_row_limit(g, c, write_separator));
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
  if (!clickhouse && (s.settings.has_value() || s.format.has_value())) {
    VANTREL_TRY(report_unsupported(g, "SETTINGS and FORMAT clauses are not supported by this dialect"));
    // The clauses go; the comments they held stay.
    if (s.settings.has_value())
      for (const Expression& setting : *s.settings) write_trailing_comments(g, comments_in(setting));
    if (s.format.has_value()) write_trailing_comments(g, comments_in(*s.format));
  }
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
