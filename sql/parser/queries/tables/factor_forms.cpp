// Table factor forms with a grammar of their own: parenthesised factors,
// table functions and UNNEST, LATERAL factors and stage references.
#include <algorithm>

#include "sql/parser/calls/special/special_calls.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/tables/tables.h"
#include "sql/parser/queries/tables/tables_internal.h"
#include "sql/parser/queries/query_readers.h"
#include "sql/parser/core/statements.h"

#include "sql/ast/generated/fields.h"
#include "sql/ast/builders.h"
#include "sql/ast/records.h"

namespace varilex::queries {

using namespace tables_detail;

namespace {

Expression paren_of(Expression inner) {
  ast::Paren pr;
  pr.this_ = std::move(inner);
  return Expression::make(K::Paren, std::move(pr));
}

[[gnu::noinline]] ParseResult<Expression> close_parenthesized_query(Parser& p, Expression&& stmt);

// "(" statement ")", cursor after "(".
ParseResult<Expression> parenthesized_query(Parser& p) {
  ParseResult<Expression> stmt = parse_statement(p);
  if (!stmt.ok()) return stmt;
  return close_parenthesized_query(p, std::move(stmt).value());
}

// The ")" after the statement. A set operation after it is the enclosing
// query's, as every engine reads FROM (SELECT 2) EXCEPT SELECT 1; inside a
// second pair of parentheses the double-parenthesis form reads it.
ParseResult<Expression> close_parenthesized_query(Parser& p, Expression&& stmt) {
  VANTREL_TRY(expect_kind(p, T::RParen));
  return subquery_of(std::move(stmt), previous_token_trailing_comments(p).copy());
}

// A query in parentheses followed by set operations inside a second pair,
// ((SELECT 1) UNION (SELECT 2)): one subquery of the whole operation, the
// first query its bare left operand, the comments after that query's ")"
// the whole one's.
ParseResult<Expression> parenthesized_set_operation(Parser& p, Expression first) {
  std::vector<std::string> comments = first.as<ast::Subquery>().trailing_comments.take();
  VANTREL_ASSIGN_OR_RETURN(Expression operation, parse_set_operations(p, std::move(first)));
  return subquery_of(std::move(operation), std::move(comments));
}

// A parenthesised query as it comes from the query form: no alias, no
// column names, no clauses of its own.
bool bare_query_factor(const Expression& r) {
  if (!r.is(K::Subquery)) return false;
  const auto& s = r.as<ast::Subquery>();
  return !s.alias.has_value() && s.column_aliases.empty() && !s.order_by && !s.limit && !s.offset && !s.fetch &&
         !s.modifiers_inside;
}

[[gnu::noinline]] ParseResult<Expression> parenthesized_values(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression values, parse_values_list(p, true));
  VANTREL_TRY(expect_kind(p, T::RParen));
  ast::Subquery s;
  s.trailing_comments = previous_token_trailing_comments(p);
  if (values.is(K::Values)) {
    auto& v = values.as<ast::Values>();
    s.alias = std::move(v.alias);
    v.alias.reset();
    s.column_aliases = std::move(v.column_aliases);
    v.column_aliases.clear();
  }
  s.this_ = std::move(values);
  return Expression::make(K::Subquery, std::move(s));
}

// ( reference [joins] [LATERAL VIEW ...] ), cursor after "(".
[[gnu::noinline]] ParseResult<Expression> nested_reference(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression ref, parse_table_reference(p));
  VANTREL_ASSIGN_OR_RETURN(auto joins, parse_joins(p));
  VANTREL_ASSIGN_OR_RETURN(auto views, parse_lateral_views(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (joins.empty() && views.empty()) return paren_of(std::move(ref));
  ast::JoinedTable jt;
  jt.left = std::move(ref);
  jt.joins = std::move(joins);
  jt.lateral_views = std::move(views);
  return Expression::make(K::JoinedTable, std::move(jt));
}

bool sided_set_operation_at(const Parser& p) {
  if (!p.is(DialectType::BigQuery)) return false;
  std::size_t i = 0;
  if (p.check(T::Full) || p.check(T::Left) || p.check(T::Right)) {
    i = 1;
    const Token* n = p.peek(1);
    if (n && (n->token_type == T::Outer || n->token_type == T::Inner)) i = 2;
  } else if (p.check(T::Inner) || p.check(T::Outer)) {
    i = 1;
  } else {
    return false;
  }
  const Token* s = p.peek(i);
  return s && (s->token_type == T::Union || s->token_type == T::Intersect || s->token_type == T::Except);
}

// (( ... ) ...): an inner reference with its own alias, set operations,
// joins and ORDER BY / LIMIT / OFFSET; cursor after the outer "(".
[[gnu::noinline]] ParseResult<Expression> double_parenthesized(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression r, parse_table_reference(p));
  std::optional<std::string> alias;
  if (p.check(T::Identifier) || p.check(T::QuotedIdentifier) || p.check(T::Var)) {
    VANTREL_ASSIGN_OR_RETURN(alias, expect_identifier_token(p));
  } else if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(alias, expect_identifier_token(p));
  }
  if (alias) {
    if (r.is(K::Subquery))
      r.as<ast::Subquery>().alias = bare_identifier(std::move(*alias));
    else
      r = plain_alias(std::move(r), bare_identifier(std::move(*alias)));
  }
  if (p.is(DialectType::ClickHouse) && p.check(T::Comma)) {
    ast::Tuple tup;
    tup.expressions.push_back(std::move(r));
    while (p.eat(T::Comma)) {
      if (p.check(T::RParen)) break;
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      tup.expressions.push_back(std::move(e));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    return Expression::make(K::Tuple, std::move(tup));
  }
  if (sided_set_operation_at(p) || p.check(T::Union) || p.check(T::Intersect) || p.check(T::Except)) {
    if (bare_query_factor(r)) {
      VANTREL_ASSIGN_OR_RETURN(r, parenthesized_set_operation(p, std::move(r)));
    } else {
      VANTREL_ASSIGN_OR_RETURN(r, parse_set_operations(p, std::move(r)));
    }
  } else {
    // Every join form the join reader knows may follow the inner pair, as
    // after a bare name: ((a NATURAL JOIN b) NATURAL JOIN c).
    VANTREL_ASSIGN_OR_RETURN(auto joins, parse_joins(p));
    VANTREL_ASSIGN_OR_RETURN(auto views, parse_lateral_views(p));
    if (!joins.empty() || !views.empty()) {
      ast::JoinedTable jt;
      jt.left = std::move(r);
      jt.joins = std::move(joins);
      jt.lateral_views = std::move(views);
      r = Expression::make(K::JoinedTable, std::move(jt));
    }
  }
  ast::Subquery mods;
  VANTREL_ASSIGN_OR_RETURN(const bool limited, read_subquery_row_limits(p, mods));
  if (limited) {
    mods.this_ = std::move(r);
    mods.modifiers_inside = true;
    r = Expression::make(K::Subquery, std::move(mods));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (r.is(K::Subquery)) {
    auto& s = r.as<ast::Subquery>();
    if (s.order_by || s.limit || s.offset || s.fetch || is_set_operation(s.this_)) {
      // The pair left out: its comments follow those inside it, in order.
      if (previous_token_has_comments(p)) {
        const CommentList& closing = previous_token_trailing_comments(p);
        s.trailing_comments.insert(s.trailing_comments.end(), closing.begin(), closing.end());
      }
      return r;
    }
  }
  return paren_of(std::move(r));
}

// The arguments of a table function after "(", through ")".
ParseResult<std::vector<Expression>> call_arguments(Parser& p) {
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_table_function_arguments(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return args;
}

// WITH ORDINALITY or WITH OFFSET after UNNEST (its name token `from`); the
// BigQuery offset alias.
ParseResult<Expression> finish_unnest(Parser& p, std::size_t from, std::vector<Expression> args) {
  ast::UnnestFunc u;
  if (p.check(T::With) && p.check_next(T::Ordinality)) {
    p.cursor += 2;
    u.with_ordinality = true;
  } else if (match_words(p, {Word::With, Word::Offset})) {
    u.with_ordinality = true;
  }
  if (u.with_ordinality && p.is(DialectType::BigQuery)) {
    VANTREL_ASSIGN_OR_RETURN(u.offset_alias, read_offset_alias(p));
  }
  if (args.empty()) return vantrel::make_err(make_parse_error(p, "Expected expression in UNNEST"));
  u.this_ = std::move(args.front());
  for (std::size_t i = 1; i < args.size(); ++i) u.expressions.push_back(std::move(args[i]));
  // After the name, "(", the commas and the words no reader keeps them.
  keep_unnest_comments(p, from, u, {});
  return Expression::make(K::Unnest, std::move(u));
}

// Up to three dotted parts after f(...): a table named through the call.
ParseResult<Expression> function_named_table(Parser& p, Expression call) {
  std::vector<ast::Identifier> parts;
  while (parts.size() < 3 && p.check(T::Dot)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier part, parse_table_name_part(p));
    parts.push_back(std::move(part));
  }
  ast::TableRef ref;
  ref.identifier_func = std::move(call);
  if (parts.size() == 3) {
    ref.catalog = std::move(parts[0]);
    ref.schema = std::move(parts[1]);
  } else if (parts.size() == 2) {
    ref.schema = std::move(parts[0]);
  }
  ref.name = std::move(parts.back());
  ref.trailing_comments = previous_token_trailing_comments(p);
  return Expression::make(K::Table, std::move(ref));
}

// Anything else in parentheses: a statement.
[[gnu::noinline]] ParseResult<Expression> parenthesized_statement(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression stmt, parse_statement(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return subquery_of(std::move(stmt), previous_token_trailing_comments(p).copy());
}

// The parenthesized factor, cursor on "(".
ParseResult<Expression> read_parenthesized_factor(Parser& p) {
  ++p.cursor;
  const Token* n = p.current();
  if (!n) return unexpected_end_err(p);
  switch (n->token_type) {
    case T::Describe: case T::From: case T::Merge: case T::Pivot: case T::Select: case T::Unpivot: case T::With:
      return parenthesized_query(p);
    case T::Values:
      return parenthesized_values(p);
    case T::Identifier: case T::QuotedIdentifier:
      return nested_reference(p);
    case T::Var:
      if (p.is(DialectType::ClickHouse) && check_plain_word_at(p, 0, Word::Explain)) {
        // ClickHouse's EXPLAIN in FROM is kept as its text up to the ")"
        // that closes it, not to the end of the statement.
        Expression text = token_range_text(p);
        return close_parenthesized_query(p, std::move(text));
      }
      if (check_plain_word_at(p, 0, Word::Explain) || check_plain_word_at(p, 0, Word::Summarize)) return parenthesized_query(p);
      return nested_reference(p);
    case T::LParen:
      return double_parenthesized(p);
    default:
      break;
  }
  if (token_can_be_alias(p) || token_can_be_identifier(p)) return nested_reference(p);
  return parenthesized_statement(p);
}

}  // namespace

namespace tables_detail {

ParseResult<Expression> parse_parenthesized_factor(Parser& p) {
  const std::size_t open = p.cursor;
  ParseResult<Expression> r = read_parenthesized_factor(p);
  // After "(" and the words inside that no reader took (a set operation's
  // or a nested reference's parentheses): the source keeps them, where it
  // has a place for them.
  if (r.ok() && p.tokens.comment_entry_count() != 0) [[unlikely]] {
    if (vantrel::CommentList* held = ast_detail::field_trailing_comments(r.value().kind(), r.value().payload())) {
      std::vector<std::string> untaken;
      append_untaken_comments(p, open, p.cursor, untaken);
      held->insert(held->begin(), untaken.begin(), untaken.end());
    }
  }
  return r;
}

ParseResult<Expression> parse_table_function(Parser& p, const ast::Identifier& name) {
  ++p.cursor;
  const std::string upper = ascii_upper(name.name);
  if (!name.quoted) {
    if ((upper == "VIEW" || upper == "MERGE") && (p.check(T::Select) || p.check(T::With))) {
      VANTREL_ASSIGN_OR_RETURN(Expression stmt, parse_statement(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      ast::Function f;
      f.name = name.name;
      f.args.push_back(std::move(stmt));
      f.trailing_comments = previous_token_trailing_comments(p);
      return Expression::make(K::Function, std::move(f));
    }
    if (upper == "XMLTABLE") return parse_xmltable_call(p, true);
    if (upper == "OPENJSON") {
      VANTREL_ASSIGN_OR_RETURN(Expression o, parse_openjson_with_clause(p));
      // The body stops before a token it cannot place; it must have closed.
      if (previous_token(p).token_type != T::RParen) VANTREL_TRY(expect_kind(p, T::RParen));
      return o;
    }
    if (upper == "JSON_TABLE") return parse_json_family(p, name.name, upper, upper);
    if (upper == "SEMANTIC_VIEW") {
      VANTREL_ASSIGN_OR_RETURN(Expression v, parse_semantic_view(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      return v;
    }
    if (upper == "UNNEST") {
      const std::size_t from = p.cursor - 2;
      VANTREL_ASSIGN_OR_RETURN(auto args, call_arguments(p));
      return finish_unnest(p, from, std::move(args));
    }
  }
  VANTREL_ASSIGN_OR_RETURN(Expression call, parse_function_by_name(p, name.name, upper, name.quoted));
  if (p.check(T::With) && p.check_next(T::Ordinality)) {
    if (!call.is(K::Function))
      return vantrel::make_err(unsupported_syntax_error(p, "WITH ORDINALITY after " + upper + "(...)"));
    p.cursor += 2;
    call.as<ast::Function>().name += " WITH ORDINALITY";
  }
  if (!p.check(T::Dot)) return call;
  return function_named_table(p, std::move(call));
}

ParseResult<Expression> parse_qualified_table_function(Parser& p, std::vector<ast::Identifier> parts) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(auto args, call_arguments(p));
  const bool any_quoted = std::any_of(parts.begin(), parts.end(), [](const ast::Identifier& id) { return id.quoted; });
  if (any_quoted) {
    // Each part keeps its own quoting: joined into one text, "s"."my tf"
    // would be written s.my tf. The schema is a name, not a column read.
    ast::MethodCall m;
    m.method = std::move(parts.back());
    parts.pop_back();
    m.this_ = identifier_node(std::move(parts.front()));
    if (parts.size() == 2) {
      ast::DotAccess schema;
      schema.this_ = std::move(m.this_);
      schema.field = std::move(parts.back());
      m.this_ = Expression::make(K::Dot, std::move(schema));
    }
    m.args = std::move(args);
    return Expression::make(K::MethodCall, std::move(m));
  }
  std::string name;
  for (const ast::Identifier& part : parts) {
    if (!name.empty()) name += '.';
    name += part.name;
  }
  ast::Function f;
  f.name = std::move(name);
  f.args = std::move(args);
  f.trailing_comments = previous_token_trailing_comments(p);
  return Expression::make(K::Function, std::move(f));
}

ParseResult<Expression> parse_lateral_factor(Parser& p) {
  ++p.cursor;
  if (p.check(T::LParen)) {
    ++p.cursor;
    Expression inner;
    if (p.check(T::From) || p.check(T::Select) || p.check(T::With)) {
      VANTREL_ASSIGN_OR_RETURN(inner, parse_statement(p));
    } else {
      VANTREL_ASSIGN_OR_RETURN(inner, parse_table_reference(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::Subquery s;
    s.this_ = std::move(inner);
    s.lateral = true;
    return Expression::make(K::Subquery, std::move(s));
  }
  const std::size_t name_at = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
  const std::string upper = ascii_upper(name.name);
  // LATERAL schema.f(...) and catalog.schema.f(...).
  std::vector<ast::Identifier> parts;
  while (parts.size() < 3 && p.check(T::Dot)) {
    ++p.cursor;
    if (parts.empty()) parts.push_back(name);
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier part, parse_identifier(p));
    parts.push_back(std::move(part));
  }
  if (parts.empty()) VANTREL_TRY(expect_kind(p, T::LParen));
  ast::Lateral lat;
  Expression call;
  if (!parts.empty()) {
    if (!p.check(T::LParen)) VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(call, parse_qualified_table_function(p, std::move(parts)));
  } else if (upper == "UNNEST") {
    VANTREL_ASSIGN_OR_RETURN(auto args, call_arguments(p));
    if (args.empty()) return vantrel::make_err(make_parse_error(p, "Expected expression in UNNEST"));
    ast::UnnestFunc u;
    u.this_ = std::move(args.front());
    for (std::size_t i = 1; i < args.size(); ++i) u.expressions.push_back(std::move(args[i]));
    call = Expression::make(K::Unnest, std::move(u));
  } else {
    VANTREL_ASSIGN_OR_RETURN(call, parse_function_by_name(p, name.name, upper, name.quoted));
  }
  if (p.check(T::With)) {
    const std::size_t with_at = p.cursor;
    ++p.cursor;
    bool ordinal = false;
    if (p.eat(T::Ordinality)) {
      ordinal = true;
    } else if (p.eat(T::Offset) || match_plain_word(p, Word::Offset)) {
      ordinal = true;
      if (p.is(DialectType::BigQuery)) {
        VANTREL_ASSIGN_OR_RETURN(std::optional<ast::Identifier> offset_alias, read_offset_alias(p));
        if (offset_alias) {
          if (!call.is(K::Unnest))
            return vantrel::make_err(unsupported_syntax_error(p, "WITH OFFSET alias on a LATERAL call other than UNNEST"));
          call.as<ast::UnnestFunc>().offset_alias = std::move(offset_alias);
        }
      }
    } else {
      p.cursor = with_at;
    }
    if (ordinal) {
      lat.ordinality = Expression::make(K::Boolean, ast::BooleanLiteral{true});
      if (call.is(K::Unnest)) call.as<ast::UnnestFunc>().with_ordinality = true;
    }
  }

  // AS and column definitions without a name (f(x) AS (p INT)) define the
  // record the call returns, the source named after the call: held as ROWS
  // FROM holds a call's definitions, which is what the form means.
  if (!lat.ordinality && call.is(K::Function) && p.check(T::As) && p.check_next(T::LParen)) {
    const std::size_t as_at = p.cursor;
    p.cursor += 2;
    if (looks_like_column_definition(p)) {
      ast::TableAlias defs;
      VANTREL_TRY(parse_alias_column_definitions(p, defs));
      ast::Tuple tup;
      tup.expressions.push_back(std::move(call));
      tup.expressions.push_back(Expression::make(K::TableAlias, std::move(defs)));
      ast::RowsFrom rf;
      rf.lateral = true;
      rf.expressions.push_back(Expression::make(K::Tuple, std::move(tup)));
      return Expression::make(K::RowsFrom, std::move(rf));
    }
    p.cursor = as_at;
  }
  std::optional<ast::Identifier> alias;
  if (p.check(T::Identifier) || p.check(T::Var)) {
    VANTREL_ASSIGN_OR_RETURN(alias, parse_identifier(p));
  } else if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(alias, parse_identifier(p));
  }
  if (alias) {
    // A column definition list (AS r(a INT, b TEXT)) is held as it is after
    // a call without LATERAL: the call, then its alias with the definitions.
    if (p.check(T::LParen) && p.cursor + 1 < p.tokens.size()) {
      const std::size_t open_at = p.cursor;
      ++p.cursor;
      if (looks_like_column_definition(p)) {
        ast::TableAlias ta;
        VANTREL_TRY(parse_alias_column_definitions(p, ta));
        ta.this_ = identifier_node(std::move(*alias));
        if (call.is(K::Unnest)) keep_unnest_comments(p, name_at - 1, call.as<ast::UnnestFunc>(), {});
        lat.this_ = std::move(call);
        ast::Tuple tup;
        tup.expressions.push_back(Expression::make(K::Lateral, std::move(lat)));
        tup.expressions.push_back(Expression::make(K::TableAlias, std::move(ta)));
        return Expression::make(K::Tuple, std::move(tup));
      }
      p.cursor = open_at;
    }
    lat.alias = alias->name;
    lat.alias_quoted = alias->quoted;
    if (p.eat(T::LParen)) {
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(ast::Identifier column, expect_name_or_keyword(p));
        lat.column_aliases.push_back(std::move(column.name));
        lat.column_aliases_quoted.push_back(column.quoted);
        if (!p.eat(T::Comma)) break;
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
    }
  }
  // The Lateral node keeps no comments: an UNNEST keeps those after LATERAL,
  // its words and its alias.
  if (call.is(K::Unnest)) keep_unnest_comments(p, name_at - 1, call.as<ast::UnnestFunc>(), {});
  lat.this_ = std::move(call);
  return Expression::make(K::Lateral, std::move(lat));
}

}  // namespace tables_detail

}  // namespace varilex::queries
