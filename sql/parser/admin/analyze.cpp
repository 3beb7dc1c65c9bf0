// The ANALYZE statement of every dialect: option words, the target (TABLE,
// INDEX, TABLES FROM schema, DATABASE, CLUSTER, LOCAL ...), a column list,
// PARTITION, WITH ... MODE or WITH (...), the inner clause (COMPUTE
// STATISTICS, DELETE STATISTICS, VALIDATE, LIST CHAINED ROWS, histograms,
// ALL / PREDICATE COLUMNS) and PROPERTIES (...). Words that are read but
// have no place in the node keep the statement as written.
#include "sql/ast/builders.h"
#include "sql/ast/node_ops.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// Holds fixed keyword text, which may be several words such as WITH SYNC MODE, as one bare
// identifier node.
Expression word_node(std::string text) { return identifier_node(bare_identifier(std::move(text))); }

// [SYSTEM] STATISTICS after DELETE; nothing when STATISTICS does not follow.
std::optional<Expression> parse_analyze_delete_statistics(Parser& p) {
  ast::AnalyzeDelete d;
  if (match_words(p, {Word::System})) d.kind = "SYSTEM";
  // SYSTEM may already have been read when this fails. The caller then marks the statement as
  // lost, so the word survives in the statement's text.
  if (!match_words(p, {Word::Statistics})) return std::nullopt;
  return Expression::make(K::AnalyzeDelete, std::move(d));
}

// Redshift's ALL COLUMNS / PREDICATE COLUMNS after ALL or PREDICATE.
std::optional<Expression> parse_analyze_columns_clause(Parser& p) {
  // The word that led here is the token just before the cursor, so it has to be copied before
  // COLUMNS is matched and the cursor moves on.
  const std::string word = ascii_upper(token_text(p, previous_token(p)));
  if (!match_words(p, {Word::Columns})) return std::nullopt;
  return word_node(word + " COLUMNS");
}

// Carries the parser, the node being filled and the `lost` flag through the reading steps. `read`
// runs the steps in clause order and moves the node out, so a reader serves one statement. `lost`
// is only ever raised, never cleared, and the caller looks at it after `read` to choose between
// the node and the plain text.
struct AnalyzeReader {
  Parser& p;
  ast::Analyze a;
  // A word was read that the node cannot hold.
  bool lost = false;

  // The inner clause led by the word at the cursor; false when no such word
  // stands there.
  ParseResult<bool> read_inner_clause() {
    std::optional<Expression> clause;
    if (match_word(p, Word::Compute)) {
      VANTREL_ASSIGN_OR_RETURN(clause, parse_compute_statistics(p));
    } else if (match_word(p, Word::Delete)) {
      clause = parse_analyze_delete_statistics(p);
    } else if (match_word(p, Word::Validate)) {
      VANTREL_ASSIGN_OR_RETURN(clause, parse_analyze_validate(p, lost));
    } else if (match_word(p, Word::List)) {
      VANTREL_ASSIGN_OR_RETURN(clause, parse_list_chained_rows(p));
    } else if (match_any_word(p, {Word::Drop, Word::Update})) {
      VANTREL_ASSIGN_OR_RETURN(clause, parse_analyze_histogram(p, lost));
    } else if (match_any_word(p, {Word::All, Word::Predicate})) {
      clause = parse_analyze_columns_clause(p);
    } else {
      return false;
    }
    // The leading word is consumed by now, so a clause that does not follow would drop it from the
    // node. The result is still true, which keeps `read_target` from reading a table name at this
    // point.
    if (!clause) lost = true;
    a.expression = std::move(clause);
    return true;
  }

  void read_options() {
    while (match_any_word(p, {Word::Verbose, Word::SkipLocked, Word::BufferUsageLimit, Word::Full, Word::Sample})) {
      std::string word = ascii_upper(token_text(p, previous_token(p)));
      // The word is looked up while it is still the previous token; reading the number moves the
      // cursor past it. Word and number then form one option, joined by a space.
      if (token_word(previous_token(p)) == Word::BufferUsageLimit) {
        std::optional<Expression> n = parse_number_literal(p);
        if (!n) {
          lost = true;
          continue;
        }
        word += " " + number_literal_text(*n);
      }
      a.options.push_back(word_node(std::move(word)));
    }
  }

  // Fills the kind and the name of what is analyzed. A plain ANALYZE t reaches the last branch and
  // gets a name but no kind. Words that lead an inner clause are tried there before a name, so a
  // statement may have a clause and no target.
  ParseStatus read_target() {
    if (p.check(T::Table) || p.check(T::Index)) {
      a.kind = p.check(T::Table) ? "TABLE" : "INDEX";
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(a.this_, parse_dotted_reference(p));
    } else if (match_word(p, Word::Tables)) {
      a.kind = "TABLES";
      // ANALYZE TABLES FROM s gives the kind TABLES FROM and the name s. TABLES on its own leaves
      // the name empty, and then no column list is read either.
      if (p.check(T::From) || p.check(T::In)) {
        *a.kind += " " + ascii_upper(token_text(p, p.tokens[p.cursor++]));
        VANTREL_ASSIGN_OR_RETURN(ast::Identifier schema, expect_name_token(p));
        a.this_ = identifier_node(std::move(schema));
      }
    } else if (match_any_word(p, {Word::Database, Word::Cluster})) {
      a.kind = ascii_upper(token_text(p, previous_token(p)));
      VANTREL_ASSIGN_OR_RETURN(a.this_, parse_dotted_reference(p));
    } else if (match_any_word(p, {Word::Local, Word::NoWriteToBinlog})) {
      // The target follows with or without TABLE (ANALYZE LOCAL t).
      a.options.push_back(word_node(ascii_upper(token_text(p, previous_token(p)))));
      if (p.eat(T::Table)) a.kind = "TABLE";
      VANTREL_ASSIGN_OR_RETURN(a.this_, parse_dotted_reference(p));
    } else {
      VANTREL_ASSIGN_OR_RETURN(const bool inner, read_inner_clause());
      if (!inner) {
        VANTREL_ASSIGN_OR_RETURN(a.this_, parse_dotted_reference(p));
      }
    }
    return vantrel::ok_unit();
  }

  ParseStatus read_columns() {
    // A parenthesis is taken as a column list only after a target. Once it is open, at least one
    // name and the closing parenthesis are required.
    if (!a.this_ || !p.eat(T::LParen)) return vantrel::ok_unit();
    do {
      VANTREL_ASSIGN_OR_RETURN(std::string column, expect_identifier(p));
      a.columns.push_back(std::move(column));
    } while (p.eat(T::Comma));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return vantrel::ok_unit();
  }

  // "(" key [= value], ... ")"; in PROPERTIES a string key is a string and
  // a missing key an empty name.
  ParseStatus read_property_list(bool properties_form) {
    VANTREL_TRY(expect_kind(p, T::LParen));
    while (true) {
      std::optional<Expression> key;
      if (properties_form && p.check(T::String)) {
        key = string_literal_of(token_text(p, p.tokens[p.cursor++]));
      } else {
        VANTREL_ASSIGN_OR_RETURN(key, take_identifier(p));
        if (!key && properties_form) key = word_node("");
      }
      // Only the WITH form gets here without a key, since PROPERTIES has put an empty name in its
      // place. The loop ends and the closing parenthesis is still required, so WITH () reads as an
      // empty list.
      if (!key) break;
      ast::Property prop;
      prop.this_ = std::move(*key);
      // The value is optional: a key with no "=" after it is kept as a property without a value.
      if (p.eat(T::Eq)) {
        VANTREL_ASSIGN_OR_RETURN(prop.value, guarded_primary(p));
      }
      a.properties.push_back(Expression::make(K::Property, std::move(prop)));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    return vantrel::ok_unit();
  }

  ParseStatus read_mode_or_with() {
    // The forms ending in MODE are tried before the shorter WITH SYNC, which would match as well
    // and leave MODE unread at the cursor.
    if (match_words(p, {Word::With, Word::Sync, Word::Mode})) {
      a.mode = word_node("WITH SYNC MODE");
    } else if (match_words(p, {Word::With, Word::Async, Word::Mode})) {
      a.mode = word_node("WITH ASYNC MODE");
    } else if (match_words(p, {Word::With, Word::Sync})) {
      // Doris: wait for the statistics before returning.
      a.mode = word_node("WITH SYNC");
    } else if (p.eat(T::With)) {
      if (p.check(T::LParen)) return read_property_list(false);
      // WITH is already consumed and nothing known follows it, so only the statement's text can
      // still show it.
      lost = true;
    }
    return vantrel::ok_unit();
  }

  ParseResult<Expression> read() {
    // ANALYZE with nothing after it is a complete statement and gives an empty node.
    if (p.at_end()) return Expression::make(K::Analyze, std::move(a));
    read_options();
    VANTREL_TRY(read_target());
    VANTREL_TRY(read_columns());
    VANTREL_ASSIGN_OR_RETURN(a.partition, parse_partition_clause(p));
    VANTREL_TRY(read_mode_or_with());
    // A clause after the target, as in ANALYZE TABLE t COMPUTE STATISTICS, is read here. When
    // `read_target` has already stored one, this is skipped so that it is not overwritten.
    if (!a.expression) VANTREL_TRY(read_inner_clause());
    // WITH (...) and PROPERTIES (...) fill the same list, so PROPERTIES is read only while that
    // list is empty.
    if (a.properties.empty() && match_word(p, Word::Properties)) {
      if (p.check(T::LParen)) {
        VANTREL_TRY(read_property_list(true));
      } else {
        lost = true;
      }
    }
    return Expression::make(K::Analyze, std::move(a));
  }
};

}  // namespace

std::string number_literal_text(const Expression& number) {
  const auto* lit = number.get_if<ast::Literal>();
  return lit ? std::string(ast::literal_text(*lit)) : std::string();
}

ParseResult<Expression> parse_analyze_statement(Parser& p) {
  // The cursor stands after ANALYZE, so one token back makes the kept text begin with that word.
  // The caller must have consumed it.
  const std::size_t start = p.cursor - 1;
  AnalyzeReader reader{p, {}};
  VANTREL_ASSIGN_OR_RETURN(Expression node, reader.read());
  // The node is dropped when a word had no place in it, and a Command takes the source text from
  // ANALYZE up to the cursor. A reading error has already returned by then.
  if (reader.lost) return Expression::make(K::Command, ast::Command{token_range_source_text(p, start, p.cursor), {}});
  return node;
}

ParseResult<std::optional<Expression>> parse_compute_statistics(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  ast::AnalyzeStatistics stats;
  // The kind is the word before the cursor, COMPUTE when called from `read_inner_clause`. The test
  // on the cursor covers a call at the very first token, where no previous one exists.
  stats.kind = p.cursor > 0 ? ascii_upper(token_text(p, previous_token(p))) : std::string();
  if (match_word(p, Word::Delta)) stats.option = identifier_node(bare_identifier("DELTA"));
  if (!match_word(p, Word::Statistics)) {
    // DELTA alone would be lost: give it back to the caller.
    p.cursor = start;
    return Out{};
  }
  if (match_word(p, Word::Noscan)) {
    // The part after STATISTICS is optional. If none of these forms follows, the node is returned
    // with its kind and option alone.
    stats.this_ = identifier_node(bare_identifier("NOSCAN"));
  } else if (p.check(T::For) && check_word_at(p, 1, Word::All) && check_word_at(p, 2, Word::Columns)) {
    p.cursor += 3;
    stats.this_ = identifier_node(bare_identifier("FOR ALL COLUMNS"));
  } else if (p.check(T::For) && check_word_at(p, 1, Word::Columns)) {
    p.cursor += 2;
    stats.this_ = identifier_node(bare_identifier("FOR COLUMNS"));
    // The columns are read until one is missing or no comma follows. They go into `expressions`,
    // while `this_` holds the words FOR COLUMNS.
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> column, parse_option_value_expression(p));
      if (!column) break;
      stats.expressions.push_back(std::move(*column));
      if (!p.eat(T::Comma)) break;
    }
  } else if (check_word(p, Word::Sample) && p.peek(1) && p.peek(1)->token_type == T::Number) {
    ++p.cursor;
    ast::AnalyzeSample sample;
    sample.sample = Expression::make(K::Literal, ast::Literal(ast::Literal::Number{std::string(token_text(p, p.tokens[p.cursor]))}));
    ++p.cursor;
    if (p.eat(T::Percent)) sample.kind = "PERCENT";
    stats.expressions.push_back(Expression::make(K::AnalyzeSample, std::move(sample)));
  }
  return Out{Expression::make(K::AnalyzeStatistics, std::move(stats))};
}

}  // namespace varilex
