/*
 * Thin wrappers over the JSON record layer: the serialize functions write through a Writer over
 * the caller's string, while model_to_value builds a separate value and needs no buffer.
 */
#include "native/services/rules/model_facts.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

#include "native/services/rules/generated/model_facts_json.inc"

void serialize_model(const Model& model, std::string& out) {
  json::Writer w(out);
  json::write_into(w, model);
}

json::Value model_to_value(const Model& model) { return json::to_value(model); }

void serialize_declaration(const Declaration& declaration, std::string& out) {
  json::Writer w(out);
  json::write_into(w, declaration);
}

}  // namespace vantrel::rules
