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
  // `arg`, read from token `start` on, without its comment wrappers; their
  // comments, and those after its last token that it keeps nowhere, are
  // taken.
  void take(const Parser& p, std::size_t start, Expression& arg);
  // `call` with the comments taken after it.
  Expression after(Expression call);
};
// read_operand / read_aliased_operand with the argument's comments taken.
ParseResult<Expression> read_operand(Parser& p, CallComments& comments);
ParseResult<Expression> read_aliased_operand(Parser& p, CallComments& comments);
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
// LOCATE, STRPOS, CHAR, MATCH ... AGAINST.
ParseResult<Expression> parse_trim(Parser& p, const CallName& n);
ParseResult<Expression> parse_overlay(Parser& p, const CallName& n);
ParseResult<Expression> parse_initcap(Parser& p, const CallName& n);
ParseResult<Expression> parse_position(Parser& p, const CallName& n);
ParseResult<Expression> parse_substring(Parser& p, const CallName& n);
ParseResult<Expression> parse_normalize(Parser& p, const CallName& n);
ParseResult<Expression> parse_str_position(Parser& p, const CallName& n);
ParseResult<Expression> parse_char(Parser& p, const CallName& n);
ParseResult<Expression> parse_match_against(Parser& p, const CallName& n);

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
