/*
 * Appends one test or scenario fact as JSON to the caller's string, through a short-lived writer
 * that leaves text already there in place.
 */
#include "native/services/rules/sql_test_facts.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

#include "native/services/rules/generated/sql_test_facts_json.inc"

void serialize_sql_test_fact(const SqlTestFact& fact, std::string& out) {
  json::Writer w(out);
  json::write_into(w, fact);
}

void serialize_sql_scenario_fact(const SqlScenarioFact& fact, std::string& out) {
  json::Writer w(out);
  json::write_into(w, fact);
}

}  // namespace vantrel::rules
