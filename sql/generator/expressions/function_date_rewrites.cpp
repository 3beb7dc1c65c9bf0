// Rewrites of date functions written as plain calls (DATEADD, DATEDIFF,
// DATE_TRUNC, DATE_PART, DATEPART, DATE_ADD, DATE_SUB and a few dialect
// names) into the spelling, argument order or operator of the target.
#include <cstdio>
#include <string>

#include "sql/ast/records.h"
#include "sql/generator/date_parts.h"
#include "sql/generator/expressions/function_rewrites.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;
using vantrel::ascii::iequals;

// Compares names without regard to case. An empty `b` means there is no second name, and the check
// for it keeps a call with an empty name from matching by accident.
bool named(const ast::Function& f, std::string_view a, std::string_view b = {}) {
  return iequals(f.name, a) || (!b.empty() && iequals(f.name, b));
}

// NAME(a, b, c) with the first argument written by `first`.
template <class First>
GenStatus write_unit_call(Generator& g, std::string_view name, const ast::Function& f, First first) {
  // Reads args[0] without a check, so callers test the argument count first. Only the first
  // argument goes through `first`, which lets one routine serve units written as keywords, as
  // strings or as plain expressions.
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(first(f.args[0]));
  for (std::size_t i = 1; i < f.args.size(); ++i) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, f.args[i]));
  }
  g.write(')');
  return gen_ok();
}

// EXTRACT(part FROM value): a string part stands bare in lower case while it
// is one word; anything else is written as an expression.
GenStatus write_extract_form(Generator& g, const ast::Function& f) {
  write_keyword(g, "EXTRACT");
  g.write('(');
  const auto* lit = f.args[0].get_if<ast::Literal>();
  const auto* text = lit != nullptr ? lit->get_if<ast::Literal::String>() : nullptr;
  // The literal 'YEAR' becomes EXTRACT(year FROM x), while a string of several words or a column
  // keeps its own form through generate_subexpression. Both arguments are read unchecked, so
  // callers make sure that there are exactly two.
  if (text != nullptr && is_word(text->value)) {
    g.write(vantrel::ascii::lower(text->value));
  } else {
    VANTREL_TRY(generate_subexpression(g, f.args[0]));
  }
  write_keyword(g, " FROM ");
  VANTREL_TRY(generate_subexpression(g, f.args[1]));
  g.write(')');
  return gen_ok();
}

// A DATE literal as a cast, any other value as it is.
GenStatus write_date_operand(Generator& g, const Expression& e) {
  // DATE '2024-01-05' comes out as CAST('2024-01-05' AS DATE). A node that is no literal leaves
  // `lit` null, which also leaves `date` null, so such values reach the plain path below.
  const auto* lit = e.get_if<ast::Literal>();
  if (const auto* date = lit != nullptr ? lit->get_if<ast::Literal::Date>() : nullptr) {
    g.write("CAST(");
    write_string_literal(g, date->value);
    g.write(" AS DATE)");
    return gen_ok();
  }
  return generate_subexpression(g, e);
}

// Pads to at least `width` characters and never cuts: 7 at width 2 gives "07", 12345 at width 4
// stays "12345". The buffer holds the longest 64-bit value with its sign, and snprintf bounds the
// write.
std::string zero_padded(std::int64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  return buffer;
}

// Turns DATETYPE(y, m, d) into a date in one of two ways. Three number literals fold into one
// constant, so 2024, 3, 5 gives DATE('2024-03-05'). Otherwise the string is put together at run
// time, as CAST(CONCAT(y, '-', m, '-', d) AS DATE).
GenStatus write_dremio_datetype(Generator& g, const ast::Function& f) {
  const auto y = number_literal_value(f.args[0]);
  const auto m = number_literal_value(f.args[1]);
  const auto d = number_literal_value(f.args[2]);
  // All three values must be known here; a single column or expression among them sends the whole
  // call to the CONCAT form.
  if (y.has_value() && m.has_value() && d.has_value()) {
    write_keyword(g, "DATE");
    g.write("('");
    g.write(zero_padded(*y, 4));
    g.write('-');
    g.write(zero_padded(*m, 2));
    g.write('-');
    g.write(zero_padded(*d, 2));
    g.write("')");
    return gen_ok();
  }
  write_keyword(g, "CAST");
  g.write('(');
  write_keyword(g, "CONCAT");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.args[0]));
  g.write(", '-', ");
  VANTREL_TRY(generate_subexpression(g, f.args[1]));
  g.write(", '-', ");
  VANTREL_TRY(generate_subexpression(g, f.args[2]));
  g.write(") ");
  write_keyword(g, "AS");
  g.write(' ');
  write_keyword(g, "DATE");
  g.write(')');
  return gen_ok();
}

}  // namespace

// Tries to write `f` in the target's form and tells the caller through `applied` whether it did.
// The flag starts as true and each matching branch returns from inside the switch, so only calls
// that match nothing reach the reset at the end. A new branch must finish its tests before it
// writes, because the caller takes a false flag to mean that the output is untouched.
GenStatus write_date_function_rewrite(Generator& g, const ast::Function& f, bool& applied) {
  applied = true;
  const auto n = f.args.size();
  const auto keyword_unit = [&g](const Expression& a) { return generate_unit_keyword_argument(g, a); };
  const auto string_unit = [&g](const Expression& a) { return generate_unit_string_argument(g, a); };
  switch (g.dialect()) {
    case D::Redshift:
      // Redshift gets the unit of DATEADD and DATEDIFF as a keyword but that of DATE_TRUNC as a
      // string, hence the two different writers.
      if (n == 3 && named(f, "DATEADD", "DATE_ADD")) return write_unit_call(g, "DATEADD", f, keyword_unit);
      if (n == 3 && named(f, "DATEDIFF", "DATE_DIFF")) return write_unit_call(g, "DATEDIFF", f, keyword_unit);
      if (n == 2 && named(f, "DATE_TRUNC")) return write_unit_call(g, "DATE_TRUNC", f, string_unit);
      if (n == 2 && named(f, "DATE_PART", "DATEPART")) return write_extract_form(g, f);
      break;
    case D::PostgreSQL:
      if (n == 2 && named(f, "DATE_PART", "DATEPART")) return write_extract_form(g, f);
      // DATE_ADD(d, INTERVAL ...) becomes d + INTERVAL ..., and DATE_SUB uses the minus sign. A
      // second argument that is no interval node fails the test, and the call is left to the
      // caller.
      if (n == 2 && f.args[1].is(K::Interval) && named(f, "DATE_ADD", "DATE_SUB")) {
        VANTREL_TRY(generate_subexpression(g, f.args[0]));
        g.write(named(f, "DATE_ADD") ? " + " : " - ");
        return generate_subexpression(g, f.args[1]);
      }
      break;
    case D::ClickHouse:
      if (n == 1 && named(f, "toStartOfDay")) {
        // ClickHouse treats function names such as dateTrunc as case-sensitive, so the mixed-case
        // spelling is written directly and not as a keyword.
        g.write("dateTrunc('DAY', ");
        VANTREL_TRY(generate_subexpression(g, f.args[0]));
        g.write(')');
        return gen_ok();
      }
      if (n == 2 && named(f, "DATE_TRUNC")) {
        g.write("dateTrunc(");
        VANTREL_TRY(generate_subexpression(g, f.args[0]));
        g.write(", ");
        VANTREL_TRY(generate_subexpression(g, f.args[1]));
        g.write(')');
        return gen_ok();
      }
      break;
    case D::TSQL:
    case D::Fabric:
      if (n == 2 && named(f, "DATEPART", "DATE_PART")) {
        // A unit that can be read as text is parsed and handed to the T-SQL date part writer. Any
        // other first argument, for instance a column, stays an ordinary argument of DATEPART.
        if (auto t = unit_text(f.args[0])) return generate_tsql_datepart(g, parse_date_part_name(*t), f.args[1]);
        return write_unit_call(g, "DATEPART", f, [&g](const Expression& a) { return generate_subexpression(g, a); });
      }
      if (n == 2 && named(f, "DATETRUNC", "DATE_TRUNC")) {
        if (auto t = unit_text(f.args[0])) return generate_tsql_datetrunc(g, parse_date_unit_name(*t), f.args[1]);
        return write_unit_call(g, "DATETRUNC", f, [&g](const Expression& a) { return generate_subexpression(g, a); });
      }
      break;
    case D::Dremio:
      if (n == 2 && named(f, "DATE_PART", "DATEPART")) {
        // Not shared with write_extract_form: the part is written as a plain expression here, and
        // a DATE literal as the value has to become a cast.
        write_keyword(g, "EXTRACT");
        g.write('(');
        VANTREL_TRY(generate_subexpression(g, f.args[0]));
        write_keyword(g, " FROM ");
        VANTREL_TRY(write_date_operand(g, f.args[1]));
        g.write(')');
        return gen_ok();
      }
      // Written without parentheses, although the source form is a call with no arguments.
      if (n == 0 && named(f, "CURRENT_DATE_UTC")) {
        write_keyword(g, "CURRENT_DATE_UTC");
        return gen_ok();
      }
      if (n == 3 && named(f, "DATETYPE")) return write_dremio_datetype(g, f);
      break;
    case D::Trino:
    case D::Presto:
      if (n == 3 && named(f, "DATE_ADD")) {
        write_keyword(g, "DATE_ADD");
        g.write('(');
        VANTREL_TRY(generate_subexpression(g, f.args[0]));
        g.write(", ");
        // The amount of Trino's DATE_ADD is a BIGINT, so one not known to be an integer is cast:
        // DATE_ADD('day', x, d) becomes DATE_ADD('day', CAST(x AS BIGINT), d).
        if (is_integer_expression(f.args[1])) {
          VANTREL_TRY(generate_subexpression(g, f.args[1]));
        } else {
          write_keyword(g, "CAST");
          g.write('(');
          VANTREL_TRY(generate_subexpression(g, f.args[1]));
          g.write(' ');
          write_keyword(g, "AS");
          g.write(' ');
          write_keyword(g, "BIGINT");
          g.write(')');
        }
        g.write(", ");
        VANTREL_TRY(generate_subexpression(g, f.args[2]));
        g.write(')');
        return gen_ok();
      }
      break;
    default:
      break;
  }
  // Nothing has been written on the way here, so the caller can still write the call in its usual
  // form.
  applied = false;
  return gen_ok();
}

}  // namespace varilex
