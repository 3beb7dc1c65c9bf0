// Small helpers shared by the expression writers of this folder.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/generator.h"

namespace varilex::expr_detail {

// The address of an optional child, or null when it is absent.
inline const Expression* opt(const std::optional<Expression>& e) { return e.has_value() ? &*e : nullptr; }

// NAME(arg, arg, ...) with the name as a keyword; null arguments are left
// out together with their separator.
GenStatus generate_call(Generator& g, std::string_view name, std::initializer_list<const Expression*> args);
// The same with the arguments of a list after the leading ones.
GenStatus generate_call_with_list(Generator& g, std::string_view name, std::initializer_list<const Expression*> args,
                                  const std::vector<Expression>& rest);

// The text of a plain single-quoted string literal, else null.
const std::string* string_literal_text(const Expression& e);
// The text of a number literal, else null.
const std::string* number_literal_text(const Expression& e);

Expression make_string_literal(std::string text);
Expression make_number_literal(std::string text);

// Whether every byte of the text is a digit (and there is one at least),
// with one optional leading sign.
bool is_plain_integer(std::string_view text);

}  // namespace varilex::expr_detail
