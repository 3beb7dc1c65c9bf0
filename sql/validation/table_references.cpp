// Tables a statement reads that the caller's schema does not hold.
#include "sql/ast/records.h"
#include "sql/validation/checks.h"

namespace varilex::validation {

void check_table_reference(const ast::TableRef& table, const TableColumnIndex& index, bool strict,
                           Diagnostics& out) {
  if (!index.keys.empty() && find_table_columns(table, index)) return;
  out.push_back(make_diagnostic(MessageId::unknown_table, strict, table.name.span, {table_display_name(table)}));
}

}  // namespace varilex::validation
