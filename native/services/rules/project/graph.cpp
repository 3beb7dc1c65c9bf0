/*
 * Derives a model's layer from its parsed name and compares it with the folder the model is stored
 * in, the schema it resolves to and the layers of the models it references. Small string tables
 * turn a layer word into a rank, a folder and a schema, and the layer checks read them. The edge
 * rule takes the whole request, because an exception can be called stale only after the last
 * model; the other checks take one model through its context. A model whose name does not parse is
 * passed over by the layer checks.
 */
#include "native/services/rules/project/graph.h"

#include <set>
#include <utility>

#include "native/services/rules/project/dependencies.h"
#include "native/services/rules/project/naming.h"
#include "native/services/rules/project/scopes.h"
#include "native/services/rules/project/texts.h"
#include "sql/ast/records.h"
#include "sql/support/ascii.h"
#include "sql/support/json/value.h"

namespace vantrel::rules {

Fault make_model_finding(const Model& model, const RuleCatalogueEntry& entry, std::string message,
                         std::optional<std::string> remediation) {
  Fault f = make_finding(model, entry);
  f.message = std::move(message);
  // make_finding has already filled the finding from the entry, so leaving the remediation out
  // keeps what it set.
  if (remediation) f.remediation = std::move(*remediation);
  return f;
}

std::optional<int> internal_layer_rank(std::string_view layer) {
  if (layer == "stg" || layer == "stg_v") return 0;
  if (layer == "int_clean") return 1;
  // The two words share a rank, so int_v and int_enriched models may read each other without a
  // finding.
  if (layer == "int_enriched" || layer == "int_v") return 2;
  return std::nullopt;
}

std::string_view canonical_layer_folder(std::string_view layer) {
  if (layer == "stg" || layer == "stg_v") return "staging";
  if (layer == "int_clean") return "intermediate/clean";
  if (layer == "int_enriched" || layer == "int_v") return "intermediate/enriched";
  // Every other word falls through to mart, unknown ones included.
  return "mart";
}

std::string_view required_layer_schema(std::string_view layer) {
  if (layer == "stg" || layer == "stg_v") return "staging";
  // This tests that a rank exists, not its value. The staging words, whose rank is 0, have already
  // returned, so only the int_ words get here.
  if (internal_layer_rank(layer)) return "intermediate";
  return "mart";
}

void evaluate_graph_edge_rule(const EvaluateRequest& request, const RuleCatalogueEntry& entry,
                              std::vector<Fault>& findings) {
  // Both sets hold (consumer, dependency) name pairs. An exception is marked used only when it
  // suppresses a finding, and the difference between the sets is reported at the end.
  std::set<std::pair<std::string, std::string>> exceptions, used;
  for (const GraphEdgeException& e : request.config.graph_edge_exceptions) exceptions.emplace(e.consumer, e.dependency);
  for (const Model& model : request.models) {
    std::optional<ModelName> consumer = parse_model_name(model.name);
    if (!consumer) continue;
    std::optional<int> consumer_rank = internal_layer_rank(consumer->layer);
    // A consumer without an internal rank, such as a mart, may read from any layer.
    if (!consumer_rank) continue;
    for (const Reference& r : model.references) {
      if (r.ref_kind != "ref") continue;
      std::optional<ModelName> dependency = parse_model_name(r.ref_name);
      if (!dependency) continue;
      std::optional<int> dependency_rank = internal_layer_rank(dependency->layer);
      // Only a strictly higher dependency rank is a fault. An int_clean model (1) reading an
      // int_enriched one (2) is reported; reading stg (0) or another int_clean (1) is not.
      if (!dependency_rank || *dependency_rank <= *consumer_rank) continue;
      auto edge = std::make_pair(model.name, r.ref_name);
      // The lookup comes after the rank test, so an exception for an edge that is allowed anyway
      // never counts as used.
      if (exceptions.contains(edge)) {
        used.insert(std::move(edge));
        continue;
      }
      push_finding(findings,
                   make_model_finding(model, entry,
                                      "internal " + consumer->layer + " model " + model.name + " depends on later internal " +
                                          dependency->layer + " model " + r.ref_name,
                                      "Keep the consumer in its semantic layer. Move the required logic into the same "
                                      "or an earlier internal layer, or expose it through an approved published mart "
                                      "interface. For temporary debt, configure this exact consumer/dependency edge "
                                      "with a reason; do not rename or move the consumer merely to satisfy this rule."));
    }
  }
  // An exception is stale when no model has that reference any more, and also when the reference
  // exists but no longer breaks the rank order. The finding points at the project config file, not
  // at a model.
  for (const auto& edge : exceptions) {
    if (used.contains(edge)) continue;
    push_finding(findings, make_path_finding(entry, kProjectConfigFile,
                                             "graph edge exception is stale: " + edge.first + " -> " + edge.second,
                                             "Remove the stale graph_edge_exceptions entry."));
  }
}

void check_explicit_model_schema(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                                 std::vector<Fault>& findings) {
  const Model& model = context.model;
  bool authored = false;
  // The authored keys decide, not the config map: a schema value found only in the map does not
  // trigger the finding.
  for (const std::string& key : model.authored_config_keys) authored = authored || key == "schema";
  if (!authored) return;
  // Placeholder for the message when the config holds no schema entry or one that is not a string.
  std::string schema = "<resolved>";
  if (auto it = model.config.find("schema"); it != model.config.end() && it->second.is_string())
    schema = it->second.as_string();
  push_finding(findings, make_model_finding(model, entry,
                                            "model declares schema " + schema +
                                                " explicitly; model schemas must come from path defaults"));
}

void check_layer_folder(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                        std::vector<Fault>& findings) {
  const Model& model = context.model;
  std::optional<ModelName> name = parse_model_name(model.name);
  if (!name) return;
  std::string_view expected = canonical_layer_folder(name->layer);
  std::vector<std::string_view> dirs;
  std::string_view path = model.relative_path;
  // Each slash closes one directory, so the text after the last slash, the file name, is never
  // added. For models/sales/staging/x.sql the result is models, sales, staging. The pieces are
  // views into the model's path.
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/')) {
    dirs.push_back(path.substr(0, slash));
    path.remove_prefix(slash + 1);
  }
  std::string actual;
  // The first directory is the models root and never a layer folder.
  for (std::size_t i = 1; dirs.size() >= 2 && i < dirs.size(); ++i) {
    // The outermost layer folder wins: the search stops at the first match, and deeper directories
    // with layer names are not looked at.
    if (dirs[i] == "mart" || dirs[i] == "staging") {
      actual = dirs[i];
      break;
    }
    // The search ends here even without a clean or enriched directory directly below. Then actual
    // stays empty, so models/intermediate/sales/clean/x.sql counts as having no canonical layer
    // folder.
    if (dirs[i] == "intermediate") {
      if (i + 1 < dirs.size() && (dirs[i + 1] == "enriched" || dirs[i + 1] == "clean"))
        actual = "intermediate/" + std::string(dirs[i + 1]);
      break;
    }
  }
  if (actual == expected) return;
  // Filled in only after the comparison, since this text is for the message and is not a folder.
  if (actual.empty()) actual = "no canonical layer folder";
  push_finding(findings, make_model_finding(model, entry,
                                            "model " + model.name + " declares layer " + name->layer +
                                                " but is stored under " + actual + "; expected canonical folder " +
                                                std::string(expected)));
}

void check_layer_schema(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                        std::vector<Fault>& findings) {
  const Model& model = context.model;
  std::optional<ModelName> name = parse_model_name(model.name);
  // Without a resolved logical schema there is nothing to compare, so the model is skipped.
  if (!name || !model.logical_schema) return;
  std::string_view required = required_layer_schema(name->layer);
  // Letter case is ignored, so STAGING satisfies staging.
  if (ascii::iequals(*model.logical_schema, required)) return;
  push_finding(findings, make_model_finding(model, entry,
                                            "model " + model.name + " resolves to schema " + *model.logical_schema +
                                                ", but layer " + name->layer + " requires schema " +
                                                std::string(required)));
}

void check_raw_qualified_tables(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                                std::vector<Fault>& findings) {
  namespace ast = varilex::ast;
  auto test = [&](const varilex::Expression& item) {
    const auto* table = item.get_if<ast::TableRef>();
    // Skips items that are not plain table references, and tables written with a bare name. Either
    // a schema or a catalog is enough to make a table qualified.
    if (!table || (!table->schema && !table->catalog)) return;
    // The finding is placed at the leftmost qualifier: the catalog if there is one, otherwise the
    // schema, which the test above guarantees is set.
    const ast::Identifier& first = table->catalog ? *table->catalog : *table->schema;
    Fault f = make_finding(context.model, entry, name_start(first));
    f.message = "raw qualified table " + json::quoted_text(object_name_text(*table)) + " bypasses the Vantrel graph";
    push_finding(findings, std::move(f));
  };
  // Each scope's own FROM and JOIN items are tested here; tables in nested queries are found only
  // as far as the scope tree includes those queries.
  for (const varilex::Expression* scope : collect_scope_tree(context.query)) {
    const auto* select = scope->get_if<ast::Select>();
    if (!select) continue;
    // A SELECT may have no FROM clause, as in SELECT 1.
    if (select->from)
      for (const varilex::Expression& item : select->from->expressions) test(item);
    for (const ast::Join& join : select->joins) test(join.this_);
  }
}

}  // namespace vantrel::rules
