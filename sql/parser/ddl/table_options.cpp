// Options written after a table body: the Teradata WITH DATA / index tail,
// TiDB TTL_ENABLE and the Redshift COMPOUND SORTKEY and SQL SECURITY marks.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

}  // namespace

TeradataTableTail parse_teradata_table_tail(Parser& p) {
  TeradataTableTail tail;
  // The caller has already consumed the leading keyword, so `read_index` is false only where INDEX
  // was that keyword. The name, the column list and the closing comma are each optional.
  auto index_tail = [&](ast::TeradataIndexKind kind, bool read_index) {
    if (read_index) p.eat(T::Index);
    ast::TeradataIndex idx;
    idx.kind = kind;
    if (p.check(T::Identifier) || p.check(T::QuotedIdentifier) || p.check(T::Var))
      idx.name = std::string(token_text(p, p.tokens[p.cursor++]));
    if (p.eat(T::LParen)) {
      idx.columns = parse_name_text_list(p);
      p.eat(T::RParen);
    }
    tail.indexes.push_back(std::move(idx));
    p.eat(T::Comma);
  };
  // Every case moves the cursor before it continues, so the loop ends. Clauses may come in any
  // order, and the first token that starts none of them is left for the caller.
  while (const Token* t = p.current()) {
    switch (t->token_type) {
      case T::No: {
        ++p.cursor;
        p.eat(T::PrimaryKey);
        p.eat(T::Index);
        tail.indexes.push_back(ast::TeradataIndex{ast::TeradataIndexKind::NoPrimary, std::nullopt, {}});
        p.eat(T::Comma);
        continue;
      }
      case T::Unique: {
        ++p.cursor;
        auto kind = p.eat(T::PrimaryKey) ? ast::TeradataIndexKind::UniquePrimary : ast::TeradataIndexKind::Unique;
        index_tail(kind, true);
        continue;
      }
      case T::Index:
        ++p.cursor;
        index_tail(ast::TeradataIndexKind::Secondary, false);
        continue;
      case T::PrimaryKey: {
        ++p.cursor;
        auto kind = ast::TeradataIndexKind::Primary;
        // AMP stands between PRIMARY and INDEX, so it has to be matched before `index_tail` looks
        // for INDEX.
        if (match_plain_word(p, Word::Amp)) kind = ast::TeradataIndexKind::PrimaryAmp;
        index_tail(kind, true);
        continue;
      }
      case T::With: {
        ++p.cursor;
        // Eating NO turns the flag off: WITH DATA AND NO STATISTICS sets `with_data` to true and
        // `with_statistics` to false. Without AND, `with_statistics` is not touched.
        tail.with_data = !p.eat(T::No);
        match_plain_word(p, Word::Data);
        if (p.eat(T::And)) {
          tail.with_statistics = !p.eat(T::No);
          match_plain_word(p, Word::Statistics);
        }
        continue;
      }
      default:
        return tail;
    }
  }
  return tail;
}

ParseResult<bool> parse_ttl_enable_value(Parser& p) {
  const std::size_t at = p.cursor;
  std::string text;
  if (p.check(T::String)) {
    text = std::string(token_text(p, p.tokens[p.cursor++]));
  } else {
    VANTREL_ASSIGN_OR_RETURN(text, expect_identifier(p));
  }
  // Only the comparison uses upper case, so on, 'On' and ON all give true.
  std::string upper = ascii_upper(text);
  if (upper == "ON") return true;
  if (upper == "OFF") return false;
  p.cursor = at;  // the error stands on the value, not on what follows it
  return vantrel::make_err(make_parse_error_owned(p, "TTL_ENABLE must be ON or OFF"));
}

// An empty result does not mean that nothing was consumed: only COMPOUND SORTKEY returns a node,
// an identifier without a name, while the security words are skipped silently. SQL SECURITY
// DEFINER takes two calls, as one call matches either the SQL SECURITY pair or the single word
// after it.
std::optional<Expression> parse_sortkey_or_security_marker(Parser& p) {
  if (match_words(p, {Word::Compound, Word::Sortkey})) return identifier_node(ast::Identifier{});
  if (!match_words(p, {Word::Sql, Word::Security})) match_any_word(p, {Word::Definer, Word::Invoker});
  return std::nullopt;
}

}  // namespace varilex
