// The function names the call parser knows: which names are aliases of which
// canonical names, how the special-function parser reads a canonical name
// (its parse class and family), the category readers for the other names,
// and the aggregate names of the function registry. The tables are compiled
// in; a lookup is an exact match on an upper-case name unless it says
// otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace varilex {

// A name known to the special-function parser, with its alias spellings.
// Parse classes: 0 aggregate, 1 typed unary, 2 typed binary, 3 IF,
// 4 TRY_CAST, 5 special syntax.
struct FunctionParseSpec {
  std::string_view name;
  std::span<const std::string_view> aliases;
  std::uint8_t parse_class;
};

enum class FunctionFamily : std::uint8_t { Aggregate = 0, Window = 1, Json = 2, Translate = 3 };

// The canonical name of an alias spelling; any other name unchanged (the
// result then views `upper`).
std::string_view function_alias_target(std::string_view upper);
std::optional<FunctionParseSpec> function_parse_spec(std::string_view canonical);
// The row of a typed one-argument (parse class 1) or two-argument (class 2)
// function in the generated table of its class; -1 for a name of another
// class.
int function_typed_row(std::string_view canonical, std::uint8_t parse_class);
std::optional<FunctionFamily> function_family_of(std::string_view canonical);
// The category reader (0 to 11) of a name the special-function parser
// declines; nothing for a name without one.
std::optional<std::uint8_t> function_category_of(std::string_view canonical);

// What the table knows of a name written in any ASCII letter case, found
// with one lookup and no upper-cased copy: the name as the table spells it
// (empty when the table has no such name), its canonical name, the
// canonical name's parse class, typed row, family and category (-1: none),
// and whether the name is an aggregate.
struct FunctionNameInfo {
  std::string_view spelling;
  std::string_view canonical;
  std::int16_t typed_row = -1;
  std::int8_t parse_class = -1;
  std::int8_t family = -1;
  std::int8_t category = -1;
  bool aggregate = false;         // in every dialect
  bool duckdb_aggregate = false;  // in DuckDB only
};
FunctionNameInfo function_name_info(std::string_view text);

// The functions that may be written without parentheses (CURRENT_DATE, NOW,
// PI ...).
bool function_name_set_contains(std::string_view upper);
// The same for a name in any ASCII letter case (a token's text, no
// upper-cased copy): the name as the table spells it ("CURRENT_DATE"), or
// empty when `text` is no such function.
std::string_view niladic_function_name(std::string_view text);
// Every name niladic_function_name gives, in the table's order.
std::vector<std::string_view> niladic_function_names();

}  // namespace varilex
