// Which value classes may meet, per dialect: the typing profiles of the
// dialects typed strictly and the predicates the validation type checks
// (and query analysis) ask about comparisons, arithmetic, temporal
// arguments and string literals in set-operation branches. All pure; a
// dialect without a profile accepts everything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sql/ast/expression.h"
#include "sql/dialects/dialect_type.h"
#include "sql/validation/type_classes.h"

namespace varilex::validation {

struct ClassPair {
  TypeClass first;
  TypeClass second;
};

struct DialectTypingProfile {
  std::span<const TypeClass> boolean_classes;   // accepted where a boolean is expected
  std::span<const ClassPair> compatible_pairs;  // comparable, either order
  DialectType dialect;
  bool string_literal_as_number;
  bool string_literal_as_temporal;  // date, time or timestamp
  bool string_literal_as_boolean;
  bool string_unifies_with_scalars;   // set operations: string with any non-array/map/struct
  bool boolean_unifies_with_numbers;  // set operations: boolean with integer or numeric
};

// Generic, PostgreSQL, BigQuery, Snowflake and DuckDB have one; none else.
const DialectTypingProfile* typing_profile(DialectType dialect) noexcept;
inline bool typed_dialect(DialectType dialect) noexcept { return typing_profile(dialect) != nullptr; }

// The expected kind of a built-in function argument, as messages print it.
enum class ArgumentCategory : std::uint8_t { Any = 0, Numeric, Integer, String, Sequence, Temporal, Boolean };
std::string_view argument_category_name(ArgumentCategory c) noexcept;  // "Any", "Numeric", ...

// Boolean through interval.
constexpr bool is_scalar_class(TypeClass c) noexcept { return c >= TypeClass::Boolean && c <= TypeClass::Interval; }
constexpr bool is_number_class(TypeClass c) noexcept { return c == TypeClass::Integer || c == TypeClass::Numeric; }
// Date, time, timestamp and interval.
constexpr bool is_temporal_class(TypeClass c) noexcept { return c >= TypeClass::Date && c <= TypeClass::Interval; }

// The text of a single-quoted string literal, looking through aliases and
// parentheses; null for anything else (national, escape, dollar-quoted,
// raw and triple-quoted strings included).
const std::string* plain_string_literal(const Expression& e) noexcept;

// A plain string literal may stand for a value of class `c` under the
// profile (date, time or timestamp; integer or numeric; boolean).
bool string_literal_stands_for(const DialectTypingProfile& profile, TypeClass c) noexcept;

// A plain string literal whose text is no value of class `target`: a
// boolean spelling (t, f, y, n, 1, 0, yes, no, true, false), a decimal
// number (or inf, infinity, nan), a date or timestamp text; never for other
// targets or other expressions.
bool is_invalid_coercible_literal(const Expression& e, TypeClass target);

// A comparison or combination of `left` (class a) with `right` (class b).
bool type_class_accepts(DialectType dialect, const Expression& left, const Expression& right, TypeClass a,
                        TypeClass b);
// `op` is the arithmetic node (Add, Sub, Mul, Div; any other kind counts
// as "other").
bool arithmetic_operands_accepted(DialectType dialect, const Expression& op, TypeClass a, TypeClass b);
// An argument of class `c` where a date or time value is expected.
bool temporal_argument_accepted(std::string_view function_name, DialectType dialect, const Expression& argument,
                                TypeClass c);
// Projection `index` of the SELECT `query` stands for (through subqueries
// and parentheses) when it is a plain string literal, as written.
const Expression* branch_column_string_literal(const Expression& query, std::size_t index) noexcept;
bool branch_column_literal_accepted(DialectType dialect, const Expression& query, std::size_t index, TypeClass c);

}  // namespace varilex::validation
