// Safe arithmetic, bucketing, regression, approximate quantiles, vector
// search, READ_PARQUET, NEXT VALUE FOR and the machine-learning calls.
#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using D = DialectType;
using expr_detail::generate_call;
using expr_detail::opt;
using expr_detail::report_dropped;

// Chooses between the two name families of the safe arithmetic below: multiplying a and b gives
// TRY_MULTIPLY(a, b) on Spark and Databricks and SAFE_MULTIPLY(a, b) elsewhere.
bool spark_family(const Generator& g) { return g.targets(D::Spark) || g.targets(D::Databricks); }

}  // namespace

GenStatus generate_safe_multiply(Generator& g, const ast::SafeMultiply& f) {
  return generate_call(g, spark_family(g) ? "TRY_MULTIPLY" : "SAFE_MULTIPLY", {&f.this_, &f.expression});
}

GenStatus generate_safe_subtract(Generator& g, const ast::SafeSubtract& f) {
  return generate_call(g, spark_family(g) ? "TRY_SUBTRACT" : "SAFE_SUBTRACT", {&f.this_, &f.expression});
}

GenStatus generate_range_bucket(Generator& g, const ast::RangeBucket& f) {
  return generate_call(g, "RANGE_BUCKET", {&f.this_, &f.expression});
}

GenStatus generate_width_bucket(Generator& g, const ast::WidthBucket& f) {
  // The argument list below has no slot for a threshold, so a node that carries one is reported
  // before the call is written.
  VANTREL_TRY(report_dropped(g, "the threshold of WIDTH_BUCKET", f.threshold.has_value()));
  // Required operands are passed as plain addresses and optional ones through opt. The order is
  // that of the SQL arguments: value, lower bound, upper bound, number of buckets.
  return generate_call(g, "WIDTH_BUCKET", {&f.this_, opt(f.min_value), opt(f.max_value), opt(f.num_buckets)});
}

GenStatus generate_regr_intercept(Generator& g, const ast::RegrIntercept& f) {
  return generate_call(g, "REGR_INTERCEPT", {&f.this_, &f.expression});
}

GenStatus generate_approx_quantile(Generator& g, const ast::ApproxQuantile& f) {
  // The tolerance is left out of the argument list, so its presence is reported; accuracy is a
  // separate field and is still written as the third argument.
  VANTREL_TRY(report_dropped(g, "the error tolerance of APPROX_QUANTILE", f.error_tolerance.has_value()));
  return generate_call(g, "APPROX_QUANTILE", {&f.this_, opt(f.quantile), opt(f.accuracy), opt(f.weight)});
}

GenStatus generate_vector_search(Generator& g, const ast::VectorSearch& f) {
  // options is a list and not an optional, so the loss is tested by emptiness.
  VANTREL_TRY(report_dropped(g, "the options of VECTOR_SEARCH", !f.options.empty()));
  return generate_call(g, "VECTOR_SEARCH", {&f.this_, opt(f.column_to_search), opt(f.query_table),
                                            opt(f.query_column_to_search), opt(f.top_k), opt(f.distance_type)});
}

GenStatus generate_read_parquet(Generator& g, const ast::ReadParquet& f) {
  // The empty braces mean that there are no leading arguments: everything inside the parentheses
  // comes from the expressions list.
  return expr_detail::generate_call_with_list(g, "READ_PARQUET", {}, f.expressions);
}

GenStatus generate_next_value_for(Generator& g, const ast::NextValueFor& f) {
  write_keyword(g, "NEXT VALUE FOR ");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // The OVER part appears only with an ordering, as in NEXT VALUE FOR seq OVER (ORDER BY a). Only
  // the parentheses are written here; the words ORDER BY have to come from the order node itself.
  if (f.order.has_value()) {
    write_keyword(g, " OVER");
    g.write(" (");
    VANTREL_TRY(generate_subexpression(g, *f.order));
    g.write(')');
  }
  return gen_ok();
}

GenStatus generate_features_at_time(Generator& g, const ast::FeaturesAtTime& f) {
  return generate_call(g, "FEATURES_AT_TIME", {&f.this_, opt(f.time), opt(f.num_rows), opt(f.ignore_feature_nulls)});
}

GenStatus generate_generate_embedding(Generator& g, const ast::GenerateEmbedding& f) {
  // The ML. prefix is part of the name string, so the dotted name goes out as one unit and not as
  // a qualified identifier.
  return generate_call(g, "ML.GENERATE_EMBEDDING", {&f.this_, &f.expression, opt(f.params_struct)});
}

GenStatus generate_model_attribute(Generator& g, const ast::ModelAttribute& f) {
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // The mark joins both sides without spaces, as in m!attr.
  g.write('!');
  return generate_subexpression(g, f.expression);
}

}  // namespace varilex
