// The REFRESH clause of a materialized view.
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/ddl_fixture.h"

#include "sql/ast/generated/records_table_properties.h"

namespace varilex::testing {
namespace {

ParseResult<ast::RefreshTriggerProperty> refresh(Parser& p) { return parse_refresh_trigger(p); }

TEST(RefreshTrigger, MethodKindEveryStarts) {
  const ClauseCase cases[] = {
      // Only a schedule reads EVERY and STARTS.
      {"starrocks", "complete ON manual EVERY 1 HOUR", R"({"method":"COMPLETE","kind":"MANUAL"} @EVERY)"},
      {"starrocks", "auto ON schedule EVERY 1 hour STARTS '2024-01-01 00:00:00'",
       R"({"method":"AUTO","kind":"SCHEDULE","every":{"literal":{"literal_type":"number","value":"1"}},"unit":"HOUR",)"
       R"("starts":{"literal":{"literal_type":"string","value":"2024-01-01 00:00:00"}}} @END)"},
      {"starrocks", "async ON schedule STARTS '2024-01-01'",
       R"({"method":"ASYNC","kind":"SCHEDULE","starts":{"literal":{"literal_type":"string","value":"2024-01-01"}}} @END)"},
      // EVERY without a number is the caller's to refuse, not dropped.
      {"starrocks", "async ON schedule EVERY INTERVAL 1 DAY", R"({"method":"ASYNC","kind":"SCHEDULE"} @EVERY)"},
      {"starrocks", "COMPLETE manual", "ERR 1:16 [9,15) Expected On, got Var ('manual') near [COMPLETE manual]"},
      {"starrocks", "auto ON schedule STARTS 5", "ERR 1:26 [24,25) Expected string, got Number"},
  };
  expect_clauses(refresh, cases);
}

}  // namespace
}  // namespace varilex::testing
