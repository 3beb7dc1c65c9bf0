// Writers of the kinds described in sql/ast/nodes/other_statements.toml that
// the generator core leaves to the node writers: DESCRIBE, EXPORT DATA,
// INSTALL, DECLARE and its items, heredocs, PREPARE, REFRESH, UNCACHE and SUMMARIZE.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using D = DialectType;

// Resumes the search after the inserted text, so a replacement that contains the searched text is
// not matched again. The searched text must not be empty, because an empty one matches at every
// position and the loop would keep inserting.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// T-SQL spells the integer type INTEGER in a declared type, also inside
// the column list of a TABLE type (but not one that defines an index).
std::string tsql_declared_kind(std::string kind) {
  // Matches the whole text and is case-sensitive, so BIGINT or a lower-case int passes through
  // unchanged.
  if (kind == "INT") return "INTEGER";
  if (kind.size() < 5 || kind.compare(0, 5, "TABLE") != 0) return kind;
  // Searches the whole text, so a single match anywhere leaves every column of the table type as
  // it was. NONCLUSTERED is covered too because it contains CLUSTERED.
  if (kind.find("CLUSTERED") != std::string::npos || kind.find("INDEX") != std::string::npos) return kind;
  // The surrounding characters are part of each pattern, which keeps BIGINT from matching. In
  // "TABLE (a INT, b INT)" the comma pattern changes the first column and the parenthesis pattern
  // the second, giving "TABLE (a INTEGER, b INTEGER)".
  replace_all(kind, " INT ", " INTEGER ");
  replace_all(kind, " INT,", " INTEGER,");
  replace_all(kind, " INT)", " INTEGER)");
  replace_all(kind, "(INT ", "(INTEGER ");
  return kind;
}

}  // namespace

GenStatus generate_describe(Generator& g, const ast::Describe& d) {
  // Athena turns the flag on, and other targets keep the value already set. The scope is a named
  // local so that it lasts until return and covers the target and the partition.
  AthenaDdlScope athena(g, g.targets(D::Athena) ? true : g.athena_ddl);
  for (const auto& comment : d.leading_comments) {
    write_comment(g, comment);
    g.write(' ');
  }
  write_keyword(g, "DESCRIBE");
  // EXTENDED wins when both flags are set, since at most one of the two words is written.
  if (d.extended) {
    write_keyword(g, " EXTENDED");
  } else if (d.formatted) {
    write_keyword(g, " FORMATTED");
  }
  if (d.style.has_value()) {
    g.write(' ');
    write_keyword(g, *d.style);
  }
  // The Hive family gets no object kind, even if one was parsed. Elsewhere a parsed kind is kept,
  // and Snowflake gets TABLE when there is none.
  const bool hive = g.targets(D::Hive) || g.targets(D::Spark) || g.targets(D::Databricks);
  if (!hive) {
    if (d.kind.has_value()) {
      g.write(' ');
      write_keyword(g, *d.kind);
    } else if (g.targets(D::Snowflake)) {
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
  // Keys and values go out as stored, with no quoting or case change, so they must already be in
  // their final spelling.
  for (const auto& [key, value] : d.properties) {
    g.write(' ');
    g.write(key);
    g.write('=');
    g.write(value);
  }
  return gen_ok();
}

// The clauses have a fixed order: connection, options, then the query after AS. An empty option
// list is skipped entirely, so no empty clause is left behind.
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
  // Only the presence of the value is tested, not its content.
  if (i.force.has_value()) write_keyword(g, "FORCE ");
  write_keyword(g, "INSTALL ");
  VANTREL_TRY(generate_subexpression(g, i.this_));
  if (i.from_.has_value()) {
    write_keyword(g, " FROM ");
    VANTREL_TRY(generate_subexpression(g, *i.from_));
  }
  return gen_ok();
}

GenStatus generate_declare(Generator& g, const ast::Declare& d) {
  write_keyword(g, "DECLARE ");
  if (d.replace) write_keyword(g, "OR REPLACE ");
  return generate_list(g, d.expressions);
}

// Writes one declaration in which several names share a type and a default, as in "a, b INT = 5".
// BigQuery gets "a, b INT64 DEFAULT 5" for the same shape.
GenStatus generate_declare_item(Generator& g, const ast::DeclareItem& d) {
  VANTREL_TRY(generate_subexpression(g, d.this_));
  for (const auto& name : d.additional_names) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, name));
  }
  if (d.kind.has_value()) {
    g.write(' ');
    // The kind is stored as finished text, so it is written without keyword casing. The optional
    // AS is kept only outside BigQuery and T-SQL, and T-SQL also has its integer spelling
    // adjusted.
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

// For DuckDB a body that is a plain string literal becomes an ordinary quoted string, which loses
// the tag. Other bodies and targets keep the dollar form.
GenStatus generate_heredoc(Generator& g, const ast::Heredoc& h) {
  const auto* lit = h.this_.get_if<ast::Literal>();
  const auto* text = lit != nullptr ? lit->get_if<ast::Literal::String>() : nullptr;
  if (g.targets(D::DuckDB) && text != nullptr) {
    write_string_literal(g, text->value);
    return gen_ok();
  }
  // One lambda writes both delimiters, so the closing tag matches the opening one. Without a tag
  // each delimiter is "$$".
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
  // An empty type list leaves out the parentheses altogether, giving "PREPARE name AS ..." rather
  // than "name ()".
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
  // The kind is plain text and may be empty; skipping it here avoids a doubled space before the
  // target.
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
  // Only the presence of the table marker matters; its value is not read.
  if (s.table.has_value()) write_keyword(g, " TABLE");
  g.write(' ');
  return generate_subexpression(g, s.this_);
}

}  // namespace varilex
