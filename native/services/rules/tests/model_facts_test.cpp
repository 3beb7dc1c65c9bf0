// Model facts: reading with their defaults and texts, and the two written
// forms (compact text and value), which must agree byte for byte.
#include <gtest/gtest.h>

#include "native/services/rules/model_facts.h"
#include "native/services/rules/tests/read_cases.h"
#include "sql/support/json/record.h"
#include "sql/support/json/writer.h"

namespace vantrel::rules {
namespace {

using testing::check_read_cases;
using testing::reader;

// These are the keys a model reader accepts, quoted word for word in its unknown field message.
// `empty_input_only_test_count` is not among them although the writers emit it, and Refusals
// depends on that gap. The order is also the order of values in the array form, so a change here
// goes with a change to the positional case below.
const std::string kModelKeys =
    "one of `sql_analysis_disabled`, `name`, `relative_path`, `query_sql`, `authored_sql`, `config`, "
    "`authored_config_keys`, `logical_schema`, `references`, `columns`, `dynamic_columns`, "
    "`dynamic_columns_proven`, `bare_dynamic_pivot`, `enum_columns`, `enum_declarations`, "
    "`constant_declarations`, `declared_audit_count`, `targeting_test_count`";

TEST(Model, EmptyFormsGiveTheEmptyModel) {
  for (std::string_view text : {"{}", "[]"}) {
    auto m = json::read_record<Model>(text);
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(*m, Model{});
  }
  // A record can also be read from an array, where values fill the fields by position. A short
  // array is accepted, and the fields it does not reach, such as `relative_path`, keep their
  // defaults.
  auto m = json::read_record<Model>(R"([true,"orders"])");
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_TRUE(m->sql_analysis_disabled);
  EXPECT_EQ(m->name, "orders");
  EXPECT_TRUE(m->relative_path.empty());
}

// The key `b` is given twice in `config`, and the later 3 replaces the 1, which leaves two
// entries. Sorting applies to the top level alone: `a` moves to the front, but its nested object
// keeps `z` before `y` as written. A plain list such as `authored_config_keys` keeps its repeats.
TEST(Model, ConfigIsSortedAndKeepsTheLaterValue) {
  auto m = json::read_record<Model>(R"({"config":{"b":1,"a":{"z":1,"y":2},"b":3},
                                       "authored_config_keys":["x","x"],"logical_schema":null})");
  ASSERT_TRUE(m.ok()) << m.error();
  ASSERT_EQ(m->config.size(), 2u);
  EXPECT_EQ(m->config.begin()->first, "a");
  EXPECT_EQ(json::write(m->config.begin()->second), R"({"z":1,"y":2})");
  EXPECT_EQ(m->config.at("b"), json::Value(3));
  EXPECT_EQ(m->authored_config_keys, (std::vector<std::string>{"x", "x"}));
  EXPECT_FALSE(m->logical_schema.has_value());
}

// Each refused text holds a ‸ just past the token that is refused, while an accepted text has no
// mark and an empty message. The counts are tried on both sides of the u32 limit, so 4294967295
// passes and 4294967296 does not. In the array case 18 values match the 18 accepted keys, and the
// 19th counts as trailing characters. A null is refused for `config` and `columns`, although
// leaving them out is fine.
TEST(Model, Refusals) {
  check_read_cases(
      {
          {R"({"empty_input_only_test_count"‸:0})",
           "unknown field `empty_input_only_test_count`, expected " + kModelKeys},
          {R"({"name":"a","name"‸:"a"})", "duplicate field `name`"},
          {R"({"config":null‸})", "invalid type: null, expected a map"},
          {R"({"columns":null‸})", "invalid type: null, expected a sequence"},
          {R"({"declared_audit_count":4294967295})", ""},
          {R"({"declared_audit_count":4294967296‸})", "invalid value: integer `4294967296`, expected u32"},
          {R"({"declared_audit_count":-1‸})", "invalid value: integer `-1`, expected u32"},
          {R"({"targeting_test_count":1.5‸})", "invalid type: floating point `1.5`, expected u32"},
          {R"({"sql_analysis_disabled":"true"‸})", "invalid type: string \"true\", expected a boolean"},
          {R"(3‸)", "invalid type: integer `3`, expected struct Model"},
          {R"([false,"n","p","q","a",{},[],null,[],[],[],false,false,[],[],[],0,0,1‸])", "trailing characters"},
          {R"({"config":{"a":[}‸})", "expected value"},
      },
      reader<Model>());
}

// `data_type` is a second spelling of `type` and fills the same field, both in Column and in
// DynamicColumnFamily.
TEST(ModelFacts, NestedRecords) {
  auto c = json::read_record<Column>(R"({"data_type":"INT","nullable":true})");
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c->type, "INT");
  EXPECT_EQ(c->nullable, std::optional<bool>(true));
  EXPECT_EQ(*json::read_record<Column>("[]"), Column{});
  auto d = json::read_record<DynamicColumnFamily>(R"({"data_type":"DOUBLE","name_pattern":null})");
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(d->type, "DOUBLE");
  // Two values fill `ref_kind` and `ref_name`. The third, `ref_package`, is optional and stays
  // unset.
  auto ref = json::read_record<Reference>(R"(["ref","orders"])");
  ASSERT_TRUE(ref.ok()) << ref.error();
  EXPECT_EQ(ref->ref_kind, "ref");
  EXPECT_FALSE(ref->ref_package.has_value());
  auto member = json::read_record<DeclarationMember>(R"({"name":"a"})");
  ASSERT_TRUE(member.ok());
  // A member without a value holds a JSON null, whereas a declaration whose `value` is null holds
  // no value at all. The two are tested differently for that reason.
  EXPECT_TRUE(member->value.is_null());
  auto decl = json::read_record<Declaration>(R"({"value":null,"members":[{"name":"x","value":"1"}]})");
  ASSERT_TRUE(decl.ok()) << decl.error();
  EXPECT_FALSE(decl->value.has_value());
  EXPECT_EQ(decl->members[0].value, json::Value("1"));

  check_read_cases({{R"({"ref_package":null})", ""},
                    {R"({"ref_kind":null‸})", "invalid type: null, expected a string"},
                    {R"({"ref"‸:1})", "unknown field `ref`, expected one of `ref_kind`, `ref_name`, `ref_package`"}},
                   reader<Reference>());
  // Giving both spellings is a duplicate, and it is reported under `type` whichever name came
  // second. The message lists six names, but the array form has five places because the two
  // spellings share one, so the sixth value is already trailing.
  check_read_cases({{R"({"type":"a","data_type"‸:"b"})", "duplicate field `type`"},
                    {R"({"audit_count":4294967295})", ""},
                    {R"({"audit_count":2.0‸})", "invalid type: floating point `2.0`, expected u32"},
                    {R"({"audit_count":-1‸})", "invalid value: integer `-1`, expected u32"},
                    {R"({"kind"‸:1})", "unknown field `kind`, expected one of `name`, `data_type`, `type`, "
                                       "`nullable`, `audit_count`, `type_proven`"},
                    {R"(["c","INT",null,0,false,1‸])", "trailing characters"}},
                   reader<Column>());
  check_read_cases({{R"({"x"‸:1})", "unknown field `x`, expected one of `name`, `pivot_column`, `value_column`, "
                                    "`aggregate`, `data_type`, `type`, `name_pattern`, `type_proven`"},
                    {R"({"data_type":"a","type"‸:"b"})", "duplicate field `type`"}},
                   reader<DynamicColumnFamily>());
  // With just two accepted keys the message reads "expected `name` or `value`", without the "one
  // of" used for longer lists.
  check_read_cases({{R"({"kind"‸:1})", "unknown field `kind`, expected `name` or `value`"}},
                   reader<DeclarationMember>());
  // Six values fill a declaration, in the order in which the writer emits its fields, and the
  // seventh is refused.
  check_read_cases({{R"({"members":null‸})", "invalid type: null, expected a sequence"},
                    {R"(["n","p",[],null,null,null,1‸])", "trailing characters"},
                    {R"("decl"‸)", "invalid type: string \"decl\", expected struct Declaration"}},
                   reader<Declaration>());
}

// The input is written so that the output has to differ from it: `config` keys out of order,
// `1.50` with a spare zero, `data_type` in place of `type`, a member with no value, and many
// fields left out. Changing anything here means changing the expected text in the writer test too.
Model sample_model() {
  auto m = json::read_record<Model>(R"({
    "name":"orders","relative_path":"mart/orders.sql","query_sql":"select 1","authored_sql":"select 1",
    "config":{"b":{"z":1,"y":[1.50,-2]},"a":null},
    "references":[{"ref_kind":"ref","ref_name":"stg"}],
    "columns":[{"name":"id","data_type":"INT","audit_count":2}],
    "dynamic_columns":[{"name":"f","type":"T","name_pattern":"p_*","type_proven":true}],
    "enum_declarations":[{"name":"E","members":[{"name":"A","value":1},{"name":"B"}]}],
    "constant_declarations":[{"name":"C","value":null,"value_type":"int"}],
    "declared_audit_count":1})");
  EXPECT_TRUE(m.ok()) << m.error();
  return std::move(*m);
}

TEST(ModelWriters, CompactTextInDeclarationOrder) {
  Model m = sample_model();
  std::string out;
  serialize_model(m, out);
  // Fields left out of the sample are still written with their defaults, and unset optional ones
  // appear as null. The column's `data_type` comes out as `type`, `1.50` as `1.5`, and `config` is
  // sorted at its top level while `z` stays before `y` inside `b`.
  EXPECT_EQ(out,
            R"({"sql_analysis_disabled":false,"name":"orders","relative_path":"mart/orders.sql",)"
            R"("query_sql":"select 1","authored_sql":"select 1","config":{"a":null,"b":{"z":1,"y":[1.5,-2]}},)"
            R"("authored_config_keys":[],"logical_schema":null,)"
            R"("references":[{"ref_kind":"ref","ref_name":"stg","ref_package":null}],)"
            R"("columns":[{"name":"id","type":"INT","nullable":null,"audit_count":2,"type_proven":false}],)"
            R"("dynamic_columns":[{"name":"f","pivot_column":"","value_column":"","aggregate":"","type":"T",)"
            R"("name_pattern":"p_*","type_proven":true}],"dynamic_columns_proven":false,"bare_dynamic_pivot":false,)"
            R"("enum_columns":[],"enum_declarations":[{"name":"E","relative_path":"",)"
            R"("members":[{"name":"A","value":1},{"name":"B","value":null}],"value":null,"value_type":null,)"
            R"("render_as":null}],"constant_declarations":[{"name":"C","relative_path":"","members":[],)"
            R"("value":null,"value_type":"int","render_as":null}],"declared_audit_count":1,)"
            R"("targeting_test_count":0,"empty_input_only_test_count":0})");
  // The value form is the same object.
  EXPECT_EQ(json::write(model_to_value(m)), out);

  // A count other than zero shows that the last field is really taken from the model. Its key is
  // one the reader does not accept, which is why reading the written text back must fail.
  m.empty_input_only_test_count = 7;
  std::string again;
  serialize_model(m, again);
  EXPECT_TRUE(again.ends_with(R"("targeting_test_count":0,"empty_input_only_test_count":7})"));
  // A written model is not a request element.
  EXPECT_FALSE(json::read_record<Model>(again).ok());

  // An empty model exercises the defaults in both written forms. Empty lists must appear as `[]`
  // rather than be dropped.
  std::string empty;
  serialize_model(Model{}, empty);
  EXPECT_EQ(json::write(model_to_value(Model{})), empty);
  EXPECT_NE(empty.find(R"("references":[],"columns":[],"dynamic_columns":[])"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::rules
