// Road choice shared by both tokenizer entries. Internal to sql/tokens.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "sql/tokens/scanner.h"
#include "sql/tokens/tokenizer.h"

namespace varilex::tokenizer_detail {

// Expected tokens per byte of SQL, to size the token list once: typical SQL
// has a token every five to six bytes.
inline std::size_t token_capacity_hint(std::size_t bytes) {
  std::size_t guess = bytes / 4 + 8;
  // Larger lists grow; a huge literal must not reserve gigabytes.
  return guess < (std::size_t{1} << 20) ? guess : (std::size_t{1} << 20);
}

// The pending comments as a token's list: moved over in one piece sized to
// their number; the pending list keeps its storage for the next comments.
[[gnu::noinline]] inline CommentList take_comments(std::vector<std::string>& pending) {
  std::vector<std::string> out(std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
  pending.clear();
  return CommentList(std::move(out));
}

template <class Sink>
std::optional<SqlError> run_tokenizer(const TokenizerSettings& settings, std::string_view sql, Sink& sink) {
  // The size test inline: the call made an empty optional error per run.
  if (sql.size() > kMaxSqlTextBytes) [[unlikely]]
    return check_sql_text_size(sql.size());
  if (unicode::is_ascii(sql)) {
    Scanner<unsigned char, Sink> scanner(reinterpret_cast<const unsigned char*>(sql.data()), sql.size(), sql,
                                         settings, sink);
    return scanner.run();
  }
  // Left uninitialised: the decoder writes every value that is read.
  std::unique_ptr<char32_t[]> chars(new char32_t[sql.size()]);
  std::size_t count = unicode::decode_utf8(sql, chars.get());
  Scanner<char32_t, Sink> scanner(chars.get(), count, sql, settings, sink);
  return scanner.run();
}

}  // namespace varilex::tokenizer_detail
