// The engine's inner steps that the module functions reach only in part: the
// rules SQL preparation, the analysis batch identity, the host request text,
// the dialect quote flags, the lifecycle conversions and the selector check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "native/services/rules/bulk_rules.h"
#include "native/services/rules/evaluate.h"
#include "native/services/rules/host_call.h"
#include "native/services/rules/lifecycle.h"
#include "native/services/rules/rule_selection.h"
#include "native/services/rules/rules_dialect.h"
#include "native/services/rules/rules_sql.h"
#include "policy/canonical_json.h"
#include "sql/support/json/writer.h"

namespace vantrel::rules {
namespace {

// One row of the table below: `expected` must have the same number of bytes as `sql`.
struct PrepareCase {
  std::string dialect;
  std::string sql;
  std::string expected;
};

// Every rewrite swaps characters one for one, so a position in the prepared text is the same
// position in the original. In the first row `)(` becomes a comma and a space; `ARRAY(INT)` has
// ten characters and becomes `TEXT` with six spaces. Newlines inside a removed part are kept, so
// line numbers hold too.
TEST(PrepareRulesSql, RewritesWithoutMovingText) {
  // Many rows guard against rewriting too much: quoted text, comments, `fromage` beginning with
  // `from`, and `alias` ending in `as` must all stay as they are. The Snowflake rewrites apply
  // whatever the case of the dialect name, and the trailing comma stays for generic and postgres.
  const PrepareCase cases[] = {
      {"generic", "select * from __table_fn('pkg.fn')(a, b)", "select * from __table_fn('pkg.fn', a, b)"},
      {"generic", "select * from __TABLE_FN('f')\n  (a)", "select * from __TABLE_FN('f',\n   a)"},
      {"generic", "select * from __table_fn('f') as t", "select * from __table_fn('f') as t"},
      {"generic", "select '__table_fn(x)(y)'", "select '__table_fn(x)(y)'"},
      {"generic", "select a, from t", "select a, from t"},
      {"snowflake", "select a, b, FROM t", "select a, b  FROM t"},
      {"snowflake", "select a,\nfrom t", "select a \nfrom t"},
      {"snowflake", "select a, fromage FROM t", "select a, fromage FROM t"},
      {"snowflake", "select ', from' , x -- a, from\nfrom t", "select ', from' , x -- a, from\nfrom t"},
      {"Snowflake", "select cast(x AS ARRAY(INT)) from t", "select cast(x AS TEXT      ) from t"},
      {"snowflake", "select cast(x alias ARRAY(INT)) from t", "select cast(x alias ARRAY(INT)) from t"},
      {"snowflake", "select * exclude (a, b) from t", "select *                from t"},
      {"snowflake", "select * EXCLUDE (a,\nb) from t", "select *            \n   from t"},
      {"snowflake", "select transform(arr, x int -> x + 1)", "select transform(arr, x     -> x + 1)"},
      {"snowflake", "select transform(arr, x -> x + 1)", "select transform(arr, x -> x + 1)"},
      {"snowflake", "select a, 'unterminated", "select a, 'unterminated"},
      {"postgres", "select a, b, FROM t", "select a, b, FROM t"},
  };
  for (const PrepareCase& c : cases) {
    std::string got = prepare_rules_sql(c.dialect, c.sql);
    EXPECT_EQ(got, c.expected) << c.dialect << ": " << c.sql;
    // Checked apart from the text, so that a wrong length in a row's own expected value is caught
    // as well.
    EXPECT_EQ(got.size(), c.sql.size());
  }
}

TEST(ParseRulesSql, FallbackAndErrors) {
  // a:b reads as a.b in the generic retry; "::" casts stay.
  EXPECT_TRUE(parse_rules_sql("select payload:field, a::int from t", "snowflake").ok());
  // The dialect is already the generic one, whatever its case, so the error must not speak of a
  // fallback.
  auto generic = parse_rules_sql("select (", "GENERIC");
  ASSERT_FALSE(generic.ok());
  EXPECT_EQ(generic.error().display().find("generic fallback"), std::string::npos);
  // Here the text fails in its own dialect and again in the generic retry. The message keeps its
  // prefix twice, and this test holds callers' view of that text steady.
  auto both = parse_rules_sql("select (", "duckdb");
  ASSERT_FALSE(both.ok());
  EXPECT_TRUE(both.error().display().starts_with("sql parser error: sql parser error: "));
  // The nesting limit: 128 levels of parentheses are too deep for the rules.
  std::string deep = "select " + std::string(200, '(') + "1" + std::string(200, ')');
  EXPECT_FALSE(parse_rules_sql(deep, "generic").ok());
}

TEST(QuoteFlags, PerDialect) {
  // The whole number is compared, so an extra bit fails as surely as a missing one. Names match in
  // any case, aliases such as `mssql` and `sqlserver` agree with `tsql`, and an empty name gives
  // the same flags as `generic`.
  const std::pair<std::string_view, std::uint32_t> cases[] = {
      {"generic", 0x1},     {"", 0x1},          {"oracle", 0x1},        {"duckdb", 0x1},  {"Databricks", 0x1},
      {"tsql", 0x0},        {"MSSQL", 0x0},     {"sqlserver", 0x0},     {"postgres", 0x0}, {"postgresql", 0x0},
      {"clickhouse", 0x101}, {"SNOWFLAKE", 0x101}, {"bigquery", 0x10101},
  };
  for (auto [name, flags] : cases) EXPECT_EQ(lint_backtick_identifiers_impl(name), flags) << name;
}

// The batch keeps the address of `model`, so the caller's model must live as long as the batch is
// used.
HostAnalysisBatchRequest batch_of(const Model& model) {
  HostAnalysisBatchRequest b;
  b.identity = {"p", "f", "r", "rules", "config"};
  b.inputs.push_back(AnalysisInput{model.relative_path, "fp", &model});
  return b;
}

TEST(AnalysisBatchIdentity, Checks) {
  Model m;
  m.relative_path = "models/a.sql";
  HostAnalysisBatchRequest b = batch_of(m);
  b.schema_version = 2;
  // Two faults at once: the schema version and a producer of one space. The first expectation
  // shows that the version is checked first; once it is mended, the blank producer is reported, so
  // blanks count as empty.
  b.identity.producer = " ";
  EXPECT_EQ(analysis_batch_identity(b, {}).error().to_string(), "unsupported analysis batch schema 2; expected 1");
  b.schema_version = 1;
  EXPECT_EQ(analysis_batch_identity(b, {}).error().to_string(), "analysis batch version identities must be non-empty");
  b = batch_of(m);
  // The same path twice is refused even though both entries are alike in everything else.
  b.inputs.push_back(b.inputs.front());
  EXPECT_EQ(analysis_batch_identity(b, {}).error().to_string(), "duplicate analysis input path: models/a.sql");
  // Now `/x.sql` is both absolute and, with the next line, given twice. The error must be about
  // the form of the path, not the duplicate.
  b.inputs.back().path = "/x.sql";
  b.inputs.push_back(AnalysisInput{"/x.sql", "fp", &m});
  EXPECT_EQ(analysis_batch_identity(b, {}).error().to_string(),
            "path must be repository-relative POSIX text: /x.sql");
  b = batch_of(m);
  // With nothing offered, all of these are missing. The message lists them sorted and once each,
  // so `b, a, b` is reported as `a, b`.
  b.required_capabilities = {"b", "a", "b"};
  EXPECT_EQ(analysis_batch_identity(b, {}).error().to_string(),
            "analysis runtime is missing required capabilities: a, b");
  // The offered capabilities are checked as well, even for a batch that requires none.
  std::vector<std::string> blank{" "};
  EXPECT_EQ(analysis_batch_identity(batch_of(m), blank).error().to_string(),
            "analysis capabilities must be non-empty");
}

TEST(AnalysisBatchIdentity, WhatChangesIt) {
  Model m;
  m.relative_path = "models/a.sql";
  HostAnalysisBatchRequest b = batch_of(m);
  b.required_capabilities = {"x", "y"};
  std::vector<std::string> offered{"y", "x", "z"};
  std::string base = analysis_batch_identity(b, offered).value();
  EXPECT_EQ(base.size(), 64u);
  // Order and repeats in either list must not change the identity: `x, y` against `y, x, y`
  // required, and a reordered offer with `x` twice, give the same result.
  b.required_capabilities = {"y", "x", "y"};
  std::vector<std::string> reordered{"z", "x", "y", "x"};
  EXPECT_EQ(analysis_batch_identity(b, reordered).value(), base);
  HostAnalysisBatchRequest other = b;
  other.identity.rule_pack = "rules2";
  EXPECT_NE(analysis_batch_identity(other, offered).value(), base);
  // The path and fingerprint text stay the same here and only the query differs, so the identity
  // must take in the model's facts themselves.
  Model changed = m;
  changed.query_sql = "select 2";
  EXPECT_NE(analysis_batch_identity(batch_of(changed), offered).value(),
            analysis_batch_identity(batch_of(m), offered).value());
  // The first model alone depends on the project facts.
  EXPECT_NE(bulk_model_identity(0, m, "r", std::string("facts")).value(), bulk_model_identity(0, m, "r", std::nullopt).value());
  EXPECT_EQ(bulk_model_identity(1, m, "r", std::string("facts")).value(), bulk_model_identity(1, m, "r", std::nullopt).value());
}

TEST(CustomHostRequest, TextTheHostReceives) {
  CustomHostSpec spec;
  spec.runtime_version = "1.0";
  spec.payload = json::Value::object();
  spec.payload["b"] = json::Value(1);
  spec.payload["a"] = json::Value(2);
  // A leftover from the payload that must not reach the host: composing overwrites it with the
  // codes passed in.
  spec.payload["selected_codes"] = json::Value("old");
  auto request = compose_custom_host_request(spec, {"XVNTRMODEL001"}, std::nullopt);
  ASSERT_TRUE(request.ok());
  // Goes through the canonical value and then the plain writer, where the records test asks for
  // the canonical string directly; the text has the same sorted form.
  EXPECT_EQ(json::write(policy::canonical_json(serialize_custom_host_request(request.value()))),
            R"({"payload":{"a":2,"b":1,"selected_codes":["XVNTRMODEL001"],"selected_model_paths":null},)"
            R"("protocol":1,"runtime_version":"1.0"})");
}

TEST(CustomHost, RequestChecksBeforeAnyProcess) {
  policy::CustomHostInvocation invocation;
  // No such program exists, so a request that passes the checks fails at launch. The earlier
  // errors therefore prove that their checks come before any process is started.
  invocation.program = "/nonexistent/host";
  invocation.stdout_limit = 1;
  invocation.stderr_limit = 1;
  CustomHostRequest request;
  request.runtime_version = "1.0";
  request.payload = json::Value::object();
  request.protocol = 2;
  EXPECT_EQ(call_custom_host(invocation, request).error().to_string(), "incompatible custom-host protocol 2; expected 1");
  request.protocol = 1;
  // A space and a tab count as empty, just like a version with no characters.
  request.runtime_version = " \t";
  EXPECT_EQ(call_custom_host(invocation, request).error().to_string(), "custom host runtime version must be non-empty");
  request.runtime_version = "1.0";
  invocation.stderr_limit = 0;
  EXPECT_EQ(call_custom_host(invocation, request).error().to_string(),
            "custom host output limits must be greater than zero");
  invocation.stderr_limit = 1;
  // With all values valid again the call gets as far as the launch. Only the start of the message
  // is compared, as the rest depends on the system.
  EXPECT_TRUE(call_custom_host(invocation, request).error().to_string().starts_with("could not launch custom host: "));
}

TEST(Lifecycle, FaultsFromPolicyFindings) {
  policy::PolicyFinding a;
  a.code = "VNTRSQL001";
  a.path = "a.sql";
  a.message = "m";
  a.selector = "ignored";
  a.flagged = true;
  // `b` starts as a copy of `a`, so it differs only in what is set below.
  policy::PolicyFinding b = a;
  b.remediation = "r";
  b.line = 4;
  b.column = 2;
  b.message = "other";
  // A key is code, path and message together. `a` matches all three and gets true in its fault;
  // `b` has the same code and path but another message and gets false.
  UnevaluatedKeys keys{{"VNTRSQL001", "a.sql", "m"}};
  std::vector<Fault> got = faults_from_policy_findings({a, b}, keys);
  ASSERT_EQ(got.size(), 2u);
  // `a` has no line, column or remediation set; the fault gets 1, 1 and empty text. The finding's
  // `flagged` does not decide the first field, since it is true for `b` too, whose fault has
  // false.
  EXPECT_EQ(got[0], (Fault{true, "VNTRSQL001", "a.sql", 1, 1, "m", ""}));
  EXPECT_EQ(got[1], (Fault{false, "VNTRSQL001", "a.sql", 4, 2, "other", "r"}));
}

TEST(Selection, SelectorGroupCheck) {
  // Three configured codes of which one is applicable. The gap between the lists is what separates
  // a selector that matches nothing from one that matches only rules that do not apply.
  std::vector<std::string> configured{"VNTRSQL001", "VNTRSQL002", "XVNTRACME001"};
  std::vector<std::string> applicable{"VNTRSQL001"};
  auto check = [&](std::vector<std::string> selectors) {
    // An empty result means the group is accepted; it is turned into "ok" so that both outcomes
    // compare as text.
    auto e = check_rule_selector_group("warn", selectors, configured, applicable);
    return e ? e->to_string() : std::string("ok");
  };
  EXPECT_EQ(check({}), "ok");
  // A prefix is accepted as soon as one applicable rule matches: `VNTRSQL` also covers the
  // inapplicable `VNTRSQL002`, which does no harm.
  EXPECT_EQ(check({"VNTRSQL", "VNTRSQL001"}), "ok");
  EXPECT_EQ(check({"vntr"}), R"(InvalidSelector { group: "warn", selector: "vntr" })");
  // `exact` tells a full code from a prefix: `VNTRSQL002` names one rule, whereas `XVNTR` below
  // reaches `XVNTRACME001` only as a prefix.
  EXPECT_EQ(check({"VNTRSQL002"}),
            R"(SelectorMatchesOnlyInapplicableRules { group: "warn", selector: "VNTRSQL002", exact: true })");
  EXPECT_EQ(check({"XVNTR"}),
            R"(SelectorMatchesOnlyInapplicableRules { group: "warn", selector: "XVNTR", exact: false })");
  // The first selector is fine, so the error has to name the second: a good selector does not
  // excuse a bad one beside it.
  EXPECT_EQ(check({"VNTRSQL", "VNTRX"}), R"(SelectorMatchesNoConfiguredRule { group: "warn", selector: "VNTRX" })");
  EXPECT_TRUE(selector_matches_code("VNTRSQL001", "VNTRS"));
  // Matching starts at the first character. `VNTR` does occur inside this code, but after the `X`,
  // so selecting the built-in rules does not draw in custom ones.
  EXPECT_FALSE(selector_matches_code("XVNTRACME001", "VNTR"));
  EXPECT_TRUE(selector_matches_code("XVNTRACME001", "XVNTR"));
  // A full code is not a prefix of a longer one: the extra digit rules the match out.
  EXPECT_FALSE(selector_matches_code("VNTRSQL0011", "VNTRSQL001"));
  EXPECT_FALSE(selector_matches_code("notacode", "VNTR"));
}

}  // namespace
}  // namespace vantrel::rules

namespace vantrel::rules {
namespace {

// A project folder of its own under the system's temporary folder.
class TempProject {
 public:
  TempProject() {
    // The process id keeps test processes running side by side apart, and the counter keeps
    // projects within one process apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("vantrel-rules-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    // Clears what an earlier process with the same id may have left, since old contents could
    // spoil the cache counts expected below.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~TempProject() {
    std::error_code ec;
    // The form with an error code does not throw. An exception leaving a destructor would end the
    // test program, so a failed clean-up is ignored.
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path() const { return dir_.string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
};

// Builds a JSON array of `count` models. Every third one, from m0 on, has two statements; the
// others have a query with their own number in it. For 4 models, m0 and m3 are of the first sort.
// The SQL is pasted in without escaping, so it must hold no double quotes or backslashes.
std::string models_json(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i) out += ',';
    std::string sql = i % 3 == 0 ? "select 1; select 2" : "with a as (select " + std::to_string(i) + " as x) select x from a";
    out += R"({"name":"m)" + std::to_string(i) + R"(","relative_path":"models/m)" + std::to_string(i) +
           R"(.sql","query_sql":")" + sql + R"(","authored_sql":""})";
  }
  return out + "]";
}

// The same request is run twice on one project folder that starts empty. The first run must
// compute all 12 models, and the second must find all 12 in the cache. `project` has to live
// through both runs, since its destructor deletes the folder.
TEST(EvaluateJson, PoolAndCacheAcrossRuns) {
  TempProject project;
  std::string request = R"({"version":1,"project_dir":")" + project.path() +
                        R"(","config":{"select":["VNTRMODEL101","VNTRGRAPH101"]},"models":)" + models_json(12) + "}";
  auto first = evaluate_json_impl(request);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_NE(first->find(R"("cache_hits":0,"cache_misses":12)"), std::string::npos) << *first;
  auto second = evaluate_json_impl(request);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_NE(second->find(R"("cache_hits":12,"cache_misses":0)"), std::string::npos) << *second;
}

TEST(EvaluateJson, CustomRulesBesideTheBuiltInRules) {
  TempProject project;
  // A host written in shell: it reads the request and reports one finding.
  std::string reply =
      R"({"protocol":1,"runtime_version":"1.0","messages":[],"payload":[{"code":"XVNTRACME001","path":"vantrel_project.toml","line":1,"column":1,"message":"m","remediation":"r"}]})";
  std::string command;
  // The writer turns the shell command into a JSON string, quotes included, as the reply inside it
  // is full of double quotes. `cat` reads the whole request before anything is printed, and `%s`
  // keeps the reply from being taken as a format. The reply sits in single quotes, so it must
  // contain none.
  json::Writer(command).string("cat >/dev/null; printf '%s' '" + reply + "'");
  // `XVNTR` selects the custom rule by prefix and `VNTRMODEL101` a built-in one, so a single run
  // has to combine both kinds.
  std::string request = R"({"version":1,"project_dir":")" + project.path() +
                        R"(","project_fingerprint":"p1","config":{"select":["XVNTR","VNTRMODEL101"]},"models":)" +
                        models_json(4) +
                        R"(,"custom_rules":[{"code":"XVNTRACME001","family":"acme","slug":"s","message":"m",)"
                        R"("remediation":"r","implementation_fingerprint":"1","project_wide":true}],"custom_host":)"
                        R"({"program":"/bin/sh","arguments":["-c",)" +
                        command + R"(],"timeout_millis":20000,"runtime_version":"1.0","payload":{}}})";
  auto first = evaluate_json_impl(request);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_NE(first->find(R"("code":"XVNTRACME001","path":"vantrel_project.toml")"), std::string::npos) << *first;
  // Four models and the project-wide custom rule, all computed afresh.
  EXPECT_NE(first->find(R"("cache_hits":0,"cache_misses":5)"), std::string::npos) << *first;
  auto second = evaluate_json_impl(request);
  ASSERT_TRUE(second.ok()) << second.error();
  // The custom rule's result is cached like those of the models: 4 models and 1 project-wide rule
  // give 5 hits.
  EXPECT_NE(second->find(R"("cache_hits":5,"cache_misses":0)"), std::string::npos) << *second;
}

}  // namespace
}  // namespace vantrel::rules
