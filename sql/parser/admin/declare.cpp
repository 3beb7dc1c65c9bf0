// DECLARE [OR REPLACE] ...: variables, cursors and table variables of
// procedural SQL (T-SQL, Snowflake, BigQuery, Databricks). Two shapes:
// several names sharing one type (DECLARE a, b INT DEFAULT 0) as one item,
// or a comma list of independent items.
#include <cctype>

#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// The text without blanks, upper-cased: two spellings of one type compare
// equal.
std::string squeezed(std::string_view text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A data type at the cursor as the item's kind: the canonical text where it
// spells the type as written, else the type as written (INT64, ARRAY<INT64>,
// TIMESTAMP WITH TIME ZONE), so that no part of it is lost.
ParseResult<std::string> read_type_text(Parser& p) {
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(ast::DataType type, parse_data_type(p));
  std::string written = token_range_source_text(p, start, p.cursor);
  std::string canonical = format_declared_type_text(type);
  return squeezed(canonical) == squeezed(written) ? canonical : written;
}


// The tokens up to the statement's end as written.
std::string rest_of_statement(Parser& p) {
  const std::size_t start = p.cursor;
  while (!p.at_statement_end()) ++p.cursor;
  return token_range_source_text(p, start, p.cursor);
}

ParseResult<Expression> read_cursor_query(Parser& p) {
  if (!p.check(T::Select) && !p.check(T::With) && !p.check(T::LParen))
    return vantrel::make_err(make_parse_error(p, "Expected a query"));
  return parse_single_statement(p);
}

}  // namespace

ParseResult<std::optional<std::size_t>> tsql_cursor_end(Parser& p) {
  using Out = std::optional<std::size_t>;
  if (!tsql_family(p)) return Out{};
  // Only the option words stand before FOR: the scan never runs on into
  // the statements after.
  static constexpr std::string_view kOptions[] = {"LOCAL",    "GLOBAL",     "FORWARD_ONLY", "SCROLL",
                                                  "STATIC",   "KEYSET",     "DYNAMIC",      "FAST_FORWARD",
                                                  "READ_ONLY", "SCROLL_LOCKS", "OPTIMISTIC", "TYPE_WARNING"};
  auto option_at = [&p](std::size_t k) {
    const T kind = p.tokens[k].token_type;
    if (kind == T::QuotedIdentifier || kind == T::String) return false;
    const std::string word = ascii_upper(token_text(p, p.tokens[k]));
    for (std::string_view o : kOptions)
      if (word == o) return true;
    return false;
  };
  std::size_t i = p.cursor;
  while (p.holds(i) && p.tokens[i].token_type != T::For) {
    if (!option_at(i)) return Out{};
    ++i;
  }
  if (!p.holds(i)) return Out{};
  const std::size_t start = p.cursor;
  p.cursor = i + 1;
  ParseResult<Out> query_end = tsql_part_end(p, read_cursor_query);
  p.cursor = start;
  if (!query_end.ok()) return vantrel::make_err(std::move(query_end).error());
  if (!*query_end) return Out{};
  i = **query_end;
  auto word_of = [&p](std::size_t k) { return p.holds(k) ? token_word(p.tokens[k]) : Word::NoWord; };
  if (p.holds(i) && p.tokens[i].token_type == T::For) {
    if (word_of(i + 1) == Word::Read && word_of(i + 2) == Word::Only) {
      i += 3;
    } else if (p.holds(i + 1) && p.tokens[i + 1].token_type == T::Update) {
      i += 2;
      if (word_of(i) == Word::Of) {
        const std::optional<std::size_t> names_end =
            comma_list_end(p, i + 1, [](const Token& t) { return is_name_token(t.token_type); });
        if (!names_end) return Out{};
        i = *names_end;
      }
    }
  }
  if (!tsql_statement_boundary_at(p, i)) return Out{};
  return Out{i};
}

namespace {

// "= value" or "DEFAULT value"; nothing when neither follows.
ParseResult<std::optional<Expression>> read_default(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.eat(T::Eq) && !p.eat(T::Default)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
  return Out{std::move(value)};
}

// TABLE [( columns )], cursor on TABLE.
ParseResult<std::string> read_table_kind(Parser& p) {
  ++p.cursor;
  if (!p.eat(T::LParen)) return std::string("TABLE");
  const std::size_t start = p.cursor;
  std::size_t depth = 1;
  for (; !p.at_end(); ++p.cursor) {
    if (p.check(T::LParen)) ++depth;
    if (p.check(T::RParen) && --depth == 0) break;
  }
  std::string kind = "TABLE (" + token_range_source_text(p, start, p.cursor) + ")";
  VANTREL_TRY(expect_kind(p, T::RParen));
  return kind;
}

Expression declare_node(std::vector<Expression> items, bool replace) {
  return Expression::make(K::Declare, ast::Declare{std::move(items), replace});
}

// a, b[, ...] [type] [= value | DEFAULT value] as one item; nothing (cursor
// back) when fewer than two names stand before the type.
ParseResult<std::optional<Expression>> parse_shared_type_declaration(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  std::vector<ast::Identifier> names;
  while (true) {
    std::optional<ast::Identifier> name = take_name(p);
    if (!name) break;
    names.push_back(std::move(*name));
    if (!p.eat(T::Comma)) break;
  }
  if (names.size() < 2 || p.at_statement_end()) {
    p.cursor = start;
    return Out{};
  }
  ast::DeclareItem item;
  // BigQuery leaves the type out when a default gives it.
  if (!p.check(T::Eq) && !p.check(T::Default)) {
    VANTREL_ASSIGN_OR_RETURN(item.kind, read_type_text(p));
  }
  VANTREL_ASSIGN_OR_RETURN(item.default_, read_default(p));
  item.this_ = identifier_node(std::move(names.front()));
  for (std::size_t i = 1; i < names.size(); ++i) item.additional_names.push_back(identifier_node(std::move(names[i])));
  return Out{Expression::make(K::DeclareItem, std::move(item))};
}

}  // namespace

ParseResult<std::optional<Expression>> parse_declare_item(Parser& p) {
  using Out = std::optional<Expression>;
  if (!match_plain_word(p, Word::Var)) match_plain_word(p, Word::Variable);
  // A string is never a name.
  std::optional<ast::Identifier> name = take_name(p);
  if (!name) return Out{};
  ast::DeclareItem item;
  item.this_ = identifier_node(std::move(*name));
  if (match_plain_word(p, Word::Cursor)) {
    // CURSOR FOR query, or the T-SQL options before FOR, kept as written.
    item.kind = "CURSOR";
    // T-SQL: @name CURSOR is a cursor variable, with no FOR; what follows
    // is the next item or statement.
    const ast::Identifier* id = item.this_.get_if<ast::Identifier>();
    if (tsql_family(p) && id && !id->quoted && id->name.starts_with('@'))
      return Out{Expression::make(K::DeclareItem, std::move(item))};
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> end, tsql_cursor_end(p));
    if (end) {
      // From the word CURSOR on, so that a comment after it stays in its
      // place in the text; the word itself is spelt as above.
      const std::size_t word = p.cursor - 1;
      const std::string text = token_range_source_text(p, word, *end);
      *item.kind += text.substr(std::min(text.size(), token_text(p, p.tokens[word]).size()));
      p.cursor = *end;
    } else if (!p.at_statement_end() && !p.check(T::Comma)) {
      *item.kind += " " + rest_of_statement(p);
    }
    return Out{Expression::make(K::DeclareItem, std::move(item))};
  }
  item.has_as = p.eat(T::As);
  switch (kind_at(p)) {
    case T::Comma: case T::Semicolon: case T::Eq: case T::Default: case T::Eof:
      break;
    case T::Table: {
      VANTREL_ASSIGN_OR_RETURN(item.kind, read_table_kind(p));
      return Out{Expression::make(K::DeclareItem, std::move(item))};
    }
    default:
      VANTREL_ASSIGN_OR_RETURN(item.kind, read_type_text(p));
      break;
  }
  VANTREL_ASSIGN_OR_RETURN(item.default_, read_default(p));
  return Out{Expression::make(K::DeclareItem, std::move(item))};
}

ParseResult<std::optional<Expression>> parse_declare(Parser& p) {
  using Out = std::optional<Expression>;
  const bool replace = match_words(p, {Word::Or, Word::Replace});
  std::vector<Expression> items;
  VANTREL_ASSIGN_OR_RETURN(Out shared, parse_shared_type_declaration(p));
  if (shared) {
    items.push_back(std::move(*shared));
    return Out{declare_node(std::move(items), replace)};
  }
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Out item, parse_declare_item(p));
    if (!item) break;
    items.push_back(std::move(*item));
    if (!p.eat(T::Comma)) break;
  }
  if (items.empty()) return Out{};
  return Out{declare_node(std::move(items), replace)};
}

}  // namespace varilex
