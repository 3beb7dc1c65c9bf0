// The parser state of varilex: the tokens of one SQL text, the cursor, the
// options, the recursion guard shared with nested parsers, and the cursor
// operations every grammar routine reads tokens through.
//
// Readers have three outcomes: a value (cursor after what was read), nothing
// (`std::nullopt`: the construct does not start here) or a Parse `SqlError`.
// A failing reader does not put the cursor back; callers that try
// alternatives save and restore `cursor` themselves.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/core/error.h"
#include "sql/core/guard_options.h"
#include "sql/dialects/dialect_type.h"
#include "sql/support/result.h"
#include "sql/support/stack_growth.h"
#include "sql/tokens/token.h"
#include "sql/tokens/token_classes.h"
#include "sql/tokens/word.h"

namespace varilex {

struct TokenNestingStats;  // sql/core/guard.h

template <class T>
using ParseResult = vantrel::Result<T, SqlError>;
using ParseStatus = vantrel::Result<vantrel::Unit, SqlError>;

struct ParserOptions {
  ComplexityGuardOptions guard_limits;
  bool allow_trailing_commas = false;
  DialectType dialect = kNoDialect;
};

struct DepthFailure {
  std::uint64_t value = 0;
  std::uint64_t limit = 0;
  Span span;
};

// One per parse, shared with the parsers nested in it (TiDB executable
// comments), which run on the same thread: plain counters, no atomics.
// `depth` counts the units held by live DepthGuards; the first depth failure
// is kept for good.
class ParserGuardState {
 public:
  std::uint64_t depth = 0;
  // An error was built at the end of the token list. Over a text read a
  // piece at a time the list's end may not be the text's: a statement that
  // made one, even one a fallback swallowed, is read again over more of it.
  bool list_end_error = false;

  const DepthFailure* first_failure() const { return failed_ ? &failure_ : nullptr; }
  // Stores `failure` unless one is already stored (the first one wins).
  void record_failure(const DepthFailure& failure) {
    if (failed_) return;
    failure_ = failure;
    failed_ = true;
  }

 private:
  bool failed_ = false;
  DepthFailure failure_;
};

// Units taken by enter_depth_guard; given back when the guard goes.
class DepthGuard {
 public:
  DepthGuard(ParserGuardState* state, std::uint64_t units) : state_(state), units_(units) {}
  DepthGuard(DepthGuard&& other) noexcept : state_(other.state_), units_(other.units_) { other.state_ = nullptr; }
  DepthGuard& operator=(DepthGuard&&) = delete;
  DepthGuard(const DepthGuard&) = delete;
  ~DepthGuard() {
    if (state_) state_->depth -= units_;
  }

 private:
  ParserGuardState* state_;
  std::uint64_t units_;
};

// The IF readings that parse_primary tries may come to nothing, and the same
// tokens are then read again as IF the name. Nested readings that fail can
// re-read the same tokens once per level; this bounds their work in total.
// Who reads a COLLATE clause after a type: the type itself (folded into its
// name), or the caller, for a collation name only or for a string as well.
enum class CollateAfterType : std::uint8_t { Folded, NameLeft, AnyLeft };

struct IfReadings {
  std::uint64_t wasted = 0;  // steps and tokens of nested readings that came to nothing
  std::uint32_t open = 0;    // readings in progress
  bool spent = false;        // the bound is reached: no more readings
  // The ELSE of a CASE or IF ... THEN whose value is being read: an IF
  // right after it is an operand, never a T-SQL IF statement (which would
  // take the rest of the expression as its branch).
  std::size_t expression_else = static_cast<std::size_t>(-1);
};

// What an IF reading at a token came to: its node and where it ended, or its
// error. The readers around a nested IF try several readings of the same
// tokens (a drop guard, a bare condition, IF ... THEN), each reading the
// inner IF again: kept, the inner one is read once, not once per reading of
// every level around it. Only a cache: emptied whenever the tokens or the
// state a reading depends on change. A reading that succeeded once is only
// marked (neither node nor error): its node is kept when it is read again.
struct IfReadOutcome {
  std::optional<Expression> node;
  std::size_t end = 0;
  std::optional<SqlError> error;
  std::uint32_t open_statement_blocks = 0;
  bool keeps_statement_text = false;
};

struct Parser {
  Parser() = default;
  // A parser whose (still empty) list is over `text`, for the shared
  // tokenizer to fill in place (see ready_shared_parser).
  explicit Parser(SharedSource text) : tokens(text), source(std::move(text)) {}
  Parser(const Parser&) = default;
  Parser(Parser&&) noexcept = default;
  Parser& operator=(const Parser&) = default;
  Parser& operator=(Parser&&) noexcept = default;

  ParserOptions options;
  // The tokens before the first Eof of the tokenizer's output; never an Eof.
  TokenList tokens;
  std::vector<std::string> pending_comments;
  std::shared_ptr<const TokenNestingStats> token_stats;
  // The token right after the first Eof, reported by the input check.
  std::optional<TokenType> after_eof_type;
  Span after_eof_span;
  std::unordered_set<std::size_t> failed_if_positions;
  std::unordered_map<std::size_t, IfReadOutcome> if_outcomes;
  IfReadings if_readings;
  std::shared_ptr<ParserGuardState> guard;
  // Entries into nested rules (depth-guard calls) so far: the parse's work.
  std::uint64_t steps = 0;
  // Which fixed texts the whole source holds, for the ClickHouse fallbacks:
  // found on first need, once per parse (see statements.cpp).
  mutable std::uint16_t clickhouse_source_marks = 0;
  // By comment entry, whether a reader took the token's trailing comments
  // (see token_trailing_comments). A node built around an operand that ended
  // at that token leaves them to the operand: each comment is handed out
  // once, so the writer never has to tell a copy from a second comment.
  // Cleared for each statement: entries of dropped tokens are renumbered.
  // Bit 1 notes the same of the comments before the token (see
  // token_comments).
  mutable std::vector<std::uint8_t> trailing_taken;
  // While a reader runs only to find where it would stop: each change to
  // trailing_taken (the entry and its value before), so that it can be
  // undone in the time the read took.
  mutable std::vector<std::pair<std::size_t, std::uint8_t>>* taken_journal = nullptr;
  // When set (parse_sql_noting_kept_text): the [start, end) span offsets of
  // every stretch of source a reader kept as written text instead of reading
  // it into the tree. Readers that try and give up note theirs too.
  mutable std::vector<std::pair<std::uint64_t, std::uint64_t>>* kept_text = nullptr;
  // Tokens visited by the readers that look for comments no one took over
  // a range of tokens (see TokenList::commented_positions): their share of
  // the parse's work.
  mutable std::uint64_t comment_walk_steps = 0;
  std::size_t cursor = 0;
  SharedSource source;  // empty unless built over shared tokens
  bool input_checked = false;
  // BEGIN ... END statement blocks being read around the cursor: inside
  // one, a T-SQL statement kept as text ends at the END that closes it.
  std::uint32_t open_statement_blocks = 0;
  // T-SQL: the END TRY or END CATCH closing each TRY or CATCH body (token
  // index of the body's first token -> of that END), found by the scan of
  // the outermost such block being read, so that the blocks inside it are
  // not scanned again at every level.
  std::unordered_map<std::size_t, std::size_t>* named_block_ends = nullptr;
  // Set by a reader that met a clause the tree has no field for: the
  // statement being read is returned as a Command holding its source text.
  bool keep_statement_text = false;
  // Set by a reader whose clause takes the COLLATE after a type (a column
  // definition, ALTER COLUMN ... TYPE): the next type read leaves the
  // COLLATE at the cursor instead of folding it into its own name.
  CollateAfterType collate_after_type = CollateAfterType::Folded;

  DialectType dialect() const { return options.dialect; }
  bool is(DialectType d) const { return options.dialect == d; }
  std::size_t size() const { return tokens.size(); }
  // Whether the list holds a token at `i`, for the tests made before nearly
  // every token read. Measured in bytes: the test then needs no division of
  // the list's length by a token's size, only the offset the read that
  // follows takes anyway. An index a little below zero (an index minus one
  // too many) stays out of range; only one near a multiple of 2^59 would
  // wrap into it.
  bool holds(std::size_t i) const {
    return i * sizeof(Token) < static_cast<std::size_t>(reinterpret_cast<const char*>(tokens.end()) -
                                                        reinterpret_cast<const char*>(tokens.begin()));
  }
  // The token at the cursor, or null at the end.
  const Token* current() const { return holds(cursor) ? &tokens[cursor] : nullptr; }
  const Token* peek(std::size_t ahead) const { return holds(cursor + ahead) ? &tokens[cursor + ahead] : nullptr; }
  // At the end of the tokens, or on an Eof token.
  bool at_end() const { return !holds(cursor) || tokens[cursor].token_type == TokenType::Eof; }
  // At the end of the statement: the end of the tokens or a ";".
  bool at_statement_end() const { return at_end() || check(TokenType::Semicolon); }
  // Forced inline: a bounds test and a compare, yet left as a call in some
  // large readers (about 50K calls over the peer benchmark's profile run).
  [[gnu::always_inline]] bool check(TokenType t) const { return holds(cursor) && tokens[cursor].token_type == t; }
  bool check_next(TokenType t) const { return holds(cursor + 1) && tokens[cursor + 1].token_type == t; }
  // Consumes the current token when it has type `t`.
  bool eat(TokenType t) {
    if (!check(t)) return false;
    ++cursor;
    return true;
  }
};

// The kind of the token `ahead` of the cursor, or Eof past the end.
inline TokenType kind_at(const Parser& p, std::size_t ahead = 0) {
  const Token* tok = p.peek(ahead);
  return tok ? tok->token_type : TokenType::Eof;
}
inline bool next_is(const Parser& p, std::size_t ahead, TokenType t) { return kind_at(p, ahead) == t && p.peek(ahead); }

// ---- Construction ----------------------------------------------------------

Parser new_parser(std::vector<OwnedToken> tokens, ParserOptions options);
Parser new_parser_from_shared_tokens(TokenList tokens, std::shared_ptr<const TokenNestingStats> stats,
                                     ParserOptions options, SharedSource source);
// Readies a parser made over a text (Parser(text)) once the shared tokenizer
// has filled its list and `stats` and found the list's first Eof token at
// index `first_eof` (the list's size when none).
void ready_shared_parser(Parser& p, std::shared_ptr<const TokenNestingStats> stats, ParserOptions options,
                         std::size_t first_eof);
// Parses SQL held inside the statement (TiDB executable comments) as TiDB,
// sharing the outer guard state.
ParseResult<Parser> new_nested_parser(const Parser& outer, std::string_view text);
// Turns public tokens into parser tokens with owned texts.
TokenList convert_parser_tokens(std::vector<OwnedToken> tokens);

// ---- Errors and the depth guard -------------------------------------------

// A Parse error at the current-or-last token, or the recorded depth failure.
SqlError make_parse_error(const Parser& p, std::string_view message);
SqlError make_parse_error_owned(const Parser& p, std::string message);
std::optional<SqlError> depth_failure_error(const ParserGuardState& state);
SqlError depth_error_from(const DepthFailure& failure);
// The same error on its way into a result; out of line, so that the callers'
// frames hold no error.
vantrel::Err<SqlError> depth_failure_err(const DepthFailure& failure);
// The step, and `units` more of depth unless that passes the limit (the
// failure is then recorded and returned). Inline: every operand takes a few,
// and nearly all succeed; the failure path stays out of line.
ParseResult<DepthGuard> enter_depth_guard_refused(Parser& p, std::uint64_t units);
inline ParseResult<DepthGuard> enter_depth_guard(Parser& p, std::uint64_t units) {
  ++p.steps;
  ParserGuardState& g = *p.guard;
  const auto& limit = p.options.guard_limits.max_parser_depth;
  if (!g.first_failure() && g.depth + units >= g.depth && (!limit || g.depth + units <= *limit)) [[likely]] {
    g.depth += units;
    return DepthGuard(&g, units);
  }
  return enter_depth_guard_refused(p, units);
}
// "Unsupported syntax: <what>" at the current-or-last token: a form that is
// known but not read, so that no input is parsed into a partial tree.
SqlError unsupported_syntax_error(const Parser& p, std::string_view what);
// Marks the statement being read as one to keep as its source text (a
// clause it holds has no place in the tree).
inline void keep_statement_as_text(Parser& p) { p.keep_statement_text = true; }
// "Unexpected end of input" at the last token's end (never replaced); the
// second form on its way into a result, out of line like depth_failure_err.
SqlError unexpected_end_error(const Parser& p);
vantrel::Err<SqlError> unexpected_end_err(const Parser& p);
// "Unexpected end of input" at position zero; the second form on its way
// into a result, out of line like depth_failure_err.
SqlError unexpected_end_error_at_zero();
vantrel::Err<SqlError> unexpected_end_err_at_zero();
// Span of the current-or-last token; zeros for an empty list.
Span current_or_last_span(const Parser& p);

// Runs `body` (a callable returning ParseResult<T>) under one depth unit and
// the stack-growth rule; a depth failure recorded meanwhile wins.
template <class F>
auto guarded_step(Parser& p, F&& body) -> decltype(body()) {
  auto g = enter_depth_guard(p, 1);
  if (!g.ok()) return std::move(g).take_error();
  auto result = vantrel::with_stack_growth(body);
  if (const DepthFailure* f = p.guard->first_failure()) return depth_failure_err(*f);
  return result;
}

// The tokens [from, to) rebuilt as text: one blank where the source had a gap
// on one line, a line break and indentation where the line changes, strings
// in single quotes with inner quotes doubled; with a `name_quote`, quoted
// identifiers in that quote (inner ones doubled) as well.
std::string format_token_context(const TokenList& tokens, std::size_t from, std::size_t to,
                                 char name_quote = '\0');

// ---- Cursor -----------------------------------------------------------------

ParseResult<OwnedToken> advance_token(Parser& p);
ParseResult<std::string> advance_token_text(Parser& p);
ParseResult<OwnedToken> expect_token(Parser& p, TokenType expected);
// expect_token without the copy of the token, for frames on a nesting path.
// The token is nearly always there: that test is inline at every caller,
// the error (or ClickHouse's missing ")") is made apart.
ParseStatus expect_kind_missing(Parser& p, TokenType expected);
[[gnu::always_inline]] inline ParseStatus expect_kind(Parser& p, TokenType expected) {
  if (p.eat(expected)) [[likely]]
    return vantrel::ok_unit();
  return expect_kind_missing(p, expected);
}
ParseResult<OwnedToken> expect_gt(Parser& p);
// Text of the current-or-last token; an internal failure on an empty list.
std::string_view current_token_text(const Parser& p);
const Token& current_token_or_last(const Parser& p);
const Token& previous_token(const Parser& p);
// A token's text and comments, kept by the token list: the one way the
// parser reads them.
inline std::string_view token_text(const Parser& p, const Token& t) { return p.tokens.text(t); }
inline std::string token_text_string(const Parser& p, const Token& t) { return std::string(p.tokens.text(t)); }
// The comments before a token, noted as taken when it has a comment entry.
const CommentList& taken_leading_comments(const Parser& p, const Token& t);
inline const CommentList& token_comments(const Parser& p, const Token& t) {
  if (t.comment_entry != 0) [[unlikely]]
    return taken_leading_comments(p, t);
  return p.tokens.comments(t);
}
// The comments of a token with a comment entry, noted as taken (see
// Parser::trailing_taken) when there are any.
const CommentList& taken_trailing_comments(const Parser& p, const Token& t);
inline const CommentList& token_trailing_comments(const Parser& p, const Token& t) {
  if (t.comment_entry != 0) [[unlikely]]
    return taken_trailing_comments(p, t);
  return p.tokens.trailing_comments(t);
}
// The token with its text and comments, for a tree that outlives the list.
OwnedToken owned_token(const Parser& p, const Token& t);
namespace parser_detail {
// The answer for a token without trailing comments: a namespace-scope
// constant, so that reading it costs no guard check.
extern const CommentList kNoTrailingComments;
}  // namespace parser_detail
// The trailing comments of the token before the cursor (none before the
// first token), noted as taken. Asked after nearly
// every name and operand, hence inline: a token with no comment entry, the
// usual case, answers with two tests.
namespace parser_detail {
// The token before the cursor when it has a comment entry, else null.
[[gnu::always_inline]] inline const Token* previous_token_with_comments(const Parser& p) {
  // Wraps for a cursor at zero, so one test covers both ends.
  const std::size_t before = p.cursor - 1;
  if (before >= p.tokens.size()) [[unlikely]]
    return nullptr;
  const Token& t = p.tokens[before];
  if (t.comment_entry == 0) [[likely]]
    return nullptr;
  return &t;
}
}  // namespace parser_detail
[[gnu::always_inline]] inline const CommentList& previous_token_trailing_comments(const Parser& p) {
  const Token* t = parser_detail::previous_token_with_comments(p);
  if (t == nullptr) return parser_detail::kNoTrailingComments;
  return taken_trailing_comments(p, *t);
}
namespace parser_detail {
bool trailing_taken_before(const Parser& p, const Token& t);
bool leading_taken_before(const Parser& p, const Token& t);
}  // namespace parser_detail
// Notes the comments after the tokens [from, to), and those before the
// tokens (from, to], as taken: a reader that keeps those tokens as their source text
// keeps the comments among them.
void take_comments_between(const Parser& p, std::size_t from, std::size_t to);
// previous_token_trailing_comments, and in `taken_before` whether a reader
// had taken them already: then the operand that ends there holds them.
inline const CommentList& previous_token_trailing_comments(const Parser& p, bool& taken_before) {
  taken_before = false;
  const Token* t = parser_detail::previous_token_with_comments(p);
  if (t == nullptr) return parser_detail::kNoTrailingComments;
  taken_before = parser_detail::trailing_taken_before(p, *t);
  return taken_trailing_comments(p, *t);
}
// Appends to `out` the comments after the token before the cursor and those
// on the lines before the token at the cursor (none at the end), in the
// order written, noted as taken: what the reader of the next part, which
// keeps neither, leaves to its caller.
inline void append_comments_before_cursor(const Parser& p, std::vector<std::string>& out) {
  const CommentList& after = previous_token_trailing_comments(p);
  out.insert(out.end(), after.begin(), after.end());
  if (!p.at_end() && p.tokens[p.cursor].comment_entry != 0) [[unlikely]] {
    const std::vector<std::string>& before = token_comments(p, p.tokens[p.cursor]).vec();
    out.insert(out.end(), before.begin(), before.end());
  }
}

// Strings other than a plain '...' one: prefixed (N'', E'', X'', B'', U&'',
// raw), dollar-quoted, heredoc and triple-quoted strings.
bool is_prefixed_string_token(TokenType t);
// Such a string token as written (prefix, delimiters and escapes), from
// the text the tokens were read from; empty when that text is not held.
std::string written_string_token(const TokenList& tokens, const Token& t);
// Source text between two span offsets in the given unit; empty when out of
// range or when the parser holds no source.
std::string source_text_slice(const SharedSource& source, std::uint64_t start, std::uint64_t end,
                              OffsetUnit unit);
// Notes [start, end) as source kept as written, when the parse asks for it.
inline void note_kept_text(const Parser& p, std::uint64_t start, std::uint64_t end) {
  if (p.kept_text && start < end) p.kept_text->emplace_back(start, end);
}

// ---- Word tests -------------------------------------------------------------
// A word is tested by its Word (sql/tokens/word.h), which every word token
// carries from the tokenizer; quoted tokens spell no word.

// The Word of the token `ahead` of the cursor; NoWord past the end.
inline Word word_at(const Parser& p, std::size_t ahead = 0) {
  const Token* t = p.peek(ahead);
  return t ? t->word : Word::NoWord;
}
inline Word token_word(const Token& t) { return t.word; }
inline bool check_word(const Parser& p, Word word) { return word_at(p) == word; }
inline bool check_word_at(const Parser& p, std::size_t ahead, Word word) { return word_at(p, ahead) == word; }
bool match_word(Parser& p, Word word);
// The words, in order, from the cursor; match_words takes them all or none.
bool check_words(const Parser& p, std::span<const Word> words);
bool match_words(Parser& p, std::span<const Word> words);
inline bool check_words(const Parser& p, std::initializer_list<Word> words) {
  return check_words(p, std::span<const Word>(words.begin(), words.size()));
}
inline bool match_words(Parser& p, std::initializer_list<Word> words) {
  return match_words(p, std::span<const Word>(words.begin(), words.size()));
}
// The words' spellings joined by single spaces ("NULL ON NULL").
std::string word_phrase(std::initializer_list<Word> words);
// Takes the current token when it is one of the words.
bool match_any_word(Parser& p, std::initializer_list<Word> words);
// The same for a plain word: an Identifier or Var token, not a keyword kind.
// Inline: asked for most names read (tables, aliases, predicates), and the
// test is smaller than the call.
inline bool check_plain_word_at(const Parser& p, std::size_t ahead, Word word) {
  const Token* t = p.peek(ahead);
  return t && t->word == word && is_word_type(t->token_type);
}
inline bool check_plain_word(const Parser& p, Word word) { return check_plain_word_at(p, 0, word); }
inline bool match_plain_word(Parser& p, Word word) {
  if (!check_plain_word(p, word)) return false;
  ++p.cursor;
  return true;
}

// ---- Keyword tests ----------------------------------------------------------

bool ascii_iequals(std::string_view a, std::string_view b);
bool token_type_can_be_identifier(TokenType t);
bool token_can_be_identifier(const Parser& p);
bool token_can_be_alias(const Parser& p);
bool keyword_may_be_alias(const Parser& p);
bool token_is_name_keyword(const Parser& p);
// T-SQL (and Fabric): the unquoted word `offset` tokens ahead is reserved.
// Such a word never stands as an implicit alias or a transaction's name or
// mode, so where statements run on without ";" it starts the next one.
bool tsql_reserved_at(const Parser& p, std::size_t offset = 0);
// The same for token `index` of the list, before the cursor or after it.
bool tsql_reserved_token(const Parser& p, std::size_t index);
// T-SQL and Fabric, which read T-SQL's statements.
inline bool tsql_family(const Parser& p) { return p.is(DialectType::TSQL) || p.is(DialectType::Fabric); }
// A MySQL name that begins with digits (split by the tokenizer): a number
// and a word right after it. Inline: asked at most names in every dialect,
// and settled by the dialect first.
inline bool token_starts_digit_name(const Parser& p) {
  if (!p.is(DialectType::MySQL)) return false;
  const Token* t = p.current();
  const Token* n = p.peek(1);
  return t && t->token_type == TokenType::Number && n && n->span.start() == t->span.end() &&
         is_word_type(n->token_type);
}
bool niladic_token_type(TokenType t);
bool data_type_token_type(TokenType t);
// The upper-cased name is one of the functions written without parentheses.
bool function_name_set_contains(std::string_view upper_name);

// ---- Simple readers ---------------------------------------------------------

ParseResult<std::string> expect_string(Parser& p);
ParseResult<std::int64_t> expect_number(Parser& p);
ParseResult<std::uint32_t> expect_bounded_number(Parser& p, std::string_view name, std::uint64_t low,
                                                 std::uint64_t high);
ParseResult<std::string> expect_identifier_token(Parser& p);
ParseResult<std::string> expect_identifier(Parser& p);
ParseResult<std::string> expect_name_or_parameter(Parser& p);
// "Expected identifier, got {}" for the current token (or end of input).
SqlError expected_identifier_error(const Parser& p);

// ---- Small text routines ----------------------------------------------------

bool text_starts_with_keyword(std::string_view text, std::string_view keyword);
std::string uppercase_json_skip_keywords(std::string_view text);
std::string ascii_upper(std::string_view text);
std::string_view trim_unicode_whitespace(std::string_view text);
// LIMIT n PERCENT / LIMIT n %.
bool check_percent_marker(const Parser& p);
std::optional<std::string> parse_option_hint_text(Parser& p);

}  // namespace varilex
