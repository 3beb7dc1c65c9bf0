#include "native/services/rules/sql_test_facts.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

const json::EnumDesc& json_enum(SqlTestMode) {
  static const json::EnumDesc d("SqlTestMode", {"model", "macro", "udf", "table_fn"});
  return d;
}

const json::EnumDesc& json_enum(TestedResourceKind) {
  static const json::EnumDesc d("TestedResourceKind", {"macro", "udf", "table_fn"});
  return d;
}

const json::RecordDesc& TestedResource::json_record() {
  static const json::RecordDesc d("TestedResource", {
                                                        json::field<&TestedResource::kind>("kind", json::required),
                                                        json::field<&TestedResource::name>("name", json::required),
                                                    });
  return d;
}

const json::RecordDesc& SqlTestParameterFact::json_record() {
  using R = SqlTestParameterFact;
  static const json::RecordDesc d("SqlTestParameterFact", {
                                                              json::field<&R::name>("name", json::required),
                                                              json::field<&R::type>("type", json::required),
                                                              json::field<&R::nullable>("nullable", json::required),
                                                          });
  return d;
}

const json::RecordDesc& SqlTestParameterValueFact::json_record() {
  using R = SqlTestParameterValueFact;
  static const json::RecordDesc d("SqlTestParameterValueFact", {
                                                                   json::field<&R::name>("name", json::required),
                                                                   json::field<&R::type>("type", json::required),
                                                                   json::field<&R::value>("value", json::required),
                                                               });
  return d;
}

const json::RecordDesc& SqlTestCteFact::json_record() {
  static const json::RecordDesc d("SqlTestCteFact", {
                                                        json::field<&SqlTestCteFact::name>("name", json::required),
                                                        json::field<&SqlTestCteFact::sql>("sql", json::required),
                                                    });
  return d;
}

const json::RecordDesc& SqlTestFact::json_record() {
  using R = SqlTestFact;
  static const json::RecordDesc d(
      "SqlTestFact",
      {
          json::field<&R::source_path>("source_path", json::required),
          json::field<&R::ownership_root>("ownership_root", json::required),
          json::field<&R::block_index>("block_index", json::required),
          json::field<&R::name>("name", json::required),
          // No default of its own: absent from an object means none, but
          // the array form must spell it.
          json::field<&R::explicit_name>("explicit_name", json::required_in_array),
          json::field<&R::parent_name>("parent_name"),
          json::field<&R::case_name>("case_name"),
          json::field<&R::case_index>("case_index"),
          json::field<&R::case_fingerprint>("case_fingerprint"),
          json::field<&R::parameter_schema>("parameter_schema"),
          json::field<&R::parameters>("parameters"),
          json::field<&R::mode>("mode", json::required),
          json::field<&R::expected_model_names>("expected_model_names", json::required),
          json::field<&R::assertion_names>("assertion_names", json::required),
          json::field<&R::assertion_target_model_names>("assertion_target_model_names", json::required),
          json::field<&R::target_model_names>("target_model_names", json::required),
          json::field<&R::tested_resources>("tested_resources", json::required),
          json::field<&R::authored_ctes>("authored_ctes"),
          json::field<&R::expected_ctes>("expected_ctes"),
          json::field<&R::assertion_ctes>("assertion_ctes"),
          json::field<&R::has_macro_mocks>("has_macro_mocks"),
          json::field<&R::has_model_query_overrides>("has_model_query_overrides"),
          json::write_only<&R::empty_input_only>("empty_input_only"),
      });
  return d;
}

const json::RecordDesc& SqlScenarioFact::json_record() {
  using R = SqlScenarioFact;
  static const json::RecordDesc d(
      "SqlScenarioFact",
      {
          json::field<&R::source_path>("source_path", json::required),
          json::field<&R::ownership_root>("ownership_root", json::required),
          json::field<&R::name>("name", json::required),
          json::field<&R::description>("description", json::required_in_array),
          json::field<&R::expected_model_names>("expected_model_names", json::required),
          json::field<&R::assertion_names>("assertion_names", json::required),
          json::field<&R::assertion_target_model_names>("assertion_target_model_names", json::required),
          json::field<&R::target_model_names>("target_model_names", json::required),
      });
  return d;
}

void serialize_sql_test_fact(const SqlTestFact& fact, std::string& out) {
  json::Writer w(out);
  json::write_into(w, fact);
}

void serialize_sql_scenario_fact(const SqlScenarioFact& fact, std::string& out) {
  json::Writer w(out);
  json::write_into(w, fact);
}

}  // namespace vantrel::rules
