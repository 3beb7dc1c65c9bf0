// Calls made while the process exits. A daemon thread of the interpreter may
// still be inside a call when exit() runs; whatever static object the call
// reads must still be there and the call must answer as it did before.
//
// The child process below answers each request once, then exits. A function
// in .fini_array runs after every exit handler (static destructors included)
// and asks again: a static object destroyed under it shows as a different
// answer, a crash, or (in the sanitizer build) a use after free.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/analysis/service.h"
#include "native/services/format/format.h"
#include "native/services/lint/batch.h"
#include "native/services/validation/service.h"

namespace vantrel {
namespace {

using Entry = Result<std::string, std::string> (*)(std::string_view);

struct Call {
  const char* name;
  Entry entry;
  std::string request;
  std::string first_answer;
};

// Set only in the child; the pointer is trivially destructible and what it
// points to is never freed, so exit leaves both alone.
std::vector<Call>* g_calls_after_exit = nullptr;

std::string answer(const Call& c) {
  auto r = c.entry(c.request);
  return r.ok() ? "ok " + r.value() : "error " + r.error();
}

[[gnu::destructor]] void ask_again_after_exit_handlers() {
  if (g_calls_after_exit == nullptr) return;
  bool same = true;
  for (const Call& c : *g_calls_after_exit) {
    if (answer(c) != c.first_answer) {
      std::string line = std::string(c.name) + " answers differently after the exit handlers\n";
      (void)!write(2, line.data(), line.size());
      same = false;
    }
  }
  if (!same) _exit(3);
}

constexpr std::string_view kSql =
    "WITH q AS (SELECT o.id, UPPER(o.status) AS status, SUM(o.amount) OVER (PARTITION BY o.customer "
    "ORDER BY o.id) AS running FROM shop.orders o JOIN shop.customers c ON o.customer = c.id) "
    "SELECT status, COALESCE(MAX(running), 0) AS top, DATE_TRUNC('month', CURRENT_DATE) AS m, "
    "missing_column FROM q GROUP BY status";

std::string schema_json() {
  return R"j({"tables":[{"name":"orders","schema":"shop","columns":[{"name":"id","type":"BIGINT"},)j"
         R"j({"name":"customer","type":"BIGINT"},{"name":"status","type":"VARCHAR"},)j"
         R"j({"name":"amount","type":"DECIMAL(12, 2)"}]},)j"
         R"j({"name":"customers","schema":"shop","columns":[{"name":"id","type":"BIGINT"}]}]})j";
}

std::vector<Call>* make_calls() {
  std::string sql(kSql);
  std::string one = R"j({"sql":")j" + sql + R"j(","dialect":"duckdb","schema":)j" + schema_json() + "}";
  std::string lint_items, format_items;
  for (const char* dialect : {"duckdb", "snowflake", "bigquery", "postgres"}) {
    std::string item = R"j({"version":1,"sql":")j" + sql + R"j(","dialect":")j" + dialect + R"j("})j";
    lint_items += (lint_items.empty() ? "" : ",") + item;
    format_items += (format_items.empty() ? "" : ",") + item;
  }
  auto* calls = new std::vector<Call>{
      {"validate_sql_with_schema_json", &validation::validate_sql_with_schema_json_impl, one, {}},
      {"validate_sql_with_schemas_json", &validation::validate_sql_with_schemas_json_impl,
       "[" + one + "," + one + "," + one + "]", {}},
      {"analyze_queries_json", &analysis::analyze_queries_json_impl,
       R"j({"workers":4,"requests":[)j" + one + "," + one + "," + one + "]}", {}},
      {"lint_sql_batch_json", &lint::lint_sql_batch_json_impl, "[" + lint_items + "]", {}},
      {"format_sql_batch_json", &format::format_sql_batch_json_impl, "[" + format_items + "]", {}},
  };
  return calls;
}

TEST(StaticLifetime, CallsAfterTheExitHandlersAnswerAsBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::vector<Call>* calls = make_calls();
        for (Call& c : *calls) {
          c.first_answer = answer(c);
          // A request the service refuses would make the comparison empty.
          if (c.first_answer.rfind("ok ", 0) != 0) {
            std::fprintf(stderr, "%s refused: %s\n", c.name, c.first_answer.c_str());
            _exit(4);
          }
        }
        g_calls_after_exit = calls;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vantrel
