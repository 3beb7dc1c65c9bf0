/*
 * Compares the display text of errors made through the SqlError factories with literal strings, so
 * a change of wording or of argument order shows up as a mismatch.
 */
#include "sql/core/error.h"

#include <gtest/gtest.h>

namespace varilex {
namespace {

struct DisplayCase {
  SqlError error;
  const char* text;
};

TEST(SqlError, DisplayForms) {
  // The tokenize and syntax rows pass four numbers, but only the first two, line and column,
  // appear in the text; an unpositioned parse error shows both as 0. In a ResolveTarget, true
  // selects the ordinal (3 here) and false the column name.
  const DisplayCase cases[] = {
      {SqlError::parse_unpositioned("E_GUARD_INPUT_TOO_LARGE: value 17 exceeds configured limit 16"),
       "Parse error at line 0, column 0: E_GUARD_INPUT_TOO_LARGE: value 17 exceeds configured limit 16"},
      {SqlError::tokenize(3, 14, 20, 21, "Unterminated string"),
       "Tokenization error at line 3, column 14: Unterminated string"},
      {SqlError::syntax(1, 2, 0, 1, "bad"), "Syntax error at line 1, column 2: bad"},
      {SqlError::generate("E_GUARD_AST_DEPTH_EXCEEDED: value 3 exceeds configured limit 2"),
       "Generation error: E_GUARD_AST_DEPTH_EXCEEDED: value 3 exceeds configured limit 2"},
      {SqlError::unsupported("QUALIFY", "mysql"), "Unsupported: QUALIFY is not supported in mysql"},
      {SqlError::invalid_input("empty"), "Invalid input: empty"},
      {SqlError::internal("oops"), "Internal error: oops"},
      {SqlError::cannot_resolve(ResolveTarget{true, "", 3}, ResolveFailure::NotFound),
       "Cannot resolve output ordinal 3: not found"},
      {SqlError::cannot_resolve(ResolveTarget{false, "id", 0}, ResolveFailure::Ambiguous),
       "Cannot resolve column 'id': ambiguous"},
      {SqlError::cannot_resolve(ResolveTarget{false, "x", 0}, ResolveFailure::Indeterminate),
       "Cannot resolve column 'x': indeterminate because an output wildcard could not be expanded"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_string(c.error), c.text);
}

}  // namespace
}  // namespace varilex
