// Statements read a piece of tokens at a time are those of the whole-text
// reading, with its error and its node counts, wherever the pieces are cut;
// only the statements handed over before a later error may differ (the
// whole-text reading reports a passed token limit before any statement).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sql/parser/core/tests/sql_fixture.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/support/internal_failure.h"
#include "sql/tokens/shared_source.h"

namespace varilex::testing {
namespace {

struct Reading {
  std::vector<std::string> statements;  // compact JSON and node count
  std::string error;                    // empty on success
};

std::string error_text(const SqlError& e) {
  return std::to_string(e.line) + ":" + std::to_string(e.column) + " [" + std::to_string(e.start) + "," +
         std::to_string(e.end) + ") " + e.message;
}

template <class Parse>
Reading read_with(Parse&& parse) {
  Reading out;
  auto status = parse([&](Expression statement, std::uint64_t nodes) {
    out.statements.push_back(compact_json(statement) + " #" + std::to_string(nodes));
  });
  if (!status.ok()) out.error = error_text(status.error());
  return out;
}

// The whole-text reading (the texts here are below the size that parse_sql_each
// reads in pieces).
Reading whole(const std::string& sql, DialectType d, const std::optional<ComplexityGuardOptions>& limits) {
  return read_with([&](auto take) { return parse_sql_each(dialect_from_type(d), std::string_view(sql), limits, take); });
}

Reading in_pieces(const std::string& sql, DialectType d, const std::optional<ComplexityGuardOptions>& limits,
                  TokenPieceCuts cuts, bool* read_whole_text = nullptr) {
  return read_with([&](auto take) {
    return parse_sql_each_in_pieces(dialect_from_type(d), SharedSource::copy_of(sql), limits, take, cuts,
                                    read_whole_text);
  });
}

std::string without_counts(const std::string& s) { return s.substr(0, s.rfind(" #")); }

// `reads_first`: the text's part that reads (and tokenizes) without limits,
// when the text fails; the statements handed over before the error are its
// first statements.
// Returns how many cuts had the text read again whole.
std::size_t expect_same_reading(const std::string& sql, DialectType d,
                                const std::optional<ComplexityGuardOptions>& limits = std::nullopt,
                                const std::string& reads_first = "") {
  std::size_t again = 0;
  const Reading want = whole(sql, d, limits);
  // Pieces cut after every statement, with the least margin that holds what
  // a reader looks ahead, and a few more.
  const std::size_t m = kDeclareBeginLookahead;
  for (const TokenPieceCuts cuts : {TokenPieceCuts{1, m}, TokenPieceCuts{2, m + 1}, TokenPieceCuts{5, m + 7},
                                    TokenPieceCuts{64, m + 64}}) {
    SCOPED_TRACE("cuts " + std::to_string(cuts.piece_tokens) + "/" + std::to_string(cuts.margin) + " in " +
                 std::string(dialect_type_name(d)) + ": " + sql.substr(0, 300));
    bool read_whole_text = false;
    const Reading got = in_pieces(sql, d, limits, cuts, &read_whole_text);
    again += read_whole_text;
    EXPECT_EQ(got.error, want.error);
    if (want.error.empty()) {
      EXPECT_EQ(got.statements, want.statements);
      continue;
    }
    if (got.statements.empty()) continue;
    // Before an error the statements handed over are the text's first
    // statements as read without limits.
    const Reading free = whole(reads_first.empty() ? sql : reads_first, d, ComplexityGuardOptions::unlimited());
    EXPECT_EQ(free.error, "");
    if (got.statements.size() > free.statements.size()) {
      ADD_FAILURE() << got.statements.size() << " statements handed over, " << free.statements.size() << " read";
      continue;
    }
    for (std::size_t i = 0; i < got.statements.size(); ++i)
      EXPECT_EQ(without_counts(got.statements[i]), without_counts(free.statements[i])) << "statement " << i;
  }
  return again;
}

using D = DialectType;

struct Case {
  D dialect;
  std::string sql;
  // Limits, given the tokens of the statements put before the text.
  std::function<void(ComplexityGuardOptions&, std::uint64_t)> limit = nullptr;
  std::string reads_first = "";
  // Whether reading it in pieces may fall back to the whole text.
  bool may_read_again = false;
};

std::string repeated(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A T-SQL procedure and a Snowflake block longer than a piece's margin: read
// again over more pieces, not from the whole text. The comments the reader
// takes from a FROM source are back for the second reading.
std::string long_procedure() {
  return "CREATE PROCEDURE p AS BEGIN " + repeated("SELECT a FROM\n/* c */ t; ", 40) + "END; SELECT 2";
}
std::string long_declare_block() {
  return "DECLARE n INTEGER DEFAULT 0; BEGIN " + repeated("n := n + 1; ", 40) + "RETURN n; END; SELECT 2";
}

TEST(StatementPieces, SameStatementsAndErrorsAsTheWholeText) {
  const auto tokens = [](std::uint64_t n) { return [n](ComplexityGuardOptions& o, std::uint64_t before) {
    o.max_tokens = before + n;
  }; };
  const std::vector<Case> cases = {
      {D::Generic, ""},
      {D::Generic, ";;;", nullptr, "", true},
      {D::Generic, "-- nothing"},
      {D::Generic, "SELECT 1; SELECT 2; SELECT 3"},
      // Separators running across a piece's end.
      {D::Generic, "SELECT 1;" + repeated(";", 150) + " SELECT 2;;;;;;;;;;;;;;;;;;;;;;;;; SELECT 3"},
      // Comments after a ";" trail it and annotate the statement before.
      {D::Generic, "SELECT 1; -- one\nSELECT 2 /* two */; /* more */ ; SELECT 3 -- end"},
      // A ";" inside parentheses cuts nothing.
      {D::Generic, "SELECT (SELECT 1); SELECT f(1, (2)); SELECT ((((3))))"},
      // Statements that hold a ";" of their own.
      {D::TSQL, "SELECT 0; CREATE PROCEDURE p AS BEGIN SELECT 1; SELECT 2; END; SELECT 3; SELECT 4", nullptr, "", true},
      {D::TSQL, "SELECT 0; IF OBJECT_ID('t') IS NOT NULL BEGIN DROP TABLE t; END; SELECT 1", nullptr, "", true},
      {D::TSQL, "SELECT 0; BEGIN TRY SELECT 1; SELECT 2 END TRY BEGIN CATCH SELECT 3; END CATCH; SELECT 4", nullptr,
       "", true},
      {D::TSQL, long_procedure()},
      {D::Snowflake, long_declare_block()},
      // A block inside an IF branch, whose failure at a piece's end the
      // branch would keep as text.
      {D::TSQL, "IF 1 = 1 " + long_procedure()},
      {D::TSQL, "IF 1 = 1 BEGIN TRY " + repeated("SELECT 1; ", 80) + "END TRY BEGIN CATCH SELECT 2; END CATCH; SELECT 3"},
      // IF readings that come to nothing are bounded by the text's length.
      {D::TSQL, repeated("SELECT if + if + if + 1 FROM t;", 60), nullptr, "", true},
      {D::TSQL, "SELECT 1; lbl: SELECT 2; SELECT 3"},
      // What ClickHouse reads after a statement.
      {D::ClickHouse, "SELECT 1 SETTINGS a = 1; SELECT 2 FORMAT JSON; SELECT 3 PARALLEL WITH SELECT 4; SELECT 5"},
      {D::ClickHouse, "SELECT 1; INSERT INTO t FORMAT CSV\n1,2\n3,4\n\nSELECT 2; SELECT 3"},
      {D::PostgreSQL, "SELECT 'é'; SELECT 'ü' AS \"ñ\"; CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql; "
                      "SELECT 3"},
      {D::MySQL, "SELECT `a;b`; SELECT 'x;y'; SELECT 1"},
      // Errors after statements that read well.
      {D::Generic, "SELECT 1; SELECT 2; SELECT FROM WHERE; SELECT 4", nullptr, "SELECT 1; SELECT 2;", true},
      {D::Generic, "SELECT 1; SELECT 2; SELECT 3 4; SELECT 5", nullptr, "SELECT 1; SELECT 2;", true},
      {D::Generic, "SELECT 1; SELECT 2; SELECT 'open", nullptr, "SELECT 1; SELECT 2;", true},
      {D::Generic, "SELECT 1; SELECT (2; SELECT 3", nullptr, "SELECT 1;", true},
      {D::Generic, "SELECT 1; SELECT 2); SELECT 3", nullptr, "SELECT 1;", true},
      // Limits passed in a later piece: reported as the whole text reports them.
      {D::Generic, "SELECT 1; SELECT 2; SELECT 3; SELECT 4, 5, 6", tokens(12), "", true},
      {D::Generic, "SELECT 1; SELECT 'open", tokens(2), "SELECT 1;", true},
      {D::Generic, "SELECT 1; SELECT 2; SELECT ((((4))))", [](auto& o, auto) { o.max_parenthesis_depth = 3; }, "",
       true},
      {D::Generic, "SELECT 1; SELECT f(g(h(2))); SELECT a(b(c(d(3))))",
       [](auto& o, auto) { o.max_function_call_depth = 3; }, "", true},
      {D::Generic, "SELECT 1; SELECT 2; SELECT 1 + 2 + 3 + 4 + 5 + 6", [](auto& o, auto) { o.max_parser_depth = 4; },
       "", true},
      {D::Generic, "SELECT 1; SELECT 2; SELECT -(-(-(-(-(-(-(-1)))))))", [](auto& o, auto) { o.max_ast_depth = 5; },
       "", true},
      {D::Generic, "SELECT 1; SELECT 2; SELECT 3", [](auto& o, auto) { o.max_input_bytes = 10; }, "", true},
  };
  // Statements put before the text move the cuts across it.
  const std::string before = "SELECT 1;";
  for (const auto& c : cases) {
    for (std::size_t n : {0, 30, 35, 38, 40, 41, 42, 43, 44, 45, 50}) {
      const std::string sql = repeated(before, n) + c.sql;
      std::optional<ComplexityGuardOptions> limits;
      if (c.limit) {
        limits = ComplexityGuardOptions::defaults_for(c.dialect);
        c.limit(*limits, 3 * n);
      }
      const std::string reads_first = c.reads_first.empty() ? "" : repeated(before, n) + c.reads_first;
      const std::size_t again = expect_same_reading(sql, c.dialect, limits, reads_first);
      if (!c.may_read_again) {
        EXPECT_EQ(again, 0u) << "read again whole: " << sql;
      }
    }
  }
}

// The whole-text reading after a fallback goes on after the statements
// handed over only where the last of them ended there too.
TEST(StatementPieces, WholeTextReadingResumesWhereTheHandedStatementEnded) {
  // "SELECT 1" ends at byte 8, "SELECT 22" at 19, "SELECT 333" at 31.
  const std::string ok = "SELECT 1; SELECT 22; SELECT 333";
  const std::string failing = "SELECT 1; SELECT 22; SELECT (";
  struct ResumeCase {
    const std::string& sql;
    HandedStatements handed;
    std::size_t taken;  // statements handed to `take`
    bool error;
    bool disagrees;  // an internal failure
  };
  const std::vector<ResumeCase> cases = {
      {ok, {0, 0}, 3, false, false},
      {ok, {1, 8}, 2, false, false},
      {ok, {2, 19}, 1, false, false},
      {ok, {3, 31}, 0, false, false},
      {ok, {2, 18}, 0, false, true},
      {ok, {2, 8}, 0, false, true},
      {ok, {1, 19}, 0, false, true},
      // More statements handed over than the whole text has.
      {ok, {4, 40}, 0, false, true},
      // An error before the statements handed over is the whole reading's
      // (a limit it reports first).
      {failing, {2, 19}, 0, true, false},
      {failing, {3, 30}, 0, true, false},
      {failing, {2, 12}, 0, true, true},
  };
  const Dialect dialect = dialect_from_type(D::Generic);
  const ComplexityGuardOptions limits = ComplexityGuardOptions::defaults_for(D::Generic);
  for (const ResumeCase& c : cases) {
    SCOPED_TRACE(c.sql + " after " + std::to_string(c.handed.count) + " ending at " + std::to_string(c.handed.end));
    std::size_t taken = 0;
    const auto read = [&] {
      return parse_sql_each_after(dialect, SharedSource::copy_of(c.sql), limits, c.handed,
                                  [&](Expression, std::uint64_t) { ++taken; });
    };
    if (c.disagrees) {
      EXPECT_THROW(read(), vantrel::InternalFailure);
      continue;
    }
    const auto status = read();
    EXPECT_EQ(status.ok(), !c.error);
    EXPECT_EQ(taken, c.taken);
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every script of the statement corpus, in its folder's dialect.
TEST(StatementPieces, StatementCorpus) {
  std::size_t files = 0;
  for (const auto& dir : std::filesystem::directory_iterator(VARILEX_STATEMENTS_CORPUS_DIR)) {
    if (!dir.is_directory()) continue;
    auto d = parse_dialect_type(dir.path().filename().string());
    ASSERT_TRUE(d.ok()) << dir.path();
    for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
      if (f.path().extension() != ".sql") continue;
      ++files;
      expect_same_reading(read_file(f.path()), *d);
    }
  }
  EXPECT_GT(files, 50u);
}

// Texts long enough for parse_sql_each to read them in pieces of its own:
// ASCII, and not ASCII with comments (texts and comments of dropped tokens
// released on the way).
TEST(StatementPieces, LongTextThroughTheEntry) {
  const auto statements = [](const std::string& comment, const std::string& value) {
    std::string sql;
    for (int i = 0; i < 4000; ++i)
      sql += "SELECT a" + comment + ", b FROM t WHERE c IN (1, 2, " + value + std::to_string(i) + ");\n";
    return sql;
  };
  const std::vector<std::string> texts = {statements("", ""), statements(" /* ñ */", "'é' || ")};
  for (const std::string& sql : texts) {
    ASSERT_GT(sql.size(), 128u * 1024u);
    std::vector<std::string> got, want;
    auto status = parse_sql_each(dialect_from_type(D::Generic), SharedSource::copy_of(sql), std::nullopt,
                                 [&](Expression e, std::uint64_t) { got.push_back(compact_json(e)); });
    ASSERT_TRUE(status.ok()) << error_text(status.error());
    auto all = parse_sql_for_dialect_type(sql, D::Generic, std::nullopt);
    ASSERT_TRUE(all.ok());
    for (const auto& e : *all) want.push_back(compact_json(e));
    EXPECT_EQ(got.size(), 4000u);
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace varilex::testing
