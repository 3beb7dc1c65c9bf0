// RENAME COLUMN.
#include "sql/ast/records.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

GenStatus generate_rename_column(Generator& g, const ast::RenameColumn& r) {
  write_keyword(g, r.exists ? "RENAME COLUMN IF EXISTS " : "RENAME COLUMN ");
  VANTREL_TRY(generate_subexpression(g, r.this_));
  if (!r.to.has_value()) return gen_ok();
  write_keyword(g, " TO ");
  return generate_subexpression(g, *r.to);
}

}  // namespace varilex
