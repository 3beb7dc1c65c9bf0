// Writers of the kinds described in sql/ast/nodes/datetime_functions.toml
// that the generator core leaves to the node writers: GAP_FILL, TIME_ADD,
// TIME_SUB, TIME_DIFF, TIME_TRUNC, TIME_SLICE and PARSE_TIME.
#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {


}  // namespace

// Writes each time function as a call through a CallWriter: the constructor takes the function
// name, arguments are added in the order the text needs, and close() gives the final status.
// Adding, subtracting and taking differences share write_unit_arithmetic and vary only in the name
// passed. Where a node holds an argument that is not written, report_unsupported is called before
// the call is closed, so the loss is reported instead of passing silently.
GenStatus generate_gap_fill(Generator& g, const ast::GapFill& f) {
  CallWriter call(g, "GAP_FILL");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.optional_args({&f.ts_column, &f.bucket_width, &f.partitioning_columns, &f.value_columns}));
  // Either argument alone is enough to report, and one message covers both.
  if (f.origin.has_value() || f.ignore_nulls.has_value())
    VANTREL_TRY(report_unsupported(g, "GAP_FILL: the origin and IGNORE NULLS arguments are not written"));
  return call.close();
}

GenStatus generate_time_add(Generator& g, const ast::TimeAdd& f) { return write_unit_arithmetic(g, "TIME_ADD", f); }
GenStatus generate_time_sub(Generator& g, const ast::TimeSub& f) { return write_unit_arithmetic(g, "TIME_SUB", f); }
GenStatus generate_time_diff(Generator& g, const ast::TimeDiff& f) { return write_unit_arithmetic(g, "TIME_DIFF", f); }

GenStatus generate_time_trunc(Generator& g, const ast::TimeTrunc& f) {
  CallWriter call(g, "TIME_TRUNC");
  VANTREL_TRY(call.arg(f.this_));
  write_unit_argument(call, f.unit);
  if (f.zone.has_value()) VANTREL_TRY(report_unsupported(g, "TIME_TRUNC: the time zone argument is not written"));
  return call.close();
}

GenStatus generate_time_slice(Generator& g, const ast::TimeSlice& f) {
  CallWriter call(g, "TIME_SLICE");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  write_unit_argument(call, f.unit);
  if (f.kind.has_value()) VANTREL_TRY(report_unsupported(g, "TIME_SLICE: the START or END argument is not written"));
  return call.close();
}

GenStatus generate_parse_time(Generator& g, const ast::ParseTime& f) {
  CallWriter call(g, "PARSE_TIME");
  // The format goes first, although the node keeps the parsed value in this_: PARSE_TIME(format,
  // value).
  call.string_arg(f.format);
  VANTREL_TRY(call.arg(f.this_));
  return call.close();
}

}  // namespace varilex
