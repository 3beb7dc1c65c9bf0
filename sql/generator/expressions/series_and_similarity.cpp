// Series generation (with the Trino week step), distances and similarity,
// fingerprints, compact arrays, STRING_TO_ARRAY, TRANSLATE ... USING and the
// approximate aggregates of this family.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;
using expr_detail::generate_call;
using expr_detail::generate_call_with_list;
using expr_detail::opt;

// The week count of a step such as INTERVAL '2' WEEK or INTERVAL '2 week',
// when it is a plain number.
std::optional<std::string> week_step_count(const Expression& step) {
  // Each nullopt here means "not a week step that can be rewritten"; generate_generate_series then
  // writes the step just as the node holds it.
  if (!step.is(K::Interval)) return std::nullopt;
  const auto& interval = step.as<ast::Interval>();
  if (!interval.this_.has_value()) return std::nullopt;
  const Expression& value = *interval.this_;
  std::optional<std::string> count;
  if (interval.unit.has_value()) {
    // With a separate unit, only the simple form with Week goes on. A day step, or a unit of
    // another form, is left alone.
    const auto* simple = interval.unit->get_if<ast::IntervalUnitSpec::Simple>();
    if (simple == nullptr || simple->unit != ast::IntervalUnit::Week) return std::nullopt;
    // The number may be stored as a string or as a number literal, so INTERVAL '2' WEEK and
    // INTERVAL 2 WEEK both give the count "2".
    if (const std::string* s = expr_detail::string_literal_text(value)) count = *s;
    if (const std::string* n = expr_detail::number_literal_text(value)) count = *n;
  } else if (const std::string* s = expr_detail::string_literal_text(value)) {
    // With no separate unit, the string must hold both parts. Trimming first makes sure that the
    // first white space found lies between the count and the unit, not in front of the count.
    const std::string_view text = vantrel::utf8::trim_white_space(*s);
    std::size_t i = 0;
    while (i < text.size()) {
      // Decoding moves i past the character, so at keeps the place where it began. For "2 week"
      // the space is found with at = 1 and i = 2: the text from i is "week" and the text before at
      // is "2".
      const std::size_t at = i;
      if (vantrel::utf8::is_white_space(vantrel::utf8::decode_at(text, i))) {
        // The rest must equal "week" exactly, apart from case. "2 weeks", or two spaces before the
        // unit, gives no count, and the search stops at the first white space either way.
        if (vantrel::ascii::iequals(text.substr(i), "week")) count = std::string(text.substr(0, at));
        break;
      }
    }
  }
  // A count that is not a plain number would be written as SQL of its own.
  if (!count.has_value() || !expr_detail::is_plain_number(*count)) return std::nullopt;
  return count;
}

// (n * INTERVAL '7' DAY): Trino has no week unit in interval arithmetic.
Expression week_step_as_days(std::string count) {
  // The result is built as a tree, not as text, so it goes through the same writers as a parsed
  // step. A count of "2" becomes (2 * INTERVAL '7' DAY), which is the same 14 days.
  ast::Interval days;
  days.this_ = expr_detail::make_string_literal("7");
  days.unit = ast::IntervalUnitSpec(ast::IntervalUnitSpec::Simple{ast::IntervalUnit::Day, false});
  ast::BinaryOp product;
  product.left = expr_detail::make_number_literal(std::move(count));
  product.right = Expression::make(K::Interval, std::move(days));
  // The parentheses keep the product together as a single operand.
  ast::Paren paren;
  paren.this_ = Expression::make(K::Mul, std::move(product));
  return Expression::make(K::Paren, std::move(paren));
}

}  // namespace

GenStatus generate_generate_series(Generator& g, const ast::GenerateSeries& s) {
  const D d = g.dialect();
  const bool sequence =
      d == D::Hive || d == D::Spark || d == D::Trino || d == D::Presto || d == D::Databricks || d == D::Athena;
  // Holds the rebuilt step for as long as the function runs. written_step may point into it, so it
  // has to outlive the call that writes the arguments.
  std::optional<Expression> step;
  // This list is shorter than the one above: Hive, Spark and Databricks also write SEQUENCE but
  // keep a week step unchanged.
  if (s.step.has_value() && (d == D::Trino || d == D::Presto || d == D::Athena)) {
    if (auto count = week_step_count(*s.step)) step = week_step_as_days(std::move(*count));
  }
  const Expression* written_step = step.has_value() ? &*step : opt(s.step);
  return generate_call(g, sequence ? "SEQUENCE" : "GENERATE_SERIES", {opt(s.start), opt(s.end), written_step});
}

GenStatus generate_approx_quantiles(Generator& g, const ast::ApproxQuantiles& f) {
  return generate_call(g, "APPROX_QUANTILES", {&f.this_, opt(f.expression)});
}

GenStatus generate_approx_top_sum(Generator& g, const ast::ApproxTopSum& f) {
  return generate_call(g, "APPROX_TOP_SUM", {&f.this_, &f.expression, opt(f.count)});
}

GenStatus generate_cosine_distance(Generator& g, const ast::CosineDistance& f) {
  return generate_call(g, "COSINE_DISTANCE", {&f.this_, &f.expression});
}

GenStatus generate_euclidean_distance(Generator& g, const ast::EuclideanDistance& f) {
  // These targets get the infix distance operator. No parentheses are added around it or its
  // operands, so x and y come out as x <-> y.
  if (g.targets(D::PostgreSQL) || g.targets(D::Redshift)) {
    VANTREL_TRY(generate_subexpression(g, f.this_));
    g.write(" <-> ");
    return generate_subexpression(g, f.expression);
  }
  return generate_call(g, "EUCLIDEAN_DISTANCE", {&f.this_, &f.expression});
}

GenStatus generate_jarowinkler_similarity(Generator& g, const ast::JarowinklerSimilarity& f) {
  return generate_call(g, "JAROWINKLER_SIMILARITY", {&f.this_, &f.expression});
}

GenStatus generate_farm_fingerprint(Generator& g, const ast::FarmFingerprint& f) {
  // The empty braces mean there are no fixed leading arguments; the whole call comes from the
  // list.
  return generate_call_with_list(g, "FARM_FINGERPRINT", {}, f.expressions);
}

GenStatus generate_array_construct_compact(Generator& g, const ast::ArrayConstructCompact& f) {
  return generate_call_with_list(g, "ARRAY_CONSTRUCT_COMPACT", {}, f.expressions);
}

GenStatus generate_string_to_array(Generator& g, const ast::StringToArray& f) {
  return generate_call(g, "STRING_TO_ARRAY", {&f.this_, opt(f.expression), opt(f.null)});
}

GenStatus generate_translate_characters(Generator& g, const ast::TranslateCharacters& f) {
  write_keyword(g, "TRANSLATE");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  write_keyword(g, " USING ");
  VANTREL_TRY(generate_subexpression(g, f.expression));
  // The clause follows the character set inside the parentheses, so it must be written before the
  // closing one.
  if (f.with_error.has_value()) write_keyword(g, " WITH ERROR");
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
