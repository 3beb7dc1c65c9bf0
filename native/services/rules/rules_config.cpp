#include "native/services/rules/rules_config.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

const json::RecordDesc& RuleException::json_record() {
  static const json::RecordDesc d("RuleException", {
                                                       json::field<&RuleException::rule>("rule", json::required),
                                                       json::field<&RuleException::path>("path", json::required),
                                                       json::field<&RuleException::reason>("reason", json::required),
                                                   });
  return d;
}

const json::RecordDesc& GraphEdgeException::json_record() {
  using R = GraphEdgeException;
  static const json::RecordDesc d("GraphEdgeException", {
                                                            json::field<&R::consumer>("consumer", json::required),
                                                            json::field<&R::dependency>("dependency", json::required),
                                                            json::field<&R::reason>("reason", json::required),
                                                        });
  return d;
}

const json::RecordDesc& RuleIgnore::json_record() {
  static const json::RecordDesc d("RuleIgnore", {
                                                    json::field<&RuleIgnore::rules>("rules", json::required),
                                                    json::field<&RuleIgnore::paths>("paths"),
                                                    json::field<&RuleIgnore::reason>("reason", json::required),
                                                    json::field<&RuleIgnore::selectors>("selectors"),
                                                });
  return d;
}

const json::RecordDesc& SelectStarAllow::json_record() {
  static const json::RecordDesc d("SelectStarAllow", {
                                                         json::field<&SelectStarAllow::paths>("paths", json::required),
                                                         json::field<&SelectStarAllow::reason>("reason", json::required),
                                                     });
  return d;
}

const json::RecordDesc& ThresholdOverride::json_record() {
  using R = ThresholdOverride;
  static const json::RecordDesc d("ThresholdOverride", {
                                                           json::field<&R::paths>("paths", json::required),
                                                           json::field<&R::thresholds>("thresholds", json::required),
                                                           json::field<&R::reason>("reason", json::required),
                                                       });
  return d;
}

const json::RecordDesc& SqlTestRulesConfig::json_record() {
  static const json::RecordDesc d("SqlTestRulesConfig",
                                  {json::field<&SqlTestRulesConfig::pipeline_directory>("pipeline_directory")});
  return d;
}

const json::RecordDesc& LayoutConfig::json_record() {
  static const json::RecordDesc d("LayoutConfig", {
                                                      json::field<&LayoutConfig::levels>("levels"),
                                                      json::field<&LayoutConfig::domain_roots>("domain_roots"),
                                                  });
  return d;
}

const json::RecordDesc& CacheConfig::json_record() {
  static const json::RecordDesc d("CacheConfig", {json::field<&CacheConfig::enabled>("enabled")});
  return d;
}

const json::RecordDesc& RulesConfig::json_record() {
  using R = RulesConfig;
  static const json::RecordDesc d("RulesConfig",
                                  {
                                      json::field<&R::select>("select"),
                                      json::field<&R::ignore>("ignore"),
                                      json::field<&R::thresholds>("thresholds"),
                                      json::field<&R::threshold_overrides>("threshold_overrides"),
                                      json::field<&R::rule_options>("rule_options"),
                                      json::field<&R::rule_exceptions>("rule_exceptions"),
                                      json::field<&R::graph_edge_exceptions>("graph_edge_exceptions"),
                                      json::field<&R::rule_ignores>("rule_ignores"),
                                      json::field<&R::select_star_allow>("select_star_allow"),
                                      json::field<&R::domains>("domains"),
                                      json::field<&R::approved_source_tokens>("approved_source_tokens"),
                                      json::field<&R::retired_source_tokens>("retired_source_tokens"),
                                      json::field<&R::sql_tests>("sql_tests"),
                                      json::field<&R::layout>("layout"),
                                      json::field<&R::cache>("cache"),
                                  });
  return d;
}

RulesConfig default_rules_config() { return RulesConfig{}; }

LayoutConfig default_layout_config() { return LayoutConfig{}; }

void serialize_rules_config(const RulesConfig& config, std::string& out) {
  json::Writer w(out);
  json::write_into(w, config);
}

}  // namespace vantrel::rules
