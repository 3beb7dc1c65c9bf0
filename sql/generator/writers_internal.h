// Small helpers shared by the expression writers of this folder.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/generator/generator.h"

namespace varilex::expr_detail {

// The address of an optional child, or null when it is absent.
inline const Expression* opt(const std::optional<Expression>& e) { return e.has_value() ? &*e : nullptr; }

// NAME(arg, arg, ...) with the name as a keyword; null arguments are left
// out together with their separator. A null argument before a present one
// moves that one to another position: the loss is reported.
GenStatus generate_call(Generator& g, std::string_view name, std::initializer_list<const Expression*> args);
// The same without the report, for calls whose short forms name the later
// arguments on purpose.
GenStatus generate_call_unchecked(Generator& g, std::string_view name, std::initializer_list<const Expression*> args);
// NAME(a, b[, unit]) with the unit a stored word (write_stored_word).
GenStatus generate_unit_call(Generator& g, std::string_view name, const Expression& a, const Expression& b,
                             const std::optional<std::string>& unit);
// NAME(arg[, 'text']) with the text as a string literal of the target.
GenStatus generate_call_with_text(Generator& g, std::string_view name, const Expression& arg,
                                  const std::optional<std::string>& text);
// ", e" when the optional argument is present; nothing else.
GenStatus write_optional_argument(Generator& g, const std::optional<Expression>& e);
// "(e)" after a word when the optional argument is present; nothing else.
GenStatus generate_optional_parenthesized(Generator& g, const std::optional<Expression>& e);
// " FILTER(WHERE condition)" when a filter is present.
GenStatus generate_filter_clause(Generator& g, const std::optional<Expression>& filter);
// KEYWORD value, one blank between.
GenStatus generate_keyword_and_value(Generator& g, std::string_view keyword, const Expression& value);
// KEYWORD (item, item, ...); the parentheses also around an empty list.
GenStatus generate_keyword_and_list(Generator& g, std::string_view keyword, std::span<const Expression> items);
// open, e, close.
GenStatus generate_enclosed(Generator& g, std::string_view open, const Expression& e, std::string_view close);
// Reports an absent optional field whose value the written form drops.
GenStatus report_dropped(Generator& g, std::string_view what, bool present);
// The same with the arguments of a list after the leading ones.
GenStatus generate_call_with_list(Generator& g, std::string_view name, std::initializer_list<const Expression*> args,
                                  const std::vector<Expression>& rest);

// Plain words separated by single blanks (DAY, ORDER BY, NULL ON ERROR).
bool is_keyword_phrase(std::string_view text);
// A stored word or phrase (a unit, a kind, a clause) as a keyword when it
// is made of plain words; any other text came from a string and is written
// as a string literal.
void write_stored_word(Generator& g, std::string_view word);

// A name held as text (an alias, a field name taken from a string): bare
// when it is a plain name the target reads as one, else quoted.
void write_stored_name(Generator& g, std::string_view name);

// The text of a plain single-quoted string literal, else null.
const std::string* string_literal_text(const Expression& e);
// The text of a number literal, else null.
const std::string* number_literal_text(const Expression& e);

Expression make_string_literal(std::string text);
Expression make_number_literal(std::string text);

// Digits with an optional sign and an optional fraction (1, -2, 0.5).
bool is_plain_number(std::string_view text);

// Whether every byte of the text is a digit (and there is one at least),
// with one optional leading sign.
bool is_plain_integer(std::string_view text);

}  // namespace varilex::expr_detail
