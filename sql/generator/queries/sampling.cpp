// Sample clauses: the body after the sampling keyword, table references'
// samples, the TableSample node and the query-level sample of a SELECT.
#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/traversal/comment_walks.h"

namespace varilex {

namespace {

using D = DialectType;
using M = ast::SampleMethod;

// Spark and Databricks part from the other targets in three ways below: no method word goes before
// the size, the unit is written even when the input had none, and the seed keyword the two
// non-table-reference paths choose is REPEATABLE.
bool spark_family(const Generator& g) { return g.targets(D::Spark) || g.targets(D::Databricks); }

// Decides the unit only when none was written after the size; a written unit overrides it in
// write_sample_size. Methods not listed here count rows.
bool is_percent_method(M m) { return m == M::Bernoulli || m == M::System || m == M::Block || m == M::Percent; }

// Percent shares the word SYSTEM with System. generate_query_sample handles Percent itself before
// calling this, because it writes BERNOULLI there. A method with no case gives an empty string,
// not null.
const char* method_word(M m) {
  switch (m) {
    case M::Bernoulli: return "BERNOULLI";
    case M::System: return "SYSTEM";
    case M::Block: return "BLOCK";
    case M::Row: return "ROW";
    case M::Percent: return "SYSTEM";
    case M::Reservoir: return "RESERVOIR";
    default: return "";
  }
}

// Writes the form BUCKET 1 OUT OF 4 ON x, with the ON part only when a field is set. Parentheses
// are left to the caller, since not every caller writes them.
GenStatus write_bucket(Generator& g, const std::optional<Expression>& numerator,
                       const std::optional<Expression>& denominator, const std::optional<Expression>& field) {
  write_keyword(g, "BUCKET ");
  if (numerator.has_value()) VANTREL_TRY(generate_subexpression(g, *numerator));
  write_keyword(g, " OUT OF ");
  if (denominator.has_value()) VANTREL_TRY(generate_subexpression(g, *denominator));
  if (field.has_value()) {
    write_keyword(g, " ON ");
    VANTREL_TRY(generate_subexpression(g, *field));
  }
  return gen_ok();
}

// Without a seed nothing is written, not even the leading space, so callers can call this
// unconditionally after the sample body.
GenStatus write_seed(Generator& g, const ast::Sample& s, std::string_view keyword) {
  if (!s.seed.has_value()) return gen_ok();
  g.write(' ');
  write_keyword(g, keyword);
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, *s.seed));
  g.write(')');
  return gen_ok();
}

bool pg_family(const Generator& g) { return g.targets(D::PostgreSQL) || g.targets(D::Redshift); }

// The targets that read a bare sample size as a percentage and take no
// PERCENT word.
bool bare_size_is_percent(const Generator& g) {
  return pg_family(g) || g.targets(D::Snowflake) || g.targets(D::Trino) || g.targets(D::Presto) ||
         g.targets(D::Athena);
}

// A plain decimal number literal as digits over a power of ten; false for
// anything else or more digits than the arithmetic below holds.
bool decimal_value(const Expression& e, unsigned __int128& digits, unsigned __int128& scale) {
  const auto* lit = e.get_if<ast::Literal>();
  const auto* number = lit != nullptr ? lit->get_if<ast::Literal::Number>() : nullptr;
  // The 18-character limit, which includes the point, keeps digits below 10^18 and scale at 10^17
  // or less. Products of two such values, times 100, stay below 10^37 and fit in 128 bits. Raising
  // the limit means redoing this sum for ratio_as_percent.
  if (number == nullptr || number->value.empty() || number->value.size() > 18) return false;
  digits = 0;
  scale = 1;
  bool point = false;
  for (char c : number->value) {
    // Only the first point is accepted. A second one falls through to the failure branch, as do
    // signs and exponents.
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<unsigned>(c - '0');
      // Scale grows only for digits after the point and the fraction is not reduced: 2.50 gives
      // digits 250 and scale 100.
      if (point) scale *= 10;
    } else {
      return false;
    }
  }
  return true;
}

// The percentage that ClickHouse's sample ratio stands for (0.1 and 1/10
// are 10), as exact decimal text; empty when the ratio is no constant or
// has no short exact decimal.
std::string ratio_as_percent(const Expression& size) {
  unsigned __int128 num = 0, den = 1;
  if (const auto* op = size.is(ExpressionKind::Div) ? &size.as<ast::BinaryOp>() : nullptr) {
    unsigned __int128 a = 0, a_scale = 1, b = 0, b_scale = 1;
    // Refusing a zero divisor here keeps den nonzero for the divisions below, as a scale is at
    // least 1.
    if (!decimal_value(op->left, a, a_scale) || !decimal_value(op->right, b, b_scale) || b == 0) return {};
    // Dividing a/a_scale by b/b_scale is done by cross-multiplying, so no rounding occurs: 0.5/2
    // gives 5 over 20, which ends as 25.
    num = a * b_scale;
    den = a_scale * b;
  } else if (!decimal_value(size, num, den)) {
    return {};
  }
  num *= 100;
  std::string text;
  unsigned __int128 whole = num / den, rest = num % den;
  // The loop runs at least once so that a percentage below one keeps its leading zero: 0.005
  // becomes 500 over 1000, written as 0.5.
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<unsigned>(whole % 10)));
    whole /= 10;
  } while (whole != 0);
  if (rest != 0) text += '.';
  // Long division, one decimal digit per turn: 1/8 is 100 over 8, giving 12 with rest 4, then 5,
  // so 12.5. A remainder still left after twelve places, as with 1/3, gives up with an empty
  // string instead of a rounded percentage.
  for (int places = 0; rest != 0; ++places) {
    if (places == 12) return {};
    rest *= 10;
    text += static_cast<char>('0' + static_cast<unsigned>(rest / den));
    rest %= den;
  }
  return text;
}

// ClickHouse's SAMPLE n with an integer n above 1 asks for about n rows.
bool is_row_count(const Expression& size) {
  unsigned __int128 digits = 0, scale = 1;
  // A scale of 1 means no digit followed a point, so 10.0 is not a count. The value 1 is left to
  // the ratio path, where it becomes 100 percent.
  return decimal_value(size, digits, scale) && scale == 1 && digits > 1;
}

// Size and unit are passed apart from the sample so that write_sample_clause can replace them with
// converted values while method, seed and offset still come from the sample.
GenStatus write_sample_size(Generator& g, const ast::Sample& s, const Expression& size, bool unit_after_size,
                            bool is_percent_unit);

GenStatus write_sample_clause(Generator& g, const ast::Sample& s);

}  // namespace

GenStatus generate_sample_clause(Generator& g, const ast::Sample& s) {
  VANTREL_TRY(write_sample_clause(g, s));
  // An offset not written leaves its comments.
  if (!g.targets(D::ClickHouse) && s.offset.has_value()) write_trailing_comments(g, comments_in(*s.offset));
  return gen_ok();
}

namespace {

GenStatus write_sample_clause(Generator& g, const ast::Sample& s) {
  // A bucket sample is left out because it is written from its bucket fields and its size is never
  // used.
  if (s.clickhouse_size && !g.targets(D::ClickHouse) && s.method != M::Bucket) {
    // Elsewhere a bare size is a percentage or a row count by the target's
    // own rule: say which ClickHouse meant.
    if (is_row_count(s.size)) return write_sample_size(g, s, s.size, true, false);
    std::string percent = ratio_as_percent(s.size);
    if (percent.empty()) {
      VANTREL_TRY(report_unsupported(g, "a ClickHouse sample ratio without an exact constant percentage is not supported by this dialect"));
      // Reached when the report lets generation go on: the size is then written unconverted, with
      // the unit flags it came with.
      return write_sample_size(g, s, s.size, s.unit_after_size, s.is_percent);
    }
    // For SAMPLE 0.1 the size becomes 10. Targets that read a bare size as a percentage get just
    // 10; the others get 10 PERCENT, since passing true for unit_after_size forces the word out.
    VANTREL_TRY(write_sample_size(g, s, number_literal(std::move(percent)), !bare_size_is_percent(g), true));
    // The ratio written as a percentage: the comments it held follow.
    write_trailing_comments(g, comments_in(s.size));
    return gen_ok();
  }
  return write_sample_size(g, s, s.size, s.unit_after_size, s.is_percent);
}

GenStatus write_sample_size(Generator& g, const ast::Sample& s, const Expression& size, bool unit_after_size,
                            bool is_percent_unit) {
  // ClickHouse samples only a ratio or a row count (SAMPLE k [OFFSET m]).
  if (g.targets(D::ClickHouse) &&
      (s.method == M::Bucket || s.explicit_method || unit_after_size || s.seed.has_value()))
    VANTREL_TRY(report_unsupported(g, "this table sample has no ClickHouse form"));
  // A bucket takes the place of method word, size and unit, so the rest of the function is
  // skipped.
  if (s.method == M::Bucket) {
    g.write(" (");
    VANTREL_TRY(write_bucket(g, s.bucket_numerator, s.bucket_denominator, s.bucket_field));
    g.write(')');
    return gen_ok();
  }
  // Snowflake gets a method word even if none was written, with BERNOULLI as the default.
  // PostgreSQL and Redshift get that default only when the method is Bernoulli; elsewhere only an
  // explicit method is named. The suppress flag overrides all of these.
  if (!spark_family(g) && !s.suppress_method_output &&
      (g.targets(D::Snowflake) || s.explicit_method || (s.method == M::Bernoulli && pg_family(g)))) {
    g.write(' ');
    write_keyword(g, s.explicit_method ? method_word(s.method) : "BERNOULLI");
  }
  const bool parenthesized = g.config().sample_size_parenthesized;
  if (parenthesized) {
    g.write(" (");
    VANTREL_TRY(generate_subexpression(g, size));
  } else {
    g.write(' ');
    // Without surrounding parentheses a tuple is written as its bare element list, so that its own
    // parentheses do not appear either.
    if (size.is(ExpressionKind::Tuple)) {
      VANTREL_TRY(generate_list(g, size.as<ast::Tuple>().expressions));
    } else {
      VANTREL_TRY(generate_subexpression(g, size));
    }
  }
  // Whether a unit is written is settled apart from which one. On a target outside both groups, an
  // explicit BERNOULLI with a bare 10 gains PERCENT, and an explicit ROW gains ROWS.
  bool unit = false;
  if (spark_family(g)) {
    unit = true;
  } else if (bare_size_is_percent(g)) {
    unit = unit_after_size;
  } else {
    unit = unit_after_size || s.explicit_method;
  }
  // A unit that was written says which it is, whatever the method: BERNOULLI
  // (10 ROWS) samples ten rows.
  const bool percent = unit_after_size ? is_percent_unit : is_percent_method(s.method);
  if (unit) write_keyword(g, percent ? " PERCENT" : " ROWS");
  if (g.targets(D::ClickHouse) && s.offset.has_value()) {
    write_keyword(g, " OFFSET ");
    VANTREL_TRY(generate_subexpression(g, *s.offset));
  } else if (s.offset.has_value()) {
    // The offset picks which rows the sample gives: never lost silently.
    VANTREL_TRY(report_unsupported(g, "the OFFSET of a ClickHouse SAMPLE is not supported by this dialect"));
  }
  // Closed only now because unit and OFFSET belong inside the parentheses.
  if (parenthesized) g.write(')');
  return gen_ok();
}

}  // namespace

// The seed follows the sample body, and the sample's own comments come last. Here the seed keyword
// comes from the target's configuration, whereas the other two entry points choose it from
// use_seed_keyword.
GenStatus generate_table_reference_sample(Generator& g, const ast::Sample& s) {
  g.write(' ');
  write_keyword(g, s.is_using_sample ? std::string_view("USING SAMPLE") : std::string_view(g.config().sample_keyword));
  VANTREL_TRY(generate_sample_clause(g, s));
  VANTREL_TRY(write_seed(g, s, g.config().sample_seed_keyword));
  write_trailing_comments(g, s.comments);
  return gen_ok();
}

// USING SAMPLE shares the clause writer with table references. The TABLESAMPLE form is written out
// here and puts its size in parentheses whatever sample_size_parenthesized says.
GenStatus generate_query_sample(Generator& g, const ast::Sample& s) {
  g.write(g.config().pretty ? '\n' : ' ');
  if (s.is_using_sample) {
    write_keyword(g, "USING SAMPLE");
    VANTREL_TRY(generate_sample_clause(g, s));
  } else {
    write_keyword(g, "TABLESAMPLE");
    if (g.targets(D::Snowflake) && !s.explicit_method) write_keyword(g, " BERNOULLI");
    if (s.method == M::Bucket) {
      g.write(" (");
      VANTREL_TRY(write_bucket(g, s.bucket_numerator, s.bucket_denominator, s.bucket_field));
      g.write(')');
    } else if (s.unit_after_size) {
      // With a unit written, the method is named only if it was explicit and stood before the
      // size. Percent is skipped because the unit already expresses it.
      if (s.explicit_method && s.method_before_size && s.method != M::Percent) {
        g.write(' ');
        write_keyword(g, method_word(s.method));
      }
      g.write(" (");
      VANTREL_TRY(generate_subexpression(g, s.size));
      write_keyword(g, s.is_percent ? " PERCENT" : " ROWS");
      g.write(')');
    } else {
      g.write(' ');
      // Percent becomes BERNOULLI (10 PERCENT) here; the other methods in this branch leave the
      // size without a unit.
      write_keyword(g, s.method == M::Percent ? "BERNOULLI" : method_word(s.method));
      g.write(" (");
      VANTREL_TRY(generate_subexpression(g, s.size));
      if (s.method == M::Percent) write_keyword(g, " PERCENT");
      g.write(')');
    }
  }
  const bool seed_word = s.use_seed_keyword && !spark_family(g);
  VANTREL_TRY(write_seed(g, s, seed_word ? "SEED" : "REPEATABLE"));
  write_trailing_comments(g, s.comments);
  return gen_ok();
}

// The node carries its sample in one of two shapes: a full sample body, handled first and sharing
// the clause writer, or loose fields on the node itself, written by the rest of the function.
GenStatus generate_table_sample(Generator& g, const ast::TableSample& t) {
  if (t.this_.has_value() && t.sample.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *t.this_));
    g.write(' ');
    write_keyword(g, g.config().sample_keyword);
    VANTREL_TRY(generate_sample_clause(g, *t.sample));
    const bool seed_word = t.sample->use_seed_keyword && !spark_family(g);
    return write_seed(g, *t.sample, seed_word ? "SEED" : "REPEATABLE");
  }
  // A sampled relation without a sample body still keeps its relation.
  if (t.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *t.this_));
    g.write(' ');
  }
  write_keyword(g, g.config().sample_keyword);
  // The node's method is already text and is written as it stands, without method_word.
  if (t.method.has_value()) {
    g.write(' ');
    write_keyword(g, *t.method);
  } else if (g.targets(D::Snowflake)) {
    write_keyword(g, " BERNOULLI");
  }
  // Both bucket numbers must be set to take this path, which returns before expressions or percent
  // are looked at.
  if (t.bucket_numerator.has_value() && t.bucket_denominator.has_value()) {
    g.write(' ');
    return write_bucket(g, t.bucket_numerator, t.bucket_denominator, t.bucket_field);
  }
  // An expression list takes precedence over percent. With neither, the output ends after the
  // keyword and any method.
  if (!t.expressions.empty()) {
    g.write(" (");
    VANTREL_TRY(generate_list(g, t.expressions));
    g.write(')');
  } else if (t.percent.has_value()) {
    g.write(" (");
    VANTREL_TRY(generate_subexpression(g, *t.percent));
    write_keyword(g, " PERCENT");
    g.write(')');
  }
  return gen_ok();
}

}  // namespace varilex
