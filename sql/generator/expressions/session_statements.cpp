// Writers of the kinds described in sql/ast/nodes/session_statements.toml
// that the generator core leaves to the node writers: SET and UNSET, SET
// items and their values.
#include "sql/ast/records.h"
#include "sql/generator/expressions/routines.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

GenStatus generate_set(Generator& g, const ast::Set& s) {
  write_keyword(g, s.unset.has_value() ? "UNSET" : "SET");
  if (s.tag.has_value()) write_keyword(g, " TAG");
  if (s.expressions.empty()) return gen_ok();
  g.write(' ');
  return generate_list(g, s.expressions);
}

GenStatus generate_set_item(Generator& g, const ast::SetItem& s) {
  if (s.kind.has_value()) {
    write_stored_keyword(g, *s.kind);
    g.write(' ');
  }
  VANTREL_TRY(generate_subexpression(g, s.name));
  g.write(" = ");
  return generate_subexpression(g, s.value);
}

GenStatus generate_set_value(Generator& g, const Expression& value) {
  if (const auto* id = value.get_if<ast::Identifier>(); id != nullptr && value.is(ExpressionKind::Identifier)) {
    if (id->name == "DEFAULT" || id->name == "ON" || id->name == "OFF") {
      write_keyword(g, id->name);
      return gen_ok();
    }
  }
  return generate_subexpression(g, value);
}

}  // namespace varilex
