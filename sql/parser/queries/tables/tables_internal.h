// Pieces of the table-factor suffix reader that live beside their grammar.
#pragma once

#include <string>
#include <vector>

#include "sql/parser/queries/tables/tables.h"

namespace varilex::queries::tables_detail {

// A name at the cursor that can be a table alias written without AS.
bool implicit_alias_at(const Parser& p);
// A name followed by a type at the cursor: a column definition.
bool looks_like_column_definition(const Parser& p);

// FOR SYSTEM_TIME (or FOR SYSTEM TIME) at the cursor.
bool for_system_time_at(const Parser& p);
// The FOR SYSTEM_TIME forms before the alias, as rendered text.
ParseResult<std::string> read_for_system_time(Parser& p);
// FOR SYSTEM_TIME AS OF after the alias, rendered with the source layout.
ParseResult<std::string> read_late_for_system_time(Parser& p);
// FOR VERSION / FOR TIMESTAMP at the cursor.
bool for_version_at(const Parser& p);
ParseResult<ast::Version> read_for_version(Parser& p);
// TIMESTAMP AS OF / VERSION AS OF at the cursor.
bool version_as_of_at(const Parser& p);
ParseResult<ast::Version> read_version_as_of(Parser& p);
// Dremio AT TIMESTAMP / AT SNAPSHOT at the cursor.
bool dremio_at_at(const Parser& p);
ParseResult<ast::Version> read_dremio_at(Parser& p);

// The name after BigQuery WITH OFFSET: a plain name, or AS and any token;
// nothing (nothing consumed) otherwise.
ParseResult<std::optional<ast::Identifier>> read_offset_alias(Parser& p);
// The comments `held`, those the offset alias keeps and those after the
// tokens from `from` to the cursor that no reader took go after the unnested
// value, which every form of the call writes once (the offset alias may be
// written twice).
void keep_unnest_comments(const Parser& p, std::size_t from, ast::UnnestFunc& u, std::vector<std::string> held);

// The factor forms of the primary reader, each entered on its first token.
ParseResult<Expression> parse_parenthesized_factor(Parser& p);
ParseResult<Expression> parse_lateral_factor(Parser& p);
ParseResult<Expression> parse_stage_reference(Parser& p);
// name ( ... ) in a table position, cursor on "(", name already read.
ParseResult<Expression> parse_table_function(Parser& p, const ast::Identifier& name);
// a.b(...) / a.b.c(...), cursor on "(".
// schema.f(...) or catalog.schema.f(...): `parts` are the names before "(".
ParseResult<Expression> parse_qualified_table_function(Parser& p, std::vector<ast::Identifier> parts);

}  // namespace varilex::queries::tables_detail
