// Output columns of a query read from its tree alone, and the column
// alignment of set operations that match their inputs by name (BY NAME,
// CORRESPONDING).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/generated/records_literals.h"
#include "sql/dialects/dialect_type.h"
#include "sql/support/result.h"

namespace varilex::optimizer {

struct ByNameSetOperationError {
  enum class Kind : std::uint8_t { Message, DuplicateColumn, ColumnSetMismatch, MissingColumn };
  Kind kind;
  std::string text;
  std::string message() const;
};

struct NameAlignedColumn {
  ast::Identifier output;
  std::optional<std::size_t> left;
  std::optional<std::size_t> right;
};

enum class NameAlignment : std::uint8_t { None, Strict, Inner, Left, Full };

// The output identifiers of a query as its text names them.
vantrel::Result<std::vector<ast::Identifier>, ByNameSetOperationError> query_output_columns(const Expression& query,
                                                                                           DialectType dialect);

// Why a SELECT's items give no list of output names: the first item that
// is a star left whole, has no name, or is an alias list with an unnamed
// entry.
enum class SelectOutputNames : std::uint8_t { Named, Star, Unnamed, UnnamedAlias };
// The output names of the SELECT `select`'s items, in order, read in place
// into `out` (emptied unless Named): the names query_output_columns gives.
SelectOutputNames select_output_names(const Expression& select, std::vector<const ast::Identifier*>& out);

// For a name-aligned UNION, INTERSECT or EXCEPT: which input column feeds
// each output column; none for every other node and for positional ones.
vantrel::Result<std::optional<std::vector<NameAlignedColumn>>, ByNameSetOperationError> set_operation_info(
    const Expression& node, DialectType dialect);

NameAlignment name_alignment_mode(const Expression& set_operation, DialectType dialect);

// An identifier, a column's name or an alias's name (through Annotated):
// the name an output column is given, or null for an unnamed one.
const ast::Identifier* projection_output_name(const Expression& projection);
std::optional<ast::Identifier> projection_output_identifier(const Expression& projection);

}  // namespace varilex::optimizer
