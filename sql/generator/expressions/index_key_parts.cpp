// The key parts of an index or key: column or expression, prefix length,
// operator class, direction and NULLS placement.
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

// An operator class is a name, maybe schema-qualified; written as the
// source had it when every part is a plain name, else quoted.
void write_operator_class(Generator& g, std::string_view opclass) {
  bool plain = true;
  for (std::size_t start = 0; plain;) {
    const std::size_t dot = opclass.find('.', start);
    plain = is_plain_identifier(opclass.substr(start, dot == std::string_view::npos ? opclass.npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (plain) {
    g.write(opclass);
  } else {
    write_name(g, opclass, true);
  }
}

}  // namespace

GenStatus generate_index_column_list(Generator& g, std::span<const ast::IndexKeyPart> parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) g.write(", ");
    const ast::IndexKeyPart& p = parts[i];
    VANTREL_TRY(generate_subexpression(g, p.expression));
    if (p.prefix_length.has_value()) {
      g.write('(');
      if (expr_detail::is_plain_integer(*p.prefix_length)) {
        g.write(*p.prefix_length);
      } else {
        write_string_literal(g, *p.prefix_length);
      }
      g.write(')');
    }
    if (p.opclass.has_value()) {
      g.write(' ');
      write_operator_class(g, *p.opclass);
    }
    if (p.desc) {
      write_keyword(g, " DESC");
    } else if (p.asc) {
      write_keyword(g, " ASC");
    }
    if (p.nulls_first.has_value()) write_keyword(g, *p.nulls_first ? " NULLS FIRST" : " NULLS LAST");
  }
  return gen_ok();
}

}  // namespace varilex
