// The tokenizer entries. tokenize_shared gives the parser's tokens, whose
// texts are slices of one shared SQL text, together with the counts the
// complexity guard needs; tokenize_owned gives tokens that own their texts.
// Both run the same driver and scanners: all-ASCII text on the byte road
// (offsets in bytes), any other text on the char road (offsets in chars).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "sql/core/error.h"
#include "sql/core/guard.h"
#include "sql/support/result.h"
#include "sql/tokens/piece_cuts.h"
#include "sql/tokens/shared_source.h"
#include "sql/tokens/token.h"
#include "sql/tokens/tokenizer_settings.h"

namespace varilex {

struct TokenizeOutput {
  TokenList tokens;
  TokenNestingStats nesting{};
};

// The error for a text of more than kMaxSqlTextBytes bytes, whose offsets
// would not fit a Span; none when it fits. Both entries refuse such a text
// before reading it. Takes the size alone, so that the refusal can be tested
// without a text of 4 GiB.
std::optional<SqlError> check_sql_text_size(std::uint64_t bytes);

// Tokenizes the whole of `sql`. A scanner error ends the run: the error is
// returned and no tokens. Only the first `keep` tokens are stored; the
// nesting counts (the token count among them) cover every token.
vantrel::Result<TokenizeOutput, SqlError> tokenize_shared(const TokenizerSettings& settings, const SharedSource& sql,
                                                           std::size_t keep = SIZE_MAX);
// The same run into a list the caller made over the text (TokenList(sql))
// and counts it holds: the parser's own, filled in place rather than moved
// over from a result. On an error the list holds the tokens before it.
// `first_eof` is set to the index of the list's first Eof token (a kind a
// dialect's settings may give a word), or the list's size: where the
// parser ends its tokens, found without a second pass over them.
std::optional<SqlError> tokenize_shared_into(const TokenizerSettings& settings, TokenList& tokens,
                                             TokenNestingStats& nesting, std::size_t& first_eof,
                                             std::size_t keep = SIZE_MAX);

// The tokens of tokenize_shared a piece at a time, into a list the caller
// reads and empties as it goes (the parser's), so that a long text never
// holds all its tokens at once. A piece ends `margin` tokens after the first
// ";" outside parentheses that follows its first `piece_tokens` tokens: a
// reader that stops at or before that ";" (its cut) has seen what it would
// see in the whole list, unless it looked further ahead than the margin.
// Indices of the list shift down by what drop_front removes.
class TokenPieces {
 public:
  using Cuts = TokenPieceCuts;

  // A piece also ends once `budget` tokens are made in all (the token limit
  // of the reader, passed): the reader then refuses the text, so no piece
  // need hold more.
  TokenPieces(std::shared_ptr<const TokenizerSettings> settings, const SharedSource& sql, TokenList& tokens,
              Cuts cuts, std::size_t budget = SIZE_MAX);
  ~TokenPieces();
  TokenPieces(TokenPieces&&) noexcept;
  TokenPieces& operator=(TokenPieces&&) = delete;

  // Tokenizes on to the next cut or the end of the text. A scanner error
  // (or a text too large) ends the run.
  std::optional<SqlError> next();
  bool finished() const;
  // The list index of the piece's cut; SIZE_MAX once the text is all read.
  std::size_t cut() const;
  // Drops the first `n` tokens of the list; the scanner's look-back (the
  // last 32 tokens) must stay. The list releases the texts and comments only
  // dropped tokens held (see TokenList::drop_front).
  void drop_front(std::size_t n);
  // Every token made so far, dropped ones included.
  std::uint64_t token_count() const;
  // The guard's nesting counts: the first-reach lists so far, the rest once
  // finished.
  const TokenNestingStats& nesting() const;

 private:
  struct Run;
  std::unique_ptr<Run> run_;
};

// The same tokens as tokenize_shared, each owning its text; no guard counts.
vantrel::Result<std::vector<OwnedToken>, SqlError> tokenize_owned(const TokenizerSettings& settings,
                                                                  std::string_view sql);

}  // namespace varilex
