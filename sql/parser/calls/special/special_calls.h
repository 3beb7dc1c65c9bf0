// Calls whose arguments do not follow the plain comma-separated list: the
// JSON family, conversions, date parts, string forms, rounding, EXTRACT,
// XML functions and a few list forms. The call frame routes names here.
#pragma once

#include <optional>
#include <string_view>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// Class-5 names of the string, date, number, conversion, XML and list forms:
// a node, nothing (declined, nothing consumed) for a name that is not one of
// them, or an error. Cursor after "(" on entry; after ")" on success.
ParseResult<std::optional<Expression>> parse_special_class5(Parser& p, std::string_view name, std::string_view upper,
                                                            std::string_view canonical, bool quoted);

// The JSON family (never declines). Cursor after "(" on entry; after ")" on
// success.
ParseResult<Expression> parse_json_family(Parser& p, std::string_view name, std::string_view upper,
                                          std::string_view canonical);

}  // namespace varilex
