// Writers of the kinds described in sql/ast/nodes/dml.toml that the
// generator core leaves to the node writers: GET, MERGE with its WHEN
// branches, PUT, COPY with its credentials and the DIRECTORY target of an
// INSERT.
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

// Replaces the MERGE target names for the life of the guard and puts the
// enclosing ones back on every path out.
class MergeTargetScope {
 public:
  // The old names are moved into saved_ before the body assigns the new ones, so the moved-from
  // vector is overwritten before anything reads it. The new names come in by value and are
  // therefore complete before the old ones are taken away.
  MergeTargetScope(Generator& g, std::vector<std::string> names) : g_(g), saved_(std::move(g.merge_target_names)) {
    g_.merge_target_names = std::move(names);
  }
  // Guards must end in the reverse order of their creation for nested MERGE statements to get
  // their own names back; a local variable ensures that.
  ~MergeTargetScope() { g_.merge_target_names = std::move(saved_); }
  // A copy would put the outer names back when it ended, while the first guard was still in use.
  MergeTargetScope(const MergeTargetScope&) = delete;
  MergeTargetScope& operator=(const MergeTargetScope&) = delete;

 private:
  // Held by reference, so the generator must outlive the guard.
  Generator& g_;
  std::vector<std::string> saved_;
};

// The names the target of a MERGE is known by: its own name and its alias.
std::vector<std::string> merge_target_names(const Generator& g, const Expression& target) {
  std::vector<std::string> names;
  const D d = g.dialect();
  // For other dialects the list stays empty, which write_merge_insert takes as leaving column
  // qualifiers alone. For MERGE INTO t AS x, PostgreSQL gets t and x, and Snowflake gets nothing.
  if (!(d == D::PostgreSQL || d == D::Trino || d == D::Presto || d == D::Redshift || d == D::Athena)) return names;
  // A target that is neither an identifier nor a table, such as a subquery, adds no name of its
  // own.
  const auto own_name = [&names](const Expression& e) {
    if (e.is(K::Identifier)) names.push_back(e.as<ast::Identifier>().name);
    if (e.is(K::Table)) names.push_back(e.as<ast::TableRef>().name.name);
  };
  if (target.is(K::Alias)) {
    const auto& alias = target.as<ast::Alias>();
    own_name(alias.this_);
    names.push_back(alias.alias.name);
  } else {
    own_name(target);
  }
  return names;
}

// Characters a stage location keeps bare (@stage/dir/file.csv, ~/x).
bool is_bare_location(std::string_view text) {
  // An empty text is not bare, so generate_put writes it as an empty string literal instead of
  // leaving a gap.
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = is_word(std::string_view(&c, 1)) || c == '@' || c == '~' || c == '%' || c == '/' || c == '.' ||
                    c == ':' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A missing expression, or one that is no boolean literal, gives false for both values. So "not
// false" is a wider test than "true", and generate_when relies on that difference.
bool is_boolean(const std::optional<Expression>& e, bool value) {
  return e.has_value() && e->is(K::Boolean) && e->as<ast::BooleanLiteral>().value == value;
}

// The comparison is exact, including case: a stored "insert" does not match "INSERT".
bool is_var(const Expression& e, std::string_view text) { return e.is(K::Var) && e.as<ast::Var>().this_ == text; }

// The filter that may follow the item at `at` of a MERGE action.
GenStatus write_action_filter(Generator& g, const std::vector<Expression>& items, std::size_t at) {
  // The bounds test comes first, so callers may pass an index just past the end, as
  // write_merge_insert does with k + 1 when no filter follows.
  if (at >= items.size() || !items[at].is(K::Where)) return gen_ok();
  g.write(' ');
  return generate_where(g, items[at].as<ast::Where>());
}

// INSERT * or UPDATE * with its filter; false when the action has no star.
bool is_star_action(const std::vector<Expression>& items) { return items.size() > 1 && items[1].is(K::Star); }

// The items are read by position: the word INSERT, then a star or an optional column tuple, then
// the values, then an optional filter. INSERT, (a, b), (1, 2) becomes INSERT (a, b) VALUES (1, 2).
GenStatus write_merge_insert(Generator& g, const std::vector<Expression>& items) {
  write_keyword(g, "INSERT");
  const std::size_t n = items.size();
  if (n == 1) return gen_ok();
  if (is_star_action(items)) {
    g.write(" *");
    return write_action_filter(g, items, 2);
  }
  std::size_t k = 1;
  // A tuple is the column list only if something follows it. With just two items the tuple holds
  // the values, so INSERT, (1, 2) becomes INSERT VALUES (1, 2).
  if (items[1].is(K::Tuple) && n != 2) {
    g.write(" (");
    const auto& columns = items[1].as<ast::Tuple>().expressions;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) g.write(", ");
      // The names come from the MergeTargetScope opened in generate_merge. When there are any, the
      // target's qualifier is taken off each column, so t.a is written as a; PostgreSQL, for one,
      // rejects a qualified name in this list.
      if (g.merge_target_names.empty()) {
        VANTREL_TRY(generate_subexpression(g, columns[i]));
      } else {
        VANTREL_TRY(generate_subexpression(g, strip_merge_target_qualifier(g.merge_target_names, columns[i])));
      }
    }
    g.write(')');
    k = 2;
  }
  // Here k is the index of the first item after the optional column list: 1 without a list, 2 with
  // one.
  if (k >= n) return gen_ok();
  if (items[k].is(K::Where)) return write_action_filter(g, items, k);
  // ROW takes the place of the VALUES clause, giving INSERT ROW, so the keyword is left out before
  // it.
  if (!is_var(items[k], "ROW")) {
    g.write(' ');
    write_keyword(g, "VALUES");
  }
  g.write(' ');
  if (items[k].is(K::Tuple)) {
    g.write('(');
    VANTREL_TRY(generate_list(g, items[k].as<ast::Tuple>().expressions));
    g.write(')');
  } else {
    VANTREL_TRY(generate_subexpression(g, items[k]));
  }
  return write_action_filter(g, items, k + 1);
}

// The item after the word UPDATE holds the assignments, either one expression or a tuple of them:
// UPDATE, (a = 1, b = 2) becomes UPDATE SET a = 1, b = 2. A filter may come third.
GenStatus write_merge_update(Generator& g, const std::vector<Expression>& items) {
  write_keyword(g, "UPDATE");
  if (items.size() == 1) return gen_ok();
  if (is_star_action(items)) {
    g.write(" *");
    return write_action_filter(g, items, 2);
  }
  g.write(' ');
  write_keyword(g, "SET");
  const bool pretty = g.config().pretty;
  {
    // The inner block ends the indent before the filter is written, so only the assignments are
    // indented. Without pretty output the scope adds no level.
    IndentScope indent(g, pretty ? 1 : 0);
    write_separator(g);
    if (items[1].is(K::Tuple)) {
      const auto& assignments = items[1].as<ast::Tuple>().expressions;
      for (std::size_t i = 0; i < assignments.size(); ++i) {
        if (i) {
          g.write(',');
          write_separator(g);
        }
        VANTREL_TRY(generate_merge_set_item(g, assignments[i]));
      }
    } else {
      VANTREL_TRY(generate_subexpression(g, items[1]));
    }
  }
  return write_action_filter(g, items, 2);
}


// A stage reference kept as a string literal: bare while it is a plain
// location, otherwise the node as written (a quoted string).
GenStatus write_copy_location(Generator& g, const Expression& e) {
  if (const auto* lit = e.get_if<ast::Literal>()) {
    const auto* text = lit->get_if<ast::Literal::String>();
    // The leading @ is required as well as bare characters: '@stage/x.csv' loses its quotes, while
    // 'dir/x.csv' keeps them, since it would otherwise no longer read as a string.
    if (text != nullptr && !text->value.empty() && text->value.front() == '@' && is_bare_location(text->value)) {
      g.write(text->value);
      return gen_ok();
    }
  }
  return generate_subexpression(g, e);
}

GenStatus write_copy_file(Generator& g, const Expression& e) {
  // A quoted identifier gets backticks whatever the target dialect; any other file takes the same
  // route as the COPY location.
  if (e.is(K::Identifier) && e.as<ast::Identifier>().quoted) {
    write_quoted_identifier(g, e.as<ast::Identifier>().name, U'`', U'`');
    return gen_ok();
  }
  return write_copy_location(g, e);
}

// The value of a space-separated COPY option: strings through the string
// writer, names bare or in double quotes.
GenStatus write_copy_space_value(Generator& g, const Expression& value) {
  if (const auto* lit = value.get_if<ast::Literal>()) {
    if (const auto* text = lit->get_if<ast::Literal::String>()) {
      write_string_literal(g, text->value);
      return gen_ok();
    }
  }
  // Points into the value's own node, so nothing is copied. It stays null for a value that is
  // neither an identifier nor a column, and that value is written as an ordinary expression.
  const ast::Identifier* name = nullptr;
  if (value.is(K::Identifier)) name = &value.as<ast::Identifier>();
  if (value.is(K::Column)) name = &value.as<ast::Column>().name;
  if (name == nullptr) return generate_subexpression(g, value);
  if (name->quoted) {
    write_quoted_identifier(g, name->name, U'"', U'"');
  } else {
    write_stored_name(g, name->name);
  }
  return gen_ok();
}

// Writes an option on its own line or after a blank, as write_separator decides. It may be a name
// alone, a name with one value, or a name with a list in parentheses; p.eq decides whether an
// equals sign joins the two.
GenStatus write_copy_space_option(Generator& g, const ast::CopyParameter& p) {
  write_separator(g);
  write_stored_word(g, p.name);
  if (p.value.has_value()) {
    g.write(p.eq ? " = " : " ");
    if (p.values.empty()) return write_copy_space_value(g, *p.value);
    g.write('(');
    for (std::size_t i = 0; i < p.values.size(); ++i) {
      if (i) g.write(' ');
      VANTREL_TRY(generate_copy_option(g, p.values[i]));
    }
    g.write(')');
    return gen_ok();
  }
  if (p.values.empty()) return gen_ok();
  g.write(p.eq ? " = (" : " (");
  // The first item decides for the whole list. Nested settings are parted by blanks, as in
  // FILE_FORMAT = (TYPE = CSV SKIP_HEADER = 1), and plain values by commas, as in FILES = ('a',
  // 'b'). front() is valid because the empty list has already returned.
  const std::string_view separator = p.eq && p.values.front().is(K::Eq) ? " " : ", ";
  for (std::size_t i = 0; i < p.values.size(); ++i) {
    if (i) g.write(separator);
    VANTREL_TRY(generate_copy_option(g, p.values[i]));
  }
  g.write(')');
  return gen_ok();
}

// Writes the comma-separated form, WITH (A = 1, B = (x, y)). An option's list is tried before its
// single value, and an option with neither is written as its name alone. No parameters means no
// WITH at all.
GenStatus write_copy_with_options(Generator& g, const std::vector<ast::CopyParameter>& params) {
  if (params.empty()) return gen_ok();
  write_keyword(g, " WITH");
  g.write(" (");
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i) g.write(", ");
    const auto& p = params[i];
    write_stored_keyword(g, p.name);
    if (!p.values.empty()) {
      g.write(" = (");
      for (std::size_t v = 0; v < p.values.size(); ++v) {
        if (v) g.write(", ");
        VANTREL_TRY(generate_copy_option(g, p.values[v]));
      }
      g.write(')');
    } else if (p.value.has_value()) {
      g.write(p.eq ? " = " : " ");
      VANTREL_TRY(generate_subexpression(g, *p.value));
    }
  }
  g.write(')');
  return gen_ok();
}

// [STORAGE_INTEGRATION = s] CREDENTIALS ... [ENCRYPTION = e], each text
// through the name, word or string writer. `leading_break` puts a break
// before the first piece (inside COPY).
void write_credentials_clause(Generator& g, const ast::Credentials& c, bool leading_break) {
  if (c.storage.has_value()) {
    if (leading_break) write_separator(g);
    // Once the storage piece is written, CREDENTIALS needs a separator before it even if the
    // caller asked for no leading break.
    leading_break = true;
    write_keyword(g, "STORAGE_INTEGRATION");
    g.write(" = ");
    write_stored_name(g, *c.storage);
  }
  if (leading_break) write_separator(g);
  write_keyword(g, "CREDENTIALS");
  // A single entry without a name is the plain form, CREDENTIALS 'text'. Named entries become
  // CREDENTIALS = (A='x' B='y').
  if (c.credentials.size() == 1 && c.credentials.front().first.empty()) {
    g.write(' ');
    write_string_literal(g, c.credentials.front().second);
  } else {
    g.write(" = (");
    for (std::size_t i = 0; i < c.credentials.size(); ++i) {
      if (i) g.write(' ');
      write_stored_word(g, c.credentials[i].first);
      g.write('=');
      write_string_literal(g, c.credentials[i].second);
    }
    g.write(')');
  }
  if (c.encryption.has_value()) {
    write_keyword(g, " ENCRYPTION");
    g.write(" = ");
    write_stored_word(g, *c.encryption);
  }
}

}  // namespace

// Writes one branch: the match test, the extra condition, then the action. The action is either a
// single word or a tuple whose first item is the word that selects the writer; anything else is
// written as an ordinary expression.
GenStatus generate_when(Generator& g, const ast::When& w) {
  write_keyword(g, "WHEN ");
  // Only a literal true gives MATCHED; any other expression gives NOT MATCHED.
  write_keyword(g, is_boolean(w.matched, true) ? "MATCHED" : "NOT MATCHED");
  // Needs the configuration flag and a source that is present and not a literal false. An absent
  // source therefore writes nothing, while a literal true writes BY SOURCE.
  if (g.config().merge_by_source_target && w.source.has_value() && !is_boolean(w.source, false))
    write_keyword(g, " BY SOURCE");
  if (w.condition.has_value()) {
    write_keyword(g, " AND ");
    VANTREL_TRY(generate_subexpression(g, *w.condition));
  }
  write_keyword(g, " THEN ");
  const Expression& then = w.then;
  if (then.is(K::Var)) {
    const auto& word = then.as<ast::Var>().this_;
    // These four words are complete actions without items, so they go out in keyword case; any
    // other word falls through to the general writer below.
    if (word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "DO NOTHING") {
      write_keyword(g, word);
      return gen_ok();
    }
  }
  if (then.is(K::Tuple)) {
    const auto& items = then.as<ast::Tuple>().expressions;
    if (!items.empty() && is_var(items[0], "INSERT")) return write_merge_insert(g, items);
    if (!items.empty() && is_var(items[0], "UPDATE")) return write_merge_update(g, items);
    if (!items.empty() && is_var(items[0], "DELETE")) {
      write_keyword(g, "DELETE");
      // DELETE has no columns or values, so its filter is looked for at index 1, not 2 as for
      // UPDATE.
      return write_action_filter(g, items, 1);
    }
  }
  return generate_subexpression(g, then);
}

GenStatus generate_get(Generator& g, const ast::Get& get) {
  write_keyword(g, "GET ");
  VANTREL_TRY(generate_subexpression(g, get.this_));
  if (get.target.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *get.target));
  }
  for (const auto& p : get.properties) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, p));
  }
  return gen_ok();
}

// Writes the clauses in statement order: WITH, target, USING, ON or a column list, the WHEN
// branches, then RETURNING. The target names are in force only while the branches are written.
GenStatus generate_merge(Generator& g, const ast::Merge& m) {
  if (m.with_.has_value()) {
    if (m.with_->is(K::With)) {
      VANTREL_TRY(generate_with_clause(g, m.with_->as<ast::With>()));
    } else {
      VANTREL_TRY(generate_subexpression(g, *m.with_));
    }
    g.write(' ');
  }
  write_keyword(g, "MERGE INTO ");
  // Oracle takes no AS before a table alias, so the two parts are written by hand: MERGE INTO t x.
  if (g.targets(D::Oracle) && m.this_.is(K::Alias)) {
    const auto& alias = m.this_.as<ast::Alias>();
    VANTREL_TRY(generate_subexpression(g, alias.this_));
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, alias.alias));
  } else {
    VANTREL_TRY(generate_subexpression(g, m.this_));
  }
  write_separator(g);
  write_keyword(g, "USING ");
  VANTREL_TRY(generate_subexpression(g, m.using_));
  if (m.on.has_value()) {
    write_separator(g);
    write_keyword(g, "ON ");
    VANTREL_TRY(generate_subexpression(g, *m.on));
  }
  // This second USING holds the join columns, as in USING (id), and not the source. A tuple is
  // written item by item because the parentheses are already supplied here.
  if (m.using_cond.has_value()) {
    write_keyword(g, " USING");
    g.write(" (");
    if (m.using_cond->is(K::Tuple)) {
      VANTREL_TRY(generate_list(g, m.using_cond->as<ast::Tuple>().expressions));
    } else {
      VANTREL_TRY(generate_subexpression(g, *m.using_cond));
    }
    g.write(')');
  }
  if (m.whens.has_value()) {
    // The names are worked out before the guard replaces the outer ones. The guard ends with this
    // block, so RETURNING is written with the outer names again.
    MergeTargetScope names(g, merge_target_names(g, m.this_));
    write_separator(g);
    VANTREL_TRY(generate_subexpression(g, *m.whens));
  }
  if (m.returning.has_value()) {
    write_separator(g);
    VANTREL_TRY(generate_subexpression(g, *m.returning));
  }
  return gen_ok();
}

GenStatus generate_put(Generator& g, const ast::PutStmt& p) {
  write_keyword(g, "PUT ");
  // Stored texts: a quoted source goes through the string writer, and a
  // location that is no plain path stays a string literal.
  if (p.source_quoted || !is_bare_location(p.source)) {
    write_string_literal(g, p.source);
  } else {
    g.write(p.source);
  }
  g.write(' ');
  // Both lookups yield null for a target that is no string literal, which sends it to the general
  // writer. Unlike write_copy_location, a bare target here needs no leading @.
  const auto* lit = p.target.get_if<ast::Literal>();
  const auto* text = lit != nullptr ? lit->get_if<ast::Literal::String>() : nullptr;
  if (text != nullptr && is_bare_location(text->value)) {
    g.write(text->value);
  } else {
    VANTREL_TRY(generate_subexpression(g, p.target));
  }
  for (const auto& param : p.params) {
    g.write(' ');
    g.write(param.name);
    if (param.value.has_value()) {
      g.write('=');
      VANTREL_TRY(generate_subexpression(g, *param.value));
    }
  }
  return gen_ok();
}

GenStatus generate_directory(Generator& g, const ast::Directory& d) {
  if (d.local.has_value()) write_keyword(g, "LOCAL ");
  write_keyword(g, "DIRECTORY ");
  VANTREL_TRY(generate_subexpression(g, d.this_));
  if (d.row_format.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *d.row_format));
  }
  return gen_ok();
}

}  // namespace varilex

namespace varilex {

// Writes the location, the files and then the options. After the files the path splits: the WITH
// form returns early with its comma list, and the other form writes credentials followed by
// space-separated options.
GenStatus generate_copy(Generator& g, const ast::CopyStmt& c) {
  write_keyword(g, c.is_into ? "COPY INTO " : "COPY ");
  VANTREL_TRY(write_copy_location(g, c.this_));
  if (c.kind || !c.files.empty()) {
    write_separator(g);
    // The flag gives the direction: FROM when it is set, TO when it is not.
    write_keyword(g, c.kind ? "FROM " : "TO ");
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      if (i) g.write(' ');
      VANTREL_TRY(write_copy_file(g, c.files[i]));
    }
  }
  if (c.with_wrapped) {
    if (c.credentials.has_value()) VANTREL_TRY(report_unsupported(g, "COPY credentials are not written in a WITH option list"));
    return write_copy_with_options(g, c.params);
  }
  if (c.credentials.has_value()) write_credentials_clause(g, *c.credentials, true);
  for (const auto& p : c.params) VANTREL_TRY(write_copy_space_option(g, p));
  return gen_ok();
}

// Standing alone, the clause begins where the caller has already placed the output, so no break is
// asked for; generate_copy passes true because other text comes before it.
GenStatus generate_credentials(Generator& g, const ast::Credentials& c) {
  write_credentials_clause(g, c, false);
  return gen_ok();
}

}  // namespace varilex
