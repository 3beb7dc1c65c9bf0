// Aggregate and analytic calls with clauses of their own: LEAD/LAG, the
// PERCENTILE family, STRING_AGG, GROUP_CONCAT, the approximate aggregates,
// timestamp-from-parts constructors and null-safe equality.
#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using D = DialectType;

// Writes the filter after whatever the caller has closed. A missing filter writes nothing, so
// callers can end with this call unconditionally.
GenStatus write_filter(Generator& g, const std::optional<Expression>& filter) {
  if (!filter.has_value()) return gen_ok();
  write_keyword(g, " FILTER(WHERE ");
  VANTREL_TRY(generate_subexpression(g, *filter));
  g.write(')');
  return gen_ok();
}

// The comma belongs to the optional argument, so this may only follow an argument already written.
// An absent one leaves neither a comma nor a gap.
GenStatus write_optional_argument(Generator& g, const std::optional<Expression>& e) {
  if (!e.has_value()) return gen_ok();
  g.write(", ");
  return generate_subexpression(g, *e);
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

// Shared by LEAD and LAG, which differ only in `name`. The null treatment is chosen first and then
// placed before or after the closing parenthesis.
GenStatus write_lead_lag(Generator& g, std::string_view name, const ast::LeadLagFunc& f) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // Arguments are positional: a default written without an offset would be read as the offset, so
  // it is looked at only when the offset is there.
  if (f.offset.has_value()) {
    VANTREL_TRY(write_optional_argument(g, f.offset));
    VANTREL_TRY(write_optional_argument(g, f.default_));
  }
  // Three states: unset says nothing, true says IGNORE NULLS and false says RESPECT NULLS. The
  // empty text still passes through both branches below, so neither needs a test of its own.
  const char* treatment = !f.ignore_nulls.has_value() ? "" : *f.ignore_nulls ? " IGNORE NULLS" : " RESPECT NULLS";
  // With an offset of 1 and nulls ignored, the setting gives LAG(x, 1 IGNORE NULLS) when on and
  // LAG(x, 1) IGNORE NULLS when off.
  if (g.config().null_treatment_inside_call) {
    write_keyword(g, treatment);
    g.write(')');
  } else {
    g.write(')');
    write_keyword(g, treatment);
  }
  return gen_ok();
}

GenStatus write_percentile(Generator& g, std::string_view name, const ast::PercentileFunc& f) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.percentile));
  g.write(')');
  // The percentile is the call's own argument; the measured expression f.this_ appears as the sort
  // key. The items of order_by give only their direction here: one descending item yields
  // PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x DESC).
  if (f.order_by.has_value()) {
    write_keyword(g, " WITHIN GROUP (ORDER BY ");
    VANTREL_TRY(generate_subexpression(g, f.this_));
    for (const auto& item : *f.order_by)
      if (item.desc) write_keyword(g, " DESC");
    g.write(')');
  }
  return write_filter(g, f.filter);
}

// True only for literals whose tag is one of the string forms below. Expressions that are no
// literal, and literals of another tag, give false, which makes tsql_separator keep its cast.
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
  // The result refers into the tree passed in, either to the separator itself or to the cast's
  // operand, so it lives only as long as that tree.
  if (!separator.is(ExpressionKind::Cast)) return separator;
  const auto& cast = separator.as<ast::Cast>();
  // Only a bare cast of a string literal to a text type is dropped: CAST(',' AS VARCHAR) becomes
  // ','. A cast with a format or a default, to another type, or around a column is kept whole.
  if (cast.format.has_value() || cast.default_.has_value() || !is_string_data_type(cast.to) ||
      !is_string_like_literal(cast.this_))
    return separator;
  return cast.this_;
}

}  // namespace

GenStatus generate_lead(Generator& g, const ast::LeadLagFunc& f) { return write_lead_lag(g, "LEAD", f); }
GenStatus generate_lag(Generator& g, const ast::LeadLagFunc& f) { return write_lead_lag(g, "LAG", f); }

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
  // Decides two things below: whether a cast around the separator is dropped, and whether the
  // ordering goes inside the call or after it.
  const bool tsql = g.targets(D::TSQL) || g.targets(D::Fabric);
  write_keyword(g, "STRING_AGG");
  g.write('(');
  if (f.distinct) write_keyword(g, "DISTINCT ");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.separator.has_value()) {
    g.write(", ");
    // Both arms are references to existing nodes, so choosing between them copies no expression.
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
  // The same ordering, moved outside the call: STRING_AGG(x, ',' ORDER BY y) elsewhere becomes
  // STRING_AGG(x, ',') WITHIN GROUP (ORDER BY y) here. The two tests on `tsql` exclude each other,
  // so it is written once.
  if (tsql && f.order_by.has_value()) {
    write_keyword(g, " WITHIN GROUP (ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, *f.order_by));
    g.write(')');
  }
  return write_filter(g, f.filter);
}

GenStatus generate_group_concat(Generator& g, const ast::GroupConcatFunc& f) {
  write_keyword(g, "GROUP_CONCAT");
  g.write('(');
  if (f.distinct) write_keyword(g, "DISTINCT ");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // Unlike in STRING_AGG, the ordering comes before the separator, as MySQL's grammar wants:
  // GROUP_CONCAT(x ORDER BY y SEPARATOR ',').
  if (f.order_by.has_value()) {
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, *f.order_by));
  }
  if (f.separator.has_value()) {
    // SQLite has no SEPARATOR keyword and takes the separator as a second argument:
    // GROUP_CONCAT(x, ',').
    if (g.targets(D::SQLite)) {
      g.write(", ");
    } else {
      write_keyword(g, " SEPARATOR ");
    }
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
  VANTREL_TRY(write_optional_argument(g, f.accuracy));
  g.write(')');
  return write_filter(g, f.filter);
}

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

GenStatus generate_timestamp_from_parts(Generator& g, const ast::TimestampFromParts& f) {
  write_keyword(g, "TIMESTAMP_FROM_PARTS");
  g.write('(');
  // Any of the four parts may be absent, so the comma depends on what has been written, not on
  // position. With only the second and third set, the result is TIMESTAMP_FROM_PARTS(b, c).
  bool first = true;
  // The list holds pointers to the optionals, which spares copying expressions; hence the double
  // dereference when a part is written.
  for (const auto* part : {&f.this_, &f.expression, &f.zone, &f.milli}) {
    if (!part->has_value()) continue;
    if (!first) g.write(", ");
    first = false;
    VANTREL_TRY(generate_subexpression(g, **part));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_timestamp_tz_from_parts(Generator& g, const ast::TimestampTzFromParts& f) {
  write_keyword(g, "TIMESTAMP_TZ_FROM_PARTS");
  g.write('(');
  if (f.zone.has_value()) VANTREL_TRY(generate_subexpression(g, *f.zone));
  g.write(')');
  return gen_ok();
}

GenStatus generate_null_safe_eq(Generator& g, const ast::BinaryOp& op) {
  VANTREL_TRY(generate_subexpression(g, op.left));
  g.write(' ');
  // MySQL spells null-safe equality as an operator, a <=> b; the other targets get the standard
  // predicate, a IS NOT DISTINCT FROM b.
  if (g.targets(D::MySQL)) {
    g.write("<=>");
  } else {
    write_keyword(g, "IS NOT DISTINCT FROM");
  }
  g.write(' ');
  return generate_subexpression(g, op.right);
}

}  // namespace varilex
