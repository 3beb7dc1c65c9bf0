// Column constraints held as nodes: identity (with the Snowflake
// AUTOINCREMENT form), computed, ephemeral and nullability constraints, the
// keyword constraints (CHECK, CHARACTER SET, FORMAT, PATH, MASKING POLICY,
// INDEX ...) and column prefixes.
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using expr_detail::report_dropped;

// True only for a literal FALSE. The kind is tested first because the node may be read as a
// boolean literal only once it is known to be one.
bool is_false_boolean(const Expression& e) {
  return e.is(ExpressionKind::Boolean) && !e.as<ast::BooleanLiteral>().value;
}

}  // namespace

// Two separate forms: Snowflake gets AUTOINCREMENT and returns early, the others get GENERATED ...
// AS IDENTITY. The first report covers parts that neither form writes, the second those that only
// the Snowflake form leaves out.
GenStatus generate_generated_as_identity_column_constraint(Generator& g,
                                                           const ast::GeneratedAsIdentityColumnConstraint& c) {
  VANTREL_TRY(report_dropped(g, "the expression, CYCLE and ORDER of an identity column",
                             c.expression.has_value() || c.cycle.has_value() || c.order.has_value()));
  if (g.targets(DialectType::Snowflake)) {
    VANTREL_TRY(report_dropped(g, "the mode and bounds of an identity column for Snowflake",
                               c.this_.has_value() || c.on_null.has_value() || c.minvalue.has_value() ||
                                   c.maxvalue.has_value()));
    // Start and increment are the only options of this form: 1 and 2 give AUTOINCREMENT START 1
    // INCREMENT 2, without parentheses.
    write_keyword(g, "AUTOINCREMENT");
    if (c.start.has_value()) {
      write_keyword(g, " START ");
      VANTREL_TRY(generate_subexpression(g, *c.start));
    }
    if (c.increment.has_value()) {
      write_keyword(g, " INCREMENT ");
      VANTREL_TRY(generate_subexpression(g, *c.increment));
    }
    return gen_ok();
  }
  write_keyword(g, "GENERATED");
  // The mode has three states. Absent gives GENERATED AS IDENTITY, a literal FALSE gives BY
  // DEFAULT, and anything else gives ALWAYS. ON NULL is written only together with BY DEFAULT.
  if (c.this_.has_value()) {
    if (is_false_boolean(*c.this_)) {
      write_keyword(g, " BY DEFAULT");
      if (c.on_null.has_value()) write_keyword(g, " ON NULL");
    } else {
      write_keyword(g, " ALWAYS");
    }
  }
  write_keyword(g, " AS IDENTITY");
  // The table fixes the order of the options. It points at the optionals in the node, so the
  // expressions are not copied.
  const std::pair<const std::optional<Expression>*, std::string_view> options[] = {
      {&c.start, "START WITH "}, {&c.increment, "INCREMENT BY "}, {&c.minvalue, "MINVALUE "}, {&c.maxvalue, "MAXVALUE "}};
  bool open = false;
  for (const auto& [value, words] : options) {
    if (!value->has_value()) continue;
    // The parenthesis opens with the first option that is present, and later ones are separated by
    // a space. Start 1 and increment 5 give (START WITH 1 INCREMENT BY 5), and with no option set
    // there are no parentheses at all.
    g.write(open ? " " : " (");
    open = true;
    write_keyword(g, words);
    VANTREL_TRY(generate_subexpression(g, **value));
  }
  if (open) g.write(')');
  return gen_ok();
}

// NOT NULL is tested first and brings PERSISTED with it, even when persisted itself is unset.
// Swapping the tests would lose NOT NULL on columns that have both.
GenStatus generate_computed_column_constraint(Generator& g, const ast::ComputedColumnConstraint& c) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "AS", c.this_));
  if (c.not_null.has_value()) {
    write_keyword(g, " PERSISTED NOT NULL");
  } else if (c.persisted.has_value()) {
    write_keyword(g, " PERSISTED");
  }
  return gen_ok();
}

GenStatus generate_ephemeral_column_constraint(Generator& g, const ast::EphemeralColumnConstraint& c) {
  write_keyword(g, "EPHEMERAL");
  if (!c.this_.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *c.this_);
}

// Presence alone decides: once allow_null is set, NULL is written, and its content is not looked
// at.
GenStatus generate_not_null_column_constraint(Generator& g, const ast::NotNullColumnConstraint& c) {
  write_keyword(g, c.allow_null.has_value() ? "NULL" : "NOT NULL");
  return gen_ok();
}

GenStatus generate_check_column_constraint(Generator& g, const ast::CheckColumnConstraint& c) {
  // Presents the single condition as a list of one element, so that the shared list writer can be
  // used without copying it.
  VANTREL_TRY(expr_detail::generate_keyword_and_list(g, "CHECK", {&c.this_, 1}));
  if (c.enforced.has_value()) write_keyword(g, " ENFORCED");
  return gen_ok();
}

GenStatus generate_character_set_column_constraint(Generator& g, const ast::CharacterSetColumnConstraint& c) {
  return expr_detail::generate_keyword_and_value(g, "CHARACTER SET", c.this_);
}

GenStatus generate_assume_column_constraint(Generator& g, const ast::AssumeColumnConstraint& c) {
  return expr_detail::generate_keyword_and_list(g, "ASSUME", {&c.this_, 1});
}

// The value is optional, and without one the bare keyword is a complete constraint.
GenStatus generate_compress_column_constraint(Generator& g, const ast::CompressColumnConstraint& c) {
  if (!c.this_.has_value()) {
    write_keyword(g, "COMPRESS");
    return gen_ok();
  }
  return expr_detail::generate_keyword_and_value(g, "COMPRESS", *c.this_);
}

GenStatus generate_date_format_column_constraint(Generator& g, const ast::DateFormatColumnConstraint& c) {
  return expr_detail::generate_keyword_and_value(g, "FORMAT", c.this_);
}

GenStatus generate_path_column_constraint(Generator& g, const ast::PathColumnConstraint& c) {
  return expr_detail::generate_keyword_and_value(g, "PATH", c.this_);
}

GenStatus generate_case_specific_column_constraint(Generator& g, const ast::CaseSpecificColumnConstraint& c) {
  write_keyword(g, c.not_.has_value() ? "NOT CASESPECIFIC" : "CASESPECIFIC");
  return gen_ok();
}

// With neither side set nothing is written, not even a space.
GenStatus generate_in_out_column_constraint(Generator& g, const ast::InOutColumnConstraint& c) {
  if (c.input_.has_value() && c.output.has_value()) {
    write_keyword(g, "IN OUT");
  } else if (c.input_.has_value()) {
    write_keyword(g, "IN");
  } else if (c.output.has_value()) {
    write_keyword(g, "OUT");
  }
  return gen_ok();
}

// The column comes first and the watermark expression after AS, as in WATERMARK FOR ts AS ts.
GenStatus generate_watermark_column_constraint(Generator& g, const ast::WatermarkColumnConstraint& c) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "WATERMARK FOR", c.this_));
  write_keyword(g, " AS ");
  return generate_subexpression(g, c.expression);
}

// USING appears only with a non-empty list, so no empty parentheses are written. Policy p with
// columns a and b gives MASKING POLICY p USING (a, b).
GenStatus generate_masking_policy_column_constraint(Generator& g, const ast::MaskingPolicyColumnConstraint& c) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "MASKING POLICY", c.this_));
  if (c.expressions.empty()) return gen_ok();
  write_keyword(g, " USING");
  g.write(" (");
  VANTREL_TRY(generate_list(g, c.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_index_column_constraint(Generator& g, const ast::IndexColumnConstraint& c) {
  VANTREL_TRY(report_dropped(g, "the expression and granularity of an index constraint",
                             c.expression.has_value() || c.granularity.has_value()));
  // The kind is the only part ahead of INDEX, so it carries a trailing space, whereas the later
  // parts bring a leading one.
  if (c.kind.has_value()) {
    // The kind keeps the case it was written in.
    if (is_plain_identifier(*c.kind)) {
      g.write(*c.kind);
    } else {
      expr_detail::write_stored_word(g, *c.kind);
    }
    g.write(' ');
  }
  write_keyword(g, "INDEX");
  if (c.this_.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *c.this_));
  }
  if (c.index_type.has_value()) {
    write_keyword(g, " USING ");
    VANTREL_TRY(generate_subexpression(g, *c.index_type));
  }
  if (!c.expressions.empty()) {
    g.write(" (");
    VANTREL_TRY(generate_list(g, c.expressions));
    g.write(')');
  }
  // The options follow the column list and are separated by spaces, not commas.
  for (const Expression& option : c.options) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, option));
  }
  return gen_ok();
}

// Writes the column with its prefix in parentheses directly behind it: name and 10 give name(10).
GenStatus generate_column_prefix(Generator& g, const ast::ColumnPrefix& p) {
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, p.expression));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
