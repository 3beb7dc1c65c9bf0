// Writers of the kinds described in sql/ast/nodes/operators.toml that the
// generator core leaves to the node writers: aliases, CASE, the IS, EXISTS,
// BETWEEN, OVERLAPS, quantified and SIMILAR TO predicates, collections,
// structs, lambdas, safe casts, collations and the access forms.
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/data_types.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

bool is_query(const Expression& e) {
  return e.is(K::Select) || e.is(K::Union) || e.is(K::Intersect) || e.is(K::Except);
}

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

GenStatus generate_alias(Generator& g, const ast::Alias& a) {
  if (a.this_.is(K::Column)) {
    const auto& col = a.this_.as<ast::Column>();
    if (col.table.has_value()) {
      VANTREL_TRY(generate_identifier(g, *col.table));
      g.write('.');
    }
    VANTREL_TRY(generate_identifier(g, col.name));
  } else {
    VANTREL_TRY(generate_subexpression(g, a.this_));
  }
  const bool both = !a.pre_alias_comments.empty() && !a.trailing_comments.empty();
  if (both) VANTREL_TRY(write_comment_list(g, a.pre_alias_comments));
  g.write(' ');
  if (!(g.targets(D::Oracle) && is_relation(a.this_))) {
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

// ---- CASE -------------------------------------------------------------------

namespace {

// The measured width of a CASE: its pieces rendered alone, separators left out.
vantrel::Result<std::size_t, SqlError> case_width(const Generator& g, const ast::Case& c) {
  std::size_t width = 4;  // CASE
  const auto add = [&](std::size_t keyword, const Expression& e) -> GenStatus {
    VANTREL_ASSIGN_OR_RETURN(const std::size_t n, standalone_length(g, e));
    width += keyword + n;
    return gen_ok();
  };
  if (c.operand.has_value()) VANTREL_TRY(add(1, *c.operand));
  for (const auto& [when, then] : c.whens) {
    VANTREL_TRY(add(5, when));
    VANTREL_TRY(add(5, then));
  }
  if (c.else_.has_value()) VANTREL_TRY(add(5, *c.else_));
  return width + 3;  // END
}

}  // namespace

GenStatus generate_case(Generator& g, const ast::Case& c) {
  bool multi_line = false;
  if (g.config().pretty) {
    VANTREL_ASSIGN_OR_RETURN(const std::size_t width, case_width(g, c));
    multi_line = width > g.config().max_text_width;
  }
  write_keyword(g, "CASE");
  if (c.operand.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *c.operand));
  }
  {
    IndentScope indent(g, multi_line ? 1 : 0);
    const auto brk = [&] { multi_line ? write_newline(g) : g.write(' '); };
    for (const auto& [when, then] : c.whens) {
      brk();
      write_keyword(g, "WHEN ");
      VANTREL_TRY(generate_subexpression(g, when));
      brk();
      write_keyword(g, "THEN ");
      VANTREL_TRY(generate_subexpression(g, then));
    }
    if (c.else_.has_value()) {
      brk();
      write_keyword(g, "ELSE ");
      VANTREL_TRY(generate_subexpression(g, *c.else_));
    }
  }
  if (multi_line) {
    write_newline(g);
  } else {
    g.write(' ');
  }
  write_keyword(g, "END");
  write_trailing_comments(g, c.comments);
  return gen_ok();
}

// ---- IS predicates ----------------------------------------------------------

GenStatus generate_is(Generator& g, const ast::BinaryOp& op) {
  VANTREL_TRY(generate_subexpression(g, op.left));
  write_keyword(g, " IS ");
  return generate_subexpression(g, op.right);
}

GenStatus generate_is_null(Generator& g, const ast::IsNull& n) {
  const D d = g.dialect();
  const bool prefix =
      n.not_ && (d == D::Generic || d == kNoDialect || (d != D::PostgreSQL && n.postfix_form));
  if (prefix) write_keyword(g, "NOT ");
  VANTREL_TRY(generate_subexpression(g, n.this_));
  write_keyword(g, n.not_ && !prefix ? " IS NOT NULL" : " IS NULL");
  return gen_ok();
}

namespace {

GenStatus write_is_truth(Generator& g, const ast::IsTrueFalse& t, std::string_view value) {
  VANTREL_TRY(generate_subexpression(g, t.this_));
  write_keyword(g, t.not_ ? " IS NOT " : " IS ");
  write_keyword(g, value);
  return gen_ok();
}

}  // namespace

GenStatus generate_is_true(Generator& g, const ast::IsTrueFalse& t) { return write_is_truth(g, t, "TRUE"); }
GenStatus generate_is_false(Generator& g, const ast::IsTrueFalse& t) { return write_is_truth(g, t, "FALSE"); }

GenStatus generate_is_json(Generator& g, const ast::IsJson& j) {
  VANTREL_TRY(generate_subexpression(g, j.this_));
  write_keyword(g, j.negated ? " IS NOT JSON" : " IS JSON");
  if (j.json_type.has_value()) {
    g.write(' ');
    write_keyword(g, *j.json_type);
  }
  if (j.unique_keys.has_value()) {
    switch (*j.unique_keys) {
      case ast::JsonUniqueKeys::With: write_keyword(g, " WITH UNIQUE KEYS"); break;
      case ast::JsonUniqueKeys::Without: write_keyword(g, " WITHOUT UNIQUE KEYS"); break;
      case ast::JsonUniqueKeys::Shorthand: write_keyword(g, " UNIQUE KEYS"); break;
    }
  }
  return gen_ok();
}

// ---- EXISTS, BETWEEN, OVERLAPS ------------------------------------------------

GenStatus generate_exists(Generator& g, const ast::Exists& e) {
  if (e.not_) write_keyword(g, "NOT ");
  write_keyword(g, "EXISTS");
  g.write('(');
  if (is_query(e.this_) && g.config().pretty) {
    {
      IndentScope indent(g);
      write_newline(g);
      VANTREL_TRY(generate_subexpression(g, e.this_));
    }
    write_newline(g);
  } else {
    VANTREL_TRY(generate_subexpression(g, e.this_));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_between(Generator& g, const ast::Between& b) {
  const bool prefix = b.not_ && (g.targets(D::Generic) || g.targets(kNoDialect));
  if (prefix) write_keyword(g, "NOT ");
  VANTREL_TRY(generate_subexpression(g, b.this_));
  if (b.not_ && !prefix) write_keyword(g, " NOT");
  write_keyword(g, " BETWEEN");
  if (b.symmetric.has_value()) g.write(*b.symmetric ? " SYMMETRIC" : " ASYMMETRIC");
  g.write(' ');
  VANTREL_TRY(generate_subexpression(g, b.low));
  write_keyword(g, " AND ");
  return generate_subexpression(g, b.high);
}

GenStatus generate_overlaps(Generator& g, const ast::OverlapsExpr& o) {
  if (o.this_.has_value() && o.expression.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *o.this_));
    write_keyword(g, " OVERLAPS ");
    return generate_subexpression(g, *o.expression);
  }
  if (!(o.left_start.has_value() && o.left_end.has_value() && o.right_start.has_value() && o.right_end.has_value())) {
    // Neither two periods nor two (start, end) pairs: nothing readable.
    return report_unsupported(g, "OVERLAPS needs two periods or two (start, end) pairs");
  }
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, *o.left_start));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, *o.left_end));
  g.write(')');
  write_keyword(g, " OVERLAPS ");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, *o.right_start));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, *o.right_end));
  g.write(')');
  return gen_ok();
}

// ---- quantified comparisons, SIMILAR TO, MEMBER OF ----------------------------

namespace {

GenStatus write_quantified(Generator& g, std::string_view keyword, const ast::QuantifiedExpr& q) {
  VANTREL_TRY(generate_subexpression(g, q.this_));
  g.write(' ');
  if (q.op.has_value()) {
    // In the order of ast::QuantifiedComparison.
    static constexpr const char* kSymbols[] = {"=", "<>", "<", "<=", ">", ">="};
    g.write(kSymbols[static_cast<std::size_t>(*q.op)]);
    g.write(' ');
  }
  write_keyword(g, keyword);
  const Expression& sub = q.subquery;
  if (is_query(sub)) {
    if (g.targets(D::ClickHouse) && !g.config().quantified_operand_spacing) g.write(' ');
    g.write('(');
    if (g.config().pretty) {
      {
        IndentScope indent(g);
        write_newline(g);
        VANTREL_TRY(generate_subexpression(g, sub));
      }
      write_newline(g);
    } else {
      VANTREL_TRY(generate_subexpression(g, sub));
    }
    g.write(')');
    return gen_ok();
  }
  if (sub.is(K::Subquery)) {
    g.write(' ');
    return generate_subexpression(g, sub);
  }
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, sub));
  g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus generate_any(Generator& g, const ast::QuantifiedExpr& q) { return write_quantified(g, "ANY", q); }
GenStatus generate_all(Generator& g, const ast::QuantifiedExpr& q) { return write_quantified(g, "ALL", q); }

GenStatus generate_similar_to(Generator& g, const ast::SimilarToExpr& s) {
  VANTREL_TRY(generate_subexpression(g, s.this_));
  if (s.not_) write_keyword(g, " NOT");
  write_keyword(g, " SIMILAR TO ");
  VANTREL_TRY(generate_subexpression(g, s.pattern));
  if (s.escape.has_value()) {
    write_keyword(g, " ESCAPE ");
    VANTREL_TRY(generate_subexpression(g, *s.escape));
  }
  return gen_ok();
}

GenStatus generate_member_of(Generator& g, const ast::BinaryOp& op) {
  VANTREL_TRY(generate_subexpression(g, op.left));
  write_keyword(g, " MEMBER OF");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, op.right));
  g.write(')');
  return gen_ok();
}

// ---- safe casts and collations ------------------------------------------------

GenStatus generate_safe_cast(Generator& g, const ast::Cast& c) {
  write_keyword(g, "SAFE_CAST");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, c.this_));
  write_keyword(g, " AS ");
  VANTREL_TRY(generate_data_type(g, c.to));
  if (c.format.has_value()) {
    write_keyword(g, " FORMAT ");
    VANTREL_TRY(generate_subexpression(g, *c.format));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_collation(Generator& g, const ast::CollationExpr& c) {
  VANTREL_TRY(generate_subexpression(g, c.this_));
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
  return gen_ok();
}

// ---- collections --------------------------------------------------------------

GenStatus generate_array(Generator& g, const ast::Array& a) {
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
    g.write('(');
    VANTREL_TRY(generate_list(g, items));
    g.write(')');
    return gen_ok();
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

GenStatus generate_lambda(Generator& g, const ast::LambdaExpr& l) {
  const auto parameters = [&g](const std::vector<ast::Identifier>& ids) -> GenStatus {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_identifier(g, ids[i]));
    }
    return gen_ok();
  };
  if (l.colon) {
    write_keyword(g, "LAMBDA");
    g.write(' ');
    VANTREL_TRY(parameters(l.parameters));
    g.write(" : ");
  } else if (l.parameters.size() == 1) {
    VANTREL_TRY(generate_identifier(g, l.parameters[0]));
    g.write(" -> ");
  } else {
    g.write('(');
    VANTREL_TRY(parameters(l.parameters));
    g.write(") -> ");
  }
  if (g.targets(D::ClickHouse) && l.body.is(K::Lambda)) {
    const auto& inner = l.body.as<ast::LambdaExpr>();
    if (inner.colon) return generate_subexpression(g, l.body);
    // ClickHouse reads a bare parameter after "->" as a value: the inner
    // parameters stand in parentheses.
    g.write('(');
    VANTREL_TRY(parameters(inner.parameters));
    g.write(") -> ");
    return generate_subexpression(g, inner.body);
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

GenStatus write_parenthesised_if(Generator& g, const Expression& e, bool parens) {
  if (parens) g.write('(');
  VANTREL_TRY(generate_subexpression(g, e));
  if (parens) g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus generate_subscript(Generator& g, const ast::Subscript& s) {
  VANTREL_TRY(write_parenthesised_if(g, s.this_, is_arrow_extract(s.this_, false)));
  g.write('[');
  VANTREL_TRY(generate_subexpression(g, s.index));
  g.write(']');
  return gen_ok();
}

GenStatus generate_array_slice(Generator& g, const ast::ArraySlice& s) {
  VANTREL_TRY(write_parenthesised_if(g, s.this_, is_arrow_extract(s.this_, true)));
  g.write('[');
  if (s.start.has_value()) VANTREL_TRY(generate_subexpression(g, *s.start));
  g.write(':');
  if (s.end.has_value()) VANTREL_TRY(generate_subexpression(g, *s.end));
  g.write(']');
  return gen_ok();
}

GenStatus generate_dot(Generator& g, const ast::DotAccess& d) {
  VANTREL_TRY(generate_subexpression(g, d.this_));
  const bool cast = d.this_.is(K::Cast) || d.this_.is(K::TryCast) || d.this_.is(K::SafeCast);
  g.write(g.targets(D::Snowflake) && cast ? ':' : '.');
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
  g.write('(');
  VANTREL_TRY(generate_list(g, m.args));
  g.write(')');
  return gen_ok();
}

GenStatus generate_inner_expression(Generator& g, const ast::PseudoType& p) { return generate_subexpression(g, p.this_); }
GenStatus generate_inner_expression(Generator& g, const ast::ObjectIdentifier& o) {
  return generate_subexpression(g, o.this_);
}

}  // namespace varilex
