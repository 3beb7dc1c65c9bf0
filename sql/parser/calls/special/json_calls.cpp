// The JSON family: the scalar functions, the query functions with their
// option clauses (and Exasol's EMITS), JSON_TABLE, and the routing to the
// constructors and aggregates.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>

#include "sql/parser/calls/special/special_internal.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/support/internal_failure.h"

#include "sql/ast/generated/records_array_struct_json_functions.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_generic_functions.h"
#include "sql/ast/generated/records_json_construction.h"
#include "sql/ast/generated/records_json_path.h"

namespace varilex {

namespace special_detail {

// Wraps the operand in a JSONFormat node when FORMAT JSON follows it, and otherwise hands it back
// unchanged. It must run straight after the operand is read, while the cursor still stands on
// those two words. The JSON constructors call it as well.
Expression apply_format_json(Parser& p, Expression operand) {
  if (!match_words(p, {Word::Format, Word::Json})) return operand;
  ast::JSONFormat f;
  f.this_ = std::move(operand);
  return Expression::make(K::JSONFormat, std::move(f));
}

// Reads one operand at the parse_bitwise level. Where no expression starts, the result is an empty
// Null node and not an error, so a caller that requires a value has to check for itself, as
// read_object_value does.
ParseResult<Expression> read_json_operand(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> e,
                           vantrel::with_stack_growth([&] { return parse_bitwise(p); }));
  if (!e) return Expression::empty(K::Null);
  return std::move(*e);
}

// The empty result means RETURNING was not there and nothing was consumed. Once the word is eaten
// a type must follow, and a failure to read it is passed on.
ParseResult<std::optional<ast::DataType>> read_returning(Parser& p) {
  using Out = std::optional<ast::DataType>;
  if (!p.eat(T::Returning)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(ast::DataType t, parse_data_type(p));
  return Out{std::move(t)};
}

namespace {

// Selects the reader in parse_json_call. Scalar and Query each serve several names; the other five
// values serve one name each.
enum class Path { Scalar, Query, Table, Object, Array, ArrayAgg, ObjectAgg };

// The kind matters only for the Scalar and Query paths, where one reader builds nodes for several
// names. The readers behind the other paths set their own node kind and do not look at it.
struct JsonName {
  std::string_view name;
  Path path;
  K kind;
};

// A name in this family needs an entry here, or parse_json_call ends in an internal failure. Names
// are compared exactly, so they are held in upper case to match the canonical and upper-case names
// passed in.
constexpr JsonName kJsonNames[] = {
    {"TO_JSON", Path::Scalar, K::ToJson},
    {"JSON_KEYS", Path::Scalar, K::JsonKeys},
    {"JSON_TYPE", Path::Scalar, K::JsonType},
    {"PARSE_JSON", Path::Scalar, K::ParseJson},
    {"JSON_ARRAY_LENGTH", Path::Scalar, K::JsonArrayLength},
    {"JSON_EXTRACT", Path::Query, K::JsonExtract},
    {"JSON_EXTRACT_SCALAR", Path::Query, K::JsonExtractScalar},
    {"JSON_QUERY", Path::Query, K::JsonQuery},
    {"JSON_VALUE", Path::Query, K::JsonValue},
    {"JSON_TABLE", Path::Table, K::JSONTable},
    {"JSON_OBJECT", Path::Object, K::JsonObject},
    {"JSON_ARRAY", Path::Array, K::JSONArray},
    {"JSON_ARRAYAGG", Path::ArrayAgg, K::JSONArrayAgg},
    {"JSON_OBJECTAGG", Path::ObjectAgg, K::JSONObjectAgg},
};

// Returns null for a name outside the table. The pointer refers to the constant table, so it stays
// valid for the whole run and is not owned by the caller.
const JsonName* json_name(std::string_view name) {
  for (const JsonName& j : kJsonNames)
    if (j.name == name) return &j;
  return nullptr;
}

// The argument count decides the node: TO_JSON(a) becomes a unary node of the given kind, while
// TO_JSON(a, b) becomes a plain call under the written name and the kind goes unused.
ParseResult<Expression> parse_json_scalar(Parser& p, std::string_view written, K kind) {
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(Expression first, read_operand(p, comments));
  // The alias is read before the comma test, so it belongs to the first argument in both the
  // one-argument and the longer form.
  first = parse_alias_after_as(p, std::move(first));
  // The list reader keeps the comments after the comma and its arguments.
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> rest, read_call_arguments(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    std::vector<Expression> args;
    args.reserve(rest.size() + 1);
    args.push_back(std::move(first));
    for (auto& e : rest) args.push_back(std::move(e));
    return comments.after(plain_function_node(written, std::move(args)));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::UnaryFunc u;
  u.this_ = std::move(first);
  return comments.after(Expression::make(kind, std::move(u)));
}

// The option clauses of the query functions, tried in this order.
enum class Field { Wrapper, Quotes, OnError };

// One spelling of an option. The field picks the slot it fills in the node, and the stored text
// may be shorter than the phrase: OMIT QUOTES ON SCALAR STRING keeps "OMIT QUOTES" and sets
// on_scalar_string for the rest.
struct OptionClause {
  std::array<Word, 5> phrase;  // NoWord after its last word
  Field field;
  std::string_view stored;
  bool on_scalar_string;
};

// The first match wins, so a phrase must stand before any phrase that is its beginning. That
// applies to OMIT QUOTES ON SCALAR STRING and OMIT QUOTES: with the two exchanged, the short one
// would match and ON SCALAR STRING would be left in front of the expected ")".
constexpr OptionClause kOptionClauses[] = {
    {{Word::With, Word::Unconditional, Word::Array, Word::Wrapper}, Field::Wrapper, "WITH UNCONDITIONAL ARRAY WRAPPER", false},
    {{Word::With, Word::Conditional, Word::Array, Word::Wrapper}, Field::Wrapper, "WITH CONDITIONAL ARRAY WRAPPER", false},
    {{Word::With, Word::Unconditional, Word::Wrapper}, Field::Wrapper, "WITH UNCONDITIONAL WRAPPER", false},
    {{Word::With, Word::Conditional, Word::Wrapper}, Field::Wrapper, "WITH CONDITIONAL WRAPPER", false},
    {{Word::With, Word::Array, Word::Wrapper}, Field::Wrapper, "WITH ARRAY WRAPPER", false},
    {{Word::With, Word::Wrapper}, Field::Wrapper, "WITH WRAPPER", false},
    {{Word::Without, Word::Conditional, Word::Array, Word::Wrapper}, Field::Wrapper, "WITHOUT CONDITIONAL ARRAY WRAPPER", false},
    {{Word::Without, Word::Conditional, Word::Wrapper}, Field::Wrapper, "WITHOUT CONDITIONAL WRAPPER", false},
    {{Word::Without, Word::Array, Word::Wrapper}, Field::Wrapper, "WITHOUT ARRAY WRAPPER", false},
    {{Word::Without, Word::Wrapper}, Field::Wrapper, "WITHOUT WRAPPER", false},
    {{Word::Keep, Word::Quotes}, Field::Quotes, "KEEP QUOTES", false},
    {{Word::Omit, Word::Quotes, Word::On, Word::Scalar, Word::String}, Field::Quotes, "OMIT QUOTES", true},
    {{Word::Omit, Word::Quotes}, Field::Quotes, "OMIT QUOTES", false},
    {{Word::Null, Word::On, Word::Error}, Field::OnError, "NULL ON ERROR", false},
    {{Word::Error, Word::On, Word::Error}, Field::OnError, "ERROR ON ERROR", false},
    {{Word::Empty, Word::On, Word::Error}, Field::OnError, "EMPTY ON ERROR", false},
};

// Names the slot, not the phrase, for the message of repeated_clause: a second wrapper option in
// JSON_QUERY is reported as "repeated WRAPPER clause in JSON_QUERY".
std::string_view field_label(Field f) {
  switch (f) {
    case Field::Wrapper: return "WRAPPER";
    case Field::Quotes: return "QUOTES";
    case Field::OnError: return "ON ERROR";
  }
  return "";
}

// A clause given twice would leave one of them unrecorded; such a call
// fails by name instead.
SqlError repeated_clause(const Parser& p, std::string_view label, std::string_view fn) {
  std::string what = "repeated ";
  what += label;
  what += " clause in ";
  what += fn;
  return unsupported_syntax_error(p, what);
}

// Up to two arguments, with option clauses after them, build a JsonExtractFunc node of the given
// kind. A third argument turns the whole into a plain call that takes no option clauses. The
// written name goes into that plain call; the upper-case one is used only in error messages.
ParseResult<Expression> parse_json_query(Parser& p, std::string_view written, std::string_view upper, K kind) {
  CallComments comments(p);
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_operand(p, comments));
  // The input's format: json_query(p FORMAT JSON, 'lax $.a').
  value = apply_format_json(p, std::move(value));
  // Stands in when no path is written. The node then holds the root path, so JSON_VALUE(x) and
  // JSON_VALUE(x, '$') come out with the same path.
  Expression path = string_literal("$");
  if (comments.eat(p, T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(path, read_operand(p, comments));
  }
  // Only looks at the comma, so that the loop below can consume it through the comment collector
  // like every later one. JSON_EXTRACT(a, '$.x', '$.y') takes this way and ends with three
  // arguments.
  if (p.check(T::Comma)) {
    std::vector<Expression> args;
    args.push_back(std::move(value));
    args.push_back(std::move(path));
    while (comments.eat(p, T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, read_operand(p, comments));
      args.push_back(std::move(e));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    Expression call = plain_function_node(written, std::move(args));
    // The ")" has been consumed by now, because EMITS stands outside the call. Other dialects, and
    // Exasol calls without EMITS, are finished here.
    if (!p.is(DialectType::Exasol) || !check_plain_word_at(p, 0, Word::Emits)) return comments.after(std::move(call));
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> emits, parse_column_def_list(p, std::nullopt));
    // EMITS without its column list would be dropped; fail by name instead.
    if (!emits) return vantrel::make_err(unsupported_syntax_error(p, "EMITS without a column list"));
    // The comments go after the outer node, so they follow the column list and do not come between
    // the call and EMITS.
    return comments.after(
        Expression::make(K::FunctionEmits, ast::FunctionEmits{std::move(call), std::move(*emits)}));
  }
  ast::JsonExtractFunc j;
  j.this_ = std::move(value);
  j.path = std::move(path);
  // The option phrases and the type keep no comments of their own.
  const std::size_t options_start = p.cursor;
  // Takes wrapper, quotes, ON ERROR and RETURNING clauses in any order, each at most once. Every
  // pass consumes a clause, fails or breaks out, so the loop ends even when the input stops before
  // ")"; the check after it then reports the unexpected token.
  while (!p.check(T::RParen)) {
    const OptionClause* hit = nullptr;
    for (const OptionClause& c : kOptionClauses) {
      // The phrase length is the number of words before the first NoWord: 2 for KEEP QUOTES. A
      // phrase that fills all five places has no NoWord, so the search returns the end and the
      // length is 5.
      const std::size_t n = std::find(c.phrase.begin(), c.phrase.end(), Word::NoWord) - c.phrase.begin();
      // A successful match also moves the cursor past the phrase; nothing else in this branch
      // does.
      if (match_words(p, std::span<const Word>(c.phrase.data(), n))) {
        hit = &c;
        break;
      }
    }
    if (hit) {
      // Phrases of one field share a slot, so WITH WRAPPER followed by WITHOUT WRAPPER counts as a
      // repeat although the two differ.
      std::optional<std::string>* slot = hit->field == Field::Wrapper  ? &j.wrapper_option
                                         : hit->field == Field::Quotes ? &j.quotes_option
                                                                       : &j.on_error;
      if (slot->has_value()) return vantrel::make_err(repeated_clause(p, field_label(hit->field), upper));
      *slot = std::string(hit->stored);
      if (hit->on_scalar_string) j.on_scalar_string = true;
      continue;
    }
    if (p.check(T::Returning)) {
      // Tested before the type is read, since the assignment below would overwrite the earlier
      // one.
      if (j.returning) return vantrel::make_err(repeated_clause(p, "RETURNING", upper));
      VANTREL_ASSIGN_OR_RETURN(j.returning, read_returning(p));
      continue;
    }
    break;
  }
  comments.unkept_from(p, options_start);
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(Expression::make(kind, std::move(j)));
}

// ERROR ON <what> (the word ERROR only as a name token) or NULL ON <what>.
std::optional<Expression> read_table_handling(Parser& p, Word what) {
  // All three words are compared before the cursor moves. A call asking for ERROR therefore leaves
  // ERROR ON EMPTY untouched, and the next call, asking for EMPTY, can still read it.
  if (check_plain_word_at(p, 0, Word::Error) && check_word_at(p, 1, Word::On) && check_word_at(p, 2, what)) {
    p.cursor += 3;
    return var_node("ERROR ON " + std::string(word_spelling(what)));
  }
  if (check_word(p, Word::Null) && check_word_at(p, 1, Word::On) && check_word_at(p, 2, what)) {
    p.cursor += 3;
    return var_node("NULL ON " + std::string(word_spelling(what)));
  }
  return std::nullopt;
}

// The path, the handling words and the COLUMNS clause keep no comments:
// those inside them, like those after "(" and after an operand that keeps
// none, are written after the call.
ParseResult<Expression> parse_json_table(Parser& p) {
  CallComments comments(p);
  ast::JSONTable t;
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression value, read_json_operand(p));
  comments.take_unkept(p, start, value);
  t.this_ = apply_format_json(p, std::move(value));
  // Marks the end of the input operand. Everything from here through the COLUMNS clause is passed
  // to unkept_from as one range.
  const std::size_t rest = p.cursor;
  // The path is taken only from a string literal; without a comma it stays unset.
  if (p.eat(T::Comma)) t.path = take_string_literal(p);
  // The ON ERROR phrase is looked for first and the ON EMPTY phrase second. Either may be absent,
  // and its field then stays empty.
  t.error_handling = read_table_handling(p, Word::Error);
  t.empty_handling = read_table_handling(p, Word::Empty);
  VANTREL_ASSIGN_OR_RETURN(t.schema, parse_columns_clause(p));
  comments.unkept_from(p, rest);
  VANTREL_TRY(expect_kind(p, T::RParen));
  return comments.after(Expression::make(K::JSONTable, std::move(t)));
}

// Three forms of the name have separate uses: canonical picks the reader, upper picks the node
// kind of a query function, and name is the spelling kept in plain calls.
ParseResult<Expression> parse_json_call(Parser& p, std::string_view name, std::string_view upper,
                                        std::string_view canonical) {
  const JsonName* j = json_name(canonical);
  // An unknown name here means the caller routed wrongly, not that the SQL is bad, so it is no
  // parse error. The failure call must not return, as j is dereferenced right after it.
  if (!j)
    vantrel::internal_failure("internal error: entered unreachable code: JSON reader called with "
                              "non-json family name '" + std::string(canonical) + "'");
  switch (j->path) {
    case Path::Scalar:
      return parse_json_scalar(p, name, j->kind);
    case Path::Query: {
      // The node kind follows the name as written, which for this family is
      // the canonical name itself.
      const JsonName* q = json_name(upper);
      // Both lookups have to land on the Query path. If an alias led here with an upper-case name
      // missing from the table, there would be no kind to give the node.
      if (!q || q->path != Path::Query)
        vantrel::internal_failure(
            "internal error: entered unreachable code: JSON function name already matched in caller");
      return parse_json_query(p, name, upper, q->kind);
    }
    case Path::Table:
      return parse_json_table(p);
    case Path::Object:
      return parse_json_object(p);
    case Path::Array:
      return parse_json_array(p);
    case Path::ArrayAgg:
      return parse_json_arrayagg(p);
    case Path::ObjectAgg:
      return parse_json_objectagg(p);
  }
  // Reached only if the path holds a value outside the enumeration, as each case above returns or
  // fails.
  vantrel::internal_failure("internal error: entered unreachable code: JSON function name already matched in caller");
}

}  // namespace

}  // namespace special_detail

// Entry point for the whole family. The cursor must stand just after the opening parenthesis, and
// the readers called from here consume the closing one.
ParseResult<Expression> parse_json_family(Parser& p, std::string_view name, std::string_view upper,
                                          std::string_view canonical) {
  using namespace special_detail;
  // Index of the opening parenthesis, saved now because the cursor has moved past the arguments by
  // the time with_name_comments needs it.
  const std::size_t open = p.cursor - 1;
  VANTREL_ASSIGN_OR_RETURN(Expression call, parse_json_call(p, name, upper, canonical));
  return with_name_comments(p, open, std::move(call));
}

}  // namespace varilex
