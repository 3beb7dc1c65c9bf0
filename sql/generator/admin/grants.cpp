// GRANT and REVOKE with their privileges, principals and securables, and a
// stand-alone grantee.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

// A parameter type of a function object as the parser kept it (INT,
// VARCHAR(10), DOUBLE PRECISION): written as it stands while it holds only
// names, numbers, blanks and balanced brackets; anything else as a quoted
// name, so that no stored text can end the statement early.
void write_parameter_type(Generator& g, std::string_view text) {
  int depth = 0;
  bool plain = !text.empty();
  for (char c : text) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      plain = plain && depth > 0;
      --depth;
    } else if (!(c == ' ' || c == ',' || c == '.' || is_word(std::string_view(&c, 1)))) {
      plain = false;
    }
  }
  if (plain && depth == 0) {
    g.write(text);
  } else {
    write_stored_name(g, text);
  }
}

void write_privileges(Generator& g, const std::vector<ast::Privilege>& privileges) {
  for (std::size_t i = 0; i < privileges.size(); ++i) {
    if (i) g.write(", ");
    write_stored_phrase(g, privileges[i].name);
    if (privileges[i].columns.empty()) continue;
    g.write('(');
    for (std::size_t c = 0; c < privileges[i].columns.size(); ++c) {
      if (c) g.write(", ");
      write_stored_name(g, privileges[i].columns[c]);
    }
    g.write(')');
  }
}

void write_principal_prefix(Generator& g, const ast::GrantPrincipal& p) {
  if (p.is_role) {
    write_keyword(g, "ROLE ");
  } else if (p.is_group) {
    write_keyword(g, "GROUP ");
  } else if (p.is_share) {
    write_keyword(g, "SHARE ");
  }
}

GenStatus write_principals(Generator& g, const std::vector<ast::GrantPrincipal>& principals) {
  for (std::size_t i = 0; i < principals.size(); ++i) {
    if (i) g.write(", ");
    write_principal_prefix(g, principals[i]);
    VANTREL_TRY(generate_identifier(g, principals[i].name));
  }
  return gen_ok();
}

// [KIND] name[(types)]. The PostgreSQL family folds an unquoted function or
// procedure name to upper case; a quoted name keeps its case.
GenStatus write_securable(Generator& g, const std::optional<std::string>& kind, const ast::Identifier& securable,
                          const std::vector<std::string>& params) {
  if (kind.has_value()) {
    write_stored_phrase(g, *kind);
    g.write(' ');
  }
  const bool routine = kind.has_value() && (*kind == "FUNCTION" || *kind == "PROCEDURE");
  if (routine && !securable.quoted &&
      targets_any(g, {D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB})) {
    ast::Identifier upper = securable;
    upper.name = vantrel::ascii::upper(securable.name);
    VANTREL_TRY(generate_identifier(g, upper));
  } else {
    VANTREL_TRY(generate_identifier(g, securable));
  }
  if (!params.empty()) {
    g.write('(');
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (i) g.write(", ");
      write_parameter_type(g, params[i]);
    }
    g.write(')');
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_grant(Generator& g, const ast::Grant& grant) {
  write_keyword(g, "GRANT ");
  write_privileges(g, grant.privileges);
  write_keyword(g, " ON ");
  VANTREL_TRY(write_securable(g, grant.kind, grant.securable, grant.function_params));
  write_keyword(g, " TO ");
  VANTREL_TRY(write_principals(g, grant.principals));
  if (grant.grant_option) write_keyword(g, " WITH GRANT OPTION");
  if (grant.as_principal.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_identifier(g, *grant.as_principal));
  }
  return gen_ok();
}

GenStatus generate_revoke(Generator& g, const ast::Revoke& revoke) {
  write_keyword(g, "REVOKE ");
  if (revoke.grant_option) write_keyword(g, "GRANT OPTION FOR ");
  write_privileges(g, revoke.privileges);
  write_keyword(g, " ON ");
  VANTREL_TRY(write_securable(g, revoke.kind, revoke.securable, revoke.function_params));
  write_keyword(g, " FROM ");
  VANTREL_TRY(write_principals(g, revoke.principals));
  if (revoke.cascade) {
    write_keyword(g, " CASCADE");
  } else if (revoke.restrict) {
    write_keyword(g, " RESTRICT");
  }
  return gen_ok();
}

GenStatus generate_grant_principal(Generator& g, const ast::GrantPrincipal& p) {
  write_principal_prefix(g, p);
  // Bare for a plain name, in the target's quotes otherwise.
  write_stored_name(g, p.name.name);
  return gen_ok();
}

GenStatus generate_grant_privilege(Generator& g, const ast::GrantPrivilege& p) {
  VANTREL_TRY(generate_subexpression(g, p.this_));
  if (p.expressions.empty()) return gen_ok();
  return write_parenthesized_list(g, p.expressions);
}

}  // namespace varilex
