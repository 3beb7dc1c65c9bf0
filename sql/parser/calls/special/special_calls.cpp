// Routing of the special call names to their readers, and the helpers the
// readers share.
#include "sql/parser/calls/special/special_calls.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "sql/ast/wrappers.h"
#include "sql/parser/calls/special/special_internal.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

namespace special_detail {

Expression data_type_node(ast::DataType type) { return Expression::make(K::DataType, std::move(type)); }

ParseResult<Expression> read_operand(Parser& p) { return parse_expression_guarded(p); }

// Operands contain calls and calls contain operands, so this read recurses with the input and runs
// under with_stack_growth.
ParseResult<Expression> read_bitwise_operand(Parser& p) {
  return vantrel::with_stack_growth([&] { return parse_bitwise_operand(p); });
}

// The alias reader gets the finished operand and hands back either it or the operand with its
// alias, as ClickHouse allows inside an argument list: f(x AS y).
ParseResult<Expression> read_aliased_operand(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, read_operand(p));
  return parse_clickhouse_argument_alias(p, std::move(e));
}

ParseResult<Expression> read_aliased_bitwise(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, read_bitwise_operand(p));
  return parse_clickhouse_argument_alias(p, std::move(e));
}

// Strips the argument of its Annotated wrappers and keeps their comments. Starting from an empty
// list, an argument wrapped with comment 1, then with comment 2, and followed by an unkept comment
// 3 gives 1, 2, 3: the unkept one is added first, then each wrapper from the outside in is put at
// the front.
void CallComments::take(const Parser& p, std::size_t start, Expression& arg) {
  take_unkept(p, start, arg);
  while (arg.is(K::Annotated)) {
    auto& a = arg.as<ast::Annotated>();
    const std::vector<std::string>& held = a.trailing_comments.vec();
    // Innermost first: the order they were written in.
    comments.insert(comments.begin(), held.begin(), held.end());
    // The inner node is moved to a local first because it lives inside the wrapper that the
    // assignment to arg replaces. The comments must be copied before that too, as held refers into
    // the same wrapper.
    Expression inner = std::move(a.this_);
    arg = std::move(inner);
  }
}

void CallComments::take_unkept(const Parser& p, std::size_t start, const Expression& arg) {
  // If the cursor has not moved, no argument was read and the previous token belongs to something
  // else, so its comments are not taken.
  if (p.cursor > start) append_unkept_comments(p, comments, &arg);
}

// A call is wrapped only when comments were collected, so calls without any keep their own node
// kind and later checks on that kind still work.
Expression CallComments::after(Expression call) {
  if (comments.empty()) return call;
  ast::Annotated a;
  a.this_ = std::move(call);
  a.trailing_comments = std::move(comments);
  // A moved-from vector has no guaranteed content, so it is cleared to make sure the same comments
  // cannot be handed out twice.
  comments.clear();
  return Expression::make(K::Annotated, std::move(a));
}

// Has to be called right after a token is consumed, because it works from the cursor's present
// place.
void CallComments::separator(const Parser& p) { append_unkept_comments(p, comments); }

// The position is capped at the end of the list: with two comments held and a position of 5, the
// new ones go to index 2. An iterator past the end would be undefined behaviour.
void CallComments::insert_at(const std::vector<std::string>& held, std::size_t at) {
  comments.insert(comments.begin() + static_cast<std::ptrdiff_t>(std::min(at, comments.size())), held.begin(),
                  held.end());
}

// A part that is still a column can carry its comments itself, so adding them here as well would
// write them twice.
void CallComments::rewritten_part(std::vector<std::string> held, const Expression& part, std::size_t at) {
  if (held.empty() || part.is(K::Column)) return;
  insert_at(held, at);
}

// Moves the comments out of the column rather than copying them, so that they are written once,
// with the call.
void CallComments::take_column_comments(Expression& e) {
  if (!e.is(K::Column)) return;
  std::vector<std::string> held = e.as<ast::Column>().trailing_comments.take();
  comments.insert(comments.end(), held.begin(), held.end());
}

// Returns a copy and leaves the column as it was. A column with a table before it, such as t.a,
// gives an empty list.
std::vector<std::string> bare_column_comments(const Expression& e) {
  if (!e.is(K::Column)) return {};
  const auto& c = e.as<ast::Column>();
  if (c.table) return {};
  return c.trailing_comments.vec();
}

void CallComments::unkept_from(const Parser& p, std::size_t start) { append_comments_between(p, start, comments); }

// Reads the list and the ")" as well, so callers must not expect the parenthesis again. The comma
// comments are collected while the cursor still stands at the end of the list.
ParseResult<std::vector<Expression>> CallComments::arguments(Parser& p) {
  const std::size_t start = p.cursor;
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_function_arguments(p));
  }
  commas_from(p, start);
  VANTREL_TRY(expect_kind(p, T::RParen));
  return args;
}

void CallComments::commas_from(const Parser& p, std::size_t start) {
  calls_detail::append_list_comma_comments(p, start, comments);
}

// When the token does not match, neither the cursor nor the collected comments change, so callers
// can use this as a plain test for an optional part.
bool CallComments::eat(Parser& p, T kind) {
  if (!p.eat(kind)) return false;
  separator(p);
  return true;
}

ParseStatus CallComments::expect(Parser& p, T kind) {
  VANTREL_TRY(expect_kind(p, kind));
  separator(p);
  return vantrel::Unit{};
}

// The lambda calls the overload without a collector; comments.reading runs it and deals with the
// comments around the operand. The overloads below work the same way.
ParseResult<Expression> read_bitwise_operand(Parser& p, CallComments& comments) {
  return comments.reading(p, [](Parser& q) { return read_bitwise_operand(q); });
}

ParseResult<Expression> read_aliased_bitwise(Parser& p, CallComments& comments) {
  return comments.reading(p, [](Parser& q) { return read_aliased_bitwise(q); });
}

// Reads at least one item, so callers that allow an empty list test for ")" first. The ")" itself
// is left unread.
ParseResult<std::vector<Expression>> read_operand_list(Parser& p, CallComments& comments) {
  std::vector<Expression> items;
  do {
    VANTREL_ASSIGN_OR_RETURN(Expression e, read_aliased_operand(p, comments));
    items.push_back(std::move(e));
  } while (comments.eat(p, T::Comma));
  return items;
}

Expression with_name_comments(const Parser& p, std::size_t open, Expression call) {
  const bool named = open >= 1 && open < p.tokens.size() && p.tokens[open].token_type == T::LParen &&
                     p.tokens[open - 1].comment_entry != 0;
  if (named) {
    const std::vector<std::string>& held = token_trailing_comments(p, p.tokens[open - 1]);
    // Comments of the name go to the front because the name comes before everything else in the
    // call.
    if (!held.empty()) {
      auto& kept = ast::wrapper_comments(call).edit();
      kept.insert(kept.begin(), held.begin(), held.end());
    }
  }
  // A wrapper ends with the comments after ")" too: callers leave those a
  // node ends with to the node, and take a wrapper that ends otherwise for
  // one that holds no comment of theirs.
  if (call.is(K::Annotated) && previous_token_has_comments(p) && p.tokens[p.cursor - 1].token_type == T::RParen) {
    // These come last, as they were written last. A call that ends in something other than ")",
    // such as TRANSFORM(a) USING 'x', does not get here.
    const std::vector<std::string>& after = previous_token_trailing_comments(p);
    auto& kept = call.as<ast::Annotated>().trailing_comments.edit();
    kept.insert(kept.end(), after.begin(), after.end());
  }
  return call;
}

ParseResult<Expression> read_operand(Parser& p, CallComments& comments) {
  return comments.reading(p, [](Parser& q) { return read_operand(q); });
}

ParseResult<Expression> read_aliased_operand(Parser& p, CallComments& comments) {
  return comments.reading(p, [](Parser& q) { return read_aliased_operand(q); });
}

ParseResult<Expression> read_guarded_primary(Parser& p) {
  return guarded_step(p, [&] { return parse_primary(p); });
}

ParseResult<std::vector<Expression>> read_call_arguments(Parser& p) {
  return calls_detail::parse_call_argument_items(p);
}

std::optional<Expression> match_phrase(Parser& p, std::initializer_list<Word> words) {
  if (!match_words(p, words)) return std::nullopt;
  // The text is built from the word list, not from the tokens, so the letter case of the source
  // does not reach the node.
  return var_node(word_phrase(words));
}

namespace {

using Route = std::pair<std::string_view, SpecialReader>;

// Sorted by canonical name.
constexpr Route kRoutes[] = {
    {"ARRAY_INTERSECT", parse_array_intersect},
    {"CEIL", parse_ceil_floor},
    {"CHAR", parse_char},
    {"CONVERT", parse_convert},
    {"CURRENT_SCHEMAS", parse_current_schemas},
    {"DATEADD", parse_dateadd},
    {"DATEDIFF", parse_datediff},
    {"DATE_FROM_PARTS", parse_from_parts},
    {"DATE_PART", parse_date_part},
    {"EXTRACT", parse_extract},
    {"FLATTEN", parse_flatten},
    {"FLOOR", parse_ceil_floor},
    {"IFNULL", parse_ifnull},
    {"INITCAP", parse_initcap},
    {"INSTR", parse_str_position},
    {"LAST_DAY", parse_last_day},
    {"LOCATE", parse_str_position},
    {"MATCH", parse_match_against},
    {"NORMALIZE", parse_normalize},
    {"NVL2", parse_nvl2},
    {"OVERLAY", parse_overlay},
    {"POSITION", parse_position},
    {"RAND", parse_rand},
    {"RANDOM", parse_random},
    {"RANGE_N", parse_range_n},
    {"REGEXP_CONTAINS", parse_regexp_contains},
    {"REGEXP_FULL_MATCH", parse_regexp_full_match},
    {"REGEXP_LIKE", parse_regexp_like},
    {"REGEXP_MATCHES", parse_regexp_matches},
    {"STRPOS", parse_str_position},
    {"STRUCT", parse_struct_call},
    {"SUBSTRING", parse_substring},
    {"TIMESTAMP_FROM_PARTS", parse_from_parts},
    {"TIMESTAMP_LTZ_FROM_PARTS", parse_from_parts},
    {"TIMESTAMP_NTZ_FROM_PARTS", parse_from_parts},
    {"TIMESTAMP_TZ_FROM_PARTS", parse_from_parts},
    {"TIME_FROM_PARTS", parse_from_parts},
    {"TO_NUMBER", parse_to_number},
    {"TRANSFORM", parse_transform},
    {"TRIM", parse_trim},
    {"TRY_TO_NUMBER", parse_to_number},
    {"XMLATTRIBUTES", parse_xmlattributes},
    {"XMLCOMMENT", parse_xmlcomment},
    {"XMLELEMENT", parse_xmlelement},
    {"XMLTABLE", parse_xmltable},
};

// The lookup is a binary search, so an entry out of order could silently stop being found. The
// order is by character code: DATEDIFF comes before DATE_FROM_PARTS because D sorts before the
// underscore. Equal names would pass this check, but only the first would be used.
static_assert(std::is_sorted(std::begin(kRoutes), std::end(kRoutes),
                             [](const Route& a, const Route& b) { return a.first < b.first; }));

SpecialReader route_of(std::string_view canonical) {
  auto it = std::lower_bound(std::begin(kRoutes), std::end(kRoutes), canonical,
                             [](const Route& r, std::string_view n) { return r.first < n; });
  // The search gives the first entry not less than the name, which need not be equal: CEILING
  // lands on CHAR and is turned down here. The end has to be tested first, since it must not be
  // dereferenced.
  if (it == std::end(kRoutes) || it->first != canonical) return nullptr;
  return it->second;
}

}  // namespace

}  // namespace special_detail

// Must be called with the cursor just past the "(". A name without a route gives an empty result
// with nothing consumed, so the caller can go on with its own reading. Once a route is found, a
// failure in its reader is returned as an error and no other reading is tried.
ParseResult<std::optional<Expression>> parse_special_class5(Parser& p, std::string_view name, std::string_view upper,
                                                            std::string_view canonical, bool quoted) {
  using Out = std::optional<Expression>;
  special_detail::SpecialReader read = special_detail::route_of(canonical);
  if (!read) return Out{};
  // The place of the "(" is noted before the reader runs, because the reader moves the cursor to
  // the end of the call.
  const std::size_t open = p.cursor - 1;
  VANTREL_ASSIGN_OR_RETURN(Expression e, read(p, special_detail::CallName{name, upper, canonical, quoted}));
  return Out{special_detail::with_name_comments(p, open, std::move(e))};
}

}  // namespace varilex
