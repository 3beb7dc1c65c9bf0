// Writers of the kinds described in
// sql/ast/nodes/datetime_conversion_functions.toml that the generator core
// leaves to the node writers: WEEK and MONTHNAME.
#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"

namespace varilex {

GenStatus generate_week(Generator& g, const ast::Week& w) {
  CallWriter call(g, "WEEK");
  VANTREL_TRY(call.arg(w.this_));
  VANTREL_TRY(call.arg(w.mode));
  return call.close();
}

GenStatus generate_monthname(Generator& g, const ast::Monthname& m) {
  return generate_single_argument_call(g, "MONTHNAME", m.this_);
}

}  // namespace varilex
