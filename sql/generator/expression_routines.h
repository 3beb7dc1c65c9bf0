// Routines over expressions that writers call before writing: constant
// folding, concatenation chains, MERGE target qualifiers. None writes text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"

namespace varilex {

// The value of an integer expression of number literals, + - * / and
// parentheses; nothing when it is not constant or would overflow.
std::optional<std::int64_t> fold_integer_constant(const Expression& e);
// The operands of a || chain (DPipe), left to right, appended to `out`.
void flatten_concat_chain(const Expression& e, std::vector<const Expression*>& out);
// The keys of a JSON path text: $.a.b[0] gives a, b, 0; $.a['x.y'] gives a,
// x.y; a bracketed * is dropped. Keys keep their characters as written.
std::vector<std::string> split_json_path(std::string_view path);
// A copy of `e` without the qualifier when it names the MERGE target.
Expression strip_merge_target_qualifier(const std::vector<std::string>& names, const Expression& e);

}  // namespace varilex
