// Aggregate calls: the shared aggregate form with its modifiers and ordered
// items (NULL ordering per target), generic aggregate and user-defined calls,
// WITHIN GROUP, parameterized aggregates, LISTAGG, SUM_IF, the PERCENTILE
// family, STRING_AGG, GROUP_CONCAT, GROUPING and the approximate aggregates.
#include <string>
#include <string_view>

#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

using expr_detail::generate_call;
using expr_detail::opt;
using expr_detail::write_optional_argument;
using D = DialectType;

// Writes the keywords at the current position without a space, so callers put the space before it
// themselves.
void write_null_treatment(Generator& g, bool ignore) { write_keyword(g, ignore ? "IGNORE NULLS" : "RESPECT NULLS"); }

// " WITHIN GROUP (ORDER BY items)" after a call.
GenStatus write_within_group(Generator& g, std::span<const ast::Ordered> items) {
  // Opens with a space and closes its own parenthesis, so it can directly follow the ')' of any
  // call. It does not test for an empty list; a caller for whom the clause is optional must do
  // that first.
  write_keyword(g, " WITHIN GROUP");
  g.write(" (");
  write_keyword(g, "ORDER BY ");
  VANTREL_TRY(generate_ordered_items(g, items));
  g.write(')');
  return gen_ok();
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
      // These targets put NULLs last in both directions, so only a request for NULLS LAST is
      // redundant and the direction does not matter.
      return !nulls_first;
    case D::PostgreSQL:
    case D::Redshift:
    case D::Oracle:
      // NULLs count as larger than any value here: ascending puts them last and descending first.
      // With desc true and nulls_first true the two agree and the clause can go; x DESC NULLS LAST
      // gives true against false and must be written.
      return desc == nulls_first;
    default:
      // Without a known rule the clause is kept, which is the cautious answer: a redundant NULLS
      // clause does not change the order.
      return false;
  }
}

}  // namespace

// The common writer behind most aggregate arms. The order of its parts is fixed: name, DISTINCT,
// argument, null treatment, HAVING MAX or MIN, ORDER BY and LIMIT inside the parentheses, then a
// null treatment not yet written, then FILTER. Arms that need something else alter the name or
// pass a changed copy of the node.
GenStatus generate_aggregate_function(Generator& g, std::string_view name, const ast::AggFunc& f) {
  switch (g.config().function_name_case) {
    case FunctionNameCase::Upper: g.write(vantrel::ascii::upper(name)); break;
    case FunctionNameCase::Lower: g.write(vantrel::ascii::lower(name)); break;
    case FunctionNameCase::AsWritten:
      // In this mode the source's own spelling takes precedence over the name the arm chose; the
      // arm's name is used, in lower case, only when the node has none.
      g.write(f.name.has_value() ? *f.name : vantrel::ascii::lower(name));
      break;
  }
  g.write('(');
  if (f.distinct) write_keyword(g, "DISTINCT ");
  // MODE may come without an argument, as in MODE() WITHIN GROUP (ORDER BY x), and then the
  // parentheses stay empty. For other names the argument is written even if it is a null
  // expression.
  if (!(vantrel::ascii::iequals(name, "MODE") && f.this_.is_null())) VANTREL_TRY(generate_subexpression(g, f.this_));
  // DuckDB gets no null treatment from this writer on either side of the parenthesis. For other
  // targets the flag below selects one of the two places, so it can never appear twice.
  const bool treatment = f.ignore_nulls.has_value() && !g.targets(D::DuckDB);
  const bool inside = g.config().null_treatment_inside_call;
  if (treatment && inside) {
    g.write(' ');
    write_null_treatment(g, *f.ignore_nulls);
  }
  if (f.having_max.has_value()) {
    // The pair holds the expression first and a flag second: true means MAX and false means MIN.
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

// Called by both aggregate writers just before the closing parenthesis. Each part brings its own
// leading space, so nothing is written when both are absent.
GenStatus generate_aggregate_order_and_limit(Generator& g, std::span<const ast::Ordered> order_by,
                                             const std::optional<Expression>& limit) {
  if (!order_by.empty()) {
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, order_by));
  }
  if (!limit.has_value()) return gen_ok();
  write_keyword(g, " LIMIT ");
  // A tuple of two is the offset-and-count form and is written as a bare list, LIMIT 2, 5. Passed
  // on as one expression, it would be treated as a tuple value and not as two limits.
  const auto* pair = limit->get_if<ast::Tuple>();
  if (pair != nullptr && pair->expressions.size() == 2) return generate_list(g, pair->expressions);
  return generate_subexpression(g, *limit);
}

// Writes one sort item as an optional NULL-ordering key, the expression, the direction, the NULLS
// clause, a ClickHouse collation and WITH FILL. A requested NULL order is met by the extra key or
// by the NULLS clause, never both.
GenStatus generate_ordered(Generator& g, const ast::Ordered& item) {
  const std::optional<bool> nulls_first = asked_nulls_first(g.config(), item);
  // True when a NULL order is wanted and the target must be led to it by other means. It also
  // suppresses the NULLS clause further down, even when needs_null_emulation then finds that no
  // extra key is required.
  const bool emulated = nulls_first.has_value() && emulates_null_ordering(g.config());
  if (emulated && needs_null_emulation(g.config(), item)) {
    // A position keeps its meaning under a comment: the rebuild before
    // resolved every one it could.
    if (order_position(item.this_).has_value()) {
      std::string message = "'";
      message += *nulls_first ? "NULLS FIRST" : "NULLS LAST";
      message += "' translation not supported with positional ordering";
      VANTREL_TRY(report_unsupported(g, message));
    } else {
      // A leading key that sorts the NULLs where they were asked for.
      write_keyword(g, "CASE WHEN ");
      // The expression appears twice in the output, here and as the real sort key. Comments are
      // stripped from this copy so that they come out once.
      VANTREL_TRY(generate_subexpression(g, without_comments(item.this_)));
      write_keyword(g, " IS NULL THEN 1 ELSE 0 END");
      // The key is 1 for NULL and 0 otherwise. Ascending puts the NULLs last; DESC turns that
      // round and puts them first. So x DESC NULLS LAST becomes CASE WHEN x IS NULL THEN 1 ELSE 0
      // END, x DESC.
      if (*nulls_first) write_keyword(g, " DESC");
      g.write(", ");
    }
  }
  // ClickHouse reads an ordering key's collation after the direction and
  // NULLS order only.
  const auto* collated = g.targets(D::ClickHouse) ? item.this_.get_if<ast::CollationExpr>() : nullptr;
  // For ClickHouse the bare operand is written here and its COLLATE clause is held back until
  // after the NULLS order. Elsewhere the collation stays part of the expression.
  VANTREL_TRY(generate_subexpression(g, collated ? collated->this_ : item.this_));
  // ASC is written only if the source spelled it out, so a plain key stays plain.
  if (item.desc) {
    write_keyword(g, " DESC");
  } else if (item.explicit_asc) {
    write_keyword(g, " ASC");
  }
  // The clause is dropped when it merely repeats the target's default, unless keep_null_ordering
  // asks for it regardless. On PostgreSQL x NULLS LAST becomes x, while x NULLS FIRST keeps its
  // clause.
  if (nulls_first.has_value() && !emulated &&
      (g.keep_null_ordering || !is_default_placement(g, item.desc, *nulls_first))) {
    write_keyword(g, " NULLS ");
    write_keyword(g, *nulls_first ? "FIRST" : "LAST");
  }
  if (collated) write_collate_clause(g, *collated);
  if (item.with_fill.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_with_fill(g, *item.with_fill));
  }
  return gen_ok();
}

// Joins the items with commas and writes no ORDER BY of its own, because callers place those words
// differently. An empty span writes nothing.
GenStatus generate_ordered_items(Generator& g, std::span<const ast::Ordered> items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_ordered(g, items[i]));
  }
  return gen_ok();
}

// ---- dispatch arms ---------------------------------------------------------

GenStatus generate_var_pop(Generator& g, const ast::AggFunc& f) {
  // Only the name varies by target in this arm and the next; modifiers, ordering and filter come
  // from the shared writer.
  return generate_aggregate_function(g, g.targets(D::Snowflake) ? "VARIANCE_POP" : "VAR_POP", f);
}

GenStatus generate_skewness(Generator& g, const ast::AggFunc& f) {
  return generate_aggregate_function(g, g.targets(D::Snowflake) ? "SKEW" : "SKEWNESS", f);
}

// Where there is no boolean aggregate, MIN stands in: over the values 1, 1, 0 it gives 0, false as
// soon as one input is false.
GenStatus generate_logical_and(Generator& g, const ast::AggFunc& f) {
  const D d = g.dialect();
  if (d == D::MySQL || d == D::SQLite || d == D::Oracle) return generate_aggregate_function(g, "MIN", f);
  return generate_aggregate_function(g, d == D::Snowflake ? "BOOLAND_AGG" : "BOOL_AND", f);
}

GenStatus generate_logical_or(Generator& g, const ast::AggFunc& f) {
  const D d = g.dialect();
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
      // Redshift's form is a prefix word before a COUNT, not a function name, so it is written by
      // hand. DISTINCT belongs to the form itself and does not depend on the node's distinct flag.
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

namespace {

// What becomes of ARRAY_AGG(x IGNORE NULLS) for a target.
enum class SkipNulls : std::uint8_t {
  AsWritten,  // the target reads the null treatment
  Native,     // its ARRAY_AGG leaves NULLs out anyway
  Filter,     // FILTER (WHERE x IS NOT NULL) says it
};

// Consulted only for a real IGNORE NULLS with an argument. A target missing from both lists gets
// AsWritten, so a new dialect passes the treatment through until it is listed here.
SkipNulls skip_nulls_form(const Generator& g) {
  switch (g.dialect()) {
    case D::Snowflake:
    case D::Spark:
    case D::Databricks:
    case D::Hive: return SkipNulls::Native;
    case D::DuckDB:
    case D::PostgreSQL:
    case D::CockroachDB:
    case D::Materialize:
    case D::RisingWave:
    case D::SQLite:
    case D::Trino:
    case D::Presto:
    case D::Athena: return SkipNulls::Filter;
    default: return SkipNulls::AsWritten;
  }
}

}  // namespace

// Works in two steps: decide how NULLs are skipped and where the order goes, then let the shared
// writer write a copy of the node adjusted to those decisions. When neither applies, the node is
// passed on without copying.
GenStatus generate_array_agg(Generator& g, const ast::AggFunc& f) {
  // Other functions can arrive through this arm under their own name, which is kept in upper case.
  // Any spelling of ARRAY_AGG is brought back to the one form.
  const std::string name =
      f.name.has_value() && !vantrel::ascii::iequals(*f.name, "ARRAY_AGG") ? vantrel::ascii::upper(*f.name) : "ARRAY_AGG";
  // LIMIT inside the call is BigQuery's; elsewhere it is refused.
  if (f.limit.has_value() && !g.targets(D::BigQuery) && !g.targets(kNoDialect))
    VANTREL_TRY(report_unsupported(g, "LIMIT inside ARRAY_AGG is not supported by this dialect"));
  // RESPECT NULLS and an absent treatment both give AsWritten. So does a missing argument, because
  // there would be nothing to test in the filter.
  const SkipNulls form = f.ignore_nulls == true && !f.this_.is_null() ? skip_nulls_form(g) : SkipNulls::AsWritten;
  // Snowflake orders the array in WITHIN GROUP, after the call.
  const bool within_group = g.targets(D::Snowflake) && !f.order_by.empty() && !f.filter.has_value();
  if (form == SkipNulls::AsWritten && !within_group) return generate_aggregate_function(g, name, f);
  // The node is const and still needed whole: the copy may lose its ordering, which is then read
  // from the original for WITHIN GROUP.
  ast::AggFunc copy = f;
  if (within_group) copy.order_by.clear();
  // The NULLs are left out the target's own way; the null treatment goes.
  if (form != SkipNulls::AsWritten) copy.ignore_nulls.reset();
  if (form == SkipNulls::Filter) {
    // A copy of the argument, whose comments the argument writes.
    Expression kept = not_node(binary_node(ExpressionKind::Is, without_comments(f.this_), null_node()));
    // An existing filter is kept and joined with AND. The parentheses protect its own operators:
    // with a filter a OR b the result is (a OR b) AND the NULL test, whereas without them the AND
    // would bind to b alone.
    if (copy.filter.has_value()) {
      // The old filter is moved out of the optional, and the optional is given its new value
      // before the copy is used again.
      Expression before = Expression::make(ExpressionKind::Paren, ast::Paren{std::move(*copy.filter), {}});
      kept = binary_node(ExpressionKind::And, std::move(before), std::move(kept));
    }
    copy.filter = std::move(kept);
  }
  VANTREL_TRY(generate_aggregate_function(g, name, copy));
  if (!within_group) return gen_ok();
  // The ordering was cleared from the copy, so the shared writer has not written it; this is its
  // only appearance.
  return write_within_group(g, f.order_by);
}

// Hive writes FIRST/LAST(x, TRUE) for IGNORE NULLS.
GenStatus generate_first_last_call(Generator& g, std::string_view name, const ast::AggFunc& f) {
  // Only a set IGNORE NULLS on Hive needs the special form. RESPECT NULLS and an absent treatment
  // compare unequal to true and go to the shared writer.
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
  // ClickHouse gets a fixed lower-case spelling through plain write, which the keyword path does
  // not touch.
  if (g.targets(D::ClickHouse)) {
    g.write("row_number");
  } else {
    write_keyword(g, "ROW_NUMBER");
  }
  g.write("()");
  return gen_ok();
}

namespace {

// Shared by the four ranking functions. Arguments win over an ordering inside the call, so only
// one of the two is ever written; with neither, the result is an empty call such as RANK(). The
// pointer lets a function without an inner ordering pass null.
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
  // The null pointer says that this function has no ordering inside its parentheses, unlike its
  // three siblings.
  return write_ranking(g, "DENSE_RANK", r.args, nullptr);
}
GenStatus generate_percent_rank(Generator& g, const ast::PercentRank& r) {
  return write_ranking(g, "PERCENT_RANK", r.args, &r.order_by);
}
GenStatus generate_cume_dist(Generator& g, const ast::CumeDist& r) {
  return write_ranking(g, "CUME_DIST", r.args, &r.order_by);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Generic aggregate calls, window calls with KEEP and OVER, window frames,
// WITHIN GROUP, two-list aggregates and user-defined function calls.

namespace varilex {

namespace {

// Returns the words instead of writing them, because the DuckDB report needs them as part of a
// message.
std::string_view null_treatment(bool ignore) { return ignore ? "IGNORE NULLS" : "RESPECT NULLS"; }

// MIN_BY / MAX_BY under the names ClickHouse and DuckDB give them; written
// exactly so whatever the function-name case.
std::optional<std::string_view> arg_min_max_name(const Generator& g, std::string_view name) {
  // The comparison ignores case, so MIN_BY and min_by are both recognised. An empty result means
  // no renaming, and the caller then writes the name in the ordinary way.
  const bool min = vantrel::ascii::iequals(name, "min_by");
  if (!min && !vantrel::ascii::iequals(name, "max_by")) return std::nullopt;
  if (g.targets(D::ClickHouse)) return min ? "argMin" : "argMax";
  if (g.targets(D::DuckDB)) return min ? "ARG_MIN" : "ARG_MAX";
  return std::nullopt;
}

// COUNT(DISTINCT a, b) where the target counts one expression only: the
// rows with a NULL in any argument are left out as the original does.
GenStatus write_count_distinct_rewrite(Generator& g, const std::vector<Expression>& args) {
  // COUNT skips NULL, so the CASE gives NULL for rows that must not count. For COUNT(DISTINCT a,
  // b) the row (1, NULL) meets the second WHEN and is skipped, while (1, 2) reaches ELSE and
  // counts as one tuple. Each argument is written twice, once in its test and once in the tuple.
  write_keyword(g, "CASE");
  for (const Expression& a : args) {
    write_keyword(g, " WHEN ");
    VANTREL_TRY(generate_subexpression(g, a));
    write_keyword(g, " IS NULL THEN NULL");
  }
  write_keyword(g, " ELSE ");
  g.write('(');
  VANTREL_TRY(generate_list(g, args));
  g.write(") ");
  write_keyword(g, "END");
  return gen_ok();
}

// Writes head(first)(second). Which list is the parameters and which the arguments is for the
// caller to decide through the order it passes them.
GenStatus write_two_lists(Generator& g, const Expression& head, std::span<const Expression> first,
                          std::span<const Expression> second) {
  VANTREL_TRY(generate_subexpression(g, head));
  g.write('(');
  VANTREL_TRY(generate_list(g, first));
  g.write(")(");
  VANTREL_TRY(generate_list(g, second));
  g.write(')');
  return gen_ok();
}

}  // namespace

// The writer for aggregates known by name only. It follows the same order of parts as
// generate_aggregate_function, but takes a list of arguments, handles quoted names and renames,
// and reports a null treatment that DuckDB cannot take.
GenStatus generate_aggregate_function_call(Generator& g, const ast::AggregateFunction& f) {
  if (f.quoted) {
    // Bare, the target would fold the name to another routine's.
    write_name(g, f.name, true);
  } else if (auto renamed = arg_min_max_name(g, f.name)) {
    // Written with plain write so that the mixed case of argMin and argMax survives.
    g.write(*renamed);
  } else {
    write_function_name(g, f.name);
  }
  g.write('(');
  if (f.distinct) write_keyword(g, "DISTINCT ");
  // A COUNT(DISTINCT a) with one argument needs no rewrite, nor does a target whose config accepts
  // several arguments.
  if (vantrel::ascii::iequals(f.name, "count") && f.distinct && f.args.size() >= 2 &&
      !g.config().multi_argument_count_distinct) {
    VANTREL_TRY(write_count_distinct_rewrite(g, f.args));
  } else {
    VANTREL_TRY(generate_list(g, f.args));
  }
  const bool duckdb = g.targets(D::DuckDB);
  const bool clickhouse = g.targets(D::ClickHouse);
  const bool inside = g.config().null_treatment_inside_call;
  if (f.ignore_nulls.has_value() && duckdb) {
    // DuckDB takes no null treatment on an aggregate call: the call is
    // written without it, and the loss is said.
    VANTREL_TRY(report_unsupported(g, std::string(null_treatment(*f.ignore_nulls)) + " is not supported by DuckDB"));
  }
  // ClickHouse is left out here even when the flag says inside, because its null treatment follows
  // the closing parenthesis. The test after the parenthesis lets it in whatever the flag says, so
  // the two tests cannot both hold.
  if (f.ignore_nulls.has_value() && inside && !duckdb && !clickhouse) {
    g.write(' ');
    write_keyword(g, null_treatment(*f.ignore_nulls));
  }
  VANTREL_TRY(generate_aggregate_order_and_limit(g, f.order_by, f.limit));
  g.write(')');
  if (f.ignore_nulls.has_value() && !duckdb && (clickhouse || !inside)) {
    g.write(' ');
    write_keyword(g, null_treatment(*f.ignore_nulls));
  }
  // FILTER comes after everything else, including a null treatment written outside the
  // parentheses.
  return expr_detail::generate_filter_clause(g, f.filter);
}

GenStatus generate_within_group(Generator& g, const ast::WithinGroup& w) {
  // The inner expression writes its complete call first, and the ordering is then appended after
  // its closing parenthesis.
  VANTREL_TRY(generate_subexpression(g, w.this_));
  return write_within_group(g, w.order_by);
}

namespace {

// quantile(0.95)(x) and the like are ClickHouse's own call form.
GenStatus report_parametric_call(Generator& g) {
  // The neutral dialect passes along with ClickHouse, so output without a target keeps the form
  // and raises no report.
  if (g.targets(D::ClickHouse) || g.targets(kNoDialect)) return gen_ok();
  return report_unsupported(g, "parametric aggregate calls f(parameters)(arguments) are not supported by this dialect");
}

}  // namespace

GenStatus generate_parameterized_agg(Generator& g, const ast::ParameterizedAgg& f) {
  // The report comes before any text is written, so a failure here leaves no partial call in the
  // output.
  VANTREL_TRY(report_parametric_call(g));
  // This record's expressions fill the first parentheses and its params the second. The combined
  // record below passes its two fields the other way round, so the calls must not be unified by
  // field name.
  return write_two_lists(g, f.this_, f.expressions, f.params);
}

GenStatus generate_combined_parameterized_agg(Generator& g, const ast::CombinedParameterizedAgg& f) {
  VANTREL_TRY(report_parametric_call(g));
  return write_two_lists(g, f.this_, f.params, f.expressions);
}

GenStatus generate_user_defined_function(Generator& g, const ast::UserDefinedFunction& f) {
  // The pair of parentheses encloses the name alone, not the argument list: a wrapped f with the
  // argument x comes out as (f)(x).
  if (f.wrapped.has_value()) g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.wrapped.has_value()) g.write(')');
  return write_parenthesized_list(g, f.expressions);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// LISTAGG, SUM_IF, NTILE and NTH_VALUE.

namespace varilex {

namespace {

GenStatus write_filter_clause(Generator& g, const std::optional<Expression>& filter) {
  // Writing nothing for an absent filter lets the callers end with this call unconditionally.
  if (!filter.has_value()) return gen_ok();
  write_keyword(g, " FILTER(WHERE ");
  VANTREL_TRY(generate_subexpression(g, *filter));
  g.write(')');
  return gen_ok();
}

}  // namespace

// The separator and the overflow clause stay inside the parentheses for every target. Only the
// place of the ordering changes: inside for DuckDB, in WITHIN GROUP after the call elsewhere.
GenStatus generate_list_agg(Generator& g, const ast::ListAggFunc& f) {
  write_keyword(g, "LISTAGG");
  g.write('(');
  if (f.distinct) write_keyword(g, "DISTINCT ");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.separator.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.separator));
  } else if (g.targets(D::Trino) || g.targets(D::Presto)) {
    // Their LISTAGG takes no default separator.
    g.write(", ','");
  }
  if (f.on_overflow.has_value()) {
    write_keyword(g, " ON OVERFLOW ");
    // Truncate is the only alternative that carries data, namely an optional filler and the count
    // flag. Any other alternative is written as ERROR. A full clause reads ON OVERFLOW TRUNCATE
    // '...' WITH COUNT.
    if (const auto* t = f.on_overflow->get_if<ast::ListAggOverflow::Truncate>()) {
      write_keyword(g, "TRUNCATE");
      if (t->filler.has_value()) {
        g.write(' ');
        VANTREL_TRY(generate_subexpression(g, *t->filler));
      }
      write_keyword(g, t->with_count ? " WITH COUNT" : " WITHOUT COUNT");
    } else {
      write_keyword(g, "ERROR");
    }
  }
  // The ordering must be written before the closing parenthesis here and after it in the other
  // branch, so each branch writes its own parenthesis.
  if (g.targets(D::DuckDB)) {
    if (f.order_by.has_value()) {
      write_keyword(g, " ORDER BY ");
      VANTREL_TRY(generate_ordered_items(g, *f.order_by));
    }
    g.write(')');
  } else {
    g.write(')');
    if (f.order_by.has_value()) {
      write_keyword(g, " WITHIN GROUP (ORDER BY ");
      VANTREL_TRY(generate_ordered_items(g, *f.order_by));
      g.write(')');
    }
  }
  return write_filter_clause(g, f.filter);
}

GenStatus generate_sum_if(Generator& g, const ast::SumIfFunc& f) {
  // The condition is the second argument of the call, while a separate FILTER on the aggregate
  // still follows it.
  VANTREL_TRY(generate_named_function_call(g, "SUM_IF", f.this_, f.condition));
  return write_filter_clause(g, f.filter);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Aggregate and analytic calls with clauses of their own: LEAD/LAG, the
// PERCENTILE family, STRING_AGG, GROUP_CONCAT, the approximate aggregates,
// timestamp-from-parts constructors and null-safe equality.

namespace varilex {

namespace {

GenStatus write_filter(Generator& g, const std::optional<Expression>& filter) {
  // An absent filter adds no text, so each aggregate in this part can finish with this call.
  if (!filter.has_value()) return gen_ok();
  write_keyword(g, " FILTER(WHERE ");
  VANTREL_TRY(generate_subexpression(g, *filter));
  g.write(')');
  return gen_ok();
}

// NAME(this[, second])
GenStatus write_plain_call(Generator& g, std::string_view name, const Expression& first,
                           const std::optional<Expression>& second) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, first));
  VANTREL_TRY(write_optional_argument(g, second));
  g.write(')');
  return gen_ok();
}

// The fraction goes into the parentheses, and the aggregated value becomes the sort key:
// PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x DESC). The order_by items supply only the
// direction, as the key itself is taken from this_.
GenStatus write_percentile(Generator& g, std::string_view name, const ast::PercentileFunc& f) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.percentile));
  g.write(')');
  if (f.order_by.has_value()) {
    write_keyword(g, " WITHIN GROUP (ORDER BY ");
    VANTREL_TRY(generate_subexpression(g, f.this_));
    for (const auto& item : *f.order_by)
      if (item.desc) write_keyword(g, " DESC");
    g.write(')');
  }
  return write_filter(g, f.filter);
}

// Numbers and other literal kinds give false, as does any expression that is not a literal.
bool is_string_like_literal(const Expression& e) {
  const auto* lit = e.get_if<ast::Literal>();
  if (lit == nullptr) return false;
  using T = ast::Literal::Tag;
  switch (lit->tag()) {
    case T::String:
    case T::NationalString:
    case T::TripleQuotedString:
    case T::EscapeString:
    case T::DollarString:
    case T::RawString:
      return true;
    default:
      return false;
  }
}

// T-SQL takes a plain string separator: a text cast around one is dropped.
const Expression& tsql_separator(const Expression& separator) {
  // The result is a reference to the separator itself or to a part of it, so it stays valid only
  // as long as the argument does.
  if (!separator.is(ExpressionKind::Cast)) return separator;
  const auto& cast = separator.as<ast::Cast>();
  // The cast is dropped only if it does nothing beyond typing a string literal as text. A format,
  // a default, a target type that is not a string or an operand that is not a literal keeps it
  // whole.
  if (cast.format.has_value() || cast.default_.has_value() || !is_string_data_type(cast.to) ||
      !is_string_like_literal(cast.this_))
    return separator;
  return cast.this_;
}

}  // namespace

GenStatus generate_percentile(Generator& g, const ast::PercentileFunc& f) {
  return write_percentile(g, "PERCENTILE", f);
}
GenStatus generate_percentile_cont(Generator& g, const ast::PercentileFunc& f) {
  return write_percentile(g, "PERCENTILE_CONT", f);
}
GenStatus generate_percentile_disc(Generator& g, const ast::PercentileFunc& f) {
  return write_percentile(g, "PERCENTILE_DISC", f);
}

GenStatus generate_string_agg(Generator& g, const ast::StringAggFunc& f) {
  // This one test decides both how the separator is written and on which side of the closing
  // parenthesis the ordering goes. The two ordering branches exclude each other, so the clause
  // appears once: STRING_AGG(x, ',' ORDER BY y) in general, STRING_AGG(x, ',') WITHIN GROUP (ORDER
  // BY y) for T-SQL.
  const bool tsql = tsql_family(g);
  write_keyword(g, "STRING_AGG");
  g.write('(');
  if (f.distinct) write_keyword(g, "DISTINCT ");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.separator.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, tsql ? tsql_separator(*f.separator) : *f.separator));
  }
  if (f.order_by.has_value() && !tsql) {
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, *f.order_by));
  }
  if (f.limit.has_value()) {
    write_keyword(g, " LIMIT ");
    VANTREL_TRY(generate_subexpression(g, *f.limit));
  }
  g.write(')');
  if (tsql && f.order_by.has_value()) {
    write_keyword(g, " WITHIN GROUP (ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, *f.order_by));
    g.write(')');
  }
  return write_filter(g, f.filter);
}

GenStatus generate_group_concat(Generator& g, const ast::GroupConcatFunc& f) {
  // SQLite and DuckDB take the separator as the second argument, before
  // ORDER BY (after it, it would be one more sort key); MySQL's family
  // after SEPARATOR. Elsewhere it is STRING_AGG, whose separator is
  // required: GROUP_CONCAT's is a comma.
  const bool second_argument = g.targets(D::SQLite) || g.targets(D::DuckDB);
  if (!second_argument && !targets_any(g, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks}) &&
      !g.targets(kNoDialect)) {
    // Builds the equivalent node and hands it over, so that the T-SQL separator and ordering rules
    // apply here too. GROUP_CONCAT(x ORDER BY y) becomes STRING_AGG(x, ',' ORDER BY y) on
    // PostgreSQL.
    ast::StringAggFunc agg;
    agg.this_ = f.this_;
    agg.separator = f.separator.has_value() ? *f.separator : expr_detail::make_string_literal(",");
    agg.order_by = f.order_by;
    agg.distinct = f.distinct;
    agg.filter = f.filter;
    agg.limit = f.limit;
    return generate_string_agg(g, agg);
  }
  write_keyword(g, "GROUP_CONCAT");
  g.write('(');
  if (f.distinct) write_keyword(g, "DISTINCT ");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // This test and the one after the ordering are opposites, so a separator is written once, in the
  // place the target expects. Without a separator nothing is added and the target's own default
  // applies.
  if (f.separator.has_value() && second_argument) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.separator));
  }
  if (f.order_by.has_value()) {
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, *f.order_by));
  }
  if (f.separator.has_value() && !second_argument) {
    // MySQL's grammar wants SEPARATOR after the sort keys: GROUP_CONCAT(x ORDER BY y SEPARATOR
    // ';').
    write_keyword(g, " SEPARATOR ");
    VANTREL_TRY(generate_subexpression(g, *f.separator));
  }
  if (f.limit.has_value()) {
    write_keyword(g, " LIMIT ");
    VANTREL_TRY(generate_subexpression(g, *f.limit));
  }
  g.write(')');
  return write_filter(g, f.filter);
}

GenStatus generate_approx_percentile(Generator& g, const ast::ApproxPercentileFunc& f) {
  write_keyword(g, "APPROX_PERCENTILE");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.percentile));
  // The accuracy is optional and comes last, so leaving it out does not move the other two
  // arguments.
  VANTREL_TRY(write_optional_argument(g, f.accuracy));
  g.write(')');
  return write_filter(g, f.filter);
}

// This and the next three arms share one shape, a required argument and an optional second one,
// and differ only in the name and the field that supplies the second.
GenStatus generate_approx_top_k_accumulate(Generator& g, const ast::ApproxTopKAccumulate& f) {
  return write_plain_call(g, "APPROX_TOP_K_ACCUMULATE", f.this_, f.expression);
}
GenStatus generate_approx_top_k_combine(Generator& g, const ast::ApproxTopKCombine& f) {
  return write_plain_call(g, "APPROX_TOP_K_COMBINE", f.this_, f.expression);
}
GenStatus generate_approx_top_k_estimate(Generator& g, const ast::ApproxTopKEstimate& f) {
  return write_plain_call(g, "APPROX_TOP_K_ESTIMATE", f.this_, f.expression);
}
GenStatus generate_approx_percentile_estimate(Generator& g, const ast::ApproxPercentileEstimate& f) {
  return write_plain_call(g, "APPROX_PERCENTILE_ESTIMATE", f.this_, f.percentile);
}

GenStatus generate_overflow_truncate_behavior(Generator& g, const ast::OverflowTruncateBehavior& o) {
  write_keyword(g, "TRUNCATE");
  if (o.this_.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *o.this_));
  }
  write_keyword(g, o.with_count.has_value() ? " WITH COUNT" : " WITHOUT COUNT");
  return gen_ok();
}

GenStatus generate_approx_quantiles(Generator& g, const ast::ApproxQuantiles& f) {
  return generate_call(g, "APPROX_QUANTILES", {&f.this_, opt(f.expression)});
}

GenStatus generate_approx_top_sum(Generator& g, const ast::ApproxTopSum& f) {
  return generate_call(g, "APPROX_TOP_SUM", {&f.this_, &f.expression, opt(f.count)});
}

GenStatus generate_grouping(Generator& g, const ast::Grouping& f) {
  // GROUPING takes a single column in T-SQL, so two or more call for GROUPING_ID there:
  // GROUPING(a, b) becomes GROUPING_ID(a, b), while GROUPING(a) keeps its name.
  const bool id = f.expressions.size() >= 2 && tsql_family(g);
  CallWriter call(g, id ? "GROUPING_ID" : "GROUPING");
  VANTREL_TRY(call.args(f.expressions));
  return call.close();
}

GenStatus generate_grouping_id(Generator& g, const ast::GroupingId& f) {
  CallWriter call(g, "GROUPING_ID");
  VANTREL_TRY(call.args(f.expressions));
  return call.close();
}

GenStatus generate_approx_top_k(Generator& g, const ast::ApproxTopK& f) {
  CallWriter call(g, "APPROX_TOP_K");
  VANTREL_TRY(call.arg(f.this_));
  // The order is positional: the expression comes before the counters.
  VANTREL_TRY(call.optional_args({&f.expression, &f.counters}));
  return call.close();
}

GenStatus generate_having_max(Generator& g, const ast::HavingMax& h) {
  VANTREL_TRY(generate_subexpression(g, h.this_));
  write_keyword(g, h.max.has_value() ? " HAVING MAX " : " HAVING MIN ");
  return generate_subexpression(g, h.expression);
}

}  // namespace varilex
