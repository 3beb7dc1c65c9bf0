// Writers of the kinds described in sql/ast/nodes/intervals.toml.
#include <string>

#include "sql/ast/records.h"
#include "sql/generator/date_parts.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

// Writes an interval from its value and its unit. Where the target's settings put the unit inside
// the string, a string value and a simple unit are joined into one literal; otherwise the value
// goes through its own writer and the unit specification follows outside it. The table of names is
// indexed by the unit's enum value, so its order must match that enum.
constexpr const char* kUnitNames[] = {"YEAR",   "QUARTER", "MONTH",       "WEEK",        "DAY",       "HOUR",
                                      "MINUTE", "SECOND",  "MILLISECOND", "MICROSECOND", "NANOSECOND"};

bool is_arithmetic(const Expression& e) {
  switch (e.kind()) {
    case ExpressionKind::Add:
    case ExpressionKind::Sub:
    case ExpressionKind::Mul:
    case ExpressionKind::Div:
    case ExpressionKind::Mod:
    case ExpressionKind::BitwiseAnd:
    case ExpressionKind::BitwiseOr:
    case ExpressionKind::BitwiseXor:
      return true;
    default:
      return false;
  }
}

}  // namespace

GenStatus generate_interval(Generator& g, const ast::Interval& iv) {
  using S = ast::IntervalUnitSpec;
  const auto* simple = iv.unit.has_value() ? iv.unit->get_if<S::Simple>() : nullptr;
  const auto* lit = iv.this_.has_value() ? iv.this_->get_if<ast::Literal>() : nullptr;
  const auto* text = lit != nullptr ? lit->get_if<ast::Literal::String>() : nullptr;
  // Value '5' with unit DAY gives INTERVAL '5 DAY', or '5 DAYS' when both the node and the
  // settings ask for the plural.
  if (g.config().interval_unit_in_string && simple != nullptr && text != nullptr) {
    // One string holds value and unit: it goes through the string writer.
    std::string body = text->value;
    body += ' ';
    body += kUnitNames[static_cast<std::size_t>(simple->unit)];
    if (simple->use_plural && g.config().plural_interval_units) body += 'S';
    write_keyword(g, "INTERVAL");
    g.write(' ');
    write_string_literal(g, body);
    return gen_ok();
  }
  // Oracle takes a span after a computed value without the INTERVAL word, as in (a - b) DAY TO
  // SECOND; a literal value keeps the word.
  const bool oracle_span = g.targets(DialectType::Oracle) && iv.unit.has_value() &&
                           iv.unit->tag() == S::Tag::ExprSpan && !(iv.this_.has_value() && lit != nullptr);
  if (!oracle_span) {
    write_keyword(g, "INTERVAL");
    if (iv.this_.has_value()) g.write(' ');
  }
  if (iv.this_.has_value()) {
    // With a unit behind it, a + b is written (a + b), so that the unit applies to the whole sum.
    const bool parens = iv.unit.has_value() && is_arithmetic(*iv.this_);
    if (parens) g.write('(');
    VANTREL_TRY(generate_subexpression(g, *iv.this_));
    if (parens) g.write(')');
  }
  if (iv.unit.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_interval_unit_spec(g, *iv.unit));
  }
  return gen_ok();
}

}  // namespace varilex
