// Constraints: the table-level constraints and index elements of CREATE TABLE
// and ALTER TABLE ... ADD, the column constraints (as clauses and as nodes),
// PRIMARY KEY and FOREIGN KEY in node form with the REFERENCES clause, index
// options and key parts.
#include <optional>
#include <span>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/ddl/constraints.h"
#include "sql/generator/ddl/ddl.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

using D = DialectType;
using TC = ast::TableConstraint;

void write_constraint_prefix(Generator& g, const std::optional<ast::Identifier>& name) {
  // Without a name nothing is written, not even the keyword, so callers can call this before any
  // constraint. With a name the text ends in a blank and the constraint's own keyword can follow
  // directly.
  if (!name.has_value()) return;
  write_keyword(g, "CONSTRAINT ");
  (void)generate_identifier(g, *name);
  g.write(' ');
}

// Writes bare column names joined by ", " with no brackets of its own. write_parenthesized_columns
// and write_reference_columns add those, while key columns that may hold a length or an order go
// through write_key_columns instead.
GenStatus write_columns(Generator& g, std::span<const ast::Identifier> columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, columns[i]));
  }
  return gen_ok();
}

// Key columns: their texts may carry a prefix length and an order.
GenStatus write_key_columns(Generator& g, std::span<const ast::Identifier> columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_key_part_name(g, columns[i]));
  }
  return gen_ok();
}

GenStatus write_parenthesized_columns(Generator& g, std::span<const ast::Identifier> columns) {
  g.write(" (");
  VANTREL_TRY(write_columns(g, columns));
  g.write(')');
  return gen_ok();
}

GenStatus write_include(Generator& g, std::span<const ast::Identifier> columns) {
  // An empty list leaves the whole clause out, so PRIMARY KEY and EXCLUDE can call this
  // unconditionally. For b and c the text is " INCLUDE (b, c)".
  if (columns.empty()) return gen_ok();
  write_keyword(g, " INCLUDE");
  return write_parenthesized_columns(g, columns);
}

// Writes " (k=v, k2=v2)" with both halves exactly as stored, so any quotes a value needs have to
// be part of its text. An empty list would still give " ()", which is why the callers test for
// entries before they write the WITH in front of it.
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

bool same_identifier(const ast::Identifier& a, const ast::Identifier& b) {
  // Quoting counts as part of the identity, so a quoted and an unquoted spelling of one name
  // differ. Trailing comments must match as well: the same column with a comment on only one side
  // is not equal.
  return a.name == b.name && a.quoted == b.quoted && a.trailing_comments == b.trailing_comments;
}

void write_clustered(Generator& g, const ast::ConstraintModifiers& m) {
  // The stored word is written after a leading blank. The key writers place it right after PRIMARY
  // KEY or UNIQUE, and write_index places it after the index name.
  if (!m.clustered.has_value()) return;
  g.write(' ');
  write_stored_keyword(g, *m.clustered);
}

// The characteristics both modifier writers share, each after a blank.
void write_shared_modifiers(Generator& g, const ast::ConstraintModifiers& m) {
  // The optional booleans have three states: absent writes nothing, true writes the characteristic
  // and false writes its opposite. An explicit NOT ENFORCED therefore survives, and a constraint
  // that said nothing gains no words. The plain flags below have no negative form.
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

// The options a MySQL index and key share, after the key columns.
void write_index_options(Generator& g, const ast::ConstraintModifiers& m) {
  // Comments and engine attributes are stored text: escaped for their quote.
  if (m.comment.has_value()) {
    write_keyword(g, " COMMENT ");
    write_string_literal(g, *m.comment);
  }
  // Three states again: an index that never mentioned visibility stays silent, while false is
  // written out as INVISIBLE.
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

// Split from the modifier writers because the place of USING varies: write_index may put it before
// or after the columns, and generate_constraint_modifiers puts it first among the modifiers.
void write_using(Generator& g, const std::string& method) {
  write_keyword(g, " USING ");
  write_stored_keyword(g, method);
}

GenStatus write_primary_key(Generator& g, const TC::PrimaryKey& k) {
  // A name has two possible places. With the CONSTRAINT keyword it leads, as in CONSTRAINT pk
  // PRIMARY KEY (a); without it the name follows the key words, as in PRIMARY KEY pk (a). The two
  // tests of has_constraint_keyword exclude each other, so the name is written once.
  if (k.has_constraint_keyword) write_constraint_prefix(g, k.name);
  write_keyword(g, "PRIMARY KEY");
  write_clustered(g, k.modifiers);
  if (k.name.has_value() && !k.has_constraint_keyword) {
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, *k.name));
  }
  g.write(" (");
  // TIMESERIES is written for Databricks alone; for other targets the key keeps its columns and
  // loses the marker.
  const bool timeseries = g.targets(D::Databricks) && !k.timeseries_columns.empty();
  bool marked = false;
  for (std::size_t i = 0; i < k.columns.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_key_part_name(g, k.columns[i]));
    // At most one column is marked: once marked is set, later columns skip the search. Columns
    // (id, ts) with ts as the time series column give "(id, ts TIMESERIES)", because id finds no
    // equal entry and ts finds the first.
    if (!timeseries || marked) continue;
    for (const auto& t : k.timeseries_columns) {
      if (!same_identifier(k.columns[i], t)) continue;
      write_keyword(g, " TIMESERIES");
      marked = true;
      break;
    }
  }
  g.write(')');
  VANTREL_TRY(write_include(g, k.include_columns));
  // The modifiers come after the key columns and INCLUDE, and each brings its own leading blank,
  // so an empty set adds nothing.
  generate_constraint_modifiers(g, k.modifiers);
  return gen_ok();
}

// Follows the name rule of write_primary_key: either CONSTRAINT u UNIQUE (a) or UNIQUE u (a). The
// clustering word and NULLS NOT DISTINCT stand between UNIQUE and a bare name.
GenStatus write_unique(Generator& g, const TC::Unique& u) {
  if (u.has_constraint_keyword) write_constraint_prefix(g, u.name);
  write_keyword(g, "UNIQUE");
  write_clustered(g, u.modifiers);
  if (u.nulls_not_distinct) g.write(" NULLS NOT DISTINCT");
  if (u.name.has_value() && !u.has_constraint_keyword) {
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, *u.name));
  }
  if (u.columns_parenthesized) {
    g.write(" (");
    VANTREL_TRY(write_key_columns(g, u.columns));
    g.write(')');
  } else {
    // Without brackets each column follows a blank and no comma is written, so a and b give
    // "UNIQUE a b". These are plain identifiers here, not key parts with a length or an order.
    for (const auto& column : u.columns) {
      g.write(' ');
      VANTREL_TRY(generate_identifier(g, column));
    }
  }
  generate_constraint_modifiers(g, u.modifiers);
  return gen_ok();
}

GenStatus write_reference_columns(Generator& g, std::span<const ast::Identifier> columns) {
  // No columns means the reference names only the table, so no empty brackets may appear.
  if (columns.empty()) return gen_ok();
  g.write(" (");
  if (!g.config().pretty) {
    VANTREL_TRY(write_columns(g, columns));
  } else {
    {
      // The indent applies only inside this inner block. It has to end before the last
      // write_newline, so that the closing bracket lines up with the surrounding text and not with
      // the columns. Commas stay at the end of the line before each further column.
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
  // The actions have two sources. Without a REFERENCES part they come from the foreign key itself,
  // always DELETE before UPDATE. With one, they come from the reference record through
  // generate_foreign_key_reference, which can keep the source order, and the key's own on_delete
  // and on_update are not read.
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
    VANTREL_TRY(generate_table_with_leading_comments(g, f.references->table));
    VANTREL_TRY(write_reference_columns(g, f.references->columns));
    generate_foreign_key_reference(g, *f.references);
  }
  // Written last for both shapes, after the actions or the whole REFERENCES clause.
  generate_constraint_modifiers(g, f.modifiers);
  return gen_ok();
}

// The keyword is written without a leading blank, so it can start a constraint or follow the blank
// that write_constraint_prefix leaves. Used for CHECK (x) and ASSUME (x).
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
  // The expression is dereferenced without a test: write_index calls this function only when it is
  // present. TYPE and GRANULARITY are each optional and are skipped on their own.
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
  // The presence of an expression, not the target, selects the data-skipping form. Everything
  // below deals with indexes over columns or key parts.
  if (i.expression.has_value()) return write_skipping_index(g, i);
  // KEY is kept only if the source used it and the target is not MySQL; in every other case the
  // word is INDEX.
  const std::string_view word = i.use_key_keyword && !g.targets(D::MySQL) ? "KEY" : "INDEX";
  if (i.kind.has_value()) {
    write_stored_keyword(g, *i.kind);
    // UNIQUE stands alone, as in UNIQUE ix (a), while any other kind is followed by the index
    // word, as in FULLTEXT INDEX ix (a). The comparison is exact, so the kind has to be stored in
    // upper case to match.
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
  // USING is written here or after the closing bracket, depending on where it was read: INDEX ix
  // USING BTREE (a) or INDEX ix (a) USING BTREE. The two conditions are opposites, so it cannot
  // appear twice.
  if (m.using_before_columns && m.using_.has_value()) write_using(g, *m.using_);
  g.write(" (");
  // Structured key parts take precedence; the plain column list is used only when there are none.
  // The two are never mixed in one index.
  if (!i.key_parts.empty()) {
    VANTREL_TRY(generate_index_column_list(g, i.key_parts));
  } else {
    VANTREL_TRY(write_key_columns(g, i.columns));
  }
  g.write(')');
  if (m.using_.has_value() && !m.using_before_columns) write_using(g, *m.using_);
  // Uses the index variant of the modifiers because the method is already written above;
  // generate_constraint_modifiers would write USING a second time.
  generate_index_modifiers(g, m);
  return gen_ok();
}

// Returns a view into the argument, so the text behind it must outlive the result. All-blank text
// has to leave early, since first would be npos. For " ab " first is 1 and last is 2, which gives
// a length of 2.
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
    // The length test comes first so that the prefix is compared only when six characters exist.
    // The blank is part of the match, so "index i ..." is recognised in any case but a name such
    // as "indexed" is not. A match is written after the projection name without brackets;
    // everything else falls through to the bracketed form.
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
  VANTREL_TRY(generate_table_with_leading_comments(g, l.source));
  // Options keep the order of the list, each with its own INCLUDING or EXCLUDING, since a later
  // option may adjust an earlier one such as ALL.
  for (const auto& [action, option] : l.options) {
    write_keyword(g, action == ast::LikeOptionAction::Including ? " INCLUDING " : " EXCLUDING ");
    write_stored_keyword(g, option);
  }
  return gen_ok();
}

GenStatus write_exclude(Generator& g, const TC::Exclude& e) {
  write_constraint_prefix(g, e.name);
  write_keyword(g, "EXCLUDE");
  // The opening bracket touches the method name, as in EXCLUDE USING gist(...), but follows a
  // blank when no method is given.
  if (e.using_.has_value()) {
    write_keyword(g, " USING ");
    write_stored_keyword(g, *e.using_);
    g.write('(');
  } else {
    g.write(" (");
  }
  for (std::size_t i = 0; i < e.elements.size(); ++i) {
    if (i) g.write(", ");
    // Expression and operator are stored as text and written unchanged around WITH, for example
    // "room WITH =".
    g.write(e.elements[i].expression);
    write_keyword(g, " WITH ");
    g.write(e.elements[i].operator_);
  }
  g.write(')');
  // The order of the tails is fixed by the PostgreSQL grammar: INCLUDE, WITH, USING INDEX
  // TABLESPACE and finally WHERE, whose predicate must be in brackets.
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

// Tries the alternatives of the constraint one after another; the first that matches writes the
// text and returns. Short forms are written in place and longer ones have a helper above. A new
// alternative needs a branch here, because the final return reports success without writing
// anything.
GenStatus generate_table_constraint(Generator& g, const ast::TableConstraint& c) {
  if (const auto* k = c.get_if<TC::PrimaryKey>()) return write_primary_key(g, *k);
  if (const auto* u = c.get_if<TC::Unique>()) return write_unique(g, *u);
  if (const auto* f = c.get_if<TC::ForeignKey>()) return write_foreign_key(g, *f);
  if (const auto* check = c.get_if<TC::Check>()) {
    write_constraint_prefix(g, check->name);
    VANTREL_TRY(write_keyword_and_parenthesized(g, "CHECK", check->expression));
    generate_constraint_modifiers(g, check->modifiers);
    return gen_ok();
  }
  if (const auto* a = c.get_if<TC::Assume>()) {
    write_constraint_prefix(g, a->name);
    return write_keyword_and_parenthesized(g, "ASSUME", a->expression);
  }
  // The table-level default names its column at the end: CONSTRAINT df DEFAULT 0 FOR c.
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

// The tail for key, foreign key and check constraints. USING goes first, then the shared
// characteristics and index options, and last the WITH list and the filegroup. Each piece starts
// with its own blank, so any subset can be present.
void generate_constraint_modifiers(Generator& g, const ast::ConstraintModifiers& m) {
  if (m.using_.has_value()) write_using(g, *m.using_);
  write_shared_modifiers(g, m);
  // A MySQL key takes the options of an index (PRIMARY KEY (id) COMMENT 'pk').
  write_index_options(g, m);
  if (!m.with_options.empty()) {
    write_keyword(g, " WITH");
    write_pairs(g, m.with_options);
  }
  if (m.on_filegroup.has_value()) {
    write_keyword(g, " ON ");
    (void)generate_identifier(g, *m.on_filegroup);
  }
}

// The tail for an index definition. It leaves USING to its caller, because only write_index knows
// on which side of the columns the method belongs.
void generate_index_modifiers(Generator& g, const ast::ConstraintModifiers& m) {
  write_shared_modifiers(g, m);
  write_index_options(g, m);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Column constraints: the ColumnConstraint node (NOT NULL, DEFAULT, CHECK,
// REFERENCES, identity, COLLATE, COMMENT, TAG, computed and row-period
// columns, PATH), the stand-alone UNIQUE / PRIMARY KEY / AS ROW nodes and
// the per-target auto-increment clause of a column.

namespace varilex {

namespace {

// Unlike write_keyword_and_parenthesized this adds no blank before the bracket, so callers put it
// in their keyword, as in "CHECK " or "AS ".
GenStatus write_parenthesized(Generator& g, const Expression& e) {
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, e));
  g.write(')');
  return gen_ok();
}

}  // namespace

// Writes the target only: the optional FOREIGN KEY words, the table and its columns. MATCH, the
// actions and the deferral words are not part of it; generate_foreign_key_reference writes those.
GenStatus generate_references_target(Generator& g, const ast::ForeignKeyRef& r) {
  if (r.has_foreign_key_keywords) write_keyword(g, "FOREIGN KEY ");
  write_keyword(g, "REFERENCES ");
  VANTREL_TRY(generate_table_with_leading_comments(g, r.table));
  if (r.columns.empty()) return gen_ok();
  g.write(' ');
  return generate_identifier_list(g, r.columns);
}

void generate_identity_head(Generator& g, const ast::GeneratedAsIdentity& identity) {
  write_keyword(g, "GENERATED ");
  if (identity.always) {
    write_keyword(g, "ALWAYS");
  } else {
    write_keyword(g, "BY DEFAULT");
    // ON NULL is considered only for BY DEFAULT; with ALWAYS the flag is not looked at. The
    // sequence bounds are not written by this function.
    if (identity.on_null) write_keyword(g, " ON NULL");
  }
  write_keyword(g, " AS IDENTITY");
}

GenStatus generate_column_constraint(Generator& g, const ast::ColumnConstraint& c) {
  using T = ast::ColumnConstraint::Tag;
  // The tag decides which alternative is held, and each case dereferences the get_if result for
  // that same alternative without a null test. A case must therefore ask for exactly the type its
  // tag stands for.
  switch (c.tag()) {
    case T::NotNull: write_keyword(g, "NOT NULL"); return gen_ok();
    case T::Null: write_keyword(g, "NULL"); return gen_ok();
    case T::Unique: write_keyword(g, "UNIQUE"); return gen_ok();
    case T::PrimaryKey: write_keyword(g, "PRIMARY KEY"); return gen_ok();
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
      return write_parenthesized_list(g, c.get_if<ast::ColumnConstraint::Tags>()->value.expressions);
    }
    // The computed and row-period cases hand over to functions of their own, because their text
    // varies with the target or with flags.
    case T::ComputedColumn: return generate_computed_column(g, c.get_if<ast::ColumnConstraint::ComputedColumn>()->value);
    case T::GeneratedAsRow: {
      const auto& row = c.get_if<ast::ColumnConstraint::GeneratedAsRow>()->value;
      generate_generated_as_row(g, row.start, row.hidden);
      return gen_ok();
    }
    case T::Path:
      write_keyword(g, "PATH ");
      return generate_subexpression(g, c.get_if<ast::ColumnConstraint::Path>()->value);
  }
  return gen_ok();
}

// Writes the auto-increment clause in the target's own form. With start 1000 and increment 5,
// PostgreSQL gets GENERATED BY DEFAULT AS IDENTITY (START WITH 1000 INCREMENT BY 5), Snowflake
// AUTOINCREMENT START 1000 INCREMENT 5 and T-SQL IDENTITY(1000, 5). Targets without a branch get
// the AUTO_INCREMENT keyword form.
GenStatus generate_generated_as_identity(Generator& g, const ast::ColumnDef& c) {
  const auto& start = c.auto_increment_start;
  const auto& increment = c.auto_increment_increment;
  // One bound is enough. The flag decides whether brackets are written, and for Databricks also
  // which identity mode is chosen.
  const bool bounded = start.has_value() || increment.has_value();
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
    // Only the keyword form reads the order flag; an absent flag writes neither word.
    if (c.auto_increment_order.has_value()) write_keyword(g, *c.auto_increment_order ? " ORDER" : " NOORDER");
    return gen_ok();
  };
  // Databricks enters here only with a start or an increment. Without either it reaches the next
  // test and becomes GENERATED ALWAYS AS IDENTITY, so the order of these two tests matters.
  if (g.targets(D::PostgreSQL) || (g.targets(D::Databricks) && bounded)) {
    write_keyword(g, "GENERATED BY DEFAULT AS IDENTITY");
    if (!bounded) return gen_ok();
    g.write(" (");
    if (start.has_value()) {
      write_keyword(g, "START WITH ");
      VANTREL_TRY(generate_subexpression(g, *start));
    }
    // The separating blank is needed only when both parts are written; a lone INCREMENT BY must
    // follow the bracket directly.
    if (start.has_value() && increment.has_value()) g.write(' ');
    if (increment.has_value()) {
      write_keyword(g, "INCREMENT BY ");
      VANTREL_TRY(generate_subexpression(g, *increment));
    }
    g.write(')');
    return gen_ok();
  }
  if (g.targets(D::Databricks)) {
    write_keyword(g, "GENERATED ALWAYS AS IDENTITY");
    return gen_ok();
  }
  if (targets_any(g, {D::Snowflake, D::SQLite})) return keyword_form("AUTOINCREMENT");
  if (targets_any(g, {D::Redshift, D::TSQL, D::Fabric})) return generate_identity_seed(g, start, increment, bounded);
  return keyword_form("AUTO_INCREMENT");
}

// The flag alone decides between bare IDENTITY and the bracketed pair; when it is false, start and
// increment are not read.
GenStatus generate_identity_seed(Generator& g, const std::optional<Expression>& start,
                                 const std::optional<Expression>& increment, bool parenthesized) {
  write_keyword(g, "IDENTITY");
  if (!parenthesized) return gen_ok();
  g.write('(');
  if (start.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *start));
  } else {
    // Both positions have to be filled once there are brackets, so a missing value gets a literal.
    // Increment 5 alone gives IDENTITY(0, 5), and start 10 alone gives IDENTITY(10, 1).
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

namespace {

// Looks only at the outermost node: a date cast deeper inside a larger expression does not count.
bool is_cast_to_date(const Expression& e) {
  return e.is(ExpressionKind::Cast) && e.as<ast::Cast>().to.tag() == ast::DataType::Tag::Date;
}

// Takes the operand by value and moves it into the new node. Callers pass a const argument, which
// is copied, so the original tree stays untouched.
Expression cast_to_date(Expression value) {
  ast::Cast cast;
  cast.this_ = std::move(value);
  cast.to = ast::DataType(ast::DataType::Tag::Date);
  return Expression::make(ExpressionKind::Cast, std::move(cast));
}

// Covers YEAR held as an ordinary function call, with the name compared in any case. The dedicated
// Year node is a different kind and is tested separately.
bool is_year_function(const Expression& e) {
  return e.is(ExpressionKind::Function) && vantrel::ascii::iequals(e.as<ast::Function>().name, "year");
}

// T-SQL computes YEAR of a text column only when the argument is a date:
// YEAR(d) of a computed column becomes YEAR(CAST(d AS DATE)). The node
// itself is left as it is.
std::optional<Expression> tsql_year_argument_as_date(const Expression& e) {
  if (is_year_function(e)) {
    const auto& args = e.as<ast::Function>().args;
    // Nothing to rewrite when the call does not have exactly one argument or the argument is
    // already a date cast. Without the second test, YEAR(CAST(d AS DATE)) would gain another cast
    // each time the text is read and generated again.
    if (args.size() != 1 || is_cast_to_date(args[0])) return std::nullopt;
    ast::Function year;
    year.name = "YEAR";
    year.args.push_back(cast_to_date(args[0]));
    return Expression::make(ExpressionKind::Function, std::move(year));
  }
  // The same rewrite for the dedicated node; the result keeps its kind, so the caller still
  // recognises it as a YEAR call.
  if (e.is(ExpressionKind::Year)) {
    const Expression& argument = e.as<ast::UnaryFunc>().this_;
    if (is_cast_to_date(argument)) return std::nullopt;
    ast::UnaryFunc year;
    year.this_ = cast_to_date(argument);
    return Expression::make(ExpressionKind::Year, std::move(year));
  }
  return std::nullopt;
}

}  // namespace

GenStatus generate_computed_column(Generator& g, const ast::ComputedColumn& c) {
  const bool tsql = targets_any(g, {D::TSQL, D::Fabric});
  // Owns the rewritten tree for the rest of the function. The reference below may point into it,
  // so it must be declared outside the condition.
  std::optional<Expression> rewritten;
  if (tsql) rewritten = tsql_year_argument_as_date(c.expression);
  const Expression& expression = rewritten.has_value() ? *rewritten : c.expression;
  const auto& kind = c.persistence_kind;
  // The stored kind is matched first and exactly, in upper case. STORED and VIRTUAL lead to the
  // GENERATED ALWAYS form on any target, while the closing word is taken from the persisted flag
  // and not from the kind.
  if (kind.has_value() && (*kind == "STORED" || *kind == "VIRTUAL")) {
    write_keyword(g, "GENERATED ALWAYS AS ");
    VANTREL_TRY(write_parenthesized(g, expression));
    write_keyword(g, c.persisted ? " STORED" : " VIRTUAL");
    return gen_ok();
  }
  // The PERSISTED form can carry a data type and NOT NULL after the keyword. The expression is
  // always bracketed here, even a YEAR call: AS (YEAR(CAST(d AS DATE))) PERSISTED.
  if (kind.has_value() && *kind == "PERSISTED") {
    write_keyword(g, "AS ");
    VANTREL_TRY(write_parenthesized(g, expression));
    write_keyword(g, " PERSISTED");
    if (c.data_type.has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_data_type(g, *c.data_type));
    }
    if (c.not_null) write_keyword(g, " NOT NULL");
    return gen_ok();
  }
  // Reached with no kind or an unrecognised one. These targets need the GENERATED ALWAYS words;
  // the others get the short form AS (a * 2).
  if (targets_any(g, {D::Hive, D::Spark, D::Databricks})) {
    write_keyword(g, "GENERATED ALWAYS AS ");
    return write_parenthesized(g, expression);
  }
  write_keyword(g, "AS ");
  // A YEAR call stands bare after AS in T-SQL.
  if (tsql && (expression.is(ExpressionKind::Year) || is_year_function(expression)))
    return generate_subexpression(g, expression);
  return write_parenthesized(g, expression);
}

// A false start means the END column of the row period; there is no third state. Shared by the
// ColumnConstraint case and the stand-alone node.
void generate_generated_as_row(Generator& g, bool start, bool hidden) {
  write_keyword(g, "GENERATED ALWAYS AS ROW ");
  write_keyword(g, start ? "START" : "END");
  if (hidden) write_keyword(g, " HIDDEN");
}

GenStatus generate_unique_column_constraint(Generator& g, const ast::UniqueColumnConstraint& c) {
  write_keyword(g, "UNIQUE");
  // Presence alone is the signal; the value held in the field is not read.
  if (c.nulls.has_value()) g.write(" NULLS NOT DISTINCT");
  if (c.this_.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *c.this_));
  }
  if (c.index_type.has_value()) {
    g.write(" USING ");
    VANTREL_TRY(generate_subexpression(g, *c.index_type));
  }
  // The conflict clause and the options are written as child expressions after a blank, so each
  // must supply its own keywords.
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

GenStatus generate_generated_as_row_column_constraint(Generator& g, const ast::GeneratedAsRowColumnConstraint& c) {
  // Both fields act as flags: start present means ROW START, absent means ROW END, and HIDDEN
  // follows the same presence test.
  generate_generated_as_row(g, c.start.has_value(), c.hidden.has_value());
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Column constraints held as nodes: identity (with the Snowflake
// AUTOINCREMENT form), computed, ephemeral and nullability constraints, the
// keyword constraints (CHECK, CHARACTER SET, FORMAT, PATH, MASKING POLICY,
// INDEX ...) and column prefixes.

namespace varilex {

namespace {

using expr_detail::report_dropped;

// True only for a literal FALSE. Any other expression, a literal TRUE included, counts as not
// false, and the identity writer then chooses ALWAYS.
bool is_false_boolean(const Expression& e) {
  return e.is(ExpressionKind::Boolean) && !e.as<ast::BooleanLiteral>().value;
}

}  // namespace

GenStatus generate_generated_as_identity_column_constraint(Generator& g,
                                                           const ast::GeneratedAsIdentityColumnConstraint& c) {
  // Hands over the parts this function has no text for before anything is written. The last
  // argument tells whether any of them is actually present.
  VANTREL_TRY(report_dropped(g, "the expression, CYCLE and ORDER of an identity column",
                             c.expression.has_value() || c.cycle.has_value() || c.order.has_value()));
  // The AUTOINCREMENT form has room for a start and an increment only, so the mode, ON NULL and
  // the minimum and maximum are reported as well, and the function returns before the standard
  // form.
  if (g.targets(DialectType::Snowflake)) {
    VANTREL_TRY(report_dropped(g, "the mode and bounds of an identity column for Snowflake",
                               c.this_.has_value() || c.on_null.has_value() || c.minvalue.has_value() ||
                                   c.maxvalue.has_value()));
    write_keyword(g, "AUTOINCREMENT");
    if (c.start.has_value()) {
      write_keyword(g, " START ");
      VANTREL_TRY(generate_subexpression(g, *c.start));
    }
    if (c.increment.has_value()) {
      write_keyword(g, " INCREMENT ");
      VANTREL_TRY(generate_subexpression(g, *c.increment));
    }
    return gen_ok();
  }
  write_keyword(g, "GENERATED");
  // Three outcomes: no value gives GENERATED AS IDENTITY, a literal false gives BY DEFAULT,
  // anything else gives ALWAYS. ON NULL is written only in the BY DEFAULT case.
  if (c.this_.has_value()) {
    if (is_false_boolean(*c.this_)) {
      write_keyword(g, " BY DEFAULT");
      if (c.on_null.has_value()) write_keyword(g, " ON NULL");
    } else {
      write_keyword(g, " ALWAYS");
    }
  }
  write_keyword(g, " AS IDENTITY");
  // Pairs each bound with its words in the order they are written. The entries point at the fields
  // of the node, so no expression tree is copied.
  const std::pair<const std::optional<Expression>*, std::string_view> options[] = {
      {&c.start, "START WITH "}, {&c.increment, "INCREMENT BY "}, {&c.minvalue, "MINVALUE "}, {&c.maxvalue, "MAXVALUE "}};
  bool open = false;
  for (const auto& [value, words] : options) {
    if (!value->has_value()) continue;
    // The first present option opens the bracket and later ones are separated by a blank. Start 1
    // and maximum 99 give " (START WITH 1 MAXVALUE 99)"; with no options open stays false and no
    // brackets appear.
    g.write(open ? " " : " (");
    open = true;
    write_keyword(g, words);
    VANTREL_TRY(generate_subexpression(g, **value));
  }
  if (open) g.write(')');
  return gen_ok();
}

GenStatus generate_computed_column_constraint(Generator& g, const ast::ComputedColumnConstraint& c) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "AS", c.this_));
  // NOT NULL brings PERSISTED with it, whether or not the persisted field is set, because T-SQL
  // accepts NOT NULL on a computed column only when it is persisted.
  if (c.not_null.has_value()) {
    write_keyword(g, " PERSISTED NOT NULL");
  } else if (c.persisted.has_value()) {
    write_keyword(g, " PERSISTED");
  }
  return gen_ok();
}

GenStatus generate_ephemeral_column_constraint(Generator& g, const ast::EphemeralColumnConstraint& c) {
  write_keyword(g, "EPHEMERAL");
  // The default expression is optional; without it the keyword stands alone and no trailing blank
  // is written.
  if (!c.this_.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *c.this_);
}

GenStatus generate_not_null_column_constraint(Generator& g, const ast::NotNullColumnConstraint& c) {
  // The presence of allow_null turns the constraint into an explicit NULL; its value is not read.
  write_keyword(g, c.allow_null.has_value() ? "NULL" : "NOT NULL");
  return gen_ok();
}

GenStatus generate_check_column_constraint(Generator& g, const ast::CheckColumnConstraint& c) {
  // The address and the count 1 present the single field as a one-element list, which lets the
  // list helper be used without building a vector.
  VANTREL_TRY(expr_detail::generate_keyword_and_list(g, "CHECK", {&c.this_, 1}));
  if (c.enforced.has_value()) write_keyword(g, " ENFORCED");
  return gen_ok();
}

GenStatus generate_character_set_column_constraint(Generator& g, const ast::CharacterSetColumnConstraint& c) {
  return expr_detail::generate_keyword_and_value(g, "CHARACTER SET", c.this_);
}

GenStatus generate_assume_column_constraint(Generator& g, const ast::AssumeColumnConstraint& c) {
  return expr_detail::generate_keyword_and_list(g, "ASSUME", {&c.this_, 1});
}

GenStatus generate_compress_column_constraint(Generator& g, const ast::CompressColumnConstraint& c) {
  // COMPRESS without a value is a complete constraint, so it must be written by itself and not
  // through the helper that expects a value.
  if (!c.this_.has_value()) {
    write_keyword(g, "COMPRESS");
    return gen_ok();
  }
  return expr_detail::generate_keyword_and_value(g, "COMPRESS", *c.this_);
}

GenStatus generate_date_format_column_constraint(Generator& g, const ast::DateFormatColumnConstraint& c) {
  return expr_detail::generate_keyword_and_value(g, "FORMAT", c.this_);
}

GenStatus generate_path_column_constraint(Generator& g, const ast::PathColumnConstraint& c) {
  return expr_detail::generate_keyword_and_value(g, "PATH", c.this_);
}

GenStatus generate_case_specific_column_constraint(Generator& g, const ast::CaseSpecificColumnConstraint& c) {
  write_keyword(g, c.not_.has_value() ? "NOT CASESPECIFIC" : "CASESPECIFIC");
  return gen_ok();
}

GenStatus generate_in_out_column_constraint(Generator& g, const ast::InOutColumnConstraint& c) {
  // The combined case has to be tested first, or a parameter with both flags would be written as
  // IN only. With neither flag nothing is written.
  if (c.input_.has_value() && c.output.has_value()) {
    write_keyword(g, "IN OUT");
  } else if (c.input_.has_value()) {
    write_keyword(g, "IN");
  } else if (c.output.has_value()) {
    write_keyword(g, "OUT");
  }
  return gen_ok();
}

GenStatus generate_watermark_column_constraint(Generator& g, const ast::WatermarkColumnConstraint& c) {
  // The column comes first and its watermark expression after AS; both are required fields of the
  // node.
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "WATERMARK FOR", c.this_));
  write_keyword(g, " AS ");
  return generate_subexpression(g, c.expression);
}

GenStatus generate_masking_policy_column_constraint(Generator& g, const ast::MaskingPolicyColumnConstraint& c) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "MASKING POLICY", c.this_));
  // A policy without columns ends after its name. With columns a and b it continues as " USING (a,
  // b)".
  if (c.expressions.empty()) return gen_ok();
  write_keyword(g, " USING");
  g.write(" (");
  VANTREL_TRY(generate_list(g, c.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_index_column_constraint(Generator& g, const ast::IndexColumnConstraint& c) {
  VANTREL_TRY(report_dropped(g, "the expression and granularity of an index constraint",
                             c.expression.has_value() || c.granularity.has_value()));
  if (c.kind.has_value()) {
    // The kind keeps the case it was written in.
    if (is_plain_identifier(*c.kind)) {
      g.write(*c.kind);
    } else {
      // A kind that is not a plain identifier cannot be copied as it stands and goes through the
      // stored-word writer instead.
      expr_detail::write_stored_word(g, *c.kind);
    }
    g.write(' ');
  }
  write_keyword(g, "INDEX");
  if (c.this_.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *c.this_));
  }
  if (c.index_type.has_value()) {
    write_keyword(g, " USING ");
    VANTREL_TRY(generate_subexpression(g, *c.index_type));
  }
  if (!c.expressions.empty()) {
    g.write(" (");
    VANTREL_TRY(generate_list(g, c.expressions));
    g.write(')');
  }
  // Each option is a node with its full text and follows the column list after a blank, in list
  // order.
  for (const Expression& option : c.options) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, option));
  }
  return gen_ok();
}

// Writes a column with its prefix length, as in name(10), with no blank before the bracket.
GenStatus generate_column_prefix(Generator& g, const ast::ColumnPrefix& p) {
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, p.expression));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// PRIMARY KEY and FOREIGN KEY in node form, one index option, the parameters of
// an index, an operator class and the bare index clause. The text is the same
// for every target.

namespace varilex {

namespace {

// " (a, b)" for a non-empty list; nothing otherwise.
GenStatus write_column_list(Generator& g, std::string_view open, const std::vector<Expression>& items) {
  if (items.empty()) return gen_ok();
  // The opening text comes from the caller, blank included: the key writers pass " (" while
  // generate_index_parameters and generate_index pass "(". The closing bracket is always added
  // here.
  g.write(open);
  VANTREL_TRY(generate_list(g, items));
  g.write(')');
  return gen_ok();
}

GenStatus write_each_after_blank(Generator& g, const std::vector<Expression>& items) {
  for (const auto& item : items) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, item));
  }
  return gen_ok();
}

// The keyword text (written as given) and the child, for a present child.
GenStatus write_prefixed(Generator& g, std::string_view prefix, const std::optional<Expression>& child) {
  // An absent child suppresses the prefix too, so callers can list optional clauses one after
  // another without testing each of them.
  if (!child.has_value()) return gen_ok();
  write_keyword(g, prefix);
  return generate_subexpression(g, *child);
}

}  // namespace

GenStatus generate_primary_key(Generator& g, const ast::PrimaryKey& k) {
  write_keyword(g, "PRIMARY KEY");
  VANTREL_TRY(write_prefixed(g, " ", k.this_));
  VANTREL_TRY(write_column_list(g, " (", k.expressions));
  // Only a blank is put before the child, so the include node has to bring its own keyword. The
  // same holds for the options that follow.
  VANTREL_TRY(write_prefixed(g, " ", k.include));
  return write_each_after_blank(g, k.options);
}

GenStatus generate_foreign_key(Generator& g, const ast::ForeignKey& k) {
  write_keyword(g, "FOREIGN KEY");
  VANTREL_TRY(write_column_list(g, " (", k.expressions));
  // The reference is a child node that writes its own REFERENCES words; the actions stored on the
  // key come after it.
  VANTREL_TRY(write_prefixed(g, " ", k.reference));
  // ON DELETE comes first whatever order the source had.
  VANTREL_TRY(write_prefixed(g, " ON DELETE ", k.delete_));
  VANTREL_TRY(write_prefixed(g, " ON UPDATE ", k.update));
  return write_each_after_blank(g, k.options);
}

GenStatus generate_index_constraint_option(Generator& g, const ast::IndexConstraintOption& o) {
  // One option a node: the first present field wins.
  if (o.key_block_size.has_value()) return write_prefixed(g, "KEY_BLOCK_SIZE = ", o.key_block_size);
  if (o.using_.has_value()) return write_prefixed(g, "USING ", o.using_);
  if (o.parser.has_value()) return write_prefixed(g, "WITH PARSER ", o.parser);
  if (o.comment.has_value()) return write_prefixed(g, "COMMENT ", o.comment);
  // The visibility child is the whole option text, so unlike its neighbours it gets no keyword in
  // front.
  if (o.visible.has_value()) return generate_subexpression(g, *o.visible);
  if (o.engine_attr.has_value()) return write_prefixed(g, "ENGINE_ATTRIBUTE = ", o.engine_attr);
  // The last field needs no test of its own: if it is absent too, write_prefixed writes nothing
  // and the option is empty.
  return write_prefixed(g, "SECONDARY_ENGINE_ATTRIBUTE = ", o.secondary_engine_attr);
}

GenStatus generate_index_parameters(Generator& g, const ast::IndexParameters& p) {
  VANTREL_TRY(write_prefixed(g, "USING ", p.using_));
  // The column list follows the access method with no blank: USING btree(a).
  VANTREL_TRY(write_column_list(g, "(", p.columns));
  VANTREL_TRY(write_prefixed(g, " PARTITION BY ", p.partition_by));
  VANTREL_TRY(write_prefixed(g, " ", p.where_));
  if (p.include.has_value()) {
    write_keyword(g, " INCLUDE");
    VANTREL_TRY(expr_detail::generate_enclosed(g, " (", *p.include, ")"));
  }
  if (p.with_storage.has_value()) {
    write_keyword(g, " WITH");
    VANTREL_TRY(expr_detail::generate_enclosed(g, " (", *p.with_storage, ")"));
  }
  // The tablespace clause closes the parameters and, like the other optional parts, is left out
  // when its child is absent.
  return write_prefixed(g, " USING INDEX TABLESPACE ", p.tablespace);
}

GenStatus generate_opclass(Generator& g, const ast::Opclass& o) {
  VANTREL_TRY(generate_subexpression(g, o.this_));
  g.write(' ');
  return generate_subexpression(g, o.expression);
}

// Builds two shapes. Without a table, ix over a gives "INDEX ix (a)"; with table t it gives "ix ON
// t(a)". UNIQUE, PRIMARY and AMP each end in a blank so that they can precede either one.
GenStatus generate_index(Generator& g, const ast::Index& i) {
  if (i.unique) write_keyword(g, "UNIQUE ");
  if (i.primary.has_value()) write_keyword(g, "PRIMARY ");
  if (i.amp.has_value()) write_keyword(g, "AMP ");
  // With a table the clause reads "name ON table(...)", without INDEX.
  if (!i.table.has_value()) write_keyword(g, "INDEX ");
  if (i.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *i.this_));
    g.write(' ');
  }
  VANTREL_TRY(write_prefixed(g, "ON ", i.table));
  return write_column_list(g, "(", i.params);
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// A named constraint and a REFERENCES target.

namespace varilex {

GenStatus generate_constraint(Generator& g, const ast::Constraint& c) {
  write_keyword(g, "CONSTRAINT ");
  VANTREL_TRY(generate_subexpression(g, c.this_));
  // The body is a list of complete constraint nodes, each after a blank, so one name can be
  // followed by several parts in their stored order.
  for (const auto& part : c.expressions) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, part));
  }
  return gen_ok();
}

GenStatus generate_reference(Generator& g, const ast::Reference& r) {
  write_keyword(g, "REFERENCES ");
  VANTREL_TRY(generate_subexpression(g, r.this_));
  if (!r.expressions.empty()) {
    g.write(" (");
    VANTREL_TRY(generate_list(g, r.expressions));
    g.write(')');
  }
  // Options such as the actions are child nodes with their own words; this form has no fixed order
  // for them beyond that of the list.
  for (const auto& option : r.options) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, option));
  }
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// The tail of a REFERENCES clause and the entries of a partition range list.

namespace varilex {

namespace {

using K = ExpressionKind;

void write_match_type(Generator& g, const std::optional<ast::MatchType>& match) {
  // An absent type writes nothing. MATCH is written before the switch, so every enumerator needs a
  // case that completes the clause.
  if (!match.has_value()) return;
  write_keyword(g, " MATCH ");
  switch (*match) {
    case ast::MatchType::Full:
      write_keyword(g, "FULL");
      break;
    case ast::MatchType::Partial:
      write_keyword(g, "PARTIAL");
      break;
    case ast::MatchType::Simple:
      write_keyword(g, "SIMPLE");
      break;
  }
}

// The keyword comes with blanks on both sides, as in " ON DELETE ", so the action can follow
// directly and nothing remains when it is absent.
void write_action(Generator& g, std::string_view keyword, const std::optional<ast::ReferentialAction>& action) {
  if (!action.has_value()) return;
  write_keyword(g, keyword);
  write_referential_action(g, *action);
}

// "(a, b)" for a Tuple (its own brackets not doubled), "(x)" otherwise.
GenStatus write_bound_tuple(Generator& g, const Expression& e) {
  g.write('(');
  VANTREL_TRY(generate_tuple_items(g, e));
  g.write(')');
  return gen_ok();
}

// MAXVALUE as a bare range bound (VALUES LESS THAN MAXVALUE): the reader
// keeps it as a name, and quoted as a reserved word it would name a column.
bool is_bare_maxvalue(const Expression& e) {
  // The name is compared in any case but must be unquoted: maxvalue is the bound, while a quoted
  // "MAXVALUE" remains an ordinary name.
  const auto* id = e.get_if<ast::Identifier>();
  return id != nullptr && !id->quoted && vantrel::ascii::iequals(id->name, "MAXVALUE");
}

}  // namespace

// Shared by the foreign key writer and the REFERENCES tail. It writes the action words only; the
// caller has already written ON DELETE or ON UPDATE with its trailing blank.
void write_referential_action(Generator& g, ast::ReferentialAction action) {
  switch (action) {
    case ast::ReferentialAction::Cascade:
      write_keyword(g, "CASCADE");
      return;
    case ast::ReferentialAction::SetNull:
      write_keyword(g, "SET NULL");
      return;
    case ast::ReferentialAction::SetDefault:
      write_keyword(g, "SET DEFAULT");
      return;
    case ast::ReferentialAction::Restrict:
      write_keyword(g, "RESTRICT");
      return;
    case ast::ReferentialAction::NoAction:
      write_keyword(g, "NO ACTION");
      return;
  }
}

void generate_foreign_key_reference(Generator& g, const ast::ForeignKeyRef& ref) {
  // Two flags keep the order of the source. The match type is written either here or after the
  // actions, never both, and on_update_first swaps the two actions: " ON UPDATE CASCADE ON DELETE
  // SET NULL". The deferral words follow in either case.
  if (!ref.match_after_actions) write_match_type(g, ref.match_type);
  if (ref.on_update_first) {
    write_action(g, " ON UPDATE ", ref.on_update);
    write_action(g, " ON DELETE ", ref.on_delete);
  } else {
    write_action(g, " ON DELETE ", ref.on_delete);
    write_action(g, " ON UPDATE ", ref.on_update);
  }
  if (ref.match_after_actions) write_match_type(g, ref.match_type);
  if (ref.deferrable.has_value()) write_keyword(g, *ref.deferrable ? " DEFERRABLE" : " NOT DEFERRABLE");
  if (ref.initially_deferred.has_value())
    write_keyword(g, *ref.initially_deferred ? " INITIALLY DEFERRED" : " INITIALLY IMMEDIATE");
}

GenStatus generate_partition_range(Generator& g, const ast::PartitionRange& r) {
  // An upper bound without a value list is a plain range, written "a TO b". Every other
  // combination is a PARTITION definition.
  if (r.expressions.empty() && r.expression.has_value()) {
    VANTREL_TRY(generate_subexpression(g, r.this_));
    write_keyword(g, " TO ");
    return generate_subexpression(g, *r.expression);
  }
  // Only reached with an upper bound when the value list is not empty, since the range form above
  // has already returned. The definition has no place for that bound, so it is reported.
  if (r.expression.has_value()) VANTREL_TRY(report_unsupported(g, "a PARTITION definition takes no upper bound"));
  write_keyword(g, "PARTITION ");
  VANTREL_TRY(generate_subexpression(g, r.this_));
  g.write(' ');
  if (r.expressions.size() == 1 && is_bare_maxvalue(r.expressions.front())) {
    // The bare bound is a keyword: quoted as a name it is no bound at all.
    write_keyword(g, "VALUES LESS THAN MAXVALUE");
  } else if (r.expressions.size() == 1) {
    write_keyword(g, "VALUES LESS THAN");
    g.write(" (");
    VANTREL_TRY(generate_subexpression(g, r.expressions.front()));
    g.write(')');
  } else if (r.expressions.size() > 1) {
    write_keyword(g, "VALUES");
    // The brackets differ on purpose: the range includes its lower bound and excludes its upper
    // one. Bounds 1 and 10 give "VALUES [(1), (10))", where each bound gets its own round brackets
    // from write_bound_tuple.
    g.write(" [");
    for (std::size_t i = 0; i < r.expressions.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(write_bound_tuple(g, r.expressions[i]));
    }
    g.write(')');
  }
  return gen_ok();
}

GenStatus generate_unpivot_columns(Generator& g, const ast::UnpivotColumns& u) {
  // A Null node in this_ means that no name column was given, so the NAME part is left out.
  if (!u.this_.is(K::Null)) {
    write_keyword(g, "NAME ");
    VANTREL_TRY(generate_subexpression(g, u.this_));
  }
  if (!u.expressions.empty()) {
    write_keyword(g, " VALUE ");
    VANTREL_TRY(generate_list(g, u.expressions));
  }
  return gen_ok();
}

GenStatus generate_manhattan_distance(Generator& g, const ast::ManhattanDistance& m) {
  write_keyword(g, "MANHATTAN_DISTANCE(");
  VANTREL_TRY(generate_subexpression(g, m.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, m.expression));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// The key parts of an index or key: column or expression, prefix length,
// operator class, direction and NULLS placement.

namespace varilex {

namespace {

// An operator class is a name, maybe schema-qualified; written as the
// source had it when every part is a plain name, else quoted.
void write_operator_class(Generator& g, std::string_view opclass) {
  bool plain = true;
  // Checks the text between dots one piece at a time and stops at the first piece that is not
  // plain or after the last one. For "public.my_ops" the dot is at 6, so the pieces are the first
  // six characters and the text from 7. A trailing dot puts start at the end of the text, where
  // substr still works and yields an empty piece.
  for (std::size_t start = 0; plain;) {
    const std::size_t dot = opclass.find('.', start);
    plain = is_plain_identifier(opclass.substr(start, dot == std::string_view::npos ? opclass.npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (plain) {
    g.write(opclass);
  } else {
    write_name(g, opclass, true);
  }
}

}  // namespace

// Writes the parts of each key in a fixed order: expression, prefix length, operator class,
// direction, NULLS placement. A column with length 10 in descending order becomes "name(10) DESC".
// No surrounding brackets are written; write_index adds them.
GenStatus generate_index_column_list(Generator& g, std::span<const ast::IndexKeyPart> parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) g.write(", ");
    const ast::IndexKeyPart& p = parts[i];
    VANTREL_TRY(generate_subexpression(g, p.expression));
    if (p.prefix_length.has_value()) {
      g.write('(');
      // The length is stored as text. Only a plain integer is written bare; anything else becomes
      // a string literal, so it cannot run on into the surrounding SQL.
      if (expr_detail::is_plain_integer(*p.prefix_length)) {
        g.write(*p.prefix_length);
      } else {
        write_string_literal(g, *p.prefix_length);
      }
      g.write(')');
    }
    if (p.opclass.has_value()) {
      g.write(' ');
      write_operator_class(g, *p.opclass);
    }
    // The direction flags are separate: DESC wins if both are set, and with neither the direction
    // stays unstated so that the target's default applies.
    if (p.desc) {
      write_keyword(g, " DESC");
    } else if (p.asc) {
      write_keyword(g, " ASC");
    }
    if (p.nulls_first.has_value()) write_keyword(g, *p.nulls_first ? " NULLS FIRST" : " NULLS LAST");
  }
  return gen_ok();
}

GenStatus generate_default_column_constraint(Generator& g, const ast::DefaultColumnConstraint& d) {
  write_keyword(g, "DEFAULT");
  g.write(' ');
  VANTREL_TRY(generate_subexpression(g, d.this_));
  // FOR and a column belong to the table-level default, as in DEFAULT 0 FOR c; a default inside a
  // column definition has none and ends after its value.
  if (d.for_column.has_value()) {
    g.write(' ');
    write_keyword(g, "FOR");
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, *d.for_column));
  }
  return gen_ok();
}

}  // namespace varilex
