// Session variables (@@scope.name), ALTER SESSION and the privileges of a
// GRANT.
#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

GenStatus generate_session_parameter(Generator& g, const ast::SessionParameter& p) {
  g.write("@@");
  if (p.kind.has_value()) {
    // The scope is a word (GLOBAL, SESSION); any other text stays a string.
    if (p.kind->empty() || is_plain_identifier(*p.kind)) {
      g.write(*p.kind);
    } else {
      write_string_literal(g, *p.kind);
    }
    g.write('.');
  }
  return generate_subexpression(g, p.this_);
}

GenStatus generate_alter_session(Generator& g, const ast::AlterSession& a) {
  write_keyword(g, a.unset.has_value() ? "ALTER SESSION UNSET " : "ALTER SESSION SET ");
  return generate_list(g, a.expressions);
}

GenStatus generate_grant_privilege(Generator& g, const ast::GrantPrivilege& p) {
  VANTREL_TRY(generate_subexpression(g, p.this_));
  if (p.expressions.empty()) return gen_ok();
  g.write('(');
  VANTREL_TRY(generate_list(g, p.expressions));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
