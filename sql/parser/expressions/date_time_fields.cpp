// Date-part words: the fields of EXTRACT-like calls and the bare date-part
// arguments that become Vars.
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_intervals.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

using namespace expr_detail;

namespace {

using DTF = ast::DateTimeField;

// Matching is exact, so the caller must pass the word in upper case. Synonyms such as DOW and
// DAYOFWEEK share one tag, so the result no longer tells which was written.
std::optional<DTF::Tag> date_time_field_word(std::string_view w) {
  using Tag = DTF::Tag;
  static constexpr std::pair<std::string_view, Tag> kWords[] = {
      {"YEAR", Tag::Year},           {"MONTH", Tag::Month},
      {"DAY", Tag::Day},             {"HOUR", Tag::Hour},
      {"MINUTE", Tag::Minute},       {"SECOND", Tag::Second},
      {"MILLISECOND", Tag::Millisecond}, {"MICROSECOND", Tag::Microsecond},
      {"DOW", Tag::DayOfWeek},       {"DAYOFWEEK", Tag::DayOfWeek},
      {"DOY", Tag::DayOfYear},       {"DAYOFYEAR", Tag::DayOfYear},
      {"WEEK", Tag::Week},           {"QUARTER", Tag::Quarter},
      {"EPOCH", Tag::Epoch},         {"TIMEZONE", Tag::Timezone},
      {"TIMEZONE_HOUR", Tag::TimezoneHour}, {"TIMEZONE_MINUTE", Tag::TimezoneMinute},
      {"DATE", Tag::Date},           {"TIME", Tag::Time},
  };
  for (const auto& [word, tag] : kWords)
    if (word == w) return tag;
  return std::nullopt;
}

}  // namespace

// Reads one token of whatever kind as the field. An unknown word is not an error: it becomes
// Custom.
ParseResult<ast::DateTimeField> parse_date_time_field(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
  // The upper-case copy serves only the lookup; tok.text keeps the spelling as written for Custom.
  const std::string upper = ascii_upper(tok.text);
  auto tag = date_time_field_word(upper);
  if (!tag) return DTF(DTF::Custom{std::move(tok.text)});
  // The tag is tested first, so "(" is consumed after WEEK alone and left for the caller after any
  // other field. WEEK(MONDAY) gives WeekWithModifier, plain WEEK the simple tag.
  if (*tag == DTF::Tag::Week && p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(std::string modifier, expect_identifier(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return DTF(DTF::WeekWithModifier{std::move(modifier)});
  }
  return DTF(*tag);
}

Expression date_part_to_var(Expression e) {
  if (e.is(K::Function)) {
    auto& f = e.as<ast::Function>();
    // Recurses through nested calls: in f(g(month), day) only month becomes a Var.
    if (!f.args.empty()) f.args[0] = date_part_to_var(std::move(f.args[0]));
    return e;
  }
  return bare_name_to_var(std::move(e));
}

Expression bare_name_to_var(Expression e) {
  // A name with a comment kept around it becomes the word inside the wrapper.
  if (e.is(K::Annotated)) {
    Expression& inner = e.as<ast::Annotated>().this_;
    // The result goes back into the same slot, so the wrapper and its comments survive.
    inner = bare_name_to_var(std::move(inner));
    return e;
  }
  if (e.is(K::Identifier)) return Expression::make(K::Var, ast::Var{std::move(e.as<ast::Identifier>().name)});
  // A qualified name such as t.day stays a Column.
  if (e.is(K::Column) && !e.as<ast::Column>().table)
    return Expression::make(K::Var, ast::Var{std::move(e.as<ast::Column>().name.name)});
  return e;
}

}  // namespace varilex
