// Writers of the kinds described in sql/ast/nodes/statistics_functions.toml
// that need more than the shared call forms of writers/*.toml: REDUCE,
// ML.PREDICT, RANGE_N, the random-value functions, SAFE_ADD, READ_CSV,
// QUANTILE and SORT_ARRAY.
#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

GenStatus generate_reduce(Generator& g, const ast::Reduce& r) {
  CallWriter call(g, "REDUCE");
  VANTREL_TRY(call.arg(r.this_));
  // The order matters because all three are positional: the start value, the merge lambda, then
  // the finish lambda, as in REDUCE(arr, 0, (s, x) -> s + x, s -> s).
  VANTREL_TRY(call.optional_args({&r.initial, &r.merge, &r.finish}));
  return call.close();
}

GenStatus generate_predict(Generator& g, const ast::Predict& p) {
  // The call is written by hand because its first argument carries the keyword MODEL. The opening
  // parenthesis sits in this string and is matched by the last write: ML.PREDICT(MODEL m, t, s),
  // or ML.PREDICT(MODEL m, t) without the parameter struct.
  write_keyword(g, "ML.PREDICT(MODEL ");
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, p.expression));
  if (p.params_struct.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *p.params_struct));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_range_n(Generator& g, const ast::RangeN& r) {
  write_keyword(g, "RANGE_N");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, r.this_));
  write_keyword(g, " BETWEEN ");
  // What follows BETWEEN is a list, not a fixed pair of bounds, so every entry of expressions is
  // handed to the list writer.
  VANTREL_TRY(generate_list(g, r.expressions));
  // EACH is written only with a step, and it stays inside the parentheses, after the whole list.
  if (r.each.has_value()) {
    write_keyword(g, " EACH ");
    VANTREL_TRY(generate_subexpression(g, *r.each));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_randn(Generator& g, const ast::Randn& r) {
  CallWriter call(g, "RANDN");
  VANTREL_TRY(call.arg(r.this_));
  return call.close();
}

GenStatus generate_randstr(Generator& g, const ast::Randstr& r) {
  CallWriter call(g, "RANDSTR");
  VANTREL_TRY(call.arg(r.this_));
  VANTREL_TRY(call.arg(r.generator));
  return call.close();
}

GenStatus generate_uniform(Generator& g, const ast::Uniform& u) {
  CallWriter call(g, "UNIFORM");
  VANTREL_TRY(call.arg(u.this_));
  VANTREL_TRY(call.arg(u.expression));
  // The two required bounds are already out; gen precedes seed because the arguments are
  // positional.
  VANTREL_TRY(call.optional_args({&u.gen, &u.seed}));
  return call.close();
}

GenStatus generate_zipf(Generator& g, const ast::Zipf& z) {
  CallWriter call(g, "ZIPF");
  VANTREL_TRY(call.arg(z.this_));
  // Positional again: the element count comes before the generator, so the two must not be
  // reordered.
  VANTREL_TRY(call.optional_args({&z.elementcount, &z.gen}));
  return call.close();
}

GenStatus generate_normal(Generator& g, const ast::Normal& n) {
  CallWriter call(g, "NORMAL");
  VANTREL_TRY(call.arg(n.this_));
  VANTREL_TRY(call.optional_args({&n.stddev, &n.gen}));
  return call.close();
}

GenStatus generate_safe_add(Generator& g, const ast::SafeAdd& f) {
  // The same choice of names as for safe multiplication and subtraction: a plus b gives TRY_ADD(a,
  // b) on Spark and Databricks, SAFE_ADD(a, b) elsewhere.
  const bool spark = g.targets(DialectType::Spark) || g.targets(DialectType::Databricks);
  return generate_named_function_call(g, spark ? "TRY_ADD" : "SAFE_ADD", f.this_, f.expression);
}

GenStatus generate_read_csv(Generator& g, const ast::ReadCSV& r) {
  CallWriter call(g, "READ_CSV");
  VANTREL_TRY(call.arg(r.this_));
  // The entries of expressions follow this_ in list order, so a node with two of them gives
  // READ_CSV(x, a, b).
  VANTREL_TRY(call.args(r.expressions));
  return call.close();
}

GenStatus generate_quantile(Generator& g, const ast::Quantile& q) {
  CallWriter call(g, "QUANTILE");
  VANTREL_TRY(call.arg(q.this_));
  VANTREL_TRY(call.arg(q.quantile));
  return call.close();
}

GenStatus generate_sort_array(Generator& g, const ast::SortArray& s) {
  CallWriter call(g, "SORT_ARRAY");
  VANTREL_TRY(call.arg(s.this_));
  VANTREL_TRY(call.arg(s.asc));
  // SORT_ARRAY takes an array and a direction flag, which leaves no slot for a NULL ordering.
  // Presence alone triggers the report, whichever ordering is stored.
  if (s.nulls_first.has_value())
    VANTREL_TRY(report_unsupported(g, "SORT_ARRAY: the NULL ordering is not written"));
  return call.close();
}

}  // namespace varilex
