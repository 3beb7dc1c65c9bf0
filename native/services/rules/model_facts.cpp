#include "native/services/rules/model_facts.h"

#include "sql/support/json/record.h"

namespace vantrel::rules {

const json::RecordDesc& Reference::json_record() {
  static const json::RecordDesc d("Reference", {
                                                   json::field<&Reference::ref_kind>("ref_kind"),
                                                   json::field<&Reference::ref_name>("ref_name"),
                                                   json::field<&Reference::ref_package>("ref_package"),
                                               });
  return d;
}

const json::RecordDesc& Column::json_record() {
  static const json::RecordDesc d("Column", {
                                                json::field<&Column::name>("name"),
                                                json::field<&Column::type>("type"),
                                                json::alias("data_type", "type"),
                                                json::field<&Column::nullable>("nullable"),
                                                json::field<&Column::audit_count>("audit_count"),
                                                json::field<&Column::type_proven>("type_proven"),
                                            });
  return d;
}

const json::RecordDesc& DynamicColumnFamily::json_record() {
  using R = DynamicColumnFamily;
  static const json::RecordDesc d("DynamicColumnFamily", {
                                                             json::field<&R::name>("name"),
                                                             json::field<&R::pivot_column>("pivot_column"),
                                                             json::field<&R::value_column>("value_column"),
                                                             json::field<&R::aggregate>("aggregate"),
                                                             json::field<&R::type>("type"),
                                                             json::alias("data_type", "type"),
                                                             json::field<&R::name_pattern>("name_pattern"),
                                                             json::field<&R::type_proven>("type_proven"),
                                                         });
  return d;
}

const json::RecordDesc& DeclarationMember::json_record() {
  static const json::RecordDesc d("DeclarationMember", {
                                                           json::field<&DeclarationMember::name>("name"),
                                                           json::field<&DeclarationMember::value>("value"),
                                                       });
  return d;
}

const json::RecordDesc& Declaration::json_record() {
  static const json::RecordDesc d("Declaration", {
                                                     json::field<&Declaration::name>("name"),
                                                     json::field<&Declaration::relative_path>("relative_path"),
                                                     json::field<&Declaration::members>("members"),
                                                     json::field<&Declaration::value>("value"),
                                                     json::field<&Declaration::value_type>("value_type"),
                                                     json::field<&Declaration::render_as>("render_as"),
                                                 });
  return d;
}

const json::RecordDesc& Model::json_record() {
  static const json::RecordDesc d(
      "Model", {
                   json::field<&Model::sql_analysis_disabled>("sql_analysis_disabled"),
                   json::field<&Model::name>("name"),
                   json::field<&Model::relative_path>("relative_path"),
                   json::field<&Model::query_sql>("query_sql"),
                   json::field<&Model::authored_sql>("authored_sql"),
                   json::field<&Model::config>("config"),
                   json::field<&Model::authored_config_keys>("authored_config_keys"),
                   json::field<&Model::logical_schema>("logical_schema"),
                   json::field<&Model::references>("references"),
                   json::field<&Model::columns>("columns"),
                   json::field<&Model::dynamic_columns>("dynamic_columns"),
                   json::field<&Model::dynamic_columns_proven>("dynamic_columns_proven"),
                   json::field<&Model::bare_dynamic_pivot>("bare_dynamic_pivot"),
                   json::field<&Model::enum_columns>("enum_columns"),
                   json::field<&Model::enum_declarations>("enum_declarations"),
                   json::field<&Model::constant_declarations>("constant_declarations"),
                   json::field<&Model::declared_audit_count>("declared_audit_count"),
                   json::field<&Model::targeting_test_count>("targeting_test_count"),
                   json::write_only<&Model::empty_input_only_test_count>("empty_input_only_test_count"),
               });
  return d;
}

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
