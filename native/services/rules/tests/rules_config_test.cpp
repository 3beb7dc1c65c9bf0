// The rules configuration: its JSON reading with sections and entries, its
// writer, the rule codes and selectors, and the ordered content checks.
#include <gtest/gtest.h>

#include "native/services/rules/rule_codes.h"
#include "native/services/rules/rules_config.h"
#include "native/services/rules/tests/read_cases.h"
#include "sql/support/json/record.h"

namespace vantrel::rules {
namespace {

using testing::check_read_cases;
using testing::reader;

// Follows the rules configuration from JSON text to a record, back to text, and through the
// content checks. Reading settles the shape: unknown or repeated fields, wrong types, number
// ranges and nesting depth. Validation then takes a record that has been read or built and reports
// the first broken rule. The tests are mostly tables, and the validation table feeds its overlays
// through the reader first, so an overlay has to be readable even when its content is invalid.
const std::string kConfigKeys =
    "one of `select`, `ignore`, `thresholds`, `threshold_overrides`, `rule_options`, `rule_exceptions`, "
    "`graph_edge_exceptions`, `rule_ignores`, `select_star_allow`, `domains`, `approved_source_tokens`, "
    "`retired_source_tokens`, `sql_tests`, `layout`, `cache`";
// The order is part of the expectation, since lists are compared element by element. The writer
// test spells out the same four levels in its texts, so a changed default has to be changed there
// too.
const std::vector<std::string> kDefaultLevels = {"staging", "intermediate/clean", "intermediate/enriched", "mart"};

TEST(RulesConfig, DefaultsFromEmptyForms) {
  // The empty array is the array form with no elements given. The configuration fills what is left
  // out with defaults, unlike a rule ignore, which refuses an empty array further down.
  for (std::string_view text : {"{}", "[]"}) {
    auto c = json::read_record<RulesConfig>(text);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(*c, default_rules_config());
  }
  RulesConfig d = default_rules_config();
  EXPECT_TRUE(d.select.empty() && d.thresholds.empty() && d.rule_options.empty() && d.retired_source_tokens.empty());
  EXPECT_EQ(d.sql_tests.pipeline_directory, "pipelines");
  EXPECT_EQ(d.layout.levels, kDefaultLevels);
  EXPECT_TRUE(d.layout.domain_roots.empty());
  // Enabled is the default when the whole cache section is absent. A section that is present but
  // empty means disabled, as the next test shows.
  EXPECT_TRUE(d.cache.enabled);
  EXPECT_EQ(default_layout_config().levels, kDefaultLevels);
}

TEST(RulesConfig, SectionsTakeTheirOwnDefaults) {
  struct Case {
    const char* text;
    bool cache_enabled;
    std::vector<std::string> levels;
    std::vector<std::string> roots;
  };
  // A section that is present brings its own defaults, which can differ from those of an absent
  // one. An empty cache section, as object or array, turns the cache off, while an empty layout
  // keeps the default levels. An explicit empty list of levels stays empty and is not replaced by
  // the defaults. In array form the layout takes levels first, then domain roots.
  const Case cases[] = {
      {R"({"cache":{}})", false, kDefaultLevels, {}},
      {R"({"cache":[]})", false, kDefaultLevels, {}},
      {R"({"cache":{"enabled":true}})", true, kDefaultLevels, {}},
      {R"({"layout":{}})", true, kDefaultLevels, {}},
      {R"({"layout":{"domain_roots":["d"]}})", true, kDefaultLevels, {"d"}},
      {R"({"layout":{"levels":[]}})", true, {}, {}},
      {R"({"layout":[["a"],["b"]]})", true, {"a"}, {"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = json::read_record<RulesConfig>(c.text);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->cache.enabled, c.cache_enabled);
    EXPECT_EQ(r->layout.levels, c.levels);
    EXPECT_EQ(r->layout.domain_roots, c.roots);
  }
  // The array form fills fields in declaration order: select, ignore, thresholds. The twelve
  // fields after these take their defaults, so the cache stays enabled here because its section is
  // absent, not empty.
  auto three = json::read_record<RulesConfig>(R"([["VNTR"],["VNTRSQL"],{"max_literal_length":5}])");
  ASSERT_TRUE(three.ok()) << three.error();
  EXPECT_EQ(three->select, std::vector<std::string>{"VNTR"});
  EXPECT_EQ(three->thresholds.at("max_literal_length"), 5u);
  EXPECT_TRUE(three->cache.enabled);
}

// The mark shows how far the reader got. A wrong scalar is reported after its value, an unknown or
// repeated field after its key and before the colon, and a wrong list before its bracket. Null
// never stands for a missing section or list, and field names are case sensitive.
TEST(RulesConfig, Refusals) {
  // The largest threshold that reads is 4294967295, and 10.0 is refused although it is a whole
  // number. The array form has room for 15 fields, so a sixteenth element is trailing characters.
  // Depth counts objects and arrays together: the option value sits inside 3 objects, so 124
  // brackets make 127 levels and read, while the 125th bracket makes 128 and fails there.
  check_read_cases(
      {
          {R"({"cache":null‸})", "invalid type: null, expected struct CacheConfig"},
          {R"({"layout":"x"‸})", "invalid type: string \"x\", expected struct LayoutConfig"},
          {R"({"sql_tests":{"pipeline"‸:""}})", "unknown field `pipeline`, expected `pipeline_directory`"},
          {R"({"layout":{"level"‸:[]}})", "unknown field `level`, expected `levels` or `domain_roots`"},
          {R"({"cache":{"on"‸:1}})", "unknown field `on`, expected `enabled`"},
          {R"({"select":[],"select"‸:[]})", "duplicate field `select`"},
          {R"({"Select"‸:[]})", "unknown field `Select`, expected " + kConfigKeys},
          {R"({"selectors"‸:[]})", "unknown field `selectors`, expected " + kConfigKeys},
          {R"({"thresholds":{"max_literal_length":4294967295}})", ""},
          {R"({"thresholds":{"max_literal_length":4294967296‸}})", "invalid value: integer `4294967296`, expected u32"},
          {R"({"thresholds":{"max_literal_length":-1‸}})", "invalid value: integer `-1`, expected u32"},
          {R"({"thresholds":{"max_literal_length":10.0‸}})", "invalid type: floating point `10.0`, expected u32"},
          {R"({"thresholds":‸[]})", "invalid type: sequence, expected a map"},
          {R"({"rule_options":{"VNTRSQL003":5‸}})", "invalid type: integer `5`, expected a map"},
          {R"({"retired_source_tokens":{"a":1‸}})", "invalid type: integer `1`, expected a string"},
          {R"({"domains":null‸})", "invalid type: null, expected a sequence"},
          {R"({"select":["a",1‸]})", "invalid type: integer `1`, expected a string"},
          {R"([[],[],{},[],{},[],[],[],[],[],[],{},{},{},{},[‸]])", "trailing characters"},
          {R"([[],[],{},[],{},[],[],[],[],[],[],{},{},{},{},]‸)", "trailing comma"},
          {R"(true‸)", "invalid type: boolean `true`, expected struct RulesConfig"},
          {R"({"rule_options":{"VNTRSQL003":{"v":)" + std::string(124, '[') + std::string(124, ']') + "}}}", ""},
          {R"({"rule_options":{"VNTRSQL003":{"v":)" + std::string(125, '[') + "‸" + std::string(125, ']') + "}}}",
           "recursion limit exceeded"},
      },
      reader<RulesConfig>());
  // Threshold names are map keys, not fields, so a repeated name is no error and the later value,
  // 2, wins. A repeated field such as select is refused in the table above.
  auto twice = json::read_record<RulesConfig>(R"({"thresholds":{"max_literal_length":1,"max_literal_length":2}})");
  ASSERT_TRUE(twice.ok());
  EXPECT_EQ(twice->thresholds.at("max_literal_length"), 2u);
}

TEST(RulesConfigEntries, JsonForms) {
  check_read_cases({{R"({"reason":"r","path":"p","rule":"VNTRSQL003"})", ""},
                    {R"({"rule":"VNTRSQL003","reason":"r"}‸)", "missing field `path`"},
                    {R"({"reason":"r"}‸)", "missing field `rule`"},
                    {R"({"rule":"a","path":"b","reason":"c","reason"‸:"d"})", "duplicate field `reason`"},
                    {R"({"\u0072eason":"r","rule":"a","path":"p"})", ""},
                    {R"("x"‸)", "invalid type: string \"x\", expected struct RuleException"}},
                   reader<RuleException>());
  // This record has three fields, so the fourth element is refused at its first character, without
  // being read as a string.
  check_read_cases({{R"(["a","b","c","‸d"])", "trailing characters"}}, reader<GraphEdgeException>());
  // Paths may be left out of the object but may not be null. In array form the last field,
  // selectors, may be missing: three elements read, two do not. The message still speaks of 4
  // elements, the full length.
  check_read_cases({{R"({"rules":["VNTR"],"reason":"r"})", ""},
                    {R"({"rules":[],"paths":null‸,"reason":"r"})", "invalid type: null, expected a sequence"},
                    {R"([["VNTR"],["p"],"r"])", ""},
                    {R"([["VNTR"],["p"]]‸)", "invalid length 2, expected struct RuleIgnore with 4 elements"},
                    {R"([]‸)", "invalid length 0, expected struct RuleIgnore with 4 elements"}},
                   reader<RuleIgnore>());
  // The near miss path is refused rather than ignored, so a misspelled key cannot silently drop
  // the paths. A list of two expected names is joined with "or", without the "one of" that longer
  // lists carry.
  check_read_cases({{R"({"paths":[],"reason":"r","path"‸:""})", "unknown field `path`, expected `paths` or `reason`"}},
                   reader<SelectStarAllow>());
  // Thresholds in an override follow the same u32 rule as those at the top level: no negative
  // numbers and no fractions.
  check_read_cases({{R"({"paths":["a"],"thresholds":{"min_tests_per_model":-1‸},"reason":"r"})",
                     "invalid value: integer `-1`, expected u32"},
                    {R"({"paths":["a"],"thresholds":{"min_tests_per_model":1.5‸},"reason":"r"})",
                     "invalid type: floating point `1.5`, expected u32"},
                    {R"({"paths":[],"thresholds":{},"reason":"r","reason"‸:"s"})", "duplicate field `reason`"}},
                   reader<ThresholdOverride>());
  auto ignore = json::read_record<RuleIgnore>(R"([["VNTR"],["p"],"r"])");
  ASSERT_TRUE(ignore.ok());
  // The three-element form leaves selectors at its default, an empty list.
  EXPECT_TRUE(ignore->selectors.empty());
  auto twice = json::read_record<ThresholdOverride>(
      R"({"paths":["a"],"thresholds":{"min_tests_per_model":1,"min_tests_per_model":2},"reason":"r"})");
  ASSERT_TRUE(twice.ok());
  // As at the top level, the later of two equal threshold names wins, while the table above
  // refuses a second reason.
  EXPECT_EQ(twice->thresholds.at("min_tests_per_model"), 2u);
}

TEST(RulesConfigWriter, AllKeysInDeclarationOrderWithSortedMaps) {
  std::string out;
  serialize_rules_config(default_rules_config(), out);
  // Empty lists and default sections are written out too, so the text does not depend on the
  // reader's defaults.
  EXPECT_EQ(out,
            R"({"select":[],"ignore":[],"thresholds":{},"threshold_overrides":[],"rule_options":{},)"
            R"("rule_exceptions":[],"graph_edge_exceptions":[],"rule_ignores":[],"select_star_allow":[],)"
            R"("domains":[],"approved_source_tokens":[],"retired_source_tokens":{},)"
            R"("sql_tests":{"pipeline_directory":"pipelines"},)"
            R"("layout":{"levels":["staging","intermediate/clean","intermediate/enriched","mart"],"domain_roots":[]},)"
            R"("cache":{"enabled":true}})");

  // The keys are out of order on purpose, and each kind of map is unsorted. Sorting reaches the
  // threshold names, the rule codes and the option names of a rule, where a now comes before z. It
  // stops there: the object stored as an option's value keeps y before b. The number 1.50 comes
  // out as 1.5, and the empty cache section as an explicit false.
  const std::string given =
      R"({"thresholds":{"min_tests_per_model":2,"max_literal_length":80},
          "threshold_overrides":[{"reason":"r","thresholds":{"min_tests_per_model":0,"min_audits_per_model":1},"paths":["m/*"]}],
          "rule_options":{"VNTRTEST203":{"z":1,"a":{"y":1,"b":2}},"VNTRSQL003":{"b":[1.50],"a":null}},
          "rule_ignores":[{"selectors":["s"],"reason":"r","rules":["VNTR"]}],
          "retired_source_tokens":{"b":"x","a":"y"},"cache":{}})";
  auto c = json::read_record<RulesConfig>(given);
  ASSERT_TRUE(c.ok()) << c.error();
  // Starts the second comparison from an empty string, so that nothing of the default text can be
  // part of it.
  out.clear();
  serialize_rules_config(*c, out);
  EXPECT_EQ(out,
            R"({"select":[],"ignore":[],"thresholds":{"max_literal_length":80,"min_tests_per_model":2},)"
            R"("threshold_overrides":[{"paths":["m/*"],"thresholds":{"min_audits_per_model":1,"min_tests_per_model":0},)"
            R"("reason":"r"}],"rule_options":{"VNTRSQL003":{"a":null,"b":[1.5]},"VNTRTEST203":{"a":{"y":1,"b":2},"z":1}},)"
            R"("rule_exceptions":[],"graph_edge_exceptions":[],)"
            R"("rule_ignores":[{"rules":["VNTR"],"paths":[],"reason":"r","selectors":["s"]}],"select_star_allow":[],)"
            R"("domains":[],"approved_source_tokens":[],"retired_source_tokens":{"a":"y","b":"x"},)"
            R"("sql_tests":{"pipeline_directory":"pipelines"},)"
            R"("layout":{"levels":["staging","intermediate/clean","intermediate/enriched","mart"],"domain_roots":[]},)"
            R"("cache":{"enabled":false}})");
  // Read back, the record is the same; written again, the same bytes.
  auto again = json::read_record<RulesConfig>(out);
  ASSERT_TRUE(again.ok()) << again.error();
  // This depends on the writer spelling out the disabled cache: if the section were left out of
  // the text, reading would turn the cache on again.
  EXPECT_EQ(*again, *c);
  std::string twice;
  serialize_rules_config(*again, twice);
  EXPECT_EQ(twice, out);
}

TEST(RuleCodes, CodesAndSelectors) {
  struct Case {
    const char* text;
    bool code;
    bool selector;
  };
  // A code is a prefix, capital letters and exactly three digits. The letters may be missing after
  // XVNTR but not after VNTR, so XVNTR001 is a code and VNTR001 is not. A selector is either a
  // full code or a prefix without digits, such as VNTRSQL, and anything between the two, such as
  // VNTRSQL03, is neither. The match covers the whole text, so a trailing space fails.
  const Case cases[] = {
      {"VNTRSQL003", true, true},      {"VNTRPROJECT201", true, true}, {"XVNTRMODEL001", true, true},
      {"XVNTR001", true, true},        {"VNTR001", false, false},      {"VNTR", false, true},
      {"XVNTR", false, true},          {"VNTRSQL", false, true},       {"XVNTRFOO", false, true},
      {"VNTRSQL03", false, false},     {"VNTRSQL0003", false, false},  {"VNTRsql003", false, false},
      {"VNTRSQL00A", false, false},    {"vntrSQL003", false, false},   {"", false, false},
      {"VNT", false, false},           {"XVNTR01", false, false},      {"VNTRSQL003 ", false, false},
      {"../../x", false, false},       {"VNTR-SQL003", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_rule_code(c.text), c.code);
    EXPECT_EQ(classify_rule_selector(c.text), c.selector);
  }
}

// Each case changes the valid configuration below through a JSON overlay;
// the expected message is that of the first rule broken.
TEST(RulesConfigValidation, FirstBrokenRuleInOrder) {
  // An overlay is read like any configuration, and what it does not mention takes its default. A
  // failure therefore comes from the sections the overlay names.
  struct Case {
    const char* overlay;
    const char* expected;  // empty: valid
  };
  const Case cases[] = {
      {R"({})", ""},
      // 1-3: layout levels.
      {R"({"layout":{"levels":[]},"thresholds":{"bogus":1}})",
       "rules.layout.levels must contain at least one normalized relative path"},
      {R"({"layout":{"levels":["staging","staging"]}})", "duplicate rules layout level: staging"},
      {R"({"layout":{"levels":["mart","mart/core"]}})", "rules.layout.levels entries must not overlap: mart, mart/core"},
      {R"({"layout":{"levels":["mart/core","x","mart"]}})",
       "rules.layout.levels entries must not overlap: mart/core, mart"},
      {R"({"layout":{"levels":["mart","marts"]}})", ""},
      {R"({"layout":{"levels":["a/../b","a/../b"]}})", "rules.layout.levels entries must be normalized project-relative paths"},
      // 4-5: domain roots.
      {R"({"layout":{"domain_roots":["d","d"]}})", "duplicate rules layout domain root: d"},
      {R"({"layout":{"domain_roots":["/abs"]}})", "rules.layout.domain_roots entries must be normalized project-relative paths"},
      {R"({"layout":{"domain_roots":["d","d/e"]}})", "rules.layout.domain_roots entries must not overlap: d, d/e"},
      {R"({"layout":{"levels":["mart"],"domain_roots":["mart"]}})", ""},
      // 6: pipeline directory.
      {R"({"sql_tests":{"pipeline_directory":""}})",
       "rules.sql_tests.pipeline_directory must be a normalized path relative to tests/unit"},
      {R"({"sql_tests":{"pipeline_directory":"."}})",
       "rules.sql_tests.pipeline_directory must be a normalized path relative to tests/unit"},
      {R"({"sql_tests":{"pipeline_directory":"../up"}})",
       "rules.sql_tests.pipeline_directory must be a normalized path relative to tests/unit"},
      {R"({"sql_tests":{"pipeline_directory":"pipelines/nightly"}})", ""},
      // 7-8: thresholds.
      {R"({"thresholds":{"zeta":1,"alpha":1}})", "unknown rule thresholds: alpha"},
      {R"({"thresholds":{"max_ranking_order_by":0,"max_literal_length":0}})",
       "rules.thresholds.max_literal_length must be a positive integer"},
      {R"({"thresholds":{"max_ranking_order_by":0}})", "rules.thresholds.max_ranking_order_by must be a positive integer"},
      {R"({"thresholds":{"min_tests_per_model":0,"max_subdomain_depth":0,"min_custom_rule_test_cases":0}})", ""},
      // 9: threshold overrides.
      {R"({"threshold_overrides":[{"paths":["m/*"],"thresholds":{},"reason":"r"}]})",
       "rules.threshold_overrides requires paths, thresholds, and reason"},
      {R"({"threshold_overrides":[{"paths":[],"thresholds":{"min_tests_per_model":1},"reason":"r"}]})",
       "rules.threshold_overrides requires paths, thresholds, and reason"},
      {R"({"threshold_overrides":[{"paths":["m/*"],"thresholds":{"min_tests_per_model":1},"reason":" \t"}]})",
       "rules.threshold_overrides requires paths, thresholds, and reason"},
      {R"({"threshold_overrides":[{"paths":["m/*"],"thresholds":{"max_literal_length":1},"reason":"r"}]})",
       "unknown rule threshold override: max_literal_length"},
      {R"({"threshold_overrides":[{"paths":[" "],"thresholds":{"min_audits_per_model":0},"reason":"r"}]})",
       "rule threshold override paths must be non-empty globs"},
      {R"({"threshold_overrides":[{"paths":["models/[a"],"thresholds":{"min_audits_per_model":0},"reason":"r"}]})",
       "invalid rule threshold override path models/[a: error parsing glob 'models/[a': unclosed character class; "
       "missing ']'"},
      {R"({"threshold_overrides":[{"paths":["models/**/x_*.sql","/abs/../x"],"thresholds":{"min_tests_per_model":3},"reason":"r"}]})",
       ""},
      // 10: selectors.
      {R"({"select":["VNTR","XVNTR","VNTRSQL","VNTRSQL003","XVNTR001"]})", ""},
      {R"({"select":["VNTR001"]})", "malformed rule selector: VNTR001"},
      {R"({"ignore":["vntrsql"]})", "malformed rule selector: vntrsql"},
      // 11: rule option codes.
      {R"({"rule_options":{"VNTRSQL":{}}})", "invalid rule code: VNTRSQL"},
      {R"({"rule_options":{"VNTRTEST203":{"allowed_tests":[1]}}})", ""},
      // 12: rule exceptions.
      {R"({"rule_exceptions":[{"rule":"VNTRSQL003","path":"","reason":"r"}]})",
       "rules.rule_exceptions fields must be non-empty strings"},
      {R"({"rule_exceptions":[{"rule":"VNTRSQL","path":"p","reason":"r"}]})", "invalid rule code: VNTRSQL"},
      {R"({"rule_exceptions":[{"rule":"VNTRSQL003","path":"any/../text","reason":"r"}]})", ""},
      // 13: graph edge exceptions.
      {R"({"graph_edge_exceptions":[{"consumer":"a","dependency":"\u3000","reason":"r"}]})",
       "rules.graph_edge_exceptions fields must be non-empty strings"},
      {R"({"graph_edge_exceptions":[{"consumer":"a","dependency":"b","reason":"r"},{"consumer":"a","dependency":"b","reason":"s"}]})",
       "duplicate graph edge exception: a -> b"},
      {R"({"graph_edge_exceptions":[{"consumer":"a","dependency":"b","reason":"r"},{"consumer":"b","dependency":"a","reason":"s"}]})",
       ""},
      // 14: rule ignores.
      {R"({"rule_ignores":[{"rules":["VNTRSQL003"],"reason":"r"}]})",
       "rules.rule_ignores requires rules, paths or selectors, and reason"},
      {R"({"rule_ignores":[{"rules":["VNTRSQL003"],"selectors":["x"],"reason":"r"}]})", ""},
      {R"({"rule_ignores":[{"rules":["VNTR1"],"paths":["p"],"reason":"r"}]})", "malformed rule selector: VNTR1"},
      {R"({"rule_ignores":[{"rules":["VNTR"],"paths":[" "],"reason":"r"}]})", "rule ignore paths must be non-empty"},
      {R"({"rule_ignores":[{"rules":["VNTR"],"paths":["p"],"selectors":[""],"reason":"r"}]})",
       "rule ignore selectors must be non-empty"},
      // 15: select-star allowances.
      {R"({"select_star_allow":[{"paths":[],"reason":"r"}]})", "rules.select_star_allow requires paths and reason"},
      {R"({"select_star_allow":[{"paths":[""],"reason":"r"}]})", ""},
      // 16: the rest is not validated.
      {R"({"domains":[""],"approved_source_tokens":[" "],"retired_source_tokens":{"":""},"cache":{}})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overlay);
    auto config = json::read_record<RulesConfig>(c.overlay);
    // A failure here means the overlay itself does not read, which is kept apart from a broken
    // content rule.
    ASSERT_TRUE(config.ok()) << config.error();
    auto r = validate_rules_config(*config);
    // Looks at the first character, so a valid case needs an empty string here and not a null
    // pointer.
    if (*c.expected == '\0') {
      EXPECT_TRUE(r.ok()) << r.error();
    } else {
      // Stops the whole test at the first case that wrongly passes, because there would be no
      // error text to compare.
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.expected);
    }
  }
}

TEST(RulesConfigValidation, NormalizedLayoutPaths) {
  // Refused are blank text, backslashes, empty segments, a leading or trailing slash, a drive such
  // as C:/a or c:, a leading dot segment, and a parent segment in any position.
  const char* refused[] = {"", "   ", "a\\b", "a//b", "a/", "/a", "C:/a", "c:", "./a", ".", "a/../b", "..", "a/.."};
  // These look close to the refused ones. A dot segment is fine after the first, a colon is fine
  // when it does not form a drive at the start, and a leading space is kept as part of the name.
  const char* accepted[] = {"a/./b", "a/.", "a:b/c", "a/b:", " mart", "mart", "a/b/c"};
  for (const char* level : refused) {
    SCOPED_TRACE(level);
    RulesConfig c;
    // With a single level the duplicate and overlap checks have nothing to compare, so a failure
    // can only be about the form of this path.
    c.layout.levels = {level};
    auto r = validate_rules_config(c);
    ASSERT_FALSE(r.ok());
    // The message does not quote the path, so the trace above is what identifies the level when
    // this fails.
    EXPECT_EQ(r.error(), "rules.layout.levels entries must be normalized project-relative paths");
  }
  for (const char* level : accepted) {
    SCOPED_TRACE(level);
    RulesConfig c;
    c.layout.levels = {level};
    // The rest of the record keeps the values it is built with and has to pass the later checks as
    // well, so success speaks for the level alone.
    EXPECT_TRUE(validate_rules_config(c).ok());
  }
}

}  // namespace
}  // namespace vantrel::rules
