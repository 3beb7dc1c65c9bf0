// Writers of the kinds described in sql/ast/nodes/table_refs.toml that the
// query writers leave to the node writers: CHANGES and time-travel clauses,
// PRIOR, ROWS FROM and table aliases with their column lists.
#include "sql/ast/records.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;

}  // namespace

// The parentheses are written even without an INFORMATION argument. The time-travel parts follow
// outside them, as in CHANGES (INFORMATION => DEFAULT) AT (...) END (...).
GenStatus generate_changes(Generator& g, const ast::Changes& c) {
  write_keyword(g, "CHANGES (");
  if (c.information.has_value()) {
    write_keyword(g, "INFORMATION => ");
    VANTREL_TRY(generate_subexpression(g, *c.information));
  }
  g.write(')');
  // The loop goes over pointers, so the optional children are not copied; the order of the list is
  // the order in the SQL, the starting point before the end.
  for (const auto* part : {&c.at_before, &c.end}) {
    if (!part->has_value()) continue;
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, **part));
  }
  return gen_ok();
}

// Turns TIMESTAMP with the kind AS OF into FOR TIMESTAMP AS OF x, without FOR on Hive, Spark and
// Databricks. Dremio has its own wording and returns early, leaving v.kind unused.
GenStatus generate_version(Generator& g, const ast::Version& v) {
  const auto* id = v.this_.is(ExpressionKind::Identifier) ? &v.this_.as<ast::Identifier>() : nullptr;
  const auto write_expression = [&](const Expression& e) -> GenStatus {
    g.write(' ');
    return generate_subexpression(g, e);
  };
  if (g.targets(D::Dremio)) {
    // The word version in either case selects AT SNAPSHOT; another word, or a node that is no
    // identifier, gives AT TIMESTAMP.
    const bool snapshot = id != nullptr && vantrel::ascii::iequals(id->name, "version");
    write_keyword(g, snapshot ? "AT SNAPSHOT" : "AT TIMESTAMP");
    if (v.expression.has_value()) VANTREL_TRY(write_expression(*v.expression));
    return gen_ok();
  }
  if (!(g.targets(D::Hive) || g.targets(D::Spark) || g.targets(D::Databricks))) write_keyword(g, "FOR ");
  // The kind of time travel (TIMESTAMP, VERSION) and the AS OF words are
  // stored words.
  if (id != nullptr) {
    write_stored_keyword(g, id->name);
  } else {
    VANTREL_TRY(generate_subexpression(g, v.this_));
  }
  g.write(' ');
  write_stored_phrase(g, v.kind);
  if (v.expression.has_value()) VANTREL_TRY(write_expression(*v.expression));
  return gen_ok();
}

GenStatus generate_prior(Generator& g, const ast::Prior& p) {
  write_keyword(g, "PRIOR ");
  return generate_subexpression(g, p.this_);
}

GenStatus generate_rows_from(Generator& g, const ast::RowsFrom& r) {
  write_keyword(g, "ROWS FROM");
  g.write(" (");
  for (std::size_t i = 0; i < r.expressions.size(); ++i) {
    if (i) g.write(", ");
    const Expression& item = r.expressions[i];
    // A pair stands for a function and its alias: (f(1), t) is written f(1) AS t. A tuple of
    // another size goes to the general writer and keeps its tuple form.
    if (item.is(ExpressionKind::Tuple) && item.as<ast::Tuple>().expressions.size() == 2) {
      const auto& pair = item.as<ast::Tuple>().expressions;
      VANTREL_TRY(generate_subexpression(g, pair[0]));
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_subexpression(g, pair[1]));
    } else {
      VANTREL_TRY(generate_subexpression(g, item));
    }
  }
  g.write(')');
  // WITH ORDINALITY belongs to the whole ROWS FROM group, hence its place after the parenthesis
  // and before the alias.
  if (r.ordinality) write_keyword(g, " WITH ORDINALITY");
  if (r.alias.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_subexpression(g, *r.alias));
  }
  return gen_ok();
}

// Writes t(a, b), or just t without columns. No AS is written here; that is left to the caller, as
// generate_rows_from does for its own alias.
GenStatus generate_table_alias(Generator& g, const ast::TableAlias& t) {
  if (t.this_.has_value()) VANTREL_TRY(generate_subexpression(g, *t.this_));
  if (t.columns.empty()) return gen_ok();
  g.write('(');
  VANTREL_TRY(generate_list(g, t.columns));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
