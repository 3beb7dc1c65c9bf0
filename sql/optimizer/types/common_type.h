// Which one type holds values of two types: per dialect for set operations
// and the COALESCE family, and the simpler annotator rule `common_type`.
#pragma once

#include <cstdint>
#include <optional>

#include "sql/ast/generated/records_data_types.h"
#include "sql/dialects/dialect_type.h"

namespace varilex::optimizer {

using TypeResult = std::optional<ast::DataType>;

// The canonical form of a type in the dialect (spelling flags cleared,
// dialect aliases such as INT64 folded).
ast::DataType normalize_type_for_dialect(const ast::DataType& type, DialectType dialect);
bool contains_unknown_type(const ast::DataType& type);
ast::DataType wrap_nullable(ast::DataType type);

struct IntegerInfo {
  std::uint16_t bits;
  bool is_unsigned;
};
std::optional<IntegerInfo> integer_type_info(const ast::DataType& type);
bool is_decimal_like(const ast::DataType& type);
bool is_numeric_type(const ast::DataType& type);
bool is_string_type(const ast::DataType& type);
// Oracle's numeric datatypes by rank: BINARY_DOUBLE (and DOUBLE) 2,
// BINARY_FLOAT 1, NUMBER and every other numeric type 0; none for a type
// that is not numeric.
std::optional<int> oracle_numeric_rank(const ast::DataType& type);

// The common type of two set-operation columns; none when the dialect has
// none. External callers pass depth 0.
TypeResult common_set_operation_type(const ast::DataType& left, const ast::DataType& right, DialectType dialect,
                                     unsigned depth = 0);

// The annotator's two-value rule: always a type, Unknown at worst.
ast::DataType common_type(DialectType dialect, const ast::DataType& left, const ast::DataType& right);

// DuckDB's integer promotion; none when it does not apply.
TypeResult promote_integer_types(const ast::DataType& a, const ast::DataType& b, bool arithmetic);

}  // namespace varilex::optimizer
