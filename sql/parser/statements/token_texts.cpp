// Statement text kept as text: captured (text, token kind) items joined with
// SQL-like spacing, the raw command collector, and the small look-ahead and
// name readers that the statement parsers share.
#include <string>

#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"

namespace varilex {

namespace {

using T = TokenType;
using Item = std::pair<std::string, TokenType>;

bool literal_kind(T t) { return t == T::String || t == T::Number || t == T::True || t == T::False; }

bool plain_key(const Item& item) { return item.second == T::Var && !item.first.starts_with('@'); }

// Whether no blank goes before items[i] (i >= 1). A key, "=" and a literal
// are glued only when the literal ends the list or a further key follows, so
// that "k='v' m=1" stays an option list and "k = 'v'," stays an expression.
bool glued(const std::vector<Item>& items, std::size_t i) {
  const T l = items[i - 1].second, r = items[i].second;
  if (l == T::Dot || l == T::DAt || l == T::LBracket || l == T::LParen) return true;
  if (r == T::LParen || r == T::RParen || r == T::LBracket || r == T::RBracket || r == T::Comma || r == T::Dot)
    return true;
  auto either = [&](T k) { return l == k || r == k; };
  if (either(T::Slash) || either(T::Colon) || either(T::Mod) || either(T::Percent) || either(T::DColon)) return true;
  const std::size_t n = items.size();
  auto ends_or_key_follows = [&](std::size_t literal) {
    return literal + 1 == n || items[literal + 1].second == T::Var;
  };
  if (r == T::Eq && plain_key(items[i - 1]) && i + 1 < n && literal_kind(items[i + 1].second) &&
      ends_or_key_follows(i + 1))
    return true;
  if (literal_kind(r) && l == T::Eq && i >= 2 && plain_key(items[i - 2]) && ends_or_key_follows(i)) return true;
  return false;
}

bool is_string_like(T t) {
  switch (t) {
    case T::BitString: case T::HexString: case T::ByteString: case T::NationalString: case T::RawString:
    case T::HeredocString: case T::HeredocStringAlternative: case T::DollarString: case T::EscapeString:
    case T::UnicodeString: case T::TripleDoubleQuotedString: case T::TripleSingleQuotedString:
      return true;
    default:
      return false;
  }
}

char identifier_quote(const Parser& p) {
  switch (p.dialect()) {
    case DialectType::MySQL: case DialectType::Doris: case DialectType::StarRocks: case DialectType::SingleStore:
      return '`';
    default:
      return '"';
  }
}

}  // namespace

std::string join_identifier_texts(const std::vector<std::pair<std::string, TokenType>>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && !out.empty() && !glued(items, i)) out += ' ';
    out += items[i].first;
  }
  return out;
}

bool check_next_identifier_keyword(const Parser& p, std::string_view word) {
  const Token* t = p.peek(1);
  return t && (t->token_type == T::Var || t->token_type == T::Identifier) && ascii_iequals(token_text(*t), word);
}

ParseResult<std::vector<ast::Identifier>> parse_dotted_name_parts(Parser& p) {
  std::vector<ast::Identifier> parts;
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier first, expect_identifier_or_number(p));
  parts.push_back(std::move(first));
  while (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier part, expect_identifier_or_number(p));
    parts.push_back(std::move(part));
  }
  return parts;
}

ParseResult<Expression> parse_command_statement(Parser& p) {
  if (p.cursor == 0 || p.cursor > p.tokens.size())
    vantrel::internal_failure("command collector called before its keyword");
  std::vector<Item> items;
  items.emplace_back(ascii_upper(token_text(p.tokens[p.cursor - 1])), T::Var);
  const char q = identifier_quote(p);
  while (!p.at_end() && !p.check(T::Semicolon)) {
    const Token& t = p.tokens[p.cursor++];
    std::string text;
    if (t.token_type == T::String) {
      // Inner quotes are doubled so that the kept text reads back as one string.
      append_quoted(text, token_text(t), '\'');
    } else if (t.token_type == T::QuotedIdentifier) {
      append_quoted(text, token_text(t), q);
    } else if (is_string_like(t.token_type) && p.source) {
      // Prefixed and dollar-quoted strings keep their written form.
      text = source_text_slice(p.source, t.span.start, t.span.end, t.span.unit);
    } else {
      text = std::string(token_text(t));
    }
    items.emplace_back(std::move(text), t.token_type);
  }
  return Expression::make(ExpressionKind::Command, ast::Command{join_identifier_texts(items)});
}

}  // namespace varilex
