// Type checks over a type-annotated statement. Internal to the validation
// library.
#pragma once

#include <memory>

#include "sql/functions/function_arity.h"
#include "sql/validation/select_checks.h"

namespace varilex::validation {

TypeClass data_type_class(const ast::DataType& type);
// From the node alone, never from its inferred type.
TypeClass expression_type_class(const Expression& e);
// What every check uses for an operand: unknown for a call the dialect
// does not know, else the inferred type's class, else the node's.
TypeClass operand_type_class(const Expression& e, DialectType dialect);

// Where a boolean is expected: the dialect's boolean classes and boolean
// spellings of string literals. The IFF condition takes it as it is; a
// clause condition in Snowflake also refuses every scalar class but boolean.
bool iff_condition_accepted(const Expression& e, TypeClass c, DialectType dialect);
bool condition_accepted(const Expression& e, TypeClass c, DialectType dialect);

struct AssignmentContext {
  DialectType dialect;
  const TableColumnIndex& index;
  bool strict_typed;
  bool strict_assignment;
};

// The class at `position` of a branch; unknown for a side the name
// alignment leaves empty.
TypeClass side_class(const std::vector<TypeClass>& classes, std::optional<std::size_t> position);
// The class of a column fed by two branches of a set operation.
TypeClass merge_column_classes(TypeClass a, TypeClass b);
// One class per output column of a query expression; none when a star or
// a name-aligned set operation hides which columns there are.
using ClassMemo = std::unordered_map<const Expression*, std::optional<std::vector<TypeClass>>>;
std::optional<std::vector<TypeClass>> query_output_classes(const Expression& query, DialectType dialect,
                                                           ClassMemo* memo = nullptr);

void check_insert_assignments(const ast::Insert& insert, const AssignmentContext& run, Diagnostics& out);
void check_update_assignments(const ast::Update& update, const AssignmentContext& run, Diagnostics& out);

// A Snowflake UNION, INTERSECT or EXCEPT by the engine's own type families.
struct SnowflakeTypes;  // column types per query node, computed once a run
std::shared_ptr<SnowflakeTypes> make_snowflake_types();
void check_snowflake_set_operation(const Expression& node, bool strict_typed, SnowflakeTypes& memo,
                                   Diagnostics& out);

// Conditions of clauses and the operands of AND, OR and NOT; the INSERT and
// UPDATE assignments of the tables in `index`; set-operation columns.
struct TypeCheckOptions {
  const FunctionArityLookup* catalogue = nullptr;
  const std::vector<std::string>* known_functions = nullptr;
  const std::vector<std::string>* known_types = nullptr;
  // Generic calls are also checked against the catalogue (when the
  // statement's semantic pass has not done so already).
  bool unknown_functions = false;
};
void check_expression_types(Diagnostics& out, const Expression& statement, DialectType dialect, bool strict,
                            const TableColumnIndex& index, const TypeCheckOptions& options = {});

}  // namespace varilex::validation
