// The T-SQL IF statement met in primary position: the OBJECT_ID drop guard
// as a DropTable, any other IF kept whole as a Command. The command holds the
// condition with the statement (or BEGIN ... END block) it governs and its
// ELSE branch, so that the governed statement never stands on its own.
#include "sql/ast/generated/records_drop_partition_ddl.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_table_refs.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/primary/primary_internal.h"

namespace varilex {

using namespace primary_detail;

namespace {

std::string trimmed(std::string_view text) { return std::string(trim_unicode_whitespace(text)); }

// Source text of tokens [first, end): from the start of `first` to
// `end_offset`, or the tokens' texts when the parser holds no source.
std::string tokens_text(const Parser& p, std::size_t first, std::size_t end, std::uint64_t end_offset) {
  if (first >= end) return {};
  take_comments_between(p, first, end_offset > p.tokens[end - 1].span.end() ? end : end - 1);
  if (!p.source) return format_token_context(p.tokens, first, end);
  const Span& s = p.tokens[first].span;
  note_kept_text(p, s.start(), end_offset);
  std::string text = trimmed(source_text_slice(p.source, s.start(), end_offset, s.unit()));
  // A line comment at the end runs to the line's end: the code written
  // after this text must start on the next line. The text ends with the
  // comments before the next token when it runs up to that token (a comment
  // on a line of its own before the governed statement), else with those
  // after its own last one.
  // Block comments are kept with their "/*"; line comments without "--".
  if (end_offset <= p.tokens[end - 1].span.end()) return text;
  const CommentList* last = &p.tokens.trailing_comments(p.tokens[end - 1]);
  if (end < p.size() && end_offset >= p.tokens[end].span.start()) {
    if (const CommentList& before_next = p.tokens.comments(p.tokens[end]); !before_next.empty()) last = &before_next;
  }
  if (!last->empty() && !last->vec().back().starts_with("/*")) text += '\n';
  return text;
}

// The text of the tokens [first, cursor).
std::string text_up_to_cursor(const Parser& p, std::size_t first) {
  if (p.cursor <= first) return {};
  return tokens_text(p, first, p.cursor, p.tokens[p.cursor - 1].span.end());
}

// The same with the comments after the last token (a condition's, or the
// governed statement's), which no other part of the IF keeps. With
// `last_part`, the text ends the IF: the comments on the lines before the
// next statement are that statement's, which keeps them before itself (only
// those before the END of the block around the IF are left to the text).
std::string text_with_comments_up_to_cursor(const Parser& p, std::size_t first, bool last_part = false) {
  if (p.cursor <= first) return {};
  // The comments on the lines before a ";" go with the statement list's
  // separator, which writes them: the text stops before them.
  const bool before_commented_separator = p.cursor < p.size() && p.tokens[p.cursor].token_type == T::Semicolon &&
                                          !token_comments(p, p.tokens[p.cursor]).empty();
  const bool before_commented_statement = last_part && p.cursor < p.size() &&
                                          p.tokens[p.cursor].token_type != T::Eof &&
                                          !end_closes_block(p, p.cursor) &&
                                          !p.tokens.comments(p.tokens[p.cursor]).empty();
  if (p.cursor < p.size() && !before_commented_separator && !before_commented_statement)
    return tokens_text(p, first, p.cursor, p.tokens[p.cursor].span.start());
  // At the end of the tokens (or before such a ";") no token marks where
  // the comments end: they are written again from the list, a line comment
  // ending its line.
  std::string text = text_up_to_cursor(p, first);
  for (const std::string& c : token_trailing_comments(p, p.tokens[p.cursor - 1])) {
    if (c.starts_with("/*")) {
      text += ' ';
      text += c;
    } else {
      std::string_view body = c;
      if (body.starts_with("--")) body.remove_prefix(2);
      text += " --";
      text += body;
      text += '\n';
    }
  }
  return text;
}

bool at_statement_end(const Parser& p) { return p.at_end() || p.check(T::Semicolon) || p.check(T::Eof); }

// BEGIN that opens a block of statements (not BEGIN TRAN, BEGIN TRY ...,
// which are statements of their own).
bool at_block_begin(const Parser& p) {
  if (!p.check(T::Begin) || begin_opens_no_block(p, p.cursor)) return false;
  const Word w = token_word(*p.peek(1));
  return w != Word::Try && w != Word::Catch;
}

// Whether the token at the cursor opens a level that an END closes: CASE,
// or a BEGIN that opens a block (BEGIN TRAN has no END).
bool opens_level(const Parser& p) {
  return p.check(T::Case) || (p.check(T::Begin) && !begin_opens_no_block(p, p.cursor));
}

// Cursor on BEGIN: past the END that closes it; at the end of the tokens
// when none does.
void skip_block(Parser& p) {
  std::size_t depth = 0;
  while (!p.at_end() && !p.check(T::Eof)) {
    if (opens_level(p)) ++depth;
    const bool closes = end_closes_block(p, p.cursor++);
    if (closes && --depth == 0) return;
  }
}

// The governed statement kept as written when it does not read: up to the
// next ";" or the END of the block around the IF (neither is taken).
void skip_unread_statement(Parser& p) {
  std::size_t depth = 0;
  while (!p.at_end() && !p.check(T::Eof) && !p.check(T::Semicolon)) {
    if (opens_level(p)) ++depth;
    if (end_closes_block(p, p.cursor)) {
      if (depth == 0) return;
      --depth;
    }
    ++p.cursor;
  }
}

// One branch of the IF: a block, or one statement. A statement that does not
// read is passed over as text, unless the parse as a whole is failing (a
// depth or guard limit, or the IF readings abandoned).
ParseStatus skip_branch(Parser& p) {
  if (at_statement_end(p)) return vantrel::ok_unit();
  if (at_block_begin(p)) {
    skip_block(p);
    return vantrel::ok_unit();
  }
  const std::size_t start = p.cursor;
  ParseResult<Expression> statement = parse_statement(p);
  if (statement.ok()) return vantrel::ok_unit();
  if (statement.error().is_guard_failure() || p.guard->first_failure() || p.if_readings.spent)
    return vantrel::make_err(std::move(statement).error());
  p.cursor = start;
  skip_unread_statement(p);
  return vantrel::ok_unit();
}

// The branches after the condition, with ELSE and its branch: their text.
ParseResult<std::string> read_branches(Parser& p) {
  const std::size_t first = p.cursor;
  VANTREL_TRY(skip_branch(p));
  if (p.eat(T::Else)) VANTREL_TRY(skip_branch(p));
  return text_with_comments_up_to_cursor(p, first, true);
}

Expression if_command(std::string condition, std::string branches) {
  std::string text = "IF " + condition;
  text += ' ';
  text += branches;
  return Expression::make(K::Command, ast::Command{std::move(text), {}});
}

// IF (condition) ...: the condition is read as an expression, which may go
// on after its parentheses (IF (a) OR (b) ...). When it does not read, it is
// the text up to the matching ")" (to the end of the input when none closes
// it).
ParseResult<std::optional<Expression>> read_parenthesized_if(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t open = p.cursor;
  std::size_t close = open + 1;
  int depth = 1;
  while (close < p.size() && p.tokens[close].token_type != T::Eof) {
    T t = p.tokens[close].token_type;
    if (t == T::LParen) ++depth;
    if (t == T::RParen && --depth == 0) break;
    ++close;
  }
  ParseResult<std::optional<Expression>> read = parse_disjunction(p);
  if (!read.ok() && (read.error().is_guard_failure() || p.guard->first_failure() || p.if_readings.spent))
    return vantrel::make_err(std::move(read).error());
  std::string condition;
  if (read.ok() && *read && close < p.size() && p.cursor > close + 1) {
    condition = text_with_comments_up_to_cursor(p, open);
  } else {
    std::uint64_t cond_stop = close < p.size() ? p.tokens[close].span.start()
                                               : (close > open + 1 ? p.tokens[close - 1].span.end() : 0);
    // The condition keeps its parentheses: without them the text is not an
    // IF this reader knows, and "IF 1 , 2" would not read back. With
    // comments after "(" the text starts at it, so that they keep their
    // place.
    if (p.tokens.trailing_comments(p.tokens[open]).empty())
      condition = "(" + tokens_text(p, open + 1, close, cond_stop);
    else
      condition = tokens_text(p, open, close, cond_stop);
    // ")" with the comments after it.
    condition += close + 1 < p.size() ? tokens_text(p, close, close + 1, p.tokens[close + 1].span.start()) : ")";
    p.cursor = close < p.size() ? close + 1 : close;
  }
  VANTREL_ASSIGN_OR_RETURN(std::string branches, read_branches(p));
  return Out{if_command(std::move(condition), std::move(branches))};
}

// IF [NOT] OBJECT_ID(...) IS [NOT] NULL [BEGIN] DROP TABLE names [; END]:
// the table dropped when it exists. Nothing (cursor back after IF) when the
// words do not say that.
ParseResult<std::optional<Expression>> read_drop_guard(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t after_if = p.cursor;
  const bool negated = p.check(T::Not) && check_word_at(p, 1, Word::ObjectId) && p.eat(T::Not);
  if (!match_words(p, {Word::ObjectId})) return Out{};
  std::optional<std::string> object_id_args;
  if (p.eat(T::LParen)) {
    const std::size_t first = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
    if (p.source) {
      std::uint64_t stop = p.cursor < p.size() ? p.tokens[p.cursor].span.start() : p.tokens.back().span.end();
      // Comments right after "(" are in the text too: it starts at the "("
      // then, which is left out again.
      const std::size_t open = first - 1;
      const bool commented_open =
          !p.tokens.trailing_comments(p.tokens[open]).empty() || !p.tokens.comments(p.tokens[first]).empty();
      if (commented_open && p.cursor > first) {
        std::string text = tokens_text(p, open, p.cursor, stop);
        object_id_args = trimmed(std::string_view(text).substr(1));
      } else {
        object_id_args = tokens_text(p, first, std::max(p.cursor, first + 1), stop);
      }
    } else {
      std::string text;
      for (const auto& a : args) {
        if (!text.empty()) text += ", ";
        text += render_expression_text(a);
      }
      object_id_args = std::move(text);
    }
    p.eat(T::RParen);
  }
  const std::size_t condition_from = p.cursor - 1;
  // NOT OBJECT_ID(...) IS NULL is how the writer states it for T-SQL.
  const bool exists = negated ? match_words(p, {Word::Is, Word::Null}) : match_words(p, {Word::Is, Word::Not, Word::Null});
  if (!exists) {
    p.cursor = after_if;
    return Out{};
  }
  const bool block = p.eat(T::Begin);
  if (!(p.check(T::Drop) && next_is(p, 1, T::Table))) {
    p.cursor = after_if;
    return Out{};
  }
  ast::DropTable drop;
  // Comments among the condition's words go before the DROP, so that they
  // keep their place before those of the names.
  std::vector<std::string> in_condition;
  append_untaken_comments(p, condition_from, p.cursor, in_condition);
  if (!in_condition.empty()) drop.leading_comments = std::move(in_condition);
  p.cursor += 2;
  drop.if_exists = true;
  drop.object_id_args = std::move(object_id_args);
  do {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef name, parse_qualified_name(p));
    drop.names.push_back(std::move(name));
  } while (p.eat(T::Comma));
  if (block) {
    p.eat(T::Semicolon);
    p.eat(T::End);
  }
  return Out{Expression::make(K::DropTable, std::move(drop))};
}

// IF condition statement with the condition written without parentheses.
// Nothing (cursor back after IF) when no condition reads, or no statement
// follows it (THEN: the IF ... THEN expression; the end: IF as a name).
ParseResult<std::optional<Expression>> read_bare_condition_if(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t after_if = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> condition, parse_disjunction(p));
  if (!condition || p.cursor == after_if || p.check(T::Then) || at_statement_end(p)) {
    p.cursor = after_if;
    return Out{};
  }
  std::string condition_text = text_with_comments_up_to_cursor(p, after_if);
  VANTREL_ASSIGN_OR_RETURN(std::string branches, read_branches(p));
  return Out{if_command(std::move(condition_text), std::move(branches))};
}

}  // namespace

namespace {

// IF after a token that leaves an operand to come (SELECT, "(", ",", an
// operator, WHERE, the ELSE of a CASE or IF ... THEN ...) is a call, a name
// or an IF ... THEN, never a statement. (The ELSE of an IF statement leaves
// a statement to come.)
bool in_operand_position(const Parser& p) {
  if (p.cursor < 2) return false;
  if (p.cursor - 2 == p.if_readings.expression_else) return true;
  switch (p.tokens[p.cursor - 2].token_type) {
    case T::Select: case T::LParen: case T::Comma: case T::Where: case T::Having: case T::And: case T::Or:
    case T::When: case T::Then: case T::On: case T::Eq: case T::Neq: case T::Lt: case T::Lte: case T::Gt:
    case T::Gte: case T::Plus: case T::Dash: case T::Star: case T::Slash: case T::Percent: case T::Amp: case T::Pipe:
    case T::Caret: case T::In: case T::Like: case T::Between:
      return true;
    default:
      return false;
  }
}

}  // namespace

ParseResult<std::optional<Expression>> parse_tsql_if(Parser& p) {
  using Out = std::optional<Expression>;
  if (in_operand_position(p)) return Out{};
  if (p.check(T::LParen)) return read_parenthesized_if(p);
  VANTREL_ASSIGN_OR_RETURN(Out guard, read_drop_guard(p));
  if (guard) return guard;
  return read_bare_condition_if(p);
}

}  // namespace varilex
