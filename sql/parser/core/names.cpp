// Identifier and name readers, ClickHouse query parameters, qualified object
// names and name lists.
#include "sql/parser/core/names.h"
#include "sql/parser/grammar.h"

#include <algorithm>
#include <string>

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using ast::Identifier;

// These three kinds count as names without asking any keyword predicate. A String is not among
// them, so readers that accept strings test for it themselves.
bool is_plain_name(T t) { return t == T::Identifier || t == T::QuotedIdentifier || t == T::Var; }

// Puts one blank after the colon however the source spaced it: name x with type UInt8 gives {x:
// UInt8}.
std::string parameter_text(const QueryParameter& q) { return "{" + q.name + ": " + q.type + "}"; }

// The failure tail shared by the name readers: a ClickHouse query parameter
// where "{" stands, else "Expected identifier, got {}".
ParseResult<std::optional<QueryParameter>> name_failure_tail(Parser& p) {
  // Yields either a filled optional or an error, never an empty optional, which is why callers
  // dereference the result unchecked. A "{" that opens no parameter comes back empty with the
  // cursor restored and falls through to the error.
  if (p.is(DialectType::ClickHouse) && p.check(T::LBrace)) {
    VANTREL_ASSIGN_OR_RETURN(auto param, parse_clickhouse_query_parameter_parts(p));
    if (param) return param;
  }
  return vantrel::make_err(expected_identifier_error(p));
}

// MySQL names that begin with digits, split by the tokenizer: joined while
// the tokens touch.
// Takes the current token and every following token that touches the one
// before it and that `joins` accepts, as one quoted name.
template <typename Joins>
Identifier glue_touching_tokens(Parser& p, Joins joins) {
  // The first token is taken without a bounds check or a look at its kind, so the caller must
  // already have tested it.
  const Token& first = p.tokens[p.cursor++];
  Identifier id;
  id.name = std::string(token_text(p, first));
  id.quoted = true;
  Span span = first.span;
  while (p.cursor < p.tokens.size()) {
    const Token& t = p.tokens[p.cursor];
    // Touching means that this token starts exactly where the one just consumed ended. With 2024
    // ending at offset 4 and _sales starting at 4, the name becomes 2024_sales; one blank between
    // them would end it after 2024.
    if (t.token_type == T::Eof || t.span.start() != p.tokens[p.cursor - 1].span.end() || !joins(t)) break;
    id.name += token_text(p, t);
    span = Span::covering(span, t.span);
    ++p.cursor;
  }
  id.span = span;
  return id;
}

// Only Var and Identifier tokens are joined on, so a touching keyword, number or quoted name ends
// the name.
Identifier join_adjacent_name_tokens(Parser& p) {
  return glue_touching_tokens(
      p, [](const Token& t) { return t.token_type == T::Var || t.token_type == T::Identifier; });
}

// Without with_span the span stays unset. expect_alias_name asks for that, while the other callers
// keep the span of the whole braces.
Identifier parameter_identifier(const QueryParameter& q, bool with_span) {
  Identifier id;
  id.name = parameter_text(q);
  if (with_span) id.span = q.span;
  return id;
}

}  // namespace

// The caller decides on quoted; the token's own kind is not looked at.
Identifier identifier_from_token(const OwnedToken& token, bool quoted) {
  Identifier id;
  id.name = token.text;
  id.quoted = quoted;
  id.span = token.span;
  return id;
}

// A probe: when the token is no name the result is empty, the cursor has not moved and no error is
// made. Keywords are refused even where other readers would take them as names.
ParseResult<std::optional<Expression>> take_identifier(Parser& p) {
  const Token* t = p.current();
  if (!t) return std::optional<Expression>{};
  bool quoted;
  switch (t->token_type) {
    case T::Identifier: case T::Var: quoted = false; break;
    // A string literal is accepted as a name here and marked quoted, which take_name does not do.
    case T::QuotedIdentifier: case T::String: quoted = true; break;
    default: return std::optional<Expression>{};
  }
  // The name keeps no comment: those around it are left untaken, for the
  // reader that goes on or for the statement to keep.
  Identifier id{.name = std::string(token_text(p, *t)), .quoted = quoted, .trailing_comments = {}, .span = t->span};
  ++p.cursor;
  return std::optional<Expression>{identifier_node(std::move(id))};
}

// Narrower than take_identifier: strings are refused, and the result is a plain Identifier instead
// of an expression node.
std::optional<Identifier> take_name(Parser& p) {
  const Token* t = p.current();
  if (!t || !is_plain_name(t->token_type)) return std::nullopt;
  return take_token_identifier(p);
}

// Has three outcomes. Empty means this is no parameter and the cursor is back where it was; a
// value means the closing brace was consumed; an error means "{name:" was read but the rest does
// not fit. Once the colon is taken there is no way back.
ParseResult<std::optional<QueryParameter>> parse_clickhouse_query_parameter_parts(Parser& p) {
  using Out = std::optional<QueryParameter>;
  if (!p.is(DialectType::ClickHouse) || !p.check(T::LBrace)) return Out{};
  // Kept for two uses: to return the cursor when this proves to be no parameter, and to start the
  // span at the brace.
  std::size_t open = p.cursor;
  ++p.cursor;
  const Token* name = p.current();
  if (!name || !(is_plain_name(name->token_type) || token_can_be_alias(p))) {
    p.cursor = open;
    return Out{};
  }
  QueryParameter q;
  q.name = std::string(token_text(p, *name));
  ++p.cursor;
  // The colon is what settles that this is a parameter. Without it the brace is handed back
  // unread, so the caller can try something else or make its own error.
  if (!p.eat(T::Colon)) {
    p.cursor = open;
    return Out{};
  }
  std::size_t type_start = p.cursor;
  // Open parentheses and brackets are counted so that only a "}" outside both ends the type. In
  // {ids: Array(UInt8)} parens goes to 1 and back to 0 before the brace is met, and the type is
  // what stands between colon and brace.
  int parens = 0, brackets = 0;
  auto missing_brace = [&] { return vantrel::make_err(make_parse_error(p, "Expected } in ClickHouse query parameter")); };
  while (true) {
    if (p.at_end()) return missing_brace();
    T t = p.tokens[p.cursor].token_type;
    if (t == T::LParen) {
      ++parens;
    } else if (t == T::RParen) {
      // A closer with no opener inside the type belongs to the text around the parameter, so the
      // brace must be missing. Testing before the decrement also keeps the count from going below
      // zero.
      if (parens == 0) return missing_brace();
      --parens;
    } else if (t == T::LBracket) {
      ++brackets;
    } else if (t == T::RBracket) {
      if (brackets == 0) return missing_brace();
      --brackets;
    } else if (t == T::RBrace && parens == 0 && brackets == 0) {
      if (p.cursor == type_start) return missing_brace();
      break;
    }
    ++p.cursor;
  }
  // The post-increment leaves close on the brace and the cursor after it. The type text and the
  // span both need that index.
  std::size_t close = p.cursor++;
  q.type = std::string(trim_unicode_whitespace(format_token_context(p.tokens, type_start, close)));
  if (q.type.empty())
    return vantrel::make_err(make_parse_error(p, "Expected parameter kind in ClickHouse query parameter"));
  const Span& a = p.tokens[open].span;
  const Span& b = p.tokens[close].span;
  q.span = Span::covering(a, b);
  return Out{std::move(q)};
}

// Wraps the parts as an expression node: the type text goes into the expression field and the
// style records the brace form. An empty result passes through with the cursor unmoved, so this
// can be tried before other readers.
ParseResult<std::optional<Expression>> parse_clickhouse_query_parameter(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(auto q, parse_clickhouse_query_parameter_parts(p));
  if (!q) return std::optional<Expression>{};
  ast::Parameter param;
  param.name = std::move(q->name);
  param.expression = std::move(q->type);
  param.style = ast::ParameterMarkerStyle::Brace;
  return std::optional<Expression>{Expression::make(ExpressionKind::Parameter, std::move(param))};
}

// The strictest of the text readers: no keyword is taken as a name. It returns text alone, so a
// caller that must know whether the name was quoted has to look at the token before calling.
ParseResult<std::string> expect_identifier_token(Parser& p) {
  const Token* t = p.current();
  if (t && is_plain_name(t->token_type)) {
    ++p.cursor;
    return std::string(token_text(p, *t));
  }
  if (p.is(DialectType::ClickHouse) && p.check(T::LBrace)) {
    VANTREL_ASSIGN_OR_RETURN(auto q, parse_clickhouse_query_parameter_parts(p));
    if (q) return parameter_text(*q);
    // Reached when a brace stands here but does not open a parameter; the cursor is on the brace
    // again.
    return vantrel::make_err(make_parse_error(p, "Expected identifier, got LBrace"));
  }
  return vantrel::make_err(expected_identifier_error(p));
}

// Also takes keywords that token_can_be_identifier allows. A ClickHouse parameter comes back as
// its brace text, which callers cannot tell from an ordinary name.
ParseResult<std::string> expect_identifier(Parser& p) {
  const Token* t = p.current();
  if (t && (is_plain_name(t->token_type) || token_can_be_identifier(p))) {
    ++p.cursor;
    return std::string(token_text(p, *t));
  }
  VANTREL_ASSIGN_OR_RETURN(auto q, name_failure_tail(p));
  return parameter_text(*q);
}

// Differs from expect_identifier only in the keyword test, which is token_can_be_alias here.
// Swapping one reader for the other changes which keywords a clause accepts.
ParseResult<std::string> expect_name_or_parameter(Parser& p) {
  const Token* t = p.current();
  if (t && (is_plain_name(t->token_type) || token_can_be_alias(p))) {
    ++p.cursor;
    return std::string(token_text(p, *t));
  }
  VANTREL_ASSIGN_OR_RETURN(auto q, name_failure_tail(p));
  return parameter_text(*q);
}

// Neither keyword predicate is asked, so a keyword goes to the failure tail and is reported,
// unlike in parse_identifier.
ParseResult<Identifier> expect_identifier_or_number(Parser& p) {
  if (token_starts_digit_name(p)) return join_adjacent_name_tokens(p);
  const Token* t = p.current();
  if (t && is_plain_name(t->token_type)) return take_token_identifier(p);
  VANTREL_ASSIGN_OR_RETURN(auto q, name_failure_tail(p));
  return parameter_identifier(*q, true);
}

ParseResult<Identifier> expect_name_token(Parser& p) {
  // Must be read before the reader runs, which moves the cursor and returns only text.
  const bool quoted = p.check(T::QuotedIdentifier);
  VANTREL_ASSIGN_OR_RETURN(Identifier id, with_token_span(p, [&] { return expect_identifier_token(p); }));
  id.quoted = quoted;
  return id;
}

// The counterpart of expect_name_token that lets in the keywords expect_identifier accepts; the
// quoted flag is again taken first.
ParseResult<Identifier> expect_name_or_keyword(Parser& p) {
  const bool quoted = p.check(T::QuotedIdentifier);
  VANTREL_ASSIGN_OR_RETURN(Identifier id, with_token_span(p, [&] { return expect_identifier(p); }));
  id.quoted = quoted;
  return id;
}

// Tries the forms in turn: digit-led name, plain name, parameter marker, permitted keyword, and
// last a ClickHouse brace parameter or the error. The first that matches consumes its tokens and
// returns.
ParseResult<Identifier> parse_identifier(Parser& p) {
  if (token_starts_digit_name(p)) return join_adjacent_name_tokens(p);
  const Token* t = p.current();
  if (t && is_plain_name(t->token_type)) return take_token_identifier(p);
  if (t && t->token_type == T::Parameter) {
    std::string_view text = token_text(p, *t);
    // The empty test is needed because all_of is true for an empty range. Text 1 gives the name
    // $1; empty text or text with a non-digit gives ?.
    bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    Identifier id;
    id.name = digits ? "$" + std::string(text) : std::string("?");
    id.span = t->span;
    ++p.cursor;
    return id;
  }
  if (t && token_can_be_identifier(p)) {
    Identifier id = take_token_identifier(p);
    // A keyword used as a name is marked unquoted whatever take_token_identifier set.
    id.quoted = false;
    return id;
  }
  VANTREL_ASSIGN_OR_RETURN(auto q, name_failure_tail(p));
  return parameter_identifier(*q, true);
}

// For callers that fill a field in place and need only a status to pass on.
ParseStatus assign_parsed_identifier(Parser& p, Identifier& id) {
  VANTREL_ASSIGN_OR_RETURN(id, parse_identifier(p));
  return vantrel::ok_unit();
}

// Accepts what token_can_be_alias allows, and a ClickHouse parameter in alias position gets no
// span.
ParseResult<Identifier> expect_alias_name(Parser& p) {
  if (token_starts_digit_name(p)) return join_adjacent_name_tokens(p);
  const Token* t = p.current();
  if (t && (is_plain_name(t->token_type) || token_can_be_alias(p))) return take_token_identifier(p);
  VANTREL_ASSIGN_OR_RETURN(auto q, name_failure_tail(p));
  return parameter_identifier(*q, false);
}

ParseResult<Identifier> expect_function_name(Parser& p) {
  const Token* t = p.current();
  if (t) {
    T k = t->token_type;
    // These keywords are function names in every dialect without asking the predicates, so that
    // calls such as LEFT(s, 2) or IF(a, b, c) can be read.
    bool keyword = k == T::Full || k == T::Left || k == T::Next || k == T::All || k == T::Only || k == T::Outer ||
                   k == T::Right || k == T::If;
    if (is_plain_name(k) || keyword || token_can_be_alias(p) ||
        (p.is(DialectType::ClickHouse) && token_type_can_be_identifier(k)))
      return take_token_identifier(p);
    // DuckDB may give a function name as a string; it is marked quoted so that it stays distinct
    // from a bare word.
    if (p.is(DialectType::DuckDB) && k == T::String) {
      Identifier id = take_token_identifier(p);
      id.quoted = true;
      return id;
    }
  }
  // The error is made directly instead of through name_failure_tail, so a ClickHouse brace
  // parameter is not accepted as a function name.
  return vantrel::make_err(expected_identifier_error(p));
}

// Reads names only, strings included: (a, 'b') gives a tuple of two, the second quoted. An empty
// result means either that no parenthesis stood here, with the cursor unmoved, or that one was
// consumed with no name after it.
ParseResult<std::optional<Expression>> parse_parenthesized_name_tuple(Parser& p) {
  if (!p.eat(T::LParen)) return std::optional<Expression>{};
  std::vector<Expression> items;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(auto item, take_identifier(p));
    // Stopping quietly when no name follows lets a trailing comma through: (a,) gives a tuple of
    // one.
    if (!item) break;
    items.push_back(std::move(*item));
    if (!p.eat(T::Comma)) break;
  }
  p.eat(T::RParen);
  if (items.empty()) return std::optional<Expression>{};
  return std::optional<Expression>{Expression::make(ExpressionKind::Tuple, ast::Tuple{std::move(items)})};
}

std::optional<Identifier> take_string_as_identifier(Parser& p) {
  if (!p.check(T::String)) return std::nullopt;
  std::string text(token_text(p, p.tokens[p.cursor++]));
  // Strips one matching pair of quotes if the token text still carries them. The size test matters
  // for a lone quote character, which is both front and back and would make the length underflow.
  if (text.size() >= 2 && ((text.front() == '"' && text.back() == '"') || (text.front() == '\'' && text.back() == '\'')))
    text = text.substr(1, text.size() - 2);
  Identifier id;
  id.name = std::move(text);
  id.quoted = true;
  return id;
}

// Reads one part between dots and leaves the dot for parse_qualified_name. In MySQL and BigQuery a
// part that starts with a Number is glued from touching tokens; other parts go through
// parse_identifier.
ParseResult<Identifier> parse_table_name_part(Parser& p) {
  const Token* t = p.current();
  bool digit_dialect = p.is(DialectType::MySQL) || p.is(DialectType::BigQuery);
  if (t && digit_dialect && t->token_type == T::Number) {
    const bool mysql = p.is(DialectType::MySQL);
    return glue_touching_tokens(p, [mysql](const Token& n) {
      // MySQL joins on only words, while BigQuery joins on whatever touches up to a separator. In
      // BigQuery the touching tokens 123, - and abc become the one name 123-abc.
      if (mysql && !(n.token_type == T::Identifier || n.token_type == T::Var)) return false;
      return !(n.token_type == T::Dot || n.token_type == T::Comma || n.token_type == T::LParen ||
               n.token_type == T::RParen || n.token_type == T::Semicolon);
    });
  }
  VANTREL_ASSIGN_OR_RETURN(Identifier id, parse_identifier(p));
  // A quoted name is complete as it stands and is never extended. For a bare one the dash must
  // touch the tokens on both sides: a-b-c grows to a-b and then a-b-c, while in a - b the cursor
  // stays on the dash.
  if (p.is(DialectType::BigQuery) && !id.quoted) {
    // Dashed project names: a-b-c written without blanks.
    while (p.check(T::Dash) && p.peek(1) && p.tokens[p.cursor].span.start() == p.tokens[p.cursor - 1].span.end() &&
           p.peek(1)->span.start() == p.tokens[p.cursor].span.end() &&
           (is_plain_name(p.peek(1)->token_type) || token_type_can_be_identifier(p.peek(1)->token_type) ||
            p.peek(1)->token_type == T::Number)) {
      ++p.cursor;
      const Token& w = p.tokens[p.cursor++];
      id.name += '-';
      id.name += token_text(p, w);
      // The span is widened only if the name has one, so that an unset span does not turn into one
      // covering only the tail.
      if (id.span) {
        id.span = Span::covering(*id.span, w.span);
      }
    }
  }
  return id;
}

// Places one to three parts: t is the name, s.t schema and name, c.s.t catalog, schema and name. A
// further dot is left unread for the caller. The call form IDENTIFIER(...) fills identifier_func
// in place of the parts.
ParseResult<ast::TableRef> parse_qualified_name(Parser& p) {
  ast::TableRef ref;
  // Taken before anything is consumed, since these comments belong to the first token.
  if (const Token* t = p.current()) ref.leading_comments = token_comments(p, *t);
  const Token* t = p.current();
  // The word must be unquoted and followed directly by "(" to count as the call form; otherwise it
  // is read as an ordinary name part.
  if (t && (t->token_type == T::Var || t->token_type == T::Identifier) && token_word(*t) == Word::Identifier &&
      p.check_next(T::LParen)) {
    p.cursor += 2;
    Expression arg;
    // The dollar sign and the name are separate tokens here and are put together again: $ and tbl
    // give the variable $tbl.
    if (p.eat(T::Dollar)) {
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
      arg = Expression::make(ExpressionKind::Var, ast::Var{"$" + name});
    } else if (p.check(T::Parameter) || p.check(T::Placeholder)) {
      ++p.cursor;
      // Only the fact that a marker stood here is kept, not its text.
      arg = Expression::make(ExpressionKind::Placeholder, ast::Placeholder{});
    } else if (p.check(T::String)) {
      std::string text(token_text(p, p.tokens[p.cursor++]));
      arg = Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::String{std::move(text)}));
    } else {
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
      arg = identifier_node(bare_identifier(std::move(name)));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::Function fn;
    fn.name = "IDENTIFIER";
    fn.args.push_back(std::move(arg));
    ref.identifier_func = Expression::make(ExpressionKind::Function, std::move(fn));
    ref.trailing_comments = previous_token_trailing_comments(p);
    return ref;
  }
  VANTREL_ASSIGN_OR_RETURN(Identifier first, parse_table_name_part(p));
  if (!p.check(T::Dot)) {
    ref.name = std::move(first);
  } else if (p.check_next(T::Dot)) {
    // Two dots in a row, as in c..t: the first part is the catalog, the second the name, and no
    // token is read for the schema.
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(Identifier second, parse_table_name_part(p));
    ref.catalog = std::move(first);
    ref.schema = bare_identifier("");
    ref.name = std::move(second);
  } else if (p.is(DialectType::BigQuery) && p.check_next(T::Star)) {
    // A wildcard after a single part, as in s.*, makes that part the schema and the star itself
    // the table name.
    p.cursor += 2;
    ref.schema = std::move(first);
    ref.name = bare_identifier("*");
  } else {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Identifier second, parse_table_name_part(p));
    if (!p.check(T::Dot)) {
      ref.schema = std::move(first);
      ref.name = std::move(second);
    } else {
      // Only this second dot shows that the first part was a catalog and not a schema, which is
      // why both parts wait in locals until now.
      ++p.cursor;
      ref.catalog = std::move(first);
      ref.schema = std::move(second);
      if (p.is(DialectType::BigQuery) && p.eat(T::Star)) {
        ref.name = bare_identifier("*");
      } else {
        VANTREL_ASSIGN_OR_RETURN(Identifier third, parse_table_name_part(p));
        ref.name = std::move(third);
      }
    }
  }
  // Reads the comments after the last token consumed, so it has to follow the reading of all
  // parts.
  ref.trailing_comments = previous_token_trailing_comments(p);
  return ref;
}

// Flattens the whole path into the text of one bare identifier: a.b.* gives a.b.*. Whether a part
// was quoted is not kept, and no span is set.
ParseResult<Identifier> parse_qualified_star(Parser& p) {
  std::string text;
  while (true) {
    if (p.eat(T::Star)) {
      text += '*';
    } else {
      VANTREL_ASSIGN_OR_RETURN(std::string part, expect_identifier(p));
      text += part;
    }
    if (!p.eat(T::Dot)) break;
    text += '.';
  }
  return bare_identifier(std::move(text));
}

ParseResult<std::vector<Identifier>> parse_identifier_list(Parser& p) {
  std::vector<Identifier> out;
  while (true) {
    Span start = current_or_last_span(p);
    bool quoted = p.check(T::QuotedIdentifier);
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_name_or_parameter(p));
    if (p.is(DialectType::ClickHouse)) {
      while (p.eat(T::Dot)) {
        VANTREL_ASSIGN_OR_RETURN(Identifier part, parse_identifier(p));
        name += '.';
        name += part.name;
      }
    }
    // The last token consumed supplies the trailing comments and the end of the span, so a dotted
    // name is covered from its first part to its last.
    const Token& last = previous_token(p);
    Identifier id;
    id.name = std::move(name);
    id.quoted = quoted;
    id.trailing_comments = token_trailing_comments(p, last);
    id.span = Span::covering(start, last.span);
    out.push_back(std::move(id));
    if (!p.check(T::Comma)) break;
    ++p.cursor;
    // ClickHouse allows a comma before the closing parenthesis: (a, b,) gives two names, with the
    // cursor left on ")" for the caller.
    if (p.is(DialectType::ClickHouse) && p.check(T::RParen)) break;
  }
  return out;
}

// Consumes both parentheses itself and keeps only the text of each name. An empty pair gives an
// empty list, but after a comma another name is required.
ParseResult<std::vector<std::string>> parse_parenthesized_identifier_list(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::vector<std::string> out;
  if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
      out.push_back(std::move(name));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return out;
}

// Reads the columns without any parentheses. Qualifiers are dropped: for t.a the result is a,
// since a join column is named by its last part.
ParseResult<std::vector<Identifier>> parse_using_column_list(Parser& p) {
  std::vector<Identifier> out;
  while (true) {
    if (p.is(DialectType::ClickHouse) && p.check(T::Star)) {
      const Token& star = p.tokens[p.cursor++];
      Identifier id = bare_identifier("*");
      id.span = star.span;
      out.push_back(std::move(id));
    } else {
      Span start = current_or_last_span(p);
      bool quoted = p.check(T::QuotedIdentifier);
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_name_or_parameter(p));
      while (p.eat(T::Dot)) {
        // Start and quoted are taken anew together with the name, so all three describe the part
        // that is kept and not the qualifier before it.
        start = current_or_last_span(p);
        quoted = p.check(T::QuotedIdentifier);
        VANTREL_ASSIGN_OR_RETURN(name, expect_name_or_parameter(p));
      }
      // With a ClickHouse alias, a AS b yields only b, again with its own span and quoted flag.
      if (p.is(DialectType::ClickHouse) && p.eat(T::As)) {
        start = current_or_last_span(p);
        quoted = p.check(T::QuotedIdentifier);
        VANTREL_ASSIGN_OR_RETURN(name, expect_name_or_parameter(p));
      }
      const Token& last = previous_token(p);
      Identifier id;
      id.name = std::move(name);
      id.quoted = quoted;
      id.trailing_comments = token_trailing_comments(p, last);
      id.span = Span::covering(start, last.span);
      out.push_back(std::move(id));
    }
    if (!p.eat(T::Comma)) break;
  }
  return out;
}

// Never fails: it stops at the first token that is neither a name nor a comma and returns what it
// has, possibly nothing.
std::vector<std::string> parse_name_text_list(Parser& p) {
  std::vector<std::string> out;
  while (const Token* t = p.current()) {
    if (is_plain_name(t->token_type) || token_can_be_identifier(p)) {
      out.emplace_back(token_text(p, *t));
      ++p.cursor;
      if (!p.eat(T::Comma)) break;
    } else if (t->token_type == T::Comma) {
      // Extra commas are skipped, so ", a,, b" still gives the two names a and b.
      ++p.cursor;
    } else {
      break;
    }
  }
  return out;
}

// Reads a comma-separated list much like parse_identifier_list, but keeps no trailing comments and
// requires a name after each comma. Outside ClickHouse a dot is not consumed and ends the list.
ParseResult<std::vector<Identifier>> parse_dotted_name(Parser& p) {
  std::vector<Identifier> out;
  while (true) {
    Span start = current_or_last_span(p);
    bool quoted = p.check(T::QuotedIdentifier);
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_name_or_parameter(p));
    if (p.is(DialectType::ClickHouse)) {
      while (p.eat(T::Dot)) {
        VANTREL_ASSIGN_OR_RETURN(std::string part, expect_name_or_parameter(p));
        name += '.';
        name += part;
      }
    }
    const Token& last = previous_token(p);
    Identifier id;
    id.name = std::move(name);
    id.quoted = quoted;
    id.span = Span::covering(start, last.span);
    out.push_back(std::move(id));
    if (!p.eat(T::Comma)) break;
  }
  return out;
}

// The first token decides: if it cannot start a name, the result is empty and nothing is consumed.
// After that the reader is committed, and an error from parse_qualified_name is passed on.
ParseResult<std::optional<Expression>> parse_dotted_reference(Parser& p) {
  const Token* t = p.current();
  if (!t || !(t->token_type == TokenType::Identifier || t->token_type == TokenType::QuotedIdentifier ||
              t->token_type == TokenType::Var || t->token_type == TokenType::Placeholder || token_can_be_identifier(p)))
    return std::optional<Expression>{};
  VANTREL_ASSIGN_OR_RETURN(ast::TableRef ref, parse_qualified_name(p));
  return std::optional<Expression>{Expression::make(ExpressionKind::Table, std::move(ref))};
}

// Gives back a quoted name with its quotes, preferring the source so that the dialect's own quote
// characters survive. Other tokens return their text unchanged.
std::string quoted_identifier_text(const Parser& p, const OwnedToken& token) {
  if (token.token_type != TokenType::QuotedIdentifier) return token.text;
  if (p.source) {
    // The span's unit goes along with its offsets, which mean nothing without it. An empty slice
    // falls through to rebuilding the text.
    std::string text = source_text_slice(p.source, token.span.start(), token.span.end(), token.span.unit());
    if (!text.empty()) return text;
  }
  std::string out = "\"";
  for (char c : token.text) {
    // A double quote inside the name is doubled so that it does not end the name early: a"b
    // becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace varilex
