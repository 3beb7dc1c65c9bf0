// Window functions: calls with KEEP and OVER, window frames, LEAD and LAG,
// NTILE, NTH_VALUE, FIRST_VALUE and LAST_VALUE with their null treatment.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using expr_detail::write_optional_argument;

// Writes window functions as SQL text: the call itself, then KEEP, OVER and the frame. The writers
// append to the Generator in output order, and VANTREL_TRY leaves at the first failing step, so
// text already appended stays in the output. LEAD and LAG share one writer, as do FIRST_VALUE and
// LAST_VALUE. For these and for NTH_VALUE, null_treatment_inside_call decides whether IGNORE NULLS
// or RESPECT NULLS goes before or after the closing parenthesis. generate_window_function writes
// the wrapped call first and then adds the window part.
GenStatus write_lead_lag(Generator& g, std::string_view name, const ast::LeadLagFunc& f) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // The default is the third positional argument, so it is considered only when an offset fills
  // the second place; alone, it would be read as the offset.
  if (f.offset.has_value()) {
    VANTREL_TRY(write_optional_argument(g, f.offset));
    VANTREL_TRY(write_optional_argument(g, f.default_));
  }
  // Three states: an unset optional gives an empty text, while false gives an explicit RESPECT
  // NULLS. The leading space is part of the text, so both branches below write it as it is:
  // `LAG(x, 1 IGNORE NULLS)` or `LAG(x, 1) IGNORE NULLS`.
  const char* treatment = !f.ignore_nulls.has_value() ? "" : *f.ignore_nulls ? " IGNORE NULLS" : " RESPECT NULLS";
  if (g.config().null_treatment_inside_call) {
    write_keyword(g, treatment);
    g.write(')');
  } else {
    g.write(')');
    write_keyword(g, treatment);
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_lead(Generator& g, const ast::LeadLagFunc& f) { return write_lead_lag(g, "LEAD", f); }

GenStatus generate_lag(Generator& g, const ast::LeadLagFunc& f) { return write_lead_lag(g, "LAG", f); }

namespace {

// Hive reads IGNORE NULLS as a TRUE second argument.
GenStatus generate_first_last_value(Generator& g, std::string_view name, const ast::ValueFunc& f) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // An unset optional does not equal true, so only an explicit IGNORE NULLS comes here and gives
  // `FIRST_VALUE(x, TRUE)`. RESPECT NULLS on Hive takes the general path below.
  if (g.targets(DialectType::Hive) && f.ignore_nulls == true) {
    g.write(", ");
    write_keyword(g, "TRUE");
    g.write(')');
    return gen_ok();
  }
  if (!f.order_by.empty()) {
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, f.order_by));
  }
  const bool inside = g.config().null_treatment_inside_call;
  // Inside the call the treatment follows any ORDER BY: `FIRST_VALUE(x ORDER BY y IGNORE NULLS)`.
  // This test and the one after the parenthesis need opposite values of `inside`, so the treatment
  // is written at most once.
  if (f.ignore_nulls.has_value() && inside) {
    g.write(' ');
    write_keyword(g, *f.ignore_nulls ? "IGNORE NULLS" : "RESPECT NULLS");
  }
  g.write(')');
  if (f.ignore_nulls.has_value() && !inside) {
    g.write(' ');
    write_keyword(g, *f.ignore_nulls ? "IGNORE NULLS" : "RESPECT NULLS");
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_first_value(Generator& g, const ast::ValueFunc& f) {
  return generate_first_last_value(g, "FIRST_VALUE", f);
}

GenStatus generate_last_value(Generator& g, const ast::ValueFunc& f) {
  return generate_first_last_value(g, "LAST_VALUE", f);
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
  // A window name alone does not count as a body. That sends `OVER w` to the branch without
  // parentheses, while a partition, an order or a frame takes the parenthesised form.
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
    // An empty window must still be written, since `SUM(x)` without OVER is a plain aggregate. A
    // call with KEEP can stand as an aggregate, so with no window details it ends after the KEEP
    // parenthesis.
    write_keyword(g, " OVER ");
    g.write("()");
  }
  return gen_ok();
}

GenStatus generate_window_frame(Generator& g, const ast::WindowFrame& frame) {
  using B = ast::WindowFrameBound::Tag;
  static constexpr std::string_view kKinds[] = {"ROWS", "RANGE", "GROUPS"};
  // The enum value is the index, so the table must keep the order of the frame kinds in the AST.
  const std::string_view kind = kKinds[static_cast<int>(frame.kind)];
  // The lowercase setting wins over a stored kind_text, and kind_text goes out by a plain write,
  // without keyword handling.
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
  // The short form is used when there is no end bound and no need to spell one out. With
  // explicit_frame_end, `ROWS 2 PRECEDING` becomes `ROWS BETWEEN 2 PRECEDING AND CURRENT ROW`,
  // which is what SQL takes a missing end to mean. A lone CURRENT ROW start is not in open_start
  // and stays short.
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
    static constexpr std::string_view kExclude[] = {"CURRENT ROW", "GROUP", "TIES", "NO OTHERS"};
    write_keyword(g, " EXCLUDE ");
    // Indexed by enum value like kKinds, so the order of entries must match the AST.
    write_keyword(g, kExclude[static_cast<int>(*frame.exclude)]);
  }
  return gen_ok();
}

GenStatus generate_ntile(Generator& g, const ast::NTileFunc& f) {
  write_keyword(g, "NTILE");
  g.write('(');
  if (f.num_buckets.has_value()) VANTREL_TRY(generate_subexpression(g, *f.num_buckets));
  if (f.order_by.has_value()) {
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, *f.order_by));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_nth_value(Generator& g, const ast::NthValueFunc& f) {
  const bool inside = g.config().null_treatment_inside_call;
  // Reads ignore_nulls without a check, so both call sites test has_value() first.
  const auto treatment = [&g, &f] {
    write_keyword(g, *f.ignore_nulls ? " IGNORE NULLS" : " RESPECT NULLS");
  };
  write_keyword(g, "NTH_VALUE");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.offset));
  if (inside && f.ignore_nulls.has_value()) treatment();
  g.write(')');
  if (f.from_first.has_value()) {
    // Only Snowflake gets the FROM clause as text. Elsewhere FROM LAST goes to report_unsupported,
    // which either fails the generation at level 3 or records a message and lets the call be
    // finished without the clause.
    if (g.targets(D::Snowflake)) {
      write_keyword(g, *f.from_first ? " FROM FIRST" : " FROM LAST");
    } else if (!*f.from_first) {
      // FROM FIRST is what every target does anyway; FROM LAST is lost.
      VANTREL_TRY(report_unsupported(g, "NTH_VALUE ... FROM LAST is not supported by this dialect"));
    }
  }
  // Outside the call the treatment comes after the FROM clause: `NTH_VALUE(x, 2) FROM LAST IGNORE
  // NULLS`.
  if (!inside && f.ignore_nulls.has_value()) treatment();
  return gen_ok();
}

}  // namespace varilex
