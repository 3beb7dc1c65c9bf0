// Procedural statements: DECLARE and its items, FOR ... IN loops and the T-SQL blocks (TRY/CATCH and
// plain BEGIN ... END).
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

using D = DialectType;

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// T-SQL spells the integer type INTEGER in a declared type, also inside
// the column list of a TABLE type (but not one that defines an index).
std::string tsql_declared_kind(std::string kind) {
  if (kind == "INT") return "INTEGER";
  if (kind.size() < 5 || kind.compare(0, 5, "TABLE") != 0) return kind;
  if (kind.find("CLUSTERED") != std::string::npos || kind.find("INDEX") != std::string::npos) return kind;
  replace_all(kind, " INT ", " INTEGER ");
  replace_all(kind, " INT,", " INTEGER,");
  replace_all(kind, " INT)", " INTEGER)");
  replace_all(kind, "(INT ", "(INTEGER ");
  return kind;
}

const ast::TryCatch* plain_block(const Expression& e) {
  const auto* block = ast::unwrap_annotated(e).get_if<ast::TryCatch>();
  return block && block->plain ? block : nullptr;
}

// Where the statements written one after another stand: "; " goes between
// two of them, a label leads the statement after it with a blank.
enum class AlonePlace { First, AfterStatement, AfterLabel };

// The comments of the wrappers around `s`, outermost first: those before
// it, then those after it.
void append_wrapper_comments(const Expression& s, std::vector<std::string>& before, std::vector<std::string>& after) {
  std::size_t at = after.size();
  for (const Expression* wrapper = &s; wrapper->is(ExpressionKind::Annotated);
       wrapper = &wrapper->as<ast::Annotated>().this_) {
    const auto& a = wrapper->as<ast::Annotated>();
    before.insert(before.end(), a.leading_comments.begin(), a.leading_comments.end());
    after.insert(after.begin() + static_cast<std::ptrdiff_t>(at), a.trailing_comments.begin(),
                 a.trailing_comments.end());
  }
}

// The statements of a block (and of the blocks in it) one after another. The
// comments kept around an inner block go before its first statement and
// after its last; those of an empty one, which writes nothing, wait in
// `pending` for the next statement written.
GenStatus write_statements_alone(Generator& g, const std::vector<Expression>& statements, AlonePlace& place,
                                 std::vector<std::string>& pending) {
  for (const auto& s : statements) {
    if (const ast::TryCatch* inner = plain_block(s)) {
      if (!s.is(ExpressionKind::Annotated)) {
        VANTREL_TRY(write_statements_alone(g, inner->try_body, place, pending));
        continue;
      }
      std::vector<std::string> before;
      std::vector<std::string> after;
      append_wrapper_comments(s, before, after);
      if (inner->try_body.empty()) {
        pending.insert(pending.end(), before.begin(), before.end());
        pending.insert(pending.end(), after.begin(), after.end());
        continue;
      }
      std::vector<Expression> body = inner->try_body;
      auto& first = ast::wrapper_leading_comments(body.front()).edit();
      first.insert(first.begin(), before.begin(), before.end());
      auto& last = ast::wrapper_comments(body.back()).edit();
      last.insert(last.end(), after.begin(), after.end());
      VANTREL_TRY(write_statements_alone(g, body, place, pending));
      continue;
    }
    if (place == AlonePlace::AfterStatement) g.write("; ");
    if (place == AlonePlace::AfterLabel) g.write(' ');
    place = is_statement_label(s) ? AlonePlace::AfterLabel : AlonePlace::AfterStatement;
    write_leading_comments(g, pending);
    pending.clear();
    VANTREL_TRY(generate_subexpression(g, s));
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_try_catch(Generator& g, const ast::TryCatch& t) {
  if (t.plain) {
    // Elsewhere BEGIN starts a transaction: a block, which groups nothing
    // when it stands alone, is its statements; one under another statement
    // has no such form there.
    if (!g.targets(D::TSQL) && !g.targets(D::Fabric)) {
      if (g.statement && plain_block(*g.statement) == &t) {
        AlonePlace place = AlonePlace::First;
        std::vector<std::string> pending;
        VANTREL_TRY(write_statements_alone(g, t.try_body, place, pending));
        // An empty block does nothing: nothing but its comments stands in
        // its place.
        if (place == AlonePlace::First) {
          if (!pending.empty()) {
            write_comment(g, pending.front());
            write_trailing_comments(g, std::vector<std::string>(pending.begin() + 1, pending.end()));
          }
          return report_unsupported(g, "BEGIN ... END block without statements");
        }
        write_trailing_comments(g, pending);
        return gen_ok();
      }
      VANTREL_TRY(report_unsupported(g, "BEGIN ... END block of statements"));
    }
    write_keyword(g, "BEGIN");
    VANTREL_TRY(generate_statement_block(g, t.try_body));
    write_keyword(g, "END");
    return gen_ok();
  }
  write_keyword(g, "BEGIN TRY");
  VANTREL_TRY(generate_statement_block(g, t.try_body));
  write_keyword(g, "END TRY");
  if (!t.catch_body.has_value()) return gen_ok();
  write_separator(g);
  write_keyword(g, "BEGIN CATCH");
  VANTREL_TRY(generate_statement_block(g, *t.catch_body));
  write_keyword(g, "END CATCH");
  return gen_ok();
}

GenStatus generate_declare(Generator& g, const ast::Declare& d) {
  write_keyword(g, "DECLARE ");
  if (d.replace) write_keyword(g, "OR REPLACE ");
  return generate_list(g, d.expressions);
}

GenStatus generate_declare_item(Generator& g, const ast::DeclareItem& d) {
  VANTREL_TRY(generate_subexpression(g, d.this_));
  for (const auto& name : d.additional_names) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, name));
  }
  if (d.kind.has_value()) {
    g.write(' ');
    if (g.targets(D::BigQuery)) {
      g.write(*d.kind);
    } else if (g.targets(D::TSQL)) {
      g.write(tsql_declared_kind(*d.kind));
    } else {
      if (d.has_as) write_keyword(g, "AS ");
      g.write(*d.kind);
    }
  }
  if (!d.default_.has_value()) return gen_ok();
  if (g.targets(D::BigQuery)) {
    write_keyword(g, " DEFAULT ");
  } else {
    g.write(" = ");
  }
  return generate_subexpression(g, *d.default_);
}

GenStatus generate_for_in(Generator& g, const ast::ForIn& f) {
  write_keyword(g, "FOR ");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  write_keyword(g, " DO ");
  return generate_subexpression(g, f.expression);
}

}  // namespace varilex
