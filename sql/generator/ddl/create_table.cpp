// The CREATE TABLE statement of every target: the head, the forms that end
// it early (USING TEMPLATE, CLONE and COPY, PARTITION OF), the T-SQL
// SELECT ... INTO form, the column list and the clauses after it.
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/ddl/constraints.h"
#include "sql/generator/ddl/text_comments.h"
#include "sql/generator/ddl/ddl.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/support/ascii.h"
#include "sql/traversal/comment_walks.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;
using vantrel::ascii::iequals;

bool hive_family(const Generator& g) { return targets_any(g, {D::Hive, D::Spark, D::Databricks, D::Athena}); }
bool mysql_family(const Generator& g) {
  return targets_any(g, {D::MySQL, D::Doris, D::StarRocks, D::SingleStore, D::TiDB, kNoDialect});
}

// The column names that a SQLite column definition writes PRIMARY KEY
// with, for the life of one statement; emptied again on every path out.
class InlinePrimaryKeyScope {
 public:
  explicit InlinePrimaryKeyScope(Generator& g) : g_(g) { g_.inline_primary_key_columns.clear(); }
  ~InlinePrimaryKeyScope() { g_.inline_primary_key_columns.clear(); }
  InlinePrimaryKeyScope(const InlinePrimaryKeyScope&) = delete;
  InlinePrimaryKeyScope& operator=(const InlinePrimaryKeyScope&) = delete;

 private:
  Generator& g_;
};

// The column of an unnamed single-column PRIMARY KEY, lower-cased.
std::optional<std::string> single_key_column(const ast::TableConstraint& c) {
  const auto* key = c.get_if<ast::TableConstraint::PrimaryKey>();
  if (key == nullptr || key->name.has_value() || key->columns.size() != 1) return std::nullopt;
  return vantrel::ascii::lower(key->columns[0].name);
}

bool moved_into_column(const Generator& g, const ast::TableConstraint& c) {
  const auto column = single_key_column(c);
  if (!column.has_value()) return false;
  for (const auto& name : g.inline_primary_key_columns)
    if (name == *column) return true;
  return false;
}

bool is_teradata_modifier(std::string_view upper) {
  return upper == "SET" || upper == "MULTISET" || upper == "VOLATILE" || upper.find("VOLATILE") != std::string_view::npos ||
         upper.substr(0, 4) == "SET " || upper.substr(0, 9) == "MULTISET ";
}

// The table modifier (EXTERNAL, TRANSIENT, VOLATILE ...) where the target
// takes it; a modifier it lacks is reported.
GenStatus write_table_modifier(Generator& g, std::string_view modifier) {
  const std::string upper = vantrel::ascii::upper(modifier);
  bool kept = true;
  if (is_teradata_modifier(upper)) kept = g.targets(D::Teradata);
  if (upper == "TRANSIENT") kept = g.targets(D::Snowflake) || g.targets(kNoDialect);
  if (!kept) return report_unsupported(g, "the table modifier " + upper + " is not supported by this dialect");
  g.write(' ');
  write_stored_phrase(g, modifier);
  return gen_ok();
}

GenStatus write_definitions(Generator& g, const ast::CreateTable& t, bool sqlite_rule, bool pretty) {
  std::size_t written = 0;
  const auto next = [&] {
    if (pretty) {
      if (written) g.write(',');
      write_newline(g);
    } else if (written) {
      g.write(", ");
    }
    ++written;
  };
  for (const auto& column : t.columns) {
    next();
    VANTREL_TRY(generate_column_definition(g, column));
  }
  for (const auto& constraint : t.constraints) {
    if (sqlite_rule && moved_into_column(g, constraint)) continue;
    next();
    VANTREL_TRY(generate_table_constraint(g, constraint));
  }
  return gen_ok();
}

// " (columns and constraints)" on one line, or one a line under pretty.
GenStatus write_column_list(Generator& g, const ast::CreateTable& t, bool sqlite_rule) {
  const bool pretty = g.config().pretty;
  g.write(" (");
  {
    IndentScope indent(g, pretty ? 1 : 0);
    VANTREL_TRY(write_definitions(g, t, sqlite_rule, pretty));
  }
  if (pretty) g.write('\n');
  g.write(')');
  return gen_ok();
}

// The T-SQL form of CREATE TABLE ... AS: SELECT * INTO name FROM (query) AS temp.
// The query's own WITH moves in front of the statement, where T-SQL reads
// it, joined to a WITH that stood before CREATE.
GenStatus write_tsql_select_into(Generator& g, const ast::CreateTable& t) {
  if (t.or_replace || t.if_not_exists)
    VANTREL_TRY(report_unsupported(g, "T-SQL SELECT ... INTO cannot say OR REPLACE or IF NOT EXISTS"));
  write_leading_comments(g, t.leading_comments);
  // The query becomes a derived table: its bare projections need names.
  Expression query = rewrite_query_projections(*t.as_select);
  std::optional<ast::With> with = t.with_cte;
  if (auto inner = take_query_with(query)) {
    if (with.has_value()) {
      for (auto& cte : inner->ctes) with->ctes.push_back(std::move(cte));
      with->recursive = with->recursive || inner->recursive;
    } else {
      with = std::move(inner);
    }
  }
  if (with.has_value()) {
    VANTREL_TRY(generate_with_clause(g, *with));
    g.write(' ');
  }
  QueryBody body(g);
  write_keyword(g, "SELECT * INTO ");
  // The comments go before "#", which is part of the name.
  write_leading_comments(g, t.name.leading_comments);
  if (t.temporary) g.write('#');
  VANTREL_TRY(generate_table_without_leading_comments(g, t.name));
  write_keyword(g, " FROM");
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, query));
  g.write(") ");
  write_keyword(g, "AS");
  g.write(" temp");
  // The table's properties (format, options, location) are left out; their
  // comments are not.
  for (const auto* list : {&t.properties, &t.post_table_properties})
    for (const Expression& property : *list) write_trailing_comments(g, comments_in(property));
  return gen_ok();
}

// A table statement with nothing after its name (no columns, query, copy
// source or option): its empty column list was written out.
bool nothing_after_name(const ast::CreateTable& t) {
  ast::CreateTable bare;
  bare.name = t.name;
  bare.if_not_exists = t.if_not_exists;
  bare.temporary = t.temporary;
  bare.or_replace = t.or_replace;
  bare.leading_comments = t.leading_comments;
  return t == bare;
}

GenStatus write_partition_of(Generator& g, const ast::CreateTable& t) {
  g.write(' ');
  const Expression& p = *t.partition_of;
  const auto columns = [&]() -> GenStatus {
    if (t.columns.empty() && t.constraints.empty()) return gen_ok();
    g.write(" (");
    VANTREL_TRY(write_definitions(g, t, false, false));
    g.write(')');
    return gen_ok();
  };
  if (p.is(K::PartitionedOfProperty)) {
    const auto& of = p.as<ast::PartitionedOfProperty>();
    write_keyword(g, "PARTITION OF ");
    VANTREL_TRY(generate_subexpression(g, of.this_));
    VANTREL_TRY(columns());
    // The default partition has no bound: FOR VALUES stands only before one.
    if (of.expression.is(K::PartitionBoundSpec)) {
      write_keyword(g, " FOR VALUES ");
      VANTREL_TRY(generate_subexpression(g, of.expression));
    } else {
      write_keyword(g, " DEFAULT");
    }
  } else {
    VANTREL_TRY(generate_subexpression(g, p));
    VANTREL_TRY(columns());
  }
  for (const auto& property : t.properties) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, property));
  }
  return gen_ok();
}

void write_line_separator(Generator& g) {
  if (g.config().pretty) {
    g.write('\n');
  } else {
    g.write(' ');
  }
}

GenStatus write_option_list(Generator& g, const Expression& properties, bool allow_tblproperties) {
  const auto& list = properties.as<ast::Properties>();
  const auto& items = list.expressions;
  // Data-source OPTIONS stay OPTIONS: as TBLPROPERTIES they would set table
  // properties instead.
  if (hive_family(g) && allow_tblproperties && !list.data_source_options)
    return generate_tblproperties_clause(g, items);
  if (g.targets(D::Doris) || g.targets(D::StarRocks)) return generate_properties_clause(g, items);
  return generate_options_clause(g, items);
}

GenStatus write_with_properties(Generator& g, const ast::CreateTable& t) {
  const auto& pairs = t.with_properties;
  if (pairs.empty()) return gen_ok();
  const auto pair = [&g](const std::pair<std::string, std::string>& kv) {
    g.write(kv.first);
    g.write('=');
    g.write(kv.second);
  };
  // Snowflake writes the options of these kinds as bare KEY=value pairs; a
  // parenthesised WITH list is not Snowflake SQL.
  const bool bare = g.targets(D::Snowflake) && t.table_modifier.has_value() &&
                    (*t.table_modifier == "ICEBERG" || *t.table_modifier == "DYNAMIC" ||
                     *t.table_modifier == "EXTERNAL");
  if (bare) {
    for (const auto& kv : pairs) {
      g.write(' ');
      pair(kv);
    }
    return gen_ok();
  }
  const bool pretty = g.config().pretty;
  g.write(pretty ? '\n' : ' ');
  write_keyword(g, "WITH");
  g.write(" (");
  {
    IndentScope indent(g, pretty ? 1 : 0);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (pretty) {
        if (i) g.write(',');
        write_newline(g);
      } else if (i) {
        g.write(", ");
      }
      pair(pairs[i]);
    }
  }
  if (pretty) write_newline(g);
  g.write(')');
  return gen_ok();
}

// Which of the options to write: all, ENGINE alone, or all but ENGINE.
enum class EngineOption : std::uint8_t { All, Only, Skip };

GenStatus write_mysql_table_options(Generator& g, const ast::CreateTable& t, EngineOption engine = EngineOption::All) {
  const bool mysql = mysql_family(g);
  const bool hive = hive_family(g);
  for (const auto& [key, value] : t.mysql_table_options) {
    const bool is_engine = iequals(key, "ENGINE");
    if ((engine == EngineOption::Only && !is_engine) || (engine == EngineOption::Skip && is_engine)) continue;
    const bool comment = key == "COMMENT";
    // Snowflake writes its table comment as COMMENT = 'text', which the
    // reader takes with the MySQL options: dropping it would lose the comment.
    if (comment && g.targets(D::Snowflake)) {
      write_keyword(g, " COMMENT");
      g.write('=');
      g.write(value);
      continue;
    }
    if (!mysql && !(hive && comment)) {
      VANTREL_TRY(report_unsupported(g, "the table option " + key + " is not supported by this dialect"));
      continue;
    }
    if (mysql && g.targets(D::MySQL) && g.config().pretty) {
      write_newline(g);
    } else {
      g.write(' ');
    }
    // Keys of several words (DEFAULT CHARACTER SET) are keywords too.
    write_stored_phrase(g, key);
    g.write(comment && !g.config().comment_option_equals ? " " : "=");
    g.write(value);
  }
  return gen_ok();
}

GenStatus write_teradata_index(Generator& g, const ast::TeradataIndex& index) {
  // In the order of ast::TeradataIndexKind.
  static constexpr const char* kKeywords[] = {"NO PRIMARY INDEX", "PRIMARY INDEX", "PRIMARY AMP INDEX",
                                              "UNIQUE INDEX", "UNIQUE PRIMARY INDEX", "INDEX"};
  g.write(' ');
  write_keyword(g, kKeywords[static_cast<std::size_t>(index.kind)]);
  if (index.name.has_value()) {
    g.write(' ');
    write_name(g, *index.name);
  }
  if (!index.columns.empty()) {
    g.write(" (");
    for (std::size_t i = 0; i < index.columns.size(); ++i) {
      if (i) g.write(", ");
      write_name(g, index.columns[i]);
    }
    g.write(')');
  }
  return gen_ok();
}

GenStatus write_on_commit(Generator& g, const std::optional<ast::OnCommit>& on_commit) {
  if (!on_commit.has_value()) return gen_ok();
  write_keyword(g, *on_commit == ast::OnCommit::PreserveRows ? " ON COMMIT PRESERVE ROWS" : " ON COMMIT DELETE ROWS");
  return gen_ok();
}

// Everything after the column list (or the name when there is none).
GenStatus generate_create_table_clauses(Generator& g, const ast::CreateTable& t) {
  const bool clickhouse = g.targets(D::ClickHouse);
  // Doris and StarRocks read ENGINE before the key model and the
  // partitioning, and refuse it after.
  const bool options_first = g.targets(D::Doris) || g.targets(D::StarRocks);
  if (options_first) VANTREL_TRY(write_mysql_table_options(g, t, EngineOption::Only));
  if (t.on_property.has_value()) {
    write_keyword(g, " ON ");
    VANTREL_TRY(generate_subexpression(g, t.on_property->this_));
  }
  if (!t.with_partition_columns.empty()) {
    write_line_separator(g);
    write_keyword(g, "WITH PARTITION COLUMNS");
    g.write(" (");
    const bool pretty = g.config().pretty;
    {
      IndentScope indent(g, pretty ? 1 : 0);
      for (std::size_t i = 0; i < t.with_partition_columns.size(); ++i) {
        if (pretty) {
          if (i) g.write(',');
          write_newline(g);
        } else if (i) {
          g.write(", ");
        }
        VANTREL_TRY(generate_column_definition(g, t.with_partition_columns[i]));
      }
    }
    if (pretty) write_newline(g);
    g.write(')');
  }
  if (t.with_connection.has_value()) {
    write_line_separator(g);
    write_keyword(g, "WITH CONNECTION ");
    VANTREL_TRY(generate_table_with_leading_comments(g, *t.with_connection));
  }
  const auto is_comment = [](const Expression& e) { return e.is(K::SchemaCommentProperty); };
  // Doris and StarRocks read the key model before COMMENT and DISTRIBUTED BY.
  const bool key_model_first = g.targets(D::Doris) || g.targets(D::StarRocks);
  const auto is_key_model = [&](const Expression& e) {
    return key_model_first && (e.is(K::DuplicateKeyProperty) || e.is(K::UniqueKeyProperty));
  };
  for (const auto& p : t.properties) {
    if (!is_key_model(p)) continue;
    write_line_separator(g);
    VANTREL_TRY(generate_subexpression(g, p));
  }
  if (!clickhouse) {
    for (const auto& p : t.properties) {
      if (!is_comment(p)) continue;
      write_line_separator(g);
      VANTREL_TRY(generate_subexpression(g, p));
    }
  }
  VANTREL_TRY(write_with_properties(g, t));
  // Teradata lists its indexes with commas: PRIMARY INDEX (a), INDEX (b).
  bool after_teradata_index = false;
  for (const auto& p : t.properties) {
    if (is_key_model(p) || (is_comment(p) && (!clickhouse || t.as_select.has_value()))) continue;
    const bool teradata_index = p.is(K::Index) && g.targets(D::Teradata);
    if (teradata_index && after_teradata_index) g.write(',');
    after_teradata_index = teradata_index;
    write_line_separator(g);
    if (p.is(K::Properties)) {
      VANTREL_TRY(write_option_list(g, p, true));
    } else {
      VANTREL_TRY(generate_subexpression(g, p));
    }
  }
  for (const auto& p : t.post_table_properties) {
    g.write(' ');
    if (p.is(K::WithSystemVersioningProperty)) {
      g.write("WITH(");
      VANTREL_TRY(generate_system_versioning_clause(g, p.as<ast::WithSystemVersioningProperty>()));
      g.write(')');
    } else if (p.is(K::Properties)) {
      VANTREL_TRY(write_option_list(g, p, false));
    } else {
      VANTREL_TRY(generate_subexpression(g, p));
    }
  }
  if (t.rollup.has_value()) {
    if (g.targets(D::StarRocks)) {
      g.write(' ');
      VANTREL_TRY(generate_rollup_property(g, *t.rollup));
    } else {
      VANTREL_TRY(report_unsupported(g, "ROLLUP indexes are supported by StarRocks only"));
    }
  }
  VANTREL_TRY(write_mysql_table_options(g, t, options_first ? EngineOption::Skip : EngineOption::All));
  for (const auto& option : t.tidb_table_options) {
    write_separator(g);
    VANTREL_TRY(generate_tidb_table_options(g, option, false));
  }
  if (t.temporary && (g.targets(D::Spark) || g.targets(D::Databricks)) && !t.as_select.has_value())
    write_keyword(g, " USING PARQUET");
  if (!t.inherits.empty()) {
    write_keyword(g, " INHERITS");
    g.write(" (");
    for (std::size_t i = 0; i < t.inherits.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_table_with_leading_comments(g, t.inherits[i]));
    }
    g.write(')');
  }
  if (!t.as_select.has_value()) {
    if (t.with_data.has_value() || t.with_statistics.has_value() || !t.teradata_indexes.empty())
      VANTREL_TRY(report_unsupported(g, "WITH DATA, statistics and index clauses need an AS query"));
    return write_on_commit(g, t.on_commit);
  }
  write_keyword(g, " AS ");
  const bool parens = t.as_select_parenthesized && !(clickhouse && g.config().source_dialect == D::ClickHouse);
  if (parens) g.write('(');
  VANTREL_TRY(generate_subexpression(g, *t.as_select));
  if (parens) g.write(')');
  if (t.with_data.has_value()) write_keyword(g, *t.with_data ? " WITH DATA" : " WITH NO DATA");
  if (t.with_statistics.has_value()) write_keyword(g, *t.with_statistics ? " AND STATISTICS" : " AND NO STATISTICS");
  for (const auto& index : t.teradata_indexes) VANTREL_TRY(write_teradata_index(g, index));
  VANTREL_TRY(write_on_commit(g, t.on_commit));
  if (clickhouse) {
    for (const auto& p : t.properties) {
      if (!is_comment(p)) continue;
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, p));
    }
  }
  return gen_ok();
}

GenStatus write_clone(Generator& g, const ast::CreateTable& t) {
  g.write(' ');
  if (t.is_copy && g.config().create_table_copy) {
    write_keyword(g, "COPY");
  } else if (t.shallow_clone) {
    write_keyword(g, "SHALLOW CLONE");
  } else if (t.deep_clone) {
    write_keyword(g, "DEEP CLONE");
  } else {
    write_keyword(g, "CLONE");
  }
  g.write(' ');
  VANTREL_TRY(generate_table_with_leading_comments(g, *t.clone_source));
  if (t.clone_at_clause.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *t.clone_at_clause));
  }
  // The form ends here: a column list or properties beside the source (a
  // ClickHouse AS source with its ENGINE) are lost, and said so.
  if (!t.columns.empty() || !t.properties.empty())
    VANTREL_TRY(report_unsupported(g, "the columns and properties of a cloned table are not written"));
  return gen_ok();
}

}  // namespace

bool has_column_named(std::span<const ast::ColumnDef> columns, std::string_view lower_name) {
  for (const auto& c : columns)
    if (vantrel::ascii::lower(c.name.name) == lower_name) return true;
  return false;
}

GenStatus generate_create_table(Generator& g, const ast::CreateTable& t) {
  const bool athena_hive = g.targets(D::Athena) &&
                           ((t.table_modifier.has_value() && iequals(*t.table_modifier, "EXTERNAL")) ||
                            !t.as_select.has_value());
  AthenaDdlScope athena(g, athena_hive ? true : g.athena_ddl);
  // CREATE [EXTERNAL] TABLE ... WITH (options) AS SELECT is T-SQL's own form
  // (its warehouses read it): SELECT ... INTO would lose EXTERNAL and every option.
  const bool tsql_ctas = (t.table_modifier.has_value() && iequals(*t.table_modifier, "EXTERNAL")) ||
                         !t.with_properties.empty();
  if (g.targets(D::TSQL) && t.as_select.has_value() && !tsql_ctas) return write_tsql_select_into(g, t);

  if (t.with_cte.has_value()) {
    VANTREL_TRY(generate_with_clause(g, *t.with_cte));
    g.write(' ');
  }
  write_leading_comments(g, t.leading_comments);
  write_keyword(g, "CREATE");
  if (t.or_replace) write_keyword(g, " OR REPLACE");
  if (t.temporary) write_keyword(g, g.targets(D::Oracle) ? " GLOBAL TEMPORARY" : " TEMPORARY");
  if (t.table_modifier.has_value()) VANTREL_TRY(write_table_modifier(g, *t.table_modifier));
  if (!(t.table_modifier.has_value() && iequals(*t.table_modifier, "DICTIONARY"))) write_keyword(g, " TABLE");
  if (t.if_not_exists) write_keyword(g, " IF NOT EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_table_with_leading_comments(g, t.name));
  if (t.uuid.has_value()) {
    write_keyword(g, " UUID ");
    write_string_literal(g, *t.uuid);
  }
  if (t.on_cluster.has_value()) {
    write_keyword(g, " ON CLUSTER ");
    VANTREL_TRY(generate_subexpression(g, t.on_cluster->this_));
  }
  if (g.targets(D::Teradata)) {
    for (const auto& option : t.teradata_post_name_options) {
      g.write(", ");
      // Each option is its source text (CHECKSUM = DEFAULT); quoted, it would
      // become a string.
      g.write(option);
    }
  } else {
    // The options are left out; the comments among them are not.
    for (const auto& option : t.teradata_post_name_options)
      write_trailing_comments(g, comments_in_text(option, D::Teradata));
  }
  if (t.copy_grants) write_keyword(g, " COPY GRANTS");

  if (t.using_template.has_value()) {
    write_keyword(g, " USING TEMPLATE ");
    return generate_subexpression(g, *t.using_template);
  }
  const bool clickhouse = g.targets(D::ClickHouse);
  if (t.clone_source.has_value() && !clickhouse) return write_clone(g, t);
  const bool no_list = t.columns.empty() && t.constraints.empty();
  if (clickhouse && t.clone_source.has_value() && no_list) {
    // A table function's table is made AS the call; a table copied with its
    // rows is a CLONE AS (a bare AS copies the structure alone).
    write_keyword(g, t.clone_source->identifier_func.has_value() ? " AS " : " CLONE AS ");
    VANTREL_TRY(generate_table_with_leading_comments(g, *t.clone_source));
  }
  if (clickhouse && t.columns.empty() && t.constraints.size() == 1) {
    const auto* like = t.constraints[0].get_if<ast::TableConstraint::Like>();
    if (like != nullptr && like->options.empty() && !t.clone_source.has_value()) {
      // ClickHouse's LIKE: the structure of another table.
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_table_with_leading_comments(g, like->source));
      return generate_create_table_clauses(g, t);
    }
  }
  if (t.partition_of.has_value()) return write_partition_of(g, t);

  InlinePrimaryKeyScope inline_keys(g);
  const bool sqlite = g.targets(D::SQLite);
  if (sqlite) {
    for (const auto& c : t.constraints) {
      auto column = single_key_column(c);
      if (column.has_value() && has_column_named(t.columns, *column)) g.inline_primary_key_columns.push_back(*column);
    }
  }
  if (!t.columns.empty()) {
    VANTREL_TRY(write_column_list(g, t, sqlite));
  } else if (!t.constraints.empty()) {
    bool all_tags = true;
    bool all_like = true;
    for (const auto& c : t.constraints) {
      all_tags = all_tags && c.tag() == ast::TableConstraint::Tag::Tags;
      // The bare LIKE form takes no INCLUDING or EXCLUDING options: with
      // them the list stays parenthesised, as it was read.
      const auto* like = c.get_if<ast::TableConstraint::Like>();
      all_like = all_like && like != nullptr && like->options.empty();
    }
    const bool like_bare = all_like && !targets_any(g, {D::PostgreSQL, D::Trino, D::Presto, D::Redshift, D::Athena,
                                                   D::Materialize, D::RisingWave, D::CockroachDB});
    if (all_tags || like_bare) {
      g.write(' ');
      VANTREL_TRY(write_definitions(g, t, false, false));
    } else {
      VANTREL_TRY(write_column_list(g, t, false));
    }
  } else if (t.table_modifier.has_value() && iequals(*t.table_modifier, "DICTIONARY")) {
    // A dictionary's attribute list is never left out, even when empty.
    g.write(" ()");
  } else if (nothing_after_name(t)) {
    // CREATE TABLE t () (a table of no columns in PostgreSQL): without its
    // list, CREATE TABLE t reads in no dialect.
    g.write(" ()");
  }
  if (clickhouse && t.clone_source.has_value() && !no_list) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_table_with_leading_comments(g, *t.clone_source));
  }
  return generate_create_table_clauses(g, t);
}

GenStatus generate_clone(Generator& g, const ast::Clone& c) {
  if (c.shallow.has_value()) write_keyword(g, "SHALLOW ");
  write_keyword(g, c.copy.has_value() ? "COPY " : "CLONE ");
  return generate_subexpression(g, c.this_);
}

}  // namespace varilex
