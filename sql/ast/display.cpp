/*
 * Turns nodes and names into short text by appending to the caller's string, so earlier content
 * stays in place. fmt_expression chooses a form by the node's kind, hands literals and names to
 * fmt_literal and fmt_identifier, and falls back on expression_debug for the rest.
 * render_identifier stands apart: it returns a string of its own and is the one that escapes
 * quotes.
 */
#include "sql/ast/display.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/node_ops.h"

namespace varilex::ast {

void fmt_identifier(const Identifier& id, std::string& out) {
  if (id.quoted) {
    out += '"';
    out += id.name;
    out += '"';
  } else {
    out += id.name;
  }
}

std::string render_identifier(const Identifier& id) {
  if (!id.quoted) return id.name;
  std::string out;
  out.reserve(id.name.size() + 2);
  out += '"';
  for (char c : id.name) {
    // A quote inside the name is written twice, so a"b becomes "a""b" and the inner quote does not
    // end the identifier early. The reserve counts only the outer pair.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void fmt_literal(const Literal& lit, std::string& out) {
  std::string_view text = literal_text(lit);
  auto wrap = [&](std::string_view before, std::string_view after) {
    out += before;
    out += text;
    out += after;
  };
  switch (lit.tag()) {
    case Literal::Tag::String: return wrap("'", "'");
    case Literal::Tag::Number: return wrap("", "");
    case Literal::Tag::HexString: return wrap("X'", "'");
    case Literal::Tag::HexNumber: return wrap("0x", "");
    case Literal::Tag::BitString: return wrap("B'", "'");
    case Literal::Tag::ByteString: return wrap("b'", "'");
    case Literal::Tag::NationalString: return wrap("N'", "'");
    case Literal::Tag::Date: return wrap("DATE '", "'");
    case Literal::Tag::Time: return wrap("TIME '", "'");
    case Literal::Tag::Timestamp: return wrap("TIMESTAMP '", "'");
    case Literal::Tag::Datetime: return wrap("DATETIME '", "'");
    case Literal::Tag::EscapeString: return wrap("E'", "'");
    case Literal::Tag::DollarString: return wrap("$$", "$$");
    case Literal::Tag::RawString: return wrap("r'", "'");
    case Literal::Tag::TripleQuotedString: {
      const auto* t = lit.get_if<Literal::TripleQuotedString>();
      // The delimiter is the stored quote character three times over, so x held with a single
      // quote gives '''x'''.
      std::string quotes(3, t ? t->value.second : '"');
      return wrap(quotes, quotes);
    }
  }
}

void fmt_expression(const Expression& e, std::string& out) {
  switch (e.kind()) {
    case ExpressionKind::Literal:
      return fmt_literal(e.as<Literal>(), out);
    case ExpressionKind::Boolean:
      out += e.as<BooleanLiteral>().value ? "TRUE" : "FALSE";
      return;
    case ExpressionKind::Null:
      out += "NULL";
      return;
    case ExpressionKind::Identifier:
      return fmt_identifier(e.as<Identifier>(), out);
    case ExpressionKind::Column: {
      const auto& c = e.as<Column>();
      // Each part follows its own quoted flag: a quoted T before a plain c gives "T".c.
      if (c.table) {
        fmt_identifier(*c.table, out);
        out += '.';
      }
      return fmt_identifier(c.name, out);
    }
    case ExpressionKind::Star:
      out += '*';
      return;
    case ExpressionKind::Select:
      out += "SELECT ...";
      return;
    default:
      // A kind without data comes out as its name twice, the second time in parentheses.
      out += expression_debug(e);
      return;
  }
}

std::string fmt_expression(const Expression& e) {
  std::string out;
  fmt_expression(e, out);
  return out;
}

}  // namespace varilex::ast
