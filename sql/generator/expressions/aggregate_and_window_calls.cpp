// Generic aggregate calls, window calls with KEEP and OVER, window frames,
// WITHIN GROUP, two-list aggregates and user-defined function calls.
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;

// The one source of this wording: the DuckDB report and both places that write the clause in
// generate_aggregate_function_call use it, so the message and the SQL cannot drift apart.
std::string_view null_treatment(bool ignore) { return ignore ? "IGNORE NULLS" : "RESPECT NULLS"; }

// MIN_BY / MAX_BY under the names ClickHouse and DuckDB give them; written
// exactly so whatever the function-name case.
std::optional<std::string_view> arg_min_max_name(const Generator& g, std::string_view name) {
  const bool min = vantrel::ascii::iequals(name, "min_by");
  // No value means the name is not one of the two, or the target has no special spelling; the
  // caller then writes the stored name through write_function_name.
  if (!min && !vantrel::ascii::iequals(name, "max_by")) return std::nullopt;
  if (g.targets(D::ClickHouse)) return min ? "argMin" : "argMax";
  if (g.targets(D::DuckDB)) return min ? "ARG_MIN" : "ARG_MAX";
  return std::nullopt;
}

// COUNT(DISTINCT a, b) where the target counts one expression only: the
// rows with a NULL in any argument are left out as the original does.
GenStatus write_count_distinct_rewrite(Generator& g, const std::vector<Expression>& args) {
  // The caller has already written the opening parenthesis and DISTINCT, so arguments a and b give
  // COUNT(DISTINCT CASE WHEN a IS NULL THEN NULL WHEN b IS NULL THEN NULL ELSE (a, b) END). COUNT
  // skips the NULL results, and the tuple makes the pair one value to compare. Each argument is
  // written twice.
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

// Writes head(first)(second). The lists come in output order, which the two callers below map
// differently from their nodes' fields.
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

GenStatus generate_aggregate_function_call(Generator& g, const ast::AggregateFunction& f) {
  if (auto renamed = arg_min_max_name(g, f.name)) {
    g.write(*renamed);
  } else {
    write_function_name(g, f.name);
  }
  g.write('(');
  if (f.distinct) write_keyword(g, "DISTINCT ");
  // A single argument needs no rewrite, since COUNT(DISTINCT a) already leaves out NULLs.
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
  // This test and the one after the closing parenthesis exclude each other, so the clause is
  // written once: inside for targets configured so, outside for the rest. ClickHouse goes outside
  // whatever the setting says.
  if (f.ignore_nulls.has_value() && inside && !duckdb && !clickhouse) {
    g.write(' ');
    write_keyword(g, null_treatment(*f.ignore_nulls));
  }
  // ORDER BY and LIMIT belong to the call's argument list, so they come after a null treatment
  // written inside and before the closing parenthesis.
  VANTREL_TRY(generate_aggregate_order_and_limit(g, f.order_by, f.limit));
  g.write(')');
  if (f.ignore_nulls.has_value() && !duckdb && (clickhouse || !inside)) {
    g.write(' ');
    write_keyword(g, null_treatment(*f.ignore_nulls));
  }
  return expr_detail::generate_filter_clause(g, f.filter);
}

GenStatus generate_window_function(Generator& g, const ast::WindowFunction& w) {
  VANTREL_TRY(generate_subexpression(g, w.this_));
  if (w.keep.has_value()) {
    write_keyword(g, " KEEP (DENSE_RANK ");
    write_keyword(g, w.keep->first ? "FIRST" : "LAST");
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, w.keep->order_by));
    g.write(')');
  }
  const ast::Over& over = w.over;
  // Any partition, order or frame calls for the parenthesised form, even if the window also has a
  // name; the whole Over then goes to generate_over_body.
  const bool body = !over.partition_by.empty() || !over.order_by.empty() || over.frame.has_value();
  if (body) {
    write_keyword(g, " OVER ");
    g.write('(');
    VANTREL_TRY(generate_over_body(g, over));
    g.write(')');
  } else if (over.window_name.has_value()) {
    // A named window is a name like any other: quoted where it must be.
    write_keyword(g, " OVER ");
    VANTREL_TRY(generate_identifier(g, *over.window_name));
  } else if (!w.keep.has_value()) {
    // An empty OVER () is still needed to make a plain call a window call. After KEEP it is left
    // out, because KEEP without OVER is a complete aggregate.
    write_keyword(g, " OVER ");
    g.write("()");
  }
  return gen_ok();
}

GenStatus generate_window_frame(Generator& g, const ast::WindowFrame& frame) {
  using B = ast::WindowFrameBound::Tag;
  // Indexed by the numeric value of frame.kind, so the order must match that enum.
  static constexpr std::string_view kKinds[] = {"ROWS", "RANGE", "GROUPS"};
  const std::string_view kind = kKinds[static_cast<int>(frame.kind)];
  // The lowercase setting wins over the stored spelling, and the stored spelling over the keyword
  // case; the first two are written directly, past write_keyword.
  if (g.config().lowercase_frame_units) {
    g.write(vantrel::ascii::lower(kind));
  } else if (frame.kind_text.has_value()) {
    g.write(*frame.kind_text);
  } else {
    write_keyword(g, kind);
  }
  g.write(' ');
  const B start = frame.start.tag();
  const bool open_start = start == B::UnboundedPreceding || start == B::UnboundedFollowing ||
                          start == B::Preceding || start == B::Following;
  // A frame with one bound ends at the current row. Where the target wants that end spelled out,
  // ROWS 2 PRECEDING becomes ROWS BETWEEN 2 PRECEDING AND CURRENT ROW; a start of CURRENT ROW
  // keeps the short form.
  if (!frame.end.has_value() && !(g.config().explicit_frame_end && open_start)) {
    VANTREL_TRY(generate_window_frame_bound(g, frame.start, frame.start_side_text));
  } else {
    write_keyword(g, "BETWEEN ");
    VANTREL_TRY(generate_window_frame_bound(g, frame.start, frame.start_side_text));
    write_keyword(g, " AND ");
    if (frame.end.has_value()) {
      VANTREL_TRY(generate_window_frame_bound(g, *frame.end, frame.end_side_text));
    } else {
      write_keyword(g, "CURRENT ROW");
    }
  }
  if (frame.exclude.has_value()) {
    // Also indexed by enum value: a change in the order of the exclude kinds must be made here
    // too.
    static constexpr std::string_view kExclude[] = {"CURRENT ROW", "GROUP", "TIES", "NO OTHERS"};
    write_keyword(g, " EXCLUDE ");
    write_keyword(g, kExclude[static_cast<int>(*frame.exclude)]);
  }
  return gen_ok();
}

GenStatus generate_within_group(Generator& g, const ast::WithinGroup& w) {
  VANTREL_TRY(generate_subexpression(g, w.this_));
  write_keyword(g, " WITHIN GROUP");
  g.write(" (");
  write_keyword(g, "ORDER BY ");
  VANTREL_TRY(generate_ordered_items(g, w.order_by));
  g.write(')');
  return gen_ok();
}

// Here the expressions fill the first parentheses and the parameters the second.
GenStatus generate_parameterized_agg(Generator& g, const ast::ParameterizedAgg& f) {
  return write_two_lists(g, f.this_, f.expressions, f.params);
}

// The reverse of generate_parameterized_agg: parameters come first, as in quantile(0.5)(x).
GenStatus generate_combined_parameterized_agg(Generator& g, const ast::CombinedParameterizedAgg& f) {
  return write_two_lists(g, f.this_, f.params, f.expressions);
}

GenStatus generate_user_defined_function(Generator& g, const ast::UserDefinedFunction& f) {
  // Only the presence of wrapped counts: the parentheses enclose the function expression alone,
  // giving (f)(x) instead of f(x).
  if (f.wrapped.has_value()) g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.wrapped.has_value()) g.write(')');
  g.write('(');
  VANTREL_TRY(generate_list(g, f.expressions));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
