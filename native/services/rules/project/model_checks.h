// The per-model rule checks and the one table that orders them: the driver
// walks the table, and a check runs only when its code is selected.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "native/services/rules/model_rules.h"

namespace varilex {
class Expression;
}

namespace vantrel::rules {

struct ModelDependencies;

// What one model run hands every check; built once after the parse.
struct ModelRuleContext {
  const Model& model;
  const RulesConfig& config;
  const varilex::Expression& query;
  std::string_view dialect;
  const SelectedRules& selected;
  const ModelDependencies& dependencies;
  const CompiledThresholdOverrides& overrides;
};

// The facts a check reads, so a reader of the table sees what changes its
// findings.
enum ModelFact : unsigned {
  kFactName = 1u << 0,
  kFactPath = 1u << 1,
  kFactHeader = 1u << 2,  // the model's header configuration
  kFactReferences = 1u << 3,
  kFactConfig = 1u << 4,  // the rules configuration
  kFactQuery = 1u << 5,   // the parsed SQL
  kFactCounts = 1u << 6,  // the declared audit and test counts
  kFactColumns = 1u << 7, // the declared contract columns and dynamic families
};

using ModelCheck = void (*)(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                            std::vector<Fault>& findings);

// A check over several codes that looks them up in context.selected itself.
using ModelGroupCheck = void (*)(const ModelRuleContext& context, std::vector<Fault>& findings);

// A check of one code runs only when that code is selected; a group check
// (empty code) always runs.
struct ModelCheckRow {
  std::string_view code;
  std::string_view family;
  unsigned facts;
  ModelCheck run;
  ModelGroupCheck run_group = nullptr;
};

// The checks in the order their findings appear.
std::span<const ModelCheckRow> model_check_table();

}  // namespace vantrel::rules
