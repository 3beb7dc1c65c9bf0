// Column constraints: the ColumnConstraint node (NOT NULL, DEFAULT, CHECK,
// REFERENCES, identity, COLLATE, COMMENT, TAG, computed and row-period
// columns, PATH), the stand-alone UNIQUE / PRIMARY KEY / AS ROW nodes, the
// per-target auto-increment clause of a column, and the tail of a REFERENCES
// clause (MATCH, referential actions, deferrability).
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/expressions/column_constraints.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using D = DialectType;

// Writes column constraints and the pieces of a foreign key as SQL text appended to the Generator.
// generate_column_constraint switches on the node's tag and hands the longer forms to the
// reference, identity, computed-column and row-period writers, the last of which the stand-alone
// AS ROW node shares. The auto-increment clause is a path of its own:
// generate_generated_as_identity picks a spelling by target and passes the IDENTITY(seed, step)
// targets on to generate_identity_seed. Text goes out in call order and is not taken back, so an
// optional part has to write its separating space itself, and just when it is present.
GenStatus write_parenthesized(Generator& g, const Expression& e) {
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, e));
  g.write(')');
  return gen_ok();
}

}  // namespace

// Writes the bare action words, with no space in front, because the caller's " ON DELETE " or " ON
// UPDATE " already ends in one. The switch has no default, so a new enumerator needs a case here
// or the clause would end without an action.
void generate_referential_action(Generator& g, ast::ReferentialAction action) {
  switch (action) {
    case ast::ReferentialAction::Cascade: write_keyword(g, "CASCADE"); return;
    case ast::ReferentialAction::SetNull: write_keyword(g, "SET NULL"); return;
    case ast::ReferentialAction::SetDefault: write_keyword(g, "SET DEFAULT"); return;
    case ast::ReferentialAction::Restrict: write_keyword(g, "RESTRICT"); return;
    case ast::ReferentialAction::NoAction: write_keyword(g, "NO ACTION"); return;
  }
}

// Writes the tail that follows the referenced table and columns. Absent parts write nothing, and a
// part that is present starts with its own space. With a FULL match, ON DELETE CASCADE, no update
// action and deferrable set to false, the result is " MATCH FULL ON DELETE CASCADE NOT
// DEFERRABLE".
GenStatus generate_foreign_key_reference(Generator& g, const ast::ForeignKeyRef& r) {
  // Called from two places under opposite tests of match_after_actions, so MATCH comes out at most
  // once, either before or after the actions.
  const auto match = [&] {
    if (!r.match_type.has_value()) return;
    write_keyword(g, " MATCH ");
    switch (*r.match_type) {
      case ast::MatchType::Full: write_keyword(g, "FULL"); break;
      case ast::MatchType::Partial: write_keyword(g, "PARTIAL"); break;
      case ast::MatchType::Simple: write_keyword(g, "SIMPLE"); break;
    }
  };
  const auto action = [&](std::string_view words, const std::optional<ast::ReferentialAction>& a) {
    if (!a.has_value()) return;
    write_keyword(g, words);
    generate_referential_action(g, *a);
  };
  if (!r.match_after_actions) match();
  // The flag changes just the order of the two actions; either one may still be absent.
  if (r.on_update_first) {
    action(" ON UPDATE ", r.on_update);
    action(" ON DELETE ", r.on_delete);
  } else {
    action(" ON DELETE ", r.on_delete);
    action(" ON UPDATE ", r.on_update);
  }
  if (r.match_after_actions) match();
  // Three states: an empty value writes nothing, true writes DEFERRABLE, and false is an explicit
  // NOT DEFERRABLE.
  if (r.deferrable.has_value()) write_keyword(g, *r.deferrable ? " DEFERRABLE" : " NOT DEFERRABLE");
  return gen_ok();
}

// Writes the front of a reference: the optional FOREIGN KEY words, the table and the columns. The
// tail is the work of generate_foreign_key_reference, which is not called from here. With no
// columns it stops right after the table, so no stray space is left behind.
GenStatus generate_references_target(Generator& g, const ast::ForeignKeyRef& r) {
  if (r.has_foreign_key_keywords) write_keyword(g, "FOREIGN KEY ");
  write_keyword(g, "REFERENCES ");
  VANTREL_TRY(generate_table_reference(g, r.table));
  if (r.columns.empty()) return gen_ok();
  g.write(' ');
  return generate_identifier_list(g, r.columns);
}

// ON NULL is looked at in the BY DEFAULT branch alone, giving GENERATED BY DEFAULT ON NULL AS
// IDENTITY; with ALWAYS the on_null flag has no effect.
void generate_identity_head(Generator& g, const ast::GeneratedAsIdentity& identity) {
  write_keyword(g, "GENERATED ");
  if (identity.always) {
    write_keyword(g, "ALWAYS");
  } else {
    write_keyword(g, "BY DEFAULT");
    if (identity.on_null) write_keyword(g, " ON NULL");
  }
  write_keyword(g, " AS IDENTITY");
}

GenStatus generate_column_constraint(Generator& g, const ast::ColumnConstraint& c) {
  using T = ast::ColumnConstraint::Tag;
  // The tag decides which alternative get_if is asked for, and the pointer is dereferenced without
  // a null test. A case must therefore name the alternative that belongs to its tag.
  switch (c.tag()) {
    case T::NotNull: write_keyword(g, "NOT NULL"); return gen_ok();
    case T::Null: write_keyword(g, "NULL"); return gen_ok();
    case T::Unique: write_keyword(g, "UNIQUE"); return gen_ok();
    case T::PrimaryKey: write_keyword(g, "PRIMARY KEY"); return gen_ok();
    // The default value is written as it stands, without added parentheses, unlike CHECK below,
    // whose syntax requires them.
    case T::Default:
      write_keyword(g, "DEFAULT ");
      return generate_subexpression(g, c.get_if<ast::ColumnConstraint::Default>()->value);
    case T::Check:
      write_keyword(g, "CHECK ");
      return write_parenthesized(g, c.get_if<ast::ColumnConstraint::Check>()->value);
    case T::References: return generate_references_target(g, c.get_if<ast::ColumnConstraint::References>()->value);
    case T::GeneratedAsIdentity:
      generate_identity_head(g, c.get_if<ast::ColumnConstraint::GeneratedAsIdentity>()->value);
      return gen_ok();
    // A collation is a name, so it goes through the identifier writer and not through the string
    // writer used for COMMENT.
    case T::Collate:
      write_keyword(g, "COLLATE ");
      return generate_identifier(g, c.get_if<ast::ColumnConstraint::Collate>()->value);
    case T::Comment:
      // The comment is stored text: escaped for its quote like every other.
      write_keyword(g, "COMMENT ");
      write_string_literal(g, c.get_if<ast::ColumnConstraint::Comment>()->value);
      return gen_ok();
    case T::Tags: {
      write_keyword(g, "TAG ");
      g.write('(');
      VANTREL_TRY(generate_list(g, c.get_if<ast::ColumnConstraint::Tags>()->value.expressions));
      g.write(')');
      return gen_ok();
    }
    case T::ComputedColumn: return generate_computed_column(g, c.get_if<ast::ColumnConstraint::ComputedColumn>()->value);
    case T::GeneratedAsRow: {
      const auto& row = c.get_if<ast::ColumnConstraint::GeneratedAsRow>()->value;
      generate_generated_as_row(g, row.start, row.hidden);
      return gen_ok();
    }
    // No leading space here, unlike generate_column_def, which writes PATH itself after the name
    // and type.
    case T::Path:
      write_keyword(g, "PATH ");
      return generate_subexpression(g, c.get_if<ast::ColumnConstraint::Path>()->value);
  }
  return gen_ok();
}

// Writes the auto-increment clause in the target's form. For start 10 and increment 5, PostgreSQL
// gets GENERATED BY DEFAULT AS IDENTITY (START WITH 10 INCREMENT BY 5), Snowflake gets
// AUTOINCREMENT START 10 INCREMENT 5, and T-SQL gets IDENTITY(10, 5). Targets not named in a test
// fall through to AUTO_INCREMENT.
GenStatus generate_generated_as_identity(Generator& g, const ast::ColumnDef& c) {
  const auto& start = c.auto_increment_start;
  const auto& increment = c.auto_increment_increment;
  const bool bounded = start.has_value() || increment.has_value();
  // Shared by the AUTOINCREMENT and AUTO_INCREMENT spellings, which differ in the head word alone.
  // This is also the one form that writes the order setting; an empty setting leaves out both
  // ORDER and NOORDER.
  const auto keyword_form = [&](std::string_view head) -> GenStatus {
    write_keyword(g, head);
    if (start.has_value()) {
      write_keyword(g, " START ");
      VANTREL_TRY(generate_subexpression(g, *start));
    }
    if (increment.has_value()) {
      write_keyword(g, " INCREMENT ");
      VANTREL_TRY(generate_subexpression(g, *increment));
    }
    if (c.auto_increment_order.has_value()) write_keyword(g, *c.auto_increment_order ? " ORDER" : " NOORDER");
    return gen_ok();
  };
  // Databricks takes this form just when a start or increment is given. The test has to come
  // before the plain Databricks one below, which would otherwise catch the bounded columns too and
  // lose their values.
  if (g.targets(D::PostgreSQL) || (g.targets(D::Databricks) && bounded)) {
    write_keyword(g, "GENERATED BY DEFAULT AS IDENTITY");
    if (!bounded) return gen_ok();
    g.write(" (");
    if (start.has_value()) {
      write_keyword(g, "START WITH ");
      VANTREL_TRY(generate_subexpression(g, *start));
    }
    // A separator is needed only between the two parts; with one of them missing the parentheses
    // hold the other alone, as in (INCREMENT BY 5).
    if (start.has_value() && increment.has_value()) g.write(' ');
    if (increment.has_value()) {
      write_keyword(g, "INCREMENT BY ");
      VANTREL_TRY(generate_subexpression(g, *increment));
    }
    g.write(')');
    return gen_ok();
  }
  // Reached for Databricks only when neither start nor increment is set, so there is nothing to
  // put in parentheses.
  if (g.targets(D::Databricks)) {
    write_keyword(g, "GENERATED ALWAYS AS IDENTITY");
    return gen_ok();
  }
  if (targets_any(g, {D::Snowflake, D::SQLite})) return keyword_form("AUTOINCREMENT");
  if (targets_any(g, {D::Redshift, D::TSQL, D::Fabric})) return generate_identity_seed(g, start, increment, bounded);
  return keyword_form("AUTO_INCREMENT");
}

// With parenthesized true both positions must be filled, so a missing start becomes 0 and a
// missing increment becomes 1: an increment of 5 alone gives IDENTITY(0, 5), a start of 10 alone
// gives IDENTITY(10, 1). With parenthesized false the word IDENTITY stands alone, whatever the two
// values hold.
GenStatus generate_identity_seed(Generator& g, const std::optional<Expression>& start,
                                 const std::optional<Expression>& increment, bool parenthesized) {
  write_keyword(g, "IDENTITY");
  if (!parenthesized) return gen_ok();
  g.write('(');
  if (start.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *start));
  } else {
    g.write('0');
  }
  g.write(", ");
  if (increment.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *increment));
  } else {
    g.write('1');
  }
  g.write(')');
  return gen_ok();
}

// The stored persistence kind is tried first and the target matters only when the kind is absent
// or not one of the three known words. The comparison is exact, so a kind in lower case is treated
// as unknown.
GenStatus generate_computed_column(Generator& g, const ast::ComputedColumn& c) {
  const auto& kind = c.persistence_kind;
  if (kind.has_value() && (*kind == "STORED" || *kind == "VIRTUAL")) {
    write_keyword(g, "GENERATED ALWAYS AS ");
    VANTREL_TRY(write_parenthesized(g, c.expression));
    write_keyword(g, c.persisted ? " STORED" : " VIRTUAL");
    return gen_ok();
  }
  // The data type and NOT NULL are written in this form alone, after the keyword, as in AS (a + b)
  // PERSISTED INT NOT NULL.
  if (kind.has_value() && *kind == "PERSISTED") {
    write_keyword(g, "AS ");
    VANTREL_TRY(write_parenthesized(g, c.expression));
    write_keyword(g, " PERSISTED");
    if (c.data_type.has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_data_type(g, *c.data_type));
    }
    if (c.not_null) write_keyword(g, " NOT NULL");
    return gen_ok();
  }
  if (targets_any(g, {D::Hive, D::Spark, D::Databricks})) {
    write_keyword(g, "GENERATED ALWAYS AS ");
    return write_parenthesized(g, c.expression);
  }
  write_keyword(g, "AS ");
  return write_parenthesized(g, c.expression);
}

// A false start means the END column of the period, not a missing value. Both the constraint tag
// and the stand-alone node end up here, so a change alters both.
void generate_generated_as_row(Generator& g, bool start, bool hidden) {
  write_keyword(g, "GENERATED ALWAYS AS ROW ");
  write_keyword(g, start ? "START" : "END");
  if (hidden) write_keyword(g, " HIDDEN");
}

// The order of the parts is fixed: NULLS NOT DISTINCT, the operand, USING with the index type, the
// conflict clause, then the options in list order. For nulls its presence is what counts; the
// content is not written.
GenStatus generate_unique_column_constraint(Generator& g, const ast::UniqueColumnConstraint& c) {
  write_keyword(g, "UNIQUE");
  if (c.nulls.has_value()) g.write(" NULLS NOT DISTINCT");
  if (c.this_.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *c.this_));
  }
  if (c.index_type.has_value()) {
    g.write(" USING ");
    VANTREL_TRY(generate_subexpression(g, *c.index_type));
  }
  if (c.on_conflict.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *c.on_conflict));
  }
  for (const auto& option : c.options) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, option));
  }
  return gen_ok();
}

GenStatus generate_primary_key_column_constraint(Generator& g, const ast::PrimaryKeyColumnConstraint&) {
  write_keyword(g, "PRIMARY KEY");
  return gen_ok();
}

// The node keeps start and hidden as optionals, and their presence is turned into the two flags;
// what they contain is not looked at.
GenStatus generate_generated_as_row_column_constraint(Generator& g, const ast::GeneratedAsRowColumnConstraint& c) {
  generate_generated_as_row(g, c.start.has_value(), c.hidden.has_value());
  return gen_ok();
}

}  // namespace varilex
