// Clause writers of column definitions and constraints that the CREATE
// TABLE, ALTER TABLE and table-constraint writers call directly. None
// writes a blank before or after its own text.
#pragma once

#include <optional>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/generator/generator.h"

namespace varilex {

// One column of CREATE TABLE or ALTER TABLE: name, type, attributes,
// constraints and trailing options.
GenStatus generate_column_definition(Generator& g, const ast::ColumnDef& c);
// TiDB's AUTO_RANDOM attribute (reported on other targets).
GenStatus generate_auto_random(Generator& g, const ast::TiDBAutoRandom& r);
// The auto-increment clause of a column, spelled per target.
GenStatus generate_generated_as_identity(Generator& g, const ast::ColumnDef& c);
// IDENTITY, with (start, increment) defaulting to 0 and 1 when parenthesized.
GenStatus generate_identity_seed(Generator& g, const std::optional<Expression>& start,
                                 const std::optional<Expression>& increment, bool parenthesized);
// GENERATED {ALWAYS | BY DEFAULT [ON NULL]} AS IDENTITY.
void generate_identity_head(Generator& g, const ast::GeneratedAsIdentity& identity);
GenStatus generate_computed_column(Generator& g, const ast::ComputedColumn& c);
void generate_generated_as_row(Generator& g, bool start, bool hidden);
// [FOREIGN KEY] REFERENCES table [(columns)].
GenStatus generate_references_target(Generator& g, const ast::ForeignKeyRef& r);

// One table-level constraint or index element of CREATE TABLE or ALTER
// TABLE ... ADD, and the characteristics after a constraint or an index.
GenStatus generate_table_constraint(Generator& g, const ast::TableConstraint& c);
void generate_constraint_modifiers(Generator& g, const ast::ConstraintModifiers& m);
void generate_index_modifiers(Generator& g, const ast::ConstraintModifiers& m);

}  // namespace varilex
