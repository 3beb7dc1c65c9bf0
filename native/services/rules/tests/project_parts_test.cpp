// The project rules' own helpers, where evaluate_json reaches them only in
// part: the rule option readers, the name grammar, the layer folder texts,
// the shared token prefix check and the order of the model check table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/services/rules/project/comparisons.h"
#include "native/services/rules/project/dependencies.h"
#include "native/services/rules/project/layer_folder.h"
#include "native/services/rules/project/layout.h"
#include "native/services/rules/project/model_checks.h"
#include "native/services/rules/project/naming.h"
#include "native/services/rules/project/rule_options.h"
#include "native/services/rules/rules_sql.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/support/json/reader.h"

namespace vantrel::rules {
namespace {

// Builds a config that holds options for one rule. The text must be a JSON object, whose members
// are copied one by one under the code exactly as given, with no change of letter case. The flag
// test below uses this to store options under a lower case code.
RulesConfig config_with_options(std::string_view code, std::string_view options_json) {
  RulesConfig config;
  auto value = json::parse(options_json);
  EXPECT_TRUE(value.ok());
  json::ValueMap& options = config.rule_options[std::string(code)];
  for (const json::Member& m : value.value().as_object()) options[m.key] = m.value;
  return config;
}

TEST(RuleOptions, FlagIsTrueOnlyForTheBooleanTrue) {
  struct Case {
    std::string options;
    bool expected;
  };
  // The number 1 and the text "true" do not switch a flag on. The last case sets a different
  // option to true, so the flag asked for is absent and reads as false.
  const Case cases[] = {
      {R"({"allow_timestamps": true})", true},   {R"({"allow_timestamps": false})", false},
      {R"({"allow_timestamps": 1})", false},     {R"({"allow_timestamps": "true"})", false},
      {R"({"allow_encoded_values": true})", false},
  };
  for (const Case& c : cases) {
    RulesConfig config = config_with_options("VNTRCONTRACT103", c.options);
    EXPECT_EQ(rule_option_flag(config, "VNTRCONTRACT103", "allow_timestamps"), c.expected) << c.options;
  }
  // Codes are matched by exact case, so options stored under the lower case code are not found by
  // the upper case one.
  RulesConfig lower = config_with_options("vntrcontract103", R"({"allow_timestamps": true})");
  EXPECT_FALSE(rule_option_flag(lower, "VNTRCONTRACT103", "allow_timestamps"));
}

// Items that are not text, here 1 and null, are skipped and the rest keep their order. A lone
// string is not taken as a list of one. A missing option and a rule without options both give an
// empty list instead of an error.
TEST(RuleOptions, StringsKeepTheTextItemsOfAnArray) {
  RulesConfig config = config_with_options("VNTRTEST301", R"({"allowed_tests": ["a", 1, "b", null], "one": "a"})");
  EXPECT_EQ(rule_option_strings(config, "VNTRTEST301", "allowed_tests"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(rule_option_strings(config, "VNTRTEST301", "one").empty());
  EXPECT_TRUE(rule_option_strings(config, "VNTRTEST301", "absent").empty());
  EXPECT_TRUE(rule_option_strings(config, "VNTRTEST302", "allowed_tests").empty());
}

// A name is split at double underscores into domain, layer, entity and an optional source, and a
// layer ending in `_v` marks a view.
TEST(ModelNames, SplitAndLayerMarkers) {
  auto name = parse_model_name("sales__stg__orders__stripe");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->domain, "sales");
  EXPECT_EQ(name->layer, "stg");
  EXPECT_EQ(name->entity, "orders");
  EXPECT_EQ(name->source, "stripe");
  EXPECT_FALSE(name->is_view);
  auto view = parse_model_name("finance__mart_v__revenue_daily");
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->is_view);
  EXPECT_FALSE(view->source);
  // These fail in turn for three underscores in a row, `int` alone as the layer, an entity that
  // starts with a digit, an empty domain and an empty source.
  for (std::string_view bad : {"sales___stg__x", "sales__int__orders", "sales__stg__1x", "__stg__x", "sales__stg__x__"})
    EXPECT_FALSE(parse_model_name(bad)) << bad;
  // The longest marker that is followed by an underscore wins, so `int_clean_orders` gives
  // `int_clean`. In `stg_vendors` the text `stg_v` runs on into a word, which leaves `stg`. The
  // bare `stg` has nothing after it and so has no marker.
  EXPECT_EQ(leading_layer_marker("int_clean_orders"), "int_clean");
  EXPECT_EQ(leading_layer_marker("v_orders"), "v");
  EXPECT_EQ(leading_layer_marker("stg_vendors"), "stg");
  EXPECT_EQ(leading_layer_marker("mart_v_x"), "mart_v");
  EXPECT_FALSE(leading_layer_marker("stage_orders"));
  EXPECT_FALSE(leading_layer_marker("stg"));
}

TEST(LayerFolder, SuggestedPaths) {
  struct Case {
    std::string name, path, layer, suggested;  // empty suggested: contiguous
  };
  // A view layer uses the same folder as its plain layer, so `stg_v` is content with `staging` and
  // `int_v` with `intermediate`. A missing folder is added just before the file, as in
  // `models/sales/mart/x.sql` for `fct`. For `int_clean` the folders `intermediate` and `clean`
  // must be neighbours in that order: with `eu` between them, `clean` is moved up and `eu` follows
  // it.
  const Case cases[] = {
      {"x", "models/sales/staging/x.sql", "stg", ""},
      {"x", "models/staging/sales/x.sql", "stg_v", ""},
      {"x", "x.sql", "stg", "staging/x.sql"},
      {"x", "models/sales/x.sql", "fct", "models/sales/mart/x.sql"},
      {"x", "models/sales/intermediate/eu/clean/x.sql", "int_clean", "models/sales/intermediate/clean/eu/x.sql"},
      {"x", "models/intermediate/sales/x.sql", "int_v", ""},
      {"x", "models/clean/sales/intermediate/x.sql", "int_clean", "models/intermediate/clean/sales/x.sql"},
  };
  for (const Case& c : cases) {
    auto got = check_layer_folder_contiguity(c.name, c.path, c.layer);
    if (c.suggested.empty()) {
      EXPECT_FALSE(got) << c.path;
      continue;
    }
    ASSERT_TRUE(got) << c.path;
    // The "; " after the path is part of the match, so a suggestion that merely begins with the
    // expected path would not pass.
    EXPECT_TRUE(got->second.starts_with("Move the model to " + c.suggested + "; ")) << got->second;
  }
}

TEST(SiblingPrefixes, GroupsFollowTheTokenTrie) {
  struct Case {
    std::vector<std::string> names;
    std::uint32_t threshold;
    std::vector<std::string> expected;  // "count prefix path" per finding
  };
  // Prefixes are compared by whole tokens between underscores, so `orders` and `orders2` share
  // nothing, while `orders` itself counts as a member beside `orders_daily`. Two equal names give
  // no finding. For `o_b` and `o_a` the path reported is p1, that of the name that sorts first and
  // not of the one given first. Names with a leading underscore share an empty first token, which
  // shows as two spaces in "2  p0".
  const Case cases[] = {
      {{"orders", "orders2"}, 2, {}},
      {{"x_y", "x_y"}, 2, {}},
      {{"o_b", "o_a"}, 2, {"2 o p1"}},
      {{"orders", "orders_daily"}, 2, {"2 orders p0"}},
      {{"orders_daily", "orders_weekly"}, 3, {}},
      {{"orders_daily", "orders_weekly", "orders_monthly"}, 3, {"3 orders p0"}},
      {{"_a", "_b"}, 2, {"2  p0"}},
      {{}, 2, {}},
  };
  for (const Case& c : cases) {
    std::vector<SiblingItem> items;
    // The path carries the position in the input, so the expected text tells which item a finding
    // points to.
    for (std::size_t i = 0; i < c.names.size(); ++i) items.push_back({c.names[i], "p" + std::to_string(i)});
    std::vector<std::string> got;
    for (const Fault& f : check_sibling_owner_prefixes("VNTRPROJECT204", items, c.threshold, "owner directories")) {
      // A finding has no separate fields for the count and the prefix, so both are cut out of its
      // texts: the prefix from between the fixed opening words and "/, or rename", the count from
      // the first word of the message. Rewording either text breaks this test.
      std::string prefix = f.remediation.substr(std::string("Consolidate these siblings beneath ").size());
      prefix = prefix.substr(0, prefix.find("/, or rename"));
      got.push_back(f.message.substr(0, f.message.find(' ')) + " " + prefix + " " + f.path);
    }
    // One case has no names, and calling `front` on an empty vector is undefined, hence the check
    // before the label is taken.
    EXPECT_EQ(got, c.expected) << (c.names.empty() ? "" : c.names.front());
  }
}

TEST(ModelCheckTable, FollowsTheFindingOrder) {
  // The order in which a model's findings appear; the table holds the built
  // checks among them, in this order.
  const std::vector<std::string> order = {
      "VNTRMODEL101",   "VNTRMODEL102",   "VNTRMODEL103",   "VNTRMODEL104",    "VNTRGRAPH102",
      "VNTRPROJECT101", "VNTRPROJECT102", "VNTRPROJECT103", "VNTRPROJECT104",  "VNTRPROJECT105",
      "VNTRPROJECT106", "VNTRCONTRACT101", "VNTRCONTRACT106", "VNTRCONTRACT105", "VNTRTEST201", "VNTRTEST202"};
  // Holds the place in `order` of the last row seen. Rows may leave out codes but may not step
  // back: after `VNTRPROJECT101` at 5, a row for `VNTRMODEL104` at 3 would fail. An equal place is
  // allowed.
  std::size_t last = 0;
  for (const ModelCheckRow& row : model_check_table()) {
    if (row.code.empty()) {  // the column-name group, between 105 and the test minimums
      EXPECT_NE(row.run_group, nullptr);
      continue;
    }
    auto at = std::find(order.begin(), order.end(), row.code);
    // This has to stop the test, because an unknown code would otherwise get the index 16, past
    // the end of the list, and pass the order check.
    ASSERT_NE(at, order.end()) << row.code;
    std::size_t index = static_cast<std::size_t>(at - order.begin());
    EXPECT_GE(index, last) << row.code;
    last = index;
    // A row with a code brings a plain check or one that can fail, while a row without a code must
    // bring a group function instead.
    EXPECT_TRUE(row.run != nullptr || row.run_fallible != nullptr) << row.code;
  }
}

}  // namespace
}  // namespace vantrel::rules

namespace vantrel::rules {
namespace {

TEST(ModelDependencies, Passthrough) {
  struct Case {
    std::string sql;
    std::size_t references;
    bool expected;
  };
  // A passthrough has one import and a final select that takes its columns as they are, though a
  // new name is allowed. A filter, a second CTE, a computed column, another table or an ORDER BY
  // inside the import ends it. The case with two references repeats the SQL of the first one, so
  // the reference count alone turns the result.
  const Case cases[] = {
      {"WITH src AS (SELECT * FROM __ref('x')) SELECT * FROM src", 1, true},
      {"WITH src AS (SELECT * FROM __ref('x')) SELECT id, name AS label FROM src", 1, true},
      {"WITH src AS (SELECT * FROM __ref('x')) SELECT s.* FROM src AS s", 1, true},
      {"WITH src AS (SELECT * FROM __ref('x')) SELECT (s).* FROM src AS s", 1, true},
      {"WITH src AS (SELECT * FROM __ref('x')) SELECT * FROM src WHERE 1 = 1", 1, false},
      {"WITH src AS (SELECT * FROM __ref('x')), b AS (SELECT 1 AS a) SELECT * FROM src", 1, false},
      {"WITH src AS (SELECT * FROM __ref('x')) SELECT id + 1 AS id FROM src", 1, false},
      {"WITH src AS (SELECT * FROM __ref('x')) SELECT * FROM src", 2, false},
      {"WITH src AS (SELECT * FROM __ref('x')) SELECT * FROM other", 1, false},
      {"WITH src AS (SELECT id FROM __ref('x') ORDER BY id) SELECT * FROM src", 1, false},
  };
  for (const Case& c : cases) {
    Model model;
    model.query_sql = c.sql;
    // The names x0, x1 do not match the `x` in the SQL, and the first cases still pass, so the
    // result does not rest on the names agreeing.
    for (std::size_t i = 0; i < c.references; ++i) model.references.push_back({"ref", "x" + std::to_string(i), {}});
    auto statements = parse_rules_sql(c.sql, "postgres");
    ASSERT_TRUE(statements.ok()) << c.sql;
    auto got = analyze_model_dependencies(statements.value().front(), model, "postgres");
    ASSERT_TRUE(got.ok()) << c.sql;
    EXPECT_EQ(got.value().passthrough, c.expected) << c.sql;
  }
}

// A plain import selects plain columns, or one wildcard of any of its three
// forms, from one dependency call and nothing more.
TEST(ModelDependencies, PlainImportQuery) {
  // The quoted `"*"` is a column with that name and not a wildcard, so `(s)."*"` is refused for
  // the same reason as `(s).a`: both take a field out of an expression. A wildcard must stand
  // alone, which rules out `*, a` and `s.a.*, b`.
  const std::pair<std::string, bool> cases[] = {
      {"SELECT * FROM __ref('x')", true},
      {"SELECT s.* FROM __ref('x') AS s", true},
      {"SELECT (s).* FROM __ref('x') AS s", true},
      {"SELECT s.a, b AS c FROM __ref('x') AS s", true},
      {"SELECT *, a FROM __ref('x')", false},
      {"SELECT (s).\"*\" FROM __ref('x') AS s", false},
      {"SELECT (s).a FROM __ref('x') AS s", false},
      {"SELECT a + 1 AS a FROM __ref('x')", false},
      {"SELECT * FROM __ref('x') WHERE a > 0", false},
      {"SELECT * FROM other", false},
      // A qualified name of three parts is a name too.
      {"SELECT s.a.b, s.c AS d FROM __ref('x') AS s", true},
      {"SELECT s.a.*, b FROM __ref('x') AS s", false},
  };
  for (const auto& [sql, expected] : cases) {
    auto statements = parse_rules_sql(sql, "postgres");
    ASSERT_TRUE(statements.ok()) << sql;
    EXPECT_EQ(is_plain_import_query(statements.value().front()), expected) << sql;
  }
}

// The projection alone: a lone wildcard of any form only when allowed,
// otherwise plain names, without filters, grouping or joins.
TEST(ModelDependencies, PlainProjectionSelect) {
  // The two booleans are expected results, not settings: the first with wildcards allowed, the
  // second with them refused.
  struct Case {
    std::string sql;
    bool star_allowed;
    bool star_refused;
  };
  // The lone wildcards are the cases where the two results differ. DISTINCT, ORDER BY and LIMIT do
  // not count against a plain projection, while GROUP BY, QUALIFY and a join do.
  const Case cases[] = {
      {"SELECT * FROM t", true, false},
      {"SELECT s.* FROM t AS s", true, false},
      {"SELECT (s).* FROM t AS s", true, false},
      {"SELECT (f(x)).* FROM t", true, false},
      {"SELECT a, s.b AS c, s.d.e FROM t AS s", true, true},
      {"SELECT *, a FROM t", false, false},
      {"SELECT (s).a FROM t AS s", false, false},
      {"SELECT a FROM t GROUP BY a", false, false},
      {"SELECT a FROM t QUALIFY a > 0", false, false},
      {"SELECT a FROM t JOIN u ON TRUE", false, false},
      {"SELECT DISTINCT a FROM t ORDER BY a LIMIT 1", true, true},
  };
  for (const Case& c : cases) {
    // Snowflake is used here because QUALIFY is not part of PostgreSQL's grammar.
    auto statements = parse_rules_sql(c.sql, "snowflake");
    ASSERT_TRUE(statements.ok()) << c.sql;
    const auto* select = statements.value().front().get_if<varilex::ast::Select>();
    ASSERT_NE(select, nullptr) << c.sql;
    EXPECT_EQ(is_plain_projection_select(*select, true), c.star_allowed) << c.sql;
    EXPECT_EQ(is_plain_projection_select(*select, false), c.star_refused) << c.sql;
  }
}

// A plain import of a __source call, in any letter case, aliased or not;
// never a __ref call, a call with a qualified name, or more than an import.
TEST(ModelDependencies, SelectsFromSourceCall) {
  // The call must be the only thing the statement reads. A join of two source calls is refused
  // although both sides qualify alone, and so is a UNION ALL whose second branch would pass by
  // itself.
  const std::pair<std::string, bool> cases[] = {
      {"SELECT * FROM __source('raw', 'events')", true},
      {"SELECT id, e.kind AS k FROM __SOURCE('raw', 'events') AS e", true},
      {"SELECT * FROM __ref('x')", false},
      {"SELECT * FROM raw.__source('raw', 'events')", false},
      {"SELECT id + 1 AS id FROM __source('raw', 'events')", false},
      {"SELECT * FROM __source('raw', 'events') WHERE id > 0", false},
      {"SELECT * FROM __source('raw', 'events') JOIN __source('raw', 'users') USING (id)", false},
      {"SELECT * FROM events", false},
      {"SELECT 1 UNION ALL SELECT * FROM __source('raw', 'events')", false},
  };
  for (const auto& [sql, expected] : cases) {
    auto statements = parse_rules_sql(sql, "postgres");
    ASSERT_TRUE(statements.ok()) << sql;
    EXPECT_EQ(selects_from_source_call(statements.value().front()), expected) << sql;
  }
}

TEST(ModelDependencies, CallsInTokens) {
  // Calls come back in the order of the text, in lower case and without spaces, and this includes
  // the quoted arguments, so 'Stripe' becomes 'stripe'. Parentheses are counted, so the one
  // closing `fn(1)` does not end the outer call. The names inside the comment and the string
  // literal are not calls, and neither is the last `__ref`, which has no parenthesis after it.
  auto got = dependency_calls_in_tokens(
      "select * from __Source( 'Stripe' , 'charges' ) join __ref('a', fn(1)) using (id) -- __ref('no')\n"
      "where x = '__ref(''y'')' and __ref", "postgres");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), (std::vector<std::string>{"__source('stripe','charges')", "__ref('a',fn(1))"}));
}

}  // namespace
}  // namespace vantrel::rules

namespace vantrel::rules {
namespace {

// One line per case: the WHERE condition, then what the collector records
// for each comparison in it, outer first. Flags: e equality, i IN list,
// b binary comparison, w wrapped string literal.
TEST(ComparisonPredicates, RecordsPerComparison) {
  // One expected record. Numbers and strings are lists, so order and repeats matter, while names
  // and wrapped columns are sets.
  struct Want {
    std::string text;
    std::vector<std::string> numbers;
    std::vector<std::string> strings;
    std::set<std::string> names;
    std::set<ColumnPair> wrapped;
    std::string flags;
  };
  struct Case {
    std::string where;
    std::vector<Want> want;
  };
  using P = ColumnPair;
  // The text is rendered again from the tree, so `lower` becomes `LOWER`. Only direct operands
  // count as numbers: `a + 1 > 0` yields 0 but not 1, and `a` is wrapped because it sits inside an
  // expression. LIKE leaves no record. In the subquery case the outer record also collects `c`,
  // but the 7 belongs to the inner comparison alone. IN over a subquery leaves no record, whereas
  // NOT IN over a list keeps `i` and loses `e`.
  const Case cases[] = {
      {"a = 1", {{"a = 1", {"1"}, {}, {"a"}, {}, "eb"}}},
      {"a <> 1", {{"a <> 1", {"1"}, {}, {"a"}, {}, "b"}}},
      {"a + 1 > 0 OR a LIKE 'x'", {{"a + 1 > 0", {"0"}, {}, {"a"}, {P{"a", std::nullopt}}, "b"}}},
      {"x IN (1, 2, 2)", {{"x IN (1, 2, 2)", {"1", "2", "2"}, {}, {"x"}, {}, "ei"}}},
      {"x NOT IN (1)", {{"x NOT IN (1)", {"1"}, {}, {"x"}, {}, "i"}}},
      {"x BETWEEN 1 AND 10", {{"x BETWEEN 1 AND 10", {"1", "10"}, {}, {"x"}, {}, ""}}},
      {"a = 1 AND b = 2", {{"a = 1", {"1"}, {}, {"a"}, {}, "eb"}, {"b = 2", {"2"}, {}, {"b"}, {}, "eb"}}},
      // The tree keeps no unary plus, so +5 reads as the number 5 itself.
      {"s = -5 AND t = -(5) AND u = (5) AND v = +5",
       {{"s = -5", {"-5"}, {}, {"s"}, {}, "eb"},
        {"t = -(5)", {"-5"}, {}, {"t"}, {}, "eb"},
        {"u = (5)", {"5"}, {}, {"u"}, {}, "eb"},
        {"v = 5", {"5"}, {}, {"v"}, {}, "eb"}}},
      {"lower(t.Name) = 'ABC'", {{"LOWER(t.Name) = 'ABC'", {}, {"'ABC'"}, {"Name"}, {P{"Name", "t"}}, "eb"}}},
      {"T.Col = concat(b, 'x', 'x')",
       {{"T.Col = CONCAT(b, 'x', 'x')", {}, {"'x'", "'x'"}, {"Col", "b"}, {P{"b", std::nullopt}}, "ebw"}}},
      {"a = (SELECT max(c) FROM t WHERE c < 7)",
       {{"a = (SELECT MAX(c) FROM t WHERE c < 7)", {}, {}, {"a", "c"}, {P{"c", std::nullopt}}, "eb"},
        {"c < 7", {"7"}, {}, {"c"}, {}, "b"}}},
      {"a IN (SELECT c FROM t)", {}},
  };
  varilex::Dialect dialect = varilex::dialect_from_type(varilex::DialectType::PostgreSQL);
  for (const Case& c : cases) {
    std::string sql = "SELECT 1 FROM t WHERE " + c.where;
    auto statements = parse_rules_sql(sql, "postgres");
    ASSERT_TRUE(statements.ok()) << sql;
    const auto* select = statements.value().front().get_if<varilex::ast::Select>();
    ASSERT_NE(select, nullptr) << sql;
    // The source name differs from the table `t` in the SQL, so the checks at the end of the loop
    // show that each record takes its sources from this context and not from the FROM clause.
    PredicateContext context{{"src"}, true};
    std::vector<ComparisonPredicate> got = collect_select_predicates(*select, context, dialect);
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(got.size(), c.want.size()) << sql;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const ComparisonPredicate& g = got[i];
      const Want& w = c.want[i];
      EXPECT_EQ(g.predicate_text, w.text) << sql;
      EXPECT_EQ(g.numeric_operands, w.numbers) << sql;
      EXPECT_EQ(g.string_literals, w.strings) << sql;
      EXPECT_EQ(g.identifier_names, w.names) << sql;
      EXPECT_EQ(g.wrapped_columns, w.wrapped) << sql;
      // The letters are joined in the fixed order e, i, b, w, so the expected flags must be
      // written in that order, such as "ebw" for the `concat` case.
      std::string flags = std::string(g.is_equality ? "e" : "") + (g.is_in_list ? "i" : "") +
                          (g.is_binary_comparison ? "b" : "") + (g.has_wrapped_string_literal ? "w" : "");
      EXPECT_EQ(flags, w.flags) << sql;
      EXPECT_EQ(g.source_names, context.source_names);
      EXPECT_TRUE(g.single_source);
    }
  }
}

}  // namespace
}  // namespace vantrel::rules
