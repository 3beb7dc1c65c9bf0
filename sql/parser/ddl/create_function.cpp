// CREATE [TABLE] FUNCTION: the head (name, parameters, LANGUAGE, RETURNS),
// then the characteristics of every dialect in any order, the body forms
// among them.
#include <algorithm>

#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/core/type_builders.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_routine_ddl.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using Kind = ast::FunctionPropertyKind;
using Body = ast::FunctionBody;

// The kind joins the order of first appearance; a repeated clause keeps its
// first place.
void record_kind(ast::CreateFunction& f, Kind k) {
  // A linear search is enough for a list that holds each kind at most once. LANGUAGE, STRICT,
  // LANGUAGE in the characteristics gives Language, NullInput: the second LANGUAGE overwrites the
  // stored name but adds no second entry.
  if (std::find(f.property_order.begin(), f.property_order.end(), k) == f.property_order.end())
    f.property_order.push_back(k);
}

// The three tokens are checked before the cursor moves, so an IF without NOT EXISTS is left in
// place for the name parser.
bool match_if_not_exists(Parser& p) {
  if (!(p.check(T::If) && next_is(p, 1, T::Not) && next_is(p, 2, T::Exists))) return false;
  p.cursor += 3;
  return true;
}

// ON NULL INPUT after RETURNS NULL or CALLED: each word when it stands next.
void eat_on_null_input(Parser& p) {
  p.eat(T::On);
  p.eat(T::Null);
  p.eat(T::Input);
}

// "name type, ..." of RETURNS TABLE < ... > or ( ... ), each item as its
// name as written and the type's text.
ParseResult<std::string> read_table_columns(Parser& p) {
  std::string out;
  while (true) {
    const std::size_t at = p.cursor;
    // The call only checks the name and steps over it; its result is dropped. The text is then
    // taken from the source between the two cursor positions, which keeps any quotes around the
    // name.
    VANTREL_TRY(expect_identifier_token(p));
    std::string item = token_range_source_text(p, at, p.cursor);
    VANTREL_ASSIGN_OR_RETURN(DataType type, parse_data_type(p));
    item += ' ';
    item += tb::format_data_type_name(type);
    if (!out.empty()) out += ", ";
    out += item;
    // The first item without a comma after it ends the list. The closing > or ) is left for
    // read_return_clause to check, and a comma with no name behind it is an error.
    if (!p.eat(T::Comma)) return out;
  }
}

// The tokens after "(" up to the matching ")" (left at the cursor) as
// written.
std::string capture_to_closing_paren(Parser& p) {
  // The caller has already consumed the opening parenthesis, hence the depth of 1. In "id INT, n
  // DECIMAL(10, 2))" the depth goes to 2 at the inner "(", back to 1, and reaches 0 at the last
  // ")", so the type's own parentheses stay inside the text. With no match the scan stops at the
  // end of input, and the caller's check for ")" then fails.
  const std::size_t from = p.cursor;
  int depth = 1;
  while (!p.at_end()) {
    const T t = p.tokens[p.cursor].token_type;
    if (t == T::LParen) ++depth;
    if (t == T::RParen && --depth == 0) break;
    ++p.cursor;
  }
  return token_range_source_text(p, from, p.cursor);
}

// What follows RETURNS in the head.
ParseStatus read_return_clause(Parser& p, ast::CreateFunction& f) {
  const Token* t = p.current();
  if (t && t->token_type == T::Var && token_text(p, *t).starts_with("@")) {
    VANTREL_ASSIGN_OR_RETURN(std::string variable, advance_token_text(p));
    if (!p.eat(T::Table)) {
      VANTREL_ASSIGN_OR_RETURN(f.return_type, parse_data_type(p));
      return vantrel::ok_unit();
    }
    // The table variable form fills two fields: return_type says TABLE, while returns_table_body
    // keeps the full text, such as "@t TABLE (id INT)", because the column list is captured as
    // source text and not parsed.
    f.return_type = tb::custom("TABLE");
    if (!p.eat(T::LParen)) {
      f.returns_table_body = variable + " TABLE";
      return vantrel::ok_unit();
    }
    std::string columns = capture_to_closing_paren(p);
    f.returns_table_body = variable + " TABLE (" + columns + ")";
    VANTREL_TRY(expect_kind(p, T::RParen));
    return vantrel::ok_unit();
  }
  // With a column list only returns_table_body is set and return_type stays empty; a bare TABLE
  // does the reverse. Code that asks whether a function returns a table has to look at both
  // fields.
  if (p.eat(T::Table)) {
    if (p.eat(T::Lt)) {
      VANTREL_ASSIGN_OR_RETURN(std::string columns, read_table_columns(p));
      if (!p.eat(T::Gt)) return vantrel::make_err(make_parse_error(p, "Expected > after TABLE column definitions"));
      f.returns_table_body = "TABLE <" + columns + ">";
    } else if (p.eat(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(std::string columns, read_table_columns(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      f.returns_table_body = "TABLE (" + columns + ")";
    } else {
      f.return_type = tb::custom("TABLE");
    }
    return vantrel::ok_unit();
  }
  // A bare word is a user type and keeps its letters as written.
  if (!p.is(DialectType::MySQL) && t && is_word_type(t->token_type) &&
      !(next_is(p, 1, T::LParen) || next_is(p, 1, T::LBracket))) {
    // Only a single word gets here. A word followed by "(" or "[", such as DECIMAL(10, 2), has
    // arguments or an array suffix and goes on to parse_data_type below.
    VANTREL_ASSIGN_OR_RETURN(std::string name, advance_token_text(p));
    f.return_type = tb::custom(std::move(name));
    return vantrel::ok_unit();
  }
  VANTREL_ASSIGN_OR_RETURN(f.return_type, parse_data_type(p));
  return vantrel::ok_unit();
}

ParseResult<Expression> read_query(Parser& p) { return parse_statement(p); }

// After RETURN: a query, or an expression under the stack-growth rule.
ParseResult<Expression> read_return_value(Parser& p) {
  // SELECT and WITH are tested first because a query is read by the statement parser, while other
  // values go through the guarded expression parser.
  if (p.check(T::Select) || p.check(T::With)) return read_query(p);
  return parse_expression_guarded(p);
}

// The statements of a BEGIN ... END block (cursor after BEGIN) as written,
// without the closing END, which is consumed.
std::string capture_block(Parser& p) {
  const std::size_t from = p.cursor;
  // block_end only looks ahead and moves nothing, so the text can be cut before the cursor jumps
  // to the end of the block.
  const std::size_t end = block_end(p, from);
  std::string text = token_range_source_text(p, from, end);
  // In an unclosed block the index is that of the end of input, not of an END. The check keeps the
  // cursor there instead of moving it past the last token.
  p.cursor = end < p.tokens.size() && p.tokens[end].token_type == T::End ? end + 1 : end;
  return text;
}

ParseStatus read_as_body(Parser& p, ast::CreateFunction& f) {
  // The caller must have seen AS at the cursor, since this step does not check it. The kind is
  // recorded before the body form is known, so the forms below need not do it themselves.
  ++p.cursor;  // AS
  record_kind(f, Kind::As);
  if (match_word(p, Word::Return)) {
    VANTREL_ASSIGN_OR_RETURN(Expression value, read_return_value(p));
    f.body = Body::Return{std::move(value)};
    return vantrel::ok_unit();
  }
  const Token* t = p.current();
  // Having no token counts as Eof, which matches none of the special forms and ends in the
  // expression branch.
  const T kind = t ? t->token_type : T::Eof;
  if (kind == T::String) {
    f.body = Body::StringLiteral{token_text_string(p, *t)};
    ++p.cursor;
  } else if (kind == T::DollarString) {
    // The token text holds the body and the tag of the dollar quote with a NUL between them. They
    // are stored apart so that the tag is not lost.
    NulSplit parts = split_at_nul(token_text(p, *t));
    f.body = Body::DollarQuoted{std::move(parts.body), std::move(parts.tag)};
    ++p.cursor;
  } else if (kind == T::Table) {
    ++p.cursor;
    // AS TABLE supplies the return type only when RETURNS has set none; a type already read is
    // kept.
    if (!f.return_type) f.return_type = tb::custom("TABLE");
    VANTREL_ASSIGN_OR_RETURN(Expression query, read_query(p));
    f.body = Body::Return{std::move(query)};
  } else if (kind == T::Begin) {
    // BEGIN is stepped over first because capture_block and block_end count from inside the block,
    // starting at depth 1.
    ++p.cursor;
    f.body = Body::Block{capture_block(p)};
  } else if (kind == T::Select || kind == T::With) {
    VANTREL_ASSIGN_OR_RETURN(Expression query, read_query(p));
    f.body = Body::Expression{std::move(query)};
  } else {
    VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
    f.body = Body::Expression{std::move(value)};
  }
  return vantrel::ok_unit();
}

// EXTERNAL [NAME] followed by a string or a name.
ParseStatus read_external_body(Parser& p, ast::CreateFunction& f) {
  ++p.cursor;
  match_word(p, Word::Name);
  if (p.check(T::String)) {
    f.body = Body::External{token_text_string(p, p.tokens[p.cursor++])};
    return vantrel::ok_unit();
  }
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
  f.body = Body::External{std::move(name)};
  return vantrel::ok_unit();
}

// SET name = value | TO value | FROM CURRENT; a string value keeps its
// quotes as written.
ParseStatus read_set_option(Parser& p, ast::CreateFunction& f) {
  ++p.cursor;  // SET
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
  ast::FunctionSetValue value;
  if (p.check(T::From)) {
    // CURRENT is checked before anything is consumed, so the error is raised with the cursor still
    // on FROM.
    if (!p.check_next(T::Current))
      return vantrel::make_err(make_parse_error(p, "Expected CURRENT after FROM in SET option"));
    p.cursor += 2;
    value = ast::FunctionSetValue(ast::FunctionSetValue::Tag::FromCurrent);
  } else {
    // The flag keeps the spelling: SET a TO b is stored as the value b with true, SET a = b as b
    // with false.
    bool use_to = false;
    if (p.eat(T::To))
      use_to = true;
    else if (!p.eat(T::Eq))
      return vantrel::make_err(make_parse_error(p, "Expected = or TO after SET key"));
    std::string text;
    if (p.check(T::String)) {
      // The source text of the one token is used instead of its value, so 'b' with quotes stays
      // distinct from the bare name b.
      text = token_range_source_text(p, p.cursor, p.cursor + 1);
      ++p.cursor;
    } else {
      VANTREL_ASSIGN_OR_RETURN(text, expect_identifier(p));
    }
    value = ast::FunctionSetValue::Value{std::move(text), use_to};
  }
  // Repeated SET clauses are all kept in set_options in their written order, while Kind::Set
  // enters property_order once.
  f.set_options.push_back(ast::FunctionSetOption{std::move(name), std::move(value)});
  record_kind(f, Kind::Set);
  return vantrel::ok_unit();
}

// USING JAR 'uri', FILE 'uri' ARCHIVE 'uri' (commas optional).
ParseStatus read_using_resources(Parser& p, ast::CreateFunction& f) {
  ++p.cursor;  // USING
  while (check_word(p, Word::Jar) || check_word(p, Word::File) ||
         check_word(p, Word::Archive)) {
    // check_word does not consume, so the resource word is still at the cursor and is taken here.
    // It is stored in upper case: jar becomes JAR.
    std::string kind = ascii_upper(token_text(p, p.tokens[p.cursor++]));
    VANTREL_ASSIGN_OR_RETURN(std::string uri, expect_string(p));
    f.using_resources.push_back(ast::FunctionUsingResource{std::move(kind), std::move(uri)});
    p.eat(T::Comma);
  }
  record_kind(f, Kind::Using);
  return vantrel::ok_unit();
}

bool is_value_token(const Parser& p) {
  const Token* t = p.current();
  // The closing parenthesis is refused up front, which lets PACKAGES () end its loop at once with
  // an empty list.
  if (!t || t->token_type == T::RParen || t->token_type == T::Eof) return false;
  switch (t->token_type) {
    case T::String: case T::Number: case T::Identifier: case T::Var:
      return true;
    default:
      return token_can_be_identifier(p);
  }
}

// PACKAGES [=] ( 'a', 'b' ): present even when empty.
ParseStatus read_packages(Parser& p, ast::CreateFunction& f) {
  p.eat(T::Eq);
  std::vector<std::string> packages;
  if (p.eat(T::LParen)) {
    while (is_value_token(p)) {
      VANTREL_ASSIGN_OR_RETURN(std::string text, advance_token_text(p));
      packages.push_back(std::move(text));
      // After a comma the loop condition is tested again, so a list such as ('a', ) ends normally
      // at the parenthesis.
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  // A second PACKAGES clause replaces the list, unlike OPTIONS and ENVIRONMENT, whose items are
  // appended.
  f.packages = std::move(packages);
  record_kind(f, Kind::Packages);
  return vantrel::ok_unit();
}

// OPTIONS ( ... ) or ENVIRONMENT ( ... ) appended to `into`.
ParseStatus read_expression_list(Parser& p, std::vector<Expression>& into) {
  // Without a parenthesis nothing is read or added, and this is not an error.
  if (!p.check(T::LParen)) return vantrel::ok_unit();
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> items, parse_parenthesized_expression_list(p));
  for (Expression& e : items) into.push_back(std::move(e));
  return vantrel::ok_unit();
}

// The words that may follow NOT or NO (and any other turn of the loop):
// determinism, null input, security and SQL data access. False when none
// stands here.
bool read_characteristic_word(Parser& p, ast::CreateFunction& f) {
  using Access = ast::FunctionDataAccess;
  if (match_word(p, Word::Deterministic) || match_word(p, Word::Immutable)) {
    f.deterministic = true;
    record_kind(f, Kind::Determinism);
  } else if (match_word(p, Word::Stable) || match_word(p, Word::Volatile)) {
    f.deterministic = false;
    record_kind(f, Kind::Determinism);
  } else if (match_word(p, Word::Strict)) {
    // STRICT sets both flags, whereas RETURNS NULL ON NULL INPUT sets only the second, so strict
    // tells which spelling was used.
    f.strict = true;
    f.returns_null_on_null_input = true;
    record_kind(f, Kind::NullInput);
  } else if (match_word(p, Word::Called)) {
    eat_on_null_input(p);
    f.returns_null_on_null_input = false;
    record_kind(f, Kind::NullInput);
  } else if (match_word(p, Word::Security)) {
    if (match_word(p, Word::Definer))
      f.security = ast::FunctionSecurity::Definer;
    else if (match_word(p, Word::Invoker))
      f.security = ast::FunctionSecurity::Invoker;
    record_kind(f, Kind::Security);
  } else if (match_word(p, Word::Contains)) {
    match_word(p, Word::Sql);
    f.sql_data_access = Access::ContainsSql;
    record_kind(f, Kind::SqlDataAccess);
  } else if (match_word(p, Word::Reads)) {
    match_word(p, Word::Sql);
    match_word(p, Word::Data);
    f.sql_data_access = Access::ReadsSqlData;
    record_kind(f, Kind::SqlDataAccess);
  } else if (p.eat(T::No)) {
    // NO without SQL stays consumed; the later rules read what follows.
    if (!match_word(p, Word::Sql)) return false;
    f.sql_data_access = Access::NoSql;
    record_kind(f, Kind::SqlDataAccess);
  } else if (match_word(p, Word::Modifies)) {
    match_word(p, Word::Sql);
    match_word(p, Word::Data);
    f.sql_data_access = Access::ModifiesSqlData;
    record_kind(f, Kind::SqlDataAccess);
  } else {
    return false;
  }
  return true;
}

// Again means that a clause was read and another may follow; Done ends the loop in
// parse_create_function.
enum class Turn { Again, Done };

// One turn of the characteristics loop.
ParseResult<Turn> read_characteristic(Parser& p, ast::CreateFunction& f) {
  const Token* t = p.current();
  // The semicolon is not consumed; it stays at the cursor for the caller.
  if (!t || t->token_type == T::Semicolon || t->token_type == T::Eof) return Turn::Done;
  switch (t->token_type) {
    case T::Returns:
      ++p.cursor;
      // NULL after RETURNS starts a null-input clause, not a type, so both RETURNS INT and RETURNS
      // NULL ON NULL INPUT can stand in one statement.
      if (p.eat(T::Null)) {
        eat_on_null_input(p);
        f.returns_null_on_null_input = true;
        record_kind(f, Kind::NullInput);
      } else {
        VANTREL_ASSIGN_OR_RETURN(f.return_type, parse_data_type(p));
      }
      return Turn::Again;
    case T::Not:
      // NOT has to be handled together with DETERMINISTIC here, before read_characteristic_word,
      // whose rule for that word alone stores true.
      ++p.cursor;
      if (match_word(p, Word::Deterministic)) {
        f.deterministic = false;
        record_kind(f, Kind::Determinism);
        return Turn::Again;
      }
      // NOT without DETERMINISTIC stays consumed; the word rules read what
      // follows.
      break;
    case T::Language: {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(std::string language, parse_language_name(p));
      f.language = std::move(language);
      record_kind(f, Kind::Language);
      return Turn::Again;
    }
    default:
      break;
  }
  if (read_characteristic_word(p, f)) return Turn::Again;
  if (match_word(p, Word::Return)) {
    VANTREL_ASSIGN_OR_RETURN(Expression value, read_return_value(p));
    f.body = Body::Return{std::move(value)};
  } else if (p.check(T::Set)) {
    VANTREL_TRY(read_set_option(p, f));
  } else if (p.check(T::As)) {
    VANTREL_TRY(read_as_body(p, f));
    if (tsql_body_runs_on(p, f.body)) {
      // The body runs to the end of the batch: what follows it without a
      // ";" is more of it, never a clause or a second body.
      VANTREL_TRY(read_rest_of_routine_body(p));
      return Turn::Done;
    }
  } else if (p.check(T::Using)) {
    VANTREL_TRY(read_using_resources(p, f));
  } else if (check_word(p, Word::External)) {
    VANTREL_TRY(read_external_body(p, f));
  } else if (match_word(p, Word::Options)) {
    VANTREL_TRY(read_expression_list(p, f.options));
    record_kind(f, Kind::Options);
  } else if (match_word(p, Word::Environment)) {
    VANTREL_TRY(read_expression_list(p, f.environment));
    record_kind(f, Kind::Environment);
  } else if (match_word(p, Word::Handler)) {
    // Whether "=" was written is kept, so that HANDLER = 'f' and HANDLER 'f' remain distinct.
    f.handler_uses_eq = p.eat(T::Eq);
    if (p.check(T::String)) f.handler = token_text_string(p, p.tokens[p.cursor++]);
    record_kind(f, Kind::Handler);
  } else if (match_word(p, Word::RuntimeVersion)) {
    p.eat(T::Eq);
    if (is_value_token(p)) {
      VANTREL_ASSIGN_OR_RETURN(std::string version, advance_token_text(p));
      f.runtime_version = std::move(version);
    }
    record_kind(f, Kind::RuntimeVersion);
  } else if (match_word(p, Word::Packages)) {
    VANTREL_TRY(read_packages(p, f));
  } else if (match_words(p, {Word::Parameter, Word::Style})) {
    VANTREL_ASSIGN_OR_RETURN(std::string style, expect_identifier(p));
    f.parameter_style = ascii_upper(style);
    record_kind(f, Kind::ParameterStyle);
  } else if (check_word(p, Word::Sql) && check_word_at(p, 1, Word::Security)) {
    // Both words are checked before either is consumed, so SQL without SECURITY is left in place.
    // The result goes into the same field as plain SECURITY.
    p.cursor += 2;
    if (match_word(p, Word::Definer))
      f.security = ast::FunctionSecurity::Definer;
    else if (match_word(p, Word::Invoker))
      f.security = ast::FunctionSecurity::Invoker;
    record_kind(f, Kind::Security);
  } else if (p.check(T::Select) || p.check(T::With)) {
    VANTREL_ASSIGN_OR_RETURN(Expression query, read_query(p));
    f.body = Body::Expression{std::move(query)};
  } else {
    // An unknown word is no error here: the loop ends with the cursor on it, and the caller
    // decides what it means.
    return Turn::Done;
  }
  // A branch that gets here must have consumed at least one token. A new rule that consumed
  // nothing would make the loop in parse_create_function run forever.
  return Turn::Again;
}

// Tells whether the word after END closes a compound statement whose opening block_end does not
// count. CASE is absent because it does open a level there.
bool is_compound_end_word(const Token& t) {
  if (t.token_type == T::If || t.token_type == T::For) return true;
  if (!is_word_type(t.token_type)) return false;
  const Word w = token_word(t);
  return w == Word::Loop || w == Word::While || w == Word::Repeat;
}

}  // namespace

// PostgreSQL also takes the language as a string (LANGUAGE 'sql'): the same
// name.
ParseResult<std::string> parse_language_name(Parser& p) {
  if (p.check(T::String)) return advance_token_text(p);
  return expect_identifier(p);
}

// Returns the index of the END that matches a BEGIN just before `from`, or of the end of input if
// there is none. In "CASE WHEN a THEN 1 END; IF b THEN c; END IF; END" the depth rises to 2 at
// CASE, falls to 1 at its END, is unchanged by END IF, and reaches 0 at the last END.
std::size_t block_end(const Parser& p, std::size_t from) {
  int depth = 1;
  std::size_t i = from;
  while (i < p.tokens.size() && p.tokens[i].token_type != T::Eof) {
    const T t = p.tokens[i].token_type;
    if (t == T::Begin || t == T::Case) {
      ++depth;
    } else if (t == T::End) {
      const Token* after = i + 1 < p.tokens.size() ? &p.tokens[i + 1] : nullptr;
      // END CASE closes the CASE that opened a level; END IF, END LOOP ...
      // close nothing.
      const bool end_case = after && (after->token_type == T::Case || token_word(*after) == Word::Case);
      if (after && !end_case && is_compound_end_word(*after)) {
        // Both tokens are skipped. The opening IF or LOOP never raised the depth, so counting this
        // END would close the block too early.
        i += 2;
        continue;
      }
      if (--depth == 0) return i;
      // The CASE of END CASE must be stepped over, or the next turn would take it for a new CASE
      // and raise the depth again.
      if (end_case) ++i;
    }
    ++i;
  }
  return i;
}

// Expects the cursor on FUNCTION; the words before it arrive as flags. The head is read in fixed
// order, then read_characteristic runs until it reports Done.
ParseResult<Expression> parse_create_function(Parser& p, bool or_replace, bool or_alter, bool temporary,
                                              bool table_function) {
  VANTREL_TRY(expect_kind(p, T::Function));
  ast::CreateFunction f;
  f.or_replace = or_replace;
  f.or_alter = or_alter;
  f.temporary = temporary;
  f.is_table_function = table_function;
  f.if_not_exists = match_if_not_exists(p);
  VANTREL_ASSIGN_OR_RETURN(f.name, parse_qualified_name(p));
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(f.parameters, parse_procedure_parameters(p, false));
    VANTREL_TRY(expect_kind(p, T::RParen));
    // Separates f() from f, which both leave the parameter list empty.
    f.has_parens = true;
  }
  if (p.eat(T::Language)) {
    VANTREL_ASSIGN_OR_RETURN(std::string language, parse_language_name(p));
    f.language = std::move(language);
    // A LANGUAGE in the head is not entered in property_order; this flag alone records that it
    // stood before RETURNS.
    f.language_first = true;
  }
  // The table forms, with a variable or a column list, are understood only here. A RETURNS met
  // later in the loop accepts just NULL or a data type.
  if (p.eat(T::Returns)) VANTREL_TRY(read_return_clause(p, f));
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Turn turn, read_characteristic(p, f));
    if (turn == Turn::Done) break;
  }
  return Expression::make(K::CreateFunction, std::move(f));
}

}  // namespace varilex
