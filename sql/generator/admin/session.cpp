// Session statements: SET and UNSET, SET items and their values, the SET
// statement of the dialects, the Teradata query band, session variables
// (@@scope.name), ALTER SESSION, CURRENT_USER and a statement run under a
// LOCKING modifier.
#include "sql/ast/records.h"
#include "sql/generator/admin/admin.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/support/ascii.h"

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
    // ON and OFF as read keep their case in the node; they are keywords still.
    const std::string word = vantrel::ascii::upper(id->name);
    if (id->name == "DEFAULT" || (!id->quoted && (word == "ON" || word == "OFF"))) {
      write_keyword(g, id->name == "DEFAULT" ? id->name : word);
      return gen_ok();
    }
  }
  return generate_subexpression(g, value);
}

namespace {

using D = DialectType;
using K = ExpressionKind;

bool set_name_is_plain(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!(c == '.' || c == '@' || is_word(std::string_view(&c, 1)))) return false;
  return true;
}

// The name of an assignment as stored (x, @@session.x, search_path); a
// text that is no such name goes in the target's identifier quotes.
GenStatus write_set_item_name(Generator& g, const Expression& name) {
  if (!name.is(K::Identifier)) return generate_subexpression(g, name);
  const auto& text = name.as<ast::Identifier>().name;
  if (set_name_is_plain(text)) {
    g.write(text);
  } else {
    write_quoted_identifier(g, text, g.config().identifier_quote_start, g.config().identifier_quote_end);
  }
  return gen_ok();
}

// The stored characteristics after SET TRANSACTION (ISOLATION LEVEL READ
// COMMITTED, READ ONLY); anything else in them goes through the string
// writer.
void write_transaction_characteristics(Generator& g, std::string_view text) {
  bool plain = true;
  for (char c : text) plain = plain && (c == ' ' || c == ',' || is_word(std::string_view(&c, 1)));
  if (plain) {
    g.write(text);
  } else {
    write_string_literal(g, text);
  }
}

bool is_empty_identifier(const Expression& e) {
  return e.is(K::Identifier) && e.as<ast::Identifier>().name.empty();
}

// The special SET forms; false when the item is an ordinary assignment.
vantrel::Result<bool, SqlError> write_special_set_item(Generator& g, const ast::SetItem& item) {
  if (!item.name.is(K::Identifier)) return false;
  const auto& name = item.name.as<ast::Identifier>().name;
  if (name == "TRANSACTION") {
    write_keyword(g, "TRANSACTION");
    if (item.value.is(K::Identifier) && !item.value.as<ast::Identifier>().name.empty()) {
      g.write(' ');
      write_transaction_characteristics(g, item.value.as<ast::Identifier>().name);
    } else if (!item.value.is(K::Identifier)) {
      VANTREL_TRY(report_unsupported(g, "SET TRANSACTION writes only stored characteristics"));
    }
    return true;
  }
  if (name == "IDENTITY_INSERT") {
    write_keyword(g, "IDENTITY_INSERT ");
    if (item.value.is(K::Tuple) && item.value.as<ast::Tuple>().expressions.size() == 2) {
      const auto& pair = item.value.as<ast::Tuple>().expressions;
      VANTREL_TRY(generate_subexpression(g, pair[0]));
      g.write(' ');
      VANTREL_TRY(generate_set_value(g, pair[1]));
    } else {
      VANTREL_TRY(generate_set_value(g, item.value));
    }
    return true;
  }
  if (name == "SESSION AUTHORIZATION" || name == "CHARACTER SET" || name == "NAMES" || name == "COLLATE") {
    write_keyword(g, name);
    g.write(' ');
    VANTREL_TRY(generate_set_value(g, item.value));
    return true;
  }
  return false;
}

GenStatus write_set_statement_item(Generator& g, const ast::SetItem& item) {
  const bool variable = item.kind == std::optional<std::string>("VARIABLE");
  if (variable) {
    if (targets_any(g, {D::DuckDB, D::Spark, D::Databricks})) write_keyword(g, "VARIABLE ");
  } else if (item.kind.has_value()) {
    if (!item.kind->empty()) write_stored_phrase(g, *item.kind);
    g.write(' ');
  }
  VANTREL_ASSIGN_OR_RETURN(const bool special, write_special_set_item(g, item));
  if (special) return gen_ok();
  if (!variable && is_empty_identifier(item.value)) return generate_subexpression(g, item.name);
  if (!variable && item.no_equals && g.targets(D::TSQL)) {
    VANTREL_TRY(generate_subexpression(g, item.name));
    g.write(' ');
    return generate_set_value(g, item.value);
  }
  VANTREL_TRY(write_set_item_name(g, item.name));
  g.write(" = ");
  return generate_set_value(g, item.value);
}

}  // namespace

GenStatus generate_set_statement(Generator& g, const ast::SetStatement& s) {
  write_keyword(g, "SET");
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    if (i) g.write(',');
    g.write(' ');
    VANTREL_TRY(write_set_statement_item(g, s.items[i]));
  }
  return gen_ok();
}

GenStatus generate_query_band(Generator& g, const ast::QueryBand& q) {
  if (g.targets(D::Teradata)) write_keyword(g, "SET ");
  write_keyword(g, "QUERY_BAND");
  g.write(" = ");
  VANTREL_TRY(generate_subexpression(g, q.this_));
  if (q.update.has_value()) write_keyword(g, " UPDATE");
  if (q.scope.has_value()) {
    write_keyword(g, " FOR ");
    VANTREL_TRY(generate_subexpression(g, *q.scope));
  }
  return gen_ok();
}

GenStatus generate_current_user(Generator& g, const ast::CurrentUser& c) {
  write_keyword(g, "CURRENT_USER");
  if (c.this_.has_value() ||
      targets_any(g, {D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Databricks}))
    g.write("()");
  return gen_ok();
}

// The Teradata request modifier before the statement it governs:
// LOCKING TABLE t FOR ACCESS SELECT ...
GenStatus generate_locking_statement(Generator& g, const ast::LockingStatement& l) {
  VANTREL_TRY(generate_subexpression(g, l.this_));
  g.write(' ');
  return generate_subexpression(g, l.expression);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Session variables (@@scope.name), ALTER SESSION and the privileges of a
// GRANT.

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

}  // namespace varilex
