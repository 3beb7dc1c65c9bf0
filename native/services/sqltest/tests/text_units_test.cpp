// The text operations of the SQL-test compiler that no entry point reaches
// in all their cases: CTE slicing and renaming, CTE assembly, the protected
// spans and reference names, the helper scope, and the reference rewrites.
// Each table holds whole inputs and whole expected results.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "native/services/sqltest/cte_slices.h"
#include "native/services/sqltest/cte_sql.h"
#include "native/services/sqltest/inventory.h"
#include "native/services/sqltest/markers.h"
#include "native/services/sqltest/reference_discovery.h"
#include "native/services/sqltest/reference_patterns.h"
#include "native/services/sqltest/rendering.h"

namespace vantrel::sqltest {
namespace {

// The positional order is backtick, backslash in single quotes, backslash in double quotes, dollar
// quotes, brackets. Backticks are off here, unlike the flags that resolve_dialect_quote_flags
// gives for "generic".
constexpr ScanFlags kGeneric{false, false, false, true, false};
// Differs from kGeneric only in the last flag, which lets [a]]b] read as one quoted name.
constexpr ScanFlags kTsql{false, false, false, true, true};

// The patterns are built on the first call and kept in a function-local static, so the returned
// reference stays valid for the whole run and the tests share one set.
const ReferencePatterns& patterns() {
  static const ReferencePatterns p = std::move(sql_test_reference_patterns().value());
  return p;
}

// ---- slices -------------------------------------------------------------------

struct SliceCase {
  std::string text;
  ScanFlags flags;
  // name|head|body per slice, then the tail; empty when not sliceable.
  std::vector<std::string> slices;
  // The statement after the CTE list, without its closing semicolon but with a trailing comment
  // kept, as in "SELECT 1 -- end".
  std::string tail;
  // Set only where scanning itself fails. Empty slices with no failure mean the text scans but has
  // a form that is not cut, such as WITH RECURSIVE or a WITH that no statement follows.
  std::optional<SliceFailure> failure;
};

// The slice name is the lookup form, unquoted and, for a bare name, in lower case, while the head
// keeps the authored spelling: Orders gives "orders|Orders|SELECT 1". A column list belongs to the
// head, not to the name.
TEST(CteSlices, SplitLeadingWith) {
  const std::vector<SliceCase> cases = {
      {"WITH a AS (SELECT 1), \"b c\" (x) AS (SELECT x FROM a) SELECT * FROM \"b c\";", kGeneric,
       {"a|a|SELECT 1", "b c|\"b c\" (x)|SELECT x FROM a"}, "SELECT * FROM \"b c\"", std::nullopt},
      {"/* c */ with a as (select ')' x) select * from a", kGeneric, {"a|a|select ')' x"}, "select * from a",
       std::nullopt},
      {"WITH Orders AS (SELECT 1) SELECT 1 -- end", kGeneric, {"orders|Orders|SELECT 1"}, "SELECT 1 -- end",
       std::nullopt},
      {"WITH [a]]b] AS (SELECT 1) SELECT 1", kTsql, {"a]b|[a]]b]|SELECT 1"}, "SELECT 1", std::nullopt},
      {"WITH [a]]b] AS (SELECT 1) SELECT 1", kGeneric, {}, "", std::nullopt},
      {"WITH RECURSIVE r AS (SELECT 1) SELECT * FROM r", kGeneric, {}, "", std::nullopt},
      {"SELECT 1", kGeneric, {}, "", std::nullopt},
      {"WITH a AS (SELECT 1)", kGeneric, {}, "", std::nullopt},
      {"WITH a AS (SELECT 1);", kGeneric, {}, "", std::nullopt},
      {"WITH a AS MATERIALIZED (SELECT 1) SELECT 1", kGeneric, {}, "", std::nullopt},
      {"WITH a AS (SELECT 1 /* unclosed", kGeneric, {}, "", SliceFailure::BlockComment},
      {"WITH a AS (SELECT 'x", kGeneric, {}, "", SliceFailure::Quoted},
      {"WITH a AS (SELECT (1", kGeneric, {}, "", SliceFailure::Parenthesis},
  };
  for (const SliceCase& c : cases) {
    SplitResult r = split_leading_with(c.text, c.flags);
    // The result is a variant of a failure or an optional cut, so the expected failure is settled
    // first. Reading the other alternative with std::get would throw.
    if (c.failure) {
      ASSERT_TRUE(std::holds_alternative<SliceFailure>(r)) << c.text;
      EXPECT_EQ(std::get<SliceFailure>(r), *c.failure) << c.text;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<std::optional<CteSlices>>(r)) << c.text;
    const auto& cut = std::get<std::optional<CteSlices>>(r);
    if (c.slices.empty()) {
      EXPECT_FALSE(cut.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(cut.has_value()) << c.text;
    std::vector<std::string> got;
    for (const CteSlice& s : cut->slices) {
      got.push_back(s.name + "|" + std::string(s.head) + "|" + std::string(s.body));
      // Ties start to the original text: it is the byte offset of the head. In the first case the
      // second slice starts at 22, and the 9 bytes from there are "b c" (x) with its quotes.
      EXPECT_EQ(c.text.compare(s.start, s.head.size(), s.head), 0) << c.text;
    }
    EXPECT_EQ(got, c.slices) << c.text;
    EXPECT_EQ(cut->tail, c.tail) << c.text;
  }
}

// Repeated semicolons go together with the spaces and comments around them, so "SELECT 1 ; ; --
// done" becomes "SELECT 1". A semicolon inside a string or comment does not count as a terminator,
// and text with an unclosed quote comes back unchanged.
TEST(CteSlices, StatementWithoutTrailingSemicolon) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SELECT 1 ; ; -- done", "SELECT 1"}, {";", ""}, {"SELECT ';'", "SELECT ';'"},
      {"SELECT 'x;", "SELECT 'x;"},         {"SELECT 1;\n", "SELECT 1"}, {"SELECT 1 /* a; */ ;", "SELECT 1"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(statement_without_trailing_semicolon(text, kGeneric), want) << text;
}

// Flags stand in definition order and follow use through other CTEs: the final SELECT names only
// b, yet a is used because b reads it, and c stays false. A string 'a' is no use of a, while both
// B and "B" count as uses of b.
TEST(CteSlices, UsedCteFlags) {
  const std::vector<std::pair<std::string, std::vector<bool>>> cases = {
      {"WITH a AS (SELECT 1), b AS (SELECT * FROM a), c AS (SELECT 2) SELECT * FROM b", {true, true, false}},
      {"WITH a AS (SELECT 1), b AS (SELECT * FROM a), c AS (SELECT 2) SELECT * FROM B", {true, true, false}},
      {"WITH a AS (SELECT 1), b AS (SELECT 2) SELECT 'a', \"B\" FROM t", {false, true}},
  };
  for (const auto& [text, want] : cases) {
    // The split result is a temporary, so auto takes the cut out of it by value before it is
    // destroyed. std::get throws if the split failed, which none of these texts should cause.
    auto cut = std::get<std::optional<CteSlices>>(split_leading_with(text, kGeneric));
    ASSERT_TRUE(cut.has_value()) << text;
    EXPECT_EQ(used_cte_flags(*cut, kGeneric), want) << text;
  }
}

// ---- renaming ------------------------------------------------------------------

struct RenameCase {
  std::string text;
  // Each rename pairs the new name with the zero-based index of the slice to rename. An index past
  // the last slice, like 5 in a text with two, is refused.
  std::vector<CteRename> renames;
  // Empty when the rename must be refused. A refusal yields no partly rewritten text.
  std::optional<std::string> want;
};

TEST(CteRenaming, RenameCtes) {
  const std::string base = "WITH a AS (SELECT 1 AS x), b AS (SELECT x FROM a) SELECT x FROM b";
  const std::vector<RenameCase> cases = {
      {base, {{"t1", 0}}, "WITH t1 AS (SELECT 1 AS x), b AS (SELECT x FROM t1) SELECT x FROM b"},
      {base, {{"t2", 1}}, "WITH a AS (SELECT 1 AS x), t2 AS (SELECT x FROM a) SELECT x FROM t2"},
      {base, {}, base},
      {"WITH a AS (SELECT 1 AS id), b AS (SELECT 1 AS id) SELECT * FROM b JOIN a ON a.id = b.id", {{"n", 0}},
       "WITH n AS (SELECT 1 AS id), b AS (SELECT 1 AS id) SELECT * FROM b JOIN n ON n.id = b.id"},
      {"WITH a AS (SELECT 1) SELECT * FROM x CROSS APPLY a", {{"n", 0}},
       "WITH n AS (SELECT 1) SELECT * FROM x CROSS APPLY n"},
      {"WITH a AS (SELECT 1) SELECT x.a FROM /* c */ a -- a\n WHERE 'a' = 'a'", {{"n", 0}},
       "WITH n AS (SELECT 1) SELECT x.a FROM /* c */ n -- a\n WHERE 'a' = 'a'"},
      {"WITH a AS (SELECT 1) SELECT * FROM a.tbl", {{"n", 0}}, "WITH n AS (SELECT 1) SELECT * FROM a.tbl"},
      // A column with the CTE's name, mixed schema and qualifier uses, a use
      // before the definition, a new name that does not re-lex, an unclosed
      // quote: all refused.
      {"WITH a AS (SELECT 1) SELECT a FROM t", {{"n", 0}}, std::nullopt},
      {"WITH a AS (SELECT 1) SELECT a.col FROM a.tbl", {{"n", 0}}, std::nullopt},
      {"WITH b AS (SELECT * FROM a), a AS (SELECT 1) SELECT 1 FROM b", {{"n", 1}}, std::nullopt},
      {base, {{"t 1", 0}}, std::nullopt},
      {"WITH a AS (SELECT 'x) SELECT 1", {}, std::nullopt},
      {base, {{"n", 5}}, std::nullopt},
  };
  for (const RenameCase& c : cases) {
    // Stays empty when the text cannot be split. The unclosed-quote case therefore reaches
    // rename_ctes with no slices and no renames and must still be refused, whereas well-formed
    // text with no renames comes back as it was.
    std::vector<CteSlice> slices;
    auto split = split_leading_with(c.text, kGeneric);
    // Two checks are needed: get_if is null when the split failed, and the optional it points to
    // is empty when the text is not sliceable.
    if (auto* cut = std::get_if<std::optional<CteSlices>>(&split); cut && *cut) slices = (*cut)->slices;
    EXPECT_EQ(rename_ctes(c.text, slices, c.renames, kGeneric), c.want) << c.text;
  }
}

// ---- assembly ------------------------------------------------------------------

TEST(CteAssembly, DefinitionsAndPrepending) {
  // Trailing whitespace is trimmed from the body before the closing parenthesis is added.
  EXPECT_EQ(render_cte_definition("a", "SELECT 1  \n"), "a AS (SELECT 1)");
  // A line comment runs to the end of its line and would swallow the closing parenthesis, so a
  // newline goes in before it.
  EXPECT_EQ(render_cte_definition("a", "SELECT 1 -- one"), "a AS (SELECT 1 -- one\n)");
  // Only the last line matters: the comment has already ended at the newline before FROM t, so no
  // extra one is added.
  EXPECT_EQ(render_cte_definition("a", "SELECT 1 -- one\nFROM t"), "a AS (SELECT 1 -- one\nFROM t)");
  // The check looks for the two dashes without asking whether they are quoted. Here it costs one
  // needless newline, which does not change the meaning of the SQL.
  EXPECT_EQ(render_cte_definition("a", "SELECT '--'"), "a AS (SELECT '--'\n)");
  const std::vector<NamedSql> a = {{"a", "SELECT 1"}};
  // New definitions go in front of the authored ones, after WITH or WITH RECURSIVE, because a
  // later CTE may read an earlier one. A leading comment and the authored spacing survive, as in
  // "with  a". WITH has to be a whole word: "without" and "with_x" get a fresh clause instead.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SELECT * FROM a", "WITH a AS (SELECT 1) SELECT * FROM a"},
      {"with  b as (select 2) select * from a, b", "with  a AS (SELECT 1), b as (select 2) select * from a, b"},
      {"WITH RECURSIVE r AS (SELECT 1) SELECT 1", "WITH RECURSIVE a AS (SELECT 1), r AS (SELECT 1) SELECT 1"},
      {"/* x */ WITH b AS (SELECT 2) SELECT 1", "/* x */ WITH a AS (SELECT 1), b AS (SELECT 2) SELECT 1"},
      {"without", "WITH a AS (SELECT 1) without"},
      {"with_x", "WITH a AS (SELECT 1) with_x"},
  };
  for (const auto& [sql, want] : cases) EXPECT_EQ(prepend_ctes(a, sql), want) << sql;
  EXPECT_EQ(prepend_ctes({}, "SELECT 1"), "SELECT 1");
  // The argument order is the reverse of prepend_ctes: the statement comes first, then the
  // definitions.
  EXPECT_EQ(with_ctes("SELECT 1", {{"a", "SELECT 2"}, {"b", "SELECT 3"}}), "WITH a AS (SELECT 2), b AS (SELECT 3) SELECT 1");
}

// ---- patterns ------------------------------------------------------------------

TEST(ReferencePatterns, ReferenceNames) {
  const auto& p = patterns();
  // The function name matches in any case, but the quoted name keeps its spelling. An empty name
  // or a space after the parenthesis gives no match. Quoted and commented calls are skipped,
  // though an unclosed quote protects nothing, so "x" after 'abc is still found. Nothing is
  // required before __ref, which is why my__ref("x") counts, and repeats are kept in order.
  const std::vector<std::pair<std::string, std::vector<std::string>>> refs = {
      {"select * from __REF(\"Orders\")", {"Orders"}},
      {"__ref(\"a b.c\") __ref(\"\") __ref( \"a\")", {"a b.c"}},
      {"select '__ref(\"x\")', $$ __ref(\"y\") $$ -- __ref(\"z\")\n /* __ref(\"w\") */", {}},
      {"'abc __ref(\"x\")", {"x"}},
      {"my__ref(\"x\") __ref(\"a\") __ref(\"a\")", {"x", "a", "a"}},
      {"'it''s' __ref(\"q\")", {"q"}},
  };
  for (const auto& [text, want] : refs)
    EXPECT_EQ(collect_reference_names(p.ref_call, p.protected_span, text), want) << text;
  PatternMatch m;
  // Unlike __ref, this call allows spaces around its arguments.
  std::string dbt = "__dbt_ref( \"pkg\" , \"model\" )";
  ASSERT_TRUE(p.dbt_ref_call.find(dbt, 0, m));
  // Package and model are joined with two underscores, the same form that follows the prefix in a
  // mock name such as __dbt_ref__pkg__orders.
  EXPECT_EQ(referenced_name(RefKind::DbtRef, dbt, m), "pkg__model");
  // Exactly two arguments are accepted, so a third one leaves the call unmatched.
  EXPECT_FALSE(p.dbt_ref_call.find("__dbt_ref(\"a\", \"b\", \"c\")", 0, m));
  // This pattern needs only the function name and the opening parenthesis, so it finds a call
  // whose arguments are missing. __udf is not among its names.
  EXPECT_TRUE(p.any_reference_call.find("x __SOURCE(", 0, m));
  EXPECT_FALSE(p.any_reference_call.find("__udf(\"f\")", 0, m));
}

TEST(ReferencePatterns, ProtectedSpansMatchThePattern) {
  // The hand scanner gives the pattern's own matches.
  const auto& p = patterns();
  // Holds inputs only. The expected spans are computed from the pattern at run time, so a change
  // to the pattern moves the expectation and the hand scanner has to follow it. The odd quote
  // counts and unclosed openers are where the two could most easily part.
  const std::vector<std::string> texts = {
      "a 'b''c' \"d\"\"e\" `f` $$g$$ -- h\n/* i */ j",
      "'abc''", "'a'''", "\"x", "$$ open", "/* open", "-- end", "x '' y", "'''", "`a``",
      "select 'x' || \"Y\" -- q\n from /* c */ t where a = $$b$$",
  };
  for (const std::string& t : texts) {
    Spans want;
    for (const PatternMatch& m : p.protected_span.find_all(t)) want.emplace_back(m.start, m.end);
    EXPECT_EQ(protected_spans(p.protected_span, t), want) << t;
  }
}

// ---- helper scope and rewrites -------------------------------------------------

TestCteInventory inventory(const std::vector<CteInput>& authored) {
  TestCteInventory inv = collect_test_ctes(authored, {}, {});
  // The scope is derived from the collected CTEs, so it can only be built once they are in place.
  // The selection and inlining tests below rely on both parts being filled.
  inv.helper_scope = build_helper_scope(inv, patterns());
  return inv;
}

TEST(HelperScope, DependenciesAndSelection) {
  TestCteInventory inv = inventory({{"__ref__orders", "SELECT * FROM __source__raw"},
                                    {"__source__raw", "SELECT 1 AS id"},
                                    {"base", "SELECT 2"},
                                    {"Base", "SELECT 3"},
                                    {"__assert__x", "SELECT 4"}});
  std::vector<std::string> names;
  // The result lists what the CTE reads and leaves out the CTE itself.
  for (const HelperCte* h : helper_dependencies(inv.helper_scope, "__ref__orders")) names.push_back(h->name);
  EXPECT_EQ(names, std::vector<std::string>{"__source__raw"});
  // The quoted "__REF__Orders" still finds __ref__orders, since the name is matched without regard
  // to case.
  auto picked = select_helper_ctes("select * from \"__REF__Orders\", base", inv, patterns(), "t");
  ASSERT_TRUE(picked.ok());
  std::vector<std::string> order;
  for (const auto& [name, sql] : picked.value().ctes) order.push_back(name);
  // Bare names come before quoted ones; "base" resolves to the later of the
  // two authored CTEs that differ only in case.
  EXPECT_EQ(order, (std::vector<std::string>{"Base", "__source__raw", "__ref__orders"}));
  // Keys are mock names without their prefix. raw is present although the query never names it,
  // because orders depends on it; Base is a plain helper and adds no key.
  EXPECT_EQ(picked.value().mock_keys, (std::set<std::string>{"orders", "raw"}));
  // None of these is a use: the name sits in a string, in a comment, or directly after a letter or
  // digit that makes it part of a longer word.
  for (std::string sql : {"select '__ref__orders'", "-- __ref__orders", "x__ref__orders", "1__ref__orders"}) {
    auto none = select_helper_ctes(sql, inv, patterns(), "t");
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().ctes.empty()) << sql;
  }
  // Collecting such an inventory succeeds. The conflict is reported only when a query selects the
  // clashing CTE, so the last check, which reads __actual_x with one underscore, passes. The
  // message shows the authored spelling __Actual__x, not the one in the query.
  TestCteInventory clash = inventory({{"__Actual__x", "SELECT 1"}, {"__actual_x", "SELECT 2"}});
  auto refused = select_helper_ctes("SELECT * FROM __actual__x", clash, patterns(), "t");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "compile_input:SQL test 't' defines CTE '__Actual__x', which conflicts with the generated CTE");
  EXPECT_TRUE(select_helper_ctes("SELECT * FROM __actual_x", clash, patterns(), "t").ok());
}

TEST(ReferenceMarkers, InliningRenamingAndFunctionCalls) {
  // h has no mock prefix, so it is a helper. It appears in a WITH clause inside each inlined mock
  // below, even though no mock's SQL mentions it.
  TestCteInventory inv = inventory({{"__ref__orders", "SELECT 1 AS id"}, {"__dbt_ref__pkg__orders", "SELECT 2 AS id"},
                                    {"__table_fn__f", "SELECT 3 AS v"}, {"h", "SELECT 0"}});
  // Both collections are passed to several calls in turn and are not cleared in between, so the
  // marker check has to come right after the first call.
  std::set<std::string> used;
  std::vector<std::string> markers;
  // The reference name is matched with its case, so __ref("Orders") finds no mock and stays as
  // written, as does the call in the comment.
  EXPECT_EQ(inline_mock_references("select * from __ref(\"orders\") join __ref(\"Orders\") -- __ref(\"orders\")",
                                   RefKind::Ref, inv, patterns(), used, markers),
            "select * from (WITH h AS (SELECT 0) SELECT 1 AS id) join __ref(\"Orders\") -- __ref(\"orders\")");
  EXPECT_EQ(markers, std::vector<std::string>{"__ref__orders"});
  std::map<std::string, std::string, std::less<>> replacements = {{"orders", "chain_orders"}};
  std::vector<std::string> replaced;
  // A replacement takes precedence over inlining the mock: the call turns into the bare name
  // chain_orders. Both calls are rewritten, but the name is recorded once in replaced.
  EXPECT_EQ(inline_mock_references("__ref(\"orders\") __ref(\"orders\")", RefKind::Ref, inv, patterns(), used, markers,
                                   &replacements, &replaced),
            "chain_orders chain_orders");
  EXPECT_EQ(replaced, std::vector<std::string>{"orders"});
  EXPECT_EQ(inline_mock_references("__dbt_ref(\"pkg\", \"orders\")", RefKind::DbtRef, inv, patterns(), used, markers),
            "(WITH h AS (SELECT 0) SELECT 2 AS id)");
  // Keys pair the function name with the reference name, so a rename of a source does not touch a
  // ref of the same name. A reference without an entry is left alone.
  CtesByReference renames = {{{"__source", "raw"}, "src_raw"}};
  EXPECT_EQ(rename_references("__source(\"raw\") __source(\"other\")", RefKind::Source, patterns(), renames),
            "src_raw __source(\"other\")");

  // f and g differ in their third field, which holds an empty string in f and no value in g. The
  // call to g is expected to stay unrendered.
  FunctionInput f{"f", "my_schema.f_", "", std::nullopt, std::nullopt};
  FunctionInput g{"g", "G(", std::nullopt, std::nullopt, std::nullopt};
  // The table stores pointers to the two locals above, so they must live as long as it is in use.
  FunctionTable functions = {{"f", &f}, {"g", &g}};
  // Spaces between the call and its argument list are dropped. One pass rewrites the outer call
  // and copies its arguments as they are, so the nested __udf("f")(x) remains. A parenthesis
  // inside quotes does not close the list, and a call without an argument list is not rendered.
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"__udf(\"f\") (a, (b))", "my_schema.f_(a, (b))"},
      {"__udf(\"g\")(a)", "__udf(\"g\")(a)"},
      {"__udf(\"f\")(__udf(\"f\")(x))", "my_schema.f_(__udf(\"f\")(x))"},
      {"__udf(\"f\")(')')", "my_schema.f_(')')"},
      {"__udf(\"f\")", "__udf(\"f\")"},
  };
  for (const auto& [text, want] : calls) {
    auto r = render_function_calls(text, patterns().udf_call, patterns(), functions, false);
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_EQ(r.value(), want) << text;
  }
  // The unclosed list is an error even though the table has no function zz, so an unknown name
  // does not hide broken syntax.
  auto unclosed = render_function_calls("__udf(\"zz\")(a", patterns().udf_call, patterns(), functions, false);
  ASSERT_FALSE(unclosed.ok());
  EXPECT_EQ(unclosed.error(), "compile_input:SQL function call contains an unclosed parenthesis");
  // The unclosed quote also leaves the parenthesis open, but the quote is what gets reported.
  auto quote = render_function_calls("__udf(\"f\")('abc", patterns().udf_call, patterns(), functions, false);
  ASSERT_FALSE(quote.ok());
  EXPECT_EQ(quote.error(), "compile_input:SQL function call contains an unclosed quoted string");
  // The argument list is discarded: the whole of __table_fn("f")(1, 2) gives way to the mock's
  // subquery. The used set holds the bare key f, without the prefix.
  auto tf = inline_table_function_mocks("SELECT * FROM __table_fn(\"f\")(1, 2)", inv, patterns());
  ASSERT_TRUE(tf.ok());
  EXPECT_EQ(tf.value().text, "SELECT * FROM (WITH h AS (SELECT 0) SELECT 3 AS v)");
  EXPECT_EQ(tf.value().used, std::set<std::string>{"f"});
}

TEST(GeneratedCtes, RegistrationAndMerging) {
  TestCteInventory inv = inventory({{"__ref__orders", "SELECT * FROM __source__raw"}, {"__source__raw", "SELECT 1"}});
  CompileState state;
  ASSERT_TRUE(add_generated_cte(state, "x", "S", "t").ok());
  // Adding a name again succeeds but keeps the first SQL, so x still holds S and not T.
  // merge_generated_ctes below is stricter and rejects differing SQL.
  ASSERT_TRUE(add_generated_cte(state, "x", "T", "t").ok());
  EXPECT_EQ(state.ctes, (std::vector<NamedSql>{{"x", "S"}}));
  // Registering a mock brings in its dependencies ahead of it, giving x, __source__raw,
  // __ref__orders, and marks the keys of both mocks as used.
  auto marker = add_mock_cte_for_reference(state, RefKind::Ref, "orders", inv, "t");
  ASSERT_TRUE(marker.ok());
  EXPECT_EQ(marker.value(), std::optional<std::string>("__ref__orders"));
  EXPECT_EQ(state.ctes.size(), 3u);
  EXPECT_EQ(state.ctes[1].first, "__source__raw");
  EXPECT_EQ(state.used_mock_keys, (std::set<std::string>{"orders", "raw"}));
  // The kind is part of the lookup: a ref mock named orders does not serve a seed. Having no mock
  // is a success with an empty value, not an error.
  auto none = add_mock_cte_for_reference(state, RefKind::Seed, "orders", inv, "t");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value());
  // A fresh state is used because the clash must come from the reserved name alone, not from a CTE
  // registered earlier.
  CompileState taken;
  taken.taken.insert("__ref__orders");
  auto conflict = add_mock_cte_for_reference(taken, RefKind::Ref, "orders", inv, "t");
  ASSERT_FALSE(conflict.ok());
  EXPECT_EQ(conflict.error(),
            "compile_input:SQL test 't' defines CTE '__ref__orders', which conflicts with the generated ref CTE for "
            "'orders'");
  // Names are compared without case. a repeats A with the same SQL and is dropped, and B folds
  // into b within the second list, so the first spelling wins each time.
  auto merged = merge_generated_ctes({{"A", "S"}}, {{"a", "S"}, {"b", "U"}, {"B", "U"}}, "t");
  ASSERT_TRUE(merged.ok());
  EXPECT_EQ(merged.value(), (std::vector<NamedSql>{{"A", "S"}, {"b", "U"}}));
  // Same name but different SQL cannot be merged, and the message uses the spelling from the
  // second list.
  auto clash = merge_generated_ctes({{"A", "S"}}, {{"a", "T"}}, "t");
  ASSERT_FALSE(clash.ok());
  EXPECT_EQ(clash.error(), "compile_input:SQL test 't' defines CTE 'a', which conflicts with the generated CTE");
}

// ---- references found by parsing ------------------------------------------------

struct DiscoveryCase {
  std::string sql;
  // False means no facts at all, for SQL that does not parse or holds more than one statement.
  // True with empty references means it parsed and contained no usable reference.
  bool found;
  std::vector<std::pair<std::string, std::string>> references;
  std::set<std::string> own;
};

TEST(ReferenceDiscovery, TableReferencesAndOwnCtes) {
  using Refs = std::vector<std::pair<std::string, std::string>>;
  // Function names come back in lower case, and a two-part reference is joined as pkg__orders.
  // Arguments must be double-quoted: bare names and 'orders' parse, but give no reference.
  const std::vector<DiscoveryCase> cases = {
      {"SELECT * FROM __REF(\"a\") AS x JOIN __dbt_ref(\"pkg\", \"orders\") ON 1 = 1", true,
       Refs{{"__ref", "a"}, {"__dbt_ref", "pkg__orders"}}, {}},
      // The FROM items of the outer query first, then the walk into the
      // subquery and the WITH clause.
      {"WITH a AS (SELECT * FROM __source(\"s\")) SELECT * FROM a, (SELECT * FROM __seed(\"z\")) AS q", true,
       Refs{{"__seed", "z"}, {"__source", "s"}}, {"a"}},
      {"SELECT * FROM __ref(orders, other)", true, Refs{}, {}},
      {"SELECT * FROM __ref('orders')", true, Refs{}, {}},
      {"SELECT 1; SELECT 2", false, Refs{}, {}},
      {"SELECT FROM WHERE (((", false, Refs{}, {}},
  };
  for (const DiscoveryCase& c : cases) {
    std::optional<SqlReferenceFacts> facts = discover_sql_references("duckdb", c.sql);
    ASSERT_EQ(facts.has_value(), c.found) << c.sql;
    // The cases without facts end here, since reading an empty optional would be undefined
    // behaviour.
    if (!facts) continue;
    EXPECT_EQ(facts->references, c.references) << c.sql;
    EXPECT_EQ(facts->own_cte_names, c.own) << c.sql;
  }
  // An unknown dialect gives no facts here, whereas resolve_dialect_quote_flags falls back to the
  // generic flags for a name it does not know.
  EXPECT_FALSE(discover_sql_references("no such dialect", "SELECT 1").has_value());
}

// ---- dialect quote flags ------------------------------------------------------

// The quote flags follow the dialect's tokenizer: backticks where it reads
// them as names, a backslash escape in '...' where its strings take one, and
// in "..." where its quoted names take one or "..." is a string with them.
// Brackets mark the T-SQL family by name, letters in any case.
TEST(DialectQuoteFlags, FromTheDialectsTokenizer) {
  struct Case {
    std::optional<std::string> name;
    ScanFlags flags;  // backtick, '\', "\", dollar, brackets
  };
  // An absent name, "generic" and an unknown name must all give the same flags. In the tsql rows
  // backticks stay on beside the brackets, unlike the kTsql constant above.
  const Case cases[] = {
      {std::nullopt, {true, false, false, true, false}},
      {"generic", {true, false, false, true, false}},
      {"unknown-dialect", {true, false, false, true, false}},
      {"bigquery", {true, true, true, true, false}},
      {"snowflake", {true, true, false, true, false}},
      {"databricks", {true, true, true, true, false}},
      {"clickhouse", {true, true, true, true, false}},
      {"tsql", {true, false, false, true, true}},
      {"TSQL", {true, false, false, true, true}},
  };
  for (const Case& c : cases) {
    ScanFlags got = resolve_dialect_quote_flags(c.name);
    std::string label = c.name.value_or("<absent>");
    // The flags are compared one by one so that a failure names the flag as well as the dialect.
    EXPECT_EQ(got.backtick_quotes, c.flags.backtick_quotes) << label;
    EXPECT_EQ(got.single_quote_backslash, c.flags.single_quote_backslash) << label;
    EXPECT_EQ(got.double_quote_backslash, c.flags.double_quote_backslash) << label;
    EXPECT_EQ(got.dollar_quotes, c.flags.dollar_quotes) << label;
    EXPECT_EQ(got.bracket_identifiers, c.flags.bracket_identifiers) << label;
  }
  // The bracket flag goes by the name alone, whatever the dialect it resolves to.
  for (std::string name : {"mssql", "MSSQL", "SqlServer", "fabric", "Fabric"})
    EXPECT_TRUE(resolve_dialect_quote_flags(name).bracket_identifiers) << name;
  // The name has to match as a whole: "tsql2" and "sql server" come close to listed names but must
  // not switch brackets on.
  for (std::string name : {"postgres", "tsql2", "sql server", "duckdb"})
    EXPECT_FALSE(resolve_dialect_quote_flags(name).bracket_identifiers) << name;
}

}  // namespace
}  // namespace vantrel::sqltest
