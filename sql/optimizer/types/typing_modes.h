// The DuckDB and PostgreSQL typing modes: those engines' own result types
// (PostgreSQL's TEXT, NAME and NUMERIC EXTRACT, REAL for short floats;
// DuckDB's BIGINT date parts, DECIMAL defaults and literal-aware IFNULL).
// A rule answers declined (the generic rules apply), no type, or a type.
#pragma once

#include <optional>

#include "sql/ast/expression.h"
#include "sql/optimizer/types/common_type.h"

namespace varilex::optimizer {

class TypeAnnotator;

enum class TypingMode : std::uint8_t { DuckDB, PostgreSQL };

// The mode of a dialect, if it has one. Inline: every typed node asks.
inline std::optional<TypingMode> typing_mode(DialectType dialect) noexcept {
  if (dialect == DialectType::DuckDB) return TypingMode::DuckDB;
  if (dialect == DialectType::PostgreSQL) return TypingMode::PostgreSQL;
  return std::nullopt;
}

// Declined is the outer none.
using ModeAnswer = std::optional<TypeResult>;

ModeAnswer dialect_type_of(TypeAnnotator& a, TypingMode mode, const Expression& e);
ModeAnswer dialect_function_type_of(TypeAnnotator& a, TypingMode mode, const Expression& call);
ast::DataType normalize_type_for_mode(TypingMode mode, const ast::DataType& type);
// The same, moving `type` on where it needs no change.
ast::DataType normalize_type_for_mode(TypingMode mode, ast::DataType&& type);
// The literal typing of the mode.
TypeResult mode_literal_type(TypingMode mode, const Expression& literal);
// One step of COALESCE's typing over its operands that are no literals:
// the type of those before (`before`, none for the first) with the next,
// of type `next`. By the dialect's typing mode (its normalization, then
// the set operation's common type; none where there is no common type),
// else by common_type. A USING or NATURAL join's merged column is typed
// so, as the COALESCE of its sides it stands for.
TypeResult coalesce_step(DialectType dialect, const TypeResult& before, const ast::DataType& next);

}  // namespace varilex::optimizer
