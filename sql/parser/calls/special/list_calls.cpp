// Calls read with list readers of their own: RANGE_N, NVL2, IFNULL, STRUCT,
// FLATTEN, the XML functions, TRANSFORM, ARRAY_INTERSECT and
// CURRENT_SCHEMAS.
#include <string>
#include <utility>

#include "sql/parser/calls/special/special_internal.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"

#include "sql/ast/records.h"

namespace varilex::special_detail {

namespace {

// XMLELEMENT([NAME] name | EVALNAME expr [, content ...]) up to ")"; nothing
// (nothing consumed) when no element name starts here.
ParseResult<std::optional<Expression>> read_xmlelement_arguments(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  ast::XMLElement x;
  bool named = false;
  if (check_word(p, Word::Evalname)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(x.this_, read_bitwise_operand(p));
    x.evalname = boolean_node(true);
    named = true;
  } else {
    if (check_word(p, Word::Name) && p.peek(1) && p.peek(1)->token_type != T::Comma &&
        p.peek(1)->token_type != T::RParen)
      ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Out name, take_identifier(p));
    if (name) {
      x.this_ = std::move(*name);
      named = true;
    }
  }
  if (!named) {
    // A NAME keyword without a name is an error, not an empty element.
    if (p.cursor != start) return vantrel::make_err(expected_identifier_error(p));
    return Out{};
  }
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(x.expressions, parse_function_arguments(p));
  }
  return Out{Expression::make(K::XMLElement, std::move(x))};
}

}  // namespace

ParseResult<Expression> parse_range_n(Parser& p, const CallName&) {
  ast::RangeN r;
  VANTREL_ASSIGN_OR_RETURN(r.this_, read_bitwise_operand(p));
  VANTREL_TRY(expect_kind(p, T::Between));
  while (!p.check(T::RParen) && !p.check(T::Each)) {
    VANTREL_ASSIGN_OR_RETURN(Expression range, read_operand(p));
    r.expressions.push_back(std::move(range));
    if (!p.eat(T::Comma)) break;
  }
  if (p.eat(T::Each)) {
    VANTREL_ASSIGN_OR_RETURN(Expression each, read_operand(p));
    r.each = std::move(each);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::RangeN, std::move(r));
}

ParseResult<Expression> parse_nvl2(Parser& p, const CallName& n) {
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  // Nvl2 holds exactly three operands; any other count stays a plain call so
  // that no argument is lost.
  if (args.size() != 3) return plain_function_node(n.written, std::move(args));
  ast::Nvl2Func f;
  f.this_ = std::move(args[0]);
  f.true_value = std::move(args[1]);
  f.false_value = std::move(args[2]);
  return Expression::make(K::Nvl2, std::move(f));
}

ParseResult<Expression> parse_ifnull(Parser& p, const CallName& n) {
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (args.size() < 2) return plain_function_node(n.written, std::move(args));
  ast::VarArgFunc f;
  f.expressions = std::move(args);
  f.original_name = p.is(DialectType::ClickHouse) ? std::string(n.written) : std::string("IFNULL");
  return Expression::make(K::Coalesce, std::move(f));
}

ParseResult<Expression> parse_struct_call(Parser& p, const CallName& n) {
  std::vector<Expression> members;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(members, parse_struct_field_list(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return plain_function_node(n.written, std::move(members));
}

ParseResult<Expression> parse_flatten(Parser& p, const CallName& n) {
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, read_call_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return plain_function_node(n.written, std::move(args));
}

ParseResult<Expression> parse_xmltable(Parser& p, const CallName&) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> table, parse_xmltable_args(p));
  if (!table) return vantrel::make_err(make_parse_error(p, "Failed to parse XMLTABLE"));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return std::move(*table);
}

ParseResult<Expression> parse_xmlelement(Parser& p, const CallName& n) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> element, read_xmlelement_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (element) return std::move(*element);
  return plain_function_node(n.written, {});
}

ParseResult<Expression> parse_xmlcomment(Parser& p, const CallName&) {
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_function_arguments(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return plain_function_node("XMLCOMMENT", std::move(args));
}

ParseResult<Expression> parse_xmlattributes(Parser& p, const CallName&) {
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    do {
      VANTREL_ASSIGN_OR_RETURN(Expression arg, read_operand(p));
      if (p.eat(T::As)) {
        ast::Alias a;
        VANTREL_ASSIGN_OR_RETURN(a.alias, parse_identifier(p));
        a.this_ = std::move(arg);
        arg = Expression::make(K::Alias, std::move(a));
      }
      args.push_back(std::move(arg));
    } while (p.eat(T::Comma));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return plain_function_node("XMLATTRIBUTES", std::move(args));
}

namespace {

// ROW FORMAT ... at the cursor; nothing (nothing consumed) without it.
ParseResult<std::optional<Expression>> read_row_format(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.check(T::Row) || !p.check_next(T::Format)) return Out{};
  p.cursor += 2;
  VANTREL_ASSIGN_OR_RETURN(Expression format, parse_row_format(p));
  return Out{std::move(format)};
}

}  // namespace

ParseResult<Expression> parse_transform(Parser& p, const CallName& n) {
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_transform_arguments(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::QueryTransform q;
  VANTREL_ASSIGN_OR_RETURN(q.row_format_before, read_row_format(p));
  if (match_word(p, Word::Recordwriter)) {
    VANTREL_ASSIGN_OR_RETURN(Expression writer, read_operand(p));
    q.record_writer = std::move(writer);
  }
  if (!p.eat(T::Using)) {
    // A plain call has no place for a row format or a record writer.
    if (q.row_format_before || q.record_writer)
      return vantrel::make_err(unsupported_syntax_error(p, "TRANSFORM with ROW FORMAT or RECORDWRITER but without USING"));
    return plain_function_node(n.written, std::move(args), n.quoted);
  }
  q.expressions = std::move(args);
  VANTREL_ASSIGN_OR_RETURN(Expression script, read_operand(p));
  q.command_script = std::move(script);
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(q.schema, parse_column_def_list(p, std::nullopt));
  }
  VANTREL_ASSIGN_OR_RETURN(q.row_format_after, read_row_format(p));
  if (match_word(p, Word::Recordreader)) {
    VANTREL_ASSIGN_OR_RETURN(Expression reader, read_operand(p));
    q.record_reader = std::move(reader);
  }
  return Expression::make(K::QueryTransform, std::move(q));
}

ParseResult<Expression> parse_array_intersect(Parser& p, const CallName& n) {
  ast::VarArgFunc f;
  do {
    VANTREL_ASSIGN_OR_RETURN(Expression arg, read_operand(p));
    f.expressions.push_back(std::move(arg));
  } while (p.eat(T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  f.original_name = std::string(n.written);
  return Expression::make(K::ArrayIntersect, std::move(f));
}

ParseResult<Expression> parse_current_schemas(Parser& p, const CallName&) {
  ast::CurrentSchemas c;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(Expression arg, read_operand(p));
    c.this_ = std::move(arg);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::CurrentSchemas, std::move(c));
}

}  // namespace varilex::special_detail
