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
ParseResult<std::optional<Expression>> read_xmlelement_arguments(Parser& p, CallComments& comments) {
  using Out = std::optional<Expression>;
  // The start is kept to tell two empty results apart further down: no name with nothing consumed,
  // and a NAME keyword consumed with no name after it.
  const std::size_t start = p.cursor;
  ast::XMLElement x;
  bool named = false;
  if (check_word(p, Word::Evalname)) {
    ++p.cursor;
    comments.separator(p);
    VANTREL_ASSIGN_OR_RETURN(x.this_, read_bitwise_operand(p, comments));
    x.evalname = boolean_node(true);
    named = true;
  } else {
    // NAME counts as the keyword only when something that can be the element name follows it. In
    // XMLELEMENT(NAME foo) it is skipped and foo is the name, while in XMLELEMENT(name, x) and
    // XMLELEMENT(name) the comma or ")" after it makes name itself the element name. Without this
    // look ahead an element called name could not be read.
    if (check_word(p, Word::Name) && p.peek(1) && p.peek(1)->token_type != T::Comma &&
        p.peek(1)->token_type != T::RParen) {
      ++p.cursor;
      comments.separator(p);
    }
    VANTREL_ASSIGN_OR_RETURN(Out name, take_identifier(p));
    if (name) {
      // The element name is written bare.
      if (name->is(K::Identifier)) name->as<ast::Identifier>().trailing_comments.clear();
      comments.separator(p);
      x.this_ = std::move(*name);
      named = true;
    }
  }
  if (!named) {
    // A NAME keyword without a name is an error, not an empty element.
    if (p.cursor != start) return vantrel::make_err(expected_identifier_error(p));
    return Out{};
  }
  // The start is taken after the comma because eat has already collected the comments of that
  // first comma; commas_from then adds those between the content items.
  if (comments.eat(p, T::Comma)) {
    const std::size_t content_start = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(x.expressions, parse_function_arguments(p));
    comments.commas_from(p, content_start);
  }
  return Out{Expression::make(K::XMLElement, std::move(x))};
}

}  // namespace

// The tested value is read with the bitwise reader so that BETWEEN is left for the expect that
// follows; a full expression read could take BETWEEN as an operator of its own.
ParseResult<Expression> parse_range_n(Parser& p, const CallName&) {
  CallComments comments(p);
  ast::RangeN r;
  VANTREL_ASSIGN_OR_RETURN(r.this_, read_bitwise_operand(p, comments));
  VANTREL_TRY(comments.expect(p, T::Between));
  // The test runs again after each comma, so the list of ranges may be empty and a comma may stand
  // right before EACH or ")".
  while (!p.check(T::RParen) && !p.check(T::Each)) {
    VANTREL_ASSIGN_OR_RETURN(Expression range, read_operand(p, comments));
    r.expressions.push_back(std::move(range));
    if (!comments.eat(p, T::Comma)) break;
  }
  if (comments.eat(p, T::Each)) {
    VANTREL_ASSIGN_OR_RETURN(Expression each, read_operand(p, comments));
    r.each = std::move(each);
  }
  // The closing parenthesis goes through the plain expect_kind, not comments.expect, which would
  // also collect the comments written after ")". Those are left to with_name_comments and the
  // caller.
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(Expression::make(K::RangeN, std::move(r)));
}

// The arguments are read before the count is known, so one path serves both outcomes: NVL2(a, b,
// c) fills the three fields in written order, and NVL2(a, b) goes back out as a plain call under
// the name as written.
ParseResult<Expression> parse_nvl2(Parser& p, const CallName& n) {
  CallComments comments(p);
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
  // This has to follow the argument read, since it looks at the commas between the start and where
  // the cursor stands now.
  comments.commas_from(p, start);
  VANTREL_TRY(expect_kind(p, T::RParen));
  // Nvl2 holds exactly three operands; any other count stays a plain call so
  // that no argument is lost.
  if (args.size() != 3) return comments.after(plain_function_node(n.written, std::move(args)));
  ast::Nvl2Func f;
  f.this_ = std::move(args[0]);
  f.true_value = std::move(args[1]);
  f.false_value = std::move(args[2]);
  return comments.after(Expression::make(K::Nvl2, std::move(f)));
}

// Two or more arguments become a Coalesce that holds the whole list, so IFNULL(a, b, c) keeps all
// three. With fewer than two the call stays a plain one under its written name.
ParseResult<Expression> parse_ifnull(Parser& p, const CallName& n) {
  CallComments comments(p);
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
  comments.commas_from(p, start);
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (args.size() < 2) return comments.after(plain_function_node(n.written, std::move(args)));
  ast::VarArgFunc f;
  f.expressions = std::move(args);
  // ClickHouse keeps the spelling of the source, so ifNull(a, b) remembers ifNull there; in the
  // other dialects the remembered name is IFNULL whatever was typed.
  f.original_name = p.is(DialectType::ClickHouse) ? std::string(n.written) : std::string("IFNULL");
  return comments.after(Expression::make(K::Coalesce, std::move(f)));
}

namespace {

// Comma-separated "operand [AS name]" members up to ")" (not read), with
// their comments taken: the member keeps none, and an aliased one is written
// without its column's. `alias` reads the name after AS (or, with
// `bare_names`, a name right after the operand) and builds the member
// around the operand.
template <class Alias>
ParseResult<std::vector<Expression>> read_as_members(Parser& p, CallComments& comments, Alias&& alias,
                                                     bool bare_names = false) {
  std::vector<Expression> members;
  // The loop below reads an operand before it tests anything, so an empty list has to be answered
  // here.
  if (p.check(T::RParen)) return members;
  do {
    VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p, comments));
    // A bare name is only looked at, not consumed, because the alias callback reads it. When it is
    // found, the test for AS is skipped.
    const bool named = bare_names && (p.check(T::Identifier) || p.check(T::QuotedIdentifier) || p.check(T::Var));
    if (named || comments.eat(p, T::As)) {
      // The column's comments have to be taken before the operand is moved into the alias, where
      // it can no longer be reached as a column.
      comments.take_column_comments(value);
      VANTREL_ASSIGN_OR_RETURN(value, alias(p, std::move(value)));
      comments.separator(p);
    }
    members.push_back(std::move(value));
  } while (comments.eat(p, T::Comma));
  return members;
}

}  // namespace

// STRUCT(1 AS a, b) gives two members, an alias a around 1 and the plain operand b, and the call
// keeps its written name. Bare names stay off, so a field name needs AS.
ParseResult<Expression> parse_struct_call(Parser& p, const CallName& n) {
  CallComments comments(p);
  // As parse_struct_field_list, with the comments taken.
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> members,
                           read_as_members(p, comments, [](Parser& q, Expression value) -> ParseResult<Expression> {
                             // A quoted field name stays quoted (`my col`).
                             const bool quoted = q.check(T::QuotedIdentifier);
                             // The reader returns only the text of the name, so whether it was
                             // quoted had to be noted while the token was still current.
                             VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(q));
                             ast::Identifier field = bare_identifier(std::move(name));
                             field.quoted = quoted;
                             return plain_alias(std::move(value), std::move(field));
                           }));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(plain_function_node(n.written, std::move(members)));
}

// The list reader keeps the comments of the arguments itself.
ParseResult<Expression> parse_flatten(Parser& p, const CallName& n) {
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, read_call_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return plain_function_node(n.written, std::move(args));
}

ParseResult<Expression> parse_xmltable(Parser& p, const CallName&) { return parse_xmltable_call(p, false); }

// The ")" is required before the two outcomes are told apart. When no element name was found
// nothing has been consumed, so only XMLELEMENT() gets past that point and becomes a plain call
// without arguments; other input fails at the parenthesis.
ParseResult<Expression> parse_xmlelement(Parser& p, const CallName& n) {
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> element, read_xmlelement_arguments(p, comments));
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (element) return comments.after(std::move(*element));
  return comments.after(plain_function_node(n.written, {}));
}

ParseResult<Expression> parse_xmlcomment(Parser& p, const CallName&) {
  CallComments comments(p);
  // This helper also consumes the ")", so no expect_kind may follow it here.
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, comments.arguments(p));
  return comments.after(plain_function_node("XMLCOMMENT", std::move(args)));
}

// The alias keeps the whole identifier read after the value, not just its text as STRUCT does. In
// Oracle, XMLATTRIBUTES(a x) and XMLATTRIBUTES(a AS x) give the same member. The call name is set
// in capitals, whatever the source used.
ParseResult<Expression> parse_xmlattributes(Parser& p, const CallName&) {
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args,
                           read_as_members(p, comments, [](Parser& q, Expression value) -> ParseResult<Expression> {
                             ast::Alias a;
                             VANTREL_ASSIGN_OR_RETURN(a.alias, parse_identifier(q));
                             // The attribute name is written bare.
                             a.alias.trailing_comments.clear();
                             a.this_ = std::move(value);
                             return Expression::make(K::Alias, std::move(a));
                           },
                           // Oracle: value [AS] name.
                           p.is(DialectType::Oracle)));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(plain_function_node("XMLATTRIBUTES", std::move(args)));
}

namespace {

// ROW FORMAT ... at the cursor; nothing (nothing consumed) without it.
ParseResult<std::optional<Expression>> read_row_format(Parser& p) {
  using Out = std::optional<Expression>;
  // Both tokens are checked before the cursor moves, so a ROW that is not followed by FORMAT stays
  // unread for whoever comes next.
  if (!p.check(T::Row) || !p.check_next(T::Format)) return Out{};
  p.cursor += 2;
  VANTREL_ASSIGN_OR_RETURN(Expression format, parse_row_format(p));
  return Out{std::move(format)};
}

}  // namespace

// The clauses have a fixed order: arguments, ROW FORMAT, RECORDWRITER, USING with the script, AS
// with columns, a second ROW FORMAT, RECORDREADER. USING decides the result: with it the call is a
// QueryTransform, without it an ordinary function such as the array TRANSFORM with a lambda.
ParseResult<Expression> parse_transform(Parser& p, const CallName& n) {
  CallComments comments(p);
  const std::size_t start = p.cursor;
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_transform_arguments(p));
  }
  comments.commas_from(p, start);
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::QueryTransform q;
  // This is read before it is known whether USING follows, so by the time the call turns out to be
  // a plain one the clause is already consumed and can only be reported.
  VANTREL_ASSIGN_OR_RETURN(q.row_format_before, read_row_format(p));
  if (match_word(p, Word::Recordwriter)) {
    VANTREL_ASSIGN_OR_RETURN(Expression writer, read_operand(p));
    q.record_writer = std::move(writer);
  }
  if (!p.eat(T::Using)) {
    // A plain call has no place for a row format or a record writer.
    if (q.row_format_before || q.record_writer)
      return vantrel::make_err(unsupported_syntax_error(p, "TRANSFORM with ROW FORMAT or RECORDWRITER but without USING"));
    // The quoted flag is passed along so that a function name written in quotes stays quoted.
    return comments.after(plain_function_node(n.written, std::move(args), n.quoted));
  }
  q.expressions = std::move(args);
  // Operands after the ")" are read without the comment collector, so they keep their own
  // comments; the collector holds only those from the argument list.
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
  return comments.after(Expression::make(K::QueryTransform, std::move(q)));
}

// At least one operand is required, since the loop reads before it looks for a comma. The written
// name is stored with the node, so the source spelling is not lost.
ParseResult<Expression> parse_array_intersect(Parser& p, const CallName& n) {
  CallComments comments(p);
  ast::VarArgFunc f;
  do {
    VANTREL_ASSIGN_OR_RETURN(Expression arg, read_operand(p, comments));
    f.expressions.push_back(std::move(arg));
  } while (comments.eat(p, T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  f.original_name = std::string(n.written);
  return comments.after(Expression::make(K::ArrayIntersect, std::move(f)));
}

ParseResult<Expression> parse_current_schemas(Parser& p, const CallName&) {
  CallComments comments(p);
  ast::CurrentSchemas c;
  // The argument is optional and there is at most one: CURRENT_SCHEMAS() leaves the field unset,
  // and a second argument fails at the comma where ")" is expected.
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(Expression arg, read_operand(p, comments));
    c.this_ = std::move(arg);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(Expression::make(K::CurrentSchemas, std::move(c)));
}

}  // namespace varilex::special_detail
