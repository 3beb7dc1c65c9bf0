// GRANT/REVOKE privilege and grantee lists and SET QUERY_BAND values.
#include <gtest/gtest.h>

#include "sql/parser/admin/admin.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/primary/tests/primary_fixture.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex::testing {
namespace {

// Records that are not expressions are shown through a small node of their
// own shape so that the case tables can compare JSON.
ParseResult<std::optional<Expression>> privileges(Parser& p) {
  // A parse error is returned from here, so a case can expect its text. The reader stops in front
  // of ON, which the expected strings show as REST ON.
  VANTREL_ASSIGN_OR_RETURN(auto list, parse_on_name_list(p));
  std::vector<Expression> items;
  for (auto& priv : list) {
    std::vector<Expression> columns;
    // Column names keep their spelling, so (a, B) gives a and B, while the privilege name itself
    // comes out in upper case.
    for (auto& c : priv.columns) columns.push_back(Expression::make(ExpressionKind::Var, ast::Var{c}));
    ast::Function f;
    f.name = priv.name;
    // With no columns the args field is not printed, so UPDATE () looks the same as a bare UPDATE.
    f.args = std::move(columns);
    items.push_back(Expression::make(ExpressionKind::Function, std::move(f)));
  }
  // The optional is always filled: an empty list still gives a tuple, shown as {"tuple":{}}.
  return std::optional<Expression>{Expression::make(ExpressionKind::Tuple, ast::Tuple{std::move(items)})};
}

ParseResult<std::optional<Expression>> grantees(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(auto list, parse_name_list(p));
  std::vector<Expression> items;
  for (auto& g : list) {
    // The flags are folded into the name's text so that one var shows both: GROUP staff for a
    // group, plain bob when no flag is set. If several were set, role would win over group, and
    // group over share.
    std::string flag = g.is_role ? "ROLE " : g.is_group ? "GROUP " : g.is_share ? "SHARE " : "";
    items.push_back(Expression::make(ExpressionKind::Var, ast::Var{flag + g.name.name}));
  }
  return std::optional<Expression>{Expression::make(ExpressionKind::Tuple, ast::Tuple{std::move(items)})};
}

// A trailing comma, as in SELECT, ON t, simply ends the list. In the error case, [10,12) is the
// zero-based span of ON with its end excluded, and 1:13 is the one-based column just after it.
const Case kPrivileges[] = {
    {R"x(select, insert ON t)x", "", R"x({"tuple":{"expressions":[{"function":{"name":"SELECT"}},{"function":{"name":"INSERT"}}]}} REST ON)x"},
    {R"x(ALL PRIVILEGES ON t)x", "", R"x({"tuple":{"expressions":[{"function":{"name":"ALL PRIVILEGES"}}]}} REST ON)x"},
    {R"x(SELECT (a, B) ON t)x", "", R"x({"tuple":{"expressions":[{"function":{"name":"SELECT","args":[{"var":{"this":"a"}},{"var":{"this":"B"}}]}}]}} REST ON)x"},
    {R"x(UPDATE () ON t)x", "", R"x({"tuple":{"expressions":[{"function":{"name":"UPDATE"}}]}} REST ON)x"},
    {R"x(ON t)x", "", R"x({"tuple":{}} REST ON)x"},
    {R"x(SELECT, ON t)x", "", R"x({"tuple":{"expressions":[{"function":{"name":"SELECT"}}]}} REST ON)x"},
    {R"x(SELECT (a ON t)x", "", R"x(ERR 1:13 [10,12) Expected RParen, got On ('ON') near [SELECT (a ON t])x"},
};

TEST(StatementReaders, Privileges) {
  run_reader_cases(std::begin(kPrivileges), std::end(kPrivileges), privileges);
}

// Unquoted role is taken as the keyword and then lacks its name, so the error points at the last
// token, [0,4). In quotes the same word is an ordinary grantee and gets no prefix.
const Case kGrantees[] = {
    {R"x(ROLE analyst, GROUP staff, SHARE s1, bob)x", "snowflake", R"x({"tuple":{"expressions":[{"var":{"this":"ROLE analyst"}},{"var":{"this":"GROUP staff"}},{"var":{"this":"SHARE s1"}},{"var":{"this":"bob"}}]}})x"},
    {R"x(role)x", "snowflake", R"x(ERR 1:5 [0,4) Expected identifier, got end of input)x"},
    {R"x("role")x", "snowflake", R"x({"tuple":{"expressions":[{"var":{"this":"role"}}]}})x"},
};

TEST(StatementReaders, Grantees) {
  run_reader_cases(std::begin(kGrantees), std::end(kGrantees), grantees);
}

// Input starts at the equals sign, since the reader under test expects the words before it to be
// consumed. FOR may be left out, the scope words are joined into one var, and without them the
// scope field is absent. UPDATE stands before the scope but is printed after it. NONE is matched
// in any case and stored in upper case.
const Case kQueryBand[] = {
    {R"x(= 'app=etl;' FOR SESSION)x", "teradata", R"x({"query_band":{"this":{"literal":{"literal_type":"string","value":"app=etl;"}},"scope":{"var":{"this":"SESSION"}}}})x"},
    {R"x(= NONE FOR TRANSACTION)x", "teradata", R"x({"query_band":{"this":{"var":{"this":"NONE"}},"scope":{"var":{"this":"TRANSACTION"}}}})x"},
    {R"x(= 'x' UPDATE FOR SESSION VOLATILE)x", "teradata", R"x({"query_band":{"this":{"literal":{"literal_type":"string","value":"x"}},"scope":{"var":{"this":"SESSION VOLATILE"}},"update":{"boolean":{"value":true}}}})x"},
    {R"x(= 'x' SESSION)x", "teradata", R"x({"query_band":{"this":{"literal":{"literal_type":"string","value":"x"}},"scope":{"var":{"this":"SESSION"}}}})x"},
    {R"x(= 'x' VOLATILE)x", "teradata", R"x({"query_band":{"this":{"literal":{"literal_type":"string","value":"x"}},"scope":{"var":{"this":"VOLATILE"}}}})x"},
    {R"x(= 'x')x", "teradata", R"x({"query_band":{"this":{"literal":{"literal_type":"string","value":"x"}}}})x"},
    {R"x(= none for session)x", "teradata", R"x({"query_band":{"this":{"var":{"this":"NONE"}},"scope":{"var":{"this":"SESSION"}}}})x"},
    {R"x(= :band)x", "teradata", R"x({"query_band":{"this":{"parameter":{"name":"band","style":"Colon"}}}})x"},
    {R"x('x')x", "teradata", R"x(ERR 1:4 [0,3) Expected Eq, got String ('x') near ['x'])x"},
};

TEST(StatementReaders, QueryBand) {
  // parse_query_band_value is wrapped by as_optional to fit the reader shape that privileges and
  // grantees have by their own signatures.
  run_reader_cases(std::begin(kQueryBand), std::end(kQueryBand), as_optional([](Parser& p) { return parse_query_band_value(p); }));
}
}  // namespace
}  // namespace varilex::testing
