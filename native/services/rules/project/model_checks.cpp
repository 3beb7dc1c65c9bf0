/*
 * Fixes which checks run on one model and in what order, as a compile-time table that ties a rule
 * code to the facts it depends on and a function pointer. A row with a code fills `run`, which
 * takes the catalogue entry. The two rows without a code leave `run` null and fill `run_group`,
 * and those checks find their codes in the selection themselves. A caller has to tell the two
 * kinds apart before calling, so a new row must set the pointer that matches its code column.
 */
#include "native/services/rules/project/model_checks.h"

#include <array>

#include "native/services/rules/project/contracts.h"
#include "native/services/rules/project/declarations.h"
#include "native/services/rules/project/dependencies.h"
#include "native/services/rules/project/graph.h"
#include "native/services/rules/project/naming.h"
#include "native/services/rules/project/sql_test_fixtures.h"
#include "native/services/rules/project/test_minimums.h"

namespace vantrel::rules {

namespace {

// The table needs the ModelCheck signature, but the contract check takes the model alone; this
// adapter passes on `context.model` and drops the rest.
void check_contract_types_declared_row(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                                       std::vector<Fault>& findings) {
  check_contract_types_declared(context.model, entry, findings);
}

// Findings of one model appear in this order.
constexpr std::array kModelChecks = {
    ModelCheckRow{"VNTRMODEL101", "dependencies", kFactQuery, check_import_ctes},
    ModelCheckRow{"VNTRMODEL103", "naming", kFactName | kFactHeader, check_view_marker},
    ModelCheckRow{"VNTRMODEL104", "graph", kFactHeader, check_explicit_model_schema},
    ModelCheckRow{"VNTRGRAPH102", "graph", kFactQuery, check_raw_qualified_tables},
    ModelCheckRow{"VNTRPROJECT101", "naming", kFactName | kFactConfig, check_model_name},
    ModelCheckRow{"VNTRPROJECT102", "naming", kFactName | kFactPath, check_model_layer_folder},
    ModelCheckRow{"VNTRPROJECT103", "contracts", kFactName | kFactReferences | kFactConfig, check_source_tokens},
    ModelCheckRow{"VNTRPROJECT104", "naming", kFactReferences, check_reference_names},
    ModelCheckRow{"VNTRPROJECT105", "graph", kFactName | kFactPath, check_layer_folder},
    ModelCheckRow{"VNTRPROJECT106", "graph", kFactName | kFactHeader, check_layer_schema},
    ModelCheckRow{"VNTRCONTRACT101", "contracts", kFactHeader, check_contract_enforced},
    ModelCheckRow{"VNTRCONTRACT106", "contracts", kFactHeader | kFactColumns, check_contract_types_declared_row},
    ModelCheckRow{"VNTRCONTRACT105", "contracts", kFactQuery | kFactHeader | kFactColumns, check_contract_outputs},
    ModelCheckRow{"", "contracts", kFactColumns | kFactConfig, nullptr, check_column_name_types},
    ModelCheckRow{"", "declarations", kFactQuery | kFactColumns, nullptr, check_comparison_declarations},
    ModelCheckRow{"VNTRTEST201", "tests", kFactQuery | kFactCounts | kFactConfig, check_audit_minimum},
    ModelCheckRow{"VNTRTEST202", "tests", kFactQuery | kFactCounts | kFactConfig, check_test_minimum},
};

}  // namespace

// The span views an array with static storage, so callers may keep it for the whole run.
std::span<const ModelCheckRow> model_check_table() { return kModelChecks; }

}  // namespace vantrel::rules
