// The pieces of a column definition that its reader shares with the
// generated-value and dialect-attribute readers. Seen only in ddl/.
#pragma once

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/parser/core/parser.h"

namespace varilex {

// The expression chain up to OR, without assignment and the ClickHouse
// ternary (a CHECK, MATERIALIZED or ALIAS condition without parentheses).
ParseResult<Expression> parse_bare_condition(Parser& p);

// AUTO_INCREMENT / IDENTITY with their start, increment and order, and the
// TiDB AUTO_RANDOM keyword; false (nothing consumed) when neither stands here.
ParseResult<bool> read_auto_increment_or_random(Parser& p, ast::ColumnDef& column);
// GENERATED ... AS: identity, computed expression or system-versioning row
// (cursor after GENERATED).
ParseStatus read_generated_clause(Parser& p, ast::ColumnDef& column);
// TiDB AUTO_RANDOM written in executable comments before the cursor.
ParseStatus read_executable_auto_random(Parser& p, ast::ColumnDef& column);

// UNSIGNED, ZEROFILL and SIGNED after the type, then an OPTIONS list.
ParseStatus read_type_modifiers(Parser& p, ast::ColumnDef& column);
// One dialect attribute of the option loop; false when none stands here.
ParseResult<bool> read_column_attribute(Parser& p, ast::ColumnDef& column);

}  // namespace varilex
