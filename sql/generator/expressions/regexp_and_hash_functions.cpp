// Regular-expression functions (the REGEXP family and the case-insensitive
// match per target), STANDARD_HASH, FORMAT of numbers, SUBSTRING_INDEX and
// XML options.
#include <string>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using D = DialectType;
using expr_detail::generate_call;
using expr_detail::opt;
using expr_detail::report_dropped;

// The pattern of a ClickHouse match() with the case folding inside it.
GenStatus write_case_insensitive_pattern(Generator& g, const Expression& pattern) {
  // A literal pattern takes the inline flag into its own text, so 'ab' becomes '(?i)ab' and the
  // query needs no extra call.
  if (const std::string* text = expr_detail::string_literal_text(pattern))
    return generate_subexpression(g, expr_detail::make_string_literal("(?i)" + *text));
  // A pattern that is not a literal is unknown until the query runs, so the flag is joined on by
  // the query itself: concat('(?i)', p).
  g.write("concat('(?i)', ");
  VANTREL_TRY(generate_subexpression(g, pattern));
  g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus generate_regexp_ilike(Generator& g, const ast::RegexpILike& r) {
  // The operator and match() forms below have no place for separate flags, so they are used just
  // when the node carries none.
  const bool flag = r.flag.has_value();
  if (!flag && (g.targets(D::PostgreSQL) || g.targets(D::Redshift))) {
    VANTREL_TRY(generate_subexpression(g, r.this_));
    // The ~* operator is the case-insensitive regular-expression match, so the pattern needs no
    // change.
    g.write(" ~* ");
    return generate_subexpression(g, r.expression);
  }
  if (!flag && g.targets(D::ClickHouse)) {
    // ClickHouse function names are case-sensitive.
    g.write("match(");
    VANTREL_TRY(generate_subexpression(g, r.this_));
    g.write(", ");
    VANTREL_TRY(write_case_insensitive_pattern(g, r.expression));
    g.write(')');
    return gen_ok();
  }
  if (g.targets(D::Snowflake)) {
    write_keyword(g, "REGEXP_LIKE");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, r.this_));
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, r.expression));
    g.write(", ");
    // The third argument of REGEXP_LIKE holds the match parameters, where 'i' asks for
    // case-insensitive matching. Flags held by the node are written in its place, not added to it.
    if (flag) {
      VANTREL_TRY(generate_subexpression(g, *r.flag));
    } else {
      g.write("'i'");
    }
    g.write(')');
    return gen_ok();
  }
  // The fallback is infix, x REGEXP_ILIKE p, with a flag after a comma.
  VANTREL_TRY(generate_subexpression(g, r.this_));
  write_keyword(g, " REGEXP_ILIKE ");
  VANTREL_TRY(generate_subexpression(g, r.expression));
  if (flag) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *r.flag));
  }
  return gen_ok();
}

GenStatus generate_regexp_count(Generator& g, const ast::RegexpCount& r) {
  // The arguments are positional, so this order matters: subject, pattern, position, then
  // parameters.
  return generate_call(g, "REGEXP_COUNT", {&r.this_, &r.expression, opt(r.position), opt(r.parameters)});
}

GenStatus generate_regexp_instr(Generator& g, const ast::RegexpInstr& r) {
  // Occurrence and option stand between the position and the parameters, and the group comes last.
  // Swapping two of them would still give a readable call, but with another meaning.
  return generate_call(g, "REGEXP_INSTR", {&r.this_, &r.expression, opt(r.position), opt(r.occurrence),
                                           opt(r.option), opt(r.parameters), opt(r.group)});
}

GenStatus generate_regexp_split(Generator& g, const ast::RegexpSplit& r) {
  return generate_call(g, "REGEXP_SPLIT", {&r.this_, &r.expression, opt(r.limit)});
}

GenStatus generate_regexp_full_match(Generator& g, const ast::RegexpFullMatch& r) {
  // The condition is the last argument, so the report concerns just a node that has options. It
  // comes before the call, and a failure there means no call text is written.
  VANTREL_TRY(report_dropped(g, "the options of REGEXP_FULL_MATCH", !r.options.empty()));
  return generate_call(g, "REGEXP_FULL_MATCH", {&r.this_, &r.expression});
}

GenStatus generate_regexp_extract_all(Generator& g, const ast::RegexpExtractAll& r) {
  // Any one of the three triggers the single report. The group is not among them, as the call
  // below still passes it.
  VANTREL_TRY(report_dropped(g, "the parameters, position and occurrence of REGEXP_EXTRACT_ALL",
                             r.parameters.has_value() || r.position.has_value() || r.occurrence.has_value()));
  return generate_call(g, "REGEXP_EXTRACT_ALL", {&r.this_, &r.expression, opt(r.group)});
}

GenStatus generate_standard_hash(Generator& g, const ast::StandardHash& f) {
  return generate_call(g, "STANDARD_HASH", {&f.this_, opt(f.expression)});
}

GenStatus generate_number_to_str(Generator& g, const ast::NumberToStr& f) {
  write_keyword(g, "FORMAT");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  // The format is held as plain text and not as an expression, so it goes through the literal
  // writer, which supplies the quotes: FORMAT(x, 'N2').
  write_string_literal(g, f.format);
  if (f.culture.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.culture));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_substring_index(Generator& g, const ast::SubstringIndex& f) {
  // The delimiter comes before the count, as in SUBSTRING_INDEX(s, '.', 2).
  return generate_call(g, "SUBSTRING_INDEX", {&f.this_, opt(f.delimiter), opt(f.count)});
}

GenStatus generate_xml_key_value_option(Generator& g, const ast::XMLKeyValueOption& o) {
  VANTREL_TRY(generate_subexpression(g, o.this_));
  // The value is optional, so an option can be a name alone or a name with a bracketed value.
  return expr_detail::generate_optional_parenthesized(g, o.expression);
}

}  // namespace varilex
