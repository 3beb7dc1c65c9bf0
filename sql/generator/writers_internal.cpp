/*
 * Writes SQL text for expression parts into a `Generator`, piece by piece and in reading order.
 * The call writers put down the name and opening parenthesis, then the arguments, then the closing
 * one. A `GenStatus` carries failure back to the caller, and text written before a failure stays
 * in the output. The text predicates at the end decide whether stored text goes out bare or as a
 * literal, and the literal helpers read or build `Literal` nodes.
 */
#include "sql/generator/writers_internal.h"

#include "sql/generator/calls.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

#include "sql/ast/generated/records_literals.h"

namespace varilex::expr_detail {

namespace {

// `first` belongs to the caller, so a separator is written only once some argument has gone out,
// and the caller can go on with the same list afterwards. For {null, b} it writes just b, with no
// leading comma.
GenStatus write_arguments(Generator& g, std::string_view name, std::initializer_list<const Expression*> args,
                          bool& first) {
  for (const Expression* a : args) {
    if (a == nullptr) continue;
    if (!first) g.write(", ");
    first = false;
    VANTREL_TRY(write_call_argument(g, name, *a));
  }
  return gen_ok();
}

}  // namespace

// Arguments {a, null, c} are reported, because c would land in second place; {a, null} is not,
// since nothing follows the gap. If the report returns no error, the call is still written,
// without the gap.
GenStatus generate_call(Generator& g, std::string_view name, std::initializer_list<const Expression*> args) {
  bool gap = false;
  for (const Expression* a : args) {
    if (a == nullptr) {
      gap = true;
    } else if (gap) {
      VANTREL_TRY(report_unsupported(
          g, std::string(name) + ": an absent optional argument moves the later ones to its position"));
      // One report covers the whole call, however many later arguments have moved.
      break;
    }
  }
  return generate_call_unchecked(g, name, args);
}

GenStatus generate_call_unchecked(Generator& g, std::string_view name,
                                  std::initializer_list<const Expression*> args) {
  write_keyword(g, name);
  g.write('(');
  bool first = true;
  VANTREL_TRY(write_arguments(g, name, args, first));
  g.write(')');
  return gen_ok();
}

GenStatus generate_call_with_list(Generator& g, std::string_view name, std::initializer_list<const Expression*> args,
                                  const std::vector<Expression>& rest) {
  write_keyword(g, name);
  g.write('(');
  bool first = true;
  VANTREL_TRY(write_arguments(g, name, args, first));
  // `first` carries over from the leading arguments: if all of those were null, the first item of
  // `rest` gets no comma.
  for (const Expression& e : rest) {
    if (!first) g.write(", ");
    first = false;
    VANTREL_TRY(write_call_argument(g, name, e));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_unit_call(Generator& g, std::string_view name, const Expression& a, const Expression& b,
                             const std::optional<std::string>& unit) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, a));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, b));
  if (unit.has_value()) {
    g.write(", ");
    write_stored_word(g, *unit);
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_call_with_text(Generator& g, std::string_view name, const Expression& arg,
                                  const std::optional<std::string>& text) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, arg));
  if (text.has_value()) {
    g.write(", ");
    write_string_literal(g, *text);
  }
  g.write(')');
  return gen_ok();
}

// The comma is unconditional, so the caller must already have written an argument before this one.
GenStatus write_optional_argument(Generator& g, const std::optional<Expression>& e) {
  if (!e.has_value()) return gen_ok();
  g.write(", ");
  return generate_subexpression(g, *e);
}

GenStatus generate_optional_parenthesized(Generator& g, const std::optional<Expression>& e) {
  if (!e.has_value()) return gen_ok();
  return generate_enclosed(g, "(", *e, ")");
}

GenStatus generate_filter_clause(Generator& g, const std::optional<Expression>& filter) {
  if (!filter.has_value()) return gen_ok();
  // The opening parenthesis is part of this text, so `generate_enclosed` gets an empty `open` and
  // adds only the condition and the closing one.
  write_keyword(g, " FILTER(WHERE ");
  return generate_enclosed(g, "", *filter, ")");
}

GenStatus generate_keyword_and_value(Generator& g, std::string_view keyword, const Expression& value) {
  write_keyword(g, keyword);
  g.write(' ');
  return generate_subexpression(g, value);
}

GenStatus generate_keyword_and_list(Generator& g, std::string_view keyword, std::span<const Expression> items) {
  write_keyword(g, keyword);
  g.write(" (");
  VANTREL_TRY(generate_list(g, items));
  g.write(')');
  return gen_ok();
}

GenStatus generate_enclosed(Generator& g, std::string_view open, const Expression& e, std::string_view close) {
  g.write(open);
  VANTREL_TRY(generate_subexpression(g, e));
  g.write(close);
  return gen_ok();
}

// A true `present` is what triggers the report; with false the generator is not touched.
GenStatus report_dropped(Generator& g, std::string_view what, bool present) {
  if (!present) return gen_ok();
  return report_unsupported(g, std::string(what) + " is not written");
}

// Cuts the text at each blank and asks `is_plain_identifier` about every piece: "ORDER BY" is
// tested as "ORDER" (0 to 5), then as "BY" from 6, where no further blank ends the loop. Two
// blanks in a row produce an empty piece, which is tested like the others.
bool is_keyword_phrase(std::string_view text) {
  for (std::size_t start = 0;;) {
    const std::size_t blank = text.find(' ', start);
    if (!is_plain_identifier(text.substr(start, blank == std::string_view::npos ? text.npos : blank - start)))
      return false;
    if (blank == std::string_view::npos) return true;
    start = blank + 1;
  }
}

void write_stored_word(Generator& g, std::string_view word) {
  if (is_keyword_phrase(word)) {
    write_keyword(g, word);
  } else {
    write_string_literal(g, word);
  }
}

void write_stored_name(Generator& g, std::string_view name) { write_name(g, name, !is_plain_identifier(name)); }

// The pointer leads into `e`, so it must not be used after `e` is destroyed or changed. Both the
// record type and the node kind have to say literal.
const std::string* string_literal_text(const Expression& e) {
  const auto* lit = e.get_if<ast::Literal>();
  if (lit == nullptr || !e.is(ExpressionKind::Literal)) return nullptr;
  const auto* s = lit->get_if<ast::Literal::String>();
  return s != nullptr ? &s->value : nullptr;
}

const std::string* number_literal_text(const Expression& e) {
  const auto* lit = e.get_if<ast::Literal>();
  if (lit == nullptr || !e.is(ExpressionKind::Literal)) return nullptr;
  const auto* n = lit->get_if<ast::Literal::Number>();
  return n != nullptr ? &n->value : nullptr;
}

Expression make_string_literal(std::string text) {
  return Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::String{std::move(text)}));
}

// The text is stored as given, with no check that it is a number; `is_plain_number` can test it
// beforehand.
Expression make_number_literal(std::string text) {
  return Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::Number{std::move(text)}));
}

// Strips at most one sign, so "-12" passes while "-", "+-1" and empty text fail. Length is not
// bounded: a text that passes may still overflow an integer type when converted.
bool is_plain_integer(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace varilex::expr_detail

namespace varilex::expr_detail {

// Splits at the first dot: "-.5" passes with "-" as its whole part, "1." fails on its empty
// fraction, and "1.2.3" fails because "2.3" is not all digits. Exponent forms such as "1e5" fail
// too.
bool is_plain_number(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return is_plain_integer(text);
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = text.substr(dot + 1);
  // `is_plain_integer` accepts a sign, so "1.-5" needs the extra tests. It must run first, as it
  // rules out an empty fraction before `fraction[0]` is read.
  if (!is_plain_integer(fraction) || fraction[0] == '-' || fraction[0] == '+') return false;
  return whole.empty() || whole == "-" || whole == "+" || is_plain_integer(whole);
}

}  // namespace varilex::expr_detail
