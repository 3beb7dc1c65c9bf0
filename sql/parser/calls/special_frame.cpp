// The special-function parser: the choice, by canonical name, of the reader
// that gives a call a node of its own; the typed one- and two-argument
// functions; the family dispatch and TRANSLATE.
#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/calls/function_names.h"
#include "sql/parser/calls/special/special_calls.h"
#include "sql/parser/queries/query_readers.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/wrappers.h"
#include "sql/ast/generated/records_generic_functions.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_similarity_array_string_functions.h"

namespace varilex {

using namespace calls_detail;

namespace calls_detail {

namespace {
using ExpressionKind = varilex::ExpressionKind;
#include "sql/parser/calls/typed_functions_data.inc"
}  // namespace

// Chooses a reader for a call from its canonical name, or from the name record already looked up
// in n.info, and returns the node that reader builds. parse_special_function picks by parse class:
// typed one- and two-argument rows, COUNT_IF, or the conditional and class 5 readers; what those
// decline goes on to parse_family. The readers here start with the cursor after the opening
// parenthesis and consume the closing one. An outcome is an error, a node, or an empty optional
// when no reader took the call.
const TypedUnaryRow* typed_unary_row(std::string_view canonical) {
  const int row = function_typed_row(canonical, 1);
  return row < 0 ? nullptr : &kTypedUnary[row];
}
const TypedUnaryRow* typed_unary_row_of(const FunctionNameInfo& info) {
  // typed_row indexes kTypedUnary for class 1 and kTypedBinary for class 2, so the class has to be
  // tested before the index is used. A negative row means the name has no typed entry.
  return info.parse_class == 1 && info.typed_row >= 0 ? &kTypedUnary[info.typed_row] : nullptr;
}
const TypedBinaryRow* typed_binary_row_of(const FunctionNameInfo& info) {
  return info.parse_class == 2 && info.typed_row >= 0 ? &kTypedBinary[info.typed_row] : nullptr;
}
const TypedBinaryRow* typed_binary_row(std::string_view canonical) {
  const int row = function_typed_row(canonical, 2);
  return row < 0 ? nullptr : &kTypedBinary[row];
}

bool is_bitwise_chain_function(std::string_view c) {
  // The comparison ignores case, so a name can be passed in any spelling; names with and without
  // the underscore are separate entries.
  for (std::string_view name :
       {"BITOR", "BITAND", "BITXOR", "BIT_OR", "BIT_AND", "BIT_XOR", "BITSHIFTLEFT", "BITSHIFTRIGHT"})
    if (ascii_iequals(c, name)) return true;
  return false;
}

Expression plain_function_node(std::string_view name, std::vector<Expression> args, bool quoted) {
  Expression e = function_node(std::string(name), std::move(args));
  // function_node is not given the quoting, so the flag is set on the finished record.
  e.as<ast::Function>().quoted = quoted;
  return e;
}

std::optional<bool> read_inner_null_treatment(Parser& p) {
  if (p.eat(T::Ignore) && p.eat(T::Nulls)) return true;
  if (p.eat(T::Respect) && p.eat(T::Nulls)) return false;
  return std::nullopt;
}

std::optional<bool> read_outer_null_treatment(Parser& p) {
  // Both words are checked before the cursor moves, unlike in the inner reader, where eat consumes
  // IGNORE or RESPECT even if NULLS does not follow. After a call a lone IGNORE therefore stays
  // unread for whoever comes next.
  if ((p.check(T::Ignore) || p.check(T::Respect)) && kind_at(p, 1) == T::Nulls) {
    const bool ignore = p.check(T::Ignore);
    p.cursor += 2;
    return ignore;
  }
  return std::nullopt;
}

bool is_true_literal(const Expression& e) {
  if (e.kind() != K::Boolean) return false;
  const auto* b = e.get_if<ast::BooleanLiteral>();
  return b && b->value;
}

// One argument gives a node of the row's kind. A second one, where the form allows it, gives a
// function node instead, or Atan2 for the Atan2 form.
ParseResult<Expression> parse_typed_unary(Parser& p, const CallName& n, const TypedUnaryRow& row) {
  VANTREL_ASSIGN_OR_RETURN(Expression arg, parse_expression_guarded(p));
  if (row.form == UnaryForm::Alias || row.form == UnaryForm::Typeof) arg = parse_alias_after_as(p, std::move(arg));
  // Plain and Alias rows do not take the comma, so a second argument fails below at the check for
  // the closing parenthesis. Typeof reads all the remaining arguments, the other forms exactly one
  // more.
  if (row.form != UnaryForm::Plain && row.form != UnaryForm::Alias && p.eat(T::Comma)) {
    std::vector<Expression> args;
    args.push_back(std::move(arg));
    if (row.form == UnaryForm::Typeof) {
      VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> rest, parse_call_argument_items(p));
      for (auto& e : rest) args.push_back(std::move(e));
    } else {
      VANTREL_ASSIGN_OR_RETURN(Expression second, parse_expression_guarded(p));
      args.push_back(std::move(second));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    switch (row.form) {
      case UnaryForm::Atan2: {
        ast::BinaryFunc b;
        b.this_ = std::move(args[0]);
        b.expression = std::move(args[1]);
        // ATAN(y, x) becomes an Atan2 node with y in this_ and x in expression; the original name
        // keeps that it was written as ATAN.
        b.original_name = "ATAN";
        return Expression::make(K::Atan2, std::move(b));
      }
      case UnaryForm::PairUpper:
        return plain_function_node(n.upper, std::move(args));
      default:
        return plain_function_node(n.name, std::move(args));
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::UnaryFunc u;
  u.this_ = std::move(arg);
  // LENGTH counts bytes in the MySQL family (characters are CHAR_LENGTH).
  if (row.kind == K::Length && n.upper == "LENGTH" &&
      (p.is(DialectType::MySQL) || p.is(DialectType::TiDB) || p.is(DialectType::SingleStore) ||
       p.is(DialectType::Doris) || p.is(DialectType::StarRocks)))
    return Expression::make(K::ByteLength, std::move(u));
  // ClickHouse's LENGTH counts the bytes of a text (its characters are
  // lengthUTF8, CHAR_LENGTH), and the elements of an array: an array
  // constructor keeps the count of elements.
  if (row.kind == K::Length && n.upper == "LENGTH" && p.is(DialectType::ClickHouse) &&
      !ast::strip_paren_annotated(u.this_).is(K::ArrayFunc))
    return Expression::make(K::ByteLength, std::move(u));
  return Expression::make(row.kind, std::move(u));
}

}  // namespace calls_detail

namespace {

ParseResult<Expression> parse_typed_binary(Parser& p, const TypedBinaryRow& row) {
  VANTREL_ASSIGN_OR_RETURN(Expression first, parse_expression_guarded(p));
  VANTREL_TRY(expect_kind(p, T::Comma));
  VANTREL_ASSIGN_OR_RETURN(Expression second, parse_expression_guarded(p));
  // Rows of any other form stop at two arguments, and a comma after the second is an error. With a
  // third, the node is a function called row.name, not the spelling in the call.
  if (row.form == BinaryForm::ThreeArgs && p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression third, parse_expression_guarded(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    std::vector<Expression> args;
    args.push_back(std::move(first));
    args.push_back(std::move(second));
    args.push_back(std::move(third));
    return plain_function_node(row.name, std::move(args));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::BinaryFunc b;
  b.this_ = std::move(first);
  b.expression = std::move(second);
  return Expression::make(row.kind, std::move(b));
}

// Teradata TRANSLATE (s USING charset [WITH ERROR]) or the plain call.
ParseResult<Expression> parse_translate(Parser& p, const CallName& n) {
  VANTREL_ASSIGN_OR_RETURN(Expression first, parse_expression_guarded(p));
  // USING decides between the two forms, and it can be tested only once the first argument has
  // been read, since both begin with one.
  if (p.eat(T::Using)) {
    ast::TranslateCharacters t;
    t.this_ = std::move(first);
    VANTREL_ASSIGN_OR_RETURN(t.expression, parse_expression_guarded(p));
    if (match_words(p, {Word::With, Word::Error})) t.with_error = Expression::make(K::Boolean, ast::BooleanLiteral{true});
    VANTREL_TRY(expect_kind(p, T::RParen));
    return Expression::make(K::TranslateCharacters, std::move(t));
  }
  // The plain form keeps the name as given in n.name, with the first argument, already read, put
  // ahead of the rest.
  std::vector<Expression> args;
  args.push_back(std::move(first));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> rest, parse_function_arguments(p));
    for (auto& e : rest) args.push_back(std::move(e));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return plain_function_node(n.name, std::move(args));
}

// Lifts the result of a reader that always takes the call: an error stays an error and a node
// becomes a filled optional, which leaves the empty one to mean that the call was declined.
SpecialOutcome node(ParseResult<Expression> r) {
  if (!r.ok()) return vantrel::make_err(std::move(r).error());
  return std::optional<Expression>(std::move(*r));
}

SpecialOutcome parse_family(Parser& p, const CallName& n) {
  // With a name record, its family is final and a negative one means none; the lookup by canonical
  // name is made only when there is no record.
  const std::optional<FunctionFamily> family =
      !n.info ? function_family_of(n.canonical)
      : n.info->family >= 0 ? std::optional<FunctionFamily>(static_cast<FunctionFamily>(n.info->family))
                            : std::nullopt;
  if (!family) return std::optional<Expression>{};
  switch (*family) {
    case FunctionFamily::Aggregate:
      return node(parse_aggregate_family(p, n));
    case FunctionFamily::Window:
      return parse_window_family(p, n);
    case FunctionFamily::Json:
      return node(parse_json_family(p, n.name, n.upper, n.canonical));
    case FunctionFamily::Translate:
      // Outside Teradata the call is declined before anything is read, so the cursor has not
      // moved.
      if (p.is(DialectType::Teradata)) return node(parse_translate(p, n));
      return std::optional<Expression>{};
  }
  return std::optional<Expression>{};
}

}  // namespace

SpecialOutcome parse_special_function(Parser& p, const CallName& n) {
  int parse_class = -1;
  if (n.info) {
    parse_class = n.info->parse_class;
  } else if (const std::optional<FunctionParseSpec> spec = function_parse_spec(n.canonical)) {
    parse_class = spec->parse_class;
  }
  // A name without a parse class is declined here, before the family dispatch is tried.
  if (parse_class < 0) return std::optional<Expression>{};
  switch (parse_class) {
    case 0:
      if (n.canonical == "COUNT_IF") return node(parse_count_if(p, n));
      break;
    case 1:
      if (const TypedUnaryRow* row = n.info ? typed_unary_row_of(*n.info) : typed_unary_row(n.canonical))
        return node(parse_typed_unary(p, n, *row));
      break;
    case 2:
      if (const TypedBinaryRow* row = n.info ? typed_binary_row_of(*n.info) : typed_binary_row(n.canonical))
        return node(parse_typed_binary(p, *row));
      break;
    default: {
      // The conditional reader goes first for all classes other than 0, 1 and 2, and class 5 is
      // tried only if it declines. A reader that declines must leave the cursor where it was,
      // because the next one starts from the same place.
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> own, parse_conditional_call(p, n));
      if (own) return own;
      if (parse_class == 5) {
        VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> special,
                                 parse_special_class5(p, n.name, n.upper, n.canonical, n.quoted));
        if (special) return special;
      }
      break;
    }
  }
  // Reached by every break above, so a class 1 or 2 name without a typed row, or a class 0 name
  // other than COUNT_IF, can still be read by its family.
  return parse_family(p, n);
}

}  // namespace varilex
