// Helpers shared by the special call readers. Private to
// sql/parser/calls/special.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/calls/special/special_calls.h"

namespace varilex::special_detail {

using calls_detail::K;
using calls_detail::T;

// The spellings of the call's name as the frame hands them over.
struct CallName {
  std::string_view written;    // as in the query
  std::string_view upper;      // ASCII upper case
  std::string_view canonical;  // after alias resolution
  bool quoted = false;
};

// One reader per call form; cursor after "(" on entry, after ")" on success.
using SpecialReader = ParseResult<Expression> (*)(Parser& p, const CallName& n);

// ---- Node builders ----------------------------------------------------------

using calls_detail::plain_function_node;
Expression data_type_node(ast::DataType type);

// ---- Readers ------------------------------------------------------------------

// One full expression under the stack-growth rule.
ParseResult<Expression> read_operand(Parser& p);
// One operand of the bitwise chain, so that a following FROM, BETWEEN or
// comparison is left to the caller; failures are errors.
ParseResult<Expression> read_bitwise_operand(Parser& p);
// read_operand / read_bitwise_operand followed by the ClickHouse alias step.
ParseResult<Expression> read_aliased_operand(Parser& p);
ParseResult<Expression> read_aliased_bitwise(Parser& p);
// The comments after the arguments of a call whose node reads its operands
// bare (a JSON path, a SUBSTRING start, an INTERVAL): the operands are kept
// plain and the comments go after the whole call, each once.
struct CallComments {
  std::vector<std::string> comments;
  // Opened right after "(": the comments after it are taken.
  explicit CallComments(const Parser& p) { separator(p); }
  // `arg`, read from token `start` on, without its comment wrappers; their
  // comments, and those after its last token that it keeps nowhere, are
  // taken.
  void take(const Parser& p, std::size_t start, Expression& arg);
  // As take, but the comment wrappers stay on `arg` (a unit that the
  // rewrite of a date call writes with its comment).
  void take_unkept(const Parser& p, std::size_t start, const Expression& arg);
  // The operand `read` reads, taken as `take` takes it.
  template <class Read>
  ParseResult<Expression> reading(Parser& p, Read&& read) {
    const std::size_t start = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression e, read(p));
    take(p, start, e);
    return e;
  }
  // `call` with the comments taken after it.
  Expression after(Expression call);
  // The comments after the token just read when it is "(", a comma or a
  // keyword between operands, or the last token of a part read by another
  // reader (a field name, a charset, a unit) that keeps none itself: no node
  // keeps them.
  void separator(const Parser& p);
  // p.eat(kind) and expect_kind(p, kind), taking the comments after the
  // token read.
  bool eat(Parser& p, T kind);
  ParseStatus expect(Parser& p, T kind);
  // The comments after every token from `start` to the cursor: a part that
  // keeps none (a type with its length).
  void unkept_from(const Parser& p, std::size_t start);
  // The comments after the commas between `start` and the cursor, outside
  // any brackets: a list read by a reader that keeps none there.
  void commas_from(const Parser& p, std::size_t start);
  // The plain arguments of the call up to its ")" (read), the comments after
  // their commas taken.
  ParseResult<std::vector<Expression>> arguments(Parser& p);
  // A date part read as a column keeps its comments; the rewrite that turns
  // it into a word does not. Taken, at index `at` (where they were read),
  // when `part`, after the rewrite, is no longer a column.
  void rewritten_part(std::vector<std::string> held, const Expression& part, std::size_t at);
  // `held` taken at index `at`, where they were read.
  void insert_at(const std::vector<std::string>& held, std::size_t at);
  // The comments a column keeps, moved here: an aliased member is written
  // without them.
  void take_column_comments(Expression& e);
};
// `call` with the comments between the name and "(" (token `open`) after
// it, ahead of any already there: no reader sees that token.
Expression with_name_comments(const Parser& p, std::size_t open, Expression call);
// The comments of a column with no table (a date part as read).
std::vector<std::string> bare_column_comments(const Expression& e);
// read_operand / read_aliased_operand with the argument's comments taken.
ParseResult<Expression> read_operand(Parser& p, CallComments& comments);
ParseResult<Expression> read_aliased_operand(Parser& p, CallComments& comments);
ParseResult<Expression> read_bitwise_operand(Parser& p, CallComments& comments);
ParseResult<Expression> read_aliased_bitwise(Parser& p, CallComments& comments);
// Comma-separated operands up to ")" (not read), each taken as above.
ParseResult<std::vector<Expression>> read_operand_list(Parser& p, CallComments& comments);
// A primary expression under one depth unit (the JSON_OBJECT key, the MATCH
// search string).
ParseResult<Expression> read_guarded_primary(Parser& p);
// The comma-separated call arguments (named arguments allowed), stopping
// before ")"; empty when ")" is current.
ParseResult<std::vector<Expression>> read_call_arguments(Parser& p);
// The blank-separated words of `phrase`, matched whole (any ASCII case) and
// consumed only when all of them match.
// The same, giving the phrase node (a Var holding the phrase's text).
std::optional<Expression> match_phrase(Parser& p, std::initializer_list<Word> words);

// ---- Families -----------------------------------------------------------------

// Conversions and numbers: CONVERT, TO_NUMBER, TRY_TO_NUMBER, CEIL, FLOOR,
// RAND, RANDOM.
ParseResult<Expression> parse_convert(Parser& p, const CallName& n);
ParseResult<Expression> parse_to_number(Parser& p, const CallName& n);
ParseResult<Expression> parse_ceil_floor(Parser& p, const CallName& n);
ParseResult<Expression> parse_rand(Parser& p, const CallName& n);
ParseResult<Expression> parse_random(Parser& p, const CallName& n);

// Dates: DATEADD, DATEDIFF, DATE_PART, LAST_DAY, the FROM_PARTS names, EXTRACT.
ParseResult<Expression> parse_dateadd(Parser& p, const CallName& n);
ParseResult<Expression> parse_datediff(Parser& p, const CallName& n);
ParseResult<Expression> parse_date_part(Parser& p, const CallName& n);
ParseResult<Expression> parse_last_day(Parser& p, const CallName& n);
ParseResult<Expression> parse_from_parts(Parser& p, const CallName& n);
ParseResult<Expression> parse_extract(Parser& p, const CallName& n);

// Strings: TRIM, OVERLAY, INITCAP, POSITION, SUBSTRING, NORMALIZE, INSTR,
// LOCATE, STRPOS, CHAR, MATCH ... AGAINST, REGEXP_LIKE.
ParseResult<Expression> parse_trim(Parser& p, const CallName& n);
ParseResult<Expression> parse_overlay(Parser& p, const CallName& n);
ParseResult<Expression> parse_initcap(Parser& p, const CallName& n);
ParseResult<Expression> parse_position(Parser& p, const CallName& n);
ParseResult<Expression> parse_substring(Parser& p, const CallName& n);
ParseResult<Expression> parse_normalize(Parser& p, const CallName& n);
ParseResult<Expression> parse_str_position(Parser& p, const CallName& n);
ParseResult<Expression> parse_char(Parser& p, const CallName& n);
ParseResult<Expression> parse_match_against(Parser& p, const CallName& n);
ParseResult<Expression> parse_regexp_like(Parser& p, const CallName& n);
ParseResult<Expression> parse_regexp_matches(Parser& p, const CallName& n);
ParseResult<Expression> parse_regexp_full_match(Parser& p, const CallName& n);
ParseResult<Expression> parse_regexp_contains(Parser& p, const CallName& n);
// A call of the REGEXP family read as written, every argument kept.
ParseResult<Expression> parse_plain_regexp_call(Parser& p, const CallName& n);

// Lists and the rest: RANGE_N, NVL2, IFNULL, STRUCT, FLATTEN, XMLTABLE,
// XMLELEMENT, XMLCOMMENT, XMLATTRIBUTES, TRANSFORM, ARRAY_INTERSECT,
// CURRENT_SCHEMAS.
ParseResult<Expression> parse_range_n(Parser& p, const CallName& n);
ParseResult<Expression> parse_nvl2(Parser& p, const CallName& n);
ParseResult<Expression> parse_ifnull(Parser& p, const CallName& n);
ParseResult<Expression> parse_struct_call(Parser& p, const CallName& n);
ParseResult<Expression> parse_flatten(Parser& p, const CallName& n);
ParseResult<Expression> parse_xmltable(Parser& p, const CallName& n);
ParseResult<Expression> parse_xmlelement(Parser& p, const CallName& n);
ParseResult<Expression> parse_xmlcomment(Parser& p, const CallName& n);
ParseResult<Expression> parse_xmlattributes(Parser& p, const CallName& n);
ParseResult<Expression> parse_transform(Parser& p, const CallName& n);
ParseResult<Expression> parse_array_intersect(Parser& p, const CallName& n);
ParseResult<Expression> parse_current_schemas(Parser& p, const CallName& n);

// JSON: constructors and aggregates (the scalar, query and JSON_TABLE forms
// are read in json_calls.cpp).
ParseResult<Expression> parse_json_object(Parser& p);
ParseResult<Expression> parse_json_array(Parser& p);
ParseResult<Expression> parse_json_arrayagg(Parser& p);
ParseResult<Expression> parse_json_objectagg(Parser& p);
// FORMAT JSON after an operand wraps it in JSONFormat.
Expression apply_format_json(Parser& p, Expression operand);
// An operand of the bitwise chain; a Null node when none starts here.
ParseResult<Expression> read_json_operand(Parser& p);
// RETURNING type (cursor on RETURNING); nothing when RETURNING is not current.
ParseResult<std::optional<ast::DataType>> read_returning(Parser& p);

}  // namespace varilex::special_detail
