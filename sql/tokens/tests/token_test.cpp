// Token records, texts, spans, offset conversion, kinds and the default
// settings record.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "sql/support/internal_failure.h"
#include "sql/tokens/token.h"
#include "sql/tokens/token_type.h"
#include "sql/tokens/tokenizer_settings.h"
#include "sql/tokens/unicode.h"

namespace varilex {
namespace {

TEST(TokenTypeTest, ValuesAndNamesFollowTheDataFile) {
  EXPECT_EQ(kTokenTypeCount, 534u);
  struct Case {
    TokenType type;
    std::uint16_t value;
    const char* name;
  } cases[] = {
      {TokenType::LParen, 0, "LParen"},     {TokenType::RParen, 1, "RParen"},
      {TokenType::Parameter, 58, "Parameter"}, {TokenType::Space, 75, "Space"},
      {TokenType::Break, 76, "Break"},       {TokenType::BlockComment, 77, "BlockComment"},
      {TokenType::LineComment, 78, "LineComment"}, {TokenType::String, 79, "String"},
      {TokenType::DollarString, 80, "DollarString"}, {TokenType::Number, 83, "Number"},
      {TokenType::Identifier, 84, "Identifier"}, {TokenType::QuotedIdentifier, 85, "QuotedIdentifier"},
      {TokenType::Var, 94, "Var"},           {TokenType::Unknown, 222, "Unknown"},
      {TokenType::Command, 248, "Command"},  {TokenType::Hint, 307, "Hint"},
      {TokenType::Insert, 315, "Insert"},    {TokenType::Restart, 532, "Restart"},
      {TokenType::Eof, 533, "Eof"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(token_type_value(c.type), c.value) << c.name;
    EXPECT_EQ(token_type_name(c.type), c.name);
  }
  EXPECT_EQ(token_type_name(static_cast<TokenType>(534)), "InvalidTokenType");
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kTokenTypeCount; ++i) names.insert(token_type_name(static_cast<TokenType>(i)));
  EXPECT_EQ(names.size(), kTokenTypeCount);
}

TEST(SharedSourceTest, TokensKeepTheTextAliveAndReleaseIt) {
  SharedSource src = SharedSource::copy_of("SELECT x");
  EXPECT_EQ(src.use_count(), 1u);
  {
    TokenText a = TokenText::slice(src, 0, 6);
    TokenText b = a;
    EXPECT_EQ(src.use_count(), 3u);
    EXPECT_EQ(b.view(), "SELECT");
  }
  EXPECT_EQ(src.use_count(), 1u);
  TokenText kept = TokenText::slice(src, 7, 8);
  src = SharedSource();
  EXPECT_EQ(kept.view(), "x");  // the slice alone keeps the text
  EXPECT_EQ(kept.source().use_count(), 2u);  // the slice and the handle just taken
}

TEST(SharedSourceTest, CountsStayExactAcrossThreads) {
  SharedSource src = SharedSource::copy_of("abc");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        TokenText x = TokenText::slice(src, 0, 3);
        TokenText y = x;
        ASSERT_EQ(y.view(), "abc");
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(src.use_count(), 1u);
}

// A token list holds one reference to its source for all its slices; the
// texts it owns stay where they are as more are added (views handed out
// remain valid), a copy owns copies of them, a text taken out of the list
// holds its own reference, and a moved-from list is empty and usable.
TEST(TokenListTest, TextsAreSlicesOfOneSourceOrOwnedByTheList) {
  SharedSource src = SharedSource::copy_of("SELECT x FROM t");
  TokenText kept_slice, kept_owned;
  {
    TokenList tokens(src);
    EXPECT_EQ(src.use_count(), 2u);
    TokenList::set_slice(tokens.emplace_back(TokenType::Select), 0, 6);
    TokenList::set_slice(tokens.emplace_back(TokenType::Var), 7, 8);
    tokens.set_owned_text(tokens.emplace_back(TokenType::String), "a'b");
    const std::string long_text(300, 'z');  // longer than a first block
    tokens.set_owned_text(tokens.emplace_back(TokenType::String), long_text);
    const std::string_view early = tokens.text(tokens[2]);
    for (int i = 0; i < 100; ++i) tokens.set_owned_text(tokens.emplace_back(TokenType::String), std::string(50, 'q'));
    EXPECT_EQ(early, "a'b");
    EXPECT_EQ(src.use_count(), 2u);
    EXPECT_EQ(tokens.text(tokens[0]), "SELECT");
    EXPECT_EQ(tokens.text(tokens[1]), "x");
    EXPECT_EQ(tokens.text(tokens[3]), long_text);
    EXPECT_EQ(tokens.text(tokens[103]), std::string(50, 'q'));

    const TokenList copy = tokens;
    EXPECT_EQ(copy.text(copy[2]), "a'b");
    EXPECT_NE(copy.text(copy[2]).data(), early.data());
    EXPECT_EQ(copy.text(copy[3]), long_text);
    EXPECT_EQ(copy.text(copy[1]), "x");

    kept_slice = tokens.shared_text(tokens[1]);
    kept_owned = tokens.shared_text(tokens[2]);
    EXPECT_TRUE(kept_slice.is_slice());
    EXPECT_FALSE(kept_owned.is_slice());
    EXPECT_EQ(src.use_count(), 4u);  // the handle, both lists and the slice

    TokenList moved = std::move(tokens);
    EXPECT_EQ(moved.text(moved[2]), "a'b");
    EXPECT_TRUE(tokens.empty());
    tokens.set_owned_text(tokens.emplace_back(TokenType::Var), "new");
    EXPECT_EQ(tokens.text(tokens[0]), "new");
    EXPECT_EQ(moved.text(moved[2]), "a'b");
    EXPECT_EQ(moved.text(moved[3]), long_text);
  }
  EXPECT_EQ(src.use_count(), 2u);  // the handle and the slice taken out
  EXPECT_EQ(kept_slice.view(), "x");
  EXPECT_EQ(kept_owned.view(), "a'b");
}

// A list moved onto another takes the place of everything the target held
// (its source reference, owned texts, comments); the moved-from list is left
// empty, over no text, and builds a fresh list when filled again.
TEST(TokenListTest, MoveAssignmentHandsOverEverythingAndLeavesAnEmptyList) {
  SharedSource first = SharedSource::copy_of("SELECT a");
  SharedSource second = SharedSource::copy_of("FROM b");
  TokenList from(first);
  TokenList::set_slice(from.emplace_back(TokenType::Select), 0, 6);
  from.set_owned_text(from.emplace_back(TokenType::String), "it's");
  from.comments_entry(from[1]).trailing_comments = CommentList{"note"};
  TokenList target(second);
  TokenList::set_slice(target.emplace_back(TokenType::From), 0, 4);
  target.set_owned_text(target.emplace_back(TokenType::String), "old");
  target.comments_entry(target[0]).comments = CommentList{"old comment"};
  EXPECT_EQ(second.use_count(), 2u);

  target = std::move(from);
  EXPECT_EQ(second.use_count(), 1u);  // the target let go of its old text
  EXPECT_EQ(first.use_count(), 2u);   // and holds the moved list's
  ASSERT_EQ(target.size(), 2u);
  EXPECT_EQ(target.text(target[0]), "SELECT");
  EXPECT_EQ(target.text(target[1]), "it's");
  EXPECT_TRUE(target.comments(target[0]).empty());
  EXPECT_EQ(target.trailing_comments(target[1]), (std::vector<std::string>{"note"}));

  EXPECT_TRUE(from.empty());
  EXPECT_FALSE(from.source());
  Token& fresh = from.emplace_back(TokenType::Var);
  from.set_owned_text(fresh, "again");
  from.comments_entry(fresh).comments = CommentList{"new"};
  EXPECT_EQ(fresh.comment_entry, 1u);  // no entry of the old list is left behind
  EXPECT_EQ(from.text(from[0]), "again");
  EXPECT_EQ(from.comments(from[0]), (std::vector<std::string>{"new"}));
  EXPECT_EQ(target.text(target[1]), "it's");

  TokenList& alias = target;
  target = std::move(alias);
  EXPECT_EQ(target.text(target[1]), "it's");
  EXPECT_EQ(first.use_count(), 2u);
}

// Comments live beside the tokens: a token without any has no entry, each
// commented token reads its own two lists, taking empties a list, and a copy
// of the list carries the comments with it.
TEST(TokenListTest, CommentsAreKeptBesideTheirTokens) {
  TokenList tokens;
  for (int i = 0; i < 3; ++i) tokens.emplace_back(TokenType::Var);
  tokens.comments_entry(tokens[2]).trailing_comments = CommentList{"after c"};
  tokens.comments_entry(tokens[0]).comments = CommentList{"before a"};
  tokens.comments_entry(tokens[0]).trailing_comments = CommentList{"after a"};
  EXPECT_EQ(tokens[1].comment_entry, 0u);
  EXPECT_TRUE(tokens.comments(tokens[1]).empty());
  EXPECT_TRUE(tokens.trailing_comments(tokens[1]).empty());
  EXPECT_EQ(tokens.comments(tokens[0]), (std::vector<std::string>{"before a"}));
  EXPECT_EQ(tokens.trailing_comments(tokens[0]), (std::vector<std::string>{"after a"}));
  EXPECT_TRUE(tokens.comments(tokens[2]).empty());
  EXPECT_EQ(tokens.trailing_comments(tokens[2]), (std::vector<std::string>{"after c"}));

  const TokenList copy = tokens;
  EXPECT_EQ(tokens.take_comments(tokens[0]), (std::vector<std::string>{"before a"}));
  EXPECT_TRUE(tokens.comments(tokens[0]).empty());
  EXPECT_EQ(tokens.trailing_comments(tokens[0]), (std::vector<std::string>{"after a"}));
  EXPECT_TRUE(tokens.take_trailing_comments(tokens[1]).empty());
  EXPECT_EQ(tokens[1].comment_entry, 0u);  // taking from nothing makes no entry
  EXPECT_EQ(copy.comments(copy[0]), (std::vector<std::string>{"before a"}));

  tokens.truncate(1);
  EXPECT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens.trailing_comments(tokens[0]), (std::vector<std::string>{"after a"}));
}

// The positions of the commented tokens follow the list: ascending whatever
// order the entries are made in, each token once, cut with truncate, shifted
// by drop_front, carried by a copy and a move, and left again by a token
// whose entry an undo takes back.
TEST(TokenListTest, CommentedPositionsFollowTheList) {
  using Positions = std::vector<std::uint32_t>;
  TokenList tokens;
  for (int i = 0; i < 8; ++i) tokens.emplace_back(TokenType::Var);
  EXPECT_TRUE(tokens.commented_positions().empty());
  tokens.comments_entry(tokens[5]).comments = CommentList{"e"};
  tokens.comments_entry(tokens[1]).trailing_comments = CommentList{"a"};
  tokens.comments_entry(tokens[3]).comments = CommentList{"c"};
  tokens.comments_entry(tokens[1]).comments = CommentList{"a again"};  // no second position
  tokens.comments_entry(tokens[7]).comments = CommentList{"g"};
  EXPECT_EQ(tokens.commented_positions(), (Positions{1, 3, 5, 7}));

  const TokenList copy = tokens;
  EXPECT_EQ(copy.commented_positions(), (Positions{1, 3, 5, 7}));

  tokens.truncate(6);
  EXPECT_EQ(tokens.commented_positions(), (Positions{1, 3, 5}));
  tokens.drop_front(2);
  EXPECT_EQ(tokens.commented_positions(), (Positions{1, 3}));
  EXPECT_EQ(tokens.comments(tokens[1]), (std::vector<std::string>{"c"}));
  EXPECT_EQ(tokens.comments(tokens[3]), (std::vector<std::string>{"e"}));

  TokenList moved = std::move(tokens);
  EXPECT_EQ(moved.commented_positions(), (Positions{1, 3}));

  // An entry made while changes are kept, and one changed, then undone: the
  // new one's token leaves the positions, the old one's stays.
  std::vector<CommentChange> changes;
  moved.keep_comment_changes(&changes);
  moved.comments_entry(moved[2]).comments = CommentList{"new"};
  moved.comments_entry(moved[0]).comments = CommentList{"new too"};
  moved.comments_entry(moved[1]).comments = CommentList{"changed"};
  moved.keep_comment_changes(nullptr);
  EXPECT_EQ(moved.commented_positions(), (Positions{0, 1, 2, 3}));
  moved.undo_comment_changes(changes);
  EXPECT_EQ(moved.commented_positions(), (Positions{1, 3}));
  EXPECT_EQ(moved.comments(moved[1]), (std::vector<std::string>{"c"}));
  EXPECT_EQ(moved[2].comment_entry, 0u);
}

// Tokens are moved as bytes when the list outgrows its room and copied as
// bytes with the list: every field of every token survives both, and a copy
// does not see later changes to the original.
TEST(TokenListTest, TokensKeepEveryFieldAcrossGrowthAndCopy) {
  TokenList tokens;
  tokens.reserve(3);
  for (std::uint32_t i = 0; i < 40; ++i) {
    Token& t = tokens.emplace_back(i % 2 ? TokenType::Var : TokenType::Number);
    t.span = Span(i, i + 1, 1, i + 2);
    TokenList::set_slice(t, i, i + 1);
  }
  tokens.comments_entry(tokens[39]).comments = CommentList{"last"};
  const TokenList copy = tokens;
  tokens[0].token_type = TokenType::Select;
  tokens.truncate(10);
  ASSERT_EQ(tokens.size(), 10u);
  ASSERT_EQ(copy.size(), 40u);
  for (std::uint32_t i = 0; i < 40; ++i) {
    const Token& t = copy[i];
    EXPECT_EQ(t.token_type, i % 2 ? TokenType::Var : TokenType::Number) << i;
    EXPECT_EQ(t.span.start(), i);
    EXPECT_EQ(t.span.end(), i + 1);
    EXPECT_EQ(t.span.column(), i + 2);
    EXPECT_EQ(t.text_start, i);
    EXPECT_EQ(t.text_end, i + 1);
    EXPECT_EQ(t.comment_entry, i == 39 ? 1u : 0u);
  }
  EXPECT_EQ(copy.comments(copy[39]), (std::vector<std::string>{"last"}));
  EXPECT_EQ(tokens[0].token_type, TokenType::Select);
  EXPECT_EQ(tokens.back().span.start(), 9u);
  const TokenList empty;
  const TokenList empty_copy = empty;
  EXPECT_TRUE(empty_copy.empty());
}

TEST(TokenTextTest, SliceAndOwnedGiveEqualViews) {
  SharedSource src = SharedSource::copy_of("a naïve b");
  TokenText slice = TokenText::slice(src, 2, 8);
  TokenText owned = TokenText::owned("naïve");
  EXPECT_TRUE(slice.is_slice());
  EXPECT_FALSE(owned.is_slice());
  EXPECT_EQ(token_text_slice(slice), token_text_slice(owned));
  EXPECT_EQ(slice.view(), "naïve");
  std::string shown = "<";
  fmt_token_text(slice, shown);
  EXPECT_EQ(shown, "<naïve");
}

TEST(TokenTextTest, BadSlicesAreInternalFailures) {
  SharedSource src = SharedSource::copy_of("é");  // two bytes
  EXPECT_THROW(TokenText::slice(src, 1, 2), vantrel::InternalFailure);  // inside the character
  EXPECT_THROW(TokenText::slice(src, 0, 3), vantrel::InternalFailure);  // past the end
  EXPECT_THROW(TokenText::slice(src, 2, 1), vantrel::InternalFailure);  // reversed
  EXPECT_THROW(TokenText::slice(SharedSource(), 0, 0), vantrel::InternalFailure);
  EXPECT_EQ(TokenText::slice(src, 0, 2).view(), "é");
  EXPECT_EQ(TokenText::slice(src, 2, 2).view(), "");
}

// The ASCII test reads its text in steps of 64, 16, 8 and 4 bytes with
// overlapping last loads: a byte with the top bit set is found at every
// position of every length around those steps, and only there.
TEST(UnicodeTest, IsAsciiFindsANonAsciiByteAnywhere) {
  EXPECT_TRUE(unicode::is_ascii(""));
  for (std::size_t n = 1; n <= 200; ++n) {
    std::string text(n, 'a');
    for (std::size_t k = 0; k < n; ++k) text[k] = static_cast<char>(1 + (k * 37) % 127);  // every ASCII value but NUL...
    text[n / 2] = '\0';                                                                 // ...and NUL
    EXPECT_TRUE(unicode::is_ascii(text)) << n;
    for (std::size_t at = 0; at < n; ++at) {
      for (unsigned char high : {0x80, 0xC3, 0xFF}) {
        std::string bad = text;
        bad[at] = static_cast<char>(high);
        ASSERT_FALSE(unicode::is_ascii(bad)) << "length " << n << ", byte " << at;
      }
    }
  }
  // A view into a longer text reads none of the bytes past its end.
  const std::string wider = std::string(40, 'x') + "\xC3\xA9";
  EXPECT_TRUE(unicode::is_ascii(std::string_view(wider).substr(0, 40)));
  EXPECT_TRUE(unicode::is_ascii(std::string_view(wider).substr(3, 20)));
  EXPECT_FALSE(unicode::is_ascii(std::string_view(wider).substr(3, 38)));
}

TEST(SplitAtNulTest, Cases) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::optional<std::string> tag;
    std::string body;
  } cases[] = {
      {"abc\0xyz"s, "abc", "xyz"},
      {"plain", std::nullopt, "plain"},
      {"\0rest"s, "", "rest"},
      {"tag\0"s, "tag", ""},
      {"t\0a\0b"s, "t", "a\0b"s},  // only the first NUL splits
      {std::string(40, 'x') + "\0"s + "y", std::string(40, 'x'), "y"},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    NulSplit s = split_at_nul(c.text);
    EXPECT_EQ(s.tag, c.tag);
    EXPECT_EQ(s.body, c.body);
  }
}

TEST(OffsetTest, CharSpansConvertToByteRanges) {
  std::string_view text = "é a ∑b";  // é: 2 bytes, ∑: 3 bytes
  Span a{2, 3, 1, 4, OffsetUnit::Char};
  Span b{5, 6, 1, 7, OffsetUnit::Char};
  EXPECT_EQ(span_byte_range(a, text), (ByteRange{ByteOffset{3}, ByteOffset{4}}));
  EXPECT_EQ(span_byte_range(b, text), (ByteRange{ByteOffset{8}, ByteOffset{9}}));
  SourceOffsetMap map(text);
  EXPECT_EQ(map.byte_range(a), span_byte_range(a, text));
  EXPECT_EQ(map.byte_range(b), span_byte_range(b, text));
  EXPECT_EQ(map.char_count(), 6u);
  EXPECT_EQ(map.to_byte(CharOffset{99}), ByteOffset{text.size()});
  // Byte spans pass through unchanged.
  Span bytes{1, 3, 1, 4, OffsetUnit::Byte};
  SourceOffsetMap ascii("abcd");
  EXPECT_EQ(ascii.byte_range(bytes), (ByteRange{ByteOffset{1}, ByteOffset{3}}));
  EXPECT_EQ(span_byte_range(bytes, "abcd"), (ByteRange{ByteOffset{1}, ByteOffset{3}}));
}

// Malformed bytes count as the characters the tokenizer makes of them (one
// per maximal ill-formed part), so character spans over such a text map back
// to the bytes they came from: a lone continuation byte is a character, a
// cut-off sequence one character over its bytes.
TEST(OffsetTest, MalformedBytesCountAsTheTokenizerDecodesThem) {
  const std::string text = "a\x94\x94" "b\xE2\x88" "c";
  const std::vector<std::uint64_t> starts = {0, 1, 2, 3, 4, 6};
  std::vector<char32_t> decoded;
  unicode::decode_utf8(text, decoded);
  ASSERT_EQ(decoded.size(), starts.size());
  SourceOffsetMap map(text);
  const SharedSource source = SharedSource::copy_of(text);
  for (std::uint64_t i = 0; i < starts.size(); ++i) {
    EXPECT_EQ(map.to_byte(CharOffset{i}), ByteOffset{starts[i]}) << i;
    EXPECT_EQ(byte_offset_of(CharOffset{i}, text), ByteOffset{starts[i]}) << i;
    EXPECT_EQ(source.byte_offset_of_char(i), starts[i]) << i;
  }
  EXPECT_EQ(map.char_count(), starts.size());
  EXPECT_EQ(source.byte_offset_of_char(starts.size()), text.size());
}

// A span keeps its four numbers and its unit apart, at the largest values it
// can hold as at the smallest; a line or column past what it holds stops at
// the limit instead of wrapping to a small number.
TEST(SpanTest, HoldsItsFieldsUpToTheirLimits) {
  constexpr std::uint64_t max32 = 0xFFFFFFFFu, max31 = 0x7FFFFFFFu;
  struct Case {
    const char* name;
    std::uint64_t start, end, line, column;
    OffsetUnit unit;
    std::uint64_t want_line, want_column;
  } cases[] = {
      {"empty", 0, 0, 0, 0, OffsetUnit::Byte, 0, 0},
      {"small char span", 2, 3, 1, 4, OffsetUnit::Char, 1, 4},
      {"last offsets of the largest text", max32, max32, 7, 9, OffsetUnit::Byte, 7, 9},
      {"largest line and column, byte unit", 1, 2, max31, max32, OffsetUnit::Byte, max31, max32},
      {"largest line and column, char unit", 1, 2, max31, max32, OffsetUnit::Char, max31, max32},
      // one past: the line would reach the unit's bit, the column wrap to 0
      {"line past the limit", 1, 2, max31 + 1, 5, OffsetUnit::Byte, max31, 5},
      {"line far past the limit, char unit", 1, 2, max32 + 1, 5, OffsetUnit::Char, max31, 5},
      {"column past the limit", 1, 2, 3, max32 + 1, OffsetUnit::Char, 3, max32},
  };
  for (const auto& c : cases) {
    const Span s{c.start, c.end, c.line, c.column, c.unit};
    EXPECT_EQ(s.start(), c.start) << c.name;
    EXPECT_EQ(s.end(), c.end) << c.name;
    EXPECT_EQ(s.line(), c.want_line) << c.name;
    EXPECT_EQ(s.column(), c.want_column) << c.name;
    EXPECT_EQ(s.unit(), c.unit) << c.name;
    // the tokenizer's way in stores the same span
    EXPECT_EQ(Span::in_checked_text(c.start, c.end, c.line, c.column, c.unit), s) << c.name;
    // and its way with the line's word made once per line
    EXPECT_EQ(Span::in_checked_text_on_line(c.start, c.end, Span::line_word_of(c.line, c.unit), c.column), s)
        << c.name;
  }
  EXPECT_EQ(Span{}, (Span{0, 0, 0, 0, OffsetUnit::Byte}));
  EXPECT_NE((Span{1, 2, 3, 4, OffsetUnit::Byte}), (Span{1, 2, 3, 4, OffsetUnit::Char}));
}

// An offset past the largest text cannot come from the tokenizer, which
// refuses such texts: making one is a fault of the caller.
TEST(SpanTest, OffsetsPastTheLargestTextAreInternalFailures) {
  constexpr std::uint64_t past = std::uint64_t{1} << 32;
  EXPECT_THROW((Span{past, past, 1, 1}), vantrel::InternalFailure);
  EXPECT_THROW((Span{0, past, 1, 1}), vantrel::InternalFailure);
  EXPECT_THROW((Span{1, 2, 1, 3}.with_start(past)), vantrel::InternalFailure);
}

TEST(SpanTest, CoveringRunsFromTheFirstStartToTheLastEnd) {
  const Span first{4, 7, 1, 8, OffsetUnit::Char};
  const Span last{10, 12, 2, 3, OffsetUnit::Char};
  // the line and column are the position after the last one
  EXPECT_EQ(Span::covering(first, last), (Span{4, 12, 2, 3, OffsetUnit::Char}));
  EXPECT_EQ(Span::covering(first, first), first);
  EXPECT_EQ(last.with_start(1), (Span{1, 12, 2, 3, OffsetUnit::Char}));
}

// The shared text answers character offsets through marks every 64
// characters: offsets before, on and after a mark, and past the end.
TEST(OffsetTest, SharedTextFindsCharactersAcrossItsMarks) {
  std::string text;
  std::vector<std::uint64_t> starts;  // byte offset of each character, built here
  for (int i = 0; i < 200; ++i) {
    starts.push_back(text.size());
    text += i % 3 == 0 ? "é" : i % 3 == 1 ? "∑" : "a";  // 2, 3 and 1 bytes
  }
  const SharedSource source = SharedSource::copy_of(text);
  for (std::uint64_t i : {0, 1, 63, 64, 65, 127, 128, 199})
    EXPECT_EQ(source.byte_offset_of_char(i), starts[i]) << i;
  EXPECT_EQ(source.byte_offset_of_char(200), text.size());
  EXPECT_EQ(source.byte_offset_of_char(1000), text.size());
  // Copies share the text and its marks; an empty text has no characters.
  const SharedSource copy = source;
  EXPECT_EQ(copy.byte_offset_of_char(130), starts[130]);
  EXPECT_EQ(SharedSource::copy_of("").byte_offset_of_char(0), 0u);
  EXPECT_EQ(SharedSource().byte_offset_of_char(3), 0u);
}

TEST(KeywordTableTest, DefaultEntries) {
  const KeywordMap& k = default_keywords();
  EXPECT_EQ(k.size(), 240u);
  struct Case {
    const char* key;
    TokenType type;
  } cases[] = {
      {"SELECT", TokenType::Select},     {"MINUS", TokenType::Except},      {"REGEXP", TokenType::RLike},
      {"ENDIF", TokenType::End},         {"TEMP", TokenType::Temporary},    {"PROC", TokenType::Procedure},
      {"EXEC", TokenType::Execute},      {"PRIMARY", TokenType::PrimaryKey}, {"FOREIGN", TokenType::ForeignKey},
      {"STRAIGHT_JOIN", TokenType::StraightJoin}, {"MATCH_RECOGNIZE", TokenType::MatchRecognize},
      {"AUTO_INCREMENT", TokenType::AutoIncrement}, {"AUTOINCREMENT", TokenType::AutoIncrement},
      {"ILIKE", TokenType::ILike},       {"DATETIME", TokenType::DateTime}, {"TRY_CAST", TokenType::TryCast},
      {"GROUP", TokenType::Group},       {"ISNULL", TokenType::IsNull},     {"FIRST", TokenType::First},
  };
  for (const auto& c : cases) {
    const TokenType* t = k.find(c.key);
    ASSERT_NE(t, nullptr) << c.key;
    EXPECT_EQ(*t, c.type) << c.key;
  }
  for (const char* absent : {"INT", "VARCHAR", "COUNT", "COALESCE", "ARRAY", "select"})
    EXPECT_EQ(k.find(absent), nullptr) << absent;
  ASSERT_NE(k.find_word("sElEcT"), nullptr);
  EXPECT_EQ(*k.find_word("sElEcT"), TokenType::Select);
}

TEST(KeywordTableTest, MapOperations) {
  KeywordMap m;
  EXPECT_EQ(m.find("A"), nullptr);
  for (int i = 0; i < 100; ++i) m.insert("K" + std::to_string(i), TokenType::Var);
  m.insert("K5", TokenType::Command);  // replaces
  EXPECT_EQ(m.size(), 100u);
  EXPECT_EQ(*m.find("K5"), TokenType::Command);
  EXPECT_TRUE(m.erase("K0"));
  EXPECT_FALSE(m.erase("K0"));
  EXPECT_EQ(m.size(), 99u);
  for (int i = 1; i < 100; ++i) EXPECT_TRUE(m.contains("K" + std::to_string(i))) << i;
  EXPECT_FALSE(m.contains("K0"));
  EXPECT_EQ(m.find_word(std::string(129, 'K')), nullptr);
}

TEST(TokenizerSettingsTest, DefaultRecord) {
  TokenizerSettings s = default_tokenizer_settings();
  EXPECT_EQ(s.string_escapes, std::vector<char32_t>{U'\''});
  EXPECT_TRUE(s.escape_follow_chars.empty());
  EXPECT_EQ(s.single_tokens.size(), 27u);
  EXPECT_EQ(*s.single_tokens.find(U'?'), TokenType::Parameter);
  EXPECT_EQ(*s.single_tokens.find(U'@'), TokenType::DAt);
  EXPECT_EQ(*s.single_tokens.find(U'%'), TokenType::Percent);
  EXPECT_EQ(s.quotes.size(), 2u);
  EXPECT_EQ(s.quotes.at("'"), "'");
  EXPECT_EQ(s.quotes.at("\"\"\""), "\"\"\"");
  EXPECT_EQ(*s.identifiers.find(U'"'), U'"');
  EXPECT_EQ(*s.identifiers.find(U'`'), U'`');
  EXPECT_EQ(s.comments.at("--"), std::nullopt);
  EXPECT_EQ(s.comments.at("/*"), std::optional<std::string>("*/"));
  EXPECT_TRUE(s.numeric_literals.empty());
  EXPECT_TRUE(s.nested_comments);
  EXPECT_TRUE(s.raw_strings_keep_escaped_quotes);
  EXPECT_FALSE(s.hash_comments || s.dollar_vars || s.format_raw_data || s.hex_number_literals ||
               s.identifiers_can_start_with_digit || s.allow_unterminated_strings);
}

TEST(TokenizerSettingsTest, ChangingACopyLeavesTheDefaultsAlone) {
  TokenizerSettings a = default_tokenizer_settings();
  a.keywords.insert("DIV", TokenType::Div);
  a.keywords.erase("SELECT");
  a.identifiers.erase(U'"');
  a.single_tokens.insert(U'\u2028', TokenType::Break);
  TokenizerSettings b = default_tokenizer_settings();
  EXPECT_FALSE(b.keywords.contains("DIV"));
  EXPECT_TRUE(b.keywords.contains("SELECT"));
  EXPECT_TRUE(b.identifiers.contains(U'"'));
  EXPECT_FALSE(b.single_tokens.contains(U'\u2028'));
  EXPECT_FALSE(default_keywords().contains("DIV"));
  EXPECT_EQ(a.single_tokens.size(), 28u);
}

}  // namespace
}  // namespace varilex
