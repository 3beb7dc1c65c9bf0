// Writers of GRANT and REVOKE, of a stand-alone grantee, and of the
// transaction statements BEGIN / START TRANSACTION, COMMIT and ROLLBACK.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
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
  // VARCHAR(10) raises the depth to 1 and brings it back to 0, so it is written unchanged.
  // VARCHAR(10 ends at depth 1 and goes out as a quoted name.
  int depth = 0;
  bool plain = !text.empty();
  for (char c : text) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // The final count alone isn't enough: INT) x ( also ends at 0. A closing bracket with none
      // open must therefore rule out the plain form at once.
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
    // Columns belong to the privilege before them, as in SELECT(a, b), INSERT; a privilege without
    // columns gets no brackets.
    if (privileges[i].columns.empty()) continue;
    g.write('(');
    for (std::size_t c = 0; c < privileges[i].columns.size(); ++c) {
      if (c) g.write(", ");
      write_stored_name(g, privileges[i].columns[c]);
    }
    g.write(')');
  }
}

// At most one prefix is written: role comes before group, and group before share, if several flags
// are set. With none set the name stands alone.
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
  // The kind is compared exactly, so only the upper-case words count as routines. Without a kind
  // the name is never folded.
  const bool routine = kind.has_value() && (*kind == "FUNCTION" || *kind == "PROCEDURE");
  if (routine && !securable.quoted &&
      targets_any(g, {D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB})) {
    // The folding works on a copy because the tree is const: my_fn is written as MY_FN while the
    // stored name stays as it was.
    ast::Identifier upper = securable;
    upper.name = vantrel::ascii::upper(securable.name);
    VANTREL_TRY(generate_identifier(g, upper));
  } else {
    VANTREL_TRY(generate_identifier(g, securable));
  }
  // An empty list writes no brackets at all, so a routine with no parameter types appears as its
  // name alone.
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

bool is_identifier_named(const std::optional<Expression>& e, std::string_view name) {
  return e.has_value() && e->is(K::Identifier) && e->as<ast::Identifier>().name == name;
}

bool is_boolean(const std::optional<Expression>& e, bool value) {
  return e.has_value() && e->is(K::Boolean) && e->as<ast::BooleanLiteral>().value == value;
}

// Returns null for an absent expression, another kind of node or a literal that isn't a string. An
// empty string gives a non-null pointer, which lets generate_transaction tell a mark without text
// from no mark. The pointer refers into the tree and is valid only while the tree lives.
const std::string* string_literal_text(const std::optional<Expression>& e) {
  if (!e.has_value() || !e->is(K::Literal)) return nullptr;
  const auto* s = e->as<ast::Literal>().get_if<ast::Literal::String>();
  return s != nullptr ? &s->value : nullptr;
}

// The TRANSACTION word and the name of COMMIT and ROLLBACK.
GenStatus write_transaction_name(Generator& g, const std::optional<Expression>& name) {
  if (!name.has_value()) {
    // T-SQL and Fabric get the TRANSACTION word even when the tree has no name; other dialects
    // write the bare COMMIT or ROLLBACK.
    if (targets_any(g, {D::TSQL, D::Fabric})) write_keyword(g, " TRANSACTION");
    return gen_ok();
  }
  write_keyword(g, " TRANSACTION");
  // An identifier spelled TRANSACTION marks the bare keyword, not a name. Returning here keeps it
  // from being written twice, as COMMIT TRANSACTION TRANSACTION.
  if (is_identifier_named(name, "TRANSACTION")) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *name);
}

}  // namespace

// The clauses have a fixed order: privileges, object, principals, then the grant option and the AS
// principal. An error from any part that returns a status stops the statement there, leaving the
// text already written in the generator.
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
  // The grant option stands before the privileges here, whereas generate_grant writes it after the
  // principals.
  if (revoke.grant_option) write_keyword(g, "GRANT OPTION FOR ");
  write_privileges(g, revoke.privileges);
  write_keyword(g, " ON ");
  VANTREL_TRY(write_securable(g, revoke.kind, revoke.securable, revoke.function_params));
  write_keyword(g, " FROM ");
  VANTREL_TRY(write_principals(g, revoke.principals));
  // If both flags are set, CASCADE is written and RESTRICT is left out.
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

// The mark field carries three different things: an identifier START for the START TRANSACTION
// form, an identifier TRANSACTION for the optional word, or a string literal for the text of WITH
// MARK.
GenStatus generate_transaction(Generator& g, const ast::Transaction& t) {
  const bool start_marker = is_identifier_named(t.mark, "START");
  const std::string* mark_text = string_literal_text(t.mark);
  // A string mark implies the TRANSACTION word, so a transaction t marked 'm' becomes BEGIN
  // TRANSACTION t WITH MARK 'm' in T-SQL.
  const bool transaction_word = is_identifier_named(t.mark, "TRANSACTION") || mark_text != nullptr;
  if (start_marker || targets_any(g, {D::Trino, D::Presto, D::Athena})) {
    // START TRANSACTION has no place for a name or mark. If the report doesn't stop generation,
    // both are dropped and the statement is written without them.
    if (t.this_.has_value() || mark_text != nullptr)
      VANTREL_TRY(report_unsupported(g, "START TRANSACTION takes no transaction name or mark"));
    write_keyword(g, "START TRANSACTION");
    if (t.modes.has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, *t.modes));
    }
    return gen_ok();
  }
  write_keyword(g, "BEGIN");
  // Records that the first field was a locking word and is already written, so that it isn't
  // repeated below as a transaction name.
  bool this_written = false;
  if (t.this_.has_value() && t.this_->is(K::Identifier)) {
    const auto& word = t.this_->as<ast::Identifier>().name;
    // These words come directly after BEGIN and before TRANSACTION, as in BEGIN IMMEDIATE
    // TRANSACTION. They are matched in any case.
    if (vantrel::ascii::iequals(word, "deferred") || vantrel::ascii::iequals(word, "immediate") ||
        vantrel::ascii::iequals(word, "exclusive")) {
      g.write(' ');
      write_keyword(g, word);
      this_written = true;
    }
  }
  // For the listed dialects the word is left out and BEGIN stands alone, even if the tree carries
  // it.
  if (transaction_word &&
      !targets_any(g, {D::PostgreSQL, D::MySQL, D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Redshift, D::Oracle,
                       D::ClickHouse, D::Databricks, D::Doris, D::StarRocks, D::Materialize}))
    write_keyword(g, " TRANSACTION");
  if (t.this_.has_value() && !this_written) {
    // Snowflake names the transaction after NAME; a bare name would not read.
    write_keyword(g, g.targets(D::Snowflake) ? " NAME " : " ");
    VANTREL_TRY(generate_subexpression(g, *t.this_));
  }
  if (mark_text != nullptr) {
    write_keyword(g, " WITH MARK");
    // A mark with empty text still writes WITH MARK, just without a string after it.
    if (!mark_text->empty()) {
      g.write(' ');
      write_string_literal(g, *mark_text);
    }
  }
  if (t.modes.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *t.modes));
  }
  return gen_ok();
}

GenStatus generate_commit(Generator& g, const ast::Commit& c) {
  write_keyword(g, "COMMIT");
  VANTREL_TRY(write_transaction_name(g, c.this_));
  if (c.durability.has_value()) {
    write_keyword(g, " WITH");
    g.write(" (");
    write_keyword(g, "DELAYED_DURABILITY");
    g.write(" = ");
    // Any durability value other than a literal true is written as OFF; an absent one leaves out
    // the whole WITH clause.
    write_keyword(g, is_boolean(c.durability, true) ? "ON" : "OFF");
    g.write(')');
  }
  // The field has three outcomes: absent writes nothing, a literal false writes AND NO CHAIN, and
  // any other value writes AND CHAIN.
  if (c.chain.has_value()) write_keyword(g, is_boolean(c.chain, false) ? " AND NO CHAIN" : " AND CHAIN");
  return gen_ok();
}

GenStatus generate_rollback(Generator& g, const ast::Rollback& r) {
  write_keyword(g, "ROLLBACK");
  VANTREL_TRY(write_transaction_name(g, r.this_));
  // The savepoint comes after whatever write_transaction_name produced, so a tree with a savepoint
  // sp and no name gives ROLLBACK TO sp in dialects that add no TRANSACTION word.
  if (r.savepoint.has_value()) {
    write_keyword(g, " TO ");
    VANTREL_TRY(generate_subexpression(g, *r.savepoint));
  }
  return gen_ok();
}

}  // namespace varilex
