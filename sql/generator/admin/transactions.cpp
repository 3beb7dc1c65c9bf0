// The transaction statements: BEGIN / START TRANSACTION, COMMIT and ROLLBACK.
#include <algorithm>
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
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

const std::string* string_literal_text(const std::optional<Expression>& e) {
  if (!e.has_value() || !e->is(K::Literal)) return nullptr;
  const auto* s = e->as<ast::Literal>().get_if<ast::Literal::String>();
  return s != nullptr ? &s->value : nullptr;
}

bool is_identifier_named(const std::optional<Expression>& e, std::string_view name) {
  return e.has_value() && e->is(K::Identifier) && e->as<ast::Identifier>().name == name;
}

bool is_boolean(const std::optional<Expression>& e, bool value) {
  return e.has_value() && e->is(K::Boolean) && e->as<ast::BooleanLiteral>().value == value;
}

// The targets whose COMMIT and ROLLBACK read a name after TRANSACTION.
bool reads_transaction_name(const Generator& g) {
  return targets_any(g, {D::TSQL, D::Fabric, D::SQLite, D::Generic, kNoDialect});
}

// The targets whose COMMIT and ROLLBACK read no TRANSACTION word: WORK at
// most, or nothing.
bool reads_no_transaction_word(const Generator& g) {
  return targets_any(g, {D::MySQL, D::Oracle, D::Snowflake, D::ClickHouse, D::Doris, D::StarRocks, D::Trino,
                         D::Presto, D::Athena});
}

// The first word of PostgreSQL's transaction modes, which the reader keeps
// where a name would stand (BEGIN TRANSACTION ISOLATION LEVEL ...). Read
// from T-SQL, SQLite or Snowflake that place holds a name, whatever it is.
bool is_mode_word(const Generator& g, const Expression& e) {
  const D source = g.config().source_dialect;
  if (source == D::TSQL || source == D::Fabric || source == D::SQLite || source == D::Snowflake) return false;
  if (!e.is(K::Identifier)) return false;
  const std::string& w = e.as<ast::Identifier>().name;
  using vantrel::ascii::iequals;
  return iequals(w, "ISOLATION") || iequals(w, "READ") || iequals(w, "DEFERRABLE") || iequals(w, "NOT");
}

// Transaction modes as the reader kept them: words, blanks and commas are
// written as they stand, so that a reserved word among them (ONLY,
// DEFERRABLE) is not quoted into a name. Anything else is a name.
GenStatus write_modes(Generator& g, const Expression& modes) {
  if (modes.is(K::Identifier)) {
    const auto& id = modes.as<ast::Identifier>();
    const bool words = !id.quoted && !id.name.empty() && std::all_of(id.name.begin(), id.name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ' ' ||
             c == ',';
    });
    if (words) {
      g.write(id.name);
      return gen_ok();
    }
  }
  return generate_subexpression(g, modes);
}

// The TRANSACTION word and the name of COMMIT and ROLLBACK.
GenStatus write_transaction_name(Generator& g, const std::optional<Expression>& name, bool rollback) {
  if (!name.has_value()) {
    if (targets_any(g, {D::TSQL, D::Fabric})) write_keyword(g, " TRANSACTION");
    return gen_ok();
  }
  const bool word_only = is_identifier_named(name, "TRANSACTION");
  // COMMIT ignores the name: a label only. ROLLBACK's may name a savepoint,
  // and without it the whole transaction would be undone: reported, and
  // kept as written.
  const bool drop_name = !word_only && !reads_transaction_name(g) && !rollback;
  if ((word_only || drop_name) && reads_no_transaction_word(g)) return gen_ok();
  write_keyword(g, " TRANSACTION");
  if (word_only || drop_name) return gen_ok();
  if (!reads_transaction_name(g))
    VANTREL_TRY(report_unsupported(g, "ROLLBACK TRANSACTION with a transaction or savepoint name is not supported"));
  g.write(' ');
  return generate_subexpression(g, *name);
}

}  // namespace

GenStatus generate_transaction(Generator& g, const ast::Transaction& t) {
  const bool start_marker = is_identifier_named(t.mark, "START");
  const std::string* mark_text = string_literal_text(t.mark);
  const bool transaction_word = is_identifier_named(t.mark, "TRANSACTION") || mark_text != nullptr;
  if (start_marker || targets_any(g, {D::Trino, D::Presto, D::Athena})) {
    if (t.this_.has_value() || mark_text != nullptr)
      VANTREL_TRY(report_unsupported(g, "START TRANSACTION takes no transaction name or mark"));
    write_keyword(g, "START TRANSACTION");
    if (t.modes.has_value()) {
      g.write(' ');
      VANTREL_TRY(write_modes(g, *t.modes));
    }
    return gen_ok();
  }
  write_keyword(g, "BEGIN");
  bool this_written = false;
  if (t.this_.has_value() && t.this_->is(K::Identifier)) {
    const auto& word = t.this_->as<ast::Identifier>().name;
    if (vantrel::ascii::iequals(word, "deferred") || vantrel::ascii::iequals(word, "immediate") ||
        vantrel::ascii::iequals(word, "exclusive")) {
      g.write(' ');
      write_keyword(g, word);
      this_written = true;
    }
  }
  if (transaction_word &&
      !targets_any(g, {D::PostgreSQL, D::MySQL, D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Redshift, D::Oracle,
                       D::ClickHouse, D::Databricks, D::Doris, D::StarRocks, D::Materialize}))
    write_keyword(g, " TRANSACTION");
  // T-SQL's transaction name is a label only: a target that reads none
  // (PostgreSQL's BEGIN takes WORK or TRANSACTION, not a name) goes without.
  const bool names = reads_transaction_name(g) || g.targets(D::Snowflake);
  if (t.this_.has_value() && !this_written && !names && is_mode_word(g, *t.this_)) {
    g.write(' ');
    VANTREL_TRY(write_modes(g, *t.this_));
  } else if (t.this_.has_value() && !this_written && names) {
    // Snowflake names the transaction after NAME; a bare name would not read.
    write_keyword(g, g.targets(D::Snowflake) ? " NAME " : " ");
    VANTREL_TRY(generate_subexpression(g, *t.this_));
  }
  // The mark is written to T-SQL's log, which no other target keeps; it
  // labels the log only, so the statement goes without it, and the report
  // stays in the text where it was.
  if (mark_text != nullptr && !targets_any(g, {D::TSQL, D::Fabric, D::Generic, kNoDialect})) {
    g.write(' ');
    VANTREL_TRY(report_unsupported_inline(g, "BEGIN TRANSACTION WITH MARK is not supported"));
  } else if (mark_text != nullptr) {
    write_keyword(g, " WITH MARK");
    if (!mark_text->empty()) {
      g.write(' ');
      write_string_literal(g, *mark_text);
    }
  }
  if (t.modes.has_value()) {
    g.write(' ');
    VANTREL_TRY(write_modes(g, *t.modes));
  }
  return gen_ok();
}

GenStatus generate_commit(Generator& g, const ast::Commit& c) {
  write_keyword(g, "COMMIT");
  VANTREL_TRY(write_transaction_name(g, c.this_, false));
  if (c.durability.has_value()) {
    write_keyword(g, " WITH");
    g.write(" (");
    write_keyword(g, "DELAYED_DURABILITY");
    g.write(" = ");
    write_keyword(g, is_boolean(c.durability, true) ? "ON" : "OFF");
    g.write(')');
  }
  if (c.chain.has_value()) write_keyword(g, is_boolean(c.chain, false) ? " AND NO CHAIN" : " AND CHAIN");
  return gen_ok();
}

GenStatus generate_rollback(Generator& g, const ast::Rollback& r) {
  write_keyword(g, "ROLLBACK");
  VANTREL_TRY(write_transaction_name(g, r.this_, true));
  if (r.savepoint.has_value()) {
    write_keyword(g, " TO ");
    VANTREL_TRY(generate_subexpression(g, *r.savepoint));
  }
  return gen_ok();
}

}  // namespace varilex
