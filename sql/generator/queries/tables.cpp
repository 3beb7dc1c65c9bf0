// Table references, the FROM node, and FROM-list items.
#include <array>

#include "sql/ast/records.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/queries/queries.h"

namespace varilex {

namespace {

using D = DialectType;

// Targets that write AS before every table alias.
bool table_alias_takes_as(const Generator& g) {
  switch (g.dialect()) {
    case D::Generic:
    case D::PostgreSQL:
    case D::MySQL:
    case D::BigQuery:
    case D::Snowflake:
    case D::DuckDB:
    case D::SQLite:
    case D::Hive:
    case D::Spark:
    case D::Trino:
    case D::Presto:
    case D::Redshift:
    case D::TSQL:
    case D::Fabric:
    case D::Drill:
      return true;
    default:
      return g.dialect() == kNoDialect;
  }
}

bool is_sqlite_index_hint(const Expression& hint) {
  const auto* id = hint.get_if<ast::Identifier>();
  if (id == nullptr || !hint.is(ExpressionKind::Identifier)) return false;
  return id->name.rfind("INDEXED BY", 0) == 0 || id->name == "NOT INDEXED";
}

GenStatus write_hints(Generator& g, const std::vector<Expression>& hints) {
  for (const auto& h : hints) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, h));
  }
  return gen_ok();
}

// The sample clause of one table, with its leading blank.
GenStatus write_table_sample(Generator& g, const ast::TableRef& t) {
  if (!t.table_sample.has_value()) return gen_ok();
  return generate_table_reference_sample(g, *t.table_sample);
}

}  // namespace

GenStatus generate_historical_data(Generator& g, const ast::HistoricalData& data) {
  // The point word (AT, BEFORE) and the kind (TIMESTAMP, OFFSET) as the
  // source wrote them; a text that is not a plain word is never bare.
  if (const auto* id = data.this_.get_if<ast::Identifier>(); id != nullptr && data.this_.is(ExpressionKind::Identifier)) {
    if (is_plain_identifier(id->name)) {
      g.write(id->name);
    } else {
      write_name(g, id->name, true);
    }
  } else {
    VANTREL_TRY(generate_subexpression(g, data.this_));
  }
  g.write(" (");
  if (is_plain_identifier(data.kind)) {
    g.write(data.kind);
  } else {
    write_string_literal(g, data.kind);
  }
  g.write(" => ");
  VANTREL_TRY(generate_subexpression(g, data.expression));
  g.write(')');
  return gen_ok();
}

// The catalog and the schema of a table name, in that order; null where absent.
static std::array<const ast::Identifier*, 2> qualifiers(const ast::TableRef& t) {
  return {t.catalog ? &*t.catalog : nullptr, t.schema ? &*t.schema : nullptr};
}

GenStatus generate_table_reference(Generator& g, const ast::TableRef& t) {
  if (t.only) write_keyword(g, "ONLY ");
  if (t.identifier_func.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *t.identifier_func));
    if (!t.name.name.empty()) {
      for (const ast::Identifier* part : qualifiers(t)) {
        if (part == nullptr) continue;
        g.write('.');
        VANTREL_TRY(generate_identifier(g, *part));
      }
      g.write('.');
      VANTREL_TRY(generate_identifier(g, t.name));
    }
  } else {
    for (const ast::Identifier* part : qualifiers(t)) {
      if (part == nullptr) continue;
      VANTREL_TRY(generate_identifier(g, *part));
      g.write('.');
    }
    VANTREL_TRY(generate_identifier(g, t.name));
  }
  if (t.changes.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_changes(g, *t.changes));
  }
  if (!t.partitions.empty()) {
    g.write(' ');
    write_keyword(g, "PARTITION");
    g.write('(');
    for (std::size_t i = 0; i < t.partitions.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_identifier(g, t.partitions[i]));
    }
    g.write(')');
  }
  if (!t.changes.has_value() && !g.targets(D::DuckDB) && t.when.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_historical_data(g, *t.when));
  }
  if (!g.targets(D::BigQuery) && t.system_time.has_value()) {
    g.write(' ');
    g.write(*t.system_time);
  }
  if (t.version.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_version(g, *t.version));
  }
  if (g.config().sample_before_alias) VANTREL_TRY(write_table_sample(g, t));
  bool sqlite_hints = false;
  if (g.targets(D::SQLite)) {
    for (const auto& h : t.hints) sqlite_hints = sqlite_hints || is_sqlite_index_hint(h);
  }
  if (!sqlite_hints) VANTREL_TRY(write_hints(g, t.hints));
  if (t.alias.has_value()) {
    g.write(' ');
    const bool at_name = !t.name.name.empty() && t.name.name[0] == '@';
    if (!g.targets(D::Oracle) && (table_alias_takes_as(g) || t.alias_explicit_as || at_name)) write_keyword(g, "AS ");
    VANTREL_TRY(generate_identifier(g, *t.alias));
    if (g.config().table_alias_columns) VANTREL_TRY(generate_identifier_list(g, t.column_aliases));
  }
  if (g.targets(D::BigQuery) && t.system_time.has_value()) {
    g.write(' ');
    g.write(*t.system_time);
  }
  if (g.targets(D::DuckDB) && !t.changes.has_value() && t.when.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_historical_data(g, *t.when));
  }
  if (t.final_) {
    // FINAL changes which rows a ClickHouse table gives: never lost silently.
    // ClickHouse reads it before SAMPLE.
    if (g.targets(D::ClickHouse)) {
      write_keyword(g, " FINAL");
    } else {
      VANTREL_TRY(report_unsupported(g, "FINAL is not supported by this dialect"));
    }
  }
  if (!g.config().sample_before_alias) VANTREL_TRY(write_table_sample(g, t));
  if (sqlite_hints) VANTREL_TRY(write_hints(g, t.hints));
  write_trailing_comments(g, t.trailing_comments);
  return gen_ok();
}

namespace {

bool from_list_uses_cross_join(const Generator& g, std::span<const Expression> relations) {
  const auto in_set = [](DialectType d) {
    return d == D::BigQuery || d == D::SQLite || d == D::Hive || d == D::Spark || d == D::ClickHouse ||
           d == D::Databricks;
  };
  if (!in_set(g.dialect())) return false;
  const DialectType source = g.config().source_dialect;
  if (source != kNoDialect && !in_set(source)) return false;
  for (const auto& r : relations)
    if (r.is(ExpressionKind::TableSample)) return false;
  return true;
}

bool from_items_wrap_values(const Generator& g) {
  const D d = g.dialect();
  return d == kNoDialect || d == D::Generic || d == D::Snowflake || d == D::Trino || d == D::Presto ||
         d == D::Athena;
}

// The leading comments of a table (or of a PIVOT over a table) come after
// the relation in a FROM list.
void write_relation_leading_comments(Generator& g, const Expression& relation) {
  const Expression* table = &relation;
  if (relation.is(ExpressionKind::Pivot)) table = &relation.as<ast::Pivot>().this_;
  if (!table->is(ExpressionKind::Table)) return;
  write_trailing_comments(g, table->as<ast::TableRef>().leading_comments);
}

}  // namespace

GenStatus generate_from_item(Generator& g, const Expression& item, bool wrap_values) {
  if (!wrap_values || !item.is(ExpressionKind::Values)) return generate_subexpression(g, item);
  const auto& values = item.as<ast::Values>();
  ast::Values bare = values;
  bare.alias.reset();
  bare.column_aliases.clear();
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, Expression::make(ExpressionKind::Values, std::move(bare))));
  g.write(')');
  if (values.alias.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_identifier(g, *values.alias));
    VANTREL_TRY(generate_identifier_list(g, values.column_aliases));
  }
  return gen_ok();
}

GenStatus write_from_relations(Generator& g, std::span<const Expression> relations) {
  const bool cross = from_list_uses_cross_join(g, relations);
  const bool wrap = from_items_wrap_values(g);
  for (std::size_t i = 0; i < relations.size(); ++i) {
    if (i) g.write(cross ? " CROSS JOIN " : ", ");
    VANTREL_TRY(generate_from_item(g, relations[i], wrap));
    write_relation_leading_comments(g, relations[i]);
  }
  return gen_ok();
}

GenStatus generate_from(Generator& g, const ast::From& from) {
  write_keyword(g, "FROM ");
  return write_from_relations(g, from.expressions);
}

GenStatus generate_star(Generator& g, const ast::Star& star) {
  if (star.table.has_value()) {
    VANTREL_TRY(generate_identifier(g, *star.table));
    g.write('.');
  }
  g.write('*');
  if (star.except.has_value() && !star.except->empty()) {
    write_keyword(g, g.targets(D::Snowflake) || g.targets(D::DuckDB) ? " EXCLUDE" : " EXCEPT");
    g.write(' ');
    VANTREL_TRY(generate_identifier_list(g, *star.except));
  }
  if (star.replace.has_value() && !star.replace->empty()) {
    write_keyword(g, " REPLACE");
    g.write(" (");
    for (std::size_t i = 0; i < star.replace->size(); ++i) {
      if (i) g.write(", ");
      const auto& a = (*star.replace)[i];
      VANTREL_TRY(generate_subexpression(g, a.this_));
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_identifier(g, a.alias));
    }
    g.write(')');
  }
  if (star.rename.has_value() && !star.rename->empty()) {
    write_keyword(g, " RENAME");
    g.write(" (");
    for (std::size_t i = 0; i < star.rename->size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_identifier(g, (*star.rename)[i].first));
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_identifier(g, (*star.rename)[i].second));
    }
    g.write(')');
  }
  write_trailing_comments(g, star.trailing_comments);
  return gen_ok();
}

GenStatus generate_with_clause(Generator& g, const ast::With& with) {
  for (const auto& c : with.leading_comments) {
    write_comment(g, c);
    g.write(' ');
  }
  write_keyword(g, "WITH");
  if (with.recursive && g.config().recursive_keyword) write_keyword(g, " RECURSIVE");
  g.write(' ');
  for (std::size_t i = 0; i < with.ctes.size(); ++i) {
    if (i) g.write(", ");
    const auto& cte = with.ctes[i];
    if (g.targets(D::ClickHouse) && !cte.alias_first) {
      VANTREL_TRY(generate_subexpression(g, cte.this_));
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_identifier(g, cte.alias));
      continue;
    }
    VANTREL_TRY(generate_identifier(g, cte.alias));
    write_trailing_comments(g, cte.comments);
    if (!g.targets(D::BigQuery)) VANTREL_TRY(generate_identifier_list(g, cte.columns));
    if (!cte.key_expressions.empty()) {
      write_keyword(g, " USING KEY ");
      VANTREL_TRY(generate_identifier_list(g, cte.key_expressions));
    }
    write_keyword(g, " AS");
    if (cte.materialized.has_value()) write_keyword(g, *cte.materialized ? " MATERIALIZED" : " NOT MATERIALIZED");
    g.write(" (");
    const bool pretty = g.config().pretty;
    if (pretty) {
      ++g.indent_level;
      write_newline(g);
    }
    if ((g.targets(D::Spark) || g.targets(D::Databricks)) && cte.this_.is(ExpressionKind::Values)) {
      write_keyword(g, "SELECT");
      g.write(" * ");
      write_keyword(g, "FROM ");
    }
    VANTREL_TRY(generate_subexpression(g, cte.this_));
    if (pretty) {
      --g.indent_level;
      write_newline(g);
    }
    g.write(')');
  }
  if (with.search.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *with.search));
  }
  return gen_ok();
}

}  // namespace varilex
