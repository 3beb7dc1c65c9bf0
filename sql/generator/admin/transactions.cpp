// The transaction statements: BEGIN / START TRANSACTION, COMMIT and ROLLBACK.
#include <algorithm>
#include <array>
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

// The dialects whose transaction statements read a name after TRANSACTION
// (BEGIN, COMMIT and ROLLBACK), Snowflake's BEGIN after NAME aside.
constexpr std::array kNamingDialects{D::TSQL, D::Fabric, D::SQLite};

bool names_transactions(D d) {
  return std::find(kNamingDialects.begin(), kNamingDialects.end(), d) != kNamingDialects.end();
}

// The targets whose COMMIT and ROLLBACK read a name after TRANSACTION; the
// generic writer keeps whatever was read.
bool reads_transaction_name(const Generator& g) {
  return names_transactions(g.config().dialect) || targets_any(g, {D::Generic, kNoDialect});
}

// The targets whose COMMIT and ROLLBACK read no TRANSACTION word: WORK at
// most, or nothing.
bool reads_no_transaction_word(const Generator& g) {
  return targets_any(g, {D::MySQL, D::Oracle, D::Snowflake, D::ClickHouse, D::Doris, D::StarRocks, D::Trino,
                         D::Presto, D::Athena});
}

// The first word of PostgreSQL's transaction modes, which the reader keeps
// where a name would stand (BEGIN TRANSACTION ISOLATION LEVEL ...). Read
// from a dialect that names transactions (Snowflake after NAME) that place
// holds a name, whatever it is. ISOLATION, READ and NOT begin a mode only with the rest of it
// after them; DEFERRABLE is one alone.
bool is_mode_word(const Generator& g, const ast::Transaction& t) {
  const D source = g.config().source_dialect;
  if (names_transactions(source) || source == D::Snowflake) return false;
  if (!t.this_.has_value() || !t.this_->is(K::Identifier)) return false;
  const auto& id = t.this_->as<ast::Identifier>();
  if (id.quoted) return false;
  using vantrel::ascii::iequals;
  if (iequals(id.name, "DEFERRABLE")) return true;
  return t.modes.has_value() && (iequals(id.name, "ISOLATION") || iequals(id.name, "READ") || iequals(id.name, "NOT"));
}

// Transaction modes as the reader kept them: words, blanks and commas are
// written as they stand, so that a reserved word among them (ONLY,
// DEFERRABLE) is not quoted into a name. Anything else is a name.
GenStatus write_modes(Generator& g, const Expression& modes) {
  if (modes.is(K::Identifier)) {
    const auto& id = modes.as<ast::Identifier>();
    const bool words = !id.quoted && !id.name.empty() && std::all_of(id.name.begin(), id.name.end(), [](char c) {
      return c == ' ' || c == ',' || is_word(std::string_view(&c, 1));
    });
    if (words) {
      g.write(id.name);
      return gen_ok();
    }
  }
  return generate_subexpression(g, modes);
}

// The modes of a transaction: PostgreSQL's first mode word, kept where a
// name stands, then the rest. Each is written after a blank.
GenStatus write_all_modes(Generator& g, const ast::Transaction& t, bool first_word) {
  if (first_word) {
    g.write(' ');
    VANTREL_TRY(write_modes(g, *t.this_));
  }
  if (t.modes.has_value()) {
    g.write(' ');
    VANTREL_TRY(write_modes(g, *t.modes));
  }
  return gen_ok();
}

// Whether every mode is READ ONLY or READ WRITE, the only ones MySQL's START
// TRANSACTION reads (its isolation level is set apart).
bool only_access_modes(const ast::Transaction& t, bool first_word) {
  if (!t.modes.has_value() || !t.modes->is(K::Identifier)) return false;
  std::string text = t.modes->as<ast::Identifier>().name;
  if (first_word) text = t.this_->as<ast::Identifier>().name + " " + text;
  using vantrel::ascii::iequals;
  std::string_view rest = text;
  while (true) {
    const std::size_t comma = rest.find(", ");
    const std::string_view mode = rest.substr(0, comma);
    if (!iequals(mode, "READ ONLY") && !iequals(mode, "READ WRITE")) return false;
    if (comma == std::string_view::npos) return true;
    rest = rest.substr(comma + 2);
  }
}

// The targets that read transaction modes after BEGIN.
bool begin_reads_modes(const Generator& g) {
  return targets_any(g, {D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave, D::CockroachDB, D::DuckDB,
                         D::Generic, kNoDialect});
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
  const bool mode_word = is_mode_word(g, t);
  const bool has_modes = mode_word || t.modes.has_value();
  // MySQL's BEGIN takes no modes; its START TRANSACTION reads the access
  // modes.
  const bool mysql_start = has_modes && g.targets(D::MySQL) && only_access_modes(t, mode_word);
  if (start_marker || mysql_start || targets_any(g, {D::Trino, D::Presto, D::Athena})) {
    if ((t.this_.has_value() && !mode_word) || mark_text != nullptr)
      VANTREL_TRY(report_unsupported(g, "START TRANSACTION takes no transaction name or mark"));
    write_keyword(g, "START TRANSACTION");
    return write_all_modes(g, t, mode_word);
  }
  write_keyword(g, "BEGIN");
  bool this_written = mode_word;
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
  if (t.this_.has_value() && !this_written && (reads_transaction_name(g) || g.targets(D::Snowflake))) {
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
  if (!has_modes) return gen_ok();
  // Elsewhere the modes would read as a name, or not at all: reported, and
  // the transaction starts without them.
  if (!begin_reads_modes(g)) {
    g.write(' ');
    return report_unsupported_inline(g, "Transaction modes are not supported");
  }
  return write_all_modes(g, t, mode_word);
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
