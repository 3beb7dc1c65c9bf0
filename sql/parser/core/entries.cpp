#include "sql/parser/core/entries.h"
#include "sql/parser/core/kept_text_entry.h"
#include "sql/parser/core/trailing_comma_entry.h"
#include "sql/parser/core/watching_entry.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

#include "sql/ast/node_ops.h"
#include "sql/core/guard.h"
#include "sql/core/tokenize.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/parser.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/support/internal_failure.h"
#include "sql/traversal/ast_limits.h"

#include "sql/ast/generated/records_data_types.h"

namespace varilex {

namespace {

using T = TokenType;

// The text as the parser's shared text: a copy of a view, or the caller's
// own shared text.
SharedSource shared_text(std::string_view sql) { return SharedSource::copy_of(sql); }
SharedSource shared_text(SharedSource sql) { return sql; }
std::string_view text_view(std::string_view sql) { return sql; }
std::string_view text_view(const SharedSource& sql) { return sql.view(); }

// Tokenizes `sql` (a view of the text or the caller's shared text) and hands
// the parser to `read`. The tokenizer fills the parser's own list and the
// counts the parser keeps: no list or counts are moved on the way, and the
// parser stays in this frame.
template <class Text, class Read>
auto read_guarded(const Dialect& dialect, Text sql, const ComplexityGuardOptions& options, bool trailing_commas,
                  Read&& read) -> decltype(read(std::declval<Parser&>())) {
  VANTREL_TRY(check_guarded_input(text_view(sql), options));
  // The counts live in this frame, before the parser and so after it: the
  // parser only reads them, and holds them without an owner (no heap block
  // and no count per parse).
  TokenNestingStats stats;
  Parser p(shared_text(std::move(sql)));
  std::size_t first_eof = 0;
  VANTREL_TRY(tokenize_guarded_into(dialect, options, p.tokens, stats, first_eof));
  ParserOptions po;
  po.guard_limits = options;
  po.allow_trailing_commas = trailing_commas;
  po.dialect = dialect.dialect_type;
  ready_shared_parser(p, std::shared_ptr<const TokenNestingStats>(std::shared_ptr<const void>(), &stats), std::move(po),
                      first_eof);
  return read(p);
}

// The clause word a trailing comma stands before, for the strict syntax rule.
std::optional<std::string_view> trailing_comma_word(const OwnedToken* next) {
  if (!next) return "end of statement";
  switch (next->token_type) {
    case T::Semicolon: return "end of statement";
    case T::From: return "FROM";
    case T::Where: return "WHERE";
    case T::GroupBy: return "GROUP BY";
    case T::Having: return "HAVING";
    case T::OrderBy: case T::Order: return "ORDER BY";
    case T::Limit: return "LIMIT";
    case T::Offset: return "OFFSET";
    case T::Qualify: return "QUALIFY";
    case T::Window: return "WINDOW";
    case T::Union: return "UNION";
    case T::Intersect: return "INTERSECT";
    case T::Except: return "EXCEPT";
    default: return std::nullopt;
  }
}

// The tokens kept before the cursor when read ones are dropped: the
// scanner's look-back, and more than any reader looks back.
constexpr std::size_t kKeptBeforeCursor = 32;

// Drops the tokens of the statements already read, but the last few; token
// positions the parser holds shift down with them.
void drop_read_tokens(Parser& p, TokenPieces& pieces) {
  if (p.cursor <= kKeptBeforeCursor) return;
  const std::size_t n = p.cursor - kKeptBeforeCursor;
  pieces.drop_front(n);
  p.cursor -= n;
  p.if_outcomes.clear();
  if (!p.failed_if_positions.empty()) {
    std::unordered_set<std::size_t> kept;
    for (std::size_t at : p.failed_if_positions)
      if (at >= n) kept.insert(at - n);
    p.failed_if_positions = std::move(kept);
  }
}

// What reading a statement changes in the parser besides the comments of
// its tokens (kept apart, see TokenList::keep_comment_changes): kept to read
// the statement again over a longer piece.
struct StatementMark {
  std::size_t cursor = 0;
  std::uint64_t steps = 0;
  IfReadings if_readings;
  std::unordered_set<std::size_t> failed_if_positions;
  std::vector<std::string> pending_comments;
  CollateAfterType collate_after_type = CollateAfterType::Folded;

  void take(const Parser& p) {
    cursor = p.cursor;
    steps = p.steps;
    if_readings = p.if_readings;
    if (!p.failed_if_positions.empty() || !failed_if_positions.empty()) failed_if_positions = p.failed_if_positions;
    if (!p.pending_comments.empty() || !pending_comments.empty()) pending_comments = p.pending_comments;
    collate_after_type = p.collate_after_type;
  }
  void restore(Parser& p) const {
    p.cursor = cursor;
    p.steps = steps;
    p.if_readings = if_readings;
    p.failed_if_positions = failed_if_positions;
    // Readings that met the end of the shorter token list may read on now.
    p.if_outcomes.clear();
    p.pending_comments = pending_comments;
    p.collate_after_type = collate_after_type;
  }
};

// Where the statement that ended before token `body` ends in the text: the
// end of its last token.
std::uint64_t statement_end_offset(const Parser& p, std::size_t body) {
  return body == 0 || body > p.tokens.size() ? 0 : p.tokens[body - 1].span.end();
}

// Whether the counts so far pass the token or nesting limits, which the
// whole-text reading reports before any statement.
bool past_token_limits(const TokenPieces& pieces, const ComplexityGuardOptions& limits) {
  const TokenNestingStats& n = pieces.nesting();
  return (limits.max_tokens && pieces.token_count() > *limits.max_tokens) ||
         (limits.max_parenthesis_depth && n.paren_first_reach.size() > *limits.max_parenthesis_depth) ||
         (limits.max_function_call_depth && n.call_first_reach.size() > *limits.max_function_call_depth);
}

// Texts from this size are tokenized in pieces by parse_sql_each: below it
// the whole list is about one piece.
constexpr std::size_t kPieceTextBytes = 64 * 1024;
// A piece holds more tokens past its cut than any reader looks ahead.
constexpr TokenPieceCuts kStatementPieceCuts{8192, kDeclareBeginLookahead + 32};

// The token and tree-node budgets applied to each statement on its own (for
// a reader that streams statements and holds one at a time): the reading
// runs with those two lifted, and each statement is checked before it is
// handed over. Once one passes a budget no later statement is handed over;
// the failure is reported when the reading ends, so that a syntax error
// later in the text comes first, as for the tree limits over a whole text.
class StatementBudgets {
 public:
  explicit StatementBudgets(const ComplexityGuardOptions& limits)
      : tokens_(limits.max_tokens), nodes_(limits.max_ast_nodes), reading_(limits) {
    reading_.max_tokens.reset();
    reading_.max_ast_nodes.reset();
  }
  const ComplexityGuardOptions& reading_limits() const { return reading_; }
  // Whether the statement of tokens [start, body) of `p` with `nodes` tree
  // nodes may be handed over.
  bool pass(const Parser& p, std::size_t start, std::size_t body, std::uint64_t nodes) {
    if (failure_) return false;
    const std::uint64_t count = body > start ? body - start : 0;
    if (tokens_ && count > *tokens_)
      failure_ = guard_error_at(GuardCode::TokenBudgetExceeded, count, *tokens_,
                                p.tokens[start + static_cast<std::size_t>(*tokens_)].span);
    else if (nodes_ && nodes > *nodes_)
      failure_ = guard_error_unpositioned(GuardCode::AstBudgetExceeded, nodes, *nodes_);
    return !failure_;
  }
  // The reading's own failure first, else a passed budget.
  vantrel::Status<SqlError> finish(vantrel::Status<SqlError> reading) const {
    if (!reading.ok() || !failure_) return reading;
    return vantrel::make_err(*failure_);
  }

 private:
  std::optional<std::uint64_t> tokens_, nodes_;
  ComplexityGuardOptions reading_;
  std::optional<SqlError> failure_;
};

// A statement handed over with where its tokens start and end (for the
// budgets of each statement).
using CountedSink = std::function<void(Expression, std::uint64_t, const Parser&, std::size_t, std::size_t)>;

// The statements of a reading of the whole text with their token ranges: a
// statement starts where the separators after the one before it ended.
vantrel::Status<SqlError> listed_each_counted(Parser& p, const CountedSink& take) {
  std::size_t start = p.cursor;
  return parse_listed_statements_each(p, [&](Expression statement, std::uint64_t nodes, const ListedStatementEnd& end) {
    const std::size_t first = start;
    start = p.cursor;
    take(std::move(statement), nodes, p, first, end.body);
  });
}

// The sink of the readings below: straight to `take`, or through the
// budgets of each statement when there are some.
CountedSink counted(const std::function<void(Expression, std::uint64_t)>& take, StatementBudgets* budgets) {
  return [&take, budgets](Expression statement, std::uint64_t nodes, const Parser& p, std::size_t start,
                          std::size_t body) {
    if (!budgets || budgets->pass(p, start, body, nodes)) take(std::move(statement), nodes);
  };
}

vantrel::Status<SqlError> read_each_in_pieces(const Dialect& dialect, SharedSource sql,
                                              const ComplexityGuardOptions& limits, const CountedSink& take,
                                              TokenPieceCuts cuts, bool* read_whole_text);
vantrel::Status<SqlError> read_each_after(const Dialect& dialect, const SharedSource& sql,
                                          const ComplexityGuardOptions& limits, HandedStatements handed,
                                          const CountedSink& take);

}  // namespace

vantrel::Result<Statements, SqlError> parse_sql_guarded(const Dialect& dialect, std::string_view sql,
                                                        const ComplexityGuardOptions& options) {
  return read_guarded(dialect, sql, options, false, [](Parser& p) { return parse_statements(p); });
}

vantrel::Result<Statements, SqlError> parse_sql_accepting_trailing_commas(const Dialect& dialect, std::string_view sql,
                                                                          const ComplexityGuardOptions& options) {
  return read_guarded(dialect, sql, options, true, [](Parser& p) { return parse_statements(p); });
}

vantrel::Result<Statements, SqlError> parse_sql(const Dialect& dialect, std::string_view sql) {
  return parse_sql_guarded(dialect, sql, ComplexityGuardOptions::defaults_for(dialect.dialect_type));
}

vantrel::Result<Statements, SqlError> parse_sql_with_options(const Dialect& dialect, std::string_view sql,
                                                             const std::optional<ComplexityGuardOptions>& options) {
  return parse_sql_guarded(dialect, sql, effective_guard_options(options, dialect.dialect_type));
}

vantrel::Result<Statements, SqlError> parse_sql_noting_kept_text(
    const Dialect& dialect, std::string_view sql, const std::optional<ComplexityGuardOptions>& options,
    std::vector<std::pair<std::uint64_t, std::uint64_t>>& kept) {
  return read_guarded(dialect, sql, effective_guard_options(options, dialect.dialect_type), false, [&](Parser& p) {
    p.kept_text = &kept;
    return parse_statements(p);
  });
}

vantrel::Status<SqlError> parse_sql_each(const Dialect& dialect, std::string_view sql,
                                         const std::optional<ComplexityGuardOptions>& options,
                                         const std::function<void(Expression, std::uint64_t)>& take) {
  if (sql.size() >= kPieceTextBytes) return parse_sql_each(dialect, SharedSource::copy_of(sql), options, take);
  const ComplexityGuardOptions limits = effective_guard_options(options, dialect.dialect_type);
  return read_guarded(dialect, sql, limits, false, [&](Parser& p) { return parse_statements_each(p, take); });
}

vantrel::Status<SqlError> parse_sql_each(const Dialect& dialect, SharedSource sql,
                                         const std::optional<ComplexityGuardOptions>& options,
                                         const std::function<void(Expression, std::uint64_t)>& take) {
  if (sql.view().size() >= kPieceTextBytes)
    return parse_sql_each_in_pieces(dialect, std::move(sql), options, take, kStatementPieceCuts);
  const ComplexityGuardOptions limits = effective_guard_options(options, dialect.dialect_type);
  return read_guarded(dialect, std::move(sql), limits, false,
                      [&](Parser& p) { return parse_statements_each(p, take); });
}

vantrel::Status<SqlError> parse_sql_each_in_pieces(const Dialect& dialect, SharedSource sql,
                                                   const std::optional<ComplexityGuardOptions>& options,
                                                   const std::function<void(Expression, std::uint64_t)>& take,
                                                   TokenPieceCuts cuts, bool* read_whole_text) {
  return read_each_in_pieces(dialect, std::move(sql), effective_guard_options(options, dialect.dialect_type),
                             counted(take, nullptr), cuts, read_whole_text);
}

vantrel::Status<SqlError> parse_sql_each_after(const Dialect& dialect, const SharedSource& sql,
                                               const ComplexityGuardOptions& limits, HandedStatements handed,
                                               const std::function<void(Expression, std::uint64_t)>& take) {
  return read_each_after(dialect, sql, limits, handed, counted(take, nullptr));
}

vantrel::Status<SqlError> parse_sql_each_with_statement_budgets(
    const Dialect& dialect, SharedSource sql, const std::optional<ComplexityGuardOptions>& options,
    const std::function<void(Expression, std::uint64_t)>& take) {
  StatementBudgets budgets(effective_guard_options(options, dialect.dialect_type));
  const ComplexityGuardOptions& limits = budgets.reading_limits();
  if (sql.view().size() >= kPieceTextBytes)
    return budgets.finish(
        read_each_in_pieces(dialect, std::move(sql), limits, counted(take, &budgets), kStatementPieceCuts, nullptr));
  return budgets.finish(read_guarded(dialect, std::move(sql), limits, false,
                                     [&](Parser& p) { return listed_each_counted(p, counted(take, &budgets)); }));
}

namespace {

vantrel::Status<SqlError> read_each_in_pieces(const Dialect& dialect, SharedSource sql,
                                              const ComplexityGuardOptions& limits, const CountedSink& take,
                                              TokenPieceCuts cuts, bool* read_whole_text) {
  HandedStatements handed;
  ParserOptions po;
  po.guard_limits = limits;
  po.dialect = dialect.dialect_type;
  Parser p(sql);
  // Its list fills a piece at a time: no end-of-input token to cut at yet.
  ready_shared_parser(p, nullptr, std::move(po), 0);
  // The counts are checked as the pieces come.
  p.input_checked = true;
  auto made = tokenize_guarded_in_pieces(dialect, sql, limits, p.tokens, cuts);
  if (!made.ok()) return std::move(made).take_error();
  TokenPieces& pieces = made.value();
  // Whatever is in doubt (an error, a limit passed, an end-of-input token,
  // the IF-reading bound reached) is read again from the whole text, past
  // the statements already handed over: the statements and the error are
  // then the whole reading's.
  auto whole = [&]() -> vantrel::Status<SqlError> {
    if (read_whole_text) *read_whole_text = true;
    // The pieces' tokens (and a decoded copy of the text) are let go before
    // the whole text is tokenized again: never two full token lists at once.
    { TokenPieces released = std::move(pieces); }
    p.tokens = TokenList(sql);
    return read_each_after(dialect, sql, limits, handed, take);
  };
  // The next piece; whether the pieces' counts still pass the limits (else
  // the whole text decides).
  bool more = true;
  auto advance = [&]() -> bool {
    if (pieces.next()) return false;
    more = !pieces.finished();
    return !past_token_limits(pieces, limits);
  };
  SyntaxTreeBudget budget(limits);
  ListedStatementEnd end;
  StatementMark mark;
  std::vector<CommentChange> changes;
  std::size_t cut = 0;
  bool separators = false;
  for (;;) {
    // Another piece once the next statement may read past the cut.
    while (more && (p.cursor > cut || p.cursor >= p.tokens.size())) {
      drop_read_tokens(p, pieces);
      if (!advance()) return whole();
      cut = pieces.cut();
      // The separators after a statement run on into the new piece.
      if (separators) {
        while (p.eat(T::Semicolon)) {
        }
      }
    }
    separators = false;
    if (p.cursor >= p.tokens.size()) break;
    if (p.tokens[p.cursor].token_type == T::Eof) return whole();
    if (more) {
      mark.take(p);
      p.tokens.keep_comment_changes(&changes);
      p.guard->list_end_error = false;
    }
    p.trailing_taken.clear();
    p.if_outcomes.clear();
    const std::size_t start = p.cursor;
    auto statement = parse_listed_statement(p, end);
    p.tokens.keep_comment_changes(nullptr);
    if (more && (!statement.ok() || end.body > cut || p.guard->list_end_error)) {
      // The statement may have met the piece's end (a block holding ";", or
      // an error there that a fallback reading swallowed): it is read again
      // over one more piece, or over the rest of the text after a failure.
      if (!statement.ok() && (statement.error().is_guard_failure() || p.guard->first_failure())) return whole();
      p.tokens.undo_comment_changes(changes);
      mark.restore(p);
      do {
        if (!advance()) return whole();
      } while (more && !statement.ok());
      cut = pieces.cut();
      continue;
    }
    changes.clear();
    if (!statement.ok()) return whole();
    // The bound on IF readings grows with the token list, which is shorter
    // here than the whole text's: once it is reached the whole text decides.
    if (p.if_readings.spent) return whole();
    separators = end.ate_separators;
    const std::uint64_t nodes = budget.add(*statement);
    handed.end = statement_end_offset(p, end.body);
    ++handed.count;
    take(std::move(*statement), nodes, p, start, end.body);
  }
  return budget.status();
}

vantrel::Status<SqlError> read_each_after(const Dialect& dialect, const SharedSource& sql,
                                          const ComplexityGuardOptions& limits, HandedStatements handed,
                                          const CountedSink& take) {
  std::uint64_t skip = handed.count;
  auto status = read_guarded(dialect, sql, limits, false, [&](Parser& q) {
    std::size_t start = q.cursor;
    return parse_listed_statements_each(q, [&](Expression statement, std::uint64_t nodes,
                                               const ListedStatementEnd& end) {
      const std::size_t first = start;
      start = q.cursor;
      if (skip == 0) return take(std::move(statement), nodes, q, first, end.body);
      if (--skip == 0 && statement_end_offset(q, end.body) != handed.end)
        vantrel::internal_failure("the whole-text reading lost its place: statement " + std::to_string(handed.count) +
                                  " ends at " + std::to_string(statement_end_offset(q, end.body)) + ", not at " +
                                  std::to_string(handed.end));
    });
  });
  if (status.ok() && skip > 0)
    vantrel::internal_failure("the whole-text reading has fewer statements than the " + std::to_string(handed.count) +
                              " handed over");
  return status;
}

}  // namespace

vantrel::Result<Statements, SqlError> parse_sql_for_dialect_type(
    std::string_view sql, DialectType dialect, const std::optional<ComplexityGuardOptions>& options) {
  return parse_sql_guarded(dialect_from_type(dialect), sql, effective_guard_options(options, dialect));
}

namespace {

vantrel::Result<Expression, SqlError> the_one_statement(Statements statements) {
  if (statements.size() != 1)
    return vantrel::make_err(
        SqlError::parse(0, 0, 0, 0, "Expected 1 statement, found " + std::to_string(statements.size())));
  return std::move(statements.front());
}

}  // namespace

vantrel::Result<Expression, SqlError> parse_one_statement(std::string_view sql, DialectType dialect,
                                                          const std::optional<ComplexityGuardOptions>& options) {
  VANTREL_ASSIGN_OR_RETURN(Statements statements, parse_sql_for_dialect_type(sql, dialect, options));
  return the_one_statement(std::move(statements));
}

vantrel::Result<Expression, SqlError> parse_one_statement_watching(
    std::string_view sql, DialectType dialect, const std::optional<ComplexityGuardOptions>& options,
    WatchedKinds& watched) {
  watched.found = 3;
  // parse_sql_for_dialect_type's reading, with the watching statement list.
  VANTREL_ASSIGN_OR_RETURN(Statements statements,
                           read_guarded(dialect_from_type(dialect), sql, effective_guard_options(options, dialect),
                                        false, [&](Parser& p) { return parse_statements_watching(p, watched); }));
  auto one = the_one_statement(std::move(statements));
  if (!one.ok()) watched.found = 3;
  return one;
}

vantrel::Result<Expression, SqlError> parse_data_type_guarded(const Dialect& dialect, std::string_view sql,
                                                              const std::optional<ComplexityGuardOptions>& options) {
  ComplexityGuardOptions limits = effective_guard_options(options, dialect.dialect_type);
  return read_guarded(dialect, sql, limits, false, [](Parser& p) -> vantrel::Result<Expression, SqlError> {
    VANTREL_ASSIGN_OR_RETURN(ast::DataType type, parse_standalone_data_type(p));
    return Expression::make(ExpressionKind::DataType, std::move(type));
  });
}

StrictParseOutcome parse_sql_strict(std::string_view sql, const Dialect& dialect, const StrictParseOptions& options) {
  ComplexityGuardOptions limits = effective_guard_options(options.complexity_guard, dialect.dialect_type);
  auto parsed = parse_sql_guarded(dialect, sql, limits);
  if (!parsed.ok()) {
    const SqlError& e = parsed.error();
    StrictParseDiagnostic d;
    switch (e.kind) {
      case SqlErrorKind::Syntax: d.code = "E001"; break;
      case SqlErrorKind::Tokenize: d.code = "E002"; break;
      case SqlErrorKind::Parse: d.code = "E003"; break;
      default: d.code = "E000"; break;
    }
    if (d.code == "E000") {
      d.message = to_string(e);
    } else {
      d.message = e.message;
      d.line = e.line;
      d.column = e.column;
      d.start = e.start;
      d.end = e.end;
    }
    return d;
  }
  Statements statements = std::move(parsed).value();
  for (const auto& s : statements) {
    if (!ast::is_statement(s)) return StrictParseDiagnostic{"Invalid expression / Unexpected token", "E004", {}, {}, {}, {}};
  }
  if (options.strict_syntax) {
    auto tokens = tokenize_sql(dialect, sql);
    if (tokens.ok()) {
      const auto& list = tokens.value();
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].token_type != T::Comma) continue;
        // The tokenizer's closing Eof is no token of the text.
        const OwnedToken* next = i + 1 < list.size() && list[i + 1].token_type != T::Eof ? &list[i + 1] : nullptr;
        if (auto word = trailing_comma_word(next)) {
          StrictParseDiagnostic d;
          d.message = "Trailing comma before " + std::string(*word) + " is not allowed in strict syntax mode";
          d.code = "E005";
          d.line = list[i].span.line();
          d.column = list[i].span.column();
          return d;
        }
      }
    }
  }
  return statements;
}

}  // namespace varilex
