/*
 * Converts findings between Fault records, JSON text and parsed JSON values, all through the same
 * generated field mapping, so the text and value forms share one definition.
 */
#include "native/services/rules/fault.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

#include "native/services/rules/generated/fault_json.inc"

void serialize_fault(const Fault& fault, std::string& out) {
  json::Writer w(out);
  json::write_into(w, fault);
}

json::Value fault_to_value(const Fault& fault) { return json::to_value(fault); }

Result<Fault, std::string> deserialize_fault(std::string_view text) { return json::read_record<Fault>(text); }

// Sets the same reader option as deserialize_fault_sequence, so a null string is reported alike in
// both.
Result<Fault, std::string> deserialize_fault_from_json_value(const json::Value& value) {
  json::ValueReader r;
  r.name_null_strings_unit_value();
  Fault f;
  if (!json::read_from_value(r, value, f)) return make_err(r.error_message());
  return f;
}

// Either the whole array is read or only the reader's message comes back; a partial list is never
// returned.
Result<std::vector<Fault>, std::string> deserialize_fault_sequence(const json::Value& value) {
  json::ValueReader r;
  r.name_null_strings_unit_value();
  std::vector<Fault> faults;
  if (!json::read_from_value(r, value, faults)) return make_err(r.error_message());
  return faults;
}

}  // namespace vantrel::rules
