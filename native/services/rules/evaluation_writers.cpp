#include "native/services/rules/evaluation_writers.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

const json::RecordDesc& EvaluateResponse::json_record() {
  using R = EvaluateResponse;
  static const json::RecordDesc d("EvaluateResponse",
                                  {
                                      json::field<&R::version>("version"),
                                      json::field<&R::faults>("faults"),
                                      json::field<&R::evaluated_models>("evaluated_models"),
                                      json::field<&R::cache_hits>("cache_hits"),
                                      json::field<&R::cache_misses>("cache_misses"),
                                      json::field<&R::ruleset_fingerprint>("ruleset_fingerprint"),
                                      json::field<&R::built_in_ms>("built_in_ms"),
                                      json::field<&R::custom_ms>("custom_ms"),
                                  });
  return d;
}

const json::RecordDesc& RuleGuidance::json_record() {
  using R = RuleGuidance;
  static const json::RecordDesc d("RuleGuidance", {
                                                      json::field<&R::good_example>("good_example"),
                                                      json::field<&R::anti_tautology>("anti_tautology"),
                                                      json::field<&R::mutation_check>("mutation_check"),
                                                  });
  return d;
}

const json::RecordDesc& RuleCatalogueEntry::json_record() {
  // `guidance` stands before `implementation_fingerprint` in the written form.
  using R = RuleCatalogueEntry;
  static const json::RecordDesc d("RuleCatalogueEntry",
                                  {
                                      json::field<&R::code>("code"),
                                      json::field<&R::family>("family"),
                                      json::field<&R::slug>("slug"),
                                      json::field<&R::message>("message"),
                                      json::field<&R::remediation>("remediation"),
                                      json::field<&R::guidance>("guidance"),
                                      json::field<&R::implementation_fingerprint>("implementation_fingerprint"),
                                      json::field<&R::enabled_by_default>("enabled_by_default"),
                                      json::field<&R::project_wide>("project_wide"),
                                      json::field<&R::custom>("custom"),
                                  });
  return d;
}

const json::RecordDesc& RuleCatalogue::json_record() {
  static const json::RecordDesc d("RuleCatalogue", {
                                                       json::field<&RuleCatalogue::version>("version"),
                                                       json::field<&RuleCatalogue::rules>("rules"),
                                                   });
  return d;
}

std::string serialize_evaluate_response(const EvaluateResponse& response) { return json::write_text(response); }

std::string serialize_rule_catalogue(const RuleCatalogue& catalogue) { return json::write_text(catalogue); }

void serialize_rule_catalogue_entry(const RuleCatalogueEntry& entry, std::string& out) {
  json::Writer w(out);
  json::write_into(w, entry);
}

}  // namespace vantrel::rules
