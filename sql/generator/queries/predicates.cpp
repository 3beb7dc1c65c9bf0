// IN, PIVOT and UNPIVOT, semantic views, table hints and WITH operators.
#include "sql/ast/records.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

// These are the kinds that write_in_query breaks onto lines of their own in pretty mode. A bare
// table or column name gives false and stays in line.
bool is_query_node(const Expression& e) {
  return e.is(K::Select) || e.is(K::Union) || e.is(K::Intersect) || e.is(K::Except) || e.is(K::Subquery);
}

// Needs in.query to be set, which generate_in checks before calling. It gives one of three shapes:
// a blank and the bare expression, the expression in parentheses on the same line, or, for a query
// node in pretty mode, the query on its own lines between the parentheses.
GenStatus write_in_query(Generator& g, const ast::In& in) {
  const Expression& query = *in.query;
  const bool query_node = is_query_node(query);
  // Only something that is no query and comes without a value list goes bare, as in x IN t.
  if (!query_node && in.expressions.empty()) {
    g.write(' ');
    return generate_subexpression(g, query);
  }
  const bool layout = query_node && g.config().pretty;
  g.write(" (");
  // The level rises before the line break so that the query starts one step deeper, and drops
  // before the closing break so that the parenthesis lines up with the outer text.
  if (layout) {
    ++g.indent_level;
    write_newline(g);
  }
  VANTREL_TRY(generate_subexpression(g, query));
  if (layout) {
    --g.indent_level;
    write_newline(g);
  }
  g.write(')');
  return gen_ok();
}

// Brings its own leading blank, so a caller must not write one after IN.
GenStatus write_parenthesised(Generator& g, std::span<const Expression> items) {
  g.write(" (");
  VANTREL_TRY(generate_list(g, items));
  g.write(')');
  return gen_ok();
}

}  // namespace

// Writes the operand, the GLOBAL, NOT and IN words, then exactly one right-hand side. UNNEST is
// tried first, then the query, then the value list, and each branch returns. A negated test on
// PostgreSQL comes out as x NOT IN (1, 2), and on the generic dialect, with infix_not_in off, as
// NOT x IN (1, 2).
GenStatus generate_in(Generator& g, const ast::In& in) {
  // NOT binds more loosely than IN, so the prefix spelling means the same without parentheses. The
  // infix NOT further down is skipped whenever this one was written; otherwise the test would be
  // negated twice.
  const bool prefix_not =
      in.not_ && (g.targets(D::Generic) || g.dialect() == kNoDialect) && !g.config().infix_not_in;
  if (prefix_not) write_keyword(g, "NOT ");
  VANTREL_TRY(generate_subexpression(g, in.this_));
  // GLOBAL has to come before NOT: x GLOBAL NOT IN (...).
  if (in.global) write_keyword(g, " GLOBAL");
  if (in.not_ && !prefix_not) write_keyword(g, " NOT");
  write_keyword(g, " IN");
  if (in.unnest.has_value()) {
    write_keyword(g, " UNNEST");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, *in.unnest));
    g.write(')');
    return gen_ok();
  }
  if (in.query.has_value()) return write_in_query(g, in);
  const auto& items = in.expressions;
  // Each path in this block returns, so the general single-item rule below does not see a one-item
  // ClickHouse list.
  if (g.targets(D::ClickHouse) && items.size() == 1) {
    // The array's elements become the list itself: x IN [1, 2] is written x IN (1, 2). This is
    // tested before is_field, so an array marked as a field is spread too.
    if (items[0].is(K::Array)) return write_parenthesised(g, items[0].as<ast::Array>().expressions);
    if (in.is_field) {
      g.write(' ');
      return generate_subexpression(g, items[0]);
    }
    return write_parenthesised(g, items);
  }
  // A single item loses its parentheses when it names something that holds the values instead of
  // being a value. On DuckDB a column c gives x IN c, while the literal 5 without is_field still
  // gives x IN (5).
  if (items.size() == 1 &&
      (in.is_field ||
       (g.targets(D::DuckDB) && (items[0].is(K::Identifier) || items[0].is(K::Column) || items[0].is(K::Dot))))) {
    g.write(' ');
    return generate_subexpression(g, items[0]);
  }
  return write_parenthesised(g, items);
}

// Chooses among three shapes: a short UNPIVOT with only a relation, the statement form (PIVOT t ON
// a USING ...), and the table operator form (t PIVOT(... FOR ...)). The last two share the alias
// code at the end.
GenStatus generate_pivot(Generator& g, const ast::Pivot& p) {
  if (p.with.has_value()) {
    VANTREL_TRY(generate_with_clause(g, *p.with));
    g.write(' ');
  }
  const std::string_view keyword = p.unpivot ? "UNPIVOT" : "PIVOT";
  const bool has_relation = !p.this_.is_null();
  // This has to be tested before the other forms: with no expressions, USING or INTO, the node
  // would not count as a statement and would come out as t UNPIVOT().
  if (p.unpivot && p.expressions.empty() && p.fields.empty() && p.using_.empty() && !p.into.has_value() &&
      has_relation) {
    write_keyword(g, "UNPIVOT ");
    VANTREL_TRY(generate_subexpression(g, p.this_));
    if (p.alias.has_value()) {
      write_keyword(g, " AS ");
      // The alias is a name: quoted where the target needs it.
      VANTREL_TRY(generate_identifier(g, *p.alias));
    }
    return gen_ok();
  }
  // USING or INTO settles it, since the operator form has no place for them. Otherwise,
  // expressions without FOR fields decide: relation t with expression a and no fields gives PIVOT
  // t ON a, and adding a field turns it into t PIVOT(a FOR ...).
  const bool statement =
      !p.using_.empty() || p.into.has_value() || (p.fields.empty() && !p.expressions.empty() && has_relation);
  if (statement) {
    write_keyword(g, keyword);
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, p.this_));
    // The same expressions list plays two roles: here it holds what follows ON, in the operator
    // form what stands before FOR.
    if (!p.expressions.empty()) {
      write_keyword(g, " ON ");
      VANTREL_TRY(generate_list(g, p.expressions));
    }
    if (p.into.has_value()) {
      write_keyword(g, " INTO ");
      VANTREL_TRY(generate_subexpression(g, *p.into));
    }
    if (!p.using_.empty()) {
      write_keyword(g, " USING ");
      VANTREL_TRY(generate_list(g, p.using_));
    }
    // Only a blank is added, because the group node brings its own keyword.
    if (p.group.has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, *p.group));
    }
  } else {
    // Without a relation the text starts at the keyword.
    if (has_relation) {
      VANTREL_TRY(generate_subexpression(g, p.this_));
      g.write(' ');
    }
    write_keyword(g, keyword);
    g.write('(');
    VANTREL_TRY(generate_list(g, p.expressions));
    if (!p.fields.empty()) {
      if (!p.expressions.empty()) g.write(' ');
      write_keyword(g, "FOR ");
      // All fields share one FOR and are parted by blanks, not commas.
      VANTREL_TRY(generate_list(g, p.fields, " "));
    }
    if (p.default_on_null.has_value()) {
      write_keyword(g, " DEFAULT ON NULL");
      g.write(" (");
      VANTREL_TRY(generate_subexpression(g, *p.default_on_null));
      g.write(')');
    }
    if (p.group.has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, *p.group));
    }
    g.write(')');
  }
  // Column aliases are written only behind a table alias.
  if (p.alias.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_identifier(g, *p.alias));
    VANTREL_TRY(generate_identifier_list(g, p.alias_columns));
  }
  return gen_ok();
}

}  // namespace varilex

// ---- UNPIVOT, semantic views, table hints, WITH operators ---------------------

namespace varilex {

// For value column v, name column n and columns a and b this gives t UNPIVOT (v FOR n IN (a, b)).
GenStatus generate_unpivot(Generator& g, const ast::Unpivot& u) {
  VANTREL_TRY(generate_subexpression(g, u.this_));
  write_keyword(g, " UNPIVOT");
  // Three states: unset writes neither phrase and leaves the choice to the target's default, true
  // writes INCLUDE, false writes EXCLUDE.
  if (u.include_nulls.has_value()) write_keyword(g, *u.include_nulls ? " INCLUDE NULLS" : " EXCLUDE NULLS");
  g.write(" (");
  if (u.value_column_parenthesized) g.write('(');
  VANTREL_TRY(generate_identifier(g, u.value_column));
  for (const auto& c : u.extra_value_columns) {
    g.write(", ");
    VANTREL_TRY(generate_identifier(g, c));
  }
  if (u.value_column_parenthesized) g.write(')');
  write_keyword(g, " FOR ");
  VANTREL_TRY(generate_identifier(g, u.name_column));
  write_keyword(g, " IN");
  g.write(" (");
  VANTREL_TRY(generate_list(g, u.columns));
  // Closes the IN list and the UNPIVOT together.
  g.write("))");
  if (u.alias.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_identifier(g, *u.alias));
    VANTREL_TRY(generate_identifier_list(g, u.alias_columns));
  }
  return gen_ok();
}

GenStatus generate_semantic_view(Generator& g, const ast::SemanticView& v) {
  g.write("SEMANTIC_VIEW(");
  const bool pretty = g.config().pretty;
  if (pretty) {
    ++g.indent_level;
    write_newline(g);
  }
  VANTREL_TRY(generate_subexpression(g, v.this_));
  // The table fixes the order of the clauses, whatever order the source had. It holds pointers to
  // the optionals so that no expression is copied, hence the double dereference in the loop.
  const std::pair<const char*, const std::optional<Expression>*> clauses[] = {
      {"METRICS", &v.metrics}, {"DIMENSIONS", &v.dimensions}, {"FACTS", &v.facts}};
  for (const auto& [keyword, clause] : clauses) {
    if (!clause->has_value()) continue;
    if (pretty) {
      write_newline(g);
    } else {
      g.write(' ');
    }
    write_keyword(g, keyword);
    g.write(' ');
    VANTREL_TRY(generate_tuple_items(g, **clause));
  }
  // WHERE stays out of the table because its condition is written as one expression, not as a list
  // of tuple items.
  if (v.where_.has_value()) {
    if (pretty) {
      write_newline(g);
    } else {
      g.write(' ');
    }
    write_keyword(g, "WHERE ");
    VANTREL_TRY(generate_subexpression(g, *v.where_));
  }
  if (pretty) {
    --g.indent_level;
    write_newline(g);
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_with_table_hint(Generator& g, const ast::WithTableHint& h) {
  write_keyword(g, "WITH");
  g.write(" (");
  VANTREL_TRY(generate_list(g, h.expressions));
  g.write(')');
  return gen_ok();
}

// The operator is stored as text and written as a keyword, not as an expression.
GenStatus generate_with_operator(Generator& g, const ast::WithOperator& w) {
  VANTREL_TRY(generate_subexpression(g, w.this_));
  write_keyword(g, " WITH ");
  write_keyword(g, w.op);
  return gen_ok();
}

GenStatus generate_ml_translate(Generator& g, const ast::MLTranslate& m) {
  write_keyword(g, "ML.TRANSLATE");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, m.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, m.expression));
  // The third argument and its comma appear together or not at all.
  if (m.params_struct.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *m.params_struct));
  }
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
