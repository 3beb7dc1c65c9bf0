// The characteristics run after PRIMARY KEY, and the SQL SECURITY word of
// CREATE VIEW.
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/ddl_fixture.h"

namespace varilex::testing {
namespace {

ParseResult<std::vector<Expression>> characteristics(Parser& p) { return parse_constraint_characteristics(p); }
ParseResult<std::optional<ast::FunctionSecurity>> security(Parser& p) { return parse_view_security_value(p); }

std::string words(std::initializer_list<std::string_view> texts) {
  std::string out = "[";
  for (std::string_view t : texts) {
    if (out.size() > 1) out += ",";
    out += R"({"var":{"this":")" + std::string(t) + "\"}}";
  }
  return out + "]";
}

TEST(ConstraintCharacteristics, RunInOrder) {
  const ClauseCase cases[] = {
      {"", "", "[] @END"},
      {"", "x", "[] @x"},
      {"", "not enforced rely", words({"NOT ENFORCED", "RELY"}) + " @END"},
      {"", "DEFERRABLE INITIALLY DEFERRED NORELY", words({"DEFERRABLE", "INITIALLY DEFERRED", "NORELY"}) + " @END"},
      // The action is written in its fixed form, the word as it stands.
      {"", "ON delete set default ON UPDATE no action", words({"ON delete SET DEFAULT", "ON UPDATE NO ACTION"}) + " @END"},
      {"", "ON DELETE CASCADE ON UPDATE RESTRICT ON DELETE SET NULL",
       words({"ON DELETE CASCADE", "ON UPDATE RESTRICT", "ON DELETE SET NULL"}) + " @END"},
      // What is not a characteristic stays for the caller, ON included.
      {"", "NOT DEFERRABLE", "[] @NOT"},
      {"", "RELY INITIALLY IMMEDIATE", words({"RELY"}) + " @INITIALLY"},
      {"sqlite", "ON CONFLICT ROLLBACK", "[] @ON"},
      {"", "RELY ON", words({"RELY"}) + " @ON"},
  };
  expect_clauses(characteristics, cases);
}

TEST(ViewSecurity, Words) {
  const ClauseCase cases[] = {
      {"", "definer", "\"Definer\" @END"},
      {"", "Invoker x", "\"Invoker\" @x"},
      {"", "NONE", "\"None\" @END"},
      {"", "\"DEFINER\"", "none @DEFINER"},
      {"", "'DEFINER'", "none @DEFINER"},
      {"", "DEFINERS", "none @DEFINERS"},
      {"", "", "none @END"},
  };
  expect_clauses(security, cases);
}

}  // namespace
}  // namespace varilex::testing
