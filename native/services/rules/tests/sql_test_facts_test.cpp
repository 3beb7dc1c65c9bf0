// SQL-test and scenario facts: required keys, fields without a default in
// the array form, the enumerations read by name, and the written form.
#include <gtest/gtest.h>

#include "native/services/rules/sql_test_facts.h"
#include "native/services/rules/tests/read_cases.h"
#include "sql/support/json/record.h"

namespace vantrel::rules {
namespace {

using testing::check_read_cases;
using testing::reader;

// The ten keys a test fact cannot do without, as a fragment without braces, so that cases can
// append further keys after a comma.
const std::string kTen =
    R"("source_path":"tests/unit/a.sql","ownership_root":"tests/unit","block_index":0,"name":"t","mode":"model",)"
    R"("expected_model_names":[],"assertion_names":[],"assertion_target_model_names":[],"target_model_names":[],)"
    R"("tested_resources":[])";
// The 22 keys the reader accepts, in field order. `empty_input_only` is not among them although
// the fact has such a field and the writer puts it out, so the expected messages must not list it.
const std::string kTestKeys =
    "one of `source_path`, `ownership_root`, `block_index`, `name`, `explicit_name`, `parent_name`, `case_name`, "
    "`case_index`, `case_fingerprint`, `parameter_schema`, `parameters`, `mode`, `expected_model_names`, "
    "`assertion_names`, `assertion_target_model_names`, `target_model_names`, `tested_resources`, "
    "`authored_ctes`, `expected_ctes`, `assertion_ctes`, `has_macro_mocks`, `has_model_query_overrides`";
const std::string kModes = "one of `model`, `macro`, `udf`, `table_fn`";

// Reads the least a fact may contain and pins down what the remaining fields hold then: empty
// optionals, empty lists and false flags.
TEST(SqlTestFact, OnlyTheRequiredKeys) {
  auto f = json::read_record<SqlTestFact>("{" + kTen + "}");
  ASSERT_TRUE(f.ok()) << f.error();
  EXPECT_FALSE(f->explicit_name || f->parent_name || f->case_name || f->case_index || f->case_fingerprint);
  EXPECT_TRUE(f->parameter_schema.empty() && f->parameters.empty() && f->authored_ctes.empty() &&
              f->expected_ctes.empty() && f->assertion_ctes.empty());
  EXPECT_FALSE(f->has_macro_mocks || f->has_model_query_overrides || f->empty_input_only);
  // For an optional field, `null` and an absent key must give the same fact. Comparing whole facts
  // also catches a change in a field that nobody thought to check.
  auto nulls = json::read_record<SqlTestFact>("{" + kTen + R"(,"explicit_name":null,"case_index":null})");
  ASSERT_TRUE(nulls.ok()) << nulls.error();
  EXPECT_EQ(*nulls, *f);
  // Keys in any order read the same fact.
  auto reordered = json::read_record<SqlTestFact>(
      R"({"tested_resources":[],"target_model_names":[],"assertion_target_model_names":[],"assertion_names":[],)"
      R"("expected_model_names":[],"mode":"model","name":"t","block_index":0,"ownership_root":"tests/unit",)"
      R"("source_path":"tests/unit/a.sql"})");
  ASSERT_TRUE(reordered.ok()) << reordered.error();
  EXPECT_EQ(*reordered, *f);
}

TEST(SqlTestFact, Refusals) {
  // An absent list is empty, but a list given as `null` is refused. A bad value is reported at
  // once, before missing keys are looked for. Array texts show which places have no default: 4
  // elements stop at the optional `explicit_name`, and 11 stop just before `mode`. With 17
  // elements, up to `tested_resources`, the text reads, so the last five of the 22 places may be
  // left off.
  check_read_cases(
      {
          {"{" + kTen + R"(,"parameters":null‸})", "invalid type: null, expected a sequence"},
          {R"({"block_index":-1‸})", "invalid value: integer `-1`, expected u64"},
          {R"({"block_index":2.5‸})", "invalid type: floating point `2.5`, expected u64"},
          {R"({"block_index":"3"‸})", "invalid type: string \"3\", expected u64"},
          {R"({"mode":"Model"‸})", "unknown variant `Model`, expected " + kModes},
          {R"({"mode":"function"‸})", "unknown variant `function`, expected " + kModes},
          {R"({"mode":"table_fn","empty_input_only"‸:true})", "unknown field `empty_input_only`, expected " + kTestKeys},
          {R"({"name":"a","name"‸:"a"})", "duplicate field `name`"},
          {R"({"ownership_root":"o","block_index":0,"name":"n"}‸)", "missing field `source_path`"},
          {R"(["s","o",0,"n"]‸)", "invalid length 4, expected struct SqlTestFact with 22 elements"},
          {R"(["s","o",0,"n",null,null,null,null,null,[],[]]‸)",
           "invalid length 11, expected struct SqlTestFact with 22 elements"},
          {R"(["s","o",0,"n",null,null,null,null,null,[],[],"udf",[],[],[],[],[]])", ""},
      },
      reader<SqlTestFact>());
  // `value` may be `null` but must be there, so a parameter whose value is null can be told from
  // one whose value was forgotten.
  check_read_cases({{R"({"name":"p","type":"INT"}‸)", "missing field `value`"},
                    {R"({"name":"p","type":"INT","value":null})", ""},
                    {R"(["p","INT"]‸)", "invalid length 2, expected struct SqlTestParameterValueFact with 3 elements"}},
                   reader<SqlTestParameterValueFact>());
  // The kinds of a tested resource are the test modes without `model`, so a word that is valid as
  // a mode is refused here. The first case also gives the kind as a one-key object.
  check_read_cases({{R"({"kind":{"macro":null},"name":"m"})", ""},
                    {R"({"kind":"model"‸,"name":"m"})", "unknown variant `model`, expected one of `macro`, `udf`, `table_fn`"},
                    {R"({"x"‸:1})", "unknown field `x`, expected `kind` or `name`"}},
                   reader<TestedResource>());
  // `nullable` has no default in a schema entry, so leaving it out is an error and not read as
  // false.
  check_read_cases({{R"({"name":"p","type":"INT"}‸)", "missing field `nullable`"}}, reader<SqlTestParameterFact>());
  // One element is too few: both the name and the SQL text have to be given.
  check_read_cases({{R"(["c"]‸)", "invalid length 1, expected struct SqlTestCteFact with 2 elements"}},
                   reader<SqlTestCteFact>());
}

// How an enumerated value is read, shown on the mode of a test.
TEST(EnumeratedValues, StringAndOneKeyObjectForms) {
  // The object holds nothing but the mode, so reading fails in each case, and the message tells
  // whether the mode itself was accepted.
  auto with_mode = [](const std::string& mode) { return R"({"mode":)" + mode + "}"; };
  // An empty `expected` means that the mode reads.
  struct Case {
    std::string mode;  // marked where reading stops when it fails
    std::string expected;
    SqlTestMode want = SqlTestMode::Model;
  };
  const Case cases[] = {
      {R"("model")", "", SqlTestMode::Model},
      {R"("\u006dodel")", "", SqlTestMode::Model},
      {R"({"model":null})", "", SqlTestMode::Model},
      {R"( { "table_fn" : null } )", "", SqlTestMode::TableFn},
      {R"(n‸ull)", "expected value"},
      {R"(1‸)", "expected value"},
      {R"(t‸rue)", "expected value"},
      {R"([‸])", "expected value"},
      {R"({}‸)", "expected value"},
      {R"({"macro":‸{}})", "invalid type: map, expected unit"},
      {R"({"macro":null,‸"udf":null})", "expected value"},
      {R"({"macro" n‸ull})", "expected `:`"},
      {R"({"macro":ni‸l})", "expected ident"},
  };
  for (const Case& c : cases) {
    // Still carries the mark. The reader gets the text without it, while the marked text goes to
    // `expected_failure` together with the bare message.
    std::string text = with_mode(c.mode);
    SCOPED_TRACE(text);
    // Everything else of the fact is missing: a mode that reads stops at the
    // closing brace with the first missing key.
    auto r = json::read_record<SqlTestFact>(testing::unmarked(text));
    ASSERT_FALSE(r.ok());
    if (c.expected.empty()) {
      // Only the beginning is compared here, so this check does not depend on what follows the
      // message. The refusals below compare the complete error text.
      EXPECT_TRUE(r.error().starts_with("missing field `source_path`")) << r.error();
    } else {
      EXPECT_EQ(r.error(), testing::expected_failure(text, c.expected));
    }
  }
  // A complete record, so that the value of an enumerated field can be checked after reading,
  // which the failing texts above cannot show.
  auto direct = json::read_record<TestedResource>(R"({"kind":"table_fn","name":"x"})");
  ASSERT_TRUE(direct.ok());
  EXPECT_EQ(direct->kind, TestedResourceKind::TableFn);
}

// Covers the one optional field of a scenario, `description`, and then the same kinds of refusal
// as for tests.
TEST(SqlScenarioFact, Reading) {
  // The seven required keys, again without braces, so that `description` can be added or left out.
  const std::string seven = R"("source_path":"s","ownership_root":"o","name":"n","expected_model_names":[],)"
                            R"("assertion_names":[],"assertion_target_model_names":[],"target_model_names":[])";
  auto without = json::read_record<SqlScenarioFact>("{" + seven + "}");
  auto with_null = json::read_record<SqlScenarioFact>("{" + seven + R"(,"description":null})");
  auto blank = json::read_record<SqlScenarioFact>("{" + seven + R"(,"description":""})");
  // All three must have been read before any is dereferenced below.
  ASSERT_TRUE(without.ok() && with_null.ok() && blank.ok());
  EXPECT_EQ(*without, *with_null);
  // An empty description is a value of its own and must not turn into an absent one.
  EXPECT_EQ(blank->description, std::optional<std::string>(""));
  // The array form has no default for `description`: three elements are refused, and so are seven,
  // while eight with a `null` in fourth place read. `block_index` is a key of tests, and a
  // scenario refuses it.
  check_read_cases(
      {
          {R"({"source_path":"s","ownership_root":"o","name":"n","expected_model_names":[],"assertion_names":[],)"
           R"("assertion_target_model_names":[]}‸)",
           "missing field `target_model_names`"},
          {R"({"target_model_names":null‸})", "invalid type: null, expected a sequence"},
          {R"({"block_index"‸:0})",
           "unknown field `block_index`, expected one of `source_path`, `ownership_root`, `name`, `description`, "
           "`expected_model_names`, `assertion_names`, `assertion_target_model_names`, `target_model_names`"},
          {R"(["s","o","n",null,[],[],[]]‸)", "invalid length 7, expected struct SqlScenarioFact with 8 elements"},
          {R"(["s","o","n"]‸)", "invalid length 3, expected struct SqlScenarioFact with 8 elements"},
          {R"(["s","o","n",null,[],[],[],[]])", ""},
      },
      reader<SqlScenarioFact>());
}

// Reads a fact and writes it again, so the text that comes out can be compared with the one that
// went in.
TEST(SqlTestFactWriters, CompactTextInDeclarationOrder) {
  // The input leaves out several optional keys and gives the tested resource as `name` before
  // `kind`, so the output shows what the writer fills in and which order it imposes.
  auto f = json::read_record<SqlTestFact>(
      R"({"source_path":"tests/unit/a.sql","ownership_root":"tests/unit","block_index":2,"name":"t",)"
      R"("case_index":0,"parameter_schema":[{"name":"p","type":"INT","nullable":true}],)"
      R"("parameters":[{"name":"p","type":"JSON","value":{"b":1,"a":null}},{"name":"q","type":"T","value":null}],)"
      R"("mode":"table_fn","expected_model_names":["m"],"assertion_names":[],"assertion_target_model_names":[],)"
      R"("target_model_names":["m","m"],"tested_resources":[{"name":"f","kind":"udf"}],)"
      R"("authored_ctes":[{"name":"c","sql":"select \"x\""}]})");
  ASSERT_TRUE(f.ok()) << f.error();
  std::string out;
  serialize_sql_test_fact(*f, out);
  // Absent optionals come out as `null`, empty lists and false flags are written too, and the
  // tested resource now has `kind` first. The parameter value keeps its own key order, `b` before
  // `a`, and the repeated `m` in `target_model_names` stays repeated.
  EXPECT_EQ(out,
            R"({"source_path":"tests/unit/a.sql","ownership_root":"tests/unit","block_index":2,"name":"t",)"
            R"("explicit_name":null,"parent_name":null,"case_name":null,"case_index":0,"case_fingerprint":null,)"
            R"("parameter_schema":[{"name":"p","type":"INT","nullable":true}],)"
            R"("parameters":[{"name":"p","type":"JSON","value":{"b":1,"a":null}},{"name":"q","type":"T","value":null}],)"
            R"("mode":"table_fn","expected_model_names":["m"],"assertion_names":[],"assertion_target_model_names":[],)"
            R"("target_model_names":["m","m"],"tested_resources":[{"kind":"udf","name":"f"}],)"
            R"("authored_ctes":[{"name":"c","sql":"select \"x\""}],"expected_ctes":[],"assertion_ctes":[],)"
            R"("has_macro_mocks":false,"has_model_query_overrides":false,"empty_input_only":false})");
  // Set directly, because the reader refuses this key. It is the last one written, so the end of
  // the text is enough to check.
  f->empty_input_only = true;
  // Emptied so that the next check sees the second text alone.
  out.clear();
  serialize_sql_test_fact(*f, out);
  EXPECT_TRUE(out.ends_with(R"("empty_input_only":true})"));

  // Built without the reader, so `ownership_root` was never set. It is written as an empty string,
  // while the unset optional `description` becomes `null`.
  SqlScenarioFact s;
  s.source_path = "tests/scenarios/a.sql";
  s.name = "n";
  std::string sc;
  serialize_sql_scenario_fact(s, sc);
  EXPECT_EQ(sc, R"({"source_path":"tests/scenarios/a.sql","ownership_root":"","name":"n","description":null,)"
                R"("expected_model_names":[],"assertion_names":[],"assertion_target_model_names":[],)"
                R"("target_model_names":[]})");
}

}  // namespace
}  // namespace vantrel::rules
