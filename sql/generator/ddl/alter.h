// The ALTER TABLE action writers: the statement writer calls one per action,
// the ALTER VIEW and ALTER ... SET writers share the column-action and
// item-list writers. None writes a separator before or after its text.
#pragma once

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/generator/generator.h"

namespace varilex {

// One action; `continues_add_run` when the previous action of the statement
// is an ADD of the same kind (lets the targets that allow it drop the
// repeated ADD).
GenStatus generate_alter_table_action(Generator& g, const ast::AlterTableAction& action, bool continues_add_run);
// The actions that work on the table rather than on one column.
GenStatus generate_alter_table_table_action(Generator& g, const ast::AlterTableAction& action, bool continues_add_run);
// SET DATA TYPE, SET DEFAULT, COMMENT, ... of one column.
GenStatus generate_alter_column_action(Generator& g, const ast::AlterColumnAction& action);
// A tuple's items separated by single blanks; anything else as is.
GenStatus generate_space_separated_items(Generator& g, const Expression& e);
// " PARTITION(k = v, ...)", with its leading blank.
GenStatus write_partition_pairs(Generator& g, const std::vector<std::pair<ast::Identifier, Expression>>& pairs);

}  // namespace varilex
