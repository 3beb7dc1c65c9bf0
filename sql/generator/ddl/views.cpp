// CREATE VIEW, plain and materialized, with the clauses of every dialect's
// view in one fixed order.
#include <optional>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"

namespace varilex {

namespace {

// The enum value is used directly as the index, so the words must stay in the order of the
// FunctionSecurity enumerators. A new enumerator without a word here would read past the end of
// the array.
std::string_view security_word(ast::FunctionSecurity s) {
  static constexpr std::string_view kWords[] = {"DEFINER", "INVOKER", "NONE"};
  return kWords[static_cast<std::size_t>(s)];
}

// A schema takes precedence: when it is set, the columns list is not looked at. With neither,
// nothing is written, not even an empty pair of parentheses.
GenStatus write_view_columns(Generator& g, const ast::CreateView& v) {
  if (v.schema.has_value()) {
    g.write(" (");
    VANTREL_TRY(generate_list(g, v.schema->expressions));
    g.write(')');
    return gen_ok();
  }
  if (v.columns.empty()) return gen_ok();
  g.write(" (");
  for (std::size_t i = 0; i < v.columns.size(); ++i) {
    const ast::ViewColumn& c = v.columns[i];
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, c.name));
    if (!c.options.empty()) {
      g.write(' ');
      VANTREL_TRY(generate_options_clause(g, c.options));
    }
    if (c.comment.has_value()) {
      write_keyword(g, " COMMENT ");
      write_string_literal(g, *c.comment);
    }
  }
  g.write(')');
  return gen_ok();
}

// The place of COPY GRANTS depends on the kind of view: before the column list for a materialized
// one, after the columns and the security clause for a plain one. That is why the two branches are
// not merged.
GenStatus write_middle_clauses(Generator& g, const ast::CreateView& v) {
  if (v.materialized) {
    if (v.copy_grants) write_keyword(g, " COPY GRANTS");
    VANTREL_TRY(write_view_columns(g, v));
    if (v.unique_key.has_value()) {
      write_keyword(g, " KEY");
      g.write(" (");
      VANTREL_TRY(generate_list(g, v.unique_key->expressions));
      g.write(')');
    }
    return gen_ok();
  }
  VANTREL_TRY(write_view_columns(g, v));
  // This is the counterpart of the test in generate_create_view. The SQL SECURITY spelling comes
  // here only with security_after_name set; without it, that function has already written the
  // clause before VIEW. The plain SECURITY spelling has no early position and is written here
  // regardless of that flag. Change both conditions together, or a plain view gets the clause
  // twice or not at all.
  if (v.security.has_value() && (!v.security_sql_style || v.security_after_name)) {
    write_keyword(g, v.security_sql_style ? " SQL SECURITY " : " SECURITY ");
    write_keyword(g, security_word(*v.security));
  }
  if (v.copy_grants) write_keyword(g, " COPY GRANTS");
  return gen_ok();
}

// Tag names are names and tag values texts: each through its own writer.
void write_tags(Generator& g, const std::vector<std::pair<std::string, std::string>>& tags) {
  write_keyword(g, " TAG");
  g.write(" (");
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i) g.write(", ");
    // The reader keeps a tag's name as written: a qualified or quoted name
    // is already its SQL text (quoted again, it would name another tag).
    const std::string& name = tags[i].first;
    // For example, db.cost and "My Tag" with its quotes pass through unchanged, while a bare cost
    // goes through write_stored_name.
    if (name.find('.') != std::string::npos || name.starts_with('"'))
      g.write(name);
    else
      write_stored_name(g, name);
    g.write('=');
    write_string_literal(g, tags[i].second);
  }
  g.write(')');
}

GenStatus write_view_query(Generator& g, const ast::CreateView& v) {
  // A Null node stands for a view without a query, so AS has to be left out with it.
  if (v.query.is(ExpressionKind::Null)) return gen_ok();
  write_keyword(g, " AS ");
  // The access word is written only along with a mode, giving LOCKING, the mode, FOR, the access,
  // then the query.
  if (v.locking_mode.has_value()) {
    write_keyword(g, "LOCKING ");
    write_stored_keyword(g, *v.locking_mode);
    if (v.locking_access.has_value()) {
      write_keyword(g, " FOR ");
      write_stored_keyword(g, *v.locking_access);
    }
    g.write(' ');
  }
  // A WITH inside the parentheses is nested, as in any parenthesised query.
  // T-SQL reads a WITH only where the view's query starts: the pair, which
  // changes nothing of the query, goes instead.
  const bool parenthesized = v.query_parenthesized && !(tsql_family(g) && query_with(v.query) != nullptr);
  // The optional lets QueryBody be built only for a parenthesized query and still live until the
  // function returns. Declared inside the if block, it would be destroyed before the query is
  // generated.
  std::optional<QueryBody> inside;
  if (parenthesized) {
    inside.emplace(g);
    g.write('(');
  }
  VANTREL_TRY(generate_subexpression(g, v.query));
  if (parenthesized) g.write(')');
  return gen_ok();
}

}  // namespace

// Each optional clause writes its own leading space, so absent clauses leave no gaps; a new clause
// should do the same. An error returns at once and leaves the text written so far in the output.
GenStatus generate_create_view(Generator& g, const ast::CreateView& v) {
  write_keyword(g, "CREATE");
  if (v.algorithm.has_value()) {
    write_keyword(g, " ALGORITHM");
    g.write('=');
    write_stored_keyword(g, *v.algorithm);
  }
  if (v.definer.has_value()) {
    write_keyword(g, " DEFINER");
    g.write('=');
    g.write(*v.definer);
  }
  if (v.security.has_value() && v.security_sql_style && !v.security_after_name) {
    write_keyword(g, " SQL SECURITY ");
    write_keyword(g, security_word(*v.security));
  }
  // When both flags are set, OR ALTER wins and OR REPLACE is dropped.
  if (v.or_alter) {
    write_keyword(g, " OR ALTER");
  } else if (v.or_replace) {
    write_keyword(g, " OR REPLACE");
  }
  if (v.temporary) write_keyword(g, " TEMPORARY");
  if (v.materialized) write_keyword(g, " MATERIALIZED");
  if (v.secure) write_keyword(g, " SECURE");
  write_keyword(g, " VIEW");
  if (v.if_not_exists) write_keyword(g, " IF NOT EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_table_with_leading_comments(g, v.name));
  if (v.on_cluster.has_value()) {
    write_keyword(g, " ON CLUSTER ");
    VANTREL_TRY(generate_subexpression(g, v.on_cluster->this_));
  }
  if (v.to_table.has_value()) {
    write_keyword(g, " TO ");
    VANTREL_TRY(generate_table_with_leading_comments(g, *v.to_table));
  }
  VANTREL_TRY(write_middle_clauses(g, v));
  if (v.row_access_policy.has_value()) {
    write_keyword(g, " WITH ");
    g.write(*v.row_access_policy);
  }
  if (v.comment.has_value()) {
    write_keyword(g, " COMMENT");
    g.write('=');
    write_string_literal(g, *v.comment);
  }
  if (!v.tags.empty()) write_tags(g, v.tags);
  if (!v.options.empty()) {
    g.write(' ');
    VANTREL_TRY(generate_options_clause(g, v.options));
  }
  if (v.build.has_value()) {
    write_keyword(g, " BUILD ");
    write_stored_keyword(g, *v.build);
  }
  if (v.refresh.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_refresh_trigger_property(g, *v.refresh));
  }
  // Three states: an unset value writes nothing, while a stored false is written out as an
  // explicit NO.
  if (v.auto_refresh.has_value()) write_keyword(g, *v.auto_refresh ? " AUTO REFRESH YES" : " AUTO REFRESH NO");
  for (const auto& p : v.table_properties) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, p));
  }
  if (v.clickhouse_population.has_value()) {
    g.write(' ');
    write_stored_phrase(g, *v.clickhouse_population);
  }
  VANTREL_TRY(write_view_query(g, v));
  // This clause trails the query, so it has to stay after write_view_query.
  if (v.no_schema_binding) write_keyword(g, " WITH NO SCHEMA BINDING");
  return gen_ok();
}

}  // namespace varilex
