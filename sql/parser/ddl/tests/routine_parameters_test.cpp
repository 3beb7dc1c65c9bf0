// Routine parameter lists: modes, names, types and defaults, and the forms
// where the name or the type is left out.
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/ddl_fixture.h"

namespace varilex::testing {
namespace {

TEST(RoutineParameters, ModesNamesTypesAndDefaults) {
  auto read = [](Parser& p) { return parse_procedure_parameters(p, true); };
  const ClauseCase cases[] = {
      {"", "IN a INT, OUT b TEXT, inout c INT)",
       R"([{"name":{"name":"a"},"data_type":{"data_type":"int"},"mode":"In","mode_text":"IN"},)"
       R"({"name":{"name":"b"},"data_type":{"data_type":"text"},"mode":"Out","mode_text":"OUT"},)"
       R"({"name":{"name":"c"},"data_type":{"data_type":"int"},"mode":"InOut","mode_text":"inout"}] @))"},
      // IN OUT keeps the OUT word as written after the fixed IN.
      {"", "in out x INT)", R"([{"name":{"name":"x"},"data_type":{"data_type":"int"},"mode":"InOut","mode_text":"IN out"}] @))"},
      // A word followed by "," or ")" is the type of an unnamed parameter.
      {"", "INT, TEXT)",
       R"([{"data_type":{"data_type":"custom","name":"INT"}},{"data_type":{"data_type":"custom","name":"TEXT"}}] @))"},
      // After a mode the type alone is tried first.
      {"", "OUT INT)", R"([{"data_type":{"data_type":"int"},"mode":"Out","mode_text":"OUT"}] @))"},
      {"postgres", "VARIADIC arr INT[])",
       R"([{"name":{"name":"arr"},"data_type":{"data_type":"array","element_type":{"data_type":"int"}},"mode":"Variadic","mode_text":"VARIADIC"}] @))"},
      {"", "a INT DEFAULT 5, b INT = 6)",
       R"([{"name":{"name":"a"},"data_type":{"data_type":"int"},"default":{"literal":{"literal_type":"number","value":"5"}}},)"
       R"({"name":{"name":"b"},"data_type":{"data_type":"int"},"default":{"literal":{"literal_type":"number","value":"6"}}}] @))"},
      {"", "a DEFAULT 5)",
       R"([{"data_type":{"data_type":"custom","name":"a"},"default":{"literal":{"literal_type":"number","value":"5"}}}] @))"},
      {"", "input INT, output TEXT)",
       R"([{"name":{"name":"input"},"data_type":{"data_type":"int"}},{"name":{"name":"output"},"data_type":{"data_type":"text"}}] @))"},
      {"", "a AS INT)", R"([{"name":{"name":"a"},"data_type":{"data_type":"int"}}] @))"},
      {"", "\"my param\" INT)", R"([{"name":{"name":"my param","quoted":true},"data_type":{"data_type":"int"}}] @))"},
      {"", ")", "[] @)"},
      {"", "a INT,)", "ERR 1:8 [6,7) Expected identifier, got RParen"},
      {"", "a INT DEFAULT)", "ERR 1:15 [13,14) Unexpected token: RParen"},
  };
  expect_clauses(read, cases);
}

// T-SQL writes OUTPUT (or OUT) after a procedure's parameter; a function
// takes none, a mode word before the name cannot join it, and no other
// dialect reads it there.
TEST(RoutineParameters, OutputAfterTheType) {
  const ClauseCase procedure[] = {
      {"tsql", "IN @a INT OUTPUT)", "ERR 1:17 [10,16) A parameter with a mode before its name takes no OUTPUT"},
      {"tsql", "OUT @a INT OUT)", "ERR 1:15 [11,14) A parameter with a mode before its name takes no OUTPUT"},
      {"postgres", "a INT OUT)", R"([{"name":{"name":"a"},"data_type":{"data_type":"int"}}] @OUT)"},
  };
  expect_clauses([](Parser& p) { return parse_procedure_parameters(p, true); }, procedure);
  const ClauseCase function[] = {
      {"tsql", "@a INT OUTPUT)", R"([{"name":{"name":"@a"},"data_type":{"data_type":"int"}}] @OUTPUT)"},
  };
  expect_clauses([](Parser& p) { return parse_procedure_parameters(p, false); }, function);
}

}  // namespace
}  // namespace varilex::testing
