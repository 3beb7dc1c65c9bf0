// A column definition held as a node (name, type and PATH), and a column
// position (FIRST, AFTER name).
#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"

namespace varilex {

// Writes a column as its name, type and PATH, and a column position as FIRST or AFTER with a name.
GenStatus generate_column_def(Generator& g, const ast::ColumnDef& c) {
  VANTREL_TRY(generate_identifier(g, c.name));
  // A type tagged Unknown leaves the name alone, with no trailing space.
  if (c.data_type.tag() != ast::DataType::Tag::Unknown) {
    g.write(' ');
    VANTREL_TRY(generate_data_type(g, c.data_type));
  }
  for (const ast::ColumnConstraint& constraint : c.constraints) {
    const auto* path = constraint.get_if<ast::ColumnConstraint::Path>();
    // Constraints of other kinds are passed over without a report; this form of a column carries
    // PATH alone.
    if (path == nullptr) continue;
    write_keyword(g, " PATH ");
    VANTREL_TRY(generate_subexpression(g, path->value));
  }
  return gen_ok();
}

GenStatus generate_column_position(Generator& g, const ast::ColumnPosition& p) {
  if (const auto* after = p.get_if<ast::ColumnPosition::After>()) {
    write_keyword(g, "AFTER ");
    return generate_identifier(g, after->value);
  }
  // Any position that does not hold After is written as FIRST.
  write_keyword(g, "FIRST");
  return gen_ok();
}

}  // namespace varilex
