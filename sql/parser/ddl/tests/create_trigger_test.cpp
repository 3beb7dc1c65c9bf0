// CREATE TRIGGER: timing and events, constraint and REFERENCING clauses, FOR
// EACH, WHEN, the EXECUTE body, BEGIN ... END blocks with inner END words,
// and the trigger shapes kept as written.
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex {
namespace {

using namespace testing;

// The three parts of an error are checked together: message, span and position. When the input
// ends too early the span falls back to the last token, so the missing body is reported at ROW,
// [45,48), with column 49.
TEST(CreateTrigger, ClausesAndExecuteBody) {
  // A comma continues the column list of UPDATE OF, while OR starts the next event, so a and b
  // belong to Update and Delete stands alone. UPDATE without OF gives null instead of a list. NOT
  // DEFERRABLE and INITIALLY IMMEDIATE are recorded as false, whereas a trigger that writes
  // neither has no such fields. AS is optional in REFERENCING, as OLD ROW o shows.
  run({
      {"CREATE TRIGGER trg BEFORE INSERT OR UPDATE OF a, b OR DELETE ON s.t FOR EACH ROW WHEN (TRUE) "
       "EXECUTE FUNCTION audit('x', 1)",
       "postgres",
       R"js({"create_trigger":{"name":{"name":"trg"},"table":{"name":{"name":"t"},"schema":{"name":"s"}},"timing":"Before","events":["Insert",{"Update":[{"name":"a"},{"name":"b"}]},"Delete"],"for_each":"Row","when":{"boolean":{"value":true}},"when_paren":true,"body":{"Execute":{"function":{"name":{"name":"audit"}},"args":[{"literal":{"literal_type":"string","value":"x"}},{"literal":{"literal_type":"number","value":"1"}}]}}}})js"},
      {"CREATE CONSTRAINT TRIGGER c AFTER TRUNCATE ON t NOT DEFERRABLE INITIALLY IMMEDIATE EXECUTE PROCEDURE f()",
       "postgres",
       R"js({"create_trigger":{"name":{"name":"c"},"table":{"name":{"name":"t"}},"timing":"After","events":["Truncate"],"body":{"Execute":{"function":{"name":{"name":"f"}}}},"constraint":true,"deferrable":false,"initially_deferred":false}})js"},
      {R"(CREATE TRIGGER r INSTEAD OF UPDATE ON v REFERENCING NEW TABLE AS "Ins" OLD ROW o FOR EACH STATEMENT EXECUTE FUNCTION f())",
       "postgres",
       R"js({"create_trigger":{"name":{"name":"r"},"table":{"name":{"name":"v"}},"timing":"InsteadOf","events":[{"Update":null}],"for_each":"Statement","body":{"Execute":{"function":{"name":{"name":"f"}}}},"referencing":{"new_table":{"name":"Ins","quoted":true},"old_row":{"name":"o"}}}})js"},
      {"CREATE TRIGGER x INSTEAD UPDATE ON v EXECUTE FUNCTION f()", "postgres",
       "ERR 1:32 [25,31) Expected Of, got Update ('UPDATE') near [TRIGGER x INSTEAD UPDATE ON v EXECUTE]"},
      {"CREATE TRIGGER x AFTER INSERT t EXECUTE FUNCTION f()", "postgres",
       "ERR 1:32 [30,31) Expected On, got Var ('t') near [x AFTER INSERT t EXECUTE FUNCTION f]"},
      // Neither EXECUTE nor BEGIN nor a statement where the body starts.
      {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW foo", "postgres",
       "ERR 1:53 [49,52) Expected EXECUTE or BEGIN in trigger body"},
      {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW", "postgres",
       "ERR 1:49 [45,48) Expected EXECUTE or BEGIN in trigger body"},
  });
}

// The second case puts the keyword and the name side by side: PROCEDURE introduces the call, and
// the proc after it must still become the function name. Empty parentheses give no args field.
TEST(CreateTrigger, AFunctionMayBeNamedProc) {
  // PROC spells the PROCEDURE keyword; before "(" it is the function's name.
  run({
      {"CREATE TRIGGER t BEFORE INSERT ON x EXECUTE FUNCTION proc(a)", "postgres",
       R"js({"create_trigger":{"name":{"name":"t"},"table":{"name":{"name":"x"}},"timing":"Before","events":["Insert"],"body":{"Execute":{"function":{"name":{"name":"proc"}},"args":[{"column":{"name":{"name":"a"}}}]}}}})js"},
      {"CREATE TRIGGER t BEFORE INSERT ON x EXECUTE PROCEDURE proc()", "postgres",
       R"js({"create_trigger":{"name":{"name":"t"},"table":{"name":{"name":"x"}},"timing":"Before","events":["Insert"],"body":{"Execute":{"function":{"name":{"name":"proc"}}}}}})js"},
  });
}

TEST(CreateTrigger, BlockBodiesKeepTheirText) {
  // The block's text leaves out the outer BEGIN and END but keeps the inner semicolons. In the
  // first case the END after ELSE 1 closes the CASE, END IF closes the IF, and only the third END
  // closes the body. Reading must then resume after the semicolon, which is why the SELECT appears
  // as a second tree. Without a closing END, the error points at the last token, the string at
  // [67,74).
  run({
      // END IF and the END of a CASE expression do not end the body.
      {"CREATE TRIGGER b BEFORE INSERT ON t FOR EACH ROW BEGIN IF NEW.a < 0 THEN SET NEW.a = CASE WHEN NEW.b "
       "THEN 0 ELSE 1 END; END IF; END; SELECT 1",
       "mysql",
       R"js({"create_trigger":{"name":{"name":"b"},"table":{"name":{"name":"t"}},"timing":"Before","events":["Insert"],"for_each":"Row","body":{"Block":"IF NEW.a < 0 THEN SET NEW.a = CASE WHEN NEW.b THEN 0 ELSE 1 END; END IF;"}}} ; {"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}})js"},
      {"CREATE TRIGGER b BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 'it''s'", "mysql",
       "ERR 1:75 [67,74) Expected End, got end of input ('') near [a = 'it''s']"},
  });
}

// These results hold the whole statement as text, with none of the trigger's fields, even where
// the timing and event could be read.
TEST(CreateTrigger, OtherShapesStayAsWritten) {
  // Each case departs from the structured form at a different place: a plain SET as the body, ON
  // written before the timing, and FOLLOWS between FOR EACH ROW and the body. The doubled quote
  // must come back doubled, since the text is not decoded like a string value.
  run({
      {"CREATE TRIGGER s BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 'it''s'", "mysql",
       command("CREATE TRIGGER s BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 'it''s'")},
      {"CREATE OR ALTER TRIGGER trg ON dbo.t AFTER INSERT AS PRINT 'x'", "tsql",
       command("CREATE OR ALTER TRIGGER trg ON dbo.t AFTER INSERT AS PRINT 'x'")},
      {"CREATE TRIGGER s AFTER UPDATE ON t FOR EACH ROW FOLLOWS r INSERT INTO a VALUES (1)", "mysql",
       command("CREATE TRIGGER s AFTER UPDATE ON t FOR EACH ROW FOLLOWS r INSERT INTO a VALUES (1)")},
  });
}

}  // namespace
}  // namespace varilex
