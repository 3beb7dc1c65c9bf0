// Names: quoting per target dialect (reserved words, leading digits, forced
// quoting), quote characters and their escaping.
#pragma once

#include <span>
#include <string_view>

#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct Identifier;
}

GenStatus generate_identifier(Generator& g, const ast::Identifier& id);
// An alias: quoted only when marked quoted or reserved.
GenStatus generate_alias_name(Generator& g, const ast::Identifier& id);
// "(a, b)"; nothing at all for an empty list.
GenStatus generate_identifier_list(Generator& g, std::span<const ast::Identifier> ids);
// A field name inside a STRUCT type.
void write_struct_field_name(Generator& g, std::string_view name);
// `open`, the text with the closing quote doubled (a backslash before it for
// bigquery; control characters escaped for bigquery and clickhouse), `close`.
void write_quoted_identifier(Generator& g, std::string_view text, char32_t open, char32_t close);
// A bare name text written as an identifier (quoted when the target needs it).
void write_name(Generator& g, std::string_view name, bool quoted = false);

// Letters, digits and "_", not starting with a digit, not empty.
bool is_plain_identifier(std::string_view text);

}  // namespace varilex
