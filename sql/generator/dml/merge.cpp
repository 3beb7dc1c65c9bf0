// MERGE with its WHEN branches.
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/generator/ddl/alter.h"
#include "sql/generator/expression_routines.h"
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

// Replaces the MERGE target names for the life of the guard and puts the
// enclosing ones back on every path out.
class MergeTargetScope {
 public:
  // The initializer list moves the enclosing names out before the body installs the new ones, so a
  // MERGE written inside another gets its own list and the outer list survives.
  MergeTargetScope(Generator& g, std::vector<std::string> names) : g_(g), saved_(std::move(g.merge_target_names)) {
    g_.merge_target_names = std::move(names);
  }
  ~MergeTargetScope() { g_.merge_target_names = std::move(saved_); }
  // A copied guard would write the generator's list a second time on destruction and overwrite the
  // names already put back.
  MergeTargetScope(const MergeTargetScope&) = delete;
  MergeTargetScope& operator=(const MergeTargetScope&) = delete;

 private:
  // The guard holds a reference, so the generator must outlive it.
  Generator& g_;
  std::vector<std::string> saved_;
};

// The names the target of a MERGE is known by: its own name and its alias.
std::vector<std::string> merge_target_names(const Generator& g, const Expression& target) {
  std::vector<std::string> names;
  const D d = g.dialect();
  // For other dialects the list stays empty, and write_merge_insert reads an empty list as "leave
  // column qualifiers alone".
  if (!(d == D::PostgreSQL || d == D::Trino || d == D::Presto || d == D::Redshift || d == D::Athena)) return names;
  // Adds the bare name of an Identifier or Table. A table contributes its last part alone, without
  // any schema, and a target of another kind, such as a subquery, adds nothing.
  const auto own_name = [&names](const Expression& e) {
    if (e.is(K::Identifier)) names.push_back(e.as<ast::Identifier>().name);
    if (e.is(K::Table)) names.push_back(e.as<ast::TableRef>().name.name);
  };
  if (target.is(K::Alias)) {
    // MERGE INTO orders AS o yields orders and o, since a column may be qualified with either.
    const auto& alias = target.as<ast::Alias>();
    own_name(alias.this_);
    names.push_back(alias.alias.name);
  } else {
    own_name(target);
  }
  return names;
}

// An absent or non-boolean expression gives false for both values of `value`, so a failed test
// against false doesn't mean the flag is true. generate_when relies on this difference.
bool is_boolean(const std::optional<Expression>& e, bool value) {
  return e.has_value() && e->is(K::Boolean) && e->as<ast::BooleanLiteral>().value == value;
}

// The comparison is exact, so the action words must be stored in upper case to be recognised.
bool is_var(const Expression& e, std::string_view text) { return e.is(K::Var) && e.as<ast::Var>().this_ == text; }

// INSERT * or UPDATE * with its filter; false when the action has no star.
bool is_star_action(const std::vector<Expression>& items) { return items.size() > 1 && items[1].is(K::Star); }

// The filter that may follow the item at `at` of a MERGE action.
GenStatus write_action_filter(Generator& g, const std::vector<Expression>& items, std::size_t at) {
  // An index past the end counts as "no filter", which lets callers pass the position after their
  // last item without checking it first.
  if (at >= items.size() || !items[at].is(K::Where)) return gen_ok();
  g.write(' ');
  return generate_where(g, items[at].as<ast::Where>());
}

// The items are the word INSERT, then an optional column tuple, the values and an optional filter.
// The caller has already checked that the list isn't empty.
GenStatus write_merge_insert(Generator& g, const std::vector<Expression>& items) {
  write_keyword(g, "INSERT");
  const std::size_t n = items.size();
  if (n == 1) return gen_ok();
  if (is_star_action(items)) {
    g.write(" *");
    return write_action_filter(g, items, 2);
  }
  std::size_t k = 1;
  // A lone tuple after INSERT is the values: INSERT, (1, 2) gives INSERT VALUES (1, 2). With more
  // items the first tuple is the column list, so INSERT, (a, b), (1, 2) gives INSERT (a, b) VALUES
  // (1, 2).
  if (items[1].is(K::Tuple) && n != 2) {
    g.write(" (");
    const auto& columns = items[1].as<ast::Tuple>().expressions;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) g.write(", ");
      if (g.merge_target_names.empty()) {
        VANTREL_TRY(generate_subexpression(g, columns[i]));
      } else {
        // With orders and o listed, o.id is written as id, while a column qualified by some other
        // name keeps its qualifier.
        VANTREL_TRY(generate_subexpression(g, strip_merge_target_qualifier(g.merge_target_names, columns[i])));
      }
    }
    g.write(')');
    k = 2;
  }
  if (k >= n) return gen_ok();
  // A filter directly in the values position means there are no values, so the VALUES word must be
  // left out.
  if (items[k].is(K::Where)) return write_action_filter(g, items, k);
  // ROW stands in place of the whole values clause and is written as INSERT ROW, without VALUES
  // before it.
  if (!is_var(items[k], "ROW")) {
    g.write(' ');
    write_keyword(g, "VALUES");
  }
  g.write(' ');
  if (items[k].is(K::Tuple)) {
    VANTREL_TRY(write_parenthesized_list(g, items[k].as<ast::Tuple>().expressions));
  } else {
    VANTREL_TRY(generate_subexpression(g, items[k]));
  }
  return write_action_filter(g, items, k + 1);
}

// The items are the word UPDATE, the assignments, an optional filter, and an optional DELETE word
// with a filter of its own. UPDATE alone is complete without SET.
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
    // The block limits the deeper indent to the assignments; the filter and DELETE below are
    // written at the outer level again.
    IndentScope indent(g, pretty ? 1 : 0);
    write_separator(g);
    // A tuple holds several assignments, each written by the MERGE set-item writer. A single
    // expression that isn't a tuple goes through the general writer.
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
  VANTREL_TRY(write_action_filter(g, items, 2));
  // Oracle's DELETE WHERE after the update removes the rows it updated.
  const std::size_t at = items.size() > 2 && items[2].is(K::Where) ? 3 : 2;
  // DELETE sits at index 3 when a filter occupies index 2, otherwise at index 2. For UPDATE,
  // assignments, filter, DELETE, filter, the last filter is therefore read from index 4.
  if (at < items.size() && is_var(items[at], "DELETE")) {
    g.write(' ');
    write_keyword(g, "DELETE");
    return write_action_filter(g, items, at + 1);
  }
  return gen_ok();
}

}  // namespace

// The action comes in three shapes: a bare word, a tuple whose first item is the action word, or
// any other expression. Whatever the first two tests don't recognise falls through to the general
// writer at the end.
GenStatus generate_when(Generator& g, const ast::When& w) {
  write_keyword(g, "WHEN ");
  // Anything but a literal true, an absent flag included, is written as NOT MATCHED.
  write_keyword(g, is_boolean(w.matched, true) ? "MATCHED" : "NOT MATCHED");
  // An absent source and a literal false both write no suffix; the two tests are needed because
  // is_boolean is false for an absent value as well.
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
    // Only these exact words are written as keywords; another variable is left to the general
    // writer.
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
      return write_action_filter(g, items, 1);
    }
  }
  return generate_subexpression(g, then);
}

GenStatus generate_merge(Generator& g, const ast::Merge& m) {
  if (m.with_.has_value()) {
    if (m.with_->is(K::With)) {
      VANTREL_TRY(generate_with_clause(g, m.with_->as<ast::With>()));
    } else {
      VANTREL_TRY(generate_subexpression(g, *m.with_));
    }
    g.write(' ');
  }
  QueryBody body(g);
  write_leading_comments(g, m.leading_comments);
  write_keyword(g, "MERGE INTO ");
  // For Oracle the alias follows the target after a blank, without AS: MERGE INTO orders o.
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
  // The source is a FROM item: rows there take what FROM gives them.
  VANTREL_TRY(generate_from_item(g, m.using_, from_items_wrap_values(g)));
  if (m.on.has_value()) {
    write_separator(g);
    write_keyword(g, "ON ");
    VANTREL_TRY(generate_subexpression(g, *m.on));
  }
  if (m.using_cond.has_value()) {
    write_keyword(g, " USING");
    g.write(" (");
    // The parentheses are already open, so a tuple's items are listed directly instead of writing
    // the tuple as an expression.
    if (m.using_cond->is(K::Tuple)) {
      VANTREL_TRY(generate_list(g, m.using_cond->as<ast::Tuple>().expressions));
    } else {
      VANTREL_TRY(generate_subexpression(g, *m.using_cond));
    }
    g.write(')');
  }
  if (m.whens.has_value()) {
    // The target names apply to the WHEN branches alone. The target, source and ON condition are
    // written before this point, and the guard ends with the block, so RETURNING is written with
    // the enclosing names back in place.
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

}  // namespace varilex
