// The JSON constructors and aggregates: JSON_OBJECT, JSON_ARRAY,
// JSON_ARRAYAGG and JSON_OBJECTAGG.
#include <string>
#include <utility>

#include "sql/parser/calls/special/special_internal.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_array_struct_json_functions.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_json_construction.h"
#include "sql/ast/generated/records_select.h"

namespace varilex::special_detail {

namespace {

// Shared by the three ways a pair can break off: input ending after the key, no separator after
// the key, and a separator with no expression behind it.
constexpr std::string_view kObjectValueError = "Expected value expression in JSON_OBJECT";

// NULL ON NULL or ABSENT ON NULL as a phrase node.
std::optional<Expression> read_null_handling(Parser& p) {
  if (auto e = match_phrase(p, {Word::Null, Word::On, Word::Null})) return e;
  return match_phrase(p, {Word::Absent, Word::On, Word::Null});
}

// The array forms and JSON_OBJECTAGG hold their return type as an expression, so the type is
// wrapped in a node here. JSON_OBJECT stores the bare type and calls read_returning directly.
ParseResult<std::optional<Expression>> read_returning_node(Parser& p) {
  using Out = std::optional<Expression>;
  VANTREL_ASSIGN_OR_RETURN(std::optional<ast::DataType> t, read_returning(p));
  if (!t) return Out{};
  return Out{data_type_node(std::move(*t))};
}

// Gives true or nothing; false is not produced, so an unset field means that STRICT was not
// written.
std::optional<Expression> read_strict(Parser& p) {
  if (!check_plain_word_at(p, 0, Word::Strict)) return std::nullopt;
  ++p.cursor;
  return boolean_node(true);
}

// One key of JSON_OBJECT: a string literal, else a primary under one depth unit.
ParseResult<Expression> read_object_key(Parser& p) {
  // Neither way reads past a primary, so an operator after the key is left for the separator test
  // in parse_json_object, which rejects it. JSON_OBJECTAGG reads its key differently and does
  // accept arithmetic.
  if (auto lit = take_string_literal(p)) return std::move(*lit);
  return read_guarded_primary(p);
}

// The value after a key's separator; its absence is an error.
ParseResult<Expression> read_object_value(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> v,
                           vantrel::with_stack_growth([&] { return parse_bitwise(p); }));
  if (!v) return vantrel::make_err(make_parse_error(p, kObjectValueError));
  return std::move(*v);
}

// NULL/ABSENT ON NULL, RETURNING type and STRICT of the array forms, then ")".
// The phrases and the type keep no comments of their own.
template <class ArrayNode>
ParseStatus read_array_tail(Parser& p, ArrayNode& a, CallComments& comments) {
  const std::size_t start = p.cursor;
  // The three clauses are optional but their order is fixed. A clause out of order, such as STRICT
  // before RETURNING, is left unread and makes the check for ")" fail.
  a.null_handling = read_null_handling(p);
  VANTREL_ASSIGN_OR_RETURN(a.return_type, read_returning_node(p));
  a.strict = read_strict(p);
  comments.unkept_from(p, start);
  VANTREL_TRY(expect_kind(p, T::RParen));
  return vantrel::Unit{};
}

}  // namespace

// Accepts a lone star, an empty list or a list of pairs, followed by optional clauses in fixed
// order: null handling, unique keys, RETURNING. JSON_OBJECT() is valid and gives a node without
// pairs.
ParseResult<Expression> parse_json_object(Parser& p) {
  CallComments comments(p);
  ast::JsonObjectFunc o;
  // The star counts only directly before ")"; otherwise the token is handed to the key reader as
  // the start of an ordinary key.
  if (p.check(T::Star) && p.check_next(T::RParen)) {
    ++p.cursor;
    o.star = true;
  } else if (!p.check(T::RParen)) {
    while (true) {
      // Remembered because IS separates key and value only after the word KEY: KEY 'a' IS 1 is a
      // pair, while 'a' IS 1 is refused.
      const bool key_word = comments.eat(p, T::Key);
      const std::size_t key_start = p.cursor;
      VANTREL_ASSIGN_OR_RETURN(Expression key, read_object_key(p));
      comments.take(p, key_start, key);
      if (p.at_end()) return vantrel::make_err(make_parse_error(p, kObjectValueError));
      Expression value;
      // Taken while the cursor is still on the separator. Colon, VALUE, IS and comma are one token
      // each, so the value starts exactly one further on.
      const std::size_t value_start = p.cursor + 1;
      if (p.check(T::Colon) || check_plain_word_at(p, 0, Word::Value) || (key_word && p.check(T::Is))) {
        ++p.cursor;
        comments.separator(p);
        VANTREL_ASSIGN_OR_RETURN(value, read_object_value(p));
        value = apply_format_json(p, std::move(value));
      } else if (comments.eat(p, T::Comma)) {
        // FORMAT JSON is looked for only after the other separators, not after a comma.
        VANTREL_ASSIGN_OR_RETURN(value, read_object_value(p));
      } else {
        return vantrel::make_err(make_parse_error(p, kObjectValueError));
      }
      comments.take(p, value_start, value);
      o.pairs.emplace_back(std::move(key), std::move(value));
      // The comma has two roles, told apart by position: JSON_OBJECT('a', 1, 'b', 2) reads 'a' and
      // 1 as the first pair, then 'b' and 2 as the second. Once this comma is consumed another key
      // must follow.
      if (!comments.eat(p, T::Comma)) break;
    }
  }
  // The phrases and the type after the pairs keep no comments of their own.
  const std::size_t tail_start = p.cursor;
  if (check_plain_word_at(p, 0, Word::Absent)) {
    ++p.cursor;
    p.eat(T::On);
    p.eat(T::Null);
    o.null_handling = ast::JsonNullHandling::AbsentOnNull;
  } else if (p.eat(T::Null)) {
    p.eat(T::On);
    p.eat(T::Null);
    o.null_handling = ast::JsonNullHandling::NullOnNull;
  }
  if (p.eat(T::With)) {
    p.eat(T::Unique);
    o.with_unique_keys = true;
    if (check_plain_word_at(p, 0, Word::Keys)) ++p.cursor;
  }
  // FORMAT JSON and ENCODING qualify the returned type, so they are read only after RETURNING, in
  // that order, and each may be missing.
  if (p.check(T::Returning)) {
    VANTREL_ASSIGN_OR_RETURN(o.returning_type, read_returning(p));
    if (p.eat(T::Format)) {
      // JSON can arrive as its own token type or as a plain word, and both are stepped over.
      if (!p.eat(T::Json) && check_plain_word_at(p, 0, Word::Json)) ++p.cursor;
      o.format_json = true;
    }
    if (check_plain_word_at(p, 0, Word::Encoding)) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(std::string encoding, expect_identifier(p));
      o.encoding = std::move(encoding);
    }
  }
  comments.unkept_from(p, tail_start);
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(Expression::make(K::JsonObject, std::move(o)));
}

// An empty list skips the element loop and goes straight to the trailing clauses, so JSON_ARRAY()
// and JSON_ARRAY(NULL ON NULL) are both accepted.
ParseResult<Expression> parse_json_array(Parser& p) {
  CallComments comments(p);
  ast::JSONArray a;
  if (!p.check(T::RParen)) {
    do {
      const std::size_t start = p.cursor;
      VANTREL_ASSIGN_OR_RETURN(Expression e, read_json_operand(p));
      e = apply_format_json(p, std::move(e));
      // Runs after FORMAT JSON has been applied, so the comments go to the finished element,
      // wrapper included, and the token range covers those words too.
      comments.take(p, start, e);
      a.expressions.push_back(std::move(e));
    } while (comments.eat(p, T::Comma));
  }
  // Also consumes the closing parenthesis, so no check for it follows here or in
  // parse_json_arrayagg.
  VANTREL_TRY(read_array_tail(p, a, comments));
  return comments.after(Expression::make(K::JSONArray, std::move(a)));
}

// Aggregates a single value: FORMAT JSON belongs to that value, ORDER BY comes next, and the
// clauses shared with JSON_ARRAY come last.
ParseResult<Expression> parse_json_arrayagg(Parser& p) {
  CallComments comments(p);
  ast::JSONArrayAgg a;
  const std::size_t value_start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_json_operand(p));
  a.this_ = apply_format_json(p, std::move(value));
  comments.take(p, value_start, a.this_);
  if (comments.eat(p, T::Order)) {
    // The first ordering item takes the comments after BY.
    p.eat(T::By);
    ast::OrderBy order;
    // The list ends where no ordering item starts (a comma before it stays
    // consumed) or where no comma follows an item.
    while (!p.at_end() && !p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Ordered item, parse_ordered_item(p));
      order.expressions.push_back(std::move(item));
      if (!p.eat(T::Comma)) break;
    }
    // With no ordering item read, the field stays unset and no empty OrderBy node is stored.
    if (!order.expressions.empty()) a.order = Expression::make(K::OrderBy, std::move(order));
  }
  VANTREL_TRY(read_array_tail(p, a, comments));
  return comments.after(Expression::make(K::JSONArrayAgg, std::move(a)));
}

// Reads exactly one key and one value, which end up as a single JSONKeyValue in the node's
// expression list. Key and value stay in local variables until the closing parenthesis has been
// found.
ParseResult<Expression> parse_json_objectagg(Parser& p) {
  CallComments comments(p);
  comments.eat(p, T::Key);
  const std::size_t key_start = p.cursor;
  std::optional<Expression> key;
  // The second reader runs only when this one finds nothing, and it may find nothing either. That
  // is why the key stays optional down to the end.
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> option, parse_option_value_expression(p));
  if (option) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_json_path_access(p, std::move(*option)));
    key = std::move(e);
  } else {
    VANTREL_ASSIGN_OR_RETURN(key, parse_slice_or_comprehension(p));
  }
  // A key computed with arithmetic (a + b : v) is read whole, up to its
  // separator.
  if (key) {
    // The key is moved into the arithmetic reader and assigned back from its result. Its comments
    // are taken only afterwards, so they go to the whole of a + b and not just to a.
    VANTREL_ASSIGN_OR_RETURN(key, guarded_step(p, [&] { return parse_arithmetic_rest(p, std::move(*key)); }));
  }
  if (key) comments.take(p, key_start, *key);
  // Comma, colon and VALUE are treated alike, and the node does not record which was written.
  if (p.check(T::Comma) || p.check(T::Colon) || check_plain_word_at(p, 0, Word::Value)) {
    ++p.cursor;
    comments.separator(p);
  }
  const std::size_t value_start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_json_operand(p));
  value = apply_format_json(p, std::move(value));
  comments.take(p, value_start, value);
  // The phrases and the type keep no comments of their own.
  const std::size_t tail_start = p.cursor;
  ast::JSONObjectAgg a;
  a.null_handling = read_null_handling(p);
  // The field has three states: true for WITH UNIQUE, false for WITHOUT UNIQUE, and unset when
  // neither is written. The word KEYS is optional in both.
  if (match_words(p, {Word::With, Word::Unique})) {
    if (check_plain_word_at(p, 0, Word::Keys)) ++p.cursor;
    a.unique_keys = boolean_node(true);
  } else if (match_words(p, {Word::Without, Word::Unique})) {
    if (check_plain_word_at(p, 0, Word::Keys)) ++p.cursor;
    a.unique_keys = boolean_node(false);
  }
  VANTREL_ASSIGN_OR_RETURN(a.return_type, read_returning_node(p));
  comments.unkept_from(p, tail_start);
  VANTREL_TRY(expect_kind(p, T::RParen));
  // A key that neither reader found becomes an empty Null node, so the pair has two children in
  // every case.
  Expression key_node = key ? std::move(*key) : Expression::empty(K::Null);
  a.expressions.push_back(
      Expression::make(K::JSONKeyValue, ast::JSONKeyValue{std::move(key_node), std::move(value)}));
  return comments.after(Expression::make(K::JSONObjectAgg, std::move(a)));
}

}  // namespace varilex::special_detail
