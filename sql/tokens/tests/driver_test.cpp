// The tokenizer driver: white space, comments and their attachment, the
// raw-data rule, the choice of road, the guard counts, large and deep input,
// and the benchmark corpus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sql/dialects/dialect_type.h"
#include "sql/tokens/tests/test_util.h"
#include "tools/dev/corpus_location.h"

namespace varilex {
namespace {

using namespace testing_util;
using D = DialectType;
using Strings = std::vector<std::string>;

struct CommentCase {
  D dialect;
  std::string sql;
  // For each token: text, comments, trailing comments.
  std::vector<std::tuple<std::string, Strings, Strings>> want;
};

TEST(DriverTest, CommentsAttachToTokens) {
  std::vector<CommentCase> cases = {
      {D::Generic, "", {}},
      {D::Generic, " \t\r\n ", {}},
      {D::Generic, "-- a\n/* b */ -- c", {}},
      {D::Generic, "SELECT 1 -- note\nFROM t", {{"SELECT", {}, {}}, {"1", {}, {" note"}}, {"FROM", {}, {}}, {"t", {}, {}}}},
      {D::Generic, "a\n-- own line\nb", {{"a", {}, {}}, {"b", {" own line"}, {}}}},
      {D::Generic, "/* c */ SELECT", {{"SELECT", {"/* c */"}, {}}}},
      {D::Generic, "a /* x\n y */ -- z\nb", {{"a", {}, {"/* x\n y */", " z"}}, {"b", {}, {}}}},
      {D::Generic, "a --x\r\nb", {{"a", {}, {"x\r"}}, {"b", {}, {}}}},
      {D::Generic, "a --", {{"a", {}, {""}}}},
      {D::Generic, "a\n-- x\n/* y */", {{"a", {}, {" x", "/* y */"}}}},
      {D::Generic, "a /* open", {{"a", {}, {}}}},
      {D::Generic, "a /* x */ /* y */\n/* z */ b", {{"a", {}, {"/* x */", "/* y */"}}, {"b", {"/* z */"}, {}}}},
      {D::Generic, "/* a /* b */ c */ x", {{"x", {"/* a /* b */ c */"}, {}}}},
      {D::Snowflake, "/* a /* b */ c */ x", {{"c", {"/* a /* b */"}, {}}, {"*", {}, {}}, {"/", {}, {}}, {"x", {}, {}}}},
      {D::Generic, "# x", {{"#", {}, {}}, {"x", {}, {}}}},
      {D::Generic, "a // c", {{"a", {}, {}}, {"/", {}, {}}, {"/", {}, {}}, {"c", {}, {}}}},
      {D::BigQuery, "a\n# c \nb", {{"a", {}, {"c"}}, {"b", {}, {}}}},
      {D::BigQuery, "a\n//  d\t\nb #\n", {{"a", {}, {"d"}}, {"b", {}, {""}}}},
      {D::BigQuery, "# first\na", {{"a", {"first"}, {}}}},
      {D::Snowflake, "a // c", {{"a", {}, {" c"}}}},
      // MySQL's "#" reads as "-- " does: to the end of the line, text as
      // written, ending a word it follows; not inside quotes; no "//" one.
      {D::MySQL, "SELECT a # pick a\nFROM t", {{"SELECT", {}, {}}, {"a", {}, {" pick a"}}, {"FROM", {}, {}}, {"t", {}, {}}}},
      {D::MySQL, "a\n# own line\nb", {{"a", {}, {}}, {"b", {" own line"}, {}}}},
      {D::MySQL, "# first\na", {{"a", {" first"}, {}}}},
      {D::MySQL, "a#x\n1#y\nb #", {{"a", {}, {"x"}}, {"1", {}, {"y"}}, {"b", {}, {""}}}},
      {D::MySQL, "a#-b\nc", {{"a", {}, {"-b"}}, {"c", {}, {}}}},
      {D::MySQL, "\xC3\xA9#x\nb", {{"\xC3\xA9", {}, {"x"}}, {"b", {}, {}}}},
      {D::MySQL, "'x#y' `a#b` \"c#d\"", {{"x#y", {}, {}}, {"a#b", {}, {}}, {"c#d", {}, {}}}},
      {D::MySQL, "a // c", {{"a", {}, {}}, {"/", {}, {}}, {"/", {}, {}}, {"c", {}, {}}}},
      {D::TiDB, "a # c\nb", {{"a", {}, {" c"}}, {"b", {}, {}}}},
      {D::SingleStore, "a # c\nb", {{"a", {}, {" c"}}, {"b", {}, {}}}},
      {D::Hive, "a#b # c", {{"a#b", {}, {}}, {"#", {}, {}}, {"c", {}, {}}}},
      {D::Snowflake, "x://y", {{"x", {}, {}}, {":", {}, {}}, {"/", {}, {}}, {"/", {}, {}}, {"y", {}, {}}}},
      {D::Snowflake, "a/ \t//b", {{"a", {}, {}}, {"/", {}, {}}, {"/", {}, {}}, {"/", {}, {}}, {"b", {}, {}}}},
      {D::Snowflake, "//x\na", {{"a", {"x"}, {}}}},
      {D::Generic, "a /*+ h */", {{"a", {}, {}}, {"h", {}, {}}}},
      {D::Generic, "é -- ü\nb", {{"é", {}, {" ü"}}, {"b", {}, {}}}},
      {D::Generic, "/* é */ a\n-- tail", {{"a", {"/* é */"}, {" tail"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.sql));
    const TokenizerSettings& s = settings_of(c.dialect);
    auto got = owned_ok(s, c.sql);
    ASSERT_EQ(got.size(), c.want.size()) << describe(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, std::get<0>(c.want[i]));
      EXPECT_EQ(got[i].comments, std::get<1>(c.want[i])) << i;
      EXPECT_EQ(got[i].trailing_comments, std::get<2>(c.want[i])) << i;
    }
    auto shared = tokenize_shared(s, SharedSource::copy_of(c.sql));
    ASSERT_TRUE(shared.ok());
    EXPECT_EQ(as_owned(shared->tokens), got);
  }
}

// Gaps of every length around the eight bytes the byte road compares at
// once, after a line feed or not, with a tab or carriage return at each
// place, a blank line or an own-line comment after them, or the end of the
// text: the token after the gap keeps its offsets, line and column, and the
// char road (a text with "é", one char) agrees.
TEST(DriverTest, GapsOfEveryLength) {
  struct Expect {
    std::uint64_t start, line, column;
  };
  auto check = [](const std::string& sql, std::size_t tokens, const Expect& b, const Strings& comments) {
    SCOPED_TRACE(show(sql));
    auto got = owned_ok(generic(), sql);
    ASSERT_EQ(got.size(), tokens) << describe(got);
    if (tokens == 1) return;
    const OwnedToken& t = got.back();
    EXPECT_EQ(t.text, "b");
    EXPECT_EQ(t.span, Span(b.start, b.start + 1, b.line, b.column, t.span.unit())) << describe(got);
    EXPECT_EQ(t.comments, comments);
    auto shared = tokenize_shared(generic(), SharedSource::copy_of(sql));
    ASSERT_TRUE(shared.ok());
    EXPECT_EQ(as_owned(shared->tokens), got);
  };
  for (const std::string head : {"a", "\xC3\xA9"}) {
    for (std::size_t n = 0; n <= 20; ++n) {
      for (std::size_t k = 0; k <= n; ++k) {
        for (const char odd : {'\t', '\r'}) {
          if (k == n && odd == '\r') continue;  // k == n: spaces only
          std::string gap(n, ' ');
          if (k < n) gap[k] = odd;
          // After a line feed: "b" is on line 2, after the gap.
          check(head + "\n" + gap + "b", 2, {2 + n, 2, n + 2}, {});
          // Between two tokens of one line.
          if (n > 0) check(head + gap + "b", 2, {1 + n, 1, n + 3}, {});
          // A blank line, then the gap.
          check(head + "\n" + gap + "\n" + gap + "b", 2, {3 + 2 * n, 3, n + 2}, {});
          // An own-line comment after the gap, then the gap again.
          check(head + "\n" + gap + "-- c\n" + gap + "b", 2, {7 + 2 * n, 3, n + 2}, {" c"});
          // The text ends with the gap.
          check(head + "\n" + gap, 1, {}, {});
        }
      }
    }
  }
}

// Comments on their own lines lead the token after them wherever it lands
// in the list: as the list fills its first room and grows, at the budget
// and past it, and for each road a token takes (a word, punctuation, a
// number, a quoted string). The shared list gives each token the comments
// the owned tokens get, and no token any other. Each commented token opens
// a statement, where the shared list keeps them before it too.
TEST(DriverTest, CommentsBeforeTokensAtEveryListPosition) {
  const std::string nexts[] = {"w", ",", "7", "'s'"};
  for (const std::string& next : nexts) {
    // Dense tokens (one per byte) fill the room made for a token every four
    // bytes; comments come before the token at position `at`.
    for (std::size_t at = 0; at < 40; ++at) {
      std::string sql(at, ';');
      sql += "\n-- c" + std::to_string(at) + "\n/* d */\n" + next + ";\n-- e\nz";
      SCOPED_TRACE(show(sql));
      const std::vector<OwnedToken> owned = owned_ok(generic(), sql);
      ASSERT_EQ(owned.size(), at + 3) << describe(owned);
      EXPECT_EQ(owned[at].comments, (Strings{" c" + std::to_string(at), "/* d */"}));
      EXPECT_EQ(owned[at + 2].comments, (Strings{" e"}));
      for (std::size_t keep : {std::size_t{0}, at, at + 1, at + 2, SIZE_MAX}) {
        auto shared = tokenize_shared(generic(), SharedSource::copy_of(sql), keep);
        ASSERT_TRUE(shared.ok());
        const std::vector<OwnedToken> got = as_owned(shared->tokens);
        ASSERT_EQ(got.size(), std::min(keep, owned.size())) << "keep " << keep;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], owned[i]) << "keep " << keep << " token " << i;
        EXPECT_EQ(shared->nesting.token_count, owned.size());
      }
    }
  }
}

// Past `keep` tokens are counted and not stored. The scanner still looks
// back at the last ones (raw data after INSERT ... FORMAT, comments after a
// token), so wherever the cut falls the count and the nesting counts are
// those of the whole run, and the stored tokens are its first ones.
TEST(DriverTest, TokensPastTheKeptCountAreOnlyCounted) {
  TokenizerSettings s = default_tokenizer_settings();
  s.format_raw_data = true;
  const std::string texts[] = {
      "SELECT 1; INSERT INTO t FORMAT CSV\n1,2\n3,4\n\nSELECT f(2) /* c */, 3 -- d\n",
      "INSERT a a a a a a a a a a a a a a a a a a a FORMAT CSV 1 ( 2",
      "SELECT 'é' /* ü */, (x), y",
      // More tokens than the list is first sized for (a token every four
      // bytes): it grows while tokens are kept, each kind of token at the
      // cut in turn.
      std::string(40, '(') + "x<=y" + std::string(40, ')') + " 'a''b' <= 'c' AND 1",
  };
  for (const std::string& text : texts) {
    auto full = tokenize_shared(s, SharedSource::copy_of(text));
    ASSERT_TRUE(full.ok()) << text;
    const std::vector<OwnedToken> all = as_owned(full->tokens);
    for (std::size_t keep = 0; keep <= all.size(); ++keep) {
      auto cut = tokenize_shared(s, SharedSource::copy_of(text), keep);
      ASSERT_TRUE(cut.ok()) << text;
      EXPECT_EQ(cut->nesting, full->nesting) << text << " keep " << keep;
      std::vector<OwnedToken> kept = as_owned(cut->tokens);
      ASSERT_EQ(kept.size(), keep) << text;
      for (std::size_t i = 0; i < keep; ++i) EXPECT_EQ(kept[i], all[i]) << text << " keep " << keep;
    }
  }
}

TEST(DriverTest, RawDataAfterInsertFormat) {
  TokenizerSettings s = default_tokenizer_settings();
  s.format_raw_data = true;
  expect_tokens(s, "INSERT INTO t FORMAT CSV\n1,2\n3,4\n\nSELECT 1",
                {{T::Insert, "INSERT"},
                 {T::Into, "INTO"},
                 {T::Var, "t"},
                 {T::Format, "FORMAT"},
                 {T::Var, "CSV"},
                 {T::Var, "1,2\n3,4", Span{33, 33, 4, 1, OffsetUnit::Byte}},
                 {T::Select, "SELECT"},
                 {T::Number, "1"}});
  expect_tokens(s, "INSERT INTO t FORMAT CSV x 'y\r\n\r\nz",
                {{T::Insert, "INSERT"}, {T::Into, "INTO"}, {T::Var, "t"}, {T::Format, "FORMAT"}, {T::Var, "CSV"},
                 {T::Var, "x 'y"}, {T::Var, "z"}});
  expect_tokens(s, "INSERT INTO t FORMAT Values (1)",
                {{T::Insert, "INSERT"}, {T::Into, "INTO"}, {T::Var, "t"}, {T::Format, "FORMAT"}, {T::Values, "Values"},
                 {T::LParen, "("}, {T::Number, "1"}, {T::RParen, ")"}});
  expect_tokens(s, "INSERT INTO t FORMAT CSV   \n\n", {{T::Insert, "INSERT"}, {T::Into, "INTO"}, {T::Var, "t"}, {T::Format, "FORMAT"}, {T::Var, "CSV"}});
  // INSERT more than 20 tokens before FORMAT: ordinary tokens.
  std::string far = "INSERT a a a a a a a a a a a a a a a a a a a a FORMAT CSV 1";
  auto tokens = owned_ok(s, far);
  EXPECT_EQ(tokens.back().token_type, T::Number);
  std::string near = "INSERT a a a a a a a a a a a a a a a a a a a FORMAT CSV 1";
  tokens = owned_ok(s, near);
  EXPECT_EQ(tokens.back().token_type, T::Var);
  EXPECT_EQ(tokens.back().text, "1");
  // The rule is off by default.
  expect_tokens(generic(), "INSERT INTO t FORMAT CSV 1", {{T::Insert, "INSERT"}, {T::Into, "INTO"}, {T::Var, "t"}, {T::Format, "FORMAT"}, {T::Var, "CSV"}, {T::Number, "1"}});
  // Shared and owned roads agree, including the char road.
  for (std::string sql : {"INSERT INTO t FORMAT CSV\né,1\n\nSELECT 1", "INSERT INTO t FORMAT TSV\n1\t2"}) {
    auto owned = tokenize_owned(s, sql);
    auto shared = tokenize_shared(s, SharedSource::copy_of(sql));
    ASSERT_TRUE(owned.ok() && shared.ok());
    EXPECT_EQ(as_owned(shared->tokens), *owned);
  }
}

TEST(DriverTest, RoadsSliceOrOwnTheirTexts) {
  SharedSource src = SharedSource::copy_of("SELECT 'a''b', x FROM t");
  auto out = tokenize_shared(generic(), src);
  ASSERT_TRUE(out.ok());
  const std::string_view text = src.view();
  for (const auto& t : out->tokens) {
    if (t.token_type == T::String) {
      EXPECT_EQ(t.text_start, Token::kOwnedText);  // rewritten body
      EXPECT_EQ(out->tokens.text(t), "a'b");
    } else {
      ASSERT_NE(t.text_start, Token::kOwnedText);
      EXPECT_EQ(out->tokens.text(t).data(), text.data() + t.text_start);
    }
  }
  EXPECT_TRUE(out->tokens.source().same_text(src));
  EXPECT_EQ(src.use_count(), 2u);  // one reference for the whole list
  out = tokenize_shared(generic(), SharedSource::copy_of("SELECT é"));
  ASSERT_TRUE(out.ok());
  for (const auto& t : out->tokens) EXPECT_EQ(t.text_start, Token::kOwnedText);
  EXPECT_EQ(out->tokens.text(out->tokens[1]), "é");
  EXPECT_EQ(out->tokens[1].span.unit(), OffsetUnit::Char);
  EXPECT_EQ(out->tokens[0].span.unit(), OffsetUnit::Char);
}

TEST(DriverTest, OwnedTokensOutliveTheText) {
  std::vector<OwnedToken> tokens;
  {
    std::string sql = "SELECT col FROM tab";
    tokens = owned_ok(generic(), sql);
    sql.assign(sql.size(), 'z');
  }
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[1].text, "col");
  EXPECT_EQ(tokens[3].text, "tab");
}

TEST(DriverTest, NestingCountsForTheGuard) {
  auto out = tokenize_shared(generic(), SharedSource::copy_of("SELECT f(g(1)), (2), IN (3)"));
  ASSERT_TRUE(out.ok());
  const TokenNestingStats& n = out->nesting;
  EXPECT_EQ(n.token_count, out->tokens.size());
  EXPECT_EQ(n.paren_first_reach.size(), 2u);
  EXPECT_EQ(n.call_first_reach.size(), 2u);
  EXPECT_EQ(n.paren_depth, 0u);
  EXPECT_EQ(n.paren_first_reach[1].start(), 10u);  // the "(" after g
  auto empty = tokenize_shared(generic(), SharedSource::copy_of("  -- c"));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->tokens.empty());
  EXPECT_EQ(empty->nesting, TokenNestingStats{});
}

// Settings may make white space or comment kinds out of ordinary tokens;
// they never count as the token before a "(", so "f <space> (" still opens
// a call, whether the tokens are kept or only counted.
TEST(DriverTest, NestingSkipsWhiteSpaceKindsBeforeAParenthesis) {
  TokenizerSettings s = default_tokenizer_settings();
  s.single_tokens.insert(U'\\', TokenType::Space);
  s.single_tokens.insert(U'\u2028', TokenType::Break);
  s.keywords.insert("REM", TokenType::LineComment);
  auto reference = [](const TokenList& tokens) {
    TokenNestingStats n;
    for (const auto& t : tokens) track_token_nesting(n, t.token_type, t.span);
    return n;
  };
  struct Case {
    std::string sql;
    std::size_t calls;  // the call depth reached
    std::size_t parens;
  };
  const Case cases[] = {
      {"\\ (1)", 0, 1},                          // nothing significant before it
      {"f \\ \\ (1)", 1, 1},                     // a name, then two blanks
      {"f REM \\ (g REM (2))", 2, 2},            // a word that is a comment kind
      {"IN \\ (1) \\", 0, 1},                    // IN opens no call
      {"f (\\ (1))", 1, 2},                      // "(" before the blank is significant
      {"x, \\ \\ \\ (f \\ (1) \\ (2))", 1, 2},   // the call nests once only
      {"f \u2028 (1) é", 1, 1},                  // the char road
  };
  for (const Case& c : cases) {
    auto full = tokenize_shared(s, SharedSource::copy_of(c.sql));
    ASSERT_TRUE(full.ok()) << c.sql;
    EXPECT_EQ(full->nesting.call_first_reach.size(), c.calls) << c.sql;
    EXPECT_EQ(full->nesting.paren_first_reach.size(), c.parens) << c.sql;
    EXPECT_EQ(full->nesting, reference(full->tokens)) << c.sql;
    for (std::size_t keep = 0; keep <= full->tokens.size(); ++keep) {
      auto cut = tokenize_shared(s, SharedSource::copy_of(c.sql), keep);
      ASSERT_TRUE(cut.ok()) << c.sql;
      EXPECT_EQ(cut->nesting, full->nesting) << c.sql << " keep " << keep;
    }
  }
}

TEST(DriverTest, ErrorInTheMiddleReturnsNoTokens) {
  auto r = tokenize_shared(generic(), SharedSource::copy_of("SELECT a, \\ FROM t"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(to_string(r.error()), "Tokenization error at line 1, column 12: Unexpected character: '\\'");
}

TEST(DriverTest, LargeAndDeepInput) {
  // Deep parentheses: no recursion anywhere, counts exact.
  const std::size_t depth = 200000;
  std::string deep = std::string(depth, '(') + "1" + std::string(depth, ')');
  auto out = tokenize_shared(generic(), SharedSource::copy_of(deep));
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->tokens.size(), 2 * depth + 1);
  EXPECT_EQ(out->nesting.paren_first_reach.size(), depth);
  EXPECT_EQ(out->nesting.paren_depth, 0u);

  // Many lines: positions stay exact at the end.
  std::string lines;
  const int n = 100000;
  for (int i = 0; i < n; ++i) lines += "SELECT a, 'x' FROM t;\n";
  auto owned = owned_ok(generic(), lines);
  ASSERT_EQ(owned.size(), static_cast<std::size_t>(7 * n));
  EXPECT_EQ(owned.back().span, (Span{lines.size() - 2, lines.size() - 1, static_cast<std::uint64_t>(n), 22, OffsetUnit::Byte}));

  // One huge literal, an unterminated comment and an unterminated string.
  std::string big = "'" + std::string(8 << 20, 'a') + "'";
  owned = owned_ok(generic(), big);
  ASSERT_EQ(owned.size(), 1u);
  EXPECT_EQ(owned[0].text.size(), 8u << 20);
  EXPECT_TRUE(owned_ok(generic(), "/*" + std::string(1 << 20, '*')).empty());
  auto r = tokenize_owned(generic(), "x '" + std::string(1 << 20, '\''));
  ASSERT_FALSE(r.ok());  // every quote after the opening one is doubled
  EXPECT_EQ(r.error().message, "Unterminated string");
  EXPECT_EQ(r.error().end, (1u << 20) + 3);
}

// Every offset into an accepted text fits a span's 32 bits; a text of 4 GiB
// or more is refused as a whole. Checked by size: no such text is built.
TEST(DriverTest, TextsOf4GiBOrMoreAreRefused) {
  constexpr std::uint64_t four_gib = std::uint64_t{1} << 32;
  for (std::uint64_t fits : {std::uint64_t{0}, std::uint64_t{1}, four_gib - 1})
    EXPECT_FALSE(check_sql_text_size(fits).has_value()) << fits;
  struct Case {
    std::uint64_t bytes;
    const char* message;
  } cases[] = {
      {four_gib, "SQL text of 4294967296 bytes is too large: the limit is 4294967295 bytes"},
      {~std::uint64_t{0}, "SQL text of 18446744073709551615 bytes is too large: the limit is 4294967295 bytes"},
  };
  for (const auto& c : cases) {
    const auto e = check_sql_text_size(c.bytes);
    ASSERT_TRUE(e.has_value()) << c.bytes;
    EXPECT_EQ(e->kind, SqlErrorKind::InvalidInput);
    EXPECT_EQ(e->message, c.message);
    EXPECT_EQ(to_string(*e), std::string("Invalid input: ") + c.message);
  }
}

TEST(DriverTest, PathologicalInputStaysLinear) {
  // Many dollar openers that never close, and many unclosed tags of one name.
  std::string distinct;
  for (int i = 0; i < 40000; ++i) distinct += "$t" + std::to_string(i) + "$ ";
  auto start = std::chrono::steady_clock::now();
  auto a = owned_ok(generic(), distinct + "$zz$ $q$body$q$ $q$");
  auto c = owned_ok(settings_of(D::BigQuery), "'" + std::string(200000, '\\') + "'");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(a.size(), 40000u * 2 + 2 + 1 + 2);  // "$tN$" is "$" and the word "tN$"
  EXPECT_EQ(a[80000].token_type, T::Dollar);  // "$zz$" never closes
  EXPECT_EQ(a[80002].text, std::string("q\0body", 6));
  EXPECT_EQ(a[80002].token_type, T::DollarString);
  EXPECT_EQ(c.size(), 1u);
  EXPECT_LT(seconds, 5.0);
}

TEST(DriverTest, MalformedUtf8NeverReadsPastTheEnd) {
  for (std::string sql : {std::string("a \xc3"), std::string("\xe2\x82"), std::string("'\xff"),
                          std::string("x\xf0\x9f\x98"), std::string("\xed\xa0\x80")}) {
    auto r = tokenize_owned(generic(), sql);
    auto s = tokenize_shared(generic(), SharedSource::copy_of(sql));
    EXPECT_EQ(r.ok(), s.ok());
    if (!r.ok()) {
      EXPECT_EQ(r.error().kind, SqlErrorKind::Tokenize);
    }
  }
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(CorpusTest, EveryFileTokenizesInItsDialect) {
  const std::filesystem::path root = vantrel_corpus::corpus_dir();
  const std::string missing = vantrel_corpus::corpus_missing(root);
  ASSERT_TRUE(missing.empty()) << missing;
  std::size_t files = 0, statements = 0;
  for (const auto& dir : std::filesystem::directory_iterator(root)) {
    if (!dir.is_directory()) continue;
    std::string folder = dir.path().filename().string();
    for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
      if (f.path().extension() != ".sql") continue;
      // clickbench/<dialect>.sql, one query per line; the Spark folders hold Spark SQL.
      std::string name = folder == "clickbench" ? f.path().stem().string() : "spark";
      auto type = parse_dialect_type(name);
      ASSERT_TRUE(type.ok()) << f.path();
      const TokenizerSettings& s = settings_of(*type);
      std::string sql = read_file(f.path());
      ++files;
      auto all = tokenize_shared(s, SharedSource::copy_of(sql));
      ASSERT_TRUE(all.ok()) << f.path() << ": " << to_string(all.error());
      EXPECT_FALSE(all->tokens.empty()) << f.path();
      // Each statement on its own as well.
      std::size_t from = 0;
      for (const auto& t : all->tokens) {
        if (t.token_type != T::Semicolon) continue;
        std::string stmt = sql.substr(from, t.span.end() - from);
        from = t.span.end();
        ++statements;
        auto one = tokenize_owned(s, stmt);
        EXPECT_TRUE(one.ok()) << f.path() << ": " << stmt;
      }
    }
  }
  EXPECT_GT(files, 100u);
  EXPECT_GT(statements, 100u);
}

}  // namespace
}  // namespace varilex
