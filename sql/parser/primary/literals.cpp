// Literal primaries: strings of every kind, numbers, TIMESTAMP and DATETIME
// typed literals, bind parameters and variables, and the star.
#include <charconv>

#include "sql/parser/primary/primary_internal.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_similarity_array_string_functions.h"
#include "sql/ast/wrappers.h"

namespace varilex::primary_detail {

namespace {

// Accepts decimal digits only, over the whole text: "12" gives 12, while an empty text, "1.5",
// "12a" and "4294967296" give nothing.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  std::uint32_t v = 0;
  if (text.empty()) return std::nullopt;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it cannot use without reporting an error, so the end
  // pointer must be compared as well. A value too large for 32 bits shows up in ec.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// MySQL: "0x" followed by something that is not hexadecimal is a name.
bool mysql_hex_name(const Parser& p, std::string_view t) {
  // At least one character must follow the prefix, so "0x" alone is not a name. "0xAG" is one
  // because of the G, and "0xAF" stays a number.
  if (!p.is(DialectType::MySQL) || t.size() < 3 || t[0] != '0' || (t[1] != 'x' && t[1] != 'X')) return false;
  for (std::size_t i = 2; i < t.size(); ++i)
    if (!is_hex_digit(t[i])) return true;
  return false;
}

// The name is stored as quoted although the source wrote it bare, with the span of the original
// token.
Expression quoted_identifier_node(std::string_view text, const Span& span) {
  return identifier_node(
      ast::Identifier{.name = std::string(text), .quoted = true, .trailing_comments = {}, .span = span});
}

// True only when no character lies between the two tokens. The number reader uses it to tell 1_000
// from 1 followed by a separate word.
bool adjacent(const Token& a, const Token& b) { return a.span.end() == b.span.start(); }

// A string's comments go after it as a typed literal's word's do.
Expression string_token_literal(OwnedToken t) {
  // The text is moved out first; the second step needs only the trailing comments, which are still
  // in the token.
  Expression lit = string_literal(std::move(t.text));
  return keep_keyword_comments(std::move(lit), t);
}

Expression parameter_node(ast::Parameter param) { return Expression::make(K::Parameter, std::move(param)); }

bool name_like(const Parser& p) {
  // True implies that a token exists at the cursor, and callers rely on this when they index the
  // token list straight after the test.
  const Token* t = p.current();
  return t && (is_name_token(t->token_type) || token_can_be_alias(p));
}

}  // namespace

// The comments after a typed literal's word, which the literal has no place
// for between the word and its text: written after the literal.
Expression keep_keyword_comments(Expression literal, OwnedToken& kw) {
  // With no comments the literal comes back without a wrapper. Otherwise the comments are taken
  // out of the token, which must not be expected to hold them afterwards.
  if (kw.trailing_comments.empty()) return literal;
  ast::Annotated a;
  a.this_ = std::move(literal);
  a.trailing_comments = kw.trailing_comments.take();
  return Expression::make(K::Annotated, std::move(a));
}

// The cursor must be on one of the string kinds or a hexadecimal number; any other kind ends in
// the internal failure below. Each form yields one node, and the JSON path reader is entered only
// when the next token may begin a path.
ParseResult<Expression> parse_string_literal_token(Parser& p) {
  // A lone plain string without comments, nearly every string literal: its
  // text is read in place, with no token of its own.
  if (p.check(T::String) && lone_plain_string(p)) {
    const Token& t = p.tokens[p.cursor++];
    Expression literal = string_literal_of(token_text(p, t));
    if (!path_suffix_may_follow(p)) return literal;
    return parse_json_path_access(p, std::move(literal));
  }
  // From here on the token is owned, so its text can be moved into the node. Each kind gets its
  // own literal type, which keeps the notation used in the source.
  VANTREL_ASSIGN_OR_RETURN(OwnedToken t, advance_token(p));
  using L = ast::Literal;
  Expression result;
  switch (t.token_type) {
    case T::BitString: result = Expression::make(K::Literal, L(L::BitString{std::move(t.text)})); break;
    case T::HexString: result = Expression::make(K::Literal, L(L::HexString{std::move(t.text)})); break;
    case T::ByteString: result = Expression::make(K::Literal, L(L::ByteString{std::move(t.text)})); break;
    case T::NationalString: result = Expression::make(K::Literal, L(L::NationalString{std::move(t.text)})); break;
    case T::EscapeString: result = Expression::make(K::Literal, L(L::EscapeString{std::move(t.text)})); break;
    case T::RawString: result = Expression::make(K::Literal, L(L::RawString{std::move(t.text)})); break;
    case T::DollarString: result = Expression::make(K::Literal, L(L::DollarString{std::move(t.text)})); break;
    case T::TripleDoubleQuotedString:
      // The quote character is stored beside the text because both triple-quoted kinds share one
      // literal type and could not be told apart otherwise.
      result = Expression::make(K::Literal, L(L::TripleQuotedString{{std::move(t.text), '"'}}));
      break;
    case T::TripleSingleQuotedString:
      result = Expression::make(K::Literal, L(L::TripleQuotedString{{std::move(t.text), '\''}}));
      break;
    case T::String: {
      result = string_token_literal(std::move(t));
      if (!p.check(T::String)) break;
      // Adjacent strings concatenate: 'a' 'b' is CONCAT('a', 'b').
      std::vector<Expression> parts;
      parts.push_back(std::move(result));
      // Only plain strings join. 'a' 'b' 'c' becomes one CONCAT call with three arguments, not
      // nested calls, and a prefixed string such as N'd' ends the run.
      while (p.check(T::String)) {
        VANTREL_ASSIGN_OR_RETURN(OwnedToken next, advance_token(p));
        // Comments on lines of their own between two strings are read as
        // the next one's; kept after the string before, as those on its
        // line are.
        if (!next.comments.empty()) {
          // This has to happen before the new string is pushed, while back() is still the one
          // before it. The comments are appended, so those already kept there stay first.
          auto& kept = ast::wrapper_comments(parts.back()).edit();
          kept.insert(kept.end(), next.comments.vec().begin(), next.comments.vec().end());
        }
        parts.push_back(string_token_literal(std::move(next)));
      }
      result = function_node("CONCAT", std::move(parts));
      break;
    }
    case T::UnicodeString: {
      ast::UnicodeString u;
      u.this_ = string_literal(std::move(t.text));
      // UESCAPE and its character are optional; without them escape stays unset.
      if (match_plain_word(p, Word::Uescape)) {
        VANTREL_ASSIGN_OR_RETURN(Expression escape, guarded_primary(p));
        u.escape = std::move(escape);
      }
      result = Expression::make(K::UnicodeString, std::move(u));
      break;
    }
    case T::HexNumber:
      if (mysql_hex_name(p, t.text)) {
        result = quoted_identifier_node(t.text, t.span);
      } else {
        result = Expression::make(K::Literal, L(L::HexNumber{std::move(t.text)}));
      }
      break;
    default:
      vantrel::internal_failure("internal error: entered unreachable code: string literal token");
  }
  if (!path_suffix_may_follow(p)) return result;
  return parse_json_path_access(p, std::move(result));
}

// After the plain-number shortcut the special forms are tried in order: a MySQL name that looks
// like a hexadecimal number, two tokens that form one literal, and a number carrying its cast
// type. Whatever remains is kept as an ordinary number.
ParseResult<Expression> parse_number_literal_token(Parser& p) {
  if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
  // The text is read in place: a number needs no token of its own (a copy
  // of the text and of the comment lists).
  const Token& tok = p.tokens[p.cursor++];
  const std::string_view text = token_text(p, tok);
  if (plain_number(p, text)) {
    Expression plain = number_literal_of(text);
    if (!path_suffix_may_follow(p)) return plain;
    return parse_json_path_access(p, std::move(plain));
  }
  Expression result;
  // The cursor has already passed the number, so current() is the token after it. It may be null
  // at the end of input, hence the guards before its kind and text are read.
  const Token* next = p.current();
  const bool next_word = next && (next->token_type == T::Var || next->token_type == T::Identifier) && adjacent(tok, *next);
  std::string_view next_text = next ? token_text(p, *next) : std::string_view();
  auto hex_word = [](std::string_view w) {
    // An x with no digits after it is refused, so at least one hexadecimal digit is needed.
    if (w.size() < 2 || (w[0] != 'x' && w[0] != 'X')) return false;
    for (std::size_t i = 1; i < w.size(); ++i)
      if (!is_hex_digit(w[i])) return false;
    return true;
  };
  if (mysql_hex_name(p, text)) {
    result = quoted_identifier_node(text, tok.span);
  } else if (p.is(DialectType::Teradata) && text == "0" && next_word && hex_word(next_text)) {
    // For 0x1F split into "0" and "x1F", the x is dropped and the literal holds "1F". The extra
    // cursor step consumes the word, which would otherwise be read again as an alias or a name.
    std::string hex(next_text.substr(1));
    ++p.cursor;
    result = Expression::make(K::Literal, ast::Literal(ast::Literal::HexString{std::move(hex)}));
  } else if (p.is(DialectType::ClickHouse) && next_word && !next_text.empty() && next_text[0] == '_') {
    // The digit separators stay in the text: "1" followed directly by "_000" gives the number
    // 1_000.
    std::string joined = std::string(text) + std::string(next_text);
    ++p.cursor;
    result = number_literal(std::move(joined));
  } else if (auto split = text.find("::"); split != std::string_view::npos) {
    // A number token can carry its type after "::". For "1::BIGINT" the split is at 1, so the
    // number is "1" and the type text starts at 3.
    std::string number(text.substr(0, split));
    std::string type(text.substr(split + 2));
    using DT = ast::DataType;
    DT to;
    // The comparison is exact, in capitals. Any other spelling is kept unchanged as a custom type
    // name, so no type text is lost.
    if (type == "FLOAT") to = DT(DT::Float{});
    else if (type == "BIGINT") to = DT(DT::BigInt{});
    else if (type == "DOUBLE") to = DT(DT::Double{});
    else if (type == "TINYINT") to = DT(DT::TinyInt{});
    else if (type == "DECIMAL") to = DT(DT::Decimal{});
    else if (type == "SMALLINT") to = DT(DT::SmallInt{});
    else to = DT(DT::Custom{std::move(type)});
    result = cast_node(number_literal(std::move(number)), std::move(to));
  } else {
    result = number_literal_of(text);
  }
  if (!path_suffix_may_follow(p)) return result;
  return parse_json_path_access(p, std::move(result));
}

// The word can begin a call, a type with precision or zone words, a typed literal or a plain
// column name. The tests below run in that order, and the column reading is what remains when
// nothing else fits.
ParseResult<Expression> parse_timestamp_keyword(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken kw, advance_token(p));
  using DT = ast::DataType;
  // Reads the optional zone words and builds the type. WITHOUT TIME ZONE and no words at all give
  // the same type without zone. TIME and ZONE are each matched if present, and their absence
  // raises no error here.
  auto zone_words = [&](std::optional<std::uint32_t> precision) -> DT {
    if (!p.eat(T::With)) {
      if (match_word(p, Word::Without)) {
        match_word(p, Word::Time);
        match_word(p, Word::Zone);
      }
      return DT(DT::Timestamp{precision, false});
    }
    if (p.eat(T::Local) || match_word(p, Word::Local)) {
      match_word(p, Word::Time);
      match_word(p, Word::Zone);
      // The local-zone form is a custom type whose precision goes into the name: 3 gives
      // TIMESTAMPLTZ(3).
      return DT(DT::Custom{precision ? "TIMESTAMPLTZ(" + std::to_string(*precision) + ")" : "TIMESTAMPLTZ"});
    }
    match_word(p, Word::Time);
    match_word(p, Word::Zone);
    return DT(DT::Timestamp{precision, true});
  };
  // A string after the type makes a cast of that string; without one the type itself is the
  // result.
  auto finish = [&](DT type) -> Expression {
    if (p.check(T::String)) {
      std::string text(token_text(p, p.tokens[p.cursor++]));
      return cast_node(string_literal(std::move(text)), std::move(type));
    }
    return Expression::make(K::DataType, std::move(type));
  };
  if (p.check(T::LParen)) {
    bool precision_form = false;
    // TIMESTAMP(3) could be a type or a call, so the tokens are inspected before the cursor moves.
    // Counting from the parenthesis at 0, the number is at 1, its close at 2 and the deciding
    // token at 3. Only WITH, WITHOUT or a string there selects the precision form; TIMESTAMP(3) on
    // its own is a call.
    if (kind_at(p, 1) == T::Number) {
      std::size_t after = next_is(p, 2, T::RParen) ? 3 : 2;
      const Token* w = p.peek(after);
      precision_form = w && (w->token_type == T::With || w->token_type == T::String ||
                             (!is_string_kind(w->token_type) && w->token_type != T::QuotedIdentifier &&
                              token_word(*w) == Word::Without));
    }
    if (!precision_form) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(Expression call, parse_call_body(p, kw.text, "TIMESTAMP"));
      return parse_call_suffix(p, std::move(call));
    }
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::int64_t precision, expect_number(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return finish(zone_words(static_cast<std::uint32_t>(precision)));
  }
  // WITH alone is not enough, since it can also open a different clause. It belongs to the type
  // only when TIME or LOCAL follows; otherwise it is left unread.
  const Token* after_with = p.peek(1);
  if ((p.check(T::With) && after_with &&
       (token_word(*after_with) == Word::Time || token_word(*after_with) == Word::Local)) ||
      check_word(p, Word::Without)) {
    return finish(zone_words(std::nullopt));
  }
  if (p.check(T::String)) {
    std::string text(token_text(p, p.tokens[p.cursor++]));
    Expression literal;
    // Without a dialect the string becomes a cast to a timestamp without zone. Dialects outside
    // both special cases keep the typed literal.
    if (p.dialect() == kNoDialect) {
      literal = cast_node(string_literal(std::move(text)), DT(DT::Timestamp{}));
    } else if (bare_timestamp_has_zone(p.dialect())) {
      // A BigQuery TIMESTAMP literal is a point in time: as the typed
      // literal it would be written elsewhere as a time without zone.
      literal = cast_node(string_literal(std::move(text)), DT(DT::Timestamp{std::nullopt, true}));
    } else {
      literal = Expression::make(K::Literal, ast::Literal(ast::Literal::Timestamp{std::move(text)}));
    }
    return keep_keyword_comments(std::move(literal), kw);
  }
  // Nothing that fits a literal, type or call follows, so the word is an ordinary column name.
  return column_from_token(kw, false);
}

// Simpler than the TIMESTAMP reader: an opening parenthesis means a call straight away, with no
// precision form to tell apart, and zone words are not looked for.
ParseResult<Expression> parse_datetime_keyword(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken kw, advance_token(p));
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(Expression call, parse_call_body(p, kw.text, "DATETIME"));
    return parse_call_suffix(p, std::move(call));
  }
  if (p.check(T::String)) {
    std::string text(token_text(p, p.tokens[p.cursor++]));
    return keep_keyword_comments(Expression::make(K::Literal, ast::Literal(ast::Literal::Datetime{std::move(text)})),
                                 kw);
  }
  return column_from_token(kw, false);
}

ParseResult<Expression> parse_star_primary(Parser& p) {
  // *COLUMNS( is recognised from three tokens, and the cursor skips all of them at once. The
  // argument is a bare star or an expression, and unpack records the star in front. A quoted
  // "COLUMNS" does not match.
  const Token* after = p.peek(1);
  if (after && is_name_token(after->token_type) && after->token_type != T::QuotedIdentifier &&
      token_word(*after) == Word::Columns && next_is(p, 2, T::LParen)) {
    p.cursor += 3;
    ast::Columns cols;
    if (p.eat(T::Star)) {
      cols.this_ = Expression::make(K::Star, ast::Star{});
    } else {
      VANTREL_ASSIGN_OR_RETURN(cols.this_, parse_expression_guarded(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    cols.unpack = boolean_node(true);
    return Expression::make(K::Columns, std::move(cols));
  }
  // The pattern form must be tried before the plain star, as it starts with the same token. The
  // step below assumes that a failed try leaves the cursor on the star.
  VANTREL_ASSIGN_OR_RETURN(auto pattern, parse_clickhouse_star_pattern(p));
  if (pattern) return parse_json_path_access(p, std::move(*pattern));
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(ast::Star star, parse_star_modifiers(p, std::nullopt, {}));
  return Expression::make(K::Star, std::move(star));
}

// ---- Parameters and variables ------------------------------------------------

ParseResult<std::optional<Expression>> parse_percent_parameter(Parser& p) {
  using Out = std::optional<Expression>;
  // Accepts %s and %(name)s. For anything else the result is empty and the cursor has not moved,
  // so the caller can still treat the percent sign in another way.
  const Token* next = p.peek(1);
  if (next && next->token_type == T::Var && token_text(p, *next) == "s") {
    p.cursor += 2;
    ast::Parameter param;
    param.style = ast::ParameterMarkerStyle::Percent;
    return Out{parameter_node(std::move(param))};
  }
  if (!next || next->token_type != T::LParen) return Out{};
  p.cursor += 2;
  if (!name_like(p)) return vantrel::make_err(error_at(p, "Expected parameter name after %("));
  ast::Parameter param;
  param.style = ast::ParameterMarkerStyle::Percent;
  param.name = std::string(token_text(p, p.tokens[p.cursor++]));
  VANTREL_TRY(expect_kind(p, T::RParen));
  // The closing s of %(name)s is optional here and is not stored in the node.
  if (p.check(T::Var) && token_text(p, p.tokens[p.cursor]) == "s") ++p.cursor;
  return Out{parameter_node(std::move(param))};
}

ParseResult<std::optional<Expression>> parse_parameter_token(Parser& p) {
  using Out = std::optional<Expression>;
  using S = ast::ParameterMarkerStyle;
  // Each case consumes its own marker and builds a node whose style records which marker was
  // written. A kind not listed gives an empty result with the cursor unmoved, whereas a known
  // marker followed by something unusable is an error.
  const T kind = kind_at(p, 0);
  ast::Parameter param;
  switch (kind) {
    case T::Colon: {
      ++p.cursor;
      const Token* t = p.current();
      if (t && t->token_type == T::Number) {
        std::string text(token_text(p, *t));
        ++p.cursor;
        // Digits become an index, so :2 is stored as index 2 with no name. Number text that is not
        // a whole 32-bit value, such as 1.5, is an error.
        auto index = parse_u32(text);
        if (!index) return vantrel::make_err(make_parse_error_owned(p, "Invalid colon parameter: :" + text));
        param.index = index;
      } else if (name_like(p)) {
        // A quoted name keeps its mark: written bare, :"c d" would read as
        // the parameter c aliased d.
        param.quoted = p.tokens[p.cursor].token_type == T::QuotedIdentifier;
        param.name = std::string(token_text(p, p.tokens[p.cursor++]));
      } else {
        return vantrel::make_err(error_at(p, "Expected parameter name after :"));
      }
      param.style = S::Colon;
      return Out{parameter_node(std::move(param))};
    }
    case T::DAt: {
      ++p.cursor;
      const Token* t = p.current();
      if (!t) return vantrel::make_err(error_at(p, "Expected variable name after @"));
      T k = t->token_type;
      // The two flags keep @'a b' and a quoted identifier apart from a bare name. A number is
      // accepted too but stays a name: @1 is stored with name "1", not with an index.
      if (k == T::String) {
        param.string_quoted = true;
      } else if (k == T::QuotedIdentifier) {
        param.quoted = true;
      } else if (!(k == T::Identifier || k == T::Var || k == T::Number || token_type_can_be_identifier(k))) {
        return vantrel::make_err(error_at(p, "Expected variable name after @"));
      }
      param.name = std::string(token_text(p, *t));
      ++p.cursor;
      param.style = S::At;
      return Out{parameter_node(std::move(param))};
    }
    case T::AtAt: {
      ++p.cursor;
      // Only these two kinds can take a qualifier. Both parts are joined into one string, so the
      // dot is part of the name in the node; other words usable as identifiers are taken alone.
      if (p.check(T::Identifier) || p.check(T::Var)) {
        std::string name(token_text(p, p.tokens[p.cursor++]));
        if (p.eat(T::Dot)) {
          // @@global.sql_mode: one level of qualification.
          if (name_like(p)) {
            name += '.';
            name += token_text(p, p.tokens[p.cursor++]);
          } else {
            return vantrel::make_err(error_at(p, "Expected variable name after @@"));
          }
        }
        param.name = std::move(name);
      } else if (token_can_be_identifier(p)) {
        param.name = std::string(token_text(p, p.tokens[p.cursor++]));
      } else {
        return vantrel::make_err(error_at(p, "Expected variable name after @@"));
      }
      param.style = S::DoubleAt;
      return Out{parameter_node(std::move(param))};
    }
    case T::Dollar: {
      ++p.cursor;
      // Reads ${name} and ${name:text}. For ${a:b} the name is "a" and expression is "b", kept as
      // text rather than parsed.
      if (p.eat(T::LBrace)) {
        if (!name_like(p)) return vantrel::make_err(error_at(p, "Expected identifier after ${"));
        param.name = std::string(token_text(p, p.tokens[p.cursor++]));
        if (p.eat(T::Colon)) {
          if (!name_like(p)) return vantrel::make_err(error_at(p, "Expected identifier after : in ${...}"));
          param.expression = std::string(token_text(p, p.tokens[p.cursor++]));
        }
        VANTREL_TRY(expect_kind(p, T::RBrace));
        param.style = S::DollarBrace;
        return Out{parameter_node(std::move(param))};
      }
      if (p.check(T::Number)) {
        std::string text(token_text(p, p.tokens[p.cursor++]));
        auto index = parse_u32(text);
        if (!index) return vantrel::make_err(make_parse_error_owned(p, "Invalid dollar parameter: $" + text));
        param.index = index;
        param.style = S::Dollar;
        // A numbered parameter may be followed by a path. The colon form is read first and its
        // result is handed to the general path reader; the named form below returns without either
        // step.
        VANTREL_ASSIGN_OR_RETURN(Expression e, parse_colon_json_path(p, parameter_node(std::move(param))));
        VANTREL_ASSIGN_OR_RETURN(e, parse_json_path_access(p, std::move(e)));
        return Out{std::move(e)};
      }
      if (name_like(p)) {
        param.name = std::string(token_text(p, p.tokens[p.cursor++]));
        param.style = S::Dollar;
        return Out{parameter_node(std::move(param))};
      }
      return vantrel::make_err(error_at(p, "Expected number or identifier after $"));
    }
    case T::Parameter: {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken t, advance_token(p));
      // Here marker and number come in one token. Text that is a whole number gives an indexed
      // parameter in the dollar style, and all other text gives a plain placeholder.
      auto index = parse_u32(t.text);
      if (!index) return Out{Expression::make(K::Placeholder, ast::Placeholder{})};
      param.index = index;
      param.style = S::Dollar;
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_colon_json_path(p, parameter_node(std::move(param))));
      VANTREL_ASSIGN_OR_RETURN(e, parse_json_path_access(p, std::move(e)));
      return Out{std::move(e)};
    }
    case T::QDColon: {
      // One token stands for both the placeholder and the cast operator, so only the target type
      // is left to read. The flag marks the cast as written with the double colon.
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(ast::DataType to, parse_cast_target_type(p));
      ast::Cast c;
      c.this_ = Expression::make(K::Placeholder, ast::Placeholder{});
      c.to = std::move(to);
      c.double_colon_syntax = true;
      return Out{Expression::make(K::Cast, std::move(c))};
    }
    // Percent parameters have a reader of their own, parse_percent_parameter; a percent sign that
    // arrives here can only be reported.
    case T::Percent:
      return vantrel::make_err(error_at(p, "Expected 's' or '(' after % for parameter"));
    default:
      return Out{};
  }
}

}  // namespace varilex::primary_detail

namespace varilex {

// Expects the cursor on a number or string that simple_literal_at has accepted. Text that is not
// plain goes to the full readers above.
ParseResult<Expression> take_simple_literal(Parser& p) {
  // No suffix follows (simple_literal_at): the plain forms are built here,
  // in the result returned, without the readers' frames and suffix tests.
  const Token& t = p.tokens[p.cursor];
  if (t.token_type == TokenType::Number) {
    const std::string_view text = token_text(p, t);
    if (!primary_detail::plain_number(p, text)) return primary_detail::parse_number_literal_token(p);
    // The cursor moves only after the plain test has passed, because the full reader must find it
    // still on the literal.
    ++p.cursor;
    return ParseResult<Expression>(number_literal_of(text));
  }
  if (!primary_detail::lone_plain_string(p)) return primary_detail::parse_string_literal_token(p);
  ++p.cursor;
  return ParseResult<Expression>(string_literal_of(token_text(p, t)));
}

}  // namespace varilex
