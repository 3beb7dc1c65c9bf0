/*
 * Turns evaluation responses, the rule catalogue and single catalogue entries into JSON text
 * through the generated field mappings; a single entry is appended to the caller's string instead
 * of being returned.
 */
#include "native/services/rules/evaluation_writers.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

#include "native/services/rules/generated/evaluation_writers_json.inc"

std::string serialize_evaluate_response(const EvaluateResponse& response) { return json::write_text(response); }

std::string serialize_rule_catalogue(const RuleCatalogue& catalogue) { return json::write_text(catalogue); }

void serialize_rule_catalogue_entry(const RuleCatalogueEntry& entry, std::string& out) {
  json::Writer w(out);
  json::write_into(w, entry);
}

}  // namespace vantrel::rules
