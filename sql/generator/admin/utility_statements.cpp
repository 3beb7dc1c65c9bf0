// The short utility statements: SHOW, USE, CACHE, PRAGMA, ATTACH with its
// options, DETACH, UNDROP, SPLIT TABLE, COMMENT ON, KILL, EXECUTE, DESCRIBE,
// EXPORT DATA, INSTALL, heredocs, PREPARE, REFRESH, UNCACHE and SUMMARIZE.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

// " IN kind [scope]" or " IN scope".
GenStatus write_show_scope(Generator& g, const ast::Show& s) {
  if (s.scope_kind.has_value()) {
    g.write(' ');
    write_keyword(g, "IN");
    g.write(' ');
    write_stored_phrase(g, *s.scope_kind);
    if (s.scope.has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, *s.scope));
    }
    return gen_ok();
  }
  return write_keyword_child(g, " IN ", s.scope);
}

std::string_view use_kind_keyword(ast::UseKind kind) {
  switch (kind) {
    case ast::UseKind::Database:
      return "DATABASE";
    case ast::UseKind::Schema:
      return "SCHEMA";
    case ast::UseKind::Role:
      return "ROLE";
    case ast::UseKind::Warehouse:
      return "WAREHOUSE";
    case ast::UseKind::Catalog:
      return "CATALOG";
    case ast::UseKind::SecondaryRoles:
      return "SECONDARY ROLES";
  }
  return "";
}

GenStatus generate_split_value_list(Generator& g, const std::vector<Expression>& values) {
  return write_parenthesized_list(g, values);
}

}  // namespace

GenStatus generate_show(Generator& g, const ast::Show& s) {
  write_keyword(g, "SHOW ");
  const bool key_listing = s.this_ == "PRIMARY KEYS" || s.this_ == "IMPORTED KEYS" || s.this_ == "UNIQUE KEYS";
  if (s.terse && !key_listing) write_keyword(g, "TERSE ");
  write_stored_phrase(g, s.this_);
  if (s.target.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *s.target));
  }
  if (s.history) write_keyword(g, " HISTORY");
  VANTREL_TRY(write_keyword_child(g, " FOR ", s.for_target));
  const bool snowflake = g.targets(D::Snowflake);
  const bool mysql_from_schema = g.targets(D::MySQL) && (s.this_ == "TABLES" || s.this_ == "FULL TABLES") &&
                                 s.scope_kind == std::optional<std::string>("SCHEMA") && s.scope.has_value() &&
                                 !s.from.has_value();
  if (s.from.has_value() && !snowflake) {
    VANTREL_TRY(write_show_scope(g, s));
    VANTREL_TRY(write_keyword_child(g, " FROM ", s.from));
    VANTREL_TRY(write_keyword_child(g, " FROM ", s.db));
    VANTREL_TRY(write_keyword_child(g, " LIKE ", s.like));
  } else {
    if (s.db.has_value()) VANTREL_TRY(report_unsupported(g, "SHOW writes a second FROM only after a first"));
    VANTREL_TRY(write_keyword_child(g, " LIKE ", s.like));
    if (mysql_from_schema) {
      VANTREL_TRY(write_keyword_child(g, " FROM ", s.scope));
    } else {
      VANTREL_TRY(write_show_scope(g, s));
    }
  }
  VANTREL_TRY(write_keyword_child(g, " STARTS WITH ", s.starts_with));
  if (s.limit.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_limit(g, *s.limit));
  }
  if (snowflake) VANTREL_TRY(write_keyword_child(g, " FROM ", s.from));
  VANTREL_TRY(write_keyword_child(g, " WHERE ", s.where_clause));
  if (s.mutex.has_value()) write_keyword(g, *s.mutex ? " MUTEX" : " STATUS");
  if (!s.privileges.empty()) {
    write_keyword(g, " WITH PRIVILEGES ");
    for (std::size_t i = 0; i < s.privileges.size(); ++i) {
      if (i) g.write(", ");
      write_stored_phrase(g, s.privileges[i]);
    }
  }
  return gen_ok();
}

GenStatus generate_use(Generator& g, const ast::Use& u) {
  if (g.targets(D::Teradata)) {
    write_keyword(g, "DATABASE ");
    return generate_identifier(g, u.this_);
  }
  write_keyword(g, "USE");
  if (u.kind.has_value()) {
    g.write(' ');
    write_keyword(g, use_kind_keyword(*u.kind));
  }
  g.write(' ');
  // The role list of SECONDARY ROLES (ALL, NONE, a name) keeps its stored
  // text; a text that is no plain name is quoted.
  if (u.kind == ast::UseKind::SecondaryRoles) {
    // Several roles are stored as one list "r1, r2" (the reader takes bare
    // names only): each is written as a name of its own.
    std::string_view rest = u.this_.name;
    for (bool first = true;; first = false) {
      const std::size_t comma = rest.find(", ");
      if (!first) g.write(", ");
      write_stored_name(g, rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 2);
    }
    return gen_ok();
  }
  return generate_identifier(g, u.this_);
}

GenStatus generate_cache(Generator& g, const ast::Cache& c) {
  write_keyword(g, "CACHE");
  if (c.lazy) write_keyword(g, " LAZY");
  write_keyword(g, " TABLE ");
  VANTREL_TRY(generate_identifier(g, c.table));
  if (!c.options.empty()) {
    write_keyword(g, " OPTIONS");
    g.write('(');
    for (std::size_t i = 0; i < c.options.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_subexpression(g, c.options[i].first));
      g.write(" = ");
      VANTREL_TRY(generate_subexpression(g, c.options[i].second));
    }
    g.write(')');
  }
  if (c.query.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_subexpression(g, *c.query));
  }
  return gen_ok();
}

GenStatus generate_pragma(Generator& g, const ast::Pragma& p) {
  write_keyword(g, "PRAGMA ");
  if (p.schema.has_value()) {
    VANTREL_TRY(generate_identifier(g, *p.schema));
    g.write('.');
  }
  VANTREL_TRY(generate_identifier(g, p.name));
  const bool value_dropped = p.use_assignment_syntax ? !p.value.has_value() && p.args.size() > 1 : p.value.has_value();
  if (value_dropped) VANTREL_TRY(report_unsupported(g, "PRAGMA takes one value"));
  if (p.use_assignment_syntax) {
    g.write(" = ");
    if (p.value.has_value()) return generate_subexpression(g, *p.value);
    if (!p.args.empty()) return generate_subexpression(g, p.args.front());
    return gen_ok();
  }
  if (!p.args.empty()) {
    VANTREL_TRY(write_parenthesized_list(g, p.args));
  }
  return gen_ok();
}

GenStatus generate_attach(Generator& g, const ast::Attach& a) {
  write_keyword(g, "ATTACH");
  if (a.exists) write_keyword(g, " IF NOT EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_subexpression(g, a.this_));
  if (!a.expressions.empty()) {
    g.write(" (");
    VANTREL_TRY(generate_list(g, a.expressions));
    g.write(')');
  }
  return gen_ok();
}

GenStatus generate_detach(Generator& g, const ast::Detach& d) {
  write_keyword(g, "DETACH");
  if (d.exists) write_keyword(g, " DATABASE IF EXISTS");
  g.write(' ');
  return generate_subexpression(g, d.this_);
}

GenStatus generate_undrop(Generator& g, const ast::Undrop& u) {
  write_keyword(g, "UNDROP ");
  write_stored_phrase(g, u.kind);
  if (u.if_exists) write_keyword(g, " IF EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_table_with_leading_comments(g, u.name));
  if (u.rename_to.has_value()) {
    write_keyword(g, " RENAME TO ");
    VANTREL_TRY(generate_table_with_leading_comments(g, *u.rename_to));
  }
  return gen_ok();
}

GenStatus generate_split_table(Generator& g, const ast::SplitTable& s) {
  if (!g.targets(D::TiDB)) return report_unsupported_inline(g, "SPLIT TABLE is only supported by the TiDB dialect");
  using Scope = ast::SplitTablePartitionScope;
  write_keyword(g, s.partition_scope.tag() == Scope::Tag::Table ? "SPLIT TABLE " : "SPLIT PARTITION TABLE ");
  VANTREL_TRY(generate_table_with_leading_comments(g, s.table));
  if (const auto* parts = s.partition_scope.get_if<Scope::Partitions>()) {
    write_keyword(g, " PARTITION");
    g.write(" (");
    VANTREL_TRY(write_identifiers(g, parts->names));
    g.write(')');
  }
  if (s.index.has_value()) {
    write_keyword(g, " INDEX ");
    VANTREL_TRY(generate_identifier(g, *s.index));
  }
  g.write(' ');
  if (const auto* between = s.mode.get_if<ast::SplitTableMode::Between>()) {
    write_keyword(g, "BETWEEN ");
    VANTREL_TRY(generate_split_value_list(g, between->lower));
    write_keyword(g, " AND ");
    VANTREL_TRY(generate_split_value_list(g, between->upper));
    write_keyword(g, " REGIONS ");
    g.write(std::to_string(between->regions));
  } else if (const auto* by = s.mode.get_if<ast::SplitTableMode::By>()) {
    write_keyword(g, "BY ");
    for (std::size_t i = 0; i < by->points.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_split_value_list(g, by->points[i]));
    }
  }
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// DESCRIBE, EXPORT DATA, INSTALL, DECLARE and its items, heredocs, PREPARE,
// REFRESH, UNCACHE and SUMMARIZE.

namespace varilex {

namespace {

// EXPLAIN of a query asks for its plan; DESCRIBE of a query (DuckDB) asks
// for its columns, and elsewhere does not exist. EXPLAIN of a table is
// MySQL's other spelling of DESCRIBE and is written as that.
bool writes_explain(const ast::Describe& d) { return d.explain && !d.target.is(ExpressionKind::Table); }

GenStatus check_explain_target(Generator& g, const ast::Describe& d) {
  if (g.targets(D::TSQL) || g.targets(D::Fabric) || g.targets(D::BigQuery))
    return report_unsupported(g, "EXPLAIN is not supported by this dialect");
  // ClickHouse's EXPLAIN takes a kind (AST, PLAN, PIPELINE ...), not ANALYZE.
  const bool no_analyze = g.targets(D::Snowflake) || g.targets(D::Spark) || g.targets(D::Databricks) ||
                          g.targets(D::SQLite) || g.targets(D::Redshift) || g.targets(D::Oracle) ||
                          g.targets(D::ClickHouse);
  if (no_analyze && d.style == "ANALYZE") return report_unsupported(g, "EXPLAIN ANALYZE is not supported by this dialect");
  return gen_ok();
}

}  // namespace

// Hive and Spark write EXTENDED after the kind of a database, schema or
// function: DESCRIBE DATABASE EXTENDED d.
bool extended_after_kind(const Generator& g, const ast::Describe& d) {
  const bool hive = g.targets(D::Hive) || g.targets(D::Spark) || g.targets(D::Databricks);
  return hive && d.extended && d.kind.has_value() && *d.kind != "TABLE" && *d.kind != "VIEW";
}

GenStatus generate_describe(Generator& g, const ast::Describe& d) {
  AthenaDdlScope athena(g, g.targets(D::Athena) ? true : g.athena_ddl);
  const bool explain = writes_explain(d);
  if (explain) VANTREL_TRY(check_explain_target(g, d));
  write_leading_comments(g, d.leading_comments);
  write_keyword(g, explain ? "EXPLAIN" : "DESCRIBE");
  // Oracle explains into its plan table: EXPLAIN PLAN FOR statement, with
  // nothing between FOR and the statement (ANALYZE was reported above).
  const bool oracle = explain && g.targets(D::Oracle);
  if (oracle) {
    write_keyword(g, " PLAN FOR");
  } else if (d.extended && !extended_after_kind(g, d)) {
    write_keyword(g, " EXTENDED");
  } else if (d.formatted) {
    write_keyword(g, " FORMATTED");
  }
  // SQLite's QUERY PLAN is the plan every other EXPLAIN shows; SQLite's own
  // plain EXPLAIN lists the program it runs, which no other EXPLAIN means.
  const bool sqlite = g.targets(D::SQLite);
  // QUERY PLAN is SQLite's only style: another (ANALYZE, reported above)
  // asks for the plan too.
  const bool style = !oracle && d.style.has_value() && (sqlite ? *d.style == "QUERY PLAN" : *d.style != "QUERY PLAN");
  if (style) {
    g.write(' ');
    write_keyword(g, *d.style);
  } else if (explain && sqlite &&
             (d.style.has_value() || (g.config().source_dialect != D::SQLite && g.config().source_dialect != kNoDialect))) {
    write_keyword(g, " QUERY PLAN");
  }
  const bool hive = g.targets(D::Hive) || g.targets(D::Spark) || g.targets(D::Databricks);
  // Hive and Spark describe a table without the word TABLE; a database, a
  // schema or a function keeps its kind, or it would be described as a table.
  if (!hive || (d.kind.has_value() && *d.kind != "TABLE" && *d.kind != "VIEW")) {
    if (d.kind.has_value()) {
      g.write(' ');
      write_keyword(g, *d.kind);
      if (extended_after_kind(g, d)) write_keyword(g, " EXTENDED");
    } else if (g.targets(D::Snowflake) && !explain) {
      write_keyword(g, " TABLE");
    }
  }
  g.write(' ');
  VANTREL_TRY(generate_subexpression(g, d.target));
  if (!d.params.empty()) {
    g.write('(');
    for (std::size_t i = 0; i < d.params.size(); ++i) {
      if (i) g.write(", ");
      g.write(d.params[i]);
    }
    g.write(')');
  }
  if (d.partition.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *d.partition));
  }
  if (d.as_json) write_keyword(g, " AS JSON");
  for (const auto& [key, value] : d.properties) {
    g.write(' ');
    g.write(key);
    g.write('=');
    g.write(value);
  }
  return gen_ok();
}

GenStatus generate_export(Generator& g, const ast::Export& e) {
  write_keyword(g, "EXPORT DATA");
  if (e.connection.has_value()) {
    write_keyword(g, " WITH CONNECTION ");
    VANTREL_TRY(generate_subexpression(g, *e.connection));
  }
  if (!e.options.empty()) {
    g.write(' ');
    VANTREL_TRY(generate_options_clause(g, e.options));
  }
  write_keyword(g, " AS ");
  return generate_subexpression(g, e.this_);
}

GenStatus generate_install(Generator& g, const ast::Install& i) {
  if (i.force.has_value()) write_keyword(g, "FORCE ");
  write_keyword(g, "INSTALL ");
  VANTREL_TRY(generate_subexpression(g, i.this_));
  if (i.from_.has_value()) {
    write_keyword(g, " FROM ");
    VANTREL_TRY(generate_subexpression(g, *i.from_));
  }
  return gen_ok();
}

GenStatus generate_heredoc(Generator& g, const ast::Heredoc& h) {
  const auto* lit = h.this_.get_if<ast::Literal>();
  const auto* text = lit != nullptr ? lit->get_if<ast::Literal::String>() : nullptr;
  if (g.targets(D::DuckDB) && text != nullptr) {
    write_string_literal(g, text->value);
    return gen_ok();
  }
  const auto tag = [&]() -> GenStatus {
    g.write('$');
    if (h.tag.has_value()) VANTREL_TRY(generate_subexpression(g, *h.tag));
    g.write('$');
    return gen_ok();
  };
  VANTREL_TRY(tag());
  VANTREL_TRY(generate_subexpression(g, h.this_));
  return tag();
}

GenStatus generate_prepare(Generator& g, const ast::PrepareStatement& p) {
  write_keyword(g, "PREPARE ");
  VANTREL_TRY(generate_identifier(g, p.name));
  if (!p.parameter_types.empty()) {
    g.write(" (");
    for (std::size_t i = 0; i < p.parameter_types.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_data_type(g, p.parameter_types[i]));
    }
    g.write(')');
  }
  write_keyword(g, " AS ");
  return generate_subexpression(g, p.statement);
}

GenStatus generate_refresh(Generator& g, const ast::Refresh& r) {
  write_keyword(g, "REFRESH");
  if (!r.kind.empty()) {
    g.write(' ');
    write_keyword(g, r.kind);
  }
  g.write(' ');
  return generate_subexpression(g, r.this_);
}

GenStatus generate_uncache(Generator& g, const ast::Uncache& u) {
  write_keyword(g, "UNCACHE TABLE");
  if (u.if_exists) write_keyword(g, " IF EXISTS");
  g.write(' ');
  return generate_identifier(g, u.table);
}

GenStatus generate_summarize(Generator& g, const ast::Summarize& s) {
  write_keyword(g, "SUMMARIZE");
  if (s.table.has_value()) write_keyword(g, " TABLE");
  g.write(' ');
  return generate_subexpression(g, s.this_);
}

GenStatus generate_comment(Generator& g, const ast::Comment& c) {
  write_keyword(g, "COMMENT");
  if (c.exists) write_keyword(g, " IF EXISTS");
  write_keyword(g, " ON");
  if (c.materialized) write_keyword(g, " MATERIALIZED");
  g.write(' ');
  write_stored_phrase(g, c.kind);
  g.write(' ');
  VANTREL_TRY(generate_subexpression(g, c.this_));
  write_keyword(g, " IS ");
  return generate_subexpression(g, c.expression);
}

GenStatus generate_kill(Generator& g, const ast::Kill& k) {
  write_keyword(g, "KILL");
  if (k.kind.has_value()) {
    g.write(' ');
    write_keyword(g, *k.kind);
  }
  g.write(' ');
  return generate_subexpression(g, k.this_);
}

namespace {

// NAME = VALUE of EXECUTE: the comments read after the name sit on the
// value's wrapper, and are written before "="; the wrapper's trailing ones
// follow the bare value. Without them the value is written as it stands.
GenStatus write_named_value(Generator& g, std::string_view name, const Expression& value) {
  const ast::Annotated* note = value.is(K::Annotated) ? &value.as<ast::Annotated>() : nullptr;
  g.write(name);
  if (note == nullptr || note->leading_comments.empty()) {
    g.write(" = ");
    return generate_subexpression(g, value);
  }
  write_trailing_comments(g, note->leading_comments);
  g.write(" = ");
  VANTREL_TRY(generate_subexpression(g, note->this_));
  write_trailing_comments(g, note->trailing_comments);
  return gen_ok();
}

}  // namespace

GenStatus generate_execute(Generator& g, const ast::ExecuteStatement& e) {
  write_keyword(g, "EXECUTE");
  g.write(' ');
  if (e.return_status.has_value()) {
    // The comments read around the status sit before the procedure's name:
    // written after the status, as those after a parameter's name are.
    VANTREL_TRY(write_named_value(g, *e.return_status, e.this_));
  } else {
    VANTREL_TRY(generate_subexpression(g, e.this_));
  }
  if (e.prepared) {
    if (!e.arguments.empty()) {
      VANTREL_TRY(write_parenthesized_list(g, e.arguments));
    }
    return gen_ok();
  }
  for (std::size_t i = 0; i < e.parameters.size(); ++i) {
    const auto& p = e.parameters[i];
    g.write(i ? ", " : " ");
    if (p.positional && p.name.empty()) {
      // a value passed by position names no variable
      VANTREL_TRY(generate_subexpression(g, p.value));
    } else if (p.positional) {
      // The comments after the name sit on the value's wrapper: all of
      // them, where no value is written.
      const ast::Annotated* note = p.value.is(K::Annotated) ? &p.value.as<ast::Annotated>() : nullptr;
      g.write(p.name);
      if (note != nullptr) {
        write_trailing_comments(g, note->leading_comments);
        write_trailing_comments(g, note->trailing_comments);
      }
    } else {
      VANTREL_TRY(write_named_value(g, p.name, p.value));
    }
    if (p.output) {
      g.write(' ');
      write_keyword(g, "OUTPUT");
    }
  }
  if (e.suffix.has_value()) {
    g.write(' ');
    g.write(*e.suffix);
  }
  return gen_ok();
}

GenStatus generate_attach_option(Generator& g, const ast::AttachOption& o) {
  VANTREL_TRY(generate_subexpression(g, o.this_));
  if (!o.expression.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *o.expression);
}

}  // namespace varilex
