// Statement text kept as text: captured (text, token kind) items joined with
// SQL-like spacing, the raw command collector, and the small look-ahead and
// name readers that the statement parsers share.
#include <algorithm>
#include <string>
#include <vector>

#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_select.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using Item = std::pair<std::string, TokenType>;

bool literal_kind(T t) { return t == T::String || t == T::Number || t == T::True || t == T::False; }

bool plain_key(const Item& item) { return item.second == T::Var && !item.first.starts_with('@'); }

// Whether no blank goes before items[i] (i >= 1). A key, "=" and a literal
// are glued only when the literal ends the list or a further key follows, so
// that "k='v' m=1" stays an option list and "k = 'v'," stays an expression.
bool glued(const std::vector<Item>& items, std::size_t i) {
  const T l = items[i - 1].second, r = items[i].second;
  if (l == T::Dot || l == T::DAt || l == T::LBracket || l == T::LParen) return true;
  if (r == T::LParen || r == T::RParen || r == T::LBracket || r == T::RBracket || r == T::Comma || r == T::Dot ||
      r == T::Semicolon)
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

char identifier_quote(const Parser& p) {
  switch (p.dialect()) {
    case DialectType::MySQL: case DialectType::Doris: case DialectType::StarRocks: case DialectType::SingleStore:
    case DialectType::TiDB: case DialectType::BigQuery: case DialectType::Hive: case DialectType::Spark:
    case DialectType::Databricks:
      return '`';
    default:
      return '"';
  }
}

}  // namespace

bool is_prefixed_string_token(T t) {
  switch (t) {
    case T::BitString: case T::HexString: case T::ByteString: case T::NationalString: case T::RawString:
    case T::HeredocString: case T::HeredocStringAlternative: case T::DollarString: case T::EscapeString:
    case T::UnicodeString: case T::TripleDoubleQuotedString: case T::TripleSingleQuotedString:
      return true;
    default:
      return false;
  }
}

std::string token_range_source_text(const Parser& p, std::size_t first, std::size_t end) {
  if (end > p.tokens.size()) end = p.tokens.size();
  if (first >= end) return {};
  take_comments_between(p, first, end - 1);
  if (p.source) {
    const Span& a = p.tokens[first].span;
    note_kept_text(p, a.start(), p.tokens[end - 1].span.end());
    return std::string(
        trim_unicode_whitespace(source_text_slice(p.source, a.start(), p.tokens[end - 1].span.end(), a.unit())));
  }
  return format_token_context(p.tokens, first, end, identifier_quote(p));
}

std::string join_identifier_texts(const std::vector<std::pair<std::string, TokenType>>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && !out.empty() && !glued(items, i)) out += ' ';
    out += items[i].first;
  }
  return out;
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

std::string token_sql_text(const Parser& p, const Token& t) {
  std::string text;
  const SharedSource& source = p.source;
  if (t.token_type == T::String && source) {
    // The string as written: its escapes mean what the dialect reads them as.
    text = source_text_slice(source, t.span.start(), t.span.end(), t.span.unit());
  } else if (t.token_type == T::String) {
    // Inner quotes are doubled so that the kept text reads back as one string.
    append_quoted(text, token_text(p, t), '\'');
  } else if (t.token_type == T::QuotedIdentifier) {
    // The name's own quotes as written (backticks, brackets, double quotes);
    // without the source, the dialect's usual quote.
    if (source)
      text = source_text_slice(source, t.span.start(), t.span.end(), t.span.unit());
    else
      append_quoted(text, token_text(p, t), identifier_quote(p));
  } else if (is_prefixed_string_token(t.token_type) && source) {
    // Prefixed and dollar-quoted strings keep their written form.
    text = source_text_slice(source, t.span.start(), t.span.end(), t.span.unit());
  } else if (is_prefixed_string_token(t.token_type) && p.tokens.source()) {
    // A parser over a token list of its own reads it from the list's text.
    text = written_string_token(p.tokens, t);
  } else {
    text = std::string(token_text(p, t));
  }
  return text;
}

std::string written_string_token(const TokenList& tokens, const Token& t) {
  if (!tokens.source()) return {};
  return source_text_slice(tokens.source(), t.span.start(), t.span.end(), t.span.unit());
}

bool begin_opens_no_block(const Parser& p, std::size_t at) {
  if (!p.holds(at + 1)) return true;
  const Token& n = p.tokens[at + 1];
  // BEGIN ;WITH ...: a block whose first statement starts with the ";" that
  // T-SQL writes before WITH.
  if (n.token_type == T::Semicolon) return !p.holds(at + 2) || p.tokens[at + 2].token_type != T::With;
  if (n.token_type == T::Transaction || n.token_type == T::Eof) return true;
  const Word w = token_word(n);
  return w == Word::Tran || w == Word::Distributed || w == Word::Dialog || w == Word::Conversation;
}

bool tsql_end_conversation_at(const Parser& p, std::size_t at) {
  if (p.tokens[at].token_type != T::End || !p.holds(at + 2)) return false;
  if (token_word(p.tokens[at + 1]) != Word::Conversation) return false;
  // The handle: a variable or a name (a CASE's END before the alias
  // `conversation` is followed by FROM, a comma, ...).
  const Token& handle = p.tokens[at + 2];
  return handle.token_type != T::End && (is_name_token(handle.token_type) || handle.token_type == T::QuotedIdentifier);
}

bool end_closes_block(const Parser& p, std::size_t at) {
  return p.tokens[at].token_type == T::End && !tsql_end_conversation_at(p, at);
}

TsqlTextEnd tsql_text_end(const Parser& p, std::size_t from, std::size_t not_before, TsqlTextMode mode) {
  std::vector<bool> levels;  // the BEGIN (true) and CASE (false) levels opened inside the text
  if (mode.opened_block) levels.push_back(true);
  bool governs_block = mode.opened_block;  // the outermost level is a BEGIN
  std::size_t open_ifs = 0;                // IFs outside every level still waiting for an ELSE
  std::size_t i = from;
  auto at_end = [&] { return !p.holds(i) || p.tokens[i].token_type == T::Eof; };
  auto word_at = [&](std::size_t k) { return p.holds(k) ? token_word(p.tokens[k]) : Word::NoWord; };
  while (!at_end()) {
    const Token& t = p.tokens[i];
    const bool may_stop = i >= not_before;
    if (t.token_type == T::Semicolon && levels.empty() && may_stop) break;
    if (t.token_type == T::End && !levels.empty() && !levels.back()) {
      levels.pop_back();  // a CASE's END, whatever follows it
    } else if (end_closes_block(p, i)) {
      if (levels.empty()) {
        if (p.open_statement_blocks > 0 && may_stop) break;
      } else {
        levels.pop_back();
        if (levels.empty() && governs_block) {
          ++i;
          // END TRY and END CATCH name the block; a CATCH block after a TRY
          // block, and the ELSE of an IF the text holds, are part of the one
          // statement.
          const Word name = word_at(i);
          if (name == Word::Try || name == Word::Catch) ++i;
          const bool catch_follows = name == Word::Try && p.holds(i) && p.tokens[i].token_type == T::Begin &&
                                     word_at(i + 1) == Word::Catch;
          const bool else_follows = open_ifs > 0 && p.holds(i) && p.tokens[i].token_type == T::Else;
          if (else_follows) --open_ifs;
          if (!catch_follows && !else_follows && !mode.runs_on && i >= not_before) break;
          if (!catch_follows) governs_block = false;
          continue;
        }
      }
    } else if (t.token_type == T::Case || (t.token_type == T::Begin && !begin_opens_no_block(p, i))) {
      if (levels.empty()) governs_block = t.token_type == T::Begin;
      levels.push_back(t.token_type == T::Begin);
    } else if (t.token_type == T::If && levels.empty()) {
      ++open_ifs;
    }
    ++i;
  }
  const bool inside_block = std::find(levels.begin(), levels.end(), true) != levels.end();
  return {i, at_end() && inside_block};
}

Expression command_from_keyword(Parser& p, std::string keyword, bool opened_block) {
  // T-SQL: a statement kept as text holds the block it governs (WHILE c
  // BEGIN ...; ... END), ";" inside it included, and ends with it, for no
  // ";" has to come before the next statement; inside a block of statements
  // it ends at the END that closes that block.
  std::size_t end = p.cursor;
  if (tsql_family(p))
    end = tsql_text_end(p, p.cursor, p.cursor, {.opened_block = opened_block}).end;
  else
    while (p.holds(end) && p.tokens[end].token_type != T::Eof && p.tokens[end].token_type != T::Semicolon) ++end;
  return command_through(p, std::move(keyword), end);
}

Expression command_through(Parser& p, std::string keyword, std::size_t end) {
  std::vector<Item> items;
  items.emplace_back(std::move(keyword), T::Var);
  while (p.cursor < end && p.holds(p.cursor)) {
    const Token& t = p.tokens[p.cursor++];
    items.emplace_back(token_sql_text(p, t), t.token_type);
  }
  return Expression::make(ExpressionKind::Command, ast::Command{join_identifier_texts(items), {}});
}

ParseResult<Expression> parse_command_statement(Parser& p) {
  if (p.cursor == 0 || p.cursor > p.tokens.size())
    vantrel::internal_failure("command collector called before its keyword");
  return command_from_keyword(p, ascii_upper(token_text(p, p.tokens[p.cursor - 1])));
}

ParseResult<std::vector<ast::HintExpression>> take_token_value(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken t, advance_token(p));
  std::vector<ast::HintExpression> out;
  if (!t.text.empty()) out.emplace_back(ast::HintExpression::Raw{std::move(t.text)});
  return out;
}

std::string join_option_token_texts(std::vector<std::pair<std::string, TokenType>> tokens) {
  std::string out;
  std::optional<T> prev;
  for (auto& [text, kind] : tokens) {
    bool prev_glues = prev && (*prev == T::LParen || *prev == T::Dot || *prev == T::Eq);
    bool this_glues = kind == T::LParen || kind == T::RParen || kind == T::Comma || kind == T::Dot || kind == T::Eq;
    if (!out.empty() && !prev_glues && !this_glues) out += ' ';
    out += text;
    prev = kind;
  }
  return out;
}

void append_parenthesized_token_text(Parser& p, std::string& out) {
  if (!p.check(T::LParen)) return;
  ++p.cursor;
  out += '(';
  int depth = 1;
  const Token* prev = nullptr;
  while (!p.at_end() && depth > 0) {
    const Token& t = p.tokens[p.cursor++];
    if (t.token_type == T::LParen) {
      ++depth;
    } else if (t.token_type == T::RParen && --depth == 0) {
      break;
    }
    // One blank after a comma, and wherever the source had a gap, so that
    // "(x int)" keeps its two words apart.
    if (prev &&
        (prev->token_type == T::Comma || t.span.start() > prev->span.end() || t.span.line() != prev->span.line()))
      out += ' ';
    if (t.token_type == T::String)
      out += token_sql_text(p, t);
    else
      out += token_text(p, t);
    prev = &t;
  }
  out += ')';
}

std::string quote_identifier_for_text(const ast::Identifier& id) {
  bool space = false;
  for (std::size_t i = 0; i < id.name.size() && !space;) {
    std::size_t j = i + 1;
    while (j < id.name.size() && (static_cast<unsigned char>(id.name[j]) & 0xC0) == 0x80) ++j;
    space = trim_unicode_whitespace(std::string_view(id.name).substr(i, j - i)).empty();
    i = j;
  }
  if (!id.quoted && !space) return id.name;
  // A backquote inside the name is doubled so that the text reads back.
  return quoted(id.name, '`');
}

std::string dotted_name_text(const Expression& e) {
  if (const auto* c = e.get_if<ast::Column>()) return c->table ? c->table->name + "." + c->name.name : c->name.name;
  if (e.is(K::Dot)) {
    const auto& d = e.as<ast::DotAccess>();
    return dotted_name_text(d.this_) + "." + d.field.name;
  }
  return {};
}

}  // namespace varilex
