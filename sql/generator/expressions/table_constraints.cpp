// Table-level constraints and index elements of CREATE TABLE and of ALTER
// TABLE ... ADD: PRIMARY KEY, UNIQUE, FOREIGN KEY, CHECK, ASSUME, DEFAULT
// ... FOR, INDEX / KEY, PROJECTION, LIKE, PERIOD FOR SYSTEM_TIME, EXCLUDE,
// TAG and INITIALLY DEFERRED, with their trailing characteristics.
#include <span>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/column_constraints.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using TC = ast::TableConstraint;

// The blank after the name belongs to the prefix, so a caller writes its own keyword straight
// after the call. With name c the text is "CONSTRAINT c ", and with no name nothing is written at
// all.
void write_constraint_prefix(Generator& g, const std::optional<ast::Identifier>& name) {
  if (!name.has_value()) return;
  write_keyword(g, "CONSTRAINT ");
  (void)generate_identifier(g, *name);
  g.write(' ');
}

// Writes the bare list, a and b giving "a, b". The parentheses are left to the caller because
// write_reference_columns needs the same list inside brackets of its own. An empty span writes
// nothing, and a failing identifier ends the list at once.
GenStatus write_columns(Generator& g, std::span<const ast::Identifier> columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, columns[i]));
  }
  return gen_ok();
}

// The leading blank is part of the output, so callers end their keyword without one. An empty span
// still gives " ()"; a clause that must vanish when empty has to test for that first, as
// write_include does.
GenStatus write_parenthesized_columns(Generator& g, std::span<const ast::Identifier> columns) {
  g.write(" (");
  VANTREL_TRY(write_columns(g, columns));
  g.write(')');
  return gen_ok();
}

// No columns means no INCLUDE clause. PRIMARY KEY and EXCLUDE can therefore call this without a
// test of their own.
GenStatus write_include(Generator& g, std::span<const ast::Identifier> columns) {
  if (columns.empty()) return gen_ok();
  write_keyword(g, " INCLUDE");
  return write_parenthesized_columns(g, columns);
}

// Both halves of a pair go out as stored text, with no quoting and no change of case: the pair
// fillfactor and 70 gives " (fillfactor=70)". An empty vector would print " ()", so both callers
// check for entries before they write WITH.
void write_pairs(Generator& g, const std::vector<std::pair<std::string, std::string>>& pairs) {
  g.write(" (");
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i) g.write(", ");
    g.write(pairs[i].first);
    g.write('=');
    g.write(pairs[i].second);
  }
  g.write(')');
}

// An exact match: the name is compared with its case, and the quoting and trailing comments must
// agree too. A quoted and an unquoted spelling of one name therefore count as different columns
// here.
bool same_identifier(const ast::Identifier& a, const ast::Identifier& b) {
  return a.name == b.name && a.quoted == b.quoted && a.trailing_comments == b.trailing_comments;
}

void write_clustered(Generator& g, const ast::ConstraintModifiers& m) {
  if (!m.clustered.has_value()) return;
  g.write(' ');
  write_stored_keyword(g, *m.clustered);
}

// The characteristics both modifier writers share, each after a blank.
void write_shared_modifiers(Generator& g, const ast::ConstraintModifiers& m) {
  // The first three characteristics have three states. An absent value writes nothing, so a
  // default is not spelled out, while true and false each write their own form. The flags further
  // down can only add their words.
  if (m.enforced.has_value()) write_keyword(g, *m.enforced ? " ENFORCED" : " NOT ENFORCED");
  if (m.deferrable.has_value()) write_keyword(g, *m.deferrable ? " DEFERRABLE" : " NOT DEFERRABLE");
  if (m.initially_deferred.has_value())
    write_keyword(g, *m.initially_deferred ? " INITIALLY DEFERRED" : " INITIALLY IMMEDIATE");
  if (m.norely) write_keyword(g, " NORELY");
  if (m.rely) write_keyword(g, " RELY");
  if (m.not_valid) write_keyword(g, " NOT VALID");
  if (m.on_conflict.has_value()) {
    write_keyword(g, " ON CONFLICT ");
    write_stored_keyword(g, *m.on_conflict);
  }
}

void write_using(Generator& g, const std::string& method) {
  write_keyword(g, " USING ");
  write_stored_keyword(g, method);
}

GenStatus write_primary_key(Generator& g, const TC::PrimaryKey& k) {
  // has_constraint_keyword decides where the name goes, and the two tests on it exclude each
  // other, so the name is written at most once: "CONSTRAINT pk PRIMARY KEY (a)" when it is set,
  // "PRIMARY KEY pk (a)" when it is not.
  if (k.has_constraint_keyword) write_constraint_prefix(g, k.name);
  write_keyword(g, "PRIMARY KEY");
  write_clustered(g, k.modifiers);
  if (k.name.has_value() && !k.has_constraint_keyword) {
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, *k.name));
  }
  g.write(" (");
  // TIMESERIES is a mark on a key column that only the Databricks target receives. For other
  // targets the column is written as a plain one.
  const bool timeseries = g.targets(D::Databricks) && !k.timeseries_columns.empty();
  bool marked = false;
  for (std::size_t i = 0; i < k.columns.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, k.columns[i]));
    // Once one column is marked, the rest skip the search, so at most one column carries the mark.
    // For columns id, ts and the time-series column ts the result is "(id, ts TIMESERIES)".
    if (!timeseries || marked) continue;
    for (const auto& t : k.timeseries_columns) {
      if (!same_identifier(k.columns[i], t)) continue;
      write_keyword(g, " TIMESERIES");
      marked = true;
      break;
    }
  }
  g.write(')');
  // INCLUDE belongs to the column part of the key and has to come before the trailing
  // characteristics.
  VANTREL_TRY(write_include(g, k.include_columns));
  generate_constraint_modifiers(g, k.modifiers);
  return gen_ok();
}

GenStatus write_unique(Generator& g, const TC::Unique& u) {
  // The name follows the same rule as in write_primary_key: before UNIQUE after the CONSTRAINT
  // keyword, otherwise between UNIQUE and the columns.
  if (u.has_constraint_keyword) write_constraint_prefix(g, u.name);
  write_keyword(g, "UNIQUE");
  write_clustered(g, u.modifiers);
  if (u.nulls_not_distinct) g.write(" NULLS NOT DISTINCT");
  if (u.name.has_value() && !u.has_constraint_keyword) {
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, *u.name));
  }
  // The form without parentheses puts a blank before each column and no commas, so a single column
  // a gives "UNIQUE a". The flag keeps whichever of the two forms the tree holds.
  if (u.columns_parenthesized) {
    VANTREL_TRY(write_parenthesized_columns(g, u.columns));
  } else {
    for (const auto& column : u.columns) {
      g.write(' ');
      VANTREL_TRY(generate_identifier(g, column));
    }
  }
  generate_constraint_modifiers(g, u.modifiers);
  return gen_ok();
}

GenStatus write_reference_columns(Generator& g, std::span<const ast::Identifier> columns) {
  // A reference may name only its table. The empty list is then left out, as "()" would not be a
  // valid column list.
  if (columns.empty()) return gen_ok();
  g.write(" (");
  if (!g.config().pretty) {
    VANTREL_TRY(write_columns(g, columns));
  } else {
    {
      // The scope closes before the final line break, so the columns stand one level deeper while
      // the closing parenthesis returns to the depth of the surrounding text.
      IndentScope indent(g);
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) g.write(',');
        write_newline(g);
        VANTREL_TRY(generate_identifier(g, columns[i]));
      }
    }
    write_newline(g);
  }
  g.write(')');
  return gen_ok();
}

GenStatus write_foreign_key(Generator& g, const TC::ForeignKey& f) {
  write_constraint_prefix(g, f.name);
  write_keyword(g, "FOREIGN KEY");
  VANTREL_TRY(write_parenthesized_columns(g, f.columns));
  // Referential actions have two homes. Without a REFERENCES part they are taken from the
  // constraint itself, DELETE before UPDATE. With one, the constraint's own two fields are not
  // read, and the reference is handed on after its table and columns are written.
  if (!f.references.has_value()) {
    if (f.on_delete.has_value()) {
      write_keyword(g, " ON DELETE ");
      write_referential_action(g, *f.on_delete);
    }
    if (f.on_update.has_value()) {
      write_keyword(g, " ON UPDATE ");
      write_referential_action(g, *f.on_update);
    }
  } else {
    write_keyword(g, " REFERENCES ");
    VANTREL_TRY(generate_table_reference(g, f.references->table));
    VANTREL_TRY(write_reference_columns(g, f.references->columns));
    generate_foreign_key_reference(g, *f.references);
  }
  generate_constraint_modifiers(g, f.modifiers);
  return gen_ok();
}

GenStatus write_keyword_and_parenthesized(Generator& g, std::string_view keyword, const Expression& e) {
  write_keyword(g, keyword);
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, e));
  g.write(')');
  return gen_ok();
}

// The ClickHouse data-skipping index: INDEX name expression TYPE t GRANULARITY n.
GenStatus write_skipping_index(Generator& g, const TC::Index& i) {
  write_keyword(g, "INDEX");
  if (i.name.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, *i.name));
  }
  g.write(' ');
  // The expression is read without a test. The caller must already know it is present, which
  // write_index checks before it comes here.
  VANTREL_TRY(generate_subexpression(g, *i.expression));
  if (i.index_type.has_value()) {
    write_keyword(g, " TYPE ");
    VANTREL_TRY(generate_subexpression(g, *i.index_type));
  }
  if (i.granularity.has_value()) {
    write_keyword(g, " GRANULARITY ");
    VANTREL_TRY(generate_subexpression(g, *i.granularity));
  }
  return gen_ok();
}

GenStatus write_index(Generator& g, const TC::Index& i) {
  // An expression in place of a column list is what marks the skipping index, so this test must
  // come before any of the ordinary index text is written.
  if (i.expression.has_value()) return write_skipping_index(g, i);
  // KEY survives only if the tree asks for it and the target is not MySQL. MySQL accepts both
  // words for the same thing and gets INDEX.
  const std::string_view word = i.use_key_keyword && !g.targets(D::MySQL) ? "KEY" : "INDEX";
  if (i.kind.has_value()) {
    write_stored_keyword(g, *i.kind);
    // UNIQUE stands without a following INDEX or KEY, giving "UNIQUE ix (a)", while another kind
    // such as FULLTEXT keeps the word: "FULLTEXT INDEX ix (a)". The comparison is exact, so only
    // the upper-case spelling takes the short form.
    if (*i.kind != "UNIQUE") {
      g.write(' ');
      write_keyword(g, word);
    }
  } else {
    write_keyword(g, word);
  }
  if (i.name.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, *i.name));
  }
  const auto& m = i.modifiers;
  // T-SQL's inline INDEX ix CLUSTERED (a): the clustering decides the table's
  // storage order, so it is written where it was read.
  write_clustered(g, m);
  // The method is written either here or after the columns. The two conditions are opposites on
  // using_before_columns, so it cannot appear twice.
  if (m.using_before_columns && m.using_.has_value()) write_using(g, *m.using_);
  g.write(" (");
  // Key parts take precedence over plain column names. The plain list is used only when there are
  // no parts.
  if (!i.key_parts.empty()) {
    VANTREL_TRY(generate_index_column_list(g, i.key_parts));
  } else {
    VANTREL_TRY(write_columns(g, i.columns));
  }
  g.write(')');
  if (m.using_.has_value() && !m.using_before_columns) write_using(g, *m.using_);
  // The index version of the modifiers is called because it leaves USING alone.
  // generate_constraint_modifiers would write the method a second time.
  generate_index_modifiers(g, m);
  return gen_ok();
}

// Returns a view into the given text, so the result must not outlive it. Text made only of blanks
// gives an empty view, which also keeps the npos value out of the length sum.
std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

GenStatus write_projection(Generator& g, const TC::Projection& p) {
  write_keyword(g, "PROJECTION ");
  VANTREL_TRY(generate_identifier(g, p.name));
  if (g.targets(D::ClickHouse) && p.expression.is(ExpressionKind::Raw)) {
    // A projection that holds an index definition is kept as written.
    const std::string_view sql = trimmed(p.expression.as<ast::Raw>().sql);
    // Six characters are the word and one following blank, so a longer word that merely starts
    // with INDEX does not match. The test ignores case, but the text goes out with its own case
    // and without the parentheses used for other projections.
    if (sql.size() >= 6 && vantrel::ascii::upper(sql.substr(0, 6)) == "INDEX ") {
      g.write(' ');
      g.write(sql);
      return gen_ok();
    }
  }
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, p.expression));
  g.write(')');
  return gen_ok();
}

GenStatus write_like(Generator& g, const TC::Like& l) {
  write_keyword(g, "LIKE ");
  VANTREL_TRY(generate_table_reference(g, l.source));
  // Options are written in stored order and none are merged, so INCLUDING and EXCLUDING entries
  // can be mixed and keep their sequence.
  for (const auto& [action, option] : l.options) {
    write_keyword(g, action == ast::LikeOptionAction::Including ? " INCLUDING " : " EXCLUDING ");
    write_stored_keyword(g, option);
  }
  return gen_ok();
}

GenStatus write_exclude(Generator& g, const TC::Exclude& e) {
  write_constraint_prefix(g, e.name);
  write_keyword(g, "EXCLUDE");
  if (e.using_.has_value()) {
    write_keyword(g, " USING ");
    write_stored_keyword(g, *e.using_);
    // With a method the parenthesis follows it directly, as in "EXCLUDE USING gist("; without one
    // there is a blank after the keyword.
    g.write('(');
  } else {
    g.write(" (");
  }
  for (std::size_t i = 0; i < e.elements.size(); ++i) {
    if (i) g.write(", ");
    // The element and its operator are stored text, not expression nodes, and are written
    // unchanged: room and = give "room WITH =".
    g.write(e.elements[i].expression);
    write_keyword(g, " WITH ");
    g.write(e.elements[i].operator_);
  }
  g.write(')');
  // The order from here on is that of PostgreSQL: INCLUDE, storage parameters, tablespace, then
  // the predicate. Moving one of these clauses would give text that PostgreSQL does not parse.
  VANTREL_TRY(write_include(g, e.include_columns));
  if (!e.with_params.empty()) {
    write_keyword(g, " WITH");
    write_pairs(g, e.with_params);
  }
  if (e.using_index_tablespace.has_value()) {
    write_keyword(g, " USING INDEX TABLESPACE ");
    write_stored_name(g, *e.using_index_tablespace);
  }
  if (e.where_clause.has_value()) {
    write_keyword(g, " WHERE");
    g.write(" (");
    VANTREL_TRY(generate_subexpression(g, *e.where_clause));
    g.write(')');
  }
  return gen_ok();
}

}  // namespace

// Tries the constraint kinds in turn and returns from the first that matches. Short kinds are
// written in place and longer ones by a helper above. A kind that matches no branch writes nothing
// and still reports success.
GenStatus generate_table_constraint(Generator& g, const ast::TableConstraint& c) {
  if (const auto* k = c.get_if<TC::PrimaryKey>()) return write_primary_key(g, *k);
  if (const auto* u = c.get_if<TC::Unique>()) return write_unique(g, *u);
  if (const auto* f = c.get_if<TC::ForeignKey>()) return write_foreign_key(g, *f);
  if (const auto* check = c.get_if<TC::Check>()) {
    write_constraint_prefix(g, check->name);
    // The modifiers follow the closing parenthesis, so a CHECK can end in NOT ENFORCED or NOT
    // VALID. ASSUME below shares the helper but has no modifiers to write.
    VANTREL_TRY(write_keyword_and_parenthesized(g, "CHECK", check->expression));
    generate_constraint_modifiers(g, check->modifiers);
    return gen_ok();
  }
  if (const auto* a = c.get_if<TC::Assume>()) {
    write_constraint_prefix(g, a->name);
    return write_keyword_and_parenthesized(g, "ASSUME", a->expression);
  }
  if (const auto* d = c.get_if<TC::Default>()) {
    write_constraint_prefix(g, d->name);
    write_keyword(g, "DEFAULT ");
    VANTREL_TRY(generate_subexpression(g, d->expression));
    write_keyword(g, " FOR ");
    return generate_identifier(g, d->column);
  }
  if (const auto* i = c.get_if<TC::Index>()) return write_index(g, *i);
  if (const auto* p = c.get_if<TC::Projection>()) return write_projection(g, *p);
  if (const auto* l = c.get_if<TC::Like>()) return write_like(g, *l);
  if (const auto* period = c.get_if<TC::PeriodForSystemTime>()) {
    write_keyword(g, "PERIOD FOR SYSTEM_TIME");
    g.write(" (");
    VANTREL_TRY(generate_identifier(g, period->start_col));
    g.write(", ");
    VANTREL_TRY(generate_identifier(g, period->end_col));
    g.write(')');
    return gen_ok();
  }
  if (const auto* e = c.get_if<TC::Exclude>()) return write_exclude(g, *e);
  if (const auto* tags = c.get_if<TC::Tags>()) {
    write_keyword(g, "TAG");
    g.write(" (");
    VANTREL_TRY(generate_list(g, tags->value.expressions));
    g.write(')');
    return gen_ok();
  }
  if (const auto* deferred = c.get_if<TC::InitiallyDeferred>()) {
    write_keyword(g, deferred->deferred ? "INITIALLY DEFERRED" : "INITIALLY IMMEDIATE");
    return gen_ok();
  }
  return gen_ok();
}

// Used by PRIMARY KEY, UNIQUE, FOREIGN KEY and CHECK. Each part brings its own leading blank, so
// the caller adds none, and a constraint without modifiers gains no trailing blank.
void generate_constraint_modifiers(Generator& g, const ast::ConstraintModifiers& m) {
  if (m.using_.has_value()) write_using(g, *m.using_);
  write_shared_modifiers(g, m);
  if (!m.with_options.empty()) {
    write_keyword(g, " WITH");
    write_pairs(g, m.with_options);
  }
  if (m.on_filegroup.has_value()) {
    write_keyword(g, " ON ");
    (void)generate_identifier(g, *m.on_filegroup);
  }
}

// Shares only the common characteristics with the constraint version. USING is absent because
// write_index has already placed it before or after the columns, and WITH options and the
// filegroup are not written for an index.
void generate_index_modifiers(Generator& g, const ast::ConstraintModifiers& m) {
  write_shared_modifiers(g, m);
  // Comments and engine attributes are stored text: escaped for their quote.
  if (m.comment.has_value()) {
    write_keyword(g, " COMMENT ");
    write_string_literal(g, *m.comment);
  }
  if (m.visible.has_value()) write_keyword(g, *m.visible ? " VISIBLE" : " INVISIBLE");
  if (m.engine_attribute.has_value()) {
    write_keyword(g, " ENGINE_ATTRIBUTE");
    g.write(" = ");
    write_string_literal(g, *m.engine_attribute);
  }
  if (m.with_parser.has_value()) {
    write_keyword(g, " WITH PARSER ");
    write_stored_name(g, *m.with_parser);
  }
}

}  // namespace varilex
