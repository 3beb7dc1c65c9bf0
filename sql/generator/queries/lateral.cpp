// UNNEST, LATERAL and LATERAL VIEW; for targets without LATERAL VIEW the
// Hive-family explode, posexplode and inline calls become joins.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/list_conversions.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/rewrites/node_builders.h"
#include "sql/generator/writer_support.h"
#include "sql/traversal/comment_walks.h"
#include "sql/traversal/walk.h"

namespace varilex {

namespace {

using D = DialectType;

enum class LateralCall : std::uint8_t { Inline, Explode, PosExplode, Other };

LateralCall classify(const Expression& call, std::vector<Expression>& args) {
  if (call.is(ExpressionKind::Function)) {
    const auto& f = call.as<ast::Function>();
    const auto is = [&f](std::string_view n) { return vantrel::ascii::iequals(f.name, n); };
    if (is("inline")) {
      args = f.args;
      return LateralCall::Inline;
    }
    if (is("explode") || is("explode_outer")) {
      args = f.args;
      return LateralCall::Explode;
    }
    if (is("posexplode") || is("posexplode_outer")) {
      args = f.args;
      return LateralCall::PosExplode;
    }
    return LateralCall::Other;
  }
  if (call.is(ExpressionKind::Unnest)) {
    const auto& u = call.as<ast::UnnestFunc>();
    args.push_back(u.this_);
    for (const auto& e : u.expressions) args.push_back(e);
  } else if (call.is(ExpressionKind::Explode)) {
    args.push_back(call.as<ast::UnaryFunc>().this_);
  }
  return LateralCall::Other;
}

using built::plain_name;

// Column `i` of a LATERAL's alias: quoted where it was read quoted, or where
// no bare word could spell it (reserved words are quoted by the name writer
// anyway).
ast::Identifier column_name(const ast::Lateral& l, std::size_t i) {
  const std::string& text = l.column_aliases[i];
  const bool quoted = i < l.column_aliases_quoted.size() && l.column_aliases_quoted[i];
  return ast::Identifier{text, quoted || !is_plain_identifier(text), {}, std::nullopt};
}

// " AS alias(columns)", with `generated` standing in for a missing alias
// when there are columns.
GenStatus write_alias_part(Generator& g, const ast::LateralView& v, std::string_view generated) {
  if (v.table_alias.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_identifier(g, *v.table_alias));
    return generate_identifier_list(g, v.column_aliases);
  }
  if (v.column_aliases.empty()) return gen_ok();
  write_keyword(g, " AS ");
  g.write(generated);
  return generate_identifier_list(g, v.column_aliases);
}

GenStatus write_posexplode(Generator& g, const ast::LateralView& v, const std::vector<Expression>& args) {
  ast::Identifier position = plain_name("pos");
  std::vector<ast::Identifier> values{plain_name("col")};
  if (v.column_aliases.size() == 1) {
    position = v.column_aliases[0];
  } else if (v.column_aliases.size() >= 2) {
    position = v.column_aliases[0];
    values.assign(v.column_aliases.begin() + 1, v.column_aliases.end());
  }
  const ast::Identifier table = v.table_alias.has_value() ? *v.table_alias : plain_name("t");
  if (!v.outer) write_keyword(g, "LATERAL ");
  g.write('(');
  write_keyword(g, "SELECT ");
  VANTREL_TRY(generate_identifier(g, position));
  write_keyword(g, " - 1 AS ");
  VANTREL_TRY(generate_identifier(g, position));
  for (const auto& v2 : values) {
    g.write(", ");
    VANTREL_TRY(generate_identifier(g, v2));
  }
  write_keyword(g, " FROM UNNEST");
  VANTREL_TRY(write_parenthesized_list(g, args));
  write_keyword(g, " WITH ORDINALITY AS ");
  VANTREL_TRY(generate_identifier(g, table));
  g.write('(');
  for (const auto& v2 : values) {
    VANTREL_TRY(generate_identifier(g, v2));
    g.write(", ");
  }
  VANTREL_TRY(generate_identifier(g, position));
  g.write("))");
  return gen_ok();
}

GenStatus write_unnest_call(Generator& g, const ast::UnnestFunc& u) {
  write_keyword(g, "UNNEST");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, u.this_));
  for (const auto& e : u.expressions) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, e));
  }
  g.write(')');
  return gen_ok();
}

// `value, position <shift> AS position`: the select list of the rewrites
// below that move a numbering between zero- and one-based.
GenStatus write_value_and_shifted_position(Generator& g, const ast::Identifier& value,
                                           const ast::Identifier& position, std::string_view shift) {
  VANTREL_TRY(generate_identifier(g, value));
  g.write(", ");
  VANTREL_TRY(generate_identifier(g, position));
  g.write(shift);
  write_keyword(g, " AS ");
  return generate_identifier(g, position);
}

// BigQuery's offset counts from 0 and names its columns after the value and
// offset aliases; WITH ORDINALITY counts from 1. The numbering and both names
// are kept by a subquery that takes one off:
//   LATERAL (SELECT v, o - 1 AS o FROM UNNEST(a) WITH ORDINALITY AS t(v, o)) AS t
// with t the value alias (or _u when there is none). LATERAL lets the
// array name the sources before it, as a bare UNNEST may.
GenStatus write_offset_as_ordinality(Generator& g, const ast::UnnestFunc& u) {
  // OFFSET is a keyword wherever ORDINALITY is: the default name is quoted.
  ast::Identifier offset = u.offset_alias.has_value() ? *u.offset_alias : plain_name("offset");
  if (!u.offset_alias.has_value()) offset.quoted = true;
  ast::Identifier value = u.alias.has_value() ? *u.alias : plain_name("value");
  // The generated value name must not take the offset's.
  if (!u.alias.has_value() && vantrel::ascii::iequals(offset.name, value.name)) value = plain_name("value_");
  // Each nameless one of a statement gets a name of its own.
  ast::Identifier table = plain_name("_u");
  if (u.alias.has_value()) {
    table = *u.alias;
  } else if (const std::uint32_t number = g.relation_names.take(); number != 0) {
    table = plain_name("_u_" + std::to_string(number));
  }
  write_keyword(g, "LATERAL ");
  g.write('(');
  write_keyword(g, "SELECT ");
  VANTREL_TRY(write_value_and_shifted_position(g, value, offset, " - 1"));
  write_keyword(g, " FROM ");
  VANTREL_TRY(write_unnest_call(g, u));
  write_keyword(g, " WITH ORDINALITY AS ");
  VANTREL_TRY(generate_identifier(g, table));
  g.write('(');
  VANTREL_TRY(generate_identifier(g, value));
  g.write(", ");
  VANTREL_TRY(generate_identifier(g, offset));
  g.write("))");
  write_keyword(g, " AS ");
  return generate_identifier(g, table);
}

bool unnest_offset_needs_subquery(const Generator& g, const ast::UnnestFunc& u) {
  // Only the BigQuery reader fills the value or offset alias of an UNNEST
  // with ordinality; without either, the source dialect tells the forms apart.
  const bool from_zero =
      u.alias.has_value() || u.offset_alias.has_value() || g.config().source_dialect == DialectType::BigQuery;
  return u.with_ordinality && from_zero && g.config().unnest_with_ordinality;
}

// An UNNEST of one-based ordinality read from a dialect other than BigQuery.
bool one_based_ordinality(const Generator& g, const ast::UnnestFunc& u) {
  return u.with_ordinality && !u.alias.has_value() && !u.offset_alias.has_value() &&
         g.config().source_dialect != DialectType::BigQuery;
}

}  // namespace

bool unnest_needs_struct_rewrite(const Generator& g, const Expression& inner, bool has_columns) {
  if (!g.targets(DialectType::BigQuery) || !inner.is(ExpressionKind::Unnest)) return false;
  const auto& u = inner.as<ast::UnnestFunc>();
  return one_based_ordinality(g, u) || (!u.with_ordinality && has_columns);
}

// BigQuery numbers an UNNEST only WITH OFFSET, from 0, and an alias there
// names the value, never a column list. The numbering from 1 and the source's
// column names are kept by an array of structs, one field a column:
//   UNNEST(ARRAY(SELECT AS STRUCT v, n + 1 AS n FROM UNNEST(a) AS v WITH OFFSET AS n ORDER BY n)) AS t
// and without ordinality
//   UNNEST(ARRAY(SELECT AS STRUCT v FROM UNNEST(a) AS v WITH OFFSET AS _pos ORDER BY _pos)) AS t,
// where UNNEST(a) AS v alone would lose t. A subquery in FROM could not read
// the sources before it; an UNNEST may.
GenStatus try_struct_unnest(Generator& g, const ast::UnnestFunc& u, const ast::Identifier* table,
                            std::span<const ast::Identifier> columns, bool& rewritten) {
  rewritten = false;
  const bool numbered = u.with_ordinality;
  // Each shape the array of structs cannot keep is reported; the caller then
  // writes the UNNEST as it stands rather than a rewrite of another meaning.
  if (!u.expressions.empty())
    return report_unsupported(
        g, numbered ? "UNNEST WITH ORDINALITY of several arrays is not supported by BigQuery"
                    : "UNNEST of several arrays with column names is not supported by BigQuery");
  // More names than value (and position): the elements are rows, whose
  // fields BigQuery cannot rename one by one.
  if (columns.size() > (numbered ? 2U : 1U))
    return report_unsupported(
        g, numbered ? "UNNEST WITH ORDINALITY of row elements is not supported by BigQuery"
                    : "UNNEST of row elements with column names is not supported by BigQuery");
  // Without a column list the value column takes the relation's name, which
  // in BigQuery would name the struct instead where it stands alone.
  if (columns.empty() && table != nullptr)
    return report_unsupported(
        g, "UNNEST WITH ORDINALITY whose values are named by the table alias is not supported by BigQuery");
  const ast::Identifier value = !columns.empty() ? columns[0] : table != nullptr ? *table : plain_name("unnest");
  const ast::Identifier position = columns.size() >= 2 ? columns[1] : plain_name("ordinality");
  // BigQuery refuses one name for both the value and the offset.
  if (numbered && vantrel::ascii::iequals(value.name, position.name))
    return report_unsupported(
        g, "UNNEST WITH ORDINALITY with one name for value and position is not supported by BigQuery");
  rewritten = true;
  write_keyword(g, "UNNEST");
  g.write('(');
  write_keyword(g, "ARRAY");
  g.write('(');
  write_keyword(g, "SELECT AS STRUCT ");
  if (numbered) {
    VANTREL_TRY(write_value_and_shifted_position(g, value, position, " + 1"));
  } else {
    VANTREL_TRY(generate_identifier(g, value));
  }
  write_keyword(g, " FROM UNNEST");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, u.this_));
  g.write(')');
  write_keyword(g, " AS ");
  VANTREL_TRY(generate_identifier(g, value));
  // ARRAY(subquery) keeps no order without ORDER BY: the elements' order is
  // the offset's, named for the purpose where no position is asked for.
  ast::Identifier order = position;
  if (!numbered) {
    order = plain_name("_pos");
    if (vantrel::ascii::iequals(value.name, order.name)) order = plain_name("_pos_1");
  }
  write_keyword(g, " WITH OFFSET AS ");
  VANTREL_TRY(generate_identifier(g, order));
  write_keyword(g, " ORDER BY ");
  VANTREL_TRY(generate_identifier(g, order));
  g.write("))");
  if (table == nullptr) return gen_ok();
  write_keyword(g, " AS ");
  return generate_identifier(g, *table);
}

GenStatus generate_unnest(Generator& g, const ast::UnnestFunc& u) {
  if (unnest_offset_needs_subquery(g, u)) {
    // One value column per array: BigQuery unnests one array, and a list of
    // value names for several has no source to come from. Reported, the
    // UNNEST is written as it stands.
    if (u.expressions.empty()) return write_offset_as_ordinality(g, u);
    VANTREL_TRY(report_unsupported(g, "UNNEST WITH OFFSET of several arrays is not supported"));
  }
  // Nameless, the tree is BigQuery's own WITH OFFSET too: only a source
  // known to number from 1 asks for the rewrite.
  if (g.targets(DialectType::BigQuery) && g.config().source_dialect != kNoDialect &&
      one_based_ordinality(g, u)) {
    bool rewritten = false;
    VANTREL_TRY(try_struct_unnest(g, u, nullptr, {}, rewritten));
    if (rewritten) return gen_ok();
  }
  return write_unnest_as_it_stands(g, u);
}

GenStatus write_unnest_as_it_stands(Generator& g, const ast::UnnestFunc& u) {
  VANTREL_TRY(write_unnest_call(g, u));
  if (!u.with_ordinality) {
    if (u.alias.has_value()) {
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_identifier(g, *u.alias));
    }
    return gen_ok();
  }
  // Snowflake has no UNNEST to number: its FLATTEN gives the index instead.
  if (g.targets(DialectType::Snowflake))
    VANTREL_TRY(report_unsupported(g, "UNNEST WITH OFFSET is not supported by Snowflake"));
  g.write(' ');
  if (g.config().unnest_with_ordinality) {
    write_keyword(g, "WITH ORDINALITY");
    if (u.alias.has_value()) {
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_identifier(g, *u.alias));
    }
    return gen_ok();
  }
  if (!u.alias.has_value() && !u.offset_alias.has_value()) {
    write_keyword(g, "WITH OFFSET");
    g.write(" AS offset");
    return gen_ok();
  }
  if (u.alias.has_value() && u.offset_alias.has_value()) {
    write_keyword(g, "AS ");
    VANTREL_TRY(generate_identifier(g, *u.alias));
    write_keyword(g, " WITH OFFSET AS ");
    return generate_identifier(g, *u.offset_alias);
  }
  // A table alias alone names the values, not the offset: the offset keeps
  // its default name.
  if (u.alias.has_value()) {
    write_keyword(g, "AS ");
    VANTREL_TRY(generate_identifier(g, *u.alias));
    write_keyword(g, " WITH OFFSET");
    return gen_ok();
  }
  write_keyword(g, "WITH OFFSET AS ");
  return generate_identifier(g, *u.offset_alias);
}

GenStatus generate_lateral(Generator& g, const ast::Lateral& l) {
  // Stored names go through the name writer: quoted where they were or
  // where the target needs it.
  if (l.view.has_value()) {
    write_keyword(g, "LATERAL VIEW");
    if (l.outer.has_value()) write_keyword(g, " OUTER");
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, l.this_));
    if (l.alias.has_value()) {
      g.write(' ');
      write_name(g, *l.alias, l.alias_quoted);
    }
    return gen_ok();
  }
  // BigQuery has no LATERAL: an UNNEST may read the sources before it as it is.
  bool rewritten = false;
  const bool struct_rewrite = unnest_needs_struct_rewrite(g, l.this_, !l.column_aliases.empty());
  if (struct_rewrite) {
    std::vector<ast::Identifier> columns;
    for (std::size_t i = 0; i < l.column_aliases.size(); ++i) columns.push_back(column_name(l, i));
    std::optional<ast::Identifier> table;
    if (l.alias.has_value()) table = ast::Identifier{*l.alias, l.alias_quoted, {}, std::nullopt};
    VANTREL_TRY(try_struct_unnest(g, l.this_.as<ast::UnnestFunc>(), table ? &*table : nullptr, columns, rewritten));
    if (rewritten) return gen_ok();
  }
  // An UNNEST rewritten from a zero-based offset is a LATERAL subquery
  // already, named by its own alias.
  const bool offset_subquery = l.this_.is(ExpressionKind::Unnest) &&
                               unnest_offset_needs_subquery(g, l.this_.as<ast::UnnestFunc>()) &&
                               l.this_.as<ast::UnnestFunc>().expressions.empty();
  if (offset_subquery && l.alias.has_value())
    VANTREL_TRY(report_unsupported(g, "LATERAL UNNEST WITH OFFSET under a second alias is not supported"));
  // BigQuery has no LATERAL; its UNNEST reads the sources before it unasked.
  const bool bigquery_unnest = g.targets(DialectType::BigQuery) && l.this_.is(ExpressionKind::Unnest);
  if (!offset_subquery && !bigquery_unnest) write_keyword(g, "LATERAL ");
  if (struct_rewrite) {
    // Reported above: written as it stands, not half rewritten.
    VANTREL_TRY(write_unnest_as_it_stands(g, l.this_.as<ast::UnnestFunc>()));
  } else {
    VANTREL_TRY(generate_subexpression(g, l.this_));
  }
  // An UNNEST that holds the ordinality writes it itself (the reader keeps
  // LATERAL UNNEST(x) WITH ORDINALITY on both nodes); once is enough.
  const bool unnest_wrote_it =
      l.this_.is(ExpressionKind::Unnest) && l.this_.as<ast::UnnestFunc>().with_ordinality;
  if (l.ordinality.has_value() && !unnest_wrote_it) write_keyword(g, " WITH ORDINALITY");
  if (l.alias.has_value()) {
    write_keyword(g, " AS ");
    write_name(g, *l.alias, l.alias_quoted);
    if (!l.column_aliases.empty()) {
      g.write('(');
      for (std::size_t i = 0; i < l.column_aliases.size(); ++i) {
        if (i) g.write(", ");
        VANTREL_TRY(generate_identifier(g, column_name(l, i)));
      }
      g.write(')');
    }
  }
  return gen_ok();
}

namespace {

// Where `call` holds the arguments `classify` reads from it.
std::vector<const Expression*> argument_slots(const Expression& call) {
  std::vector<const Expression*> slots;
  if (call.is(ExpressionKind::Function)) {
    for (const Expression& a : call.as<ast::Function>().args) slots.push_back(&a);
  } else if (call.is(ExpressionKind::Unnest)) {
    const auto& u = call.as<ast::UnnestFunc>();
    slots.push_back(&u.this_);
    for (const Expression& e : u.expressions) slots.push_back(&e);
  } else if (call.is(ExpressionKind::Explode)) {
    slots.push_back(&call.as<ast::UnaryFunc>().this_);
  }
  return slots;
}

// The comments `call` holds outside its arguments (after its name, after
// its ")"), in the order written: a rewrite that writes the arguments alone
// writes these after them. Told apart by the slot they come from, never by
// their text: an argument's comment may read like the call's own.
std::vector<std::string> comments_outside_arguments(const Expression& call) {
  std::vector<std::string> all = comments_in(call);
  if (all.empty()) return all;
  std::vector<const Expression*> slots = argument_slots(call);
  std::sort(slots.begin(), slots.end(), std::less<>{});
  // The walk gives each child's comments in turn, then the call's own.
  std::vector<std::string> out;
  std::size_t from_children = 0;
  for (const Expression* child : direct_children(call)) {
    std::vector<std::string> held = comments_in(*child);
    from_children += held.size();
    if (std::binary_search(slots.begin(), slots.end(), child, std::less<>{})) continue;
    for (std::string& c : held) out.push_back(std::move(c));
  }
  for (std::size_t i = from_children; i < all.size(); ++i) out.push_back(std::move(all[i]));
  return out;
}

}  // namespace

GenStatus generate_lateral_view(Generator& g, const ast::LateralView& v, std::size_t position) {
  // Those before and between the clause's words go before it, in the join
  // form as well.
  for (const auto& c : v.comments) {
    write_separator(g);
    write_comment(g, c);
  }
  write_separator(g);
  std::vector<Expression> args;
  const LateralCall kind = classify(v.this_, args);
  const D d = g.dialect();
  const bool unnest_target = d == D::DuckDB || d == D::Trino || d == D::Presto || d == D::Athena;
  const bool join_form = unnest_target || d == D::PostgreSQL || d == D::Snowflake || d == D::TSQL;
  if (!join_form) {
    write_keyword(g, "LATERAL VIEW");
    if (v.outer) write_keyword(g, " OUTER");
    write_separator(g);
    VANTREL_TRY(generate_subexpression(g, v.this_));
    if (v.table_alias.has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_identifier(g, *v.table_alias));
    }
    if (!v.column_aliases.empty()) {
      write_keyword(g, " AS ");
      for (std::size_t i = 0; i < v.column_aliases.size(); ++i) {
        if (i) g.write(", ");
        VANTREL_TRY(generate_identifier(g, v.column_aliases[i]));
      }
    }
    return gen_ok();
  }
  write_keyword(g, v.outer ? "LEFT JOIN LATERAL " : "CROSS JOIN ");
  if (!unnest_target || args.empty()) {
    if (!v.outer) write_keyword(g, "LATERAL ");
    VANTREL_TRY(generate_subexpression(g, v.this_));
    VANTREL_TRY(write_alias_part(g, v, "t"));
  } else {
    const bool duckdb = d == D::DuckDB;
    const std::vector<std::string> call_comments = comments_outside_arguments(v.this_);
    args = array_call_to_constructor(args, 1, duckdb ? 1 : SIZE_MAX);
    if (kind == LateralCall::PosExplode) {
      VANTREL_TRY(write_posexplode(g, v, args));
    } else if (kind == LateralCall::Inline && duckdb) {
      if (!v.outer) write_keyword(g, "LATERAL ");
      g.write('(');
      write_keyword(g, "SELECT UNNEST");
      g.write('(');
      VANTREL_TRY(generate_list(g, args));
      g.write(", max_depth => 2))");
      VANTREL_TRY(write_alias_part(g, v, "_u_" + std::to_string(position)));
    } else {
      write_keyword(g, "UNNEST");
      VANTREL_TRY(write_parenthesized_list(g, args));
      VANTREL_TRY(write_alias_part(g, v, "t"));
    }
    write_trailing_comments(g, call_comments);
  }
  if (v.outer) write_keyword(g, " ON TRUE");
  return gen_ok();
}

}  // namespace varilex
