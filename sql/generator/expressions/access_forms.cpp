// Aliases, collations, arrays, tuples, structs, lambdas and the access forms
// (subscripts counted from one or zero, slices, dots and method calls).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/operator_ranks.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/short_stack.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

// Relations that take their alias without AS in Oracle.
bool is_relation(const Expression& e) {
  switch (e.kind()) {
    case K::Select: case K::Subquery: case K::JoinedTable: case K::MatchRecognize: case K::Unnest: case K::Paren:
    case K::TableFromRows: case K::JSONTable: case K::XMLTable:
      return true;
    default:
      return false;
  }
}

void write_alias_keyword(Generator& g, const ast::Alias& a) {
  if (g.targets(D::ClickHouse) && a.alias_keyword.has_value()) {
    g.write(*a.alias_keyword);
  } else {
    write_keyword(g, "AS");
  }
}

GenStatus write_comment_list(Generator& g, const std::vector<std::string>& comments) {
  write_trailing_comments(g, comments);
  return gen_ok();
}

}  // namespace

// ---- aliases ----------------------------------------------------------------

namespace {

// `relation`: the alias names a FROM or JOIN relation, which Oracle takes
// without AS whatever the relation is.
GenStatus write_alias(Generator& g, const ast::Alias& a, bool relation) {
  // The alias and its column list name what the rewrite builds.
  const bool struct_rewrite = unnest_needs_struct_rewrite(g, a.this_, !a.column_aliases.empty());
  if (struct_rewrite) {
    bool rewritten = false;
    VANTREL_TRY(try_struct_unnest(g, a.this_.as<ast::UnnestFunc>(), a.alias.name.empty() ? nullptr : &a.alias,
                                  a.column_aliases, rewritten));
    if (rewritten) {
      // Both lists, as below: the alias is written inside the rewrite.
      if (!a.pre_alias_comments.empty() && !a.trailing_comments.empty())
        VANTREL_TRY(write_comment_list(g, a.pre_alias_comments));
      return write_comment_list(g, a.trailing_comments.empty() ? a.pre_alias_comments : a.trailing_comments);
    }
  }
  if (a.this_.is(K::Column)) {
    const auto& col = a.this_.as<ast::Column>();
    if (col.table.has_value()) {
      VANTREL_TRY(generate_identifier(g, *col.table));
      g.write('.');
    }
    VANTREL_TRY(generate_identifier(g, col.name));
  } else if (struct_rewrite) {
    // Reported above: written as it stands, not half rewritten.
    VANTREL_TRY(write_unnest_as_it_stands(g, a.this_.as<ast::UnnestFunc>()));
  } else {
    VANTREL_TRY(generate_subexpression(g, a.this_));
  }
  const bool both = !a.pre_alias_comments.empty() && !a.trailing_comments.empty();
  if (both) VANTREL_TRY(write_comment_list(g, a.pre_alias_comments));
  g.write(' ');
  if (!(g.targets(D::Oracle) && (relation || is_relation(a.this_)))) {
    write_alias_keyword(g, a);
    g.write(' ');
  }
  if (g.targets(D::BigQuery) || a.column_aliases.empty()) {
    VANTREL_TRY(generate_alias_name(g, a.alias));
    if (!a.column_aliases.empty()) VANTREL_TRY(report_unsupported(g, "BigQuery does not support column aliases after a table alias"));
  } else {
    if (!a.alias.name.empty()) VANTREL_TRY(generate_alias_name(g, a.alias));
    g.write('(');
    for (std::size_t i = 0; i < a.column_aliases.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_alias_name(g, a.column_aliases[i]));
    }
    g.write(')');
  }
  return write_comment_list(g, a.trailing_comments.empty() ? a.pre_alias_comments : a.trailing_comments);
}

}  // namespace

GenStatus generate_alias(Generator& g, const ast::Alias& a) { return write_alias(g, a, false); }

GenStatus generate_relation(Generator& g, const Expression& e) {
  if (!e.is(K::Alias) || !g.targets(D::Oracle)) return generate_subexpression(g, e);
  return vantrel::with_stack_growth([&] { return write_alias(g, e.as<ast::Alias>(), true); });
}

// ---- CASE -------------------------------------------------------------------

// ---- IS predicates ----------------------------------------------------------

// ---- EXISTS, BETWEEN, OVERLAPS ------------------------------------------------

// ---- quantified comparisons, SIMILAR TO, MEMBER OF ----------------------------

// ---- collations ---------------------------------------------------------------

GenStatus generate_collation(Generator& g, const ast::CollationExpr& c) {
  VANTREL_TRY(
      write_parenthesised_if(g, c.this_, is_written_as_pipe_chain(g, c.this_) || is_ranked_json_arrow(g, c.this_)));
  write_collate_clause(g, c);
  return gen_ok();
}

void write_collate_clause(Generator& g, const ast::CollationExpr& c) {
  write_keyword(g, " COLLATE ");
  // Stored text between quotes is escaped for those quotes.
  if (c.quoted) {
    write_string_literal(g, c.collation);
  } else if (c.double_quoted) {
    write_quoted_identifier(g, c.collation, U'"', U'"');
  } else {
    // A bare name stays bare only while it reads as one word.
    bool bare = !c.collation.empty();
    for (char ch : c.collation) bare = bare && (is_word(std::string_view(&ch, 1)) || ch == '.');
    if (bare) {
      g.write(c.collation);
    } else {
      write_quoted_identifier(g, c.collation, U'"', U'"');
    }
  }
}

// ---- collections --------------------------------------------------------------

namespace {

// T-SQL has no array values nor lambdas: what is written is said to be lost.
GenStatus report_tsql_lacks(Generator& g, std::string_view what) {
  if (!g.targets(D::TSQL) && !g.targets(D::Fabric)) return gen_ok();
  return report_unsupported(g, std::string(what) + " are not supported by T-SQL");
}

}  // namespace

GenStatus generate_array(Generator& g, const ast::Array& a) {
  VANTREL_TRY(report_tsql_lacks(g, "arrays"));
  std::vector<Expression> inherited;
  std::span<const Expression> items = a.expressions;
  if (items.size() >= 2 && inherits_struct_names(g)) {
    inherited = inherit_struct_field_names(items);
    items = inherited;
  }
  if (!g.config().bracket_array_literals) write_keyword(g, "ARRAY");
  const bool brackets = !(g.targets(D::Generic) || g.targets(kNoDialect));
  g.write(brackets ? '[' : '(');
  VANTREL_TRY(generate_list(g, items));
  g.write(brackets ? ']' : ')');
  return gen_ok();
}

GenStatus generate_tuple(Generator& g, const ast::Tuple& t) {
  const auto& items = t.expressions;
  if (items.size() == 2 && items[1].is(K::TableAlias)) {
    VANTREL_TRY(generate_subexpression(g, items[0]));
    g.write(' ');
    write_keyword(g, "AS");
    g.write(' ');
    return generate_subexpression(g, items[1]);
  }
  bool multi_line = false;
  if (g.config().pretty && items.size() >= 2) {
    std::size_t width = 0;
    for (const auto& e : items) {
      VANTREL_ASSIGN_OR_RETURN(const std::size_t n, standalone_length(g, e));
      width += n;
    }
    multi_line = width > g.config().max_text_width;
  }
  if (!multi_line) {
    return write_parenthesized_list(g, items);
  }
  g.write('(');
  {
    IndentScope indent(g);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) g.write(',');
      write_newline(g);
      VANTREL_TRY(generate_subexpression(g, items[i]));
    }
  }
  write_newline(g);
  g.write(')');
  return gen_ok();
}

GenStatus generate_struct(Generator& g, const ast::Struct& s) {
  const auto& fields = s.fields;
  if (g.targets(D::Snowflake) || g.config().struct_literal_braces) {
    std::vector<KeyedEntry> entries;
    entries.reserve(fields.size());
    for (const auto& [name, value] : fields)
      entries.push_back({name.has_value() ? std::optional<std::string_view>(*name) : std::nullopt, &value});
    return write_keyed_entries(g, g.targets(D::Snowflake), entries);
  }
  const D d = g.dialect();
  const bool value_first = d == D::BigQuery || d == D::Hive || d == D::Spark || d == D::Databricks;
  write_keyword(g, "STRUCT");
  g.write('(');
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) g.write(", ");
    const auto& [name, value] = fields[i];
    if (!name.has_value()) {
      VANTREL_TRY(generate_subexpression(g, value));
      continue;
    }
    if (value_first) {
      VANTREL_TRY(generate_subexpression(g, value));
      write_keyword(g, " AS ");
      write_stored_name(g, *name);
    } else {
      write_stored_name(g, *name);
      write_keyword(g, " AS ");
      VANTREL_TRY(generate_subexpression(g, value));
    }
  }
  g.write(')');
  return gen_ok();
}

// ---- lambdas -----------------------------------------------------------------

namespace {

// DuckDB refuses the arrow form of a lambda and reads only the keyword form
// (LAMBDA x, i : body); it has no lambda without parameters. Where DuckDB
// takes no lambda its "->" is the JSON arrow, which its reader cannot tell
// from a lambda: read from DuckDB (or from a reader not named), only a
// lambda argument of a call that takes one is known to be a lambda, and
// elsewhere the arrow stays.
bool keyword_form(const Generator& g, const ast::LambdaExpr& l) {
  if (l.colon) return true;
  if (!g.targets(D::DuckDB) || l.parameters.empty()) return false;
  const D source = g.config().source_dialect;
  if (source != D::DuckDB && source != kNoDialect) return true;
  return g.lambda_argument != nullptr && &g.lambda_argument->as<ast::LambdaExpr>() == &l;
}

// DuckDB's calls that take a lambda argument.
bool duckdb_lambda_call(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "apply",  "array_apply", "array_filter", "array_reduce", "array_transform", "filter",
      "invoke", "list_apply",  "list_filter",  "list_reduce",  "list_transform",  "reduce"};
  for (std::string_view n : kNames)
    if (vantrel::ascii::iequals(n, name)) return true;
  return false;
}

}  // namespace

GenStatus write_call_argument(Generator& g, std::string_view name, const Expression& argument) {
  const Expression& bare = ast::unwrap_annotated(argument);
  if (!bare.is(K::Lambda) || !g.targets(D::DuckDB) || !duckdb_lambda_call(name))
    return generate_subexpression(g, argument);
  const Expression* outer = g.lambda_argument;
  g.lambda_argument = &bare;
  GenStatus status = generate_subexpression(g, argument);
  g.lambda_argument = outer;
  return status;
}

bool is_keyword_lambda(const Generator& g, const Expression& e) {
  return e.is(K::Lambda) && keyword_form(g, e.as<ast::LambdaExpr>());
}

GenStatus generate_lambda(Generator& g, const ast::LambdaExpr& l) {
  VANTREL_TRY(report_tsql_lacks(g, "lambda functions"));
  // Only Snowflake reads a type after a lambda parameter; elsewhere the type
  // is dropped and said to be lost.
  const bool typed = std::any_of(l.parameter_types.begin(), l.parameter_types.end(),
                                 [](const auto& t) { return t.has_value(); });
  const bool write_types = typed && g.targets(D::Snowflake);
  if (typed && !write_types)
    VANTREL_TRY(report_unsupported(g, "typed lambda parameters are not supported by this dialect"));
  const auto parameter = [&](const std::vector<ast::Identifier>& ids,
                             const std::vector<std::optional<ast::DataType>>& types,
                             std::size_t i) -> GenStatus {
    VANTREL_TRY(generate_identifier(g, ids[i]));
    if (write_types && i < types.size() && types[i]) {
      g.write(' ');
      VANTREL_TRY(generate_data_type(g, *types[i]));
    }
    return gen_ok();
  };
  const auto parameters = [&](const std::vector<ast::Identifier>& ids,
                              const std::vector<std::optional<ast::DataType>>& types) -> GenStatus {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(parameter(ids, types, i));
    }
    return gen_ok();
  };
  if (keyword_form(g, l)) {
    write_keyword(g, "LAMBDA");
    g.write(' ');
    VANTREL_TRY(parameters(l.parameters, l.parameter_types));
    g.write(" : ");
  } else if (l.parameters.size() == 1) {
    VANTREL_TRY(parameter(l.parameters, l.parameter_types, 0));
    g.write(" -> ");
  } else {
    g.write('(');
    VANTREL_TRY(parameters(l.parameters, l.parameter_types));
    g.write(") -> ");
  }
  if (g.targets(D::ClickHouse) && l.body.is(K::Lambda)) {
    const auto& inner = l.body.as<ast::LambdaExpr>();
    if (inner.colon) return generate_subexpression(g, l.body);
    // ClickHouse reads a bare parameter after "->" as a value: the inner
    // parameters stand in parentheses.
    g.write('(');
    VANTREL_TRY(parameters(inner.parameters, inner.parameter_types));
    g.write(") -> ");
    return generate_subexpression(g, inner.body);
  }
  // Where "->" is only a ranked JSON arrow (PostgreSQL, SQLite), it would
  // take no more of the body than an operand of its rank: a body beyond a
  // plain value keeps its parentheses (DuckDB's j -> k || 'x').
  if (json_arrow_rank(g.dialect()) != OperatorRank::None && !arrow_lambdas(g.dialect())) {
    const Expression& body = ast::unwrap_annotated(l.body);
    return write_parenthesised_if(g, l.body, !(body.is(K::Column) || body.is(K::Literal) || body.is(K::Paren)));
  }
  return generate_subexpression(g, l.body);
}

// ---- access forms ---------------------------------------------------------------

namespace {

bool is_arrow_extract(const Expression& e, bool scalar_too) {
  if (e.is(K::JsonExtract) || (scalar_too && e.is(K::JsonExtractScalar)))
    return e.as<ast::JsonExtractFunc>().arrow_syntax;
  return false;
}

// BigQuery's element position inside brackets: OFFSET(n) counts from 0,
// ORDINAL(n) from 1; their SAFE_ forms give NULL out of range instead of an
// error. `position` is the call's one argument.
struct ElementPosition {
  const Expression* position = nullptr;
  bool from_zero = false;
};

std::optional<ElementPosition> bigquery_element_position(const Expression& wrapped) {
  const Expression& index = ast::unwrap_annotated(wrapped);
  const auto* call = index.is(K::Function) ? &index.as<ast::Function>() : nullptr;
  if (call == nullptr || call->args.size() != 1) return std::nullopt;
  std::string_view name = call->name;
  if (name.size() > 5 && vantrel::ascii::iequals(name.substr(0, 5), "SAFE_")) name.remove_prefix(5);
  if (vantrel::ascii::iequals(name, "OFFSET")) return ElementPosition{&call->args.front(), true};
  if (vantrel::ascii::iequals(name, "ORDINAL")) return ElementPosition{&call->args.front(), false};
  return std::nullopt;
}

// A whole-number literal position, a minus sign before one included: its
// sign and size, exact for any number of digits (past 19 digits, beyond
// every index a target reads, it is only known to be huge).
struct LiteralPosition {
  bool negative = false;
  bool huge = false;
  std::uint64_t magnitude = 0;
};

std::optional<LiteralPosition> literal_position(const Expression& wrapped) {
  // Comments around the number or its sign change nothing of its value.
  const Expression& position = ast::unwrap_annotated(wrapped);
  LiteralPosition out;
  out.negative = position.is(K::Neg);
  const std::string* digits = expr_detail::number_literal_text(
      ast::unwrap_annotated(out.negative ? position.as<ast::UnaryOp>().this_ : position));
  if (digits == nullptr || digits->empty() ||
      !std::all_of(digits->begin(), digits->end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const std::string_view significant =
      std::string_view(*digits).substr(std::min(digits->find_first_not_of('0'), digits->size()));
  // 19 digits stay below 2^64 - 1, so the count up by one cannot wrap.
  if (significant.size() > 19) {
    out.huge = true;
    return out;
  }
  for (char c : significant) out.magnitude = out.magnitude * 10 + static_cast<std::uint64_t>(c - '0');
  return out;
}

// Whether the position binds at least as tightly as "+" and ">=" and so
// needs no parentheses as their operand.
bool binds_tightly(const Expression& wrapped) {
  const Expression& position = ast::unwrap_annotated(wrapped);
  return position.is(K::Column) || position.is(K::Literal) || position.is(K::Function) ||
         position.is(K::Paren) || position.is(K::Add) || position.is(K::Sub) || position.is(K::Mul) ||
         position.is(K::Div) || position.is(K::Subscript) || position.is(K::Cast) ||
         position.is(K::TryCast) || position.is(K::SafeCast);
}

// The 1-based index of a BigQuery position. Before the first element
// BigQuery fails (SAFE_: NULL); past the last both targets give NULL, as
// the SAFE_ forms do. A literal is written as its 1-based number, or NULL
// when that is below 1 or past the largest index the target reads.
// PostgreSQL gives NULL for any index below 1, so an expression is written
// as it stands (plus 1 for an offset); DuckDB counts a negative index from
// the end, so there the index is NULLIF(GREATEST(index, 0), 0), which turns
// an index below 1 into NULL and evaluates the position once. An expression
// past the largest index (an offset of the largest BIGINT plus 1, or beyond
// int4 in PostgreSQL) still fails there where BigQuery's SAFE_ gives NULL.
GenStatus write_index_from_one(Generator& g, const ElementPosition& element) {
  const Expression& position = *element.position;
  const std::uint64_t shift = element.from_zero ? 1 : 0;
  if (const auto literal = literal_position(position)) {
    // The largest index the target reads: DuckDB's are BIGINT, PostgreSQL's
    // int4 (a larger one fails where BigQuery has no element: NULL).
    const std::uint64_t last = g.targets(D::DuckDB) ? std::numeric_limits<std::int64_t>::max()
                                                    : std::numeric_limits<std::int32_t>::max();
    // Below zero the 1-based index is below 1 too; counted up exactly.
    const bool below = literal->negative && literal->magnitude != 0;
    const std::uint64_t index = literal->magnitude + shift;
    if (!below && !literal->huge && index >= 1 && index <= last) g.write(std::to_string(index));
    else write_keyword(g, "NULL");
    // The number written stands for the one read: its comments follow it.
    write_trailing_comments(g, comments_in(position));
    return gen_ok();
  }
  const bool guard = g.targets(D::DuckDB);
  if (guard) {
    write_function_name(g, "NULLIF");
    g.write('(');
    write_function_name(g, "GREATEST");
    g.write('(');
  }
  if (shift != 0) {
    VANTREL_TRY(write_parenthesised_if(g, position, !binds_tightly(position)));
    g.write(" + 1");
  } else {
    VANTREL_TRY(generate_subexpression(g, position));
  }
  if (guard) g.write(", 0), 0)");
  return gen_ok();
}

}  // namespace

// Whether the tree knows `e` is an array: a constructor (ARRAY[...], [...],
// ARRAY_CONSTRUCT(...), ARRAY(...)), a cast to an array type, or a column
// a schema types so. A subscript of anything else may read a map or a
// document, which counts nothing.
bool is_known_array(const Expression& wrapped) {
  const Expression& e = ast::strip_paren_annotated(wrapped);
  const auto is_array_type = [](const ast::DataType& t) {
    return t.tag() == ast::DataType::Tag::Array || t.tag() == ast::DataType::Tag::List;
  };
  switch (e.kind()) {
    case K::ArrayFunc: return true;
    case K::Cast: case K::TryCast: case K::SafeCast: return is_array_type(e.as<ast::Cast>().to);
    case K::Column: {
      const ast::DataType* type = ast::inferred_type_of(e);
      return type != nullptr && is_array_type(*type);
    }
    case K::Function: {
      const std::string& name = e.as<ast::Function>().name;
      return vantrel::ascii::iequals(name, "ARRAY_CONSTRUCT") || vantrel::ascii::iequals(name, "ARRAY");
    }
    default: return false;
  }
}

namespace {

// The 0-based index of a position read where arrays count from 1. Below 1
// there is no element (NULL), except where the source counts a negative
// index from the end (DuckDB, ClickHouse): no 0-based form has that, so a
// negative literal, or an expression that may be one, is reported.
GenStatus write_index_from_zero(Generator& g, const Expression& position, bool counts_from_end) {
  constexpr std::string_view kFromEnd = "an array index counted from the end is not supported by this dialect";
  if (const auto literal = literal_position(position)) {
    const bool below = literal->negative && literal->magnitude != 0;
    if (below && counts_from_end) {
      VANTREL_TRY(report_unsupported(g, kFromEnd));
      return generate_subexpression(g, position);
    }
    if (below || literal->huge || literal->magnitude == 0) write_keyword(g, "NULL");
    else g.write(std::to_string(literal->magnitude - 1));
    write_trailing_comments(g, comments_in(position));
    return gen_ok();
  }
  if (counts_from_end) {
    VANTREL_TRY(report_unsupported(g, kFromEnd));
    return generate_subexpression(g, position);
  }
  VANTREL_TRY(write_parenthesised_if(g, position, !binds_tightly(position)));
  g.write(" - 1");
  return gen_ok();
}

// A subscript of a known array read where arrays count from another first
// index than the target's, its index written for the target: true when
// written. From 0 to 1 only for the targets whose missing elements
// write_index_from_one knows (ClickHouse's arr[0] is a default value).
vantrel::Result<bool, SqlError> write_recounted_index(Generator& g, const ast::Subscript& s) {
  const DialectType source = g.config().source_dialect;
  if (source == g.dialect() || !is_known_array(s.this_)) return false;
  // BigQuery's OFFSET(i) and ORDINAL(i) say what they count from.
  if (source == D::BigQuery && bigquery_element_position(s.index).has_value()) return false;
  const ArraySubscripts from = query_rules(source).array_subscripts;
  const ArraySubscripts to = query_rules(g.dialect()).array_subscripts;
  const bool from_one = from == ArraySubscripts::FromOne || from == ArraySubscripts::FromOneOrEnd;
  if (from == ArraySubscripts::FromZero && targets_any(g, {D::DuckDB, D::PostgreSQL, D::Trino, D::Presto, D::Athena})) {
    VANTREL_TRY(write_index_from_one(g, ElementPosition{&s.index, true}));
    return true;
  }
  if (from_one && to == ArraySubscripts::FromZero) {
    VANTREL_TRY(write_index_from_zero(g, s.index, from == ArraySubscripts::FromOneOrEnd));
    return true;
  }
  return false;
}

}  // namespace

GenStatus generate_subscript(Generator& g, const ast::Subscript& s) {
  // PostgreSQL's grammar takes a subscript after ARRAY[...] only in
  // parentheses.
  const bool constructor = s.this_.is(K::ArrayFunc) && targets_any(g, {D::PostgreSQL, D::Materialize, D::RisingWave});
  VANTREL_TRY(write_parenthesised_if(g, s.this_,
                                     constructor || is_arrow_extract(s.this_, false) ||
                                         is_written_as_pipe_chain(g, s.this_) || is_ranked_json_arrow(g, s.this_)));
  g.write('[');
  // Arrays counted from 1 take BigQuery's positions as 1-based indexes.
  // Read from another dialect, a call of one of those names is a function
  // of the user's.
  if (g.config().source_dialect == D::BigQuery && targets_any(g, {D::DuckDB, D::PostgreSQL}))
    if (auto element = bigquery_element_position(s.index)) {
      VANTREL_TRY(write_index_from_one(g, *element));
      // The call's own comments (after its name or its parentheses) go
      // with the index that replaces it; the argument's, which come first
      // in the call's, are written already.
      std::vector<std::string> own = comments_in(s.index);
      own.erase(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(comments_in(*element->position).size()));
      write_trailing_comments(g, own);
      g.write(']');
      return gen_ok();
    }
  VANTREL_ASSIGN_OR_RETURN(const bool recounted, write_recounted_index(g, s));
  if (!recounted) VANTREL_TRY(generate_subexpression(g, s.index));
  g.write(']');
  return gen_ok();
}

GenStatus generate_array_slice(Generator& g, const ast::ArraySlice& s) {
  VANTREL_TRY(write_parenthesised_if(g, s.this_, is_arrow_extract(s.this_, true) || is_ranked_json_arrow(g, s.this_)));
  g.write('[');
  if (s.start.has_value()) VANTREL_TRY(generate_subexpression(g, *s.start));
  g.write(':');
  if (s.end.has_value()) VANTREL_TRY(generate_subexpression(g, *s.end));
  g.write(']');
  return gen_ok();
}

namespace {

// Digits, or digits parted by single dots ("1", "1.2").
bool is_tuple_index(std::string_view name) {
  bool digit_before = false;
  for (char c : name) {
    if (c >= '0' && c <= '9') {
      digit_before = true;
    } else if (c == '.' && digit_before) {
      digit_before = false;
    } else {
      return false;
    }
  }
  return digit_before;
}

}  // namespace

GenStatus generate_dot(Generator& g, const ast::DotAccess& d) {
  VANTREL_TRY(write_parenthesised_if(g, d.this_, is_ranked_json_arrow(g, d.this_)));
  const bool cast = d.this_.is(K::Cast) || d.this_.is(K::TryCast) || d.this_.is(K::SafeCast);
  g.write(g.targets(D::Snowflake) && cast ? ':' : '.');
  // ClickHouse's tuple index (t.1, t.1.2) is read from a number: it stays
  // one, never a quoted column named 1.
  if (g.targets(D::ClickHouse) && !d.field.quoted && is_tuple_index(d.field.name)) {
    g.write(d.field.name);
    write_trailing_comments(g, d.field.trailing_comments);
    return gen_ok();
  }
  return generate_identifier(g, d.field);
}

GenStatus generate_method_call(Generator& g, const ast::MethodCall& m) {
  VANTREL_TRY(generate_subexpression(g, m.this_));
  g.write('.');
  if (m.method.quoted) {
    // The name is stored text: escaped for the quote pair that encloses it.
    const char32_t open = g.config().identifier_quote;
    write_quoted_identifier(g, m.method.name, open, open == U'[' ? U']' : open);
  } else {
    g.write(m.method.name);
  }
  return write_parenthesized_list(g, m.args);
}

GenStatus generate_inner_expression(Generator& g, const ast::PseudoType& p) { return generate_subexpression(g, p.this_); }
GenStatus generate_inner_expression(Generator& g, const ast::ObjectIdentifier& o) {
  return generate_subexpression(g, o.this_);
}

}  // namespace varilex
