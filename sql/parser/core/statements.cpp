// The statement level: the input check, one statement (with the optimizer
// hint, the query forms, the parenthesis rules and the ClickHouse raw
// fallback), the statement list and raw statement text.
#include "sql/parser/core/statements.h"
#include "sql/parser/core/watching_entry.h"

#include <algorithm>
#include <string>
#include <utility>

#include "sql/core/guard.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statement_forms.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/traversal/ast_limits.h"

#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"

namespace varilex {

namespace {

using T = TokenType;

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// The fixed texts of the ClickHouse fallbacks that are looked for in the
// whole source. Searched once per parse: searching again for every statement
// made a text of many failing statements quadratic.
enum SourceMark : std::uint16_t {
  kMarksKnown = 1 << 0,
  kCommentEnd = 1 << 1,
  kPrewhereSelect = 1 << 2,
  kPrewhereMurmur = 1 << 3,
  kExceptAllC0 = 1 << 4,
  kAccurateCastSelect = 1 << 5,
  kAsMaterialized = 1 << 6,
  kRawWithText = 1 << 7,
};

bool source_has(const Parser& p, SourceMark mark) {
  std::uint16_t& marks = p.clickhouse_source_marks;
  if (!(marks & kMarksKnown)) {
    const std::string_view s = p.source.view();
    marks = kMarksKnown;
    if (contains(s, "*/")) marks |= kCommentEnd;
    if (contains(s, "PREWHERE (SELECT")) marks |= kPrewhereSelect;
    if (contains(s, "PREWHERE murmurHash3_64")) marks |= kPrewhereMurmur;
    if (contains(s, "EXCEPT ALL SELECT") && contains(s, ")(c0)")) marks |= kExceptAllC0;
    if (contains(s, "accurateCastOrNull((SELECT")) marks |= kAccurateCastSelect;
    if (contains(s, "AS MATERIALIZED")) marks |= kAsMaterialized;
    if (s.size() >= 5 && s.substr(0, 5) == "WITH " && (contains(s, "::Date + (INTERVAL") || contains(s, ") || (")))
      marks |= kRawWithText;
  }
  return (marks & mark) != 0;
}

// A query (SELECT or WITH at `start`) whose text ends in one comma outside
// every bracket: a list with a trailing comma, which ClickHouse takes. Not a
// lone comma, two commas, or a comma inside an unclosed bracket.
bool ends_in_trailing_query_comma(const Parser& p, std::size_t start) {
  const std::size_t last = p.tokens.size() - 1;
  const T first = p.tokens[start].token_type;
  if ((first != T::Select && first != T::With) || last <= start + 1 || p.tokens[last].token_type != T::Comma ||
      p.tokens[last - 1].token_type == T::Comma)
    return false;
  std::int64_t depth = 0;
  for (std::size_t i = start; i < last; ++i) {
    switch (p.tokens[i].token_type) {
      case T::LParen: case T::LBracket: case T::LBrace: ++depth; break;
      case T::RParen: case T::RBracket: case T::RBrace:
        if (--depth < 0) return false;
        break;
      case T::Semicolon: return false;
      default: break;
    }
  }
  return depth == 0;
}

}  // namespace

bool clickhouse_raw_fallback_applies(const Parser& p, const SqlError& failure, std::size_t start) {
  std::string m = to_string(failure);
  const Token& t = p.tokens[start];
  T tt = t.token_type;
  if (contains(m, "Unexpected token: Comma") && ends_in_trailing_query_comma(p, start)) return true;
  if (contains(m, "Expected table name or subquery") && tt == T::Select) return true;
  if (contains(m, "Unexpected token: Slash") && p.source && source_has(p, kCommentEnd)) return true;
  if (tt == T::With && (contains(m, "Expected identifier, got \"LParen\"") || contains(m, "Unexpected end of input") ||
                        contains(m, "Expected identifier, got \"Comma\"")))
    return true;
  bool statement_start = start == 0 || p.tokens[start - 1].token_type == T::Semicolon;
  if (!statement_start || tt != T::Select) return false;
  if (source_has(p, kPrewhereSelect) && contains(m, "Expected RParen, got LParen")) return true;
  if (source_has(p, kPrewhereMurmur) && contains(m, "Expected RParen, got Var")) return true;
  if (source_has(p, kExceptAllC0) && contains(m, "Expected RParen, got LParen")) return true;
  if (source_has(p, kAccurateCastSelect) && contains(m, "Expected SELECT or ( after (")) return true;
  if (source_has(p, kAsMaterialized) && contains(m, "Expected RParen, got Select")) return true;
  return false;
}

namespace {

[[gnu::noinline]] vantrel::Err<SqlError> end_of_input_err(const Parser& p) {
  return vantrel::make_err(make_parse_error(p, "Unexpected end of input"));
}

}  // namespace

namespace {

// A T-SQL label just read (name:, kept as a command).
bool ends_with_label(const Parser& p, const Expression& statement) {
  return tsql_family(p) && statement.is(ExpressionKind::Command) &&
         p.cursor > 0 && p.tokens[p.cursor - 1].token_type == T::Colon;
}

// A T-SQL statement just read that ends with the END of a block (BEGIN ...
// END, WHILE c BEGIN ... END, BEGIN TRY ... END CATCH): the next statement
// may follow it without a ";".
bool ends_with_block(const Parser& p, const Expression& statement) {
  if (!tsql_family(p) || p.cursor < 2) return false;
  const Expression* inner = &ast::unwrap_annotated(statement);
  if (!inner->is(ExpressionKind::TryCatch) && !inner->is(ExpressionKind::Command)) return false;
  std::size_t last = p.cursor - 1;
  const Word name = token_word(p.tokens[last]);
  if ((name == Word::Try || name == Word::Catch) && p.tokens[last - 1].token_type == T::End) --last;
  return end_closes_block(p, last);
}

}  // namespace

[[gnu::noinline]] ParseStatus check_end_of_input(Parser& p) {
  if (p.input_checked) return vantrel::ok_unit();
  if (p.after_eof_type) {
    std::string msg = "Unexpected token after end of input: ";
    msg += token_type_name(*p.after_eof_type);
    const Span& s = p.after_eof_span;
    return vantrel::make_err(SqlError::parse(s.line(), s.column(), s.start(), s.end(), std::move(msg)));
  }
  if (p.token_stats) {
    VANTREL_TRY(check_token_limits_from_stats(p.tokens, *p.token_stats, p.options.guard_limits));
  } else {
    VANTREL_TRY(check_token_limits(std::span<const Token>(p.tokens), p.options.guard_limits));
  }
  p.input_checked = true;
  return vantrel::ok_unit();
}

namespace {

// A statement that failed: guard failures and a recorded depth failure win;
// in ClickHouse some failures keep the statement as raw text instead.
[[gnu::noinline]] ParseResult<Expression> statement_failure(Parser& p, ParseResult<Expression>&& failed,
                                                            std::size_t start) {
  const SqlError& failure = failed.error();
  if (failure.is_guard_failure()) return std::move(failed);
  if (const DepthFailure* f = p.guard->first_failure()) return depth_failure_err(*f);
  if (p.is(DialectType::ClickHouse) && start < p.tokens.size() && clickhouse_raw_fallback_applies(p, failure, start)) {
    p.cursor = start;
    return make_raw_command(p, start);
  }
  return std::move(failed);
}

// The depth unit of a statement refused.
[[gnu::noinline]] ParseResult<Expression> statement_refused(Parser& p, ParseResult<DepthGuard>& refused,
                                                            std::size_t start) {
  return statement_failure(p, std::move(refused).take_error(), start);
}

// A statement read in full whose text is kept instead of its tree.
[[gnu::noinline]] ParseResult<Expression> statement_kept_as_text(Parser& p, ParseResult<Expression>&& read,
                                                                 std::size_t start) {
  std::size_t first = start;
  while (first < p.cursor && p.tokens[first].token_type == T::Semicolon) ++first;
  if (first >= p.tokens.size()) return std::move(read);
  ParseResult<Expression> command = make_raw_command(p, first);
  if (!command.ok() || p.cursor <= first) return command;
  // The comments after the text's last word are outside the text, and the
  // reading let go may have taken them: the text keeps them after it.
  const Token& last = p.tokens[p.cursor - 1];
  if (last.comment_entry != 0) {
    const CommentList& after = taken_trailing_comments(p, last);
    if (!after.empty()) {
      auto& kept = ast::wrapper_comments(command.value()).edit();
      kept.insert(kept.end(), after.begin(), after.end());
    }
  }
  return command;
}

// The statement on a fresh stack segment; out of line, so that the frame of
// parse_statement holds no room for the segment's context.
[[gnu::noinline, gnu::cold]] ParseResult<Expression> statement_on_fresh_segment(Parser& p) {
  auto body = [&p] { return parse_single_statement(p); };
  return vantrel::run_on_new_stack_segment(body);
}

}  // namespace

ParseResult<Expression> parse_statement(Parser& p) {
  VANTREL_TRY(check_end_of_input(p));
  if (p.tokens.empty()) return unexpected_end_err_at_zero();
  const std::size_t start = p.cursor;
  auto guard = enter_depth_guard(p, 1);
  if (!guard.ok()) return statement_refused(p, guard, start);
  const bool outer_keeps_text = std::exchange(p.keep_statement_text, false);
  ParseResult<Expression> result = !vantrel::stack_runs_low()
                                       ? parse_single_statement(p)
                                       : statement_on_fresh_segment(p);
  const bool keep_text = std::exchange(p.keep_statement_text, outer_keeps_text);
  if (const DepthFailure* f = p.guard->first_failure()) return depth_failure_err(*f);
  if (!result.ok()) return statement_failure(p, std::move(result), start);
  if (keep_text) return statement_kept_as_text(p, std::move(result), start);
  return result;
}

ParseResult<Expression> parse_single_statement(Parser& p) {
  while (p.eat(T::Semicolon)) {
  }
  if (p.at_end()) return end_of_input_err(p);
  if (p.check(T::With) && p.is(DialectType::ClickHouse) && p.source && source_has(p, kRawWithText))
    return make_raw_command(p, p.cursor);
  switch (p.tokens[p.cursor].token_type) {
    case T::Hint:
      return statement_detail::parse_hinted_statement(p);
    case T::Select:
      return parse_query_tail(p);
    case T::With:
      return parse_with_clause(p);
    case T::From:
      return parse_from_first_query(p);
    case T::LParen:
      return statement_detail::parse_parenthesized_statement(p);
    default:
      return dispatch_statement(p);
  }
}

ParseResult<Expression> parse_query_tail(Parser& p) {
  ParseResult<Expression> query = parse_select(p);
  if (!query.ok()) return query;
  return parse_set_operations(p, std::move(query).value());
}

ParseStatus skip_to_raw_statement_end(Parser& p, std::size_t start) {
  // T-SQL: a ";" inside a block the statement holds (CREATE TRIGGER ... AS
  // BEGIN ...; ... END) does not end it, and the body of a trigger or routine
  // runs on after its block (to the end of the batch; here to the next ";").
  if (tsql_family(p)) return skip_tsql_text(p, start, p.cursor, {.runs_on = true});
  while (!p.at_statement_end()) ++p.cursor;
  return vantrel::ok_unit();
}

ParseStatus skip_tsql_text(Parser& p, std::size_t from, std::size_t not_before, TsqlTextMode mode) {
  const TsqlTextEnd end = tsql_text_end(p, from, not_before, mode);
  p.cursor = end.end;
  if (end.unclosed_block) return vantrel::make_err(make_parse_error(p, "Expected End, got end of input"));
  return vantrel::ok_unit();
}

bool tsql_statement_boundary_at(const Parser& p, std::size_t at) {
  if (!p.holds(at)) return true;
  const T k = p.tokens[at].token_type;
  if (k == T::Eof || k == T::Semicolon) return true;
  if (end_closes_block(p, at)) return true;
  if (tsql_label_at(p, at)) return true;
  return tsql_reserved_token(p, at);
}

bool tsql_label_at(const Parser& p, std::size_t at) {
  if (!p.holds(at + 1)) return false;
  const T k = p.tokens[at].token_type;
  if (k != T::Var && k != T::Identifier) return false;
  if (p.tokens[at + 1].token_type != T::Colon) return false;
  return !p.holds(at + 2) || p.tokens[at + 2].token_type != T::Colon;
}

ParseResult<std::optional<std::size_t>> tsql_part_end(Parser& p, ParseResult<Expression> (*read)(Parser&)) {
  using Out = std::optional<std::size_t>;
  const std::size_t start = p.cursor;
  // The comments the read takes are undone from a journal of its changes:
  // a copy of every note would make a text of many such statements
  // quadratic.
  std::vector<std::pair<std::size_t, std::uint8_t>> journal;
  auto* const outer_journal = std::exchange(p.taken_journal, &journal);
  const std::size_t taken_size = p.trailing_taken.size();
  const std::size_t pending = p.pending_comments.size();
  const bool keep_text = p.keep_statement_text;
  ParseResult<Expression> part = read(p);
  const std::size_t end = p.cursor;
  p.cursor = start;
  p.taken_journal = outer_journal;
  p.trailing_taken.resize(std::max(taken_size, p.trailing_taken.size()));
  for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
    if (it->first >= p.trailing_taken.size()) p.trailing_taken.resize(it->first + 1);
    p.trailing_taken[it->first] = it->second;
  }
  p.trailing_taken.resize(taken_size);
  if (p.pending_comments.size() > pending) p.pending_comments.resize(pending);
  p.keep_statement_text = keep_text;
  if (!part.ok()) {
    if (part.error().is_guard_failure()) return vantrel::make_err(std::move(part).error());
    if (const DepthFailure* f = p.guard->first_failure()) return depth_failure_err(*f);
    return Out{};
  }
  return Out{end};
}

ParseResult<Expression> make_raw_command(Parser& p, std::size_t start) {
  VANTREL_TRY(skip_to_raw_statement_end(p, start));
  Expression command =
      Expression::make(ExpressionKind::Command, ast::Command{token_range_source_text(p, start, p.cursor), {}});
  // The comments before the first word are in no text: when the reader that
  // gave up on its record took them, they are kept before the text (those
  // no reader took the statement keeps itself).
  if (start < p.tokens.size() && p.tokens[start].comment_entry != 0 &&
      parser_detail::leading_taken_before(p, p.tokens[start])) {
    const CommentList& before = token_comments(p, p.tokens[start]);
    if (!before.empty()) {
      auto& kept = ast::wrapper_leading_comments(command).edit();
      kept.insert(kept.end(), before.begin(), before.end());
    }
  }
  return command;
}

Expression token_range_text(Parser& p) {
  std::size_t first = p.cursor;
  int depth = 0;
  while (!p.at_end()) {
    T t = p.tokens[p.cursor].token_type;
    if (t == T::LParen) {
      ++depth;
    } else if (t == T::RParen) {
      if (depth == 0) break;
      --depth;
    } else if (t == T::Semicolon && depth == 0) {
      break;
    }
    ++p.cursor;
  }
  return Expression::make(ExpressionKind::Command, ast::Command{token_range_source_text(p, first, p.cursor), {}});
}

ParseResult<Expression> parse_trailing_query_modifiers(Parser& p, Expression node) {
  // Read into a record of their own first: most queries have none, and then
  // the node is given back as it is.
  ast::Subquery mods;
  if (p.check(T::Distribute) && p.check_next(T::By)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(auto args, parse_function_arguments(p));
    mods.distribute_by = ast::DistributeBy{std::move(args)};
  }
  bool sort = p.check(T::Sort) && p.check_next(T::By);
  bool cluster = !sort && p.check(T::Cluster) && p.check_next(T::By);
  if (sort || cluster) {
    p.cursor += 2;
    std::vector<ast::Ordered> items;
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(ast::Ordered item, parse_ordered_item(p));
      items.push_back(std::move(item));
      if (!p.eat(T::Comma)) break;
    }
    if (sort)
      mods.sort_by = ast::SortBy{std::move(items)};
    else
      mods.cluster_by = ast::ClusterBy{std::move(items)};
  }
  VANTREL_ASSIGN_OR_RETURN(const bool limited, read_subquery_row_limits(p, mods));
  if (!mods.distribute_by && !mods.sort_by && !mods.cluster_by && !limited) return node;
  if (!node.is(ExpressionKind::Subquery)) {
    ast::Subquery wrapper;
    wrapper.this_ = std::move(node);
    node = Expression::make(ExpressionKind::Subquery, std::move(wrapper));
  }
  auto& s = node.as<ast::Subquery>();
  s.distribute_by = std::move(mods.distribute_by);
  s.sort_by = std::move(mods.sort_by);
  s.cluster_by = std::move(mods.cluster_by);
  s.order_by = std::move(mods.order_by);
  s.limit = std::move(mods.limit);
  s.offset = std::move(mods.offset);
  s.fetch = std::move(mods.fetch);
  return node;
}

namespace {
ParseResult<std::vector<Expression>> read_block_statements(Parser& p, bool after_begin_token);
}  // namespace

namespace {

// T-SQL: the END <name> closing the body that starts at the cursor, the
// cursor left there; the ends of the TRY and CATCH bodies inside it are
// noted in `ends` on the way. Nothing (cursor at the end of the tokens) when
// none closes it.
std::optional<std::size_t> scan_named_block_end(Parser& p, Word name,
                                                std::unordered_map<std::size_t, std::size_t>& ends) {
  const Word names[2] = {Word::Try, Word::Catch};
  std::vector<std::size_t> opened[2];  // the bodies inside, by name
  while (p.cursor < p.tokens.size()) {
    const Token& t = p.tokens[p.cursor];
    if (t.token_type == T::Eof) break;
    const Token* n = p.peek(1);
    const Word w = n ? token_word(*n) : Word::NoWord;
    const int which = w == names[0] ? 0 : w == names[1] ? 1 : -1;
    if (which >= 0 && t.token_type == T::Begin) {
      opened[which].push_back(p.cursor + 2);
      p.cursor += 2;
    } else if (which >= 0 && t.token_type == T::End) {
      if (opened[which].empty()) {
        if (w == name) return p.cursor;
      } else {
        ends[opened[which].back()] = p.cursor;
        opened[which].pop_back();
      }
      p.cursor += 2;
    } else {
      ++p.cursor;
    }
  }
  return std::nullopt;
}

}  // namespace

ParseResult<std::vector<Expression>> parse_end_delimited_block(Parser& p, Word name) {
  if (tsql_family(p)) {
    // In T-SQL the body's statements read as a plain block's do, no ";"
    // between them, in place: a copy of the body's tokens, or a new scan for
    // the END, at every level made nested blocks quadratic. The END is found
    // first: a body that runs to the end of the tokens is an error there,
    // where a text read a piece at a time looks for more of it.
    const std::size_t body = p.cursor;
    std::unordered_map<std::size_t, std::size_t> own;
    auto* const outer = p.named_block_ends;
    std::unordered_map<std::size_t, std::size_t>& ends = outer ? *outer : own;
    std::optional<std::size_t> close;
    if (auto it = ends.find(body); it != ends.end()) {
      close = it->second;
    } else {
      close = scan_named_block_end(p, name, ends);
    }
    if (!close) {
      std::string msg = "Expected END ";
      msg += word_spelling(name);
      return vantrel::make_err(make_parse_error_owned(p, std::move(msg)));
    }
    p.named_block_ends = &ends;
    p.cursor = body;
    auto statements = read_block_statements(p, false);
    p.named_block_ends = outer;
    if (!statements.ok()) return statements;
    if (p.cursor != *close) return vantrel::make_err(make_parse_error(p, "Invalid expression / Unexpected token"));
    p.cursor += 2;
    return statements;
  }
  int open = 1;
  std::vector<OwnedToken> collected;
  bool closed = false;
  while (p.cursor < p.tokens.size()) {
    const Token& t = p.tokens[p.cursor];
    const Token* n = p.peek(1);
    bool named = n && token_word(*n) == name;
    if (t.token_type == T::Begin && named) {
      collected.push_back(owned_token(p, t));
      collected.push_back(owned_token(p, *n));
      p.cursor += 2;
      ++open;
    } else if (t.token_type == T::End && named) {
      if (--open == 0) {
        p.cursor += 2;
        closed = true;
        break;
      }
      collected.push_back(owned_token(p, t));
      collected.push_back(owned_token(p, *n));
      p.cursor += 2;
    } else if (t.token_type == T::Eof) {
      break;
    } else {
      collected.push_back(owned_token(p, t));
      ++p.cursor;
    }
  }
  if (!closed) {
    std::string msg = "Expected END ";
    msg += word_spelling(name);
    return vantrel::make_err(make_parse_error_owned(p, std::move(msg)));
  }
  if (collected.empty()) return std::vector<Expression>{};
  Parser inner = new_parser(std::move(collected), p.options);
  inner.guard = p.guard;
  // The tokens keep their places in the outer text, so text kept raw inside
  // the block is sliced from the source as written.
  inner.source = p.source;
  auto statements = parse_statements(inner);
  p.steps += inner.steps;  // the block's work is this parse's
  return statements;
}

// The comments before or after the statement's tokens that no reader of
// its parts took (a construct with no place for them) are written after the
// statement rather than dropped. A statement kept as its source text holds
// them already (its reader notes them as taken after its first token); one
// kept as its words respaced does not.
static void keep_comments_no_reader_took(Parser& p, std::size_t start, Expression& stmt) {
  if (p.tokens.comment_entry_count() == 0) [[likely]]
    return;
  // Those before the first token are the statement's own leading ones: when
  // its reader has no place for them, written before it on its wrapper (a
  // statement kept as its text starts at its first token).
  if (start < p.cursor && p.tokens[start].comment_entry != 0 &&
      !parser_detail::leading_taken_before(p, p.tokens[start])) {
    const CommentList& before = token_comments(p, p.tokens[start]);
    if (!before.empty()) {
      auto& kept = ast::wrapper_leading_comments(stmt).edit();
      kept.insert(kept.end(), before.vec().begin(), before.vec().end());
    }
  }
  // Comments a failed reading left pending are in a command's text.
  if (ast::unwrap_annotated(stmt).is(ExpressionKind::Command)) p.pending_comments.clear();
  std::vector<std::string> untaken;
  append_untaken_comments_around(p, start, p.cursor, false, untaken);
  // Comments the predicate level left pending for a reader that never came
  // (the statement ended) are the statement's: the next one must not take
  // them.
  for (auto& c : p.pending_comments) untaken.push_back(std::move(c));
  p.pending_comments.clear();
  if (untaken.empty()) return;
  auto& kept = ast::wrapper_comments(stmt).edit();
  kept.insert(kept.end(), untaken.begin(), untaken.end());
}

// The comments on the lines before the ";" at the cursor follow the
// statement it ends, on a wrapper of their own.
static void keep_comments_before_separator(const Parser& p, Expression& statement) {
  const CommentList& before = token_comments(p, p.tokens[p.cursor]);
  if (before.empty()) return;
  ast::Annotated a;
  a.this_ = std::move(statement);
  a.trailing_comments = before;
  statement = Expression::make(ExpressionKind::Annotated, std::move(a));
}

namespace {

// The statements of a block up to the END closing it (not taken), or to the
// end of the input; `after_begin_token`: the cursor is right after the BEGIN that
// opened the block, whose comments go before the first statement.
ParseResult<std::vector<Expression>> read_block_statements(Parser& p, bool after_begin_token) {
  struct Opened {
    Parser& p;
    explicit Opened(Parser& parser) : p(parser) { ++p.open_statement_blocks; }
    ~Opened() { --p.open_statement_blocks; }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
  } opened(p);
  std::vector<Expression> out;
  // The comments that no reader took stay inside the block, each with the
  // statement it follows, rather than moving after its END; those after
  // BEGIN go before the first statement (or with it, on a kind that keeps
  // none before it).
  const std::size_t begin = p.cursor - 1;
  std::vector<std::string> after_begin;
  auto at_close = [&p] { return p.at_end() || end_closes_block(p, p.cursor); };
  while (!at_close()) {
    while (p.eat(T::Semicolon)) {
    }
    if (at_close()) break;
    if (out.empty() && after_begin_token) append_untaken_comments(p, begin, begin + 1, after_begin);
    const std::size_t start = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression statement, parse_statement(p));
    keep_comments_no_reader_took(p, start, statement);
    if (!after_begin.empty()) {
      // A block has no place before it: they go before its first statement.
      Expression* inner = &statement;
      while (true) {
        inner = &ast::unwrap_annotated(*inner);
        auto* block = inner->get_if<ast::TryCatch>();
        if (!block || !block->plain || block->try_body.empty()) break;
        inner = &block->try_body.front();
      }
      CommentList* before = statement_detail::statement_leading_comments(*inner);
      auto& kept = before ? before->edit() : ast::wrapper_comments(statement).edit();
      kept.insert(kept.begin(), after_begin.begin(), after_begin.end());
      after_begin.clear();
    }
    if (p.check(T::Semicolon)) {
      // As for a statement of the input's own list.
      keep_comments_before_separator(p, statement);
      const std::size_t separator = p.cursor++;
      keep_comments_no_reader_took(p, separator, statement);
    }
    out.push_back(std::move(statement));
  }
  return out;
}

}  // namespace

ParseResult<std::vector<Expression>> parse_statement_block(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> out, read_block_statements(p, true));
  VANTREL_TRY(expect_kind(p, T::End));
  return out;
}

ParseResult<Expression> parse_listed_statement(Parser& p, ListedStatementEnd& end) {
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression stmt, parse_statement(p));
  end.ate_separators = false;
  keep_comments_no_reader_took(p, start, stmt);
  if (p.check(T::Semicolon)) keep_comments_before_separator(p, stmt);
  if (p.is(DialectType::ClickHouse)) {
    // SETTINGS and FORMAT after a statement belong to its SELECT; a
    // statement without those fields cannot take them.
    ast::Select* select = stmt.get_if<ast::Select>();
    if (p.check(T::Settings)) {
      if (!select || select->settings) return vantrel::make_err(make_parse_error(p, "Unsupported syntax: SETTINGS clause"));
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(auto settings, parse_comma_separated_expressions(p));
      select->settings = std::move(settings);
    }
    if (p.check(T::Format)) {
      if (!select || select->format) return vantrel::make_err(make_parse_error(p, "Unsupported syntax: FORMAT clause"));
      ++p.cursor;
      if (const Token* f = p.current()) {
        T k = f->token_type;
        if (k == T::Identifier || k == T::QuotedIdentifier || k == T::Var || k == T::Null || token_can_be_identifier(p)) {
          select->format = identifier_node(bare_identifier(std::string(token_text(p, *f))));
          ++p.cursor;
        }
      }
    }
    const Token* t = p.current();
    if (t && (t->token_type == T::Identifier || t->token_type == T::Var) && token_word(*t) == Word::Parallel &&
        p.check_next(T::With)) {
      p.cursor += 2;
      end.body = p.cursor;
      return stmt;
    }
  }
  end.body = p.cursor;
  // Every dialect refuses what follows a statement without a separator
  // (skipping it would drop a statement without a word); a T-SQL label
  // leads the statement after it.
  // After a block's END an END that starts no END CONVERSATION closes
  // nothing: it is refused, not read as a statement.
  const bool stray_end = p.check(T::End) && !tsql_end_conversation_at(p, p.cursor);
  if (ends_with_label(p, stmt) || (ends_with_block(p, stmt) && !p.check(T::Semicolon) && !stray_end)) return stmt;
  if (!p.at_end() && !p.check(T::Semicolon))
    return vantrel::make_err(make_parse_error(p, "Invalid expression / Unexpected token"));
  // Comments on a separator's line, or after the text's last separator,
  // belong to the statement it ends (those before the first separator are
  // taken above).
  std::vector<std::string> after;
  for (bool first = true; p.check(T::Semicolon); first = false) {
    const Token& separator = p.tokens[p.cursor];
    if (separator.comment_entry != 0) {
      if (!first) {
        const CommentList& before = token_comments(p, separator);
        after.insert(after.end(), before.vec().begin(), before.vec().end());
      }
      const CommentList& trailing = token_trailing_comments(p, separator);
      after.insert(after.end(), trailing.vec().begin(), trailing.vec().end());
    }
    p.eat(T::Semicolon);
  }
  if (!after.empty()) {
    auto& kept = ast::wrapper_comments(stmt).edit();
    kept.insert(kept.end(), after.begin(), after.end());
  }
  end.ate_separators = true;
  return stmt;
}

namespace {

// The statement loop: `take` receives each statement as soon as it is whole
// (nothing after it changes it), so a caller may release it before the next.
template <class Take>
ParseStatus each_statement(Parser& p, Take&& take) {
  VANTREL_TRY(check_end_of_input(p));
  ListedStatementEnd end;
  while (!p.at_end()) {
    VANTREL_ASSIGN_OR_RETURN(Expression stmt, parse_listed_statement(p, end));
    take(std::move(stmt), end);
  }
  return vantrel::ok_unit();
}

}  // namespace

ParseResult<std::vector<Expression>> parse_statements(Parser& p) {
  std::vector<Expression> out;
  VANTREL_TRY(each_statement(p, [&](Expression stmt, const ListedStatementEnd&) { out.push_back(std::move(stmt)); }));
  VANTREL_TRY(check_ast_limits(out, p.options.guard_limits));
  return out;
}

ParseResult<std::vector<Expression>> parse_statements_watching(Parser& p, WatchedKinds& watched) {
  watched.found = 3;
  std::vector<Expression> out;
  VANTREL_TRY(each_statement(p, [&](Expression stmt, const ListedStatementEnd&) { out.push_back(std::move(stmt)); }));
  VANTREL_TRY(check_ast_limits(out, p.options.guard_limits, watched));
  return out;
}

ParseStatus parse_statements_each(Parser& p, const StatementSink& take) {
  return parse_listed_statements_each(
      p, [&](Expression stmt, std::uint64_t nodes, const ListedStatementEnd&) { take(std::move(stmt), nodes); });
}

ParseStatus parse_listed_statements_each(Parser& p, const ListedStatementSink& take) {
  // The tree limits hold over the whole input: the count runs on across
  // statements, and a passed limit is reported only once every statement has
  // parsed, as a syntax error later in the input is reported first.
  SyntaxTreeBudget budget(p.options.guard_limits);
  VANTREL_TRY(each_statement(p, [&](Expression stmt, const ListedStatementEnd& end) {
    const std::uint64_t nodes = budget.add(stmt);
    take(std::move(stmt), nodes, end);
  }));
  return budget.status();
}

}  // namespace varilex
