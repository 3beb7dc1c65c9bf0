#include "native/services/rules/fault.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

const json::RecordDesc& Fault::json_record() {
  static const json::RecordDesc d("Fault", {
                                               json::flag_written_when_set<&Fault::unevaluated>("unevaluated"),
                                               json::field<&Fault::code>("code", json::required),
                                               json::field<&Fault::path>("path", json::required),
                                               json::field<&Fault::line>("line", json::required),
                                               json::field<&Fault::column>("column", json::required),
                                               json::field<&Fault::message>("message", json::required),
                                               json::field<&Fault::remediation>("remediation", json::required),
                                           });
  return d;
}

const json::RecordDesc& CustomRule::json_record() {
  using R = CustomRule;
  static const json::RecordDesc d("CustomRule",
                                  {
                                      json::field<&R::code>("code", json::required),
                                      json::field<&R::family>("family", json::required),
                                      json::field<&R::slug>("slug", json::required),
                                      json::field<&R::message>("message", json::required),
                                      json::field<&R::remediation>("remediation", json::required),
                                      json::field<&R::enabled_by_default>("enabled_by_default"),
                                      json::field<&R::implementation_fingerprint>("implementation_fingerprint",
                                                                                  json::required),
                                      json::field<&R::source>("source"),
                                      json::field<&R::source_line>("source_line"),
                                      json::field<&R::source_column>("source_column"),
                                      json::field<&R::owner>("owner"),
                                      json::field<&R::project_wide>("project_wide"),
                                      json::field<&R::project_dependent>("project_dependent"),
                                      json::field<&R::fact_fingerprint>("fact_fingerprint"),
                                      json::field<&R::check_name>("check_name"),
                                      json::field<&R::test_case_count>("test_case_count"),
                                  });
  return d;
}

void serialize_fault(const Fault& fault, std::string& out) {
  json::Writer w(out);
  json::write_into(w, fault);
}

json::Value fault_to_value(const Fault& fault) { return json::to_value(fault); }

Result<Fault, std::string> deserialize_fault(std::string_view text) { return json::read_record<Fault>(text); }

Result<Fault, std::string> deserialize_fault_from_json_value(const json::Value& value) {
  json::ValueReader r;
  r.name_null_strings_unit_value();
  Fault f;
  if (!json::read_from_value(r, value, f)) return make_err(r.error_message());
  return f;
}

Result<std::vector<Fault>, std::string> deserialize_fault_sequence(const json::Value& value) {
  json::ValueReader r;
  r.name_null_strings_unit_value();
  std::vector<Fault> faults;
  if (!json::read_from_value(r, value, faults)) return make_err(r.error_message());
  return faults;
}

}  // namespace vantrel::rules
