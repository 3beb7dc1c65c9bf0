// The modifier run after constraints and index definitions.
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/ddl_fixture.h"

#include "sql/ast/generated/records_table_constraints.h"

namespace varilex::testing {
namespace {

// Runs parse_index_options over short inputs and checks two things at once: the modifiers
// collected, printed as JSON, and the token where the cursor stopped, printed after the @. One
// table covers modifiers that are read in full, the other covers words that start a modifier but
// do not finish it. In both, an unknown or incomplete word ends the run with success, and what was
// read before it stays.
ParseResult<ast::ConstraintModifiers> read_options(Parser& p) { return parse_index_options(p); }

TEST(IndexOptions, ModifiersInAnyOrder) {
  // Repeats are not errors. A second COMMENT replaces the first, so 'a' then 'b' leaves "b", but
  // RELY and NORELY fill separate fields and both stay set. Keywords match in any letter case, and
  // the ON CONFLICT action is stored in upper case. What ON introduces depends on the dialect: a
  // conflict action in the sqlite rows, a filegroup in the tsql rows.
  const ClauseCase cases[] = {
      {"", "", "{} @END"},
      {"", "x", "{} @x"},
      {"mysql", "USING BTREE COMMENT 'idx' INVISIBLE", R"({"using":"BTREE","comment":"idx","visible":false} @END)"},
      {"", "NOT ENFORCED DEFERRABLE INITIALLY DEFERRED",
       R"({"enforced":false,"deferrable":true,"initially_deferred":true} @END)"},
      {"", "not deferrable initially immediate enforced",
       R"({"enforced":true,"deferrable":false,"initially_deferred":false} @END)"},
      {"", "NOT VALID RELY NORELY", R"({"norely":true,"rely":true,"not_valid":true} @END)"},
      {"sqlite", "ON CONFLICT REPLACE", R"({"on_conflict":"REPLACE"} @END)"},
      {"sqlite", "on conflict ignore", R"({"on_conflict":"IGNORE"} @END)"},
      {"sqlite", "ON CONFLICT ROLLBACK", R"({"on_conflict":"ROLLBACK"} @END)"},
      {"sqlite", "ON CONFLICT abort", R"({"on_conflict":"ABORT"} @END)"},
      {"tsql", "ON \"fg 1\"", R"({"on_filegroup":{"name":"fg 1","quoted":true}} @END)"},
      {"tsql", "ON fg1", R"({"on_filegroup":{"name":"fg1"}} @END)"},
      {"tsql", "WITH (FILLFACTOR = 80, PAD_INDEX = ON)",
       R"({"with_options":[["FILLFACTOR","80"],["PAD_INDEX","ON"]]} @END)"},
      // A string value keeps its quotes; a key without a value is kept.
      {"tsql", "WITH (DATA_COMPRESSION = 'it''s', A, B = 1)",
       R"({"with_options":[["DATA_COMPRESSION","'it''s'"],["A",""],["B","1"]]} @END)"},
      {"mysql", "WITH PARSER ngram", R"({"with_parser":"ngram"} @END)"},
      {"mysql", "ENGINE_ATTRIBUTE = 'x' COMMENT 'a' COMMENT 'b'", R"({"comment":"b","engine_attribute":"x"} @END)"},
      {"mysql", "ENGINE_ATTRIBUTE 'x'", R"({"engine_attribute":"x"} @END)"},
  };
  expect_clauses(read_options, cases);
}

// A word whose continuation is missing is given back whole: the caller must
// meet NOT NULL, USING GIST or WITH CHECK OPTION, not a fragment of it.
TEST(IndexOptions, IncompleteModifiersAreGivenBack) {
  // Giving back covers the whole modifier, however far it got. In "RELY WITH (FILLFACTOR = 80" the
  // pair is already read when the closing parenthesis turns out to be missing, so the cursor
  // returns to WITH and no with_options appear, while the finished RELY is kept.
  const ClauseCase cases[] = {
      {"", "NOT NULL", "{} @NOT"},
      {"", "RELY NOT NULL", R"({"rely":true} @NOT)"},
      {"", "INITIALLY LATER", "{} @INITIALLY"},
      {"", "USING GIST", "{} @USING"},
      {"", "COMMENT 5", "{} @COMMENT"},
      {"mysql", "ENGINE_ATTRIBUTE = 5", "{} @ENGINE_ATTRIBUTE"},
      {"", "ON DELETE CASCADE", "{} @ON"},
      {"sqlite", "ON CONFLICT DO NOTHING", "{} @ON"},
      {"", "ON", "{} @ON"},
      {"", "WITH CHECK OPTION", "{} @WITH"},
      {"mysql", "WITH PARSER (", "{} @WITH"},
      {"tsql", "WITH (A B)", "{} @WITH"},
      {"tsql", "WITH (A = ", "{} @WITH"},
      {"tsql", "RELY WITH (FILLFACTOR = 80", R"({"rely":true} @WITH)"},
  };
  expect_clauses(read_options, cases);
}

}  // namespace
}  // namespace varilex::testing
