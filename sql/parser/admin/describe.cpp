// DESCRIBE, DESC and EXPLAIN: an object or a query described, with the
// modifiers, the object kind and the trailing parts some dialects allow; and
// DuckDB SUMMARIZE [TABLE] of a table or a query.
#include "sql/ast/builders.h"
#include "sql/ast/wrappers.h"
#include "sql/support/ascii.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_storage_properties.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

bool explain_options_dialect(const Parser& p) {
  return p.is(DialectType::PostgreSQL) || p.is(DialectType::Materialize) || p.is(DialectType::RisingWave) ||
         p.is(DialectType::CockroachDB);
}

// EXPLAIN (option [value], ...): whether ANALYZE is on, or nothing when an
// option the node cannot hold (VERBOSE, FORMAT ...) was written.
ParseResult<std::optional<bool>> parse_explain_options(Parser& p) {
  using Out = std::optional<bool>;
  ++p.cursor;  // (
  bool analyze = false;
  bool other = false;
  while (!p.at_end() && !p.check(T::RParen) && !p.check(T::Eof)) {
    // Read as text: the comments among the options stay untaken, for the
    // target to keep.
    VANTREL_ASSIGN_OR_RETURN(std::string name, advance_token_text(p));
    std::optional<std::string> value;
    if (!p.check(T::RParen) && !p.check(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(std::string v, advance_token_text(p));
      value = ascii_upper(v);
    }
    if (ascii_upper(name) == "ANALYZE")
      analyze = !value || *value == "1" || *value == "ON" || *value == "TRUE";
    else
      other = true;
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (other) return Out{};
  return Out{analyze};
}

// A query starts after the run of "(" at the cursor (at most 100 looked at).
bool parenthesised_query(const Parser& p) {
  for (std::size_t i = 0; i < 100; ++i) {
    const Token* t = p.peek(i);
    if (!t) return false;
    if (t->token_type == T::LParen) continue;
    return t->token_type == T::Select || t->token_type == T::With;
  }
  return false;
}

std::optional<std::string> parse_describe_kind(Parser& p) {
  if (match_plain_word(p, Word::Semantic)) return p.eat(T::View) ? "SEMANTIC VIEW" : "SEMANTIC";
  if (p.eat(T::Table)) return "TABLE";
  if (p.eat(T::Function)) return "FUNCTION";
  if (p.eat(T::Input)) return "INPUT";
  if (p.eat(T::Output)) return "OUTPUT";
  if (p.eat(T::Procedure)) return "PROCEDURE";
  if (p.eat(T::View)) return "VIEW";
  // DATABASE and SCHEMA are keyword tokens in some dialects, plain words in
  // others.
  if (p.eat(T::Database) || match_plain_word(p, Word::Database)) return "DATABASE";
  if (p.eat(T::Schema) || match_plain_word(p, Word::Schema)) return "SCHEMA";
  return std::nullopt;
}

// (type, ...) after a FUNCTION or PROCEDURE name: each parameter's tokens
// joined by one blank, upper case (quoted names as written).
ParseResult<std::vector<std::string>> parse_parameter_types(Parser& p) {
  ++p.cursor;  // (
  std::vector<std::string> params;
  if (!p.check(T::RParen)) {
    while (true) {
      std::string text;
      int depth = 0;
      while (!p.at_end()) {
        const Token& t = p.tokens[p.cursor];
        if (t.token_type == T::Eof || (depth == 0 && (t.token_type == T::RParen || t.token_type == T::Comma))) break;
        if (t.token_type == T::LParen) ++depth;
        if (t.token_type == T::RParen) --depth;
        if (!text.empty()) text += ' ';
        text += t.token_type == T::QuotedIdentifier ? token_sql_text(p, t) : ascii_upper(token_text(p, t));
        ++p.cursor;
      }
      params.push_back(std::move(text));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return params;
}

ParseResult<Expression> parse_partition_items(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  ast::Partition part;
  if (!p.eat(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression item, parse_comparison(p));
      VANTREL_ASSIGN_OR_RETURN(item, parse_and_rest(p, std::move(item)));
      part.expressions.push_back(std::move(item));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  return Expression::make(K::Partition, std::move(part));
}

// The comments on the lines before the name at the cursor, which the name's
// reader does not keep, added to `out` unless a reader took them.
void append_name_leading_comments(const Parser& p, std::vector<std::string>& out) {
  if (p.at_end() || p.tokens[p.cursor].comment_entry == 0) return;
  const Token& t = p.tokens[p.cursor];
  if (parser_detail::leading_taken_before(p, t)) return;
  const CommentList& before = token_comments(p, t);
  out.insert(out.end(), before.vec().begin(), before.vec().end());
}

bool property_key(const Parser& p) {
  const Token* t = p.current();
  if (!t || t->token_type == T::Eof || t->token_type == T::Semicolon) return false;
  return t->token_type == T::Type || t->token_type == T::Var || token_can_be_identifier(p);
}

// Spark's EXPLAIN CODEGEN and EXPLAIN COST.
bool spark_plan_mode(const Parser& p) {
  if (!p.is(DialectType::Spark) && !p.is(DialectType::Databricks)) return false;
  const Token* t = p.current();
  if (!t || t->token_type != T::Var) return false;
  const std::string word = ascii_upper(token_text(p, *t));
  return word == "CODEGEN" || word == "COST";
}

}  // namespace

ParseResult<Expression> parse_describe(Parser& p) {
  const std::size_t start = p.cursor;
  const bool explain = check_plain_word(p, Word::Explain);
  if (!explain && !p.check(T::Desc) && !p.check(T::Describe))
    return vantrel::make_err(make_parse_error(p, "Expected DESCRIBE, DESC, or EXPLAIN"));
  ast::Describe d;
  d.leading_comments = token_comments(p, p.tokens[p.cursor]);
  ++p.cursor;
  if (explain && p.is(DialectType::Oracle) && check_plain_word(p, Word::Plan)) {
    // EXPLAIN PLAN FOR statement; SET STATEMENT_ID and INTO name where the
    // plan is stored, which the node has no place for: kept as written.
    ++p.cursor;
    if (!p.eat(T::For)) {
      if (p.check(T::Set) || p.check(T::Into)) return make_raw_command(p, start);
      VANTREL_TRY(expect_kind(p, T::For));
    }
    VANTREL_ASSIGN_OR_RETURN(d.target, parse_statement(p));
    d.explain = true;
    return Expression::make(K::Describe, std::move(d));
  }
  // Oracle explains only into its plan table; it has no EXPLAIN ANALYZE.
  if (explain && p.is(DialectType::Oracle) && check_plain_word(p, Word::Analyze))
    return vantrel::make_err(unsupported_syntax_error(p, "EXPLAIN ANALYZE in Oracle"));
  if (explain && p.is(DialectType::SQLite) && match_words(p, {Word::Query, Word::Plan})) {
    // The plan SQLite shows the other dialects' EXPLAIN also shows; its
    // plain EXPLAIN lists the program it runs.
    d.style = "QUERY PLAN";
  }
  bool analyze = false;
  if (explain && explain_options_dialect(p) && p.check(T::LParen)) {
    const Token* n = p.peek(1);
    const bool query = n && (n->token_type == T::Select || n->token_type == T::Values || n->token_type == T::With ||
                             n->token_type == T::LParen || n->token_type == T::Table);
    if (!query) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<bool> on, parse_explain_options(p));
      // VERBOSE, FORMAT and the like change what is shown: kept as written.
      if (!on) return make_raw_command(p, start);
      analyze = *on;
    }
  }
  if (d.style) {
    // QUERY PLAN takes no other modifier.
  } else if (match_plain_word(p, Word::Extended)) {
    d.extended = true;
  } else if (match_plain_word(p, Word::Formatted)) {
    d.formatted = true;
  } else if (match_plain_word(p, Word::Analyze)) {
    d.style = "ANALYZE";
  } else if (check_plain_word(p, Word::History) && !next_is(p, 1, T::Dot)) {
    ++p.cursor;
    d.style = "HISTORY";
  } else if (check_plain_word(p, Word::Detail) && !next_is(p, 1, T::Dot)) {
    ++p.cursor;
    d.style = "DETAIL";
  }
  if (!d.style && analyze) d.style = "ANALYZE";
  // EXPLAIN [ANALYZE] VERBOSE, and Spark's CODEGEN and COST modes, change
  // what the plan shows and have no field: kept as written.
  if (explain && (check_plain_word(p, Word::Verbose) || spark_plan_mode(p))) return make_raw_command(p, start);
  // MySQL's EXPLAIN FORMAT = JSON | TREE chooses how the plan is shown: kept
  // as written too.
  if (explain && (p.check(T::Format) || check_plain_word(p, Word::Format)) && next_is(p, 1, T::Eq))
    return make_raw_command(p, start);
  d.kind = parse_describe_kind(p);
  // Spark and Hive: DESCRIBE DATABASE | SCHEMA | FUNCTION EXTENDED name.
  if (d.kind && *d.kind != "TABLE" && !d.extended && !d.formatted && match_plain_word(p, Word::Extended))
    d.extended = true;
  // The comments after the leading words have no place of their own: they go
  // before the target, the next part written whichever words are kept.
  std::vector<std::string> before_target;
  append_untaken_comments_around(p, start, p.cursor, false, before_target);
  if (p.check(T::With) || p.check(T::Select) || (p.check(T::LParen) && parenthesised_query(p))) {
    VANTREL_ASSIGN_OR_RETURN(d.target, parse_statement(p));
    // EXPLAIN of a query shows its plan, DESCRIBE its columns: the word is
    // kept.
    d.explain = explain && !d.target.is(K::Table);
  } else {
    // EXPLAIN of a table is DESCRIBE by another name. The comments on the
    // lines before the name go on its wrapper, after those gathered above.
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef ref, parse_qualified_name(p));
    d.target = table_keeping_leading_comments(std::move(ref));
  }
  if (!before_target.empty()) {
    auto& kept = ast::wrapper_leading_comments(d.target).edit();
    kept.insert(kept.begin(), before_target.begin(), before_target.end());
  }
  if ((d.kind == "FUNCTION" || d.kind == "PROCEDURE") && p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(d.params, parse_parameter_types(p));
  }
  if (p.eat(T::Partition)) {
    VANTREL_ASSIGN_OR_RETURN(d.partition, parse_partition_items(p));
  }
  if (p.check(T::As) && p.peek(1) && token_word(*p.peek(1)) == Word::Json) {
    p.cursor += 2;
    d.as_json = true;
  }
  while (property_key(p)) {
    // A word without "= value" is no form of this statement: refused rather
    // than dropped.
    if (!next_is(p, 1, T::Eq)) return vantrel::make_err(make_parse_error(p, "Expected = after DESCRIBE option"));
    std::string key = vantrel::ascii::lower(token_text(p, p.tokens[p.cursor]));
    p.cursor += 2;
    if (p.at_end() || p.check(T::Eof)) return vantrel::make_err(make_parse_error(p, "Unexpected end of input"));
    d.properties.emplace_back(std::move(key), token_sql_text(p, p.tokens[p.cursor++]));
  }
  return Expression::make(K::Describe, std::move(d));
}

ParseResult<Expression> parse_summarize(Parser& p) {
  ast::Summarize s;
  const std::size_t start = p.cursor - 1;  // SUMMARIZE
  const bool table = p.eat(T::Table);
  // The comments after SUMMARIZE [TABLE] go before what is summarised.
  std::vector<std::string> before_target;
  append_untaken_comments_around(p, start, p.cursor, false, before_target);
  if (!p.check(T::Select) && !p.check(T::With)) append_name_leading_comments(p, before_target);
  if (p.check(T::String)) {
    VANTREL_ASSIGN_OR_RETURN(s.this_, guarded_primary(p));
  } else if (p.check(T::Select)) {
    VANTREL_ASSIGN_OR_RETURN(Expression query, parse_select(p));
    VANTREL_ASSIGN_OR_RETURN(s.this_, parse_set_operations(p, std::move(query)));
  } else if (p.check(T::With)) {
    // The WITH reader takes the query after the CTEs with its set operations.
    VANTREL_ASSIGN_OR_RETURN(s.this_, guarded_step(p, [&] { return parse_with_clause(p); }));
  } else {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> name, parse_dotted_reference(p));
    s.this_ = name ? std::move(*name) : identifier_node(ast::Identifier{});
  }
  if (!before_target.empty()) {
    auto& kept = ast::wrapper_leading_comments(s.this_).edit();
    kept.insert(kept.begin(), before_target.begin(), before_target.end());
  }
  if (table) s.table = Expression::make(K::Boolean, ast::BooleanLiteral{true});
  return Expression::make(K::Summarize, std::move(s));
}

}  // namespace varilex
