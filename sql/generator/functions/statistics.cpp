// Statistics, arithmetic and machine-learning calls: REDUCE, RANGE_N, the
// random-value functions, safe arithmetic, bucketing, regression, distances,
// vector search, READ_CSV and READ_PARQUET, NEXT VALUE FOR, ML.PREDICT,
// ML.TRANSLATE and the AI calls.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace varilex {

// The optional parts are listed in the order of the call: REDUCE(list, initial, merge, finish).
GenStatus generate_reduce(Generator& g, const ast::Reduce& r) {
  CallWriter call(g, "REDUCE");
  VANTREL_TRY(call.arg(r.this_));
  VANTREL_TRY(call.optional_args({&r.initial, &r.merge, &r.finish}));
  return call.close();
}

GenStatus generate_predict(Generator& g, const ast::Predict& p) {
  // The opening parenthesis and the word MODEL go out with the name, so the literal parenthesis at
  // the end is the one that closes the call: ML.PREDICT(MODEL m, data, settings).
  write_keyword(g, "ML.PREDICT(MODEL ");
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, p.expression));
  // Without settings neither the value nor its comma is written.
  if (p.params_struct.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *p.params_struct));
  }
  g.write(')');
  return gen_ok();
}

// Keywords separate the parts instead of commas, which is why this is written by hand and not
// through CallWriter.
GenStatus generate_range_n(Generator& g, const ast::RangeN& r) {
  write_keyword(g, "RANGE_N");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, r.this_));
  write_keyword(g, " BETWEEN ");
  VANTREL_TRY(generate_list(g, r.expressions));
  // EACH follows the whole list of bounds and is written once at most, not after each bound.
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

// The first two arguments stand in every call; gen and seed are optional and follow in that order.
GenStatus generate_uniform(Generator& g, const ast::Uniform& u) {
  CallWriter call(g, "UNIFORM");
  VANTREL_TRY(call.arg(u.this_));
  VANTREL_TRY(call.arg(u.expression));
  VANTREL_TRY(call.optional_args({&u.gen, &u.seed}));
  return call.close();
}

// elementcount comes before gen, so the generator is the last argument here as it is in NORMAL.
GenStatus generate_zipf(Generator& g, const ast::Zipf& z) {
  CallWriter call(g, "ZIPF");
  VANTREL_TRY(call.arg(z.this_));
  VANTREL_TRY(call.optional_args({&z.elementcount, &z.gen}));
  return call.close();
}

GenStatus generate_normal(Generator& g, const ast::Normal& n) {
  CallWriter call(g, "NORMAL");
  VANTREL_TRY(call.arg(n.this_));
  VANTREL_TRY(call.optional_args({&n.stddev, &n.gen}));
  return call.close();
}

// TRY_ADD is Spark's counterpart of SAFE_ADD: an overflow gives NULL and not an error. The same
// test of the target is made by spark_family further down.
GenStatus generate_safe_add(Generator& g, const ast::SafeAdd& f) {
  const bool spark = g.targets(DialectType::Spark) || g.targets(DialectType::Databricks);
  return generate_named_function_call(g, spark ? "TRY_ADD" : "SAFE_ADD", f.this_, f.expression);
}

GenStatus generate_read_csv(Generator& g, const ast::ReadCSV& r) {
  CallWriter call(g, "READ_CSV");
  VANTREL_TRY(call.arg(r.this_));
  // The options follow the source of the file as further arguments, in the order in which the node
  // holds them.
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
  // Spark's SORT_ARRAY places NULLs by the direction of the sort: first when ascending, last when
  // descending. There is no argument for another order, so one that was asked for is reported and
  // the call is written without it.
  if (s.nulls_first.has_value())
    VANTREL_TRY(report_unsupported(g, "SORT_ARRAY: the NULL ordering is not written"));
  return call.close();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Safe arithmetic, bucketing, regression, approximate quantiles, vector
// search, READ_PARQUET, NEXT VALUE FOR and the machine-learning calls.

namespace varilex {

namespace {

using D = DialectType;
using expr_detail::generate_call;
using expr_detail::opt;
using expr_detail::report_dropped;

// Chooses between the TRY_ and SAFE_ names in the two functions below.
bool spark_family(const Generator& g) { return g.targets(D::Spark) || g.targets(D::Databricks); }

}  // namespace

// As with addition, both names stand for arithmetic that gives NULL where the plain operator would
// fail on overflow.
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
  // The loss is reported before any text of the call is written, so a report that stops the
  // generator leaves no half-written call behind.
  VANTREL_TRY(report_dropped(g, "the threshold of WIDTH_BUCKET", f.threshold.has_value()));
  // The order is value, lower bound, upper bound, number of buckets. WIDTH_BUCKET(5, 0, 10, 5) has
  // buckets of width 2, and 5 falls in the third, from 4 up to 6.
  return generate_call(g, "WIDTH_BUCKET", {&f.this_, opt(f.min_value), opt(f.max_value), opt(f.num_buckets)});
}

GenStatus generate_regr_intercept(Generator& g, const ast::RegrIntercept& f) {
  return generate_call(g, "REGR_INTERCEPT", {&f.this_, &f.expression});
}

GenStatus generate_approx_quantile(Generator& g, const ast::ApproxQuantile& f) {
  // The tolerance has no place among the arguments below, so it is left out and reported; the
  // accuracy is a separate field and is still written.
  VANTREL_TRY(report_dropped(g, "the error tolerance of APPROX_QUANTILE", f.error_tolerance.has_value()));
  return generate_call(g, "APPROX_QUANTILE", {&f.this_, opt(f.quantile), opt(f.accuracy), opt(f.weight)});
}

GenStatus generate_vector_search(Generator& g, const ast::VectorSearch& f) {
  // The options are a collection and not an optional value, so being empty is what counts as
  // absent here.
  VANTREL_TRY(report_dropped(g, "the options of VECTOR_SEARCH", !f.options.empty()));
  // The arguments are positional: the order of this list is the order in the SQL, and changing it
  // would change what the query searches.
  return generate_call(g, "VECTOR_SEARCH", {&f.this_, opt(f.column_to_search), opt(f.query_table),
                                            opt(f.query_column_to_search), opt(f.top_k), opt(f.distance_type)});
}

GenStatus generate_read_parquet(Generator& g, const ast::ReadParquet& f) {
  // The empty braces mean that no fixed argument comes first: all the arguments come from the
  // list.
  return expr_detail::generate_call_with_list(g, "READ_PARQUET", {}, f.expressions);
}

// This is a phrase and not a call: the sequence name follows without parentheses, as in NEXT VALUE
// FOR seq.
GenStatus generate_next_value_for(Generator& g, const ast::NextValueFor& f) {
  write_keyword(g, "NEXT VALUE FOR ");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // OVER and its parentheses appear only with an order, since an empty OVER () would add a clause
  // that the source did not have.
  if (f.order.has_value()) {
    write_keyword(g, " OVER");
    g.write(" (");
    VANTREL_TRY(generate_subexpression(g, *f.order));
    g.write(')');
  }
  return gen_ok();
}

GenStatus generate_features_at_time(Generator& g, const ast::FeaturesAtTime& f) {
  // Only the first argument is required; the others go through opt in the order of the call.
  return generate_call(g, "FEATURES_AT_TIME", {&f.this_, opt(f.time), opt(f.num_rows), opt(f.ignore_feature_nulls)});
}

GenStatus generate_generate_embedding(Generator& g, const ast::GenerateEmbedding& f) {
  return generate_call(g, "ML.GENERATE_EMBEDDING", {&f.this_, &f.expression, opt(f.params_struct)});
}

GenStatus generate_model_attribute(Generator& g, const ast::ModelAttribute& f) {
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // No space goes on either side of the mark: this is Snowflake's model!method form.
  g.write('!');
  return generate_subexpression(g, f.expression);
}

GenStatus generate_ml_translate(Generator& g, const ast::MLTranslate& m) {
  write_keyword(g, "ML.TRANSLATE");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, m.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, m.expression));
  // The settings are optional, and their comma is written only together with them.
  if (m.params_struct.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *m.params_struct));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_cosine_distance(Generator& g, const ast::CosineDistance& f) {
  return generate_call(g, "COSINE_DISTANCE", {&f.this_, &f.expression});
}

GenStatus generate_euclidean_distance(Generator& g, const ast::EuclideanDistance& f) {
  // These two targets get the distance operator <->, as pgvector defines it, in place of a
  // function.
  if (g.targets(D::PostgreSQL) || g.targets(D::Redshift)) {
    // As operands of an operator the two sides may need parentheses, which the commas of a call
    // would make needless. The last argument is false for the left operand and true for the right,
    // as a nested distance on the right must keep its own grouping.
    VANTREL_TRY(write_ranked_operand(g, f.this_, ExpressionKind::EuclideanDistance, false));
    g.write(" <-> ");
    return write_ranked_operand(g, f.expression, ExpressionKind::EuclideanDistance, true);
  }
  return generate_call(g, "EUCLIDEAN_DISTANCE", {&f.this_, &f.expression});
}

GenStatus generate_ai_classify(Generator& g, const ast::AIClassify& f) {
  CallWriter call(g, "AI_CLASSIFY");
  VANTREL_TRY(call.arg(f.this_));
  // The categories come before the configuration, which is the last argument.
  VANTREL_TRY(call.optional_args({&f.categories, &f.config}));
  return call.close();
}

GenStatus generate_st_distance(Generator& g, const ast::StDistance& f) {
  CallWriter call(g, "ST_DISTANCE");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  VANTREL_TRY(call.arg(f.use_spheroid));
  return call.close();
}

}  // namespace varilex
