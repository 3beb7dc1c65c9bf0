#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "sql/support/internal_failure.h"
#include "sql/tokens/driver.h"
#include "sql/tokens/tokenizer.h"

namespace varilex {

namespace {
// Tokens of the parser: byte-road texts are slices of the list's source, and
// every token is reported to the guard's counters as it is added. Past
// `keep` tokens (a text over the token budget) tokens are only counted: the
// guard reports the total, and only the last few are held for the scanner's
// look-back, so a huge text costs no memory per token.
class SharedSink {
 public:
  SharedSink(TokenList& tokens, TokenNestingStats& nesting, std::string_view source, std::size_t keep)
      : tokens_(tokens), nesting_(nesting), source_(source), kept_max_(keep > tokens.size() ? keep : tokens.size()) {
    set_limit();
  }

  // Spans come by value: taken by reference, each was first stored to the
  // stack and copied into its token from there.

  // A token of the word rule, with its Word; most tokens come this way.
  // At the limit the whole push is out of line, so that the usual one
  // joins no other road before its token is stored. Pending comments put
  // the list at its limit (see comments_pending), so this road has none.
  [[gnu::always_inline]] void push_word_slice(TokenType type, std::uint64_t from, std::uint64_t to, Span span,
                                              std::vector<std::string>& pending, Word word) {
    if (tokens_.end() == limit_) [[unlikely]]
      return push_word_slice_at_limit(type, from, to, span, pending, word);
    check_slice(from, to);
    Token& t = tokens_.emplace_back_within_capacity(type, span, static_cast<std::uint32_t>(from),
                                                    static_cast<std::uint32_t>(to), word);
    track_nesting(type, t.span);
  }
  // The scanner holds comments for the next token: the next push takes
  // the slow road, where they are given to it. One test per token then
  // covers capacity, budget and comments.
  void comments_pending() {
    comments_pending_ = true;
    limit_ = tokens_.end();
  }
  [[gnu::always_inline]] void push_word_text(TokenType type, std::string&& text, Span span,
                                             std::vector<std::string>& pending, Word word) {
    if (at_limit()) [[unlikely]]
      return count_only(type, text, span, pending);
    Token& t = add_token(type, span, 0, 0, word, pending);
    tokens_.set_owned_text(t, text);
  }
  // Tokens of the other rules: a few (a raw-data Var, a parameter name)
  // may still spell a word.
  [[gnu::always_inline]] void push_slice(TokenType type, std::uint64_t from, std::uint64_t to, Span span,
                                         std::vector<std::string>& pending) {
    if (at_limit()) [[unlikely]]
      return count_only(type, source_.substr(from, to - from), span, pending);
    check_slice(from, to);
    // The slice is checked above: no second bounds check through substr.
    add_token(type, span, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to),
              word_of_token(type, std::string_view(source_.data() + from, to - from)), pending);
  }
  [[gnu::always_inline]] void push_text(TokenType type, std::string&& text, Span span,
                                        std::vector<std::string>& pending) {
    if (at_limit()) [[unlikely]]
      return count_only(type, text, span, pending);
    Token& t = add_token(type, span, 0, 0, word_of_token(type, text), pending);
    tokens_.set_owned_text(t, text);
  }
  // Sizes and indices count every token made, dropped ones included.
  std::size_t size() const { return dropped_ + tokens_.size() + counted_; }
  std::string_view text_at(std::size_t i) const {
    i -= dropped_;
    return i < tokens_.size() ? tokens_.text(tokens_[i]) : std::string_view(recent(i).text);
  }
  TokenType type_at(std::size_t i) const {
    i -= dropped_;
    return i < tokens_.size() ? tokens_[i].token_type : recent(i).type;
  }
  const TokenList& list() const { return tokens_; }
  TokenList& tokens() { return tokens_; }
  std::uint64_t paren_depth() const { return paren_depth_; }
  // The list index of the first Eof token; the list's size when none. Not
  // kept up to date as tokens are dropped from the front.
  std::size_t first_eof() const { return std::min(first_eof_, tokens_.size()); }
  // Drops the first `n` tokens of the list (a text read a piece at a time);
  // never once tokens are only counted.
  void drop_front(std::size_t n) {
    if (n == 0 || counted_ > 0) return;
    if (n > tokens_.size()) n = tokens_.size();
    dropped_significant_ = significant_before(n);
    tokens_.drop_front(n);
    dropped_ += n;
    set_limit();
  }
  // Sets the list's limit (see limit_) from its storage: after the list
  // grows or drops tokens, or was given room by its owner.
  void set_limit() {
    limit_ = comments_pending_ ? tokens_.end() : tokens_.begin() + std::min(tokens_.capacity(), kept_max_);
  }
  CommentList& last_trailing() {
    if (counted_ == 0) return tokens_.comments_entry(tokens_.back()).trailing_comments;
    discarded_ = CommentList();
    return discarded_;
  }

 private:
  // The scanner looks back at most this many tokens (the raw-data rule).
  static constexpr std::size_t kLookBack = 32;
  struct Counted {
    TokenType type = TokenType::Eof;
    std::string text;
  };

  const Counted& recent(std::size_t i) const { return (*recent_)[(i - tokens_.size()) % kLookBack]; }

  // The span by value, as the pushes take it: by reference, every token's
  // span was stored to the stack in case this rare road needed it, and built
  // in vector registers to be stored in one piece. The text by reference, so
  // that every argument still travels in a register.
  [[gnu::noinline]] void count_only(TokenType type, const std::string_view& text, Span span,
                                    std::vector<std::string>& pending) {
    if (!recent_) recent_ = std::make_unique<std::array<Counted, kLookBack>>();
    Counted& c = (*recent_)[counted_ % kLookBack];
    c.type = type;
    c.text.assign(text);
    // Past the kept tokens the last significant type is kept as a value,
    // starting from the kept list's.
    if (counted_ == 0) previous_significant_ = significant_before(tokens_.size());
    ++counted_;
    pending.clear();
    comments_pending_ = false;
    track_nesting(type, span);
    if (!is_guard_insignificant(type)) previous_significant_ = static_cast<std::uint16_t>(type);
  }

  // Whether the list's end is at its limit (see limit_), and then whether
  // the kept tokens are all made: the token is only counted. Below the
  // budget the list grows and the limit moves.
  [[gnu::always_inline]] bool at_limit() {
    if (tokens_.end() != limit_) [[likely]]
      return false;
    return past_kept_out_of_line();
  }
  [[gnu::noinline]] bool past_kept_out_of_line() { return past_kept(); }
  [[gnu::noinline]] void push_word_slice_at_limit(TokenType type, std::uint64_t from, std::uint64_t to, Span span,
                                                 std::vector<std::string>& pending, Word word) {
    if (past_kept()) return count_only(type, source_.substr(from, to - from), span, pending);
    check_slice(from, to);
    add_token(type, span, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), word, pending);
  }
  bool past_kept() {
    if (tokens_.size() >= kept_max_) return true;
    tokens_.make_room_for_one();
    set_limit();
    return false;
  }
  // The byte road's offsets lie within the source, which is below 4 GiB
  // (checked as the run starts).
  [[gnu::always_inline]] void check_slice(std::uint64_t from, std::uint64_t to) const {
    if (from > to || to > source_.size()) [[unlikely]]
      vantrel::internal_failure("token slice outside the text");
  }

  // The token is built in place, whole; an owned text is set by the caller.
  [[gnu::always_inline]] Token& add_token(TokenType type, Span span, std::uint32_t text_start, std::uint32_t text_end,
                                          Word word, std::vector<std::string>& pending) {
    Token& t = tokens_.emplace_back_within_capacity(type, span, text_start, text_end, word);
    if (!pending.empty()) [[unlikely]]
      tokens_.comments_entry(t).comments = tokenizer_detail::take_comments(pending);
    if (tokens_.end() > limit_) [[unlikely]] {
      // Added past the limit, which pending comments put at the list's
      // end: the limit moves on from the list as it is now.
      comments_pending_ = false;
      set_limit();
    }
    // Reads the token's copy of the span, stored just before.
    track_nesting(type, t.span);
    return t;
  }

  // The guard's counts (track_token_nesting's), kept here while the tokens
  // are added and written to the stats once at the end: the token count is
  // the sink's size, the flags of the open parentheses are bits, not a
  // std::vector<bool> grown and shrunk per parenthesis, and the last
  // significant type is read back from the list when a "(" needs it rather
  // than stored for every token.
  // An Eof token (a kind a dialect's settings may give a word) is noted on
  // the same test: "(" and ")" are the first kinds and Eof the last, so
  // one unsigned compare picks all three.
  [[gnu::always_inline]] void track_nesting(TokenType type, const Span& span) {
    static_assert(static_cast<int>(TokenType::LParen) == 0 && static_cast<int>(TokenType::RParen) == 1);
    static_assert(static_cast<std::size_t>(TokenType::Eof) + 1 == kTokenTypeCount);
    // In 16 bits, as the kind is held: no widening first.
    if (static_cast<std::uint16_t>(static_cast<std::uint16_t>(type) - 2u) >= kTokenTypeCount - 3) [[unlikely]]
      track_parenthesis(type, span);
  }

  // The type of the last significant token before the first `n` kept tokens.
  // Only white space and comment kinds are skipped, and a parenthesis is
  // significant, so the walks of all parentheses together pass each kept
  // token at most once.
  std::uint16_t significant_before(std::size_t n) const {
    while (n > 0) {
      const TokenType t = tokens_[--n].token_type;
      if (!is_guard_insignificant(t)) return static_cast<std::uint16_t>(t);
    }
    return dropped_significant_;
  }
  // The last significant type before the token being tracked: the "(" or
  // ")" just added to the list, or just counted past it.
  std::uint16_t previous_significant() const {
    return counted_ > 0 ? previous_significant_ : significant_before(tokens_.size() - 1);
  }

  // The usual steps only; what grows a list is out of line, so that they
  // save fewer registers.
  [[gnu::noinline]] void track_parenthesis(TokenType type, const Span& span) {
    if (type == TokenType::Eof) {
      // A counted token past the kept ones is in no list.
      if (counted_ == 0 && first_eof_ == SIZE_MAX) first_eof_ = tokens_.size() - 1;
      return;
    }
    if (type == TokenType::RParen) {
      if (paren_depth_ > 0) {
        // One flag per open "(": the depth is also the number of flags.
        --paren_depth_;
        const bool was_call = paren_depth_ < kFlagBits ? ((call_bits_ >> paren_depth_) & 1) != 0 : pop_deep_flag();
        if (was_call && call_depth_ > 0) --call_depth_;
      }
    } else {
      const std::uint64_t depth = paren_depth_++;
      if (paren_depth_ > paren_reached_) [[unlikely]]
        reach(nesting_.paren_first_reach, paren_reached_, span);
      // No previous token (kNoPreviousTokenType) is past the table too.
      const std::uint16_t previous = previous_significant();
      const bool opens_call = previous < kTokenTypeCount && kCallOpeners.opens[previous];
      if (depth < kFlagBits) {
        const std::uint64_t bit = std::uint64_t{1} << depth;
        call_bits_ = opens_call ? (call_bits_ | bit) : (call_bits_ & ~bit);
      } else {
        push_deep_flag(opens_call);
      }
      if (opens_call) {
        ++call_depth_;
        if (call_depth_ > call_reached_) [[unlikely]]
          reach(nesting_.call_first_reach, call_reached_, span);
      }
    }
  }
  [[gnu::noinline]] bool pop_deep_flag() {
    const bool flag = deep_call_flags_.back();
    deep_call_flags_.pop_back();
    return flag;
  }
  [[gnu::noinline]] void push_deep_flag(bool flag) { deep_call_flags_.push_back(flag); }

 public:
  // Writes the counts into the stats; once, after the last token.
  void finish_nesting() {
    nesting_.token_count = size();
    nesting_.paren_depth = paren_depth_;
    nesting_.call_depth = call_depth_;
    nesting_.previous_significant = counted_ > 0 ? previous_significant_ : significant_before(tokens_.size());
    nesting_.call_flags.clear();
    for (std::uint64_t k = 0; k < paren_depth_ && k < kFlagBits; ++k) nesting_.call_flags.push_back((call_bits_ >> k) & 1);
    nesting_.call_flags.insert(nesting_.call_flags.end(), deep_call_flags_.begin(), deep_call_flags_.end());
  }

 private:
  // A new depth's first "(" joins its first-reach list; the list's first
  // entry makes room for a few: statements rarely nest deeper, and growing
  // one entry at a time reallocated at every new depth.
  [[gnu::noinline]] static void reach(std::vector<Span>& list, std::uint64_t& reached, const Span& span) {
    if (list.empty()) list.reserve(8);
    list.push_back(span);
    reached = list.size();
  }

  // is_function_call_opener per token type, as one table.
  struct CallOpeners {
    std::array<bool, kTokenTypeCount> opens{};
    CallOpeners() {
      for (std::size_t t = 0; t < kTokenTypeCount; ++t) opens[t] = is_function_call_opener(static_cast<TokenType>(t));
    }
  };
  static inline const CallOpeners kCallOpeners{};
  static constexpr std::uint64_t kFlagBits = 64;

  TokenList& tokens_;
  TokenNestingStats& nesting_;
  std::string_view source_;
  // The most tokens the list holds before tokens are only counted: the
  // `keep` budget (or the list's size when the run starts, if larger).
  // Dropped tokens leave room for as many.
  std::size_t kept_max_;
  // Where the list's end may go before a token takes the slow road: the
  // end of its capacity, or of the budget when that comes first. One test
  // per token covers both.
  Token* limit_ = nullptr;
  std::size_t counted_ = 0;
  // Tokens dropped from the front of the list, and the last significant type
  // among them.
  std::size_t dropped_ = 0;
  std::uint16_t dropped_significant_ = kNoPreviousTokenType;
  // Made only once a text passes its token budget: building and freeing
  // 32 strings cost more than tokenizing a short statement's first tokens.
  std::unique_ptr<std::array<Counted, kLookBack>> recent_;
  CommentList discarded_;
  std::uint64_t paren_depth_ = 0;
  std::uint64_t call_depth_ = 0;
  // The sizes of the stats' two first-reach lists.
  std::uint64_t paren_reached_ = 0;
  std::uint64_t call_reached_ = 0;
  // Bit k: whether the open "(" at depth k (k < kFlagBits) opened a call;
  // deeper ones in deep_call_flags_.
  std::uint64_t call_bits_ = 0;
  std::vector<bool> deep_call_flags_;
  // The last significant type once tokens are only counted (see count_only).
  std::uint16_t previous_significant_ = kNoPreviousTokenType;
  std::size_t first_eof_ = SIZE_MAX;
  // Set while the scanner holds comments for the next token: the limit is
  // then the list's end.
  bool comments_pending_ = false;
};

// Comments on lines of their own are read as comments before the token
// after them. Between two parts of one expression (after an opening bracket,
// a comma or an operator, or before a bracket, a comma or an operator) they
// go with the token before, as a comment on that token's line would: every
// reader keeps those, while a token inside an expression has no place for
// comments before it.
bool is_binary_operator(TokenType type) {
  switch (type) {
    case TokenType::Plus: case TokenType::Dash: case TokenType::Star: case TokenType::Slash:
    case TokenType::DPipe: case TokenType::Eq: case TokenType::Neq: case TokenType::NullsafeEq:
    case TokenType::Lt: case TokenType::Lte: case TokenType::Gt: case TokenType::Gte:
    case TokenType::Amp: case TokenType::Pipe: case TokenType::Caret: case TokenType::LtLt:
    case TokenType::GtGt: case TokenType::DColon: case TokenType::Arrow: case TokenType::DArrow:
    case TokenType::HashArrow: case TokenType::DHashArrow:
      return true;
    default:
      return false;
  }
}
// A predicate's word between its operands.
bool is_predicate_word(TokenType type) {
  switch (type) {
    case TokenType::In: case TokenType::Between: case TokenType::Like: case TokenType::ILike:
    case TokenType::RLike: case TokenType::SimilarTo:
      return true;
    default:
      return false;
  }
}
// A token before which no operand starts: a bracket (a call's arguments,
// an IN list), a comma, a dot, an operator or a predicate's word. AND and
// OR are not among them: their readers keep the comments before them (a
// MERGE branch's condition).
bool ends_operand_gap(TokenType type) {
  switch (type) {
    case TokenType::LParen: case TokenType::RParen: case TokenType::RBracket: case TokenType::Comma:
    case TokenType::Dot:
      return true;
    default:
      return is_binary_operator(type) || is_predicate_word(type);
  }
}
// A token after which an operand starts. After "(" a clause word of a
// window or a filter keeps its comments, which are written inside.
bool opens_operand_gap(TokenType before, TokenType next) {
  switch (before) {
    case TokenType::LParen:
      return next != TokenType::Where && next != TokenType::Order && next != TokenType::PartitionBy &&
             next != TokenType::Partition;
    case TokenType::LBracket: case TokenType::Comma: case TokenType::Dot: case TokenType::And:
    case TokenType::Or:
      return true;
    default:
      return is_binary_operator(before) || is_predicate_word(before);
  }
}

// A clause or statement word whose reader keeps the comments before it:
// they are written before the clause (or after its count, for a row limit).
bool keeps_comments_before(TokenType type) {
  switch (type) {
    case TokenType::Semicolon: case TokenType::Select: case TokenType::From: case TokenType::Where:
    case TokenType::Prewhere: case TokenType::Group: case TokenType::GroupBy: case TokenType::Having:
    case TokenType::Qualify: case TokenType::Window: case TokenType::Order: case TokenType::OrderBy:
    case TokenType::Limit: case TokenType::Offset: case TokenType::Fetch: case TokenType::Returning:
    case TokenType::Using: case TokenType::Settings: case TokenType::Lateral: case TokenType::Join:
    case TokenType::Left: case TokenType::Right: case TokenType::Inner: case TokenType::Outer:
    case TokenType::Full: case TokenType::Cross: case TokenType::Natural: case TokenType::Semi:
    case TokenType::Anti: case TokenType::StraightJoin: case TokenType::Positional: case TokenType::Union:
    case TokenType::Intersect: case TokenType::Except: case TokenType::And: case TokenType::Or:
    case TokenType::Sample: case TokenType::TableSample:
      return true;
    default:
      return false;
  }
}
// A keyword: its kind comes after those of symbols, literals, names and
// type names in the kinds' order.
bool is_word_kind(TokenType type) {
  return token_type_value(type) >= token_type_value(TokenType::Add) && type != TokenType::Eof;
}
// Between a clause's words or after them (GROUP / BY / key, AS / alias,
// CASE / WHEN / THEN, LIMIT / count) no reader looks for comments before a
// token: they go with the token before, as a comment on its line would. A
// word that opens a clause keeps them, as does the first item of a SELECT
// (not a word like DISTINCT before it) or the first operand of a condition,
// which their readers take with the comments before them.
bool inside_clause_gap(TokenType before, TokenType type) {
  if (keeps_comments_before(type)) return false;
  // A prefix NOT: the operand reader after it looks for comments before the
  // operand, not before the NOT.
  if (type == TokenType::Not) return before != TokenType::Select && before != TokenType::Semicolon;
  if (!(is_word_kind(before) || is_word_kind(type))) return false;
  switch (before) {
    case TokenType::Select:
      return type == TokenType::Distinct || type == TokenType::All || type == TokenType::Top ||
             type == TokenType::As || type == TokenType::Unique;
    case TokenType::Semicolon: case TokenType::Where: case TokenType::Prewhere: case TokenType::Having:
    case TokenType::Qualify:
      return false;
    default:
      return true;
  }
}

// The NOT of NOT LIKE, NOT IN, NOT BETWEEN...: a word between two operands.
bool negates_predicate(const TokenList& tokens, std::size_t at) {
  if (tokens[at].token_type != TokenType::Not || at + 1 >= tokens.size()) return false;
  const TokenType next = tokens[at + 1].token_type;
  return is_predicate_word(next) || next == TokenType::IRLike || next == TokenType::Glob;
}

// Looks back from the token at `at` over a few tokens at its own bracket
// depth: `judge` answers for each token there, the opening bracket of the
// level included, or returns nothing to go on. No answer within reach: false.
template <class Judge>
bool look_back_at_level(const TokenList& tokens, std::size_t at, Judge judge) {
  constexpr std::size_t kLookBack = 64;
  std::size_t depth = 0;
  for (std::size_t i = at; i-- > 0 && at - i <= kLookBack;) {
    const TokenType type = tokens[i].token_type;
    if (type == TokenType::RParen || type == TokenType::RBracket) {
      ++depth;
    } else if ((type == TokenType::LParen || type == TokenType::LBracket) && depth > 0) {
      --depth;
    } else if (depth == 0) {
      if (const std::optional<bool> answer = judge(type)) return *answer;
    }
  }
  return false;
}

// Whether the FROM at `at` stands inside a call's parentheses (EXTRACT,
// TRIM, SUBSTRING...), where no reader keeps the comments before it: looks
// back, at its bracket depth, for the "(" it follows before any query word.
bool inside_call_parentheses(const TokenList& tokens, std::size_t at) {
  return look_back_at_level(tokens, at, [](TokenType type) -> std::optional<bool> {
    if (type == TokenType::LParen || type == TokenType::LBracket) return type == TokenType::LParen;
    // A query or statement word (SELECT, DELETE...) or a clause's; the unit
    // word of EXTRACT is read as a name before its "(".
    if ((type == TokenType::Semicolon || is_word_kind(type)) &&
        (type == TokenType::Select || type == TokenType::Delete || type == TokenType::Semicolon ||
         keeps_comments_before(type)))
      return false;
    return std::nullopt;
  });
}

// Inside a typed literal: between DATE (TIME, TIMESTAMP) and its text, or
// between an INTERVAL's value and its unit, no reader looks for comments.
bool inside_typed_literal(const TokenList& tokens, std::size_t at) {
  const TokenType type = tokens[at].token_type;
  const TokenType before = tokens[at - 1].token_type;
  if (type == TokenType::String)
    return before == TokenType::Date || before == TokenType::Time || before == TokenType::Timestamp ||
           before == TokenType::DateTime || before == TokenType::TimestampTz;
  return at >= 2 && tokens[at - 2].token_type == TokenType::Interval &&
         (before == TokenType::String || before == TokenType::Number);
}

// Whether the AND at `at` is the one between a BETWEEN's bounds (a range
// or a window frame's), which its reader reads past as a word: looks back
// over the lower bound, at its own bracket depth, for BETWEEN. Asked only of
// an AND with comments before it.
bool ends_between_bound(const TokenList& tokens, std::size_t at) {
  return look_back_at_level(tokens, at, [](TokenType type) -> std::optional<bool> {
    if (type == TokenType::Between) return true;
    if (type == TokenType::LParen || type == TokenType::LBracket || type == TokenType::Comma ||
        keeps_comments_before(type))
      return false;
    return std::nullopt;
  });
}

// Moves, for the tokens from list index `from` on, the comments before a
// token that stands in such a gap to the end of those after the token before
// it. Only tokens with comments are visited: a text without any costs one test.
void move_gap_comments(TokenList& tokens, std::size_t from) {
  const std::vector<std::uint32_t>& commented = tokens.commented_positions();
  if (commented.empty() || commented.back() < from) [[likely]]
    return;
  std::vector<std::uint32_t> moved;
  for (auto it = std::lower_bound(commented.begin(), commented.end(), from); it != commented.end(); ++it) {
    const std::uint32_t at = *it;
    // A statement's first token keeps them.
    if (at == 0 || tokens[at - 1].token_type == TokenType::Semicolon || tokens.comments(tokens[at]).empty())
      continue;
    const TokenType type = tokens[at].token_type;
    const TokenType before = tokens[at - 1].token_type;
    if (ends_operand_gap(type) || opens_operand_gap(before, type) || inside_clause_gap(before, type) ||
        (type == TokenType::And && ends_between_bound(tokens, at)) || negates_predicate(tokens, at) ||
        (type == TokenType::From && inside_call_parentheses(tokens, at)) || inside_typed_literal(tokens, at))
      moved.push_back(at);
  }
  // Giving the token before an entry adds to the commented positions: the
  // moves are made once the walk is over.
  for (const std::uint32_t at : moved) {
    std::vector<std::string> before = tokens.take_comments(tokens[at]);
    CommentList& trailing = tokens.comments_entry(tokens[at - 1]).trailing_comments;
    for (auto& c : before) trailing.push_back(std::move(c));
  }
}

// The sink of TokenPieces: the run stops before a token once the piece
// holds its tokens, the first ";" outside parentheses after them and the
// margin after that ";"; or once `budget` tokens are made in all, where the
// reader's token limit has been passed: a statement without a ";" would
// otherwise draw the whole text into one piece.
class PieceSink : public SharedSink {
 public:
  static constexpr std::size_t kNoCut = SIZE_MAX;

  PieceSink(TokenList& tokens, TokenNestingStats& nesting, std::string_view source, TokenPieces::Cuts cuts,
            std::size_t budget)
      : SharedSink(tokens, nesting, source, SIZE_MAX), cuts_(cuts), budget_(budget) {}

  [[gnu::always_inline]] bool pause_before_token() {
    if (list().size() < watch_) [[likely]]
      return false;
    return at_watch();
  }
  // A new piece: `piece_tokens` more tokens before a cut is looked for, or
  // fewer when the budget ends first.
  void start_piece() {
    // The list may have been given more room since the last piece.
    set_limit();
    cut_ = kNoCut;
    watch_ = list().size() + (cuts_.piece_tokens > 0 ? cuts_.piece_tokens : 1);
    if (budget_ > size() && budget_ - size() < watch_ - list().size()) watch_ = list().size() + (budget_ - size());
    looked_ = kNoCut;
  }
  // The list index of the ";" the piece ends after (before its margin).
  std::size_t cut() const { return cut_; }

 private:
  // Past the piece's tokens the cut is looked for in steps of the margin
  // (one token when there is none), not token by token: a cut found up to a
  // step late still leaves its whole margin ahead, so the piece ends where
  // a token-by-token look would have ended it.
  [[gnu::noinline]] bool at_watch() {
    if (cut_ != kNoCut || size() >= budget_) return true;
    const std::size_t n = list().size();
    const std::size_t step = cuts_.margin > 0 ? cuts_.margin : 1;
    if (looked_ == kNoCut) {
      // The piece's last token, with the depth after it.
      if (list()[n - 1].token_type == TokenType::Semicolon && paren_depth() == 0) return found_cut(n - 1, n);
      looked_ = n;
      looked_depth_ = paren_depth();
      watch_ = n + std::min(step, budget_ > size() ? budget_ - size() : std::size_t{1});
      return false;
    }
    // The tokens since the last look, their depths replayed as the sink
    // counted them.
    std::uint64_t depth = looked_depth_;
    const Token* const tokens = list().begin();
    for (std::size_t i = looked_; i < n; ++i) {
      switch (tokens[i].token_type) {
        case TokenType::LParen:
          ++depth;
          break;
        case TokenType::RParen:
          depth -= depth > 0;
          break;
        case TokenType::Semicolon:
          if (depth == 0) return found_cut(i, n);
          break;
        default:
          break;
      }
    }
    looked_ = n;
    looked_depth_ = depth;
    watch_ = n + std::min(step, budget_ > size() ? budget_ - size() : std::size_t{1});
    return false;
  }
  // The cut after token `at`, found with `n` tokens in the list; whether to
  // stop before the next token.
  bool found_cut(std::size_t at, std::size_t n) {
    cut_ = at;
    watch_ = at + 1 + cuts_.margin;
    return watch_ <= n;
  }

  TokenPieces::Cuts cuts_;
  std::size_t budget_;
  std::size_t cut_ = kNoCut;
  std::size_t watch_ = SIZE_MAX;
  // Where the look for a cut has reached past the piece's tokens, and the
  // parenthesis depth there.
  std::size_t looked_ = kNoCut;
  std::uint64_t looked_depth_ = 0;
};
}  // namespace

struct TokenPieces::Run {
  Run(std::shared_ptr<const TokenizerSettings> s, const SharedSource& sql, TokenList& tokens, Cuts cuts,
      std::size_t budget)
      : settings(std::move(s)), text(sql.view()), sink(tokens, nesting, text, cuts, budget) {}

  std::shared_ptr<const TokenizerSettings> settings;
  std::string_view text;
  TokenNestingStats nesting{};
  PieceSink sink;
  // One scanner over the text for the whole run: the byte road for ASCII,
  // else the decoded characters.
  std::unique_ptr<char32_t[]> chars;
  std::optional<tokenizer_detail::Scanner<unsigned char, PieceSink>> bytes;
  std::optional<tokenizer_detail::Scanner<char32_t, PieceSink>> wide;
  bool started = false;
  bool finished = false;
};

TokenPieces::TokenPieces(std::shared_ptr<const TokenizerSettings> settings, const SharedSource& sql,
                         TokenList& tokens, Cuts cuts, std::size_t budget)
    : run_(std::make_unique<Run>(std::move(settings), sql, tokens, cuts, budget)) {
  // A piece and what is kept before it; a statement longer than that grows
  // the list as usual.
  const std::size_t piece = cuts.piece_tokens + cuts.margin + 64;
  tokens.reserve(std::min(tokenizer_detail::token_capacity_hint(sql.view().size()), piece));
}
TokenPieces::~TokenPieces() = default;
TokenPieces::TokenPieces(TokenPieces&&) noexcept = default;

std::optional<SqlError> TokenPieces::next() {
  Run& r = *run_;
  if (r.finished) return std::nullopt;
  if (!r.started) {
    r.started = true;
    if (auto too_large = check_sql_text_size(r.text.size())) {
      r.finished = true;
      return too_large;
    }
    if (unicode::is_ascii(r.text)) {
      r.bytes.emplace(reinterpret_cast<const unsigned char*>(r.text.data()), r.text.size(), r.text, *r.settings,
                      r.sink);
    } else {
      r.chars.reset(new char32_t[r.text.size()]);
      const std::size_t count = unicode::decode_utf8(r.text, r.chars.get());
      r.wide.emplace(r.chars.get(), count, r.text, *r.settings, r.sink);
    }
  }
  r.sink.start_piece();
  const std::size_t from = r.sink.list().size();
  std::optional<SqlError> error = r.bytes ? r.bytes->run() : r.wide->run();
  if (error) {
    r.finished = true;
    return error;
  }
  move_gap_comments(r.sink.tokens(), from);
  if (!(r.bytes ? r.bytes->paused() : r.wide->paused())) {
    r.finished = true;
    r.sink.finish_nesting();
  }
  return std::nullopt;
}

bool TokenPieces::finished() const { return run_->finished; }
std::size_t TokenPieces::cut() const { return run_->finished ? SIZE_MAX : run_->sink.cut(); }
void TokenPieces::drop_front(std::size_t n) { run_->sink.drop_front(n); }
std::uint64_t TokenPieces::token_count() const { return run_->sink.size(); }
const TokenNestingStats& TokenPieces::nesting() const { return run_->nesting; }

std::optional<SqlError> check_sql_text_size(std::uint64_t bytes) {
  if (bytes <= kMaxSqlTextBytes) return std::nullopt;
  return SqlError::invalid_input("SQL text of " + std::to_string(bytes) + " bytes is too large: the limit is " +
                                 std::to_string(kMaxSqlTextBytes) + " bytes");
}

vantrel::Result<TokenizeOutput, SqlError> tokenize_shared(const TokenizerSettings& settings, const SharedSource& sql,
                                                           std::size_t keep) {
  // Built in the result itself, which is the one value returned: no token
  // list is made empty only to be replaced, nor moved out at the end.
  vantrel::Result<TokenizeOutput, SqlError> result(TokenList{sql});
  TokenizeOutput& out = *result;
  std::size_t first_eof = 0;
  if (auto error = tokenize_shared_into(settings, out.tokens, out.nesting, first_eof, keep))
    result = vantrel::make_err(std::move(*error));
  return result;
}

std::optional<SqlError> tokenize_shared_into(const TokenizerSettings& settings, TokenList& tokens,
                                             TokenNestingStats& nesting, std::size_t& first_eof, std::size_t keep) {
  // Token texts are 32-bit offsets into the text: the size check of
  // run_tokenizer, before any token is made, keeps every start below the
  // owned-text mark.
  static_assert(kMaxSqlTextBytes <= Token::kOwnedText);
  const std::string_view text = tokens.source().view();
  tokens.reserve(std::min(tokenizer_detail::token_capacity_hint(text.size()), keep));
  const std::size_t from = tokens.size();
  SharedSink sink(tokens, nesting, text, keep);
  std::optional<SqlError> error = tokenizer_detail::run_tokenizer(settings, text, sink);
  if (!error) {
    sink.finish_nesting();
    move_gap_comments(tokens, from);
  }
  first_eof = sink.first_eof();
  return error;
}

}  // namespace varilex
