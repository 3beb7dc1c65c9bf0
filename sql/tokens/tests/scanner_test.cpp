// The one-token rules: operators, words, variables, quoted text, escapes,
// numbers and the char road, each as a table of SQL -> tokens, plus the
// error table. Every case also runs through the shared entry, which must
// agree with the owned one.
#include <gtest/gtest.h>

#include "sql/tokens/tests/test_util.h"

namespace varilex {
namespace {

using namespace testing_util;
using namespace std::string_literals;
using D = DialectType;

// One row of a table: the dialect whose settings are used, the SQL text, and the tokens it must
// give, in order. Rows go through run_cases, so each one checks both the owned and the shared
// entry.
struct Case {
  D dialect;
  std::string sql;
  // Kind and token text, which is often not the source text: 'it''s' is listed as it's, $1 as a
  // parameter with the text 1, and a hint without its comment marks. A span is added in the rows
  // where the position matters too.
  std::vector<Tok> want;
};

// Runs each row against the expected list first, then tokenizes the same SQL through both entries
// and compares the two results with each other. The second comparison covers whole tokens, so a
// row that names no spans still fails if the two entries differ in them.
void run_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const TokenizerSettings& s = settings_of(c.dialect);
    expect_tokens(s, c.sql, c.want);
    auto owned = tokenize_owned(s, c.sql);
    auto shared = tokenize_shared(s, SharedSource::copy_of(c.sql));
    // Both results are dereferenced on the next line, so a failed one has to stop here. The
    // assertion returns from this helper alone: later rows of the same table are skipped, while
    // the calling test goes on after its run_cases call.
    ASSERT_TRUE(owned.ok() && shared.ok()) << c.sql;
    // The shared tokens are of another type than the owned ones, so as_owned turns them into the
    // owned form before the lists are compared.
    EXPECT_EQ(as_owned(shared->tokens), *owned) << "roads disagree on " << show(c.sql);
  }
}

Span sp(std::uint64_t start, std::uint64_t end, std::uint64_t line, std::uint64_t column,
        OffsetUnit unit = OffsetUnit::Byte) {
  return Span{start, end, line, column, unit};
}
// The same as sp, but in characters, for SQL that holds non-ASCII text. In "é a" the a is at 2 to
// 3 in characters, though é takes two bytes and the byte offset would be 3.
Span cs(std::uint64_t start, std::uint64_t end, std::uint64_t line, std::uint64_t column) {
  return sp(start, end, line, column, OffsetUnit::Char);
}

// The longest operator wins, so "!~~*" is one token and not "!~~" followed by "*". Where a longer
// form does not exist the text falls apart: "<->" is one token, but "<-" becomes "<" and "-". A
// blank also splits, which is why "1::$x" and "1:: $x" differ.
TEST(ScannerTest, OperatorsAndSingleCharacters) {
  // The rows with ".5" pin down when a dot begins a number: at the start of the text, after a
  // blank and after "(" it does, while directly after a word or ")" it is a token of its own and
  // the digits follow as a separate number.
  run_cases({
      {D::Generic, "a<=>b", {{T::Var, "a"}, {T::NullsafeEq, "<=>"}, {T::Var, "b"}}},
      {D::Generic, "x!~~*y", {{T::Var, "x"}, {T::NotILike, "!~~*"}, {T::Var, "y"}}},
      {D::Generic, "a!~~", {{T::Var, "a"}, {T::NotLike, "!~~"}}},
      {D::Generic, "1::$x", {{T::Number, "1"}, {T::DColonDollar, "::$"}, {T::Var, "x"}}},
      {D::Generic, "1:: $x", {{T::Number, "1"}, {T::DColon, "::"}, {T::Dollar, "$"}, {T::Var, "x"}}},
      {D::Generic, "<-> <-", {{T::LrArrow, "<->"}, {T::Lt, "<"}, {T::Dash, "-"}}},
      {D::Generic, "a->>'k' a->b #>> #> #- -|- ||/ |/ || |>",
       {{T::Var, "a"}, {T::DArrow, "->>"}, {T::String, "k"}, {T::Var, "a"}, {T::Arrow, "->"}, {T::Var, "b"},
        {T::DHashArrow, "#>>"}, {T::HashArrow, "#>"}, {T::HashDash, "#-"}, {T::Adjacent, "-|-"},
        {T::DPipeSlash, "||/"}, {T::PipeSlash, "|/"}, {T::DPipe, "||"}, {T::PipeGt, "|>"}}},
      {D::Generic, "<@ @> ~~~ ~~* ~~ ~* !~* !~ !:> ?:: ::% ::? ?? ?& ?| ^= ^@ ** && &< &> := :> .: @? @@ => == != <> << >> <= >=",
       {{T::LtAt, "<@"},       {T::AtGt, "@>"},       {T::Glob, "~~~"},     {T::ILike, "~~*"},
        {T::Like, "~~"},       {T::IRLike, "~*"},     {T::NotIRLike, "!~*"}, {T::NotRLike, "!~"},
        {T::NColonGt, "!:>"},  {T::QDColon, "?::"},   {T::DColonPercent, "::%"}, {T::DColonQMark, "::?"},
        {T::DQMark, "??"},     {T::QMarkAmp, "?&"},   {T::QMarkPipe, "?|"}, {T::Neq, "^="},
        {T::CaretAt, "^@"},    {T::DStar, "**"},      {T::DAmp, "&&"},      {T::AmpLt, "&<"},
        {T::AmpGt, "&>"},      {T::ColonEq, ":="},    {T::ColonGt, ":>"},   {T::DotColon, ".:"},
        {T::AtQMark, "@?"},    {T::AtAt, "@@"},       {T::FArrow, "=>"},    {T::Eq, "=="},
        {T::Neq, "!="},        {T::Neq, "<>"},        {T::LtLt, "<<"},      {T::GtGt, ">>"},
        {T::Lte, "<="},        {T::Gte, ">="}}},
      {D::Generic, "( ) [ ] { } , ; + * / % & | ^ ~ < > = ! : ? $",
       {{T::LParen, "("}, {T::RParen, ")"}, {T::LBracket, "["}, {T::RBracket, "]"}, {T::LBrace, "{"},
        {T::RBrace, "}"}, {T::Comma, ","}, {T::Semicolon, ";"}, {T::Plus, "+"}, {T::Star, "*"}, {T::Slash, "/"},
        {T::Percent, "%"}, {T::Amp, "&"}, {T::Pipe, "|"}, {T::Caret, "^"}, {T::Tilde, "~"}, {T::Lt, "<"},
        {T::Gt, ">"}, {T::Eq, "="}, {T::Exclamation, "!"}, {T::Colon, ":"}, {T::Parameter, "?"},
        {T::Dollar, "$"}}},
      // An operator character before a letter, digit, blank or parenthesis
      // stands alone.
      {D::Generic, "t.a=b*2<c>(d)-e|f&g^h ~1 !x :y ?z *)",
       {{T::Var, "t"},    {T::Dot, "."},         {T::Var, "a"},   {T::Eq, "="},     {T::Var, "b"},
        {T::Star, "*"},   {T::Number, "2"},      {T::Lt, "<"},    {T::Var, "c"},    {T::Gt, ">"},
        {T::LParen, "("}, {T::Var, "d"},         {T::RParen, ")"}, {T::Dash, "-"},  {T::Var, "e"},
        {T::Pipe, "|"},   {T::Var, "f"},         {T::Amp, "&"},   {T::Var, "g"},    {T::Caret, "^"},
        {T::Var, "h"},    {T::Tilde, "~"},       {T::Number, "1"}, {T::Exclamation, "!"}, {T::Var, "x"},
        {T::Colon, ":"},  {T::Var, "y"},         {T::Parameter, "?"}, {T::Var, "z"}, {T::Star, "*"},
        {T::RParen, ")"}}},
      {D::Generic, ".5", {{T::Number, ".5"}}},
      {D::Generic, "a.5", {{T::Var, "a"}, {T::Dot, "."}, {T::Number, "5"}}},
      {D::Generic, ").5", {{T::RParen, ")"}, {T::Dot, "."}, {T::Number, "5"}}},
      {D::Generic, "(.5", {{T::LParen, "("}, {T::Number, ".5"}}},
      {D::Generic, "x .5e2", {{T::Var, "x"}, {T::Number, ".5e2"}}},
      {D::Generic, "/*+ FULL(t) */ x", {{T::Hint, "FULL(t)"}, {T::Var, "x"}}},
      {D::Generic, "abc", {{T::Var, "abc", sp(0, 3, 1, 4)}}},
      {D::Generic, "SELECT", {{T::Select, "SELECT", sp(0, 6, 1, 7)}}},
      {D::Generic, "a\nb", {{T::Var, "a", sp(0, 1, 1, 2)}, {T::Var, "b", sp(2, 3, 2, 2)}}},
      {D::Generic, "a\r\n\tb", {{T::Var, "a"}, {T::Var, "b", sp(4, 5, 2, 3)}}},
  });
}

// Keywords match in any letter case, but the token keeps the spelling of the source, so "SeLeCt"
// stays "SeLeCt". What counts as a keyword depends on the dialect: DIV is an operator word for
// Databricks and a plain variable for Generic.
TEST(ScannerTest, WordsKeywordsVariablesParameters) {
  TokenizerSettings long_kw = default_tokenizer_settings();
  // Both words are put in the keyword map, yet just the one of 128 bytes is found there. A word of
  // 129 bytes is read as a variable whatever the map holds, so a change to that length limit shows
  // up here.
  std::string w128(128, 'K'), w129(129, 'K');
  long_kw.keywords.insert(w128, TokenType::Command);
  long_kw.keywords.insert(w129, TokenType::Command);
  expect_tokens(long_kw, w128 + " " + w129, {{T::Command, w128}, {T::Var, w129}});

  // A '#' belongs to the word around it unless it starts an operator: "a#b" is one word, but
  // "a#-b" gives a, "#-", b and "#a#>b" gives "#a", "#>", b. "NOT=" is one token only when nothing
  // stands between the two parts, and "note=1" shows that the check needs the whole word NOT.
  run_cases({
      {D::Generic, "select SELECT SeLeCt", {{T::Select, "select"}, {T::Select, "SELECT"}, {T::Select, "SeLeCt"}}},
      {D::Generic, "MINUS regexp ENDIF temp proc primary key foreign",
       {{T::Except, "MINUS"}, {T::RLike, "regexp"}, {T::End, "ENDIF"}, {T::Temporary, "temp"},
        {T::Procedure, "proc"}, {T::PrimaryKey, "primary"}, {T::Key, "key"}, {T::ForeignKey, "foreign"}}},
      {D::Generic, "INT varchar COUNT CAST left STRAIGHT_JOIN match_recognize",
       {{T::Var, "INT"}, {T::Var, "varchar"}, {T::Var, "COUNT"}, {T::Cast, "CAST"}, {T::Left, "left"},
        {T::StraightJoin, "STRAIGHT_JOIN"}, {T::MatchRecognize, "match_recognize"}}},
      {D::Generic, "NOT=1", {{T::Neq, "NOT="}, {T::Number, "1"}}},
      {D::Generic, "NOT =1", {{T::Not, "NOT"}, {T::Eq, "="}, {T::Number, "1"}}},
      {D::Generic, "note=1", {{T::Var, "note"}, {T::Eq, "="}, {T::Number, "1"}}},
      {D::Generic, "a#-b a#b a$b x1 t#1",
       {{T::Var, "a"}, {T::HashDash, "#-"}, {T::Var, "b"}, {T::Var, "a#b"}, {T::Var, "a$b"}, {T::Var, "x1"},
        {T::Var, "t#1"}}},
      {D::Generic, "##tmp #tmp @uid # x @ y @_a #1",
       {{T::Var, "##tmp"}, {T::Var, "#tmp"}, {T::Var, "@uid"}, {T::Hash, "#"}, {T::Var, "x"}, {T::DAt, "@"},
        {T::Var, "y"}, {T::Var, "@_a"}, {T::Var, "#1"}}},
      {D::Generic, "@@x", {{T::AtAt, "@@"}, {T::Var, "x"}}},
      {D::Generic, "#a#>b", {{T::Var, "#a"}, {T::HashArrow, "#>"}, {T::Var, "b"}}},
      {D::Generic, "$1", {{T::Parameter, "1", sp(0, 2, 1, 3)}}},
      {D::Generic, "$12abc", {{T::Parameter, "12"}, {T::Var, "abc"}}},
      {D::Generic, "$abc", {{T::Dollar, "$"}, {T::Var, "abc"}}},
      {D::Generic, "_x", {{T::Var, "_x"}}},
      {D::PostgreSQL, "BASE_BACKUP timeline_history exec", {{T::Command, "BASE_BACKUP"}, {T::Command, "timeline_history"}, {T::Command, "exec"}}},
      {D::Databricks, "MSCK REPAIR a DIV b", {{T::Command, "MSCK"}, {T::Command, "REPAIR"}, {T::Var, "a"}, {T::Div, "DIV"}, {T::Var, "b"}}},
      {D::Generic, "DIV", {{T::Var, "DIV"}}},
      // Words are measured sixteen bytes at a time: '#' and the bytes just
      // outside the word ranges, at and across the sixteenth byte.
      {D::Generic, "aaaaaaaaaaaaaaaa#b aaaaaaaaaaaaaaaa#-b",
       {{T::Var, "aaaaaaaaaaaaaaaa#b"}, {T::Var, "aaaaaaaaaaaaaaaa"}, {T::HashDash, "#-"}, {T::Var, "b"}}},
      {D::Generic, "x/y x9:y aZ[0] z{ a`b`",
       {{T::Var, "x"}, {T::Slash, "/"}, {T::Var, "y"}, {T::Var, "x9"}, {T::Colon, ":"}, {T::Var, "y"},
        {T::Var, "aZ"}, {T::LBracket, "["}, {T::Number, "0"}, {T::RBracket, "]"}, {T::Var, "z"},
        {T::LBrace, "{"}, {T::Var, "a"}, {T::QuotedIdentifier, "b"}}},
      {D::Generic, "OrDiNaLiTy TableSample select(1)",
       {{T::Ordinality, "OrDiNaLiTy"}, {T::TableSample, "TableSample"}, {T::Select, "select"}, {T::LParen, "("},
        {T::Number, "1"}, {T::RParen, ")"}}},
  });

  // With dollar_vars on, '$' and the word after it make one variable, where the default settings
  // give a dollar token and a word. Dollar-quoted strings still come first: "$$x$$" and
  // "$fn$y$fn$" are read as strings and not as variables.
  TokenizerSettings dollar = default_tokenizer_settings();
  dollar.dollar_vars = true;
  // A tagged dollar string carries its tag, a NUL and then the body in one text. The s suffix on
  // the expected literal is needed for that, since a plain literal would be cut off at the NUL.
  expect_tokens(dollar, "$abc $a$b@c $1 $$x$$ $fn$y$fn$",
                {{T::Var, "$abc"},
                 {T::Var, "$a$b"},
                 {T::Var, "@c"},
                 {T::Var, "$1"},  // the variable rule comes before the parameter rule here
                 {T::DollarString, "x"},
                 {T::DollarString, "fn\0y"s}});
}

// Takes its cases from the keyword map itself, so an entry added to the default settings is tested
// without a change here. The two extra keys sit on either side of the sixteen-byte length, where
// the way a key is stored changes.
TEST(ScannerTest, EveryKeywordInAnyCaseAndPosition) {
  TokenizerSettings s = default_tokenizer_settings();
  s.keywords.insert("ABCDEFGHIJKLMNOP", TokenType::Command);   // 16 bytes: the longest packed key
  s.keywords.insert("ABCDEFGHIJKLMNOPQ", TokenType::Command);  // 17 bytes
  for (const auto& [key, kind] : s.keywords.entries()) {
    std::string lower = key;
    // The cast to unsigned char is required: std::tolower has undefined behaviour for a negative
    // value other than EOF, and char may be signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Four surroundings for each key: ending exactly at the end of the text, the same in lower
    // case, followed by a long run of other bytes, and between parentheses. Together they cover a
    // lookup near the end of the text, one with plenty of bytes after the word, and one that does
    // not begin at offset 0.
    for (const std::string& sql : {key, lower, lower + " " + std::string(40, 'x'), "(" + key + ")"}) {
      auto tokens = owned_ok(s, sql);
      // In the parenthesized form the first token is "(", so the keyword is the second one.
      std::size_t i = sql[0] == '(' ? 1 : 0;
      // The next check indexes the list, so a list that is too short must end the test first.
      ASSERT_GT(tokens.size(), i);
      EXPECT_EQ(tokens[i].token_type, kind) << sql;
    }
    // A longer word is no keyword.
    EXPECT_EQ(owned_ok(s, key + "_Z9")[0].token_type, T::Var) << key;
  }
}

// A doubled closing quote stands for one quote character, while the backslash depends on the
// dialect: in Generic 'a\' is a complete string that ends in a backslash, in BigQuery '\'' is a
// string holding one quote. The kind of token depends on the dialect as well, as with "x", an
// identifier in Generic and a string in BigQuery.
TEST(ScannerTest, QuotedText) {
  // Prefixed bodies differ in how much is decoded. Raw strings keep their backslashes, an E string
  // keeps both the prefix letter and the escapes, as in "E:a\nb" with the backslash still there,
  // and a BigQuery b string is decoded. A prefix letter counts only directly before the quote and
  // as a whole word: in "ab'x'" the b belongs to the variable.
  run_cases({
      {D::Generic, "'it''s' ''", {{T::String, "it's"}, {T::String, ""}}},
      {D::Generic, "'a\\'", {{T::String, "a\\"}}},
      {D::BigQuery, "'a\\'b'", {{T::String, "a'b"}}},
      {D::Snowflake, "'a\\'b'", {{T::String, "a'b"}}},
      {D::Databricks, "'a\\'b'", {{T::String, "a'b"}}},
      {D::Generic, "\"x\" \"a\"\"b\" `a``b`",
       {{T::QuotedIdentifier, "x"}, {T::QuotedIdentifier, "a\"b"}, {T::QuotedIdentifier, "a`b"}}},
      {D::BigQuery, "\"x\" `y`", {{T::String, "x"}, {T::QuotedIdentifier, "y"}}},
      {D::BigQuery, "\"a\"\"b\" \"a\\\"b\"", {{T::String, "a\"b"}, {T::String, "a\"b"}}},
      {D::BigQuery, "`a\\`b` `a\\nb`", {{T::QuotedIdentifier, "a`b"}, {T::QuotedIdentifier, "a\nb"}}},
      {D::Databricks, "\"x\" `y`", {{T::String, "x"}, {T::QuotedIdentifier, "y"}}},
      {D::TSQL, "[a b] [x]]y]", {{T::QuotedIdentifier, "a b"}, {T::QuotedIdentifier, "x]y"}}},
      {D::Generic, "\"\"\"a\"b\"\"\"", {{T::TripleDoubleQuotedString, "a\"b"}}},
      {D::DuckDB, "\"\"\"abc\"\"\"", {{T::QuotedIdentifier, "\"abc\""}}},
      {D::BigQuery, "'''a'b''' \"\"\"c\"\"\"",
       {{T::TripleSingleQuotedString, "a'b"}, {T::TripleDoubleQuotedString, "c"}}},
      {D::Generic, "'''a'", {{T::String, "'a"}}},  // no triple single quotes by default
      {D::Generic, "r'\\d+' R\"x\"", {{T::RawString, "\\d+"}, {T::RawString, "x"}}},
      {D::Generic, "r'a\\'b' r'a''b'", {{T::RawString, "a\\'b"}, {T::RawString, "a'b"}}},
      {D::Databricks, "r'a\\' x", {{T::RawString, "a\\"}, {T::Var, "x"}}},
      {D::Generic, "r'''ab'''' r'''x''y'''", {{T::RawString, "ab'"}, {T::RawString, "x''y"}}},
      {D::Generic, "E'a\\nb' e'x' E'a\\'b'",
       {{T::EscapeString, "E:a\\nb"}, {T::EscapeString, "e:x"}, {T::EscapeString, "E:a\\'b"}}},
      {D::Generic, "X'FF' N'abc' U&'d\\0061t' u&'x'",
       {{T::HexString, "FF"}, {T::NationalString, "abc"}, {T::UnicodeString, "d\\0061t"}, {T::UnicodeString, "x"}}},
      {D::Generic, "b'101' B'1'", {{T::BitString, "101"}, {T::BitString, "1"}}},
      {D::BigQuery, "b'101' b\"\\x41\\n\\q\"", {{T::ByteString, "101"}, {T::ByteString, "A\n\\q"}}},
      {D::BigQuery, "x\"ff\" n\"a\"", {{T::HexString, "ff"}, {T::NationalString, "a"}}},
      {D::Generic, "x \"y\" n", {{T::Var, "x"}, {T::QuotedIdentifier, "y"}, {T::Var, "n"}}},
      {D::BigQuery, "e\"x\"", {{T::Var, "e"}, {T::String, "x"}}},
      {D::Generic, "ab'x'", {{T::Var, "ab"}, {T::String, "x"}}},
      {D::Generic, "$$a$b$$", {{T::DollarString, "a$b"}}},
      {D::Generic, "$fn$select 1$fn$", {{T::DollarString, "fn\0select 1"s}}},
      {D::Generic, "$fn$a$FN$b$fn$", {{T::DollarString, "fn\0a$FN$b"s}}},
      {D::Generic, "$fn$ select",
       {{T::Dollar, "$"}, {T::Var, "fn$"}, {T::Select, "select"}}},  // '$' is a word character
      {D::Generic, "'a\nb' x", {{T::String, "a\nb", sp(0, 5, 2, 3)}, {T::Var, "x", sp(6, 7, 2, 5)}}},
  });
}

// Quoted bodies of every length around the sixteen bytes the byte road reads
// at once, plain or with a doubled quote, a line feed or an escaped
// backslash at each place; the token after the body starts where it ends.
TEST(ScannerTest, QuotedBodiesOfEveryLength) {
  // All rows are collected first and run in one table. A body of n letters gives 3n + 1 rows, 1820
  // for the lengths 0 to 34.
  std::vector<Case> cases;
  // The upper bound of 34 goes a little past two blocks of sixteen bytes, so bodies end just
  // before, at and just after both block ends.
  for (std::size_t n = 0; n <= 34; ++n) {
    std::string plain;
    // Running letters instead of one repeated letter make a lost, doubled or misplaced byte
    // visible in the token text.
    for (std::size_t i = 0; i < n; ++i) plain.push_back(static_cast<char>('a' + i % 26));
    // k is the letter before which the special characters go in. The last such place is before the
    // final letter, so in these rows they do not stand directly in front of the closing quote.
    for (std::size_t k = 0; k <= n; ++k) {
      for (int kind = 0; kind < 3; ++kind) {
        if (k == n && kind > 0) break;  // k == n: no special character
        // body is what is written in the SQL and want is what the token must hold; the branches
        // below change both, by different amounts where an escape is decoded.
        std::string body = plain, want = plain;
        D dialect = D::Generic;
        // Zero means that the body has no line feed. A real line start is at least 2, since the
        // opening quote and the line feed come before it, so the two cannot be confused.
        std::size_t line_start = 0;
        if (k < n) {
          if (kind == 0) {
            // Two bytes in the SQL, one in the token text. The scanner must not take the first
            // quote as the end of the string, even when the two fall into different blocks.
            body.insert(k, "''");
            want.insert(k, "'");
          } else if (kind == 1) {
            body.insert(k, "\n");
            want.insert(k, "\n");
            // With k = 2 the quote is at offset 0, the letters at 1 and 2 and the line feed at 3,
            // so the second line starts at offset 4.
            line_start = 1 + k + 1;  // after the opening quote and the line feed
          } else {
            dialect = D::MySQL;  // where a backslash escapes
            // These literals are escaped for C++ too: the SQL gets two backslashes and the token
            // text one.
            body.insert(k, "\\\\");
            want.insert(k, "\\");
          }
        }
        const std::string sql = "'" + body + "' x";
        // The offset just past the closing quote: the body plus its two quotes.
        const std::size_t end = body.size() + 2;
        const std::size_t line = line_start == 0 ? 1 : 2;
        // Columns are counted from the start of the line on which a token ends. For the letters
        // abc with a line feed at k = 2 the body has 4 bytes, so end is 6 and line_start is 4: the
        // string ends at column 6 - 4 + 1 = 3, and x, at offsets 7 to 8, ends at column 5.
        cases.push_back({dialect,
                         sql,
                         {{T::String, want, sp(0, end, line, end - line_start + 1)},
                          {T::Var, "x", sp(end + 1, end + 2, line, end + 2 - line_start + 1)}}});
      }
    }
  }
  run_cases(cases);
  // Closed by the last byte of the text, or never closed.
  run_cases({{D::Generic, "'abc'", {{T::String, "abc", sp(0, 5, 1, 6)}}},
             {D::Generic, "x 'abcdefghijklmn'", {{T::Var, "x"}, {T::String, "abcdefghijklmn", sp(2, 18, 1, 19)}}}});
  // One open string shorter than sixteen bytes and one longer, so that the end of the text is met
  // both before and after a full block has been read. Only the failure is checked here; message
  // and position are covered by ErrorsCarryTheirPosition.
  EXPECT_FALSE(tokenize_owned(generic(), "'abc").ok());
  EXPECT_FALSE(tokenize_owned(generic(), "'abcdefghijklmnopqrstuvwxyz").ok());
}

// The dialects differ most in what they do with an escape they do not know: BigQuery keeps the
// backslash, so '\z' stays as written, while Snowflake drops it and '\q' becomes q. A hex escape
// names a code point, not a raw byte: '\xe9' turns into the two UTF-8 bytes of é. Snowflake's
// octal form needs three digits and a value that fits a byte: '\101' is 65, the letter A, but
// '\477' would be 319 and is read as the plain digits 477.
TEST(ScannerTest, EscapeSequences) {
  // BigQuery: backslash escapes with every known letter decoded.
  run_cases({
      {D::BigQuery, "'\\n' '\\'' '\\\\' '\\Z' '\\z' '\\%' '\\_' '\\u0041' '\\t\\r\\a\\b\\f\\v\\0'",
       {{T::String, "\n"}, {T::String, "'"}, {T::String, "\\"}, {T::String, "\x1a"}, {T::String, "\\z"},
        {T::String, "%"}, {T::String, "_"}, {T::String, "\\u0041"}, {T::String, "\t\r\a\b\f\v\0"s}}},
      {D::BigQuery, "'\\x41' '\\x4' '\\xg' '\\xe9'",
       {{T::String, "A"}, {T::String, "\\x4"}, {T::String, "\\xg"}, {T::String, "\xc3\xa9"}}},
      {D::BigQuery, "'a\\\nb' x", {{T::String, "a\\\nb", sp(0, 6, 2, 3)}, {T::Var, "x"}}},
      {D::BigQuery, "'''a\\'b'''", {{T::TripleSingleQuotedString, "a'b"}}},
      // Snowflake: only the listed letters are decoded, with octal and \u.
      {D::Snowflake, "'\\101' '\\0' '\\8' '\\a' '\\u00e9' '\\uD800' '\\x41' '\\xg' '\\q' '\\n'",
       {{T::String, "A"}, {T::String, "\0"s}, {T::String, "8"}, {T::String, "a"}, {T::String, "\xc3\xa9"},
        {T::String, "uD800"}, {T::String, "A"}, {T::String, "xg"}, {T::String, "q"}, {T::String, "\n"}}},
      {D::Snowflake, "'\\477' '\\1'", {{T::String, "477"}, {T::String, "1"}}},
      {D::Snowflake, "'a\\\nb'", {{T::String, "a\nb", sp(0, 6, 2, 3)}}},
  });
}

// An underscore counts as part of a number only between two digits, so "1__000" breaks after the
// 1; DuckDB also removes it from the text. A Databricks suffix becomes a cast, "10L" giving
// "10::BIGINT", but only if the word ends there: "10Lx" is an identifier. "0x" begins a hex
// literal in some dialects, and elsewhere it is the number 0 followed by a word.
TEST(ScannerTest, Numbers) {
  run_cases({
      {D::Generic, "1.5e-3 1. 1e 1e+ 1E5", {{T::Number, "1.5e-3"}, {T::Number, "1."}, {T::Number, "1e"}, {T::Number, "1e+"}, {T::Number, "1E5"}}},
      {D::Generic, "1..5", {{T::Number, "1"}, {T::Dot, "."}, {T::Dot, "."}, {T::Number, "5"}}},
      {D::Generic, "1_000 1__000 1_", {{T::Number, "1_000"}, {T::Number, "1"}, {T::Var, "__000"}, {T::Number, "1"}, {T::Var, "_"}}},
      {D::DuckDB, "1_000 1_000.5_5", {{T::Number, "1000"}, {T::Number, "1000.55"}}},
      {D::Databricks, "10L 1.5bd 10Lx 1BDX 1a 1.5a 2y 3s 4d 5f 1e3L",
       {{T::Number, "10::BIGINT"}, {T::Number, "1.5::DECIMAL"}, {T::Identifier, "10Lx"}, {T::Identifier, "1BDX"},
        {T::Identifier, "1a"}, {T::Identifier, "1.5a"}, {T::Number, "2::TINYINT"}, {T::Number, "3::SMALLINT"},
        {T::Number, "4::DOUBLE"}, {T::Number, "5::FLOAT"}, {T::Number, "1e3::BIGINT"}}},
      {D::Databricks, "1a#-b 10L", {{T::Identifier, "1a"}, {T::HashDash, "#-"}, {T::Var, "b"}, {T::Number, "10::BIGINT"}}},
      {D::TSQL, "0x1F 0x 0xZ 0x1_F", {{T::HexString, "1F"}, {T::HexString, ""}, {T::Number, "0"}, {T::Var, "xZ"}, {T::HexString, "1_F"}}},
      {D::TSQL, "0x", {{T::HexString, "", sp(0, 2, 1, 3)}}},
      {D::BigQuery, "0xFF 0x1.8p3 0X1p-2 0x", {{T::HexNumber, "FF"}, {T::Number, "0x1.8p3"}, {T::Number, "0X1p-2"}, {T::Number, "0"}, {T::Var, "x"}}},
      {D::Generic, "0xFF", {{T::Number, "0"}, {T::Var, "xFF"}}},
      {D::TSQL, "0xZ", {{T::Number, "0", sp(0, 1, 1, 2)}, {T::Var, "xZ", sp(1, 3, 1, 4)}}},
  });
}

// SQL with a non-ASCII character, whose spans count characters for the whole text, even for tokens
// that are plain ASCII themselves. In "SELECT naïve FROM t" FROM starts at 13, where its byte
// offset is 14. A string opened by a curly single quote may also run to the end of the text
// without an error, unlike one opened by the ASCII quote.
TEST(ScannerTest, CharRoad) {
  run_cases({
      {D::Generic, "é a", {{T::Var, "é", cs(0, 1, 1, 2)}, {T::Var, "a", cs(2, 3, 1, 4)}}},
      {D::Generic, "SELECT naïve FROM t", {{T::Select, "SELECT"}, {T::Var, "naïve"}, {T::From, "FROM", cs(13, 17, 1, 18)}, {T::Var, "t"}}},
      {D::Generic, "SELECTé", {{T::Var, "SELECTé"}}},
      {D::Generic, "é'x'", {{T::Var, "é"}, {T::String, "x"}}},
      {D::Generic, "\u0663 x\u00b2", {{T::Var, "\u0663"}, {T::Var, "x\u00b2"}}},
      {D::Generic, "a \u2212 b", {{T::Var, "a"}, {T::Dash, "\u2212"}, {T::Var, "b"}}},
      {D::Generic, "a \u2044 b", {{T::Var, "a"}, {T::Slash, "\u2044"}, {T::Var, "b"}}},
      {D::Generic, "\u2018abc\u2019 \u2018it's\u2019", {{T::String, "abc"}, {T::String, "it's"}}},
      {D::Generic, "\u2018a\u2019\u2019b\u2019", {{T::String, "a"}, {T::String, "b"}}},
      {D::Generic, "\u2018ab", {{T::String, "ab", cs(0, 3, 1, 4)}}},
      {D::Generic, "\u201ca\u201d \u201cb\" \u201dc\u201d", {{T::QuotedIdentifier, "a"}, {T::QuotedIdentifier, "b"}, {T::QuotedIdentifier, "c"}}},
      {D::Generic, "'café'", {{T::String, "café", cs(0, 6, 1, 7)}}},
      {D::Generic, "$1 é", {{T::Parameter, "1", cs(0, 2, 1, 3)}, {T::Var, "é"}}},
      {D::Generic, "#a#>b é", {{T::Var, "#a"}, {T::HashArrow, "#>"}, {T::Var, "b"}, {T::Var, "é"}}},
      {D::Generic, "a\u00a0b\u3000c\ufeffd", {{T::Var, "a", cs(0, 1, 1, 2)}, {T::Var, "b", cs(2, 3, 1, 4)}, {T::Var, "c"}, {T::Var, "d", cs(6, 7, 1, 8)}}},
      {D::Generic, "\"naïve\" `a``é`", {{T::QuotedIdentifier, "naïve"}, {T::QuotedIdentifier, "a`é"}}},
      {D::Generic, "x.é é.5 $é$body$é$", {{T::Var, "x"}, {T::Dot, "."}, {T::Var, "é"}, {T::Var, "é"}, {T::Dot, "."}, {T::Number, "5"}, {T::DollarString, "é\0body"s}}},
      {D::Generic, "@é #é", {{T::Var, "@é"}, {T::Var, "#é"}}},
      {D::Generic, "é\n  ab", {{T::Var, "é"}, {T::Var, "ab", cs(4, 6, 2, 5)}}},
      {D::Databricks, "1é 1\u0663 é", {{T::Identifier, "1é"}, {T::Number, "1"}, {T::Var, "\u0663"}, {T::Var, "é"}}},
      {D::BigQuery, "'\\xe9' é", {{T::String, "é"}, {T::Var, "é"}}},
  });
}

// The expected error for SQL that must fail, with the dialect that reads it.
struct ErrorCase {
  D dialect;
  std::string sql;
  std::string message;
  // The order here is line, column, start, end, whereas sp and cs take the offsets first. All four
  // have the same type, so swapped values compile and show up only as a failing row.
  std::uint64_t line, column, start, end;
};

TEST(ScannerTest, ErrorsCarryTheirPosition) {
  // The row with a NUL passes the length 5 explicitly, because a std::string made from the bare
  // literal would stop after "a ". In the rows with é the offsets count characters: the control
  // character after "é " is at 2, not at byte 3.
  std::vector<ErrorCase> cases = {
      {D::Generic, "\\", "Unexpected character: '\\'", 1, 2, 0, 1},
      {D::Generic, "a \\ b", "Unexpected character: '\\'", 1, 4, 2, 3},
      // ASCII control characters are shown escaped, on both roads.
      {D::Generic, "a\x0b", "Unexpected character: '\\x0b'", 1, 3, 1, 2},
      {D::Generic, "a\x0c", "Unexpected character: '\\x0c'", 1, 3, 1, 2},
      {D::Generic, std::string("a \0 b", 5), "Unexpected character: '\\x00'", 1, 4, 2, 3},
      {D::Generic, "a\x1b[0m", "Unexpected character: '\\x1b'", 1, 3, 1, 2},
      {D::Generic, "a\x7f", "Unexpected character: '\\x7f'", 1, 3, 1, 2},
      {D::Generic, "é \x01", "Unexpected character: '\\x01'", 1, 4, 2, 3},
      // A byte that is no UTF-8 is read as U+FFFD and shown as that.
      {D::Generic, "a \xC3 b", "Unexpected character: '\uFFFD'", 1, 4, 2, 3},
      {D::Generic, "€", "Unexpected character: '€'", 1, 2, 0, 1},
      {D::Generic, "ab \u2028 c", "Unexpected character: '\u2028'", 1, 5, 3, 4},
      {D::Generic, "é \u0085", "Unexpected character: '\u0085'", 1, 4, 2, 3},
      {D::BigQuery, "\\", "Unexpected character: '\\'", 1, 2, 0, 1},
      {D::Generic, "'abc", "Unterminated string", 1, 5, 0, 4},
      {D::Generic, "$$abc", "Unterminated string", 1, 6, 0, 5},
      {D::PostgreSQL, "NOTIFY ch, $$x; SELECT 1", "Unterminated string", 1, 25, 11, 24},
      {D::Generic, "$$a$ b$", "Unterminated string", 1, 8, 0, 7},
      {D::Generic, "x\n'a\nb", "Unterminated string", 3, 2, 2, 6},
      {D::Generic, "'abc\\", "Unterminated string", 1, 6, 0, 5},
      {D::BigQuery, "'abc\\", "Unterminated string", 1, 6, 0, 5},
      {D::Generic, "'it''", "Unterminated string", 1, 6, 0, 5},
      {D::Generic, "'é", "Unterminated string", 1, 3, 0, 2},
      {D::Generic, "\"abc", "Unterminated identifier", 1, 5, 0, 4},
      {D::Generic, "`a``", "Unterminated identifier", 1, 5, 0, 4},
      {D::TSQL, "[a", "Unterminated identifier", 1, 3, 0, 2},
      {D::BigQuery, "\"abc", "Unterminated double-quoted string", 1, 5, 0, 4},
      {D::BigQuery, "b\"abc", "Unterminated double-quoted string", 1, 6, 0, 5},
      {D::Generic, "\"\"\"abc\"\"", "Unterminated triple-quoted string", 1, 9, 0, 8},
      {D::Generic, "r'abc", "Unterminated raw string", 1, 6, 0, 5},
      {D::Generic, "r'''abc''", "Unterminated raw triple-quoted string", 1, 10, 0, 9},
      {D::Generic, "b'abc", "Unterminated string", 1, 6, 0, 5},
      {D::Generic, "E'abc\\'", "Unterminated string", 1, 8, 0, 7},
      {D::Generic, "U&'x", "Unterminated string", 1, 5, 0, 4},
      {D::Generic, "a /*+ hint", "Unterminated hint comment", 1, 11, 2, 10},
      {D::Generic, "/*+", "Unterminated hint comment", 1, 4, 0, 3},
  };
  for (const auto& c : cases) {
    // Adds the SQL to the message of each check in this round of the loop, as the checks below do
    // not print it themselves.
    SCOPED_TRACE(show(c.sql));
    const TokenizerSettings& s = settings_of(c.dialect);
    auto owned = tokenize_owned(s, c.sql);
    // If the text is accepted there is no error to read, so the test has to stop before error() is
    // called.
    ASSERT_FALSE(owned.ok());
    const SqlError& e = owned.error();
    EXPECT_EQ(e.kind, SqlErrorKind::Tokenize);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.column, c.column);
    EXPECT_EQ(e.start, c.start);
    EXPECT_EQ(e.end, c.end);
    auto shared = tokenize_shared(s, SharedSource::copy_of(c.sql));
    ASSERT_FALSE(shared.ok());
    // Compares the shared entry's error with the owned one as a whole, so the fields need not be
    // listed a second time.
    EXPECT_EQ(shared.error(), e);
  }
}

TEST(ScannerTest, SwitchesOfCustomSettings) {
  // The same two characters, a backslash and a quote, get two readings here: in 'C:\' the quote
  // closes the string and the backslash stays in the text, while in 'a\'b' the pair stands for a
  // quote inside it. The backslash has to be added to string_escapes as well, since in the default
  // settings it is an ordinary character.
  TokenizerSettings lookahead = default_tokenizer_settings();
  lookahead.string_escapes.push_back(U'\\');
  lookahead.escape_quote_lookahead = true;
  expect_tokens(lookahead, "'C:\\'", {{T::String, "C:\\"}});
  expect_tokens(lookahead, "'C:\\' x", {{T::String, "C:\\"}, {T::Var, "x"}});
  expect_tokens(lookahead, "'a\\'b' 'c'", {{T::String, "a'b"}, {T::String, "c"}});

  TokenizerSettings unterminated = default_tokenizer_settings();
  // An open string now takes the rest of the text: in "x 'abc" the token covers offsets 2 to 6,
  // without a closing quote to count.
  unterminated.allow_unterminated_strings = true;
  expect_tokens(unterminated, "x 'abc", {{T::Var, "x"}, {T::String, "abc", sp(2, 6, 1, 7)}});
  EXPECT_FALSE(tokenize_owned(unterminated, "b'abc").ok());  // prefixed bodies still fail

  TokenizerSettings no_identifiers = default_tokenizer_settings();
  // With no identifier quotes left, no rule accepts the double quote, so it is reported as an
  // unexpected character.
  no_identifiers.identifiers.clear();
  auto r = tokenize_owned(no_identifiers, "\"a\"");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Unexpected character: '\"'");

  TokenizerSettings no_keywords = default_tokenizer_settings();
  // An empty map is a valid setting: words are still read, but each falls back to a variable.
  no_keywords.keywords.clear();
  expect_tokens(no_keywords, "SELECT", {{T::Var, "SELECT"}});

  TokenizerSettings dq_string = default_tokenizer_settings();  // a string quote that is also an identifier
  // The double quote is now in both maps, and the identifier rule is the one that takes it.
  dq_string.quotes.emplace("\"", "\"");
  expect_tokens(dq_string, "\"a\"", {{T::QuotedIdentifier, "a"}});

  // A numeric suffix that starts with no letter still follows the digits.
  TokenizerSettings percent = default_tokenizer_settings();
  // The suffix must touch the digits: "5%" becomes "5::PERCENT", while in "5 % 7" the sign is
  // still the percent operator.
  percent.numeric_literals.emplace("%", "PERCENT");
  expect_tokens(percent, "5% 5 % 7",
                {{T::Number, "5::PERCENT"}, {T::Number, "5"}, {T::Percent, "%"}, {T::Number, "7"}});
}

// A record's settled switches answer for it alone: a copy that is changed
// afterwards reads its own maps.
TEST(ScannerTest, SettledSwitchesStayWithTheirRecord) {
  // The test settles one record, then derives others from it by copy construction and by
  // assignment, and checks that each of them answers from its own maps.
  TokenizerSettings slash = default_tokenizer_settings();
  // No closing mark is given for "//", so the comment runs to the end of the line, and c on the
  // next line is read again.
  slash.comments.emplace("//", std::nullopt);
  settle_scan_switches(slash);
  EXPECT_TRUE(slash.scan_switches.settled);
  EXPECT_TRUE(slash.scan_switches.slash_comments);
  expect_tokens(slash, "a // b\nc", {{T::Var, "a"}, {T::Var, "c"}});

  TokenizerSettings changed = slash;
  // Copying must not carry the settled state over. If it did, the erase below would go unnoticed
  // and "// b" would still be skipped as a comment.
  EXPECT_FALSE(changed.scan_switches.settled);
  changed.comments.erase("//");
  // With "//" removed, the copy has to read the text exactly as the default settings do.
  EXPECT_EQ(describe(owned_ok(changed, "a // b\nc")),
            describe(owned_ok(default_tokenizer_settings(), "a // b\nc")));

  TokenizerSettings assigned = default_tokenizer_settings();
  // Assignment to an existing record is a separate path from copy construction and has to drop the
  // settled state too. The maps do come along, so "//" still begins a comment.
  assigned = slash;
  EXPECT_FALSE(assigned.scan_switches.settled);
  expect_tokens(assigned, "a // b\nc", {{T::Var, "a"}, {T::Var, "c"}});

  // The rule a token's first character takes follows the record's own
  // one-character map, settled or not; the original keeps its answer.
  TokenizerSettings letter = slash;
  // Once q is a one-character token it wins over the word rule, so "qq" gives two plus tokens and
  // not a word. The result must be the same before and after settling.
  letter.single_tokens.insert(U'q', TokenType::Plus);
  expect_tokens(letter, "q qq", {{T::Plus, "q"}, {T::Plus, "q"}, {T::Plus, "q"}});
  settle_scan_switches(letter);
  expect_tokens(letter, "q qq", {{T::Plus, "q"}, {T::Plus, "q"}, {T::Plus, "q"}});
  // The record that letter was copied from still reads q as a letter, so the two share no table of
  // first characters.
  expect_tokens(slash, "q qq", {{T::Var, "q"}, {T::Var, "qq"}});
}

// "#" in a record's comment map makes it a line comment on its own, settled
// or not; "//" stays what it was, and a copy without it reads '#' as before.
TEST(ScannerTest, HashInTheCommentMapBeginsALineComment) {
  // The switches are first computed from the maps with scan_switches_of and later stored by
  // settle_scan_switches; the text must read alike both ways. Here "a#b" would otherwise be one
  // word, so the comment must start even in the middle of a word.
  TokenizerSettings hash = default_tokenizer_settings();
  hash.comments.emplace("#", std::nullopt);
  EXPECT_TRUE(scan_switches_of(hash).hash_line_comments);
  EXPECT_FALSE(scan_switches_of(hash).slash_comments);
  expect_tokens(hash, "a#b\nc", {{T::Var, "a"}, {T::Var, "c"}});
  expect_tokens(hash, "a // b", {{T::Var, "a"}, {T::Slash, "/"}, {T::Slash, "/"}, {T::Var, "b"}});
  settle_scan_switches(hash);
  EXPECT_TRUE(hash.scan_switches.hash_line_comments);
  expect_tokens(hash, "a#b\nc", {{T::Var, "a"}, {T::Var, "c"}});

  TokenizerSettings plain = hash;
  // Taking "#" out of a copy of the settled record makes it a word character again, so "a#b" comes
  // back as one variable.
  plain.comments.erase("#");
  expect_tokens(plain, "a#b\nc", {{T::Var, "a#b"}, {T::Var, "c"}});
}

// Every dialect's shared record is settled, with the switches its maps give.
TEST(ScannerTest, DialectRecordsAreSettled) {
  // Only the dialects in this list are checked, so a further one has to be added here to be
  // covered.
  for (DialectType d : {DialectType::Generic, DialectType::MySQL, DialectType::ClickHouse, DialectType::Snowflake,
                        DialectType::BigQuery, DialectType::TiDB}) {
    const TokenizerSettings& s = settings_of(d);
    // Computed afresh from the record's maps and compared with the stored switches. A difference
    // means that the maps were changed after the record was settled, or that settling missed
    // something. The fields are compared one by one, so a new switch needs its own line below.
    const ScanSwitches now = scan_switches_of(s);
    EXPECT_TRUE(s.scan_switches.settled);
    EXPECT_EQ(s.scan_switches.quotes_double, now.quotes_double);
    EXPECT_EQ(s.scan_switches.quotes_triple_double, now.quotes_triple_double);
    EXPECT_EQ(s.scan_switches.quotes_triple_single, now.quotes_triple_single);
    EXPECT_EQ(s.scan_switches.slash_comments, now.slash_comments);
    EXPECT_EQ(s.scan_switches.hash_line_comments, now.hash_line_comments);
    EXPECT_EQ(s.scan_switches.start_kinds, now.start_kinds);
  }
}

}  // namespace
}  // namespace varilex
