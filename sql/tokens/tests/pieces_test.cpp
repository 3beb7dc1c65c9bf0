// Tokens made a piece at a time: the same tokens, comments and nesting counts
// as the whole text's, cut only after a ";" outside parentheses with the
// margin after it, whatever was dropped in between.
#include <gtest/gtest.h>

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

struct PieceRun {
  std::vector<OwnedToken> tokens;
  TokenNestingStats nesting;
  std::optional<SqlError> error;
  std::size_t pieces = 0;
  std::size_t largest_list = 0;
  // The most owned texts and comment entries the list held after a drop.
  std::size_t most_texts_held = 0;
  std::size_t most_comments_held = 0;
};

// Reads `sql` in pieces, dropping after each piece every token but the last
// `kept` (as a reader that has read up to the end would), and checks each
// cut on the way.
PieceRun read_in_pieces(D dialect, const std::string& sql, TokenPieceCuts cuts, std::size_t kept = 32) {
  PieceRun out;
  const SharedSource source = SharedSource::copy_of(sql);
  TokenList list(source);
  TokenPieces pieces(dialect_from_type(dialect).tokenizer_settings, source, list, cuts);
  // The parenthesis depth after the dropped tokens, and after one more token.
  std::uint64_t dropped_depth = 0;
  const auto depth_after = [](std::uint64_t depth, TokenType type) -> std::uint64_t {
    if (type == T::LParen) return depth + 1;
    if (type == T::RParen && depth > 0) return depth - 1;
    return depth;
  };
  for (;;) {
    const std::size_t piece_start = list.size();
    out.error = pieces.next();
    if (out.error) return out;
    ++out.pieces;
    out.largest_list = std::max(out.largest_list, list.size());
    if (pieces.finished()) break;
    const std::size_t cut = pieces.cut();
    EXPECT_LT(cut, list.size());
    if (cut >= list.size()) return out;
    EXPECT_EQ(list[cut].token_type, T::Semicolon) << show(sql);
    EXPECT_GE(list.size(), cut + 1 + cuts.margin) << show(sql);
    // The cut is the first ";" outside parentheses from the piece's last
    // token on.
    const std::size_t from = piece_start + std::max<std::size_t>(cuts.piece_tokens, 1) - 1;
    std::size_t first = SIZE_MAX;
    std::uint64_t depth = dropped_depth;
    for (std::size_t i = 0; i < list.size() && first == SIZE_MAX; ++i) {
      depth = depth_after(depth, list[i].token_type);
      if (i >= from && list[i].token_type == T::Semicolon && depth == 0) first = i;
    }
    EXPECT_EQ(cut, first) << show(sql);
    // Tokens before the last `kept` are final: dropped here, kept in the
    // record.
    if (list.size() > kept) {
      const std::size_t n = list.size() - kept;
      for (std::size_t i = 0; i < n; ++i) dropped_depth = depth_after(dropped_depth, list[i].token_type);
      std::vector<OwnedToken> owned = as_owned(list);
      out.tokens.insert(out.tokens.end(), owned.begin(), owned.begin() + static_cast<std::ptrdiff_t>(n));
      pieces.drop_front(n);
      out.most_texts_held = std::max(out.most_texts_held, list.owned_text_count());
      out.most_comments_held = std::max(out.most_comments_held, list.comment_entry_count());
    }
  }
  std::vector<OwnedToken> rest = as_owned(list);
  out.tokens.insert(out.tokens.end(), rest.begin(), rest.end());
  out.nesting = pieces.nesting();
  EXPECT_EQ(pieces.token_count(), out.tokens.size());
  return out;
}

void expect_same_as_whole(D dialect, const std::string& sql, TokenPieceCuts cuts) {
  SCOPED_TRACE("cuts " + std::to_string(cuts.piece_tokens) + "/" + std::to_string(cuts.margin) + " in " +
               std::string(dialect_type_name(dialect)) + ": " + show(sql.substr(0, 200)));
  const TokenizerSettings& s = settings_of(dialect);
  auto whole = tokenize_shared(s, SharedSource::copy_of(sql));
  PieceRun run = read_in_pieces(dialect, sql, cuts);
  if (!whole.ok()) {
    ASSERT_TRUE(run.error.has_value());
    EXPECT_EQ(to_string(*run.error), to_string(whole.error()));
    return;
  }
  ASSERT_FALSE(run.error.has_value()) << to_string(*run.error);
  EXPECT_EQ(describe(run.tokens), describe(as_owned(whole->tokens)));
  std::vector<OwnedToken> want = as_owned(whole->tokens);
  ASSERT_EQ(run.tokens.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(run.tokens[i].comments, want[i].comments) << "token " << i;
    EXPECT_EQ(run.tokens[i].trailing_comments, want[i].trailing_comments) << "token " << i;
  }
  EXPECT_EQ(run.nesting, whole->nesting);
}

const std::vector<TokenPieceCuts> kCuts = {{1, 0}, {1, 1}, {3, 2}, {7, 5}, {64, 64}};

struct Case {
  D dialect;
  std::string sql;
};

TEST(TokenPiecesTest, SameTokensAsTheWholeText) {
  const std::vector<Case> cases = {
      {D::Generic, ""},
      {D::Generic, "-- only a comment"},
      {D::Generic, ";;;;"},
      {D::Generic, "SELECT 1; SELECT 2; SELECT 3"},
      // Comments after a ";" trail it; one on its own line leads what follows.
      {D::Generic, "SELECT 1; -- after one\nSELECT 2; /* two */ ; \n-- before three\nSELECT 3 -- end"},
      // A ";" inside parentheses is no cut; the parentheses stay open across it.
      {D::Generic, "SELECT (1; SELECT 2); SELECT f(g(3; 4)); SELECT 5"},
      {D::Generic, "SELECT ((((1)))); SELECT f(g(h(2))); SELECT 3"},
      // Calls opened after a token dropped long before (the last significant
      // token before the kept ones).
      {D::Generic, "SELECT a; SELECT count(*) FROM t; SELECT x (1); SELECT 2"},
      // Not ASCII: the character road.
      {D::PostgreSQL, "SELECT 'é'; SELECT 'ü' AS \"ñ\"; SELECT 3; SELECT '日本'"},
      // The raw-data rule looks back up to 22 tokens.
      {D::ClickHouse, "SELECT 1; INSERT INTO t FORMAT CSV\n1,2\n3,4\n\nSELECT 2; INSERT INTO db.t (a, b, c) FORMAT TSV\nx\ty\n\n"},
      {D::TSQL, "CREATE PROCEDURE p AS BEGIN SELECT 1; SELECT 2; END; SELECT 3"},
      {D::MySQL, "SELECT `a;b`; SELECT 'x;y'; SELECT \"z;\"; SELECT 1"},
      {D::PostgreSQL, "SELECT $$a;b$$; SELECT $t$ ; $t$; SELECT 1"},
      // Long runs without a cut: ";" inside parentheses, ")" with none open.
      {D::Generic, "SELECT (" + std::string(400, ';') + "); SELECT 1)) " + std::string(300, ';') +
                       " SELECT ((1); (2); (3)) ; SELECT f(" + std::string(150, ';') + "); SELECT 3"},
      // Comments on their own lines before the first token of a piece: read
      // before the run pauses, they lead that token in the next piece.
      {D::Generic, "SELECT 1;\n-- a\nSELECT 2;\n/* b */\n-- c\nSELECT 3;\n-- d\n(x);\n-- e\n'y'; -- f\n"},
      // A scanner error after some pieces.
      {D::Generic, "SELECT 1; SELECT 2; SELECT 3; SELECT 'open"},
  };
  for (const auto& c : cases)
    for (const auto& cuts : kCuts) expect_same_as_whole(c.dialect, c.sql, cuts);
}

TEST(TokenPiecesTest, ListHoldsAboutAPiece) {
  std::string sql;
  for (int i = 0; i < 500; ++i) sql += "SELECT a, b FROM t WHERE c IN (1, 2, 3);\n";  // 17 tokens each
  const TokenPieceCuts cuts{100, 10};
  PieceRun run = read_in_pieces(D::Generic, sql, cuts);
  ASSERT_FALSE(run.error.has_value());
  EXPECT_EQ(run.tokens.size(), 500u * 17u);
  // Each piece: the kept tokens, the piece, the rest of a statement and the margin.
  EXPECT_LE(run.largest_list, 32u + 100u + 17u + 10u);
  EXPECT_GE(run.pieces, 500u * 17u / (100u + 17u + 10u));
}

// A statement without a ";" would draw the whole text into one piece: past
// the budget (a reader's token limit, passed) the pieces stop instead, as
// many tokens made as the budget, not one more.
TEST(TokenPiecesTest, PiecesStopAtTheBudget) {
  struct Case {
    std::string sql;
    std::size_t budget;
  };
  const Case cases[] = {
      {"SELECT " + std::string(5000, ','), 1001},
      {"SELECT " + std::string(5000, ',') + ";", 1001},
      {"SELECT a; SELECT " + std::string(5000, ','), 3},
      {std::string("SELECT 1;"), 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql.substr(0, 20));
    const SharedSource source = SharedSource::copy_of(c.sql);
    TokenList list(source);
    TokenPieces pieces(dialect_from_type(D::Generic).tokenizer_settings, source, list, TokenPieceCuts{100, 10},
                       c.budget);
    std::size_t largest = 0;
    while (!pieces.finished() && pieces.token_count() < c.budget) {
      ASSERT_FALSE(pieces.next().has_value());
      largest = std::max(largest, list.size());
    }
    const std::size_t all_tokens = owned_ok(generic(), c.sql).size();
    EXPECT_EQ(pieces.token_count(), std::min(all_tokens, c.budget));
    EXPECT_LE(largest, c.budget);
  }
}

// Every token of a text that is not ASCII has an owned text, and every
// statement here a comment: what the list holds of them stays about a
// piece's worth however many statements were read, and the kept tokens'
// texts and comments survive the release of the dropped ones'.
TEST(TokenPiecesTest, DroppedTextsAndCommentsAreReleased) {
  const auto text = [](int statements) {
    std::string sql = "SELECT 'é';\n";
    for (int i = 0; i < statements; ++i)
      sql += "-- before " + std::to_string(i) + "\nSELECT a, 'ü" + std::to_string(i) + "' /* inner */ FROM t; -- after\n";
    return sql;
  };
  const TokenPieceCuts cuts{100, 10};
  const PieceRun fewer = read_in_pieces(D::PostgreSQL, text(2000), cuts);
  const PieceRun more = read_in_pieces(D::PostgreSQL, text(20000), cuts);
  ASSERT_FALSE(fewer.error.has_value());
  ASSERT_FALSE(more.error.has_value());
  ASSERT_GT(more.tokens.size(), 100000u);
  EXPECT_LE(more.most_texts_held, fewer.most_texts_held + cuts.piece_tokens + cuts.margin);
  EXPECT_LE(more.most_comments_held, fewer.most_comments_held + cuts.piece_tokens + cuts.margin);
  EXPECT_LT(more.most_texts_held, more.tokens.size() / 10);
  EXPECT_GT(more.most_comments_held, 0u);
  for (const auto& c : {cuts, TokenPieceCuts{1, 0}}) expect_same_as_whole(D::PostgreSQL, text(3000), c);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(TokenPiecesTest, CorpusFoldersAsOneText) {
  const std::filesystem::path root = vantrel_corpus::corpus_dir();
  const std::string missing = vantrel_corpus::corpus_missing(root);
  ASSERT_TRUE(missing.empty()) << missing;
  for (const char* folder : {"tpch-spark", "tpcds-spark"}) {
    std::string sql;
    for (const auto& f : std::filesystem::directory_iterator(root / folder))
      if (f.path().extension() == ".sql") sql += read_file(f.path()) + "\n";
    ASSERT_FALSE(sql.empty()) << folder;
    for (const auto& cuts : {TokenPieceCuts{1, 0}, TokenPieceCuts{200, 3}, TokenPieceCuts{}})
      expect_same_as_whole(D::Spark, sql, cuts);
  }
  for (const char* dialect : {"clickhouse", "mysql", "duckdb", "bigquery", "snowflake"}) {
    const std::string sql = read_file(root / "clickbench" / (std::string(dialect) + ".sql"));
    ASSERT_FALSE(sql.empty()) << dialect;
    auto type = parse_dialect_type(dialect);
    ASSERT_TRUE(type.ok());
    for (const auto& cuts : {TokenPieceCuts{1, 0}, TokenPieceCuts{50, 8}}) expect_same_as_whole(*type, sql, cuts);
  }
}

}  // namespace
}  // namespace varilex
