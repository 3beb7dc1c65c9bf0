// JSON path and JSON function writers over hand-built trees, and the key
// split of path texts.
#include <gtest/gtest.h>

#include "sql/generator/expression_routines.h"
#include "sql/generator/generator.h"
#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/generated/records_array_struct_json_functions.h"
#include "sql/ast/generated/records_json_construction.h"
#include "sql/ast/generated/records_json_path.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_select.h"

namespace varilex {
namespace {

using namespace tree_cases;
using D = DialectType;
using K = ExpressionKind;

// The root carries no data, so it is made from its kind alone instead of from a record.
Expression root() { return Expression::empty(K::JSONPathRoot); }
// Takes an expression rather than a string, so that tests can also pass a wildcard or a column,
// which a path treats differently from a constant text.
Expression key(Expression k) { return node(ast::JSONPathKey{std::move(k)}); }
Expression subscript(Expression i) { return node(ast::JSONPathSubscript{std::move(i)}); }
// The pieces are taken as given and no root is added: path({key(str("a"))}) is written as '.a',
// without the $.
Expression path(std::vector<Expression> pieces) { return node(ast::JSONPath{std::move(pieces), std::nullopt}); }

TEST(JsonWriters, PathsAsOneString) {
  // Start and end without a step give [1:3]; the second colon appears only when a step is present,
  // as in [::2].
  ast::JSONPathSlice slice{var("1"), var("3"), std::nullopt};
  // A key stays bare if it is a word, and letters outside ASCII count as word letters. A hyphen or
  // a quote makes the writer put the key in double quotes. The single quote in it's shows the
  // target's own escaping of the whole string: doubled by default, with a backslash for BigQuery.
  run({
      {"keys", path({root(), key(str("a")), key(str("b"))}), "'$.a.b'"},
      {"subscript", path({root(), key(str("a")), subscript(num("0"))}), "'$.a[0]'"},
      {"slice", path({root(), key(str("a")), node(slice)}), "'$.a[1:3]'"},
      {"union", path({root(), node(ast::JSONPathUnion{{var("0"), var("2")}})}), "'$[0, 2]'"},
      {"no root", path({key(str("a"))}), "'.a'"},
      {"empty", path({}), "''"},
      {"empty key", path({root(), key(str(""))}), "'$.'"},
      {"letters of other scripts stay bare", path({root(), key(str("\xc3\xa9t\xc3\xa9_\xc3\x9f"))}),
       "'$.\xc3\xa9t\xc3\xa9_\xc3\x9f'"},
      {"a key that is not a word is quoted", path({root(), key(str("a-b"))}), "'$.\"a-b\"'"},
      // A quote or backslash inside a quoted key is escaped by the path
      // language; the whole path is a string escaped by the target.
      {"quote in a key", path({root(), key(str("x\"y"))}), "'$.\"x\\\"y\"'"},
      {"single quote in a key", path({root(), key(str("it's"))}), "'$.\"it''s\"'"},
      {"bigquery escaping", path({root(), key(str("it's"))}), "'$.\"it\\'s\"'", D::BigQuery},
      {"wildcards", path({root(), key(node(ast::Star{})), subscript(node(ast::Star{}))}), "'$.*[*]'"},
      {"recursive step", path({root(), node(ast::JSONPathRecursive{std::nullopt}), key(str("a"))}), "'$...a'"},
  });
}

// A path is one constant string, so a column's value cannot be placed in it. The piece is left
// out, the rest is still written, as in '$.a', and a report is made. At level 3 the same report
// becomes an error, and the expected text is then the error message.
TEST(JsonWriters, PathPiecesThatAreNotConstantsAreReported) {
  run({
      {"key from a column", path({root(), key(str("a")), key(id("k"))}), "'$.a'", kNoDialect, false, false, 1, false,
       {"a JSON path key that is not a constant text cannot be written in a path"}},
      {"index from a column", path({root(), key(str("a")), subscript(id("i"))}), "'$.a'", kNoDialect, false, false,
       1, false, {"a JSON path index that is not a constant number cannot be written in a path"}},
      {"fails at level 3", path({root(), subscript(id("i"))}),
       "Generation error: a JSON path index that is not a constant number cannot be written in a path", kNoDialect,
       false, false, 3, true},
  });
}

// Outside a path each step is written directly, without the quotes of a string literal. A key
// holding the identifier k is accepted here as .k, while the same key inside a path is reported.
TEST(JsonWriters, PathStepsOnTheirOwn) {
  run({
      {"filter", node(ast::JSONPathFilter{id("f")}), "?(f)"},
      {"script", node(ast::JSONPathScript{id("s")}), "(s)"},
      {"recursive alone", node(ast::JSONPathRecursive{std::nullopt}), ".."},
      {"recursive key", node(ast::JSONPathRecursive{node(ast::JSONPathKey{id("k")})}), "...k"},
      {"subscript", node(ast::JSONPathSubscript{var("0")}), "[0]"},
      {"key", node(ast::JSONPathKey{id("k")}), ".k"},
      {"slice with a step only", node(ast::JSONPathSlice{std::nullopt, std::nullopt, var("2")}), "[::2]"},
      {"empty slice", node(ast::JSONPathSlice{}), "[:]"},
      {"empty union", node(ast::JSONPathUnion{}), "[]"},
  });
}

TEST(JsonWriters, ExtractionFunctions) {
  ast::JSONExtract extract;
  extract.this_ = id("c");
  extract.expression = id("p1");
  extract.expressions = {id("p2"), id("p3")};
  // Copied before the mark is set, so the two trees differ in nothing but variant_extract.
  ast::JSONExtract marked = extract;
  // The mark selects the variant form, get_path(c, p1) for PostgreSQL and c:p1 for Databricks.
  // Either has room for one path, so p2 and p3 are both left out, with a single report for the
  // two.
  marked.variant_extract = boolean(true);
  ast::JSONExtractScalar scalar;
  scalar.this_ = id("c");
  scalar.expression = id("p");
  scalar.json_type = id("t");
  // In the quote option the word QUOTES is written even when the record is empty; the first member
  // goes before it and the second adds SCALAR_ONLY after it.
  run({
      {"further paths", node(extract), "JSON_EXTRACT(c, p1, p2, p3)", D::Databricks},
      {"marked, other target", node(marked), "get_path(c, p1)", D::PostgreSQL, true, false, 1, false,
       {"a further path of a variant extraction is not written"}},
      {"marked, path not a string", node(marked), "c:p1", D::Databricks, false, false, 1, false,
       {"a further path of a variant extraction is not written"}},
      {"scalar", node(scalar), "json_extract_scalar(c, p)", kNoDialect, true},
      {"jsonb scalar", node(ast::JSONBExtractScalar{id("c"), id("p"), std::nullopt}), "JSONB_EXTRACT_SCALAR(c, p)"},
      {"array without path", node(ast::JSONExtractArray{id("c"), std::nullopt}), "JSON_EXTRACT_ARRAY(c)"},
      {"quotes", node(ast::JSONExtractQuote{}), "QUOTES"},
      {"quotes with both", node(ast::JSONExtractQuote{var("KEEP"), var("1")}), "KEEP QUOTES SCALAR_ONLY"},
      {"quotes lower", node(ast::JSONExtractQuote{std::nullopt, var("1")}), "quotes scalar_only", kNoDialect, true},
      {"jsonb exists", node(ast::JSONBExists{id("x"), std::nullopt}), "JSONB_EXISTS(x)"},
      {"key value", node(ast::JSONKeyValue{id("k"), id("v")}), "k: v"},
  });
}

TEST(JsonWriters, ScalarFunctionsAndAggregates) {
  // Fills the clauses together to fix their order inside the parentheses: ORDER BY, null handling,
  // RETURNING, STRICT. They are separated by spaces, since a comma would make them further
  // arguments.
  ast::JSONArrayAgg all;
  all.this_ = id("x");
  all.order = node(ast::OrderBy{{ast::Ordered{.this_ = id("y")}}});
  all.null_handling = var("ABSENT ON NULL");
  all.return_type = id("t");
  all.strict = var("1");
  ast::JSONArrayAgg other_order;
  other_order.this_ = id("x");
  // The order member can hold any expression. One that is not an OrderBy is written as it is after
  // the value, with no ORDER BY in front.
  other_order.order = id("e");
  ast::JSONArrayAgg empty_order;
  empty_order.this_ = id("x");
  empty_order.order = node(ast::OrderBy{});
  // A separate record for the same function name. It holds the ordering as a typed list and the
  // null handling as an enum, where the record above holds expressions. Its filter is written
  // after the closing parenthesis.
  ast::JsonArrayAggFunc sql_json;
  sql_json.this_ = id("x");
  sql_json.order_by = std::vector<ast::Ordered>{ast::Ordered{.this_ = id("y")}};
  sql_json.null_handling = ast::JsonNullHandling::AbsentOnNull;
  sql_json.filter = id("c");
  ast::JsonObjectAggFunc object{id("k"), id("v"), ast::JsonNullHandling::NullOnNull};
  ast::JSONColumnDef column;
  column.this_ = id("doc");
  // The type is stored as text and keeps its lower case even though the keywords around it are in
  // capitals.
  column.kind = "varchar(100)";
  column.format_json = true;
  column.path = id("p");
  ast::JSONColumnDef nested;
  nested.path = id("p");
  // A nested schema switches the column to the NESTED PATH form, with the schema written after the
  // path.
  nested.nested_schema = id("s");
  nested.ordinality = var("1");
  ast::JSONColumnDef path_only;
  path_only.path = id("p");
  ast::OpenJSONColumnDef open{id("id"), "", id("p"), var("1")};
  // Rows that lose something state it: JSON_VALUE_ARRAY its path, JSON_STRIP_NULLS its options.
  // The append row passes paths and values as one flat list, which must keep its alternating order
  // p1, x, p2, y.
  run({
      {"strip nulls", node(ast::JSONStripNulls{id("c"), std::nullopt, var("1")}), "JSON_STRIP_NULLS(c)", kNoDialect,
       false, false, 1, false, {"the array and empty-value options of JSON_STRIP_NULLS is not written"}},
      {"value array drops its path", node(ast::JSONValueArray{id("c"), id("p")}), "json_value_array(c)", kNoDialect,
       true, false, 1, false, {"the path of JSON_VALUE_ARRAY is not written"}},
      {"keys at depth", node(ast::JSONKeysAtDepth{id("c"), var("2"), std::nullopt}), "JSON_KEYS(c, 2)"},
      {"array contains", node(ast::JSONArrayContains{id("c"), id("x"), std::nullopt}), "JSON_ARRAY_CONTAINS(c, x)"},
      {"array append", node(ast::JSONArrayAppend{id("c"), {id("p1"), id("x"), id("p2"), id("y")}}),
       "JSON_ARRAY_APPEND(c, p1, x, p2, y)"},
      {"array insert empty", node(ast::JSONArrayInsert{id("c"), {}}), "JSON_ARRAY_INSERT(c)"},
      {"jsonb object agg", node(ast::JSONBObjectAgg{id("k"), id("v")}), "JSONB_OBJECT_AGG(k, v)"},
      {"arrayagg, every clause", node(all), "JSON_ARRAYAGG(x ORDER BY y ABSENT ON NULL RETURNING t STRICT)"},
      {"arrayagg, another order", node(other_order), "JSON_ARRAYAGG(x e)"},
      {"arrayagg, empty order", node(empty_order), "JSON_ARRAYAGG(x ORDER BY )"},
      {"sql/json arrayagg lower", node(sql_json), "json_arrayagg(x order by y absent on null) filter(where c)",
       kNoDialect, true},
      {"objectagg", node(object), "JSON_OBJECTAGG(k: v NULL ON NULL)"},
      {"column", node(column), "doc varchar(100) FORMAT JSON PATH p"},
      {"nested column", node(nested), "NESTED PATH p s"},
      {"column with a path only", node(path_only), " PATH p"},
      {"openjson column without type", node(open), "id  p AS JSON"},
  });
}

TEST(JsonWriters, PathTextKeys) {
  struct Row {
    const char* path;
    std::vector<std::string> keys;
  };
  // "$.a[0].b" splits into a, 0 and b: dots and brackets both end a key, and an index is kept as
  // text. A leading $ is dropped even without a dot after it. Empty parts between dots vanish, but
  // empty brackets give an empty key. A star counts as a key after a dot and not in brackets. An
  // unclosed bracket or quote takes the rest of the text, and a ] inside quotes belongs to the
  // key.
  const Row rows[] = {
      {"$.a.b", {"a", "b"}},         {"$", {}},           {"", {}},          {"a..b", {"a", "b"}},
      {"$.a[0].b", {"a", "0", "b"}}, {"$['x.y']", {"x.y"}}, {"$.a[*]", {"a"}}, {"$.a.*", {"a", "*"}},
      {"$.a[]", {"a", ""}},          {"a[", {"a", ""}},    {"$x", {"x"}},     {"['ab", {"ab"}},
      {"$.a[\"b]c\"]", {"a", "b]c"}},
  };
  for (const Row& r : rows) EXPECT_EQ(split_json_path(r.path), r.keys) << r.path;
}

}  // namespace
}  // namespace varilex
