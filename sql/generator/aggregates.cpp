// Aggregate calls with their modifiers, the aggregate and ranking arms of
// the dispatch, and ordered items with the NULL-ordering rules per target.
#include <string>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using D = DialectType;

void write_null_treatment(Generator& g, bool ignore) { write_keyword(g, ignore ? "IGNORE NULLS" : "RESPECT NULLS"); }

// An unsigned decimal integer literal: a sort position, not a value.
bool is_positional(const Expression& e) {
  // The value is kept as text, and one null test covers both an expression that is no literal and
  // a literal that is not a number.
  const auto* lit = e.get_if<ast::Literal>();
  const auto* num = lit ? lit->get_if<ast::Literal::Number>() : nullptr;
  if (num == nullptr) return false;
  std::string_view t = num->value;
  // One leading plus is dropped, so "+2" counts as a position. "-1", "1.5" and "1e3" fail the
  // digit test below, and a lone "+" leaves nothing and is refused.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  while (t.size() > 1 && t[0] == '0') t.remove_prefix(1);
  // The largest unsigned 64-bit value. With leading zeros gone, digit strings of equal length
  // compare as text in the same order as their numbers, so nothing is converted and nothing can
  // overflow: "007" becomes "7" and passes, while "18446744073709551616" has the same 20 digits
  // but compares greater and fails.
  constexpr std::string_view kMax = "18446744073709551615";
  return t.size() < kMax.size() || (t.size() == kMax.size() && t <= kMax);
}

// Whether the target sorts NULLs this way anyway, so the clause can go.
bool is_default_placement(const Generator& g, bool desc, bool nulls_first) {
  switch (g.dialect()) {
    case D::Trino:
    case D::Presto:
    case D::ClickHouse:
    case D::Athena:
    case D::Drill:
    case D::Dremio:
    case D::Exasol:
      // These targets put NULLs last in either direction, so only NULLS LAST is redundant.
      return !nulls_first;
    case D::PostgreSQL:
    case D::Redshift:
    case D::Oracle:
      // NULLs rank above every value here: last when ascending, first when descending. DESC NULLS
      // FIRST and ASC NULLS LAST are therefore the defaults, the two cases where the flags are
      // equal.
      return desc == nulls_first;
    default:
      // For any other target the clause counts as needed and stays in the output.
      return false;
  }
}

}  // namespace

GenStatus generate_aggregate_function(Generator& g, std::string_view name, const ast::AggFunc& f) {
  switch (g.config().function_name_case) {
    case FunctionNameCase::Upper: g.write(vantrel::ascii::upper(name)); break;
    case FunctionNameCase::Lower: g.write(vantrel::ascii::lower(name)); break;
    case FunctionNameCase::AsWritten:
      // The stored spelling wins over the name the caller chose; that name is used, in lower case,
      // only when the record has none.
      g.write(f.name.has_value() ? *f.name : vantrel::ascii::lower(name));
      break;
  }
  g.write('(');
  if (f.distinct) write_keyword(g, "DISTINCT ");
  // MODE may come without an operand, its value being given by the ORDER BY inside the call;
  // nothing is written for it then.
  if (!(vantrel::ascii::iequals(name, "MODE") && f.this_.is_null())) VANTREL_TRY(generate_subexpression(g, f.this_));
  // Three states: absent writes nothing, true writes IGNORE NULLS and false an explicit RESPECT
  // NULLS. The clause goes in one of two places, before HAVING, ORDER BY and LIMIT or after the
  // closing parenthesis but ahead of FILTER.
  const bool treatment = f.ignore_nulls.has_value() && !g.targets(D::DuckDB);
  const bool inside = g.config().null_treatment_inside_call;
  if (treatment && inside) {
    g.write(' ');
    write_null_treatment(g, *f.ignore_nulls);
  }
  // The pair holds the expression first and then the choice, true for MAX and false for MIN.
  if (f.having_max.has_value()) {
    write_keyword(g, f.having_max->second ? " HAVING MAX " : " HAVING MIN ");
    VANTREL_TRY(generate_subexpression(g, f.having_max->first));
  }
  VANTREL_TRY(generate_aggregate_order_and_limit(g, f.order_by, f.limit));
  g.write(')');
  if (treatment && !inside) {
    g.write(' ');
    write_null_treatment(g, *f.ignore_nulls);
  }
  if (f.filter.has_value()) {
    write_keyword(g, " FILTER(WHERE ");
    VANTREL_TRY(generate_subexpression(g, *f.filter));
    g.write(')');
  }
  return gen_ok();
}

GenStatus generate_aggregate_order_and_limit(Generator& g, std::span<const ast::Ordered> order_by,
                                             const std::optional<Expression>& limit) {
  if (!order_by.empty()) {
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, order_by));
  }
  if (!limit.has_value()) return gen_ok();
  write_keyword(g, " LIMIT ");
  const auto* pair = limit->get_if<ast::Tuple>();
  // A two-element tuple is written as a bare list, "LIMIT 2, 5"; going through the ordinary
  // expression writer would treat it as a tuple value.
  if (pair != nullptr && pair->expressions.size() == 2) return generate_list(g, pair->expressions);
  return generate_subexpression(g, *limit);
}

GenStatus generate_ordered(Generator& g, const ast::Ordered& item) {
  // This also holds back the NULLS clause further down, even when the native order already fits
  // and no extra key is written.
  const bool emulated = item.nulls_first.has_value() && !g.config().null_ordering_supported &&
                        (g.targets(D::TSQL) || g.targets(D::Fabric));
  // T-SQL ranks NULLs below every value: first when ascending, last when descending. Only ASC
  // NULLS LAST and DESC NULLS FIRST differ from that, which is when the two flags are equal.
  // Random sort keys get neither the extra key nor a report.
  if (emulated && item.desc == *item.nulls_first && !item.this_.is(ExpressionKind::Random) &&
      !item.this_.is(ExpressionKind::Rand)) {
    // Inside CASE a position would be the plain number, not the column it points to, so "1 IS
    // NULL" would be false for every row. The case is reported, and the position itself is still
    // written below if the report lets generation go on.
    if (is_positional(item.this_)) {
      std::string message = "'";
      message += *item.nulls_first ? "NULLS FIRST" : "NULLS LAST";
      message += "' translation not supported with positional ordering";
      VANTREL_TRY(report_unsupported(g, message));
    } else {
      // A leading key that sorts the NULLs where they were asked for.
      write_keyword(g, "CASE WHEN ");
      VANTREL_TRY(generate_subexpression(g, item.this_));
      write_keyword(g, " IS NULL THEN 1 ELSE 0 END");
      // NULL rows get 1, so a descending key puts them first and an ascending one last. DESC NULLS
      // FIRST on x gives "CASE WHEN x IS NULL THEN 1 ELSE 0 END DESC, x DESC".
      if (*item.nulls_first) write_keyword(g, " DESC");
      g.write(", ");
    }
  }
  VANTREL_TRY(generate_subexpression(g, item.this_));
  if (item.desc) {
    write_keyword(g, " DESC");
  } else if (item.explicit_asc) {
    write_keyword(g, " ASC");
  }
  // For PostgreSQL, x DESC NULLS FIRST shrinks to "x DESC" unless keep_null_ordering is set, while
  // x DESC NULLS LAST keeps its clause.
  if (item.nulls_first.has_value() && !emulated &&
      (g.keep_null_ordering || !is_default_placement(g, item.desc, *item.nulls_first))) {
    write_keyword(g, " NULLS ");
    write_keyword(g, *item.nulls_first ? "FIRST" : "LAST");
  }
  if (item.with_fill.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_with_fill(g, *item.with_fill));
  }
  return gen_ok();
}

GenStatus generate_ordered_items(Generator& g, std::span<const ast::Ordered> items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) g.write(", ");
    // One item may write two sort keys when NULL ordering is emulated; generate_ordered puts the
    // comma between those itself.
    VANTREL_TRY(generate_ordered(g, items[i]));
  }
  return gen_ok();
}

// ---- dispatch arms ---------------------------------------------------------

GenStatus generate_var_pop(Generator& g, const ast::AggFunc& f) {
  return generate_aggregate_function(g, g.targets(D::Snowflake) ? "VARIANCE_POP" : "VAR_POP", f);
}

GenStatus generate_skewness(Generator& g, const ast::AggFunc& f) {
  return generate_aggregate_function(g, g.targets(D::Snowflake) ? "SKEW" : "SKEWNESS", f);
}

GenStatus generate_logical_and(Generator& g, const ast::AggFunc& f) {
  const D d = g.dialect();
  // With truth values as 1 and 0, the minimum is the logical AND: 1, 0, 1 gives 0.
  if (d == D::MySQL || d == D::SQLite || d == D::Oracle) return generate_aggregate_function(g, "MIN", f);
  return generate_aggregate_function(g, d == D::Snowflake ? "BOOLAND_AGG" : "BOOL_AND", f);
}

GenStatus generate_logical_or(Generator& g, const ast::AggFunc& f) {
  const D d = g.dialect();
  // The counterpart of the MIN form above: the maximum is 1 as soon as one row is true.
  if (d == D::MySQL || d == D::SQLite || d == D::Oracle) return generate_aggregate_function(g, "MAX", f);
  return generate_aggregate_function(g, d == D::Snowflake ? "BOOLOR_AGG" : "BOOL_OR", f);
}

GenStatus generate_approx_distinct(Generator& g, const ast::AggFunc& f) {
  switch (g.dialect()) {
    case D::BigQuery:
    case D::Hive:
    case D::Spark:
    case D::Databricks:
      return generate_aggregate_function(g, "APPROX_COUNT_DISTINCT", f);
    case D::Redshift:
      // The modifier word stands before COUNT, a shape generate_aggregate_function cannot produce.
      // DISTINCT belongs to this form and is written whatever f.distinct says.
      write_keyword(g, "APPROXIMATE COUNT");
      g.write('(');
      write_keyword(g, "DISTINCT");
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, f.this_));
      g.write(')');
      return gen_ok();
    default:
      return generate_aggregate_function(g, "APPROX_DISTINCT", f);
  }
}

GenStatus generate_array_agg(Generator& g, const ast::AggFunc& f) {
  // A record read under another name keeps that name instead of becoming ARRAY_AGG. The
  // upper-cased name still passes through the function-name casing of the shared writer.
  if (f.name.has_value() && !vantrel::ascii::iequals(*f.name, "ARRAY_AGG"))
    return generate_aggregate_function(g, vantrel::ascii::upper(*f.name), f);
  return generate_aggregate_function(g, "ARRAY_AGG", f);
}

// Hive writes FIRST/LAST(x, TRUE) for IGNORE NULLS.
GenStatus generate_first_last_call(Generator& g, std::string_view name, const ast::AggFunc& f) {
  // An absent null treatment and an explicit RESPECT NULLS both compare unequal to true, so they
  // take the shared path even for Hive.
  if (!(g.targets(D::Hive) && f.ignore_nulls == true)) return generate_aggregate_function(g, name, f);
  write_function_name(g, name);
  g.write('(');
  if (f.distinct) write_keyword(g, "DISTINCT ");
  if (!f.this_.is_null()) VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  write_keyword(g, "TRUE");
  g.write(')');
  return gen_ok();
}

GenStatus generate_first(Generator& g, const ast::AggFunc& f) { return generate_first_last_call(g, "FIRST", f); }
GenStatus generate_last(Generator& g, const ast::AggFunc& f) { return generate_first_last_call(g, "LAST", f); }

GenStatus generate_row_number(Generator& g) {
  if (g.targets(D::ClickHouse)) {
    // Written directly, so the keyword case setting does not alter it.
    g.write("row_number");
  } else {
    write_keyword(g, "ROW_NUMBER");
  }
  g.write("()");
  return gen_ok();
}

namespace {

// Arguments take precedence over the ordering. A null order_by pointer means the function takes no
// ordering here, as for DENSE_RANK; an empty optional means none was given. Without arguments,
// both end as NAME().
GenStatus write_ranking(Generator& g, std::string_view name, std::span<const Expression> args,
                        const std::optional<std::vector<ast::Ordered>>* order_by) {
  write_keyword(g, name);
  g.write('(');
  if (!args.empty()) {
    VANTREL_TRY(generate_list(g, args));
  } else if (order_by != nullptr && order_by->has_value()) {
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, **order_by));
  }
  g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus generate_rank(Generator& g, const ast::Rank& r) { return write_ranking(g, "RANK", r.args, &r.order_by); }
GenStatus generate_dense_rank(Generator& g, const ast::DenseRank& r) {
  return write_ranking(g, "DENSE_RANK", r.args, nullptr);
}
GenStatus generate_percent_rank(Generator& g, const ast::PercentRank& r) {
  return write_ranking(g, "PERCENT_RANK", r.args, &r.order_by);
}
GenStatus generate_cume_dist(Generator& g, const ast::CumeDist& r) {
  return write_ranking(g, "CUME_DIST", r.args, &r.order_by);
}

}  // namespace varilex
