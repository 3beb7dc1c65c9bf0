// CREATE INDEX, CREATE SCHEMA and CREATE DATABASE, and the Schema fragment
// (a name with its parenthesised list).
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/ddl/ddl.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"

namespace varilex {

namespace {

using D = DialectType;

// Three parts give a.b.c and one part has no dot. An empty list writes nothing, so
// generate_create_schema tests the schema name before it writes the blank in front.
GenStatus write_dotted(Generator& g, std::span<const ast::Identifier> parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) g.write('.');
    VANTREL_TRY(generate_identifier(g, parts[i]));
  }
  return gen_ok();
}

GenStatus write_index_columns(Generator& g, const ast::CreateIndex& index) {
  // key_parts takes precedence: once it holds anything, `columns` is not looked at. The loop below
  // serves indexes described by `columns` alone.
  if (!index.key_parts.empty()) return generate_index_column_list(g, index.key_parts);
  for (std::size_t i = 0; i < index.columns.size(); ++i) {
    const ast::IndexColumn& c = index.columns[i];
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, c.column));
    // The operator class is stored text and goes between the column and its sort direction, the
    // place PostgreSQL's grammar gives it, as in a text_ops DESC.
    if (c.opclass.has_value()) {
      g.write(' ');
      g.write(*c.opclass);
    }
    // DESC wins if both flags are set. With neither set nothing is written, which keeps an
    // implicit direction implicit.
    if (c.desc) {
      write_keyword(g, " DESC");
    } else if (c.asc) {
      write_keyword(g, " ASC");
    }
    // An unset value stays unwritten because the default place of nulls differs between databases
    // and may depend on the direction.
    if (c.nulls_first.has_value()) write_keyword(g, *c.nulls_first ? " NULLS FIRST" : " NULLS LAST");
  }
  return gen_ok();
}

// WITH DBPROPERTIES (...): Hive's and Spark's own; elsewhere reported (no
// blank is written before it then).
GenStatus write_db_properties(Generator& g, const std::vector<Expression>& properties) {
  // The list of targets here must match the one in generate_create_schema, which decides about the
  // blank in front of this clause.
  if (!targets_any(g, {D::Hive, D::Spark, D::Databricks}))
    return report_unsupported(g, "WITH DBPROPERTIES is not supported by this dialect");
  write_keyword(g, "WITH DBPROPERTIES");
  g.write(' ');
  return write_parenthesized_list(g, properties);
}

GenStatus write_database_option(Generator& g, const ast::DatabaseOption& option) {
  using O = ast::DatabaseOption;
  // Hive and Spark write COMMENT and LOCATION with no "=".
  const bool hive = g.targets(D::Hive) || g.targets(D::Spark) || g.targets(D::Databricks);
  // Handles the options whose value is a string. The keyword is compared as well as written, so
  // the spelling passed in below has to stay exactly LOCATION or COMMENT for the form without "=".
  const auto text = [&](std::string_view keyword, const std::string& value) {
    write_keyword(g, keyword);
    // Spark writes LOCATION '/x' where PostgreSQL-style targets get LOCATION = '/x'. The other
    // text options keep " = " for every target.
    g.write(hive && (keyword == "LOCATION" || keyword == "COMMENT") ? " " : " = ");
    // Option values are stored text: escaped for their quote.
    write_string_literal(g, value);
    return gen_ok();
  };
  // OWNER and TEMPLATE name objects, so their values are written as identifiers and not as string
  // literals.
  const auto name = [&](std::string_view keyword, const ast::Identifier& value) {
    write_keyword(g, keyword);
    g.write(" = ");
    return generate_identifier(g, value);
  };
  if (const auto* v = option.get_if<O::CharacterSet>()) return text("CHARACTER SET", v->value);
  if (const auto* v = option.get_if<O::Collate>()) return text("COLLATE", v->value);
  if (const auto* v = option.get_if<O::Owner>()) return name("OWNER", v->value);
  if (const auto* v = option.get_if<O::Template>()) return name("TEMPLATE", v->value);
  if (const auto* v = option.get_if<O::Encoding>()) return text("ENCODING", v->value);
  if (const auto* v = option.get_if<O::Location>()) return text("LOCATION", v->value);
  if (const auto* v = option.get_if<O::Comment>()) return text("COMMENT", v->value);
  return gen_ok();
}

}  // namespace

GenStatus generate_schema(Generator& g, const ast::Schema& s) {
  // Either part may be missing: a name alone gives t, a list alone gives (a, b), and both give t
  // (a, b) with one blank between them. An empty list writes no parentheses.
  if (s.this_.has_value()) VANTREL_TRY(generate_subexpression(g, *s.this_));
  if (s.expressions.empty()) return gen_ok();
  if (s.this_.has_value()) g.write(' ');
  return write_parenthesized_list(g, s.expressions);
}

GenStatus generate_create_index(Generator& g, const ast::CreateIndex& index) {
  write_keyword(g, "CREATE");
  if (index.unique) write_keyword(g, " UNIQUE");
  if (index.clustered.has_value()) {
    g.write(' ');
    write_stored_phrase(g, *index.clustered);
  }
  write_keyword(g, " INDEX");
  if (index.concurrently) write_keyword(g, " CONCURRENTLY");
  if (index.if_not_exists) write_keyword(g, " IF NOT EXISTS");
  // An index may have no name, as PostgreSQL allows. The blank is skipped along with it, because
  // the " ON " that follows brings its own.
  if (!index.name.name.empty()) {
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, index.name));
  }
  write_keyword(g, " ON ");
  // Hive's grammar requires the word TABLE between ON and the table name.
  if (g.targets(D::Hive)) write_keyword(g, "TABLE ");
  VANTREL_TRY(generate_table_with_leading_comments(g, index.table));
  // Without columns, key parts or a method, the statement goes on after the table name with no
  // parentheses.
  if (!index.columns.empty() || !index.key_parts.empty() || index.using_.has_value()) {
    if (index.using_.has_value()) {
      write_keyword(g, " USING ");
      g.write(*index.using_);
    }
    // No blank comes before the parenthesis, so the text reads t(a) or t USING btree(a).
    g.write('(');
    VANTREL_TRY(write_index_columns(g, index));
    g.write(')');
  }
  if (!index.include_columns.empty()) {
    write_keyword(g, " INCLUDE");
    g.write(" (");
    for (std::size_t i = 0; i < index.include_columns.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_identifier(g, index.include_columns[i]));
    }
    g.write(')');
  }
  // WITH is written before WHERE, which is the order PostgreSQL requires.
  if (!index.with_options.empty()) {
    write_keyword(g, " WITH");
    g.write(" (");
    for (std::size_t i = 0; i < index.with_options.size(); ++i) {
      if (i) g.write(", ");
      // Key and value are both written as stored, without quoting or escaping, for example
      // fillfactor=70.
      g.write(index.with_options[i].first);
      g.write('=');
      g.write(index.with_options[i].second);
    }
    g.write(')');
  }
  if (index.where_clause.has_value()) {
    write_keyword(g, " WHERE ");
    VANTREL_TRY(generate_subexpression(g, *index.where_clause));
  }
  // This second ON is T-SQL's storage clause. It names a filegroup, not a table.
  if (index.on_filegroup.has_value()) {
    write_keyword(g, " ON ");
    write_stored_name(g, *index.on_filegroup);
  }
  return gen_ok();
}

GenStatus generate_create_schema(Generator& g, const ast::CreateSchema& s) {
  write_leading_comments(g, s.leading_comments);
  AthenaDdlScope athena(g, g.targets(D::Athena) ? true : g.athena_ddl);
  write_keyword(g, "CREATE SCHEMA");
  if (s.if_not_exists) write_keyword(g, " IF NOT EXISTS");
  // CREATE SCHEMA AUTHORIZATION u names the schema after its owner.
  if (!s.name.empty()) {
    g.write(' ');
    VANTREL_TRY(write_dotted(g, s.name));
  }
  if (s.clone_from.has_value()) {
    write_keyword(g, " CLONE ");
    VANTREL_TRY(write_dotted(g, *s.clone_from));
  }
  // The time-travel clause follows the CLONE source it refers to.
  if (s.at_clause.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *s.at_clause));
  }
  if (s.authorization.has_value()) {
    write_keyword(g, " AUTHORIZATION ");
    VANTREL_TRY(generate_identifier(g, *s.authorization));
  }
  // The properties are written in two passes. Plain Property nodes are gathered into one WITH
  // (...), and all other kinds follow in their own order: A, X, B with X of another kind becomes
  // WITH (A, B) X. `open` delays the opening until the first match, so no empty list appears.
  bool open = false;
  for (const auto& p : s.properties) {
    if (!p.is(ExpressionKind::Property)) continue;
    if (open) {
      g.write(", ");
    } else {
      write_keyword(g, " WITH");
      g.write(" (");
      open = true;
    }
    VANTREL_TRY(generate_subexpression(g, p));
  }
  if (open) g.write(')');
  for (const auto& p : s.properties) {
    if (p.is(ExpressionKind::Property)) continue;
    // The blank is written only for targets where write_db_properties produces text. On other
    // targets that call just reports, and a blank would be left dangling.
    if (p.is(ExpressionKind::Properties)) {
      // Hive's WITH DBPROPERTIES (...).
      if (targets_any(g, {D::Hive, D::Spark, D::Databricks})) g.write(' ');
      VANTREL_TRY(write_db_properties(g, p.as<ast::Properties>().expressions));
      continue;
    }
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, p));
  }
  return gen_ok();
}

GenStatus generate_create_database(Generator& g, const ast::CreateDatabase& d) {
  write_keyword(g, "CREATE DATABASE");
  if (d.if_not_exists) write_keyword(g, " IF NOT EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_identifier(g, d.name));
  if (d.clone_from.has_value()) {
    write_keyword(g, " CLONE ");
    VANTREL_TRY(generate_identifier(g, *d.clone_from));
  }
  if (d.at_clause.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *d.at_clause));
  }
  // Options are separated by blanks, not commas, and keep their stored order.
  for (const auto& option : d.options) {
    g.write(' ');
    VANTREL_TRY(write_database_option(g, option));
  }
  return gen_ok();
}

}  // namespace varilex
