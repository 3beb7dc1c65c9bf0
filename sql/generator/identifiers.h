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
// A key column of a PRIMARY KEY, UNIQUE or INDEX list, whose unquoted text
// may carry a prefix length and an order ("a(10) DESC"): quoted, that suffix
// stays outside the quotes.
GenStatus generate_key_part_name(Generator& g, const ast::Identifier& id);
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

// A name the reader took from one name token and kept as text (an option, a
// property, a language): a plain word bare (in keyword case when `keyword`),
// any other text quoted as a name, since only a quoted name could hold it (a
// string literal there is another token, or none the reader takes).
void write_option_name(Generator& g, std::string_view name, bool keyword);

// Letters, digits and "_", not starting with a digit, not empty.
bool is_plain_identifier(std::string_view text);

}  // namespace varilex
