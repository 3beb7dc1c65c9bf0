// The dispatch of a primary by token type, the name-led constructors (typed
// ARRAY/STRUCT/MAP, MAP {...}, NUMERIC '...', BINARY x) and keyword tokens
// used as names, qualifiers and calls.
#include <algorithm>

#include "sql/ast/wrappers.h"
#include "sql/parser/primary/primary_internal.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_conversion_functions.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_string_functions.h"

namespace varilex::primary_detail {

namespace {

// Takes the kind from current_token_or_last, so that the message can still name a token when the
// input has ended.
[[gnu::noinline]] SqlError unexpected_token(const Parser& p) {
  std::string msg = "Unexpected token: ";
  msg += token_type_name(current_token_or_last(p).token_type);
  return make_parse_error_owned(p, std::move(msg));
}

// "(+)" right after a column: the outer-join mark.
void apply_join_mark(Parser& p, Expression& column) {
  // The three tokens are matched before one is consumed, so a "(" that opens something else stays
  // in place for the next reader.
  if (kind_at(p, 0) == T::LParen && kind_at(p, 1) == T::Plus && kind_at(p, 2) == T::RParen) {
    p.cursor += 3;
    if (auto* c = column.get_if<ast::Column>()) c->join_mark = true;
  }
}

// The comments after a keyword used as a qualifier, or on the lines before
// the "." after it (the cursor): its name keeps none.
std::vector<std::string> comments_before_dot(const Parser& p, OwnedToken& kw) {
  // Taking the comments empties the keyword's own list, so they cannot be attached a second time
  // through kw.
  std::vector<std::string> before_dot = kw.trailing_comments.take();
  // A comment_entry of 0 means the token has no comments, which saves the lookup in the usual
  // case.
  if (!p.at_end() && p.tokens[p.cursor].comment_entry != 0) [[unlikely]] {
    const std::vector<std::string>& leading = token_comments(p, p.tokens[p.cursor]).vec();
    before_dot.insert(before_dot.end(), leading.begin(), leading.end());
  }
  return before_dot;
}

// Those follow the qualified name, as after a table's name: on a column,
// ahead of its own; on the wrapper of anything else.
void keep_comments_before_dot(Expression& qualified, std::vector<std::string> before_dot) {
  if (before_dot.empty()) [[likely]]
    return;
  auto& kept = qualified.is(K::Column) ? qualified.as<ast::Column>().trailing_comments.edit()
                                       : ast::wrapper_comments(qualified).edit();
  kept.insert(kept.begin(), before_dot.begin(), before_dot.end());
}

// keyword . * | keyword . name, with the keyword as the table qualifier.
[[gnu::noinline]] ParseResult<Expression> parse_keyword_qualifier(Parser& p) {
  // Callers have checked that a "." follows the keyword at the cursor. The result is a qualified
  // star or a column.
  VANTREL_ASSIGN_OR_RETURN(OwnedToken kw, advance_token(p));
  // Has to run while the cursor is still on the ".", because it reads the comments in front of the
  // token at the cursor.
  std::vector<std::string> before_dot = comments_before_dot(p, kw);
  VANTREL_TRY(expect_kind(p, T::Dot));
  ast::Identifier table = bare_identifier(std::move(kw.text));
  table.span = kw.span;
  if (p.eat(T::Star)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Star star, parse_star_modifiers(p, std::move(table), {}));
    Expression qualified = Expression::make(K::Star, std::move(star));
    keep_comments_before_dot(qualified, std::move(before_dot));
    return qualified;
  }
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
  ast::Column c;
  if (name.span) c.span = Span::covering(kw.span, *name.span);
  c.name = std::move(name);
  c.table = std::move(table);
  // Read before apply_join_mark, which may move past "(+)" and so change which token is the
  // previous one.
  c.trailing_comments = previous_token_trailing_comments(p);
  Expression col = Expression::make(K::Column, std::move(c));
  keep_comments_before_dot(col, std::move(before_dot));
  apply_join_mark(p, col);
  return parse_json_path_access(p, std::move(col));
}

// RLIKE(...), INSERT(...) and the ClickHouse EXCEPT/INTERSECT(...) calls.
[[gnu::noinline]] ParseResult<Expression> parse_keyword_call(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::string name, advance_token_text(p));
  // Skipped without a check, because the caller has already seen "(" right after the keyword.
  ++p.cursor;  // (
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_settings_list(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  // REGEXP(s, pattern) and RLIKE(s, pattern [, flags]) are the call forms of
  // the match operator (the StarRocks writer spells the match so).
  if ((args.size() == 2 || args.size() == 3) &&
      (ascii_iequals(name, "REGEXP") || ascii_iequals(name, "RLIKE"))) {
    ast::RegexpFunc f;
    f.this_ = std::move(args[0]);
    f.pattern = std::move(args[1]);
    if (args.size() == 3) f.flags = std::move(args[2]);
    return parse_call_suffix(p, Expression::make(K::RegexpLike, std::move(f)));
  }
  // INSERT, EXCEPT and INTERSECT, and a REGEXP or RLIKE with another number of arguments, stay
  // ordinary functions under the name as written.
  return parse_call_suffix(p, function_node(std::move(name), std::move(args)));
}

// CURRENT_DATE, CURRENT_TIME, CURRENT_TIMESTAMP, CURRENT_DATETIME.
[[gnu::noinline]] ParseResult<Expression> parse_current_keyword(Parser& p) {
  // Saved first, because advancing moves the cursor and the Snowflake test below still needs the
  // kind.
  const T kind = kind_at(p, 0);
  VANTREL_ASSIGN_OR_RETURN(std::string name, advance_token_text(p));
  // Snowflake's CURRENT_TIME becomes a Localtime node. CURRENT_TIME and CURRENT_TIME() give the
  // same node, with this_ left unset; a precision is stored in this_.
  if (p.is(DialectType::Snowflake) && kind == T::CurrentTime) {
    ast::Localtime lt;
    if (p.eat(T::LParen)) {
      if (!p.check(T::RParen)) {
        VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_settings_list(p));
        // CURRENT_TIME takes one precision; a longer list would be lost.
        if (args.size() > 1) return vantrel::make_err(error_at(p, "Expected at most one argument in CURRENT_TIME"));
        if (!args.empty()) lt.this_ = std::move(args[0]);
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
    }
    return parse_json_path_access(p, Expression::make(K::Localtime, std::move(lt)));
  }
  if (!p.eat(T::LParen)) {
    ast::Function f;
    f.name = std::move(name);
    // Keeps CURRENT_DATE apart from CURRENT_DATE(), which goes through function_node below and
    // does not set this flag.
    f.no_parens = true;
    return parse_json_path_access(p, Expression::make(K::Function, std::move(f)));
  }
  std::vector<Expression> args;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_settings_list(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return parse_json_path_access(p, function_node(std::move(name), std::move(args)));
}

// The comments of a call named by a keyword (IF, LEFT, ...) that no reader
// took, and those after the word, which was read with them: written after
// the call, as the call path does for a name.
void keep_keyword_call_comments(const Parser& p, std::size_t name_at, OwnedToken& kw, Expression& call) {
  // With no comments in the whole token list there is nothing to keep, so the usual call pays only
  // for this test.
  if (p.tokens.comment_entry_count() == 0) return;
  keep_untaken_comments(p, name_at + 1, call);
  if (kw.trailing_comments.empty()) return;
  // The plain call's reader keeps those after the name itself.
  const std::vector<std::string>& after_name = kw.trailing_comments.vec();
  // Looks for the comments after the keyword as one unbroken run within a list, since a reader may
  // have stored others before or after them.
  const auto holds = [&after_name](const vantrel::CommentList& list) {
    const std::vector<std::string>& v = list.vec();
    return std::search(v.begin(), v.end(), after_name.begin(), after_name.end()) != v.end();
  };
  // Walks from the outermost Annotated wrapper inwards to the function. If a node on the way
  // already holds the comments, they are kept and the function returns; adding them again would
  // write them twice.
  for (const Expression* e = &call;;) {
    if (e->is(K::Function) && holds(e->as<ast::Function>().trailing_comments)) return;
    if (!e->is(K::Annotated)) break;
    if (holds(e->as<ast::Annotated>().trailing_comments)) return;
    e = &e->as<ast::Annotated>().this_;
  }
  std::vector<std::string> held = kw.trailing_comments.take();
  auto& kept = ast::wrapper_comments(call).edit();
  // They stood right after the name, so they go ahead of the comments the wrapper has collected
  // from later tokens.
  kept.insert(kept.begin(), held.begin(), held.end());
}

// What follows "keyword ." (cursor after the dot): a star, a field, a call
// or a column.
[[gnu::noinline]] ParseResult<Expression> keyword_qualified_rest(Parser& p, OwnedToken kw) {
  // The forms are tried from the most specific to the general one: star, ClickHouse "^", number,
  // and last a name that may turn out to be a call.
  if (p.eat(T::Star)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Star star, parse_star_modifiers(p, bare_identifier(std::move(kw.text)), {}));
    return Expression::make(K::Star, std::move(star));
  }
  if (p.is(DialectType::ClickHouse) && p.eat(T::Caret)) {
    // The caret is stored as part of the field name, so "kw.^a" has the field "^a". With no name
    // after it, the field is "^" alone.
    std::string field = "^";
    if (p.check(T::Identifier) || p.check(T::Var) || token_can_be_identifier(p)) {
      field += token_text(p, p.tokens[p.cursor++]);
    }
    ast::DotAccess d;
    d.this_ = column_node(bare_identifier(std::move(kw.text)));
    d.field = bare_identifier(std::move(field));
    return parse_json_path_access(p, Expression::make(K::Dot, std::move(d)));
  }
  // A numbered field such as "kw.1" becomes a dot access whose field is an identifier with the
  // text "1", because parse_identifier below is meant for names.
  if (p.check(T::Number)) {
    ast::DotAccess d;
    d.this_ = column_node(bare_identifier(std::move(kw.text)));
    d.field = bare_identifier(std::string(token_text(p, p.tokens[p.cursor++])));
    return parse_json_path_access(p, Expression::make(K::Dot, std::move(d)));
  }
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
  // Must be decided before "(" is eaten; otherwise the "(+)" in "left.x(+)" would be read as the
  // arguments of a call named x.
  const bool join_mark = kind_at(p, 0) == T::LParen && kind_at(p, 1) == T::Plus && kind_at(p, 2) == T::RParen;
  if (!join_mark && p.eat(T::LParen)) {
    std::vector<Expression> args;
    if (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(args, parse_function_arguments(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    Expression call = prefix_safe_function_name(p.dialect(), column_node(bare_identifier(std::move(kw.text))),
                                                std::move(name), std::move(args));
    return parse_json_path_access(p, std::move(call));
  }
  ast::Column c;
  if (name.span) c.span = Span::covering(kw.span, *name.span);
  c.name = std::move(name);
  c.table = bare_identifier(std::move(kw.text));
  // Only the text of kw has been moved away; its span is still valid and marks where the qualifier
  // stands.
  c.table->span = kw.span;
  c.trailing_comments = previous_token_trailing_comments(p);
  Expression col = Expression::make(K::Column, std::move(c));
  apply_join_mark(p, col);
  return parse_json_path_access(p, std::move(col));
}

// A keyword that may serve as a name: a call, a qualified name, a qualified
// star or a column.
[[gnu::noinline]] ParseResult<Expression> parse_keyword_as_name(Parser& p) {
  // Remembered before the keyword is consumed, as keep_keyword_call_comments searches from the
  // token after it.
  const std::size_t name_at = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(OwnedToken kw, advance_token(p));
  // In Teradata a "(" followed by FORMAT does not open a call. The keyword is then read as a
  // column, and the parenthesis is left for a later reader.
  if (p.check(T::LParen) && !(p.is(DialectType::Teradata) && next_is(p, 1, T::Format))) {
    ++p.cursor;
    std::string upper = ascii_upper(kw.text);
    Expression call;
    // rfind at position 0 is a prefix test, so longer names that begin with OVERLAY take this path
    // too.
    if (p.is(DialectType::ClickHouse) && upper.size() >= 7 && upper.rfind("OVERLAY", 0) == 0) {
      VANTREL_ASSIGN_OR_RETURN(call, parse_clickhouse_overlay_call(p, kw.text, upper));
    } else {
      VANTREL_ASSIGN_OR_RETURN(call, parse_call_body(p, kw.text, upper));
      VANTREL_ASSIGN_OR_RETURN(call, parse_aggregate_arguments(p, std::move(call)));
    }
    VANTREL_ASSIGN_OR_RETURN(call, parse_call_suffix(p, std::move(call)));
    // Comes after the call and its suffix have been read, because only then is it known which
    // comments no reader took.
    keep_keyword_call_comments(p, name_at, kw, call);
    return call;
  }
  // With neither "(" nor "." after it, the keyword is a plain column.
  if (!p.check(T::Dot)) return parse_json_path_access(p, column_from_token(kw, true));
  // Collected while the cursor is still on the "." and before kw is moved away below; attached
  // again once the qualified expression exists.
  std::vector<std::string> before_dot = comments_before_dot(p, kw);
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression qualified, keyword_qualified_rest(p, std::move(kw)));
  keep_comments_before_dot(qualified, std::move(before_dot));
  return qualified;
}

bool is_current_keyword(T t) {
  return t == T::CurrentDate || t == T::CurrentDateTime || t == T::CurrentTime || t == T::CurrentTimestamp;
}

// Asked after token_can_be_alias has turned a token down: these words may still qualify a name, as
// in "left.x", but only when a "." follows.
bool is_column_capable_keyword(T t) {
  return t == T::All || t == T::Full || t == T::Left || t == T::Next || t == T::Only || t == T::Outer ||
         t == T::Right || t == T::If;
}

// The primaries that start with neither a literal nor a name: keywords used
// as names, parameters, NEXT VALUE FOR and the ClickHouse word forms. Out of
// line, so that the frame of every nested name or call stays small.
[[gnu::noinline]] ParseResult<Expression> parse_unnamed_primary(Parser& p, const Token* cur, T kind) {
  // Tested ahead of the other uses of NEXT, as a qualifier or as a call, and with all three words,
  // so that a column named next is not mistaken for a sequence read.
  if (kind == T::Next && check_word_at(p, 1, Word::Value) && check_word_at(p, 2, Word::For)) {
    ++p.cursor;
    return parse_next_value_for(p);
  }
  if (p.is(DialectType::ClickHouse)) {
    // EXCEPT is a column here unless "(" follows, which makes it a call. FROM counts as a column
    // only before "," or ".", since elsewhere it begins the FROM clause.
    if ((kind == T::Except && !next_is(p, 1, T::LParen)) ||
        (kind == T::From && (next_is(p, 1, T::Comma) || next_is(p, 1, T::Dot)))) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken kw, advance_token(p));
      if (p.eat(T::Dot)) {
        // The start is taken before the name is consumed and the end from the last token consumed,
        // so the span covers the whole name.
        std::uint64_t start = current_or_last_span(p).start();
        VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
        ast::Identifier id = bare_identifier(std::move(name));
        const Token& last = previous_token(p);
        id.span = last.span.with_start(start);
        ast::Identifier table = bare_identifier(std::move(kw.text));
        table.span = kw.span;
        const Span whole = Span::covering(kw.span, *id.span);
        Expression column = column_node(std::move(id), std::move(table));
        column.as<ast::Column>().span = whole;
        return column;
      }
      return column_node(bare_identifier(std::move(kw.text)));
    }
    const T probe = cur ? kind : current_token_or_last(p).token_type;
    T after = kind_at(p, 1);
    // A ClickHouse word that may be an identifier but not an alias is a plain column, provided no
    // string, number, name or "(" follows, as those would make it the head of a longer form.
    if (token_type_can_be_identifier(probe) && !token_can_be_alias(p) && after != T::String &&
        after != T::Number && !is_name_token(after) && after != T::LParen) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken kw, advance_token(p));
      ast::Identifier id = bare_identifier(std::move(kw.text));
      id.span = kw.span;
      ast::Column c;
      c.name = std::move(id);
      c.span = kw.span;
      return Expression::make(K::Column, std::move(c));
    }
  }
  // "%" shares its token kind with the word PERCENT, which may be a name.
  const bool percent_sign = kind == T::Percent && token_text(p, *cur) == "%";
  // A sign that turns out not to be a parameter goes on with percent_sign still set, which keeps
  // it out of parse_keyword_as_name at the end.
  if (percent_sign) {
    VANTREL_ASSIGN_OR_RETURN(auto percent, parse_percent_parameter(p));
    if (percent) return std::move(*percent);
  }
  // Handles the end of the input, the "%" sign and words that cannot be an alias. Parameters are
  // tried first, then the few uses such keywords still have; what remains is an error.
  if (!cur || percent_sign || !token_can_be_alias(p)) {
    VANTREL_ASSIGN_OR_RETURN(auto param, parse_parameter_token(p));
    if (param) return std::move(*param);
    if (is_column_capable_keyword(kind) && next_is(p, 1, T::Dot)) return parse_keyword_qualifier(p);
    // NEXT(...) takes its arguments through the table function reader, unlike the other keyword
    // calls.
    if (kind == T::Next && next_is(p, 1, T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(std::string name, advance_token_text(p));
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_table_function_arguments(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      return function_node(std::move(name), std::move(args));
    }
    if (cur && token_can_be_column_keyword(p)) {
      // In "LEFT JOIN" the word belongs to the join, not to an expression, so a keyword before
      // JOIN or "(" is refused instead of becoming a column.
      if (next_is(p, 1, T::Join) || next_is(p, 1, T::LParen)) return vantrel::make_err(unexpected_token(p));
      VANTREL_ASSIGN_OR_RETURN(OwnedToken kw, advance_token(p));
      return parse_json_path_access(p, column_from_token(kw, true));
    }
    return vantrel::make_err(unexpected_token(p));
  }
  return parse_keyword_as_name(p);
}

// The fallback group, in its fixed order.
[[gnu::noinline]] ParseResult<Expression> parse_primary_by_token_fallback(Parser& p, const Token* cur) {
  // At the end of the input kind is Eof, so the keyword tests below do not match and
  // parse_unnamed_primary reports the error.
  const T kind = cur ? cur->token_type : T::Eof;
  const bool name_token = is_name_token(kind);
  // Goes before the name reader: in "ARRAY<INT>[1]" a plain name would leave "<" to be read as a
  // comparison.
  if (cur && (name_token || token_can_be_alias(p))) {
    VANTREL_ASSIGN_OR_RETURN(auto constructed, parse_typed_constructor(p));
    if (constructed) return std::move(*constructed);
  }
  if (cur) {
    // Also ahead of the name reader, since BINARY arrives as an ordinary word and would otherwise
    // become a column.
    VANTREL_ASSIGN_OR_RETURN(auto binary, parse_binary_cast(p));
    if (binary) return std::move(*binary);
  }
  // CASE and TOP serve as table names only directly before a "."; otherwise they keep their usual
  // meaning.
  if ((kind == T::Case || kind == T::Top) && next_is(p, 1, T::Dot)) return parse_keyword_qualifier(p);
  if (next_is(p, 1, T::LParen) &&
      (kind == T::RLike || kind == T::Insert ||
       (p.is(DialectType::ClickHouse) && (kind == T::Except || kind == T::Intersect))))
    return parse_keyword_call(p);
  if (is_current_keyword(kind)) return parse_current_keyword(p);
  if (name_token) {
    // An empty result leaves the cursor on the word, so a column or call named NUMERIC is still
    // read by parse_name_or_call.
    VANTREL_ASSIGN_OR_RETURN(auto typed, parse_typed_numeric_literal(p));
    if (typed) return std::move(*typed);
    return parse_name_or_call(p);
  }
  return parse_unnamed_primary(p, cur, kind);
}

}  // namespace

// Sends literals and stars off by token kind and plain names straight to parse_name_or_call.
// may_start_name_led_form must hold back each word the constructors in the fallback look for, or
// ARRAY<...>, NUMERIC '...' and BINARY x would be read as simple names.
ParseResult<Expression> parse_primary_by_token(Parser& p) {
  const Token* cur = p.current();
  if (cur) {
    switch (cur->token_type) {
      case T::Star:
        return parse_star_primary(p);
      case T::String: case T::DollarString: case T::TripleDoubleQuotedString: case T::TripleSingleQuotedString:
      case T::BitString: case T::HexString: case T::ByteString: case T::NationalString: case T::EscapeString:
      case T::RawString: case T::UnicodeString: case T::HexNumber:
        return parse_string_literal_token(p);
      case T::Number:
        return parse_number_literal_token(p);
      case T::Timestamp:
        return parse_timestamp_keyword(p);
      case T::DateTime:
        return parse_datetime_keyword(p);
      default:
        break;
    }
  }
  // Names and calls, the most common primaries, go straight to their reader.
  if (cur && is_name_token(cur->token_type) && !may_start_name_led_form(p, *cur)) return parse_name_or_call(p);
  return parse_primary_by_token_fallback(p, cur);
}

// ---- Name-led constructors --------------------------------------------------

[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_typed_constructor(Parser& p) {
  using Out = std::optional<Expression>;
  // Every name primary passes here: test the words before copying any text.
  const Word head = token_word(p.tokens[p.cursor]);
  if (head != Word::Array && head != Word::Struct && head != Word::Map) return Out{};
  std::string_view word = token_text(p, p.tokens[p.cursor]);
  // Without "<" or "{" the word is left alone with the cursor unmoved, so ARRAY[...] and MAP(...)
  // go to other readers.
  if (!next_is(p, 1, T::Lt) && !next_is(p, 1, T::LBrace)) return Out{};
  std::string upper = ascii_upper(word);
  if (next_is(p, 1, T::Lt)) {
    ++p.cursor;
    // The cursor is already past the word, on the "<", which is why the word is passed along in
    // upper case.
    VANTREL_ASSIGN_OR_RETURN(ast::DataType type, parse_named_complex_type(p, upper));
    if (p.check(T::LParen)) {
      if (upper == "MAP") {
        // The arguments of MAP<...>(...) have no place in the tree.
        return vantrel::make_err(error_at(p, "Unsupported syntax: MAP<...>(...) constructor"));
      }
      ++p.cursor;
      Expression value;
      if (upper == "ARRAY") {
        ast::Array array;
        if (!p.check(T::RParen)) {
          while (true) {
            VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
            array.expressions.push_back(std::move(e));
            // A comma must be followed by another value: unlike MAP {...} below, this loop does
            // not look for the closer after it.
            if (!p.eat(T::Comma)) break;
          }
        }
        value = Expression::make(K::Array, std::move(array));
      } else {
        ast::Struct s;
        if (!p.check(T::RParen)) {
          VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> fields, parse_struct_field_list(p));
          // The name slot stays empty, because parse_struct_field_list returns each field as one
          // expression.
          for (auto& f : fields) s.fields.emplace_back(std::nullopt, std::move(f));
        }
        value = Expression::make(K::Struct, std::move(s));
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
      // The typed constructor is kept as a cast of an untyped value: ARRAY<INT>(1, 2) becomes the
      // array 1, 2 cast to ARRAY<INT>. An empty list still carries its type this way.
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_json_path_access(p, cast_node(std::move(value), std::move(type))));
      return Out{std::move(e)};
    }
    // The bracket form builds the same cast, so ARRAY<INT>[1, 2] and ARRAY<INT>(1, 2) give the
    // same shape of tree.
    if (p.eat(T::LBracket)) {
      ast::Array array;
      if (!p.check(T::RBracket)) {
        VANTREL_ASSIGN_OR_RETURN(array.expressions, parse_function_arguments(p));
      }
      VANTREL_TRY(expect_kind(p, T::RBracket));
      Expression cast = cast_node(Expression::make(K::Array, std::move(array)), std::move(type));
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_json_path_access(p, std::move(cast)));
      return Out{std::move(e)};
    }
    // With no value after the ">", the type itself is the expression.
    return Out{Expression::make(K::DataType, std::move(type))};
  }
  // ARRAY or STRUCT before "{" matches nothing here and returns empty with the cursor unmoved.
  if (upper == "MAP" && next_is(p, 1, T::LBrace)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::LBrace));
    ast::MapConstructor m;
    m.curly_brace_syntax = true;
    m.with_map_keyword = true;
    if (!p.eat(T::RBrace)) {
      while (true) {
        // The key is read as a primary only, because the ":" after it has to remain as the
        // separator; the value may be a full expression.
        VANTREL_ASSIGN_OR_RETURN(Expression key, guarded_primary(p));
        VANTREL_TRY(expect_kind(p, T::Colon));
        VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
        // Keys and values are pushed in pairs, so the same index in both vectors belongs to one
        // entry.
        m.keys.push_back(std::move(key));
        m.values.push_back(std::move(value));
        // Allows a trailing comma: in "{'a': 1,}" the comma is eaten, the "}" is seen and the loop
        // ends before another key is tried.
        if (!p.eat(T::Comma) || p.check(T::RBrace)) break;
      }
      VANTREL_TRY(expect_kind(p, T::RBrace));
    }
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_json_path_access(p, Expression::make(K::MapFunc, std::move(m))));
    return Out{std::move(e)};
  }
  return Out{};
}

[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_typed_numeric_literal(Parser& p) {
  using Out = std::optional<Expression>;
  // The string must follow directly, so NUMERIC(10, 2) or a column called numeric is not touched.
  if (!next_is(p, 1, T::String)) return Out{};
  const Word w = word_at(p);
  if (w != Word::Numeric && w != Word::Decimal && w != Word::Bignumeric && w != Word::Bigdecimal) return Out{};
  ++p.cursor;
  std::string text(token_text(p, p.tokens[p.cursor++]));
  // All four words give the same Decimal type with no precision set: NUMERIC '1.5' becomes the
  // string '1.5' cast to a decimal.
  return Out{cast_node(string_literal(std::move(text)), ast::DataType(ast::DataType::Decimal{}))};
}

[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_binary_cast(Parser& p) {
  using Out = std::optional<Expression>;
  // Needs a token after the word, because BINARY at the end of the input can only be a name.
  if (!p.check(T::Var) || token_word(p.tokens[p.cursor]) != Word::Binary || !p.peek(1)) return Out{};
  // Before these tokens BINARY has no operand or is used as a name, as in "binary.x", "binary, y"
  // or "BINARY(x)", so it is left to the name reader.
  switch (kind_at(p, 1)) {
    case T::LParen: case T::RParen: case T::Comma: case T::Dot: case T::Semicolon: case T::Eof:
      return Out{};
    default:
      break;
  }
  ++p.cursor;
  // Only a unary operand is taken, so "BINARY a = b" casts a alone and the comparison applies to
  // the result.
  VANTREL_ASSIGN_OR_RETURN(Expression operand, parse_unary(p));
  return Out{cast_node(std::move(operand), ast::DataType(ast::DataType::Binary{}))};
}

}  // namespace varilex::primary_detail
