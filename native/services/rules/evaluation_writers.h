// The written answers of the rules engine: the evaluation response and the
// rule catalogue. Their bytes are hashed into fingerprints, so the key order
// and the compact form are fixed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/services/rules/generated/evaluation_writers.h"
#include "native/services/rules/fault.h"
#include "sql/support/json/reader.h"

namespace vantrel::rules {

std::string serialize_evaluate_response(const EvaluateResponse& response);
std::string serialize_rule_catalogue(const RuleCatalogue& catalogue);
// Appends one entry; the fingerprints hash entries written alone.
void serialize_rule_catalogue_entry(const RuleCatalogueEntry& entry, std::string& out);

}  // namespace vantrel::rules
