// The option-value reader's star: EXCEPT (or EXCLUDE), REPLACE and RENAME
// read as in a select list, quoted names keeping their flag.
#include "sql/parser/ddl/tests/ddl_fixture.h"
#include "sql/parser/grammar.h"

namespace varilex::testing {
namespace {

ParseResult<std::optional<Expression>> option_value(Parser& p) { return parse_option_value(p); }

TEST(OptionValue, StarWithModifiers) {
  const ClauseCase cases[] = {
      {"", "*", R"({"star":{}} @END)"},
      {"bigquery", "* EXCEPT (a, `b c`) REPLACE (x + 1 AS x) RENAME (c AS d, e AS f)",
       R"({"star":{"except":[{"name":"a"},{"name":"b c","quoted":true}],"replace":[{"this":{"add":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}},"alias":{"name":"x"}}],"rename":[[{"name":"c"},{"name":"d"}],[{"name":"e"},{"name":"f"}]]}} @END)"},
      {"snowflake", R"(* EXCLUDE a RENAME ("c" AS "D e"))",
       R"({"star":{"except":[{"name":"a"}],"rename":[[{"name":"c","quoted":true},{"name":"D e","quoted":true}]]}} @END)"},
      // a replacement or a renaming without its new name would lose which
      // column it names: an error, not a shorter list
      {"duckdb", "* REPLACE (x + 1)", "ERR 1:18 [16,17) Expected As, got RParen (')') near [x + 1)]"},
      {"snowflake", "* RENAME (c AS d, e)", "ERR 1:21 [19,20) Expected As, got RParen (')') near [d, e)]"},
      {"duckdb", "* REPLACE (a AS b", "ERR 1:18 [16,17) Expected RParen, got end of input ('') near [a AS b]"},
      {"", "5", R"({"literal":{"literal_type":"number","value":"5"}} @END)"},
  };
  expect_clauses(option_value, cases);
}

}  // namespace
}  // namespace varilex::testing
