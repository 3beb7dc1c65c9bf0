// INSERT, UPDATE and DELETE with the clauses around them: VALUES, the conflict
// clause, RETURNING, INTO and OUTPUT, and one branch of a multi-table INSERT.
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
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

// An absent hint writes nothing. No blank is added here, so UPDATE and DELETE write one themselves
// right after the call, whether or not there was a hint.
GenStatus write_optional_hint(Generator& g, const std::optional<ast::Hint>& hint) {
  if (!hint.has_value()) return gen_ok();
  return generate_hint(g, hint->expressions);
}

// " KEYWORD a, b" for a non-empty list, after the comments that stood on the
// lines before the keyword.
GenStatus write_keyword_list(Generator& g, std::string_view keyword, const std::vector<Expression>& items,
                             const std::vector<std::string>& comments_before = {}) {
  // An empty list leaves no trace: neither the keyword nor the comments that would have stood
  // before it are written. Callers can therefore pass SETTINGS or RETURNING lists without testing
  // them first.
  if (items.empty()) return gen_ok();
  write_trailing_comments(g, comments_before);
  g.write(' ');
  write_keyword(g, keyword);
  g.write(' ');
  return generate_list(g, items);
}

// Both the pretty and the flat layout in write_insert_body write their rows through here, so a row
// looks the same in either and only the breaks around it differ.
GenStatus write_row(Generator& g, const std::vector<Expression>& row) {
  return write_parenthesized_list(g, row);
}

// "(a, b)" for a Tuple, "(x)" for any other node.
GenStatus write_parenthesised(Generator& g, const Expression& e) {
  g.write('(');
  VANTREL_TRY(generate_tuple_items(g, e));
  g.write(')');
  return gen_ok();
}

// A row-format value is the text of a string literal in the source.
void write_row_format_value(Generator& g, std::string_view keyword, const std::optional<std::string>& value) {
  if (!value.has_value()) return;
  g.write(' ');
  write_keyword(g, keyword);
  g.write(' ');
  write_string_literal(g, *value);
}

// The query of an INSERT; `moved_with` when its WITH already stands in
// front, and the query goes without the pairs it stood in.
GenStatus write_insert_query(Generator& g, const Expression& query, bool moved_with) {
  // By now generate_insert has written the query's WITH in front of the statement, so it must be
  // taken off here or it would appear twice. The node is const, so the WITH is removed from a
  // copy. Comments that sat on the dropped parentheses are collected on the way and written after
  // the query.
  if (moved_with) {
    std::vector<std::string> comments;
    Expression copy = under_bare_pairs(query, &comments);
    take_query_with(copy);
    VANTREL_TRY(generate_subexpression(g, copy));
    write_trailing_comments(g, comments);
    return gen_ok();
  }
  return generate_subexpression(g, query);
}

// Takes over the whole statement after the WITH and the leading comments: generate_insert returns
// what this returns, so none of its later clauses are written for a directory target.
GenStatus write_directory_insert(Generator& g, const ast::Insert& ins, bool moved_with) {
  const auto& dir = *ins.directory;
  // These parts have no place in the directory form and are left out below. The report comes
  // before the first keyword, so an error status from it ends the statement before any of the
  // INSERT text is written.
  if (!ins.columns.empty() || !ins.values.empty() || !ins.returning.empty() || ins.on_conflict.has_value() ||
      ins.output.has_value())
    VANTREL_TRY(report_unsupported(g, "INSERT OVERWRITE DIRECTORY writes only its query"));
  write_keyword(g, "INSERT OVERWRITE");
  if (dir.local) {
    g.write(' ');
    write_keyword(g, "LOCAL");
  }
  g.write(' ');
  write_keyword(g, "DIRECTORY");
  g.write(' ');
  write_string_literal(g, dir.path);
  // Each piece of the row format is optional and the order is fixed. A delimited format with only
  // a field terminator gives ROW FORMAT DELIMITED FIELDS TERMINATED BY and the string; absent
  // values are skipped by write_row_format_value.
  if (dir.row_format.has_value()) {
    const auto& rf = *dir.row_format;
    g.write(' ');
    write_keyword(g, "ROW FORMAT");
    if (rf.delimited) {
      g.write(' ');
      write_keyword(g, "DELIMITED");
    }
    write_row_format_value(g, "FIELDS TERMINATED BY", rf.fields_terminated_by);
    write_row_format_value(g, "COLLECTION ITEMS TERMINATED BY", rf.collection_items_terminated_by);
    write_row_format_value(g, "MAP KEYS TERMINATED BY", rf.map_keys_terminated_by);
    write_row_format_value(g, "LINES TERMINATED BY", rf.lines_terminated_by);
    write_row_format_value(g, "NULL DEFINED AS", rf.null_defined_as);
  }
  if (dir.stored_as.has_value()) {
    g.write(' ');
    write_keyword(g, "STORED AS");
    g.write(' ');
    write_stored_keyword(g, *dir.stored_as);
  }
  if (ins.query.has_value()) {
    g.write(' ');
    VANTREL_TRY(write_insert_query(g, *ins.query, moved_with));
  }
  return gen_ok();
}

// The hint follows the first word of every head (INSERT /*+ h */ IGNORE
// INTO, REPLACE /*+ h */ INTO), so that none is lost.
GenStatus write_insert_head(Generator& g, const ast::Insert& ins) {
  // The order of the tests sets which form wins when several flags are set: REPLACE over
  // OVERWRITE, and both over IGNORE and the conflict action. With a conflict action present,
  // IGNORE is not written, because both branches before the last one require the action to be
  // absent.
  if (ins.is_replace) {
    write_keyword(g, "REPLACE");
    VANTREL_TRY(write_optional_hint(g, ins.hint));
    write_keyword(g, " INTO");
  } else if (ins.overwrite) {
    write_keyword(g, "INSERT");
    VANTREL_TRY(write_optional_hint(g, ins.hint));
    // The dialect's own wording, upper case whatever the keyword case.
    g.write(vantrel::ascii::upper(g.config().insert_overwrite_keyword));
  } else if (!ins.conflict_action.has_value() && ins.ignore) {
    write_keyword(g, "INSERT");
    VANTREL_TRY(write_optional_hint(g, ins.hint));
    write_keyword(g, " IGNORE INTO");
  } else if (!ins.conflict_action.has_value()) {
    write_keyword(g, "INSERT");
    VANTREL_TRY(write_optional_hint(g, ins.hint));
    g.write(' ');
    write_keyword(g, "INTO");
  } else {
    write_keyword(g, "INSERT");
    VANTREL_TRY(write_optional_hint(g, ins.hint));
    write_keyword(g, " OR ");
    // The stored action word goes between OR and INTO, so an action of REPLACE gives INSERT OR
    // REPLACE INTO.
    write_stored_keyword(g, *ins.conflict_action);
    g.write(' ');
    write_keyword(g, "INTO");
  }
  return gen_ok();
}

GenStatus write_insert_body(Generator& g, const ast::Insert& ins, bool moved_with) {
  if (ins.by_name) {
    g.write(' ');
    write_keyword(g, "BY NAME");
  }
  // At most one source is written here. DEFAULT VALUES comes first, then a query, and rows count
  // only when there is no query. When none of them is set nothing is written, and generate_insert
  // can still add a TABLE source after this call.
  if (ins.default_values) {
    g.write(' ');
    write_keyword(g, "DEFAULT VALUES");
  } else if (!ins.query.has_value() && !ins.values.empty()) {
    // In the pretty layout each row gets its own line one level under VALUES, and the comma ends
    // the line before it. In the flat layout two rows come out as VALUES (1), (2). The indent
    // scope closes with this block, so later clauses are back at the outer level.
    if (g.config().pretty) {
      write_newline(g);
      write_keyword(g, "VALUES");
      IndentScope indent(g);
      for (std::size_t i = 0; i < ins.values.size(); ++i) {
        if (i) g.write(',');
        write_newline(g);
        VANTREL_TRY(write_row(g, ins.values[i]));
      }
    } else {
      g.write(' ');
      write_keyword(g, "VALUES");
      for (std::size_t i = 0; i < ins.values.size(); ++i) {
        if (i) g.write(',');
        g.write(' ');
        VANTREL_TRY(write_row(g, ins.values[i]));
      }
    }
  } else if (ins.query.has_value()) {
    if (g.config().pretty) {
      g.write('\n');
    } else {
      g.write(' ');
    }
    VANTREL_TRY(write_insert_query(g, *ins.query, moved_with));
  }
  return gen_ok();
}

// Tells whether the query's WITH must stand before INSERT. An INSERT that has its own WITH answers
// no, since that one already takes the place in front. The result has to reach both the code that
// writes the WITH in front and write_insert_query, which removes it from the query; if they
// disagreed, the WITH would be lost or doubled.
bool moves_query_with(const Generator& g, const ast::Insert& ins) {
  if (ins.with.has_value()) return false;
  if (!targets_any(g, {D::Hive, D::Spark, D::TSQL, D::Databricks, D::Fabric})) return false;
  // A WITH in parentheses moves too: T-SQL reads none there.
  return ins.query.has_value() && query_with(under_bare_pairs(*ins.query)) != nullptr;
}

// The qualifier MySQL gives the SET columns of a multi-table UPDATE: the
// target's alias or name, quoted as it was.
ast::Identifier update_qualifier(const ast::TableRef& table) {
  // The alias goes first because MySQL no longer accepts the table's own name as a qualifier once
  // the table has an alias. Trailing comments are cleared because the same qualifier is written on
  // each bare SET column and would repeat them.
  ast::Identifier q = table.alias.has_value() ? *table.alias : table.name;
  q.trailing_comments.clear();
  return q;
}

// Turns one FROM item into an inner join with the condition TRUE. This pairs rows just as a FROM
// list does, and the real condition stays in the WHERE of the UPDATE.
ast::Join true_join(Expression item) {
  ast::Join join;
  join.this_ = std::move(item);
  join.kind = ast::JoinKind::Inner;
  join.on = boolean_node(true);
  return join;
}

// The FROM items after the comments that stood on the lines before FROM.
GenStatus write_from_items(Generator& g, const std::optional<ast::From>& from, const std::vector<ast::Join>& joins,
                           const std::vector<std::string>& comments) {
  // The comments belong to the FROM keyword and are written only with it. The joins do not depend
  // on it and are written after the items, or alone when there is no FROM.
  if (from.has_value()) {
    write_trailing_comments(g, comments);
    g.write(' ');
    write_keyword(g, "FROM");
    g.write(' ');
    VANTREL_TRY(generate_list(g, from->expressions));
  }
  for (const auto& j : joins) VANTREL_TRY(generate_join(g, j));
  return gen_ok();
}

// Shared by UPDATE and DELETE. Comments kept on the clause come before the keyword, and an absent
// clause writes nothing.
GenStatus write_where(Generator& g, const std::optional<ast::Where>& where) {
  if (!where.has_value()) return gen_ok();
  write_trailing_comments(g, where->comments);
  g.write(' ');
  write_keyword(g, "WHERE");
  g.write(' ');
  return generate_subexpression(g, where->this_);
}

// LIMIT writes the comments before its keyword after its count, as a query's
// LIMIT does.
GenStatus write_order_by_and_limit(Generator& g, const std::optional<ast::OrderBy>& order,
                                   const std::optional<Expression>& limit,
                                   const std::vector<std::string>& limit_comments) {
  // Only the blank is written here, as the ORDER BY keyword is left to generate_order_by. LIMIT
  // below writes its own keyword.
  if (order.has_value()) {
    write_trailing_comments(g, order->comments);
    g.write(' ');
    VANTREL_TRY(generate_order_by(g, *order));
  }
  if (limit.has_value()) {
    g.write(' ');
    write_keyword(g, "LIMIT");
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *limit));
    write_trailing_comments(g, limit_comments);
  }
  return gen_ok();
}

// One USING entry of a DELETE: a table, or a derived source kept in the
// entry's hints with its alias after it.
GenStatus write_delete_using_entry(Generator& g, const ast::TableRef& entry) {
  // An entry with a name is an ordinary table. An entry without one keeps its source as the first
  // hint, for example a subquery, and that is written as an expression with its alias, as in
  // (SELECT ...) AS s(a, b).
  if (!entry.name.name.empty() || entry.hints.empty()) return generate_table_with_leading_comments(g, entry);
  VANTREL_TRY(generate_subexpression(g, entry.hints.front()));
  // Column aliases need a table alias to attach to, so an entry without an alias ends here.
  if (!entry.alias.has_value()) return gen_ok();
  g.write(' ');
  if (entry.alias_explicit_as) write_keyword(g, "AS ");
  VANTREL_TRY(generate_identifier(g, *entry.alias));
  if (!entry.column_aliases.empty()) {
    g.write('(');
    VANTREL_TRY(write_identifiers(g, entry.column_aliases));
    g.write(')');
  }
  return gen_ok();
}

GenStatus write_table_list(Generator& g, const std::vector<ast::TableRef>& tables) {
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_table_with_leading_comments(g, tables[i]));
  }
  return gen_ok();
}

// The OUTPUT clause of INSERT, UPDATE and DELETE, with its leading blank.
GenStatus generate_output_clause(Generator& g, const ast::OutputClause& o) {
  // The callers choose the position, which differs by statement: before the rows in INSERT, after
  // SET in UPDATE, and in DELETE either after the target list or just before WHERE.
  g.write(' ');
  write_keyword(g, "OUTPUT");
  g.write(' ');
  VANTREL_TRY(generate_list(g, o.columns));
  if (o.into_table.has_value()) {
    g.write(' ');
    write_keyword(g, "INTO");
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *o.into_table));
  }
  return gen_ok();
}

}  // namespace

// Writes the clauses in a fixed order, and most of them are optional. Each clause that is present
// brings its own leading blank or separator, so an absent one leaves no gap.
GenStatus generate_insert(Generator& g, const ast::Insert& ins) {
  // Decided once, before any output, and then handed on, so the WITH written in front and the one
  // removed from the query always go together.
  const bool moved_with = moves_query_with(g, ins);
  if (ins.with.has_value()) {
    VANTREL_TRY(generate_with_clause(g, *ins.with));
    g.write(' ');
  } else if (moved_with) {
    // The dereferences rely on moves_query_with, which is true only when there is a query and that
    // query has a WITH under its parentheses.
    VANTREL_TRY(generate_with_clause(g, *query_with(under_bare_pairs(*ins.query))));
    g.write(' ');
  }
  // Opened after the WITH and kept until the function returns, so it covers the INSERT itself but
  // not the WITH in front.
  QueryBody body(g);
  write_leading_comments(g, ins.leading_comments);
  if (ins.directory.has_value()) return write_directory_insert(g, ins, moved_with);

  VANTREL_TRY(write_insert_head(g, ins));
  g.write(' ');
  // A function target takes the place of the table, giving INSERT INTO FUNCTION f(...); the table
  // node is then not written.
  if (ins.function_target.has_value()) {
    write_keyword(g, "FUNCTION");
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *ins.function_target));
  } else {
    VANTREL_TRY(generate_table_with_leading_comments(g, ins.table));
  }
  if (ins.alias.has_value()) {
    g.write(' ');
    if (ins.alias_explicit_as) write_keyword(g, "AS ");
    VANTREL_TRY(generate_identifier(g, *ins.alias));
  }
  if (ins.if_exists) {
    g.write(' ');
    write_keyword(g, "IF EXISTS");
  }
  if (ins.replace_where.has_value()) {
    write_separator(g);
    write_keyword(g, "REPLACE WHERE");
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *ins.replace_where));
  }
  // A partition column may come with or without a value, and both kinds can be mixed, as in
  // PARTITION(a = 1, b). In Hive the column without a value takes its partition from the data.
  if (!ins.partition.empty()) {
    g.write(' ');
    write_keyword(g, "PARTITION");
    g.write('(');
    for (std::size_t i = 0; i < ins.partition.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_identifier(g, ins.partition[i].first));
      if (ins.partition[i].second.has_value()) {
        g.write(" = ");
        VANTREL_TRY(generate_subexpression(g, *ins.partition[i].second));
      }
    }
    g.write(')');
  }
  if (ins.partition_by.has_value()) {
    g.write(' ');
    write_keyword(g, "PARTITION BY");
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *ins.partition_by));
  }
  VANTREL_TRY(write_keyword_list(g, "SETTINGS", ins.settings));
  if (!ins.columns.empty()) {
    // After an alias with an explicit AS the list follows directly, as in INSERT INTO t AS x(a,
    // b). Otherwise a blank separates it, as in INSERT INTO t (a, b).
    g.write(ins.alias.has_value() && ins.alias_explicit_as ? "(" : " (");
    VANTREL_TRY(write_identifiers(g, ins.columns));
    g.write(')');
  }
  // T-SQL reads OUTPUT between the column list and the rows or query, so it has to come before the
  // body.
  if (ins.output.has_value()) VANTREL_TRY(generate_output_clause(g, *ins.output));
  VANTREL_TRY(write_insert_body(g, ins, moved_with));
  if (ins.source.has_value()) {
    g.write(' ');
    write_keyword(g, "TABLE");
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *ins.source));
  }
  // This alias names the inserted rows, as in VALUES (1) AS new. It must come before the conflict
  // clause, whose MySQL assignments can refer to new.
  if (ins.source_alias.has_value()) {
    g.write(' ');
    write_keyword(g, "AS");
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, *ins.source_alias));
  }
  if (ins.on_conflict.has_value()) {
    // The conflict writer reports the clause for a target that has none.
    if (!g.targets(D::Materialize)) g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *ins.on_conflict));
  }
  return write_keyword_list(g, "RETURNING", ins.returning, ins.returning_comments);
}

GenStatus generate_values(Generator& g, const ast::Values& v) {
  // A VALUES statement is a query T-SQL reads only as a derived table, also
  // under its comments or in parentheses.
  if (g.statement != nullptr) {
    // The test compares addresses, so it holds only when this very node is the whole statement. A
    // VALUES nested somewhere inside the statement fails it and keeps its usual form.
    const Expression& statement = under_bare_pairs(ast::unwrap_annotated(*g.statement));
    if (statement.get_if<ast::Values>() == &v) {
      // An empty result means no SELECT form was made, and control falls through to the plain
      // VALUES text below.
      if (std::optional<Expression> select = values_query_as_select(g, statement))
        return generate_subexpression(g, *select);
    }
  }
  write_keyword(g, "VALUES");
  // MySQL reads a VALUES statement or derived table only with each row as
  // ROW(...); a plain "(1, 2)" there is refused.
  const bool row_keyword = g.targets(D::MySQL);
  // The blank is written for each row and the comma only between rows. Two rows give VALUES ROW(1,
  // 2), ROW(3, 4) for MySQL and VALUES (1, 2), (3, 4) elsewhere.
  for (std::size_t i = 0; i < v.expressions.size(); ++i) {
    if (i) g.write(',');
    g.write(' ');
    if (row_keyword) write_keyword(g, "ROW");
    g.write('(');
    VANTREL_TRY(generate_list(g, v.expressions[i].expressions));
    g.write(')');
  }
  // Column aliases are written only behind a table alias, as in AS t(a, b).
  if (v.alias.has_value()) {
    g.write(' ');
    write_keyword(g, "AS");
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, *v.alias));
    if (!v.column_aliases.empty()) {
      g.write('(');
      VANTREL_TRY(write_identifiers(g, v.column_aliases));
      g.write(')');
    }
  }
  return gen_ok();
}

GenStatus generate_on_conflict(Generator& g, const ast::OnConflict& c) {
  // Dropping the clause changes what the statement does: say so.
  if (g.targets(D::Materialize)) return report_unsupported(g, "ON CONFLICT is not supported for Materialize");
  // The MySQL form consists of the keyword and its assignments alone, so it returns before the
  // target, the action and the conditions of the ON CONFLICT form are looked at.
  if (c.duplicate.has_value()) {
    write_keyword(g, "ON DUPLICATE KEY UPDATE");
    if (!c.expressions.empty()) {
      g.write(' ');
      VANTREL_TRY(generate_list(g, c.expressions));
    }
    return gen_ok();
  }
  // No blank is written first, because generate_insert puts one before calling the conflict
  // writer.
  write_keyword(g, "ON CONFLICT");
  if (c.constraint.has_value()) {
    write_keyword(g, " ON CONSTRAINT ");
    VANTREL_TRY(generate_subexpression(g, *c.constraint));
  }
  if (c.conflict_keys.has_value()) VANTREL_TRY(write_parenthesised(g, *c.conflict_keys));
  // The clause can hold two conditions, and their places must not be swapped. This one belongs to
  // the conflict target and stands before DO; the one at the end limits the update. Example: ON
  // CONFLICT(a) WHERE b > 0 DO UPDATE SET c = 1 WHERE d < 5.
  if (c.index_predicate.has_value()) {
    write_keyword(g, " WHERE ");
    VANTREL_TRY(generate_subexpression(g, *c.index_predicate));
  }
  if (c.action.has_value()) {
    const Expression& action = *c.action;
    // The kind of node tells the action. An identifier spelled "nothing" in any letter case is DO
    // NOTHING, a tuple holds the assignments of DO UPDATE SET, and any other node is written as it
    // is after DO.
    if (action.is(K::Identifier) && vantrel::ascii::iequals(action.as<ast::Identifier>().name, "nothing")) {
      write_keyword(g, " DO NOTHING");
    } else if (action.is(K::Tuple)) {
      write_keyword(g, " DO UPDATE SET ");
      VANTREL_TRY(generate_list(g, action.as<ast::Tuple>().expressions));
    } else {
      write_keyword(g, " DO ");
      VANTREL_TRY(generate_subexpression(g, action));
    }
  }
  if (c.where_.has_value()) {
    write_keyword(g, " WHERE ");
    VANTREL_TRY(generate_subexpression(g, *c.where_));
  }
  return gen_ok();
}

GenStatus generate_returning(Generator& g, const ast::Returning& r) {
  // T-SQL and Fabric call this clause OUTPUT. The choice affects only this node; the returning
  // lists held directly by INSERT, UPDATE and DELETE go through write_keyword_list and keep the
  // word RETURNING.
  write_keyword(g, targets_any(g, {D::TSQL, D::Fabric}) ? "OUTPUT" : "RETURNING");
  g.write(' ');
  VANTREL_TRY(generate_list(g, r.expressions));
  if (r.into.has_value()) {
    g.write(' ');
    write_keyword(g, "INTO");
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *r.into));
  }
  return gen_ok();
}

GenStatus generate_into_clause(Generator& g, const ast::IntoClause& into) {
  // Reporting does not by itself end the clause: unless the report returns an error, INTO and its
  // targets are still written, without BULK COLLECT.
  if (into.bulk_collect.has_value()) VANTREL_TRY(report_unsupported(g, "BULK COLLECT is not written"));
  write_keyword(g, "INTO");
  if (into.temporary) write_keyword(g, " TEMPORARY");
  // Only the presence of the stored value counts here, not what it holds.
  if (into.unlogged.has_value()) write_keyword(g, " UNLOGGED");
  if (into.this_.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *into.this_));
  }
  if (!into.expressions.empty()) {
    g.write(" (");
    VANTREL_TRY(generate_list(g, into.expressions));
    g.write(')');
  }
  return gen_ok();
}

GenStatus generate_update(Generator& g, const ast::Update& u) {
  // The comments come before the WITH here, while generate_insert and generate_delete write theirs
  // after it.
  write_leading_comments(g, u.leading_comments);
  if (u.with.has_value()) {
    VANTREL_TRY(generate_with_clause(g, *u.with));
    g.write(' ');
  }
  QueryBody body(g);
  write_keyword(g, "UPDATE");
  VANTREL_TRY(write_optional_hint(g, u.hint));
  g.write(' ');
  VANTREL_TRY(generate_table_with_leading_comments(g, u.table));

  // Teradata reads FROM between the table and SET, so the items go out early for it.
  const bool early_from = g.targets(D::Teradata);
  // MySQL and SingleStore have no FROM in UPDATE, so the items become joins on the target. Without
  // a FROM clause there is nothing to rewrite, and the SET columns then stay unqualified too.
  const bool join_rewrite = targets_any(g, {D::MySQL, D::SingleStore}) && u.from_clause.has_value();
  for (const auto& t : u.extra_tables) {
    g.write(", ");
    VANTREL_TRY(generate_table_with_leading_comments(g, t));
  }
  for (const auto& j : u.table_joins) VANTREL_TRY(generate_join(g, j));
  if (join_rewrite) {
    // FROM becomes joins: its comments go before them.
    write_trailing_comments(g, u.from_comments);
    for (const auto& item : u.from_clause->expressions) VANTREL_TRY(generate_join(g, true_join(item)));
    for (const auto& j : u.from_joins) {
      // A join that already has ON or USING goes out unchanged. One without either, such as a
      // cross join, gets the condition TRUE on a copy, since the statement is const.
      if (j.on.has_value() || !j.using_.empty()) {
        VANTREL_TRY(generate_join(g, j));
        continue;
      }
      ast::Join on_true = j;
      on_true.on = boolean_node(true);
      VANTREL_TRY(generate_join(g, on_true));
    }
  }
  if (early_from) VANTREL_TRY(write_from_items(g, u.from_clause, u.from_joins, u.from_comments));
  g.write(' ');
  write_keyword(g, "SET");
  g.write(' ');
  // Under the rewrite a bare column name takes the target's qualifier.
  const std::optional<ast::Identifier> qualifier =
      join_rewrite ? std::optional<ast::Identifier>(update_qualifier(u.table)) : std::nullopt;
  for (std::size_t i = 0; i < u.set.size(); ++i) {
    if (i) g.write(", ");
    const Expression& column = u.set[i].first;
    // Joined tables may share column names, so a bare target column could be ambiguous. UPDATE t
    // AS a SET x = b.y FROM b becomes an update of a joined to b with SET a.x = b.y. Only the left
    // side is changed, and a column that is more than a bare identifier stays as it is.
    if (qualifier.has_value() && column.is(K::Identifier)) {
      VANTREL_TRY(generate_subexpression(g, column_node(column.as<ast::Identifier>(), *qualifier)));
    } else {
      VANTREL_TRY(generate_subexpression(g, column));
    }
    g.write(" = ");
    VANTREL_TRY(generate_subexpression(g, u.set[i].second));
  }
  // T-SQL reads OUTPUT after the SET list and before FROM, so the order of this step and the next
  // matters.
  if (u.output.has_value()) VANTREL_TRY(generate_output_clause(g, *u.output));
  // The usual place for FROM. Both flags are tested so that items already written before SET, as a
  // FROM list or as joins, do not appear a second time.
  if (!early_from && !join_rewrite) VANTREL_TRY(write_from_items(g, u.from_clause, u.from_joins, u.from_comments));
  VANTREL_TRY(write_where(g, u.where_clause));
  VANTREL_TRY(write_keyword_list(g, "RETURNING", u.returning, u.returning_comments));
  // ORDER BY and LIMIT follow RETURNING here, whereas generate_delete writes them before it.
  return write_order_by_and_limit(g, u.order_by, u.limit, u.limit_comments);
}

GenStatus generate_delete(Generator& g, const ast::Delete& d) {
  if (d.with.has_value()) {
    VANTREL_TRY(generate_with_clause(g, *d.with));
    g.write(' ');
  }
  QueryBody body(g);
  write_leading_comments(g, d.leading_comments);
  // A list of target tables can be written in two ways. Targets first gives DELETE a, b FROM t,
  // and the other form gives DELETE FROM a, b USING t. This flag also decides below where OUTPUT
  // goes.
  const bool targets_first = !d.tables.empty() && !d.tables_from_using;
  write_keyword(g, "DELETE");
  VANTREL_TRY(write_optional_hint(g, d.hint));
  g.write(' ');
  if (targets_first) {
    VANTREL_TRY(write_table_list(g, d.tables));
    // With targets first, OUTPUT stands between the targets and FROM. The later OUTPUT step skips
    // this form, so the clause is written once.
    if (d.output.has_value()) VANTREL_TRY(generate_output_clause(g, *d.output));
    g.write(' ');
    write_keyword(g, "FROM");
    g.write(' ');
    VANTREL_TRY(generate_table_with_leading_comments(g, d.table));
  } else if (!d.tables.empty()) {
    write_keyword(g, "FROM");
    g.write(' ');
    VANTREL_TRY(write_table_list(g, d.tables));
  } else {
    // BigQuery accepts DELETE without FROM, so the source's shorter form is kept only there. For
    // other targets FROM is added even when the source left it out.
    if (!(d.no_from && g.targets(D::BigQuery))) {
      write_keyword(g, "FROM");
      g.write(' ');
    }
    VANTREL_TRY(generate_table_with_leading_comments(g, d.table));
  }
  if (d.on_cluster.has_value()) {
    g.write(' ');
    write_keyword(g, "ON CLUSTER");
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, d.on_cluster->this_));
  }
  if (d.force_index.has_value()) {
    g.write(' ');
    write_keyword(g, "FORCE INDEX");
    g.write(" (");
    write_stored_name(g, *d.force_index);
    g.write(')');
  }
  if (d.alias.has_value()) {
    g.write(' ');
    // For BigQuery the alias gets AS even when the source had none; other targets follow the
    // source.
    if (d.alias_explicit_as || g.targets(D::BigQuery)) write_keyword(g, "AS ");
    VANTREL_TRY(generate_identifier(g, *d.alias));
  }
  // The joins normally extend the table after FROM and so come before USING. When the target list
  // came with USING, they extend the USING tables and are written after them instead. The two
  // opposite tests make sure they are written exactly once.
  if (!d.tables_from_using)
    for (const auto& j : d.joins) VANTREL_TRY(generate_join(g, j));
  if (!d.using_.empty()) {
    write_trailing_comments(g, d.using_comments);
    g.write(' ');
    write_keyword(g, "USING");
    for (std::size_t i = 0; i < d.using_.size(); ++i) {
      if (i) g.write(',');
      g.write(' ');
      VANTREL_TRY(write_delete_using_entry(g, d.using_[i]));
    }
  }
  if (d.tables_from_using)
    for (const auto& j : d.joins) VANTREL_TRY(generate_join(g, j));
  // Covers the forms that did not write OUTPUT after a leading target list, and places it just
  // before WHERE.
  if (d.output.has_value() && !targets_first) VANTREL_TRY(generate_output_clause(g, *d.output));
  VANTREL_TRY(write_where(g, d.where_clause));
  VANTREL_TRY(write_order_by_and_limit(g, d.order_by, d.limit, d.limit_comments));
  return write_keyword_list(g, "RETURNING", d.returning, d.returning_comments);
}

}  // namespace varilex

namespace varilex {

GenStatus generate_multitable_inserts(Generator& g, const ast::MultitableInserts& m) {
  // Each comment is followed by a separator, so the INSERT keyword never runs directly into the
  // last one.
  for (const auto& c : m.leading_comments) {
    write_comment(g, c);
    write_separator(g);
  }
  write_keyword(g, m.overwrite ? "INSERT OVERWRITE " : "INSERT ");
  // The mode word (ALL, FIRST) as the source spelled it.
  write_stored_name(g, m.kind);
  {
    // The scope ends with this block, so the branches are indented one level in pretty output
    // while the source query after them returns to the outer level. Without pretty output the
    // extra level is 0.
    IndentScope indent(g, g.config().pretty ? 1 : 0);
    for (const auto& branch : m.expressions) {
      write_separator(g);
      VANTREL_TRY(generate_subexpression(g, branch));
    }
  }
  if (m.source.has_value()) {
    write_separator(g);
    VANTREL_TRY(generate_subexpression(g, *m.source));
  }
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Pieces of DML statements: one branch of a multi-table INSERT, a COPY
// parameter, the ON EMPTY / ON ERROR / ON NULL behaviour clause and a stage
// reference.

namespace varilex {

GenStatus generate_conditional_insert(Generator& g, const ast::ConditionalInsert& c) {
  // ELSE is tested first, so a branch marked as ELSE does not write a condition even if it holds
  // one. A branch with neither starts directly with its INTO, as in an unconditional INSERT ALL.
  if (c.else_.has_value()) {
    write_keyword(g, "ELSE ");
  } else if (c.expression.has_value()) {
    write_keyword(g, "WHEN ");
    VANTREL_TRY(generate_subexpression(g, *c.expression));
    write_keyword(g, " THEN ");
  }
  // A body that is not an Insert node is left to its own writer, after any WHEN or ELSE already
  // written.
  if (!c.this_.is(ExpressionKind::Insert)) return generate_subexpression(g, c.this_);
  // A branch names its target and rows; the rest of an INSERT has no place
  // in it.
  const auto& insert = c.this_.as<ast::Insert>();
  write_keyword(g, "INTO ");
  VANTREL_TRY(generate_table_with_leading_comments(g, insert.table));
  // Only the blank is written here, and the parentheses are left to generate_identifier_list. In
  // generate_insert they are written around the names by hand.
  if (!insert.columns.empty()) {
    g.write(' ');
    VANTREL_TRY(generate_identifier_list(g, insert.columns));
  }
  if (!insert.values.empty()) {
    write_keyword(g, " VALUES");
    for (std::size_t i = 0; i < insert.values.size(); ++i) {
      if (i) g.write(", ");
      g.write(" (");
      VANTREL_TRY(generate_list(g, insert.values[i]));
      g.write(')');
    }
  }
  return gen_ok();
}

}  // namespace varilex
