// Function-call writers over hand-built trees: aggregates with their
// modifiers, regular expressions, hashes and formats, structs and maps,
// higher-order functions, numeric and vector calls, string and conversion
// functions, base64 and machine-learning calls.
#include <gtest/gtest.h>

#include "sql/generator/data_types.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generator.h"
#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/records.h"

namespace varilex {
namespace {

using namespace tree_cases;
using D = DialectType;
using K = ExpressionKind;

// Builds an aggregate call with just its name, arguments and DISTINCT flag. ORDER BY, LIMIT and
// null treatment keep their defaults, so a test that needs one of them fills an
// ast::AggregateFunction itself.
Expression aggregate(std::string name, std::vector<Expression> args, bool distinct = false) {
  ast::AggregateFunction f;
  f.name = std::move(name);
  f.args = std::move(args);
  f.distinct = distinct;
  return node(std::move(f));
}

// The tables here are positional: a row may stop after the expected text, but one that sets a late
// value, such as the configuration callback, has to spell out all the values before it. That is
// why some rows carry a run of default-looking flags.
TEST(FunctionWriters, AggregateCallModifiers) {
  // Operands are named by counting up from 'a', so count_distinct(3) holds a, b and c. DISTINCT is
  // set in each call, whatever the count.
  const auto count_distinct = [](std::size_t n) {
    std::vector<Expression> args;
    for (std::size_t i = 0; i < n; ++i) args.push_back(id(std::string(1, static_cast<char>('a' + i))));
    return aggregate("COUNT", std::move(args), true);
  };
  // Simulates a target whose COUNT(DISTINCT ...) takes one operand. With three operands the writer
  // falls back to a CASE that gives NULL as soon as one operand is NULL and the tuple (a, b, c)
  // otherwise, so rows with a NULL stay uncounted as before. One distinct operand, or two without
  // DISTINCT, must come out unchanged under the same setting.
  const auto no_multi = [](GeneratorConfig& c) { c.multi_argument_count_distinct = false; };
  ast::AggregateFunction limited;
  limited.name = "ARRAY_AGG";
  limited.args.push_back(id("x"));
  // A two-element tuple in the limit is written as the bare pair LIMIT 10, 20, without the
  // parentheses a tuple would have elsewhere.
  limited.limit = node(ast::Tuple{{var("10"), var("20")}});
  ast::AggregateFunction kept_case;
  // Mixed case makes the settings tell apart: AsWritten must give Array_Agg and Lower must give
  // array_agg. A name stored in one case could not show that both settings work.
  kept_case.name = "Array_Agg";
  kept_case.args.push_back(id("x"));
  ast::AggregateFunction inside;
  inside.name = "F";
  inside.args.push_back(id("x"));
  // The flag has three states. An explicit false is written as RESPECT NULLS, while leaving it
  // unset, as the other aggregates here do, writes no null treatment.
  inside.ignore_nulls = false;
  inside.order_by.push_back(ast::Ordered{.this_ = id("y")});
  // Asks for the null treatment between the parentheses, where it comes before ORDER BY. The
  // ClickHouse row uses the same tree and the same setting yet expects the words after the closing
  // parenthesis, so the dialect takes precedence over this option.
  const auto inside_call = [](GeneratorConfig& c) { c.null_treatment_inside_call = true; };
  run({
      {"count distinct kept", count_distinct(2), "COUNT(DISTINCT a, b)"},
      {"count distinct rewritten", count_distinct(3),
       "COUNT(DISTINCT CASE WHEN a IS NULL THEN NULL WHEN b IS NULL THEN NULL WHEN c IS NULL THEN NULL ELSE (a, b, c) "
       "END)",
       kNoDialect, false, false, 1, false, {}, no_multi},
      {"count of one distinct", count_distinct(1), "COUNT(DISTINCT a)", kNoDialect, false, false, 1, false, {},
       no_multi},
      {"count without distinct", aggregate("count", {id("a"), id("b")}), "COUNT(a, b)", kNoDialect, false, false, 1,
       false, {}, no_multi},
      {"a longer name is not min_by", aggregate("min_by2", {id("a"), id("b")}), "MIN_BY2(a, b)", D::DuckDB},
      {"limit pair", node(limited), "ARRAY_AGG(x LIMIT 10, 20)"},
      {"name as written", node(kept_case), "Array_Agg(x)", kNoDialect, false, false, 1, false, {},
       [](GeneratorConfig& c) { c.function_name_case = FunctionNameCase::AsWritten; }},
      {"lower function names", node(kept_case), "array_agg(x)", kNoDialect, false, false, 1, false, {},
       [](GeneratorConfig& c) { c.function_name_case = FunctionNameCase::Lower; }},
      {"respect nulls inside, before ORDER BY", node(inside), "F(x RESPECT NULLS ORDER BY y)", kNoDialect, false,
       false, 1, false, {}, inside_call},
      {"respect nulls after, clickhouse", node(inside), "F(x ORDER BY y) RESPECT NULLS", D::ClickHouse, false, false,
       1, false, {}, inside_call},
  });
}

TEST(FunctionWriters, TwoListAggregatesAndCalls) {
  // The two records are filled alike and differ in which list is written first: the parameters
  // lead in f(0.5)(x), the arguments lead in f(x)(0.5). Swapping the writers would still give
  // valid-looking text, so both orders are pinned.
  ast::ParameterizedAgg p{id("f"), {var("0.5")}, {id("x")}};
  ast::CombinedParameterizedAgg c{id("f"), {var("0.5")}, {id("x")}};
  // A value in the third member puts the function name in parentheses, giving (f)(1, 2). The
  // record below leaves it absent and gets the plain f().
  ast::UserDefinedFunction wrapped{id("f"), {var("1"), var("2")}, var("1")};
  ast::UserDefinedFunction bare{id("f"), {}, std::nullopt};
  // Empty lists still write their parentheses, so a parameterized call with nothing in it is f()()
  // and not f(). Dropping a pair would turn it into an ordinary call.
  run({
      {"parameterized", node(p), "f(0.5)(x)"},
      {"combined", node(c), "f(x)(0.5)"},
      {"both empty", node(ast::ParameterizedAgg{id("f"), {}, {}}), "f()()"},
      {"approx quantiles lower", node(ast::ApproxQuantiles{id("x"), var("4")}), "approx_quantiles(x, 4)",
       kNoDialect, true},
      {"user function wrapped", node(wrapped), "(f)(1, 2)"},
      {"user function", node(bare), "f()"},
  });
}

TEST(FunctionWriters, WithinGroupAndWindowsOverTrees) {
  // The first ordering leaves its direction at the default and is written without ASC; the second
  // adds DESC. In the lower-case row the keywords change but the name F does not, which shows that
  // function names and keywords have separate case settings.
  ast::WithinGroup within{node(ast::AggregateFunction{.name = "F", .args = {var("0.5")}}),
                          {ast::Ordered{.this_ = id("a")}, ast::Ordered{.this_ = id("b"), .desc = true}}};
  ast::WindowFunction keep_only;
  keep_only.this_ = aggregate("MAX", {id("x")});
  // The false picks LAST in DENSE_RANK LAST. As there is a KEEP and nothing in the window, no OVER
  // () follows.
  keep_only.keep = ast::Keep{false, {ast::Ordered{.this_ = id("d")}}};
  // With neither KEEP nor any window content the writer must still add OVER (), since without it
  // SUM(x) would be a plain aggregate instead of a window function.
  ast::WindowFunction empty;
  empty.this_ = aggregate("SUM", {id("x")});
  ast::WindowFunction named;
  named.this_ = aggregate("SUM", {id("x")});
  // The second argument marks the name as quoted. It contains a space, so losing the quotes would
  // split it into two words.
  named.over.window_name = ident("my window", true);
  run({
      {"within group", node(within), "F(0.5) WITHIN GROUP (ORDER BY a, b DESC)"},
      {"within group lower", node(within), "F(0.5) within group (order by a, b desc)", kNoDialect, true},
      {"keep without a window", node(keep_only), "MAX(x) KEEP (DENSE_RANK LAST ORDER BY d)"},
      {"empty window", node(empty), "SUM(x) OVER ()"},
      // A named window is a name: a quoted one keeps its quotes.
      {"quoted window name", node(named), "SUM(x) OVER \"my window\""},
  });
}

TEST(FunctionWriters, RegularExpressionsHashesFormats) {
  ast::RegexpInstr group_only{id("s"), id("p")};
  // Sets the last of the optional arguments and leaves the ones before it absent. The call has no
  // placeholder for a gap, so the group is written as the third argument and the writer has to
  // report the shift.
  group_only.group = var("1");
  ast::RegexpInstr all{id("s"), id("p"), var("1"), var("2"), var("0"), str("c"), var("1")};
  // One tree with a flag is run for two dialects, since the flag changes how the match can be
  // written: Snowflake gets a function call with the flag as third argument. Redshift, tested
  // without a flag, gets the ~* operator.
  ast::RegexpILike flagged{id("a"), id("b"), id("f")};
  // The format is held as raw text and not as an expression, so the writer itself adds the outer
  // quotes and doubles the two inside it.
  ast::NumberToStr format{id("x"), "#,##0.00 'x'", id("c")};
  ast::RegexpExtractAll extract{id("s"), id("p"), var("1")};
  // The position is set apart from the aggregate initializer because it comes after the group.
  // REGEXP_EXTRACT_ALL is written with the group as its last argument, so this value is left out
  // and must show up in the report.
  extract.position = var("2");
  // The expected reports are of two kinds. A moved argument is still in the text but at another
  // position, as in BASE64_ENCODE(x, a); a dropped one, such as the second option of
  // REGEXP_FULL_MATCH, is gone from it. An absent argument with nothing after it, as in
  // REGEXP_SPLIT(s, p), changes no position and needs no report.
  run({
      {"instr group only", node(group_only), "REGEXP_INSTR(s, p, 1)", kNoDialect, false, false, 1, false,
       {"REGEXP_INSTR: an absent optional argument moves the later ones to its position"}},
      {"count", node(ast::RegexpCount{id("s"), id("p")}), "REGEXP_COUNT(s, p)"},
      {"split lower", node(ast::RegexpSplit{id("s"), id("p"), std::nullopt}), "regexp_split(s, p)", kNoDialect,
       true},
      {"extract", node(ast::RegexpExtractFunc{id("s"), id("p"), var("1")}), "REGEXP_EXTRACT(s, p, 1)"},
      {"replace", node(ast::RegexpReplaceFunc{id("s"), id("p"), id("r"), id("g")}), "REGEXP_REPLACE(s, p, r, g)"},
      {"full match keeps its options", node(ast::RegexpFullMatch{id("s"), id("p"), {id("o")}}),
       "REGEXP_FULL_MATCH(s, p, o)"},
      {"full match drops options after the first", node(ast::RegexpFullMatch{id("s"), id("p"), {id("o"), id("q")}}),
       "REGEXP_FULL_MATCH(s, p, o)", kNoDialect, false, false, 1, false,
       {"the options of REGEXP_FULL_MATCH after the first is not written"}},
      {"extract all", node(extract), "REGEXP_EXTRACT_ALL(s, p, 1)", kNoDialect, false, false, 1, false,
       {"the parameters, position and occurrence of REGEXP_EXTRACT_ALL is not written"}},
      {"ilike with a flag, postgresql", node(flagged), "a REGEXP_ILIKE b, f", D::PostgreSQL},
      {"ilike with a flag, snowflake", node(flagged), "REGEXP_LIKE(a, b, f)", D::Snowflake},
      {"ilike, redshift", node(ast::RegexpILike{id("a"), id("b"), std::nullopt}), "a ~* b", D::Redshift},
      {"standard hash", node(ast::StandardHash{id("x"), std::nullopt}), "STANDARD_HASH(x)"},
      // The pattern is a string literal escaped for the target.
      {"format", node(format), "FORMAT(x, '#,##0.00 ''x''', c)"},
      {"format lower", node(ast::NumberToStr{id("x"), "", std::nullopt}), "format(x, '')", kNoDialect, true},
      {"base64 encode alphabet second", node(ast::Base64Encode{id("x"), std::nullopt, id("a")}),
       "BASE64_ENCODE(x, a)", kNoDialect, false, false, 1, false,
       {"BASE64_ENCODE: an absent optional argument moves the later ones to its position"}},
      {"base64 decode lower", node(ast::Base64DecodeString{id("c"), std::nullopt}), "base64_decode_string(c)",
       kNoDialect, true},
      {"try base64 decode", node(ast::TryBase64DecodeBinary{id("c"), id("a")}), "TRY_BASE64_DECODE_BINARY(c, a)"},
      {"decompress", node(ast::DecompressString{id("c"), "Zm"}), "decompress(c, 'Zm')", kNoDialect, true},
      {"decompress binary quoted method", node(ast::DecompressBinary{id("c"), "a'b"}), "DECOMPRESS(c, 'a''b')"},
  });
}

TEST(FunctionWriters, StructsMapsAndHigherOrder) {
  // Field names arrive as string literals. For Spark they become aliases after their values, so
  // 'a' turns into the bare name a, while 'x y' is not a single word and needs identifier quotes.
  // The row sets the backquote in its own configuration callback.
  ast::NamedStructFunc pairs;
  pairs.pairs.emplace_back(str("a"), id("x"));
  pairs.pairs.emplace_back(str("x y"), var("1"));
  ast::StructConstructor mixed;
  mixed.fields.emplace_back(ident("a"), var("1"));
  // A field without a name is written as its value alone, here x, and does not disturb the named
  // fields on either side.
  mixed.fields.emplace_back(std::nullopt, id("x"));
  mixed.fields.emplace_back(ident("a b", true), var("2"));
  // Three keys meet two values. Pairing stops at the shorter list, giving 1: 4 and 2: 5; key 3 has
  // no partner, so it is dropped and reported.
  ast::MapConstructor braces{{var("1"), var("2"), var("3")}, {var("4"), var("5")}, true, true};
  // With both flags off the map is written as two parallel arrays. Empty lists still produce
  // array[] twice, so the call keeps its two arguments.
  ast::MapConstructor arrays{{}, {}, false, false};
  // The fourth member is absent, and the text then goes from the second variable straight to the
  // IF condition.
  ast::Comprehension comp{id("e"), id("x"), id("i"), std::nullopt, id("c")};
  // The third member is absent, so the fourth is written in its place as the third argument. The
  // text alone no longer shows which of the two it was, hence the expected report.
  ast::ObjectInsert insert{id("o"), id("k"), std::nullopt, id("f")};
  // TransformKeys and TransformValues share the record ast::TransformFunc, so the kind has to be
  // passed to node() explicitly; the record type alone could not choose between the two names.
  // Struct access also depends on the dialect: a function call for DuckDB, a dotted name without a
  // dialect.
  run({
      {"spark struct names are names", node(pairs), "STRUCT(x AS a, 1 AS `x y`)", D::Spark, false, false, 1, false,
       {}, [](GeneratorConfig& c) { c.identifier_quote_start = c.identifier_quote_end = U'`'; }},
      {"named struct empty", node(ast::NamedStructFunc{}), "NAMED_STRUCT()", D::Hive},
      {"struct", node(mixed), "STRUCT(a AS 1, x, \"a b\" AS 2)"},
      {"struct lower", node(ast::StructConstructor{}), "struct()", kNoDialect, true},
      // DuckDB takes the field name as a string literal.
      {"struct extract duckdb", node(ast::StructExtractFunc{id("s"), ident("it's")}), "STRUCT_EXTRACT(s, 'it''s')",
       D::DuckDB},
      {"struct extract", node(ast::StructExtractFunc{id("s"), ident("a")}), "s.a"},
      {"brace map drops the unpaired key", node(braces), "MAP {1: 4, 2: 5}", kNoDialect, false, false, 1, false,
       {"MAP entries without a key or a value are dropped"}},
      {"array map lower", node(arrays), "map(array[], array[])", kNoDialect, true},
      {"comprehension", node(comp), "[e FOR x, i IF c]"},
      {"transform values lower", node(K::TransformValues, ast::TransformFunc{id("m"), id("f")}),
       "transform_values(m, f)", kNoDialect, true},
      {"transform keys", node(K::TransformKeys, ast::TransformFunc{id("m"), id("f")}), "TRANSFORM_KEYS(m, f)"},
      {"transform", node(ast::ArrayTransformFunc{id("a"), id("f")}), "TRANSFORM(a, f)"},
      {"object insert", node(insert), "OBJECT_INSERT(o, k, f)", kNoDialect, false, false, 1, false,
       {"OBJECT_INSERT: an absent optional argument moves the later ones to its position"}},
  });
}

TEST(FunctionWriters, NumericVectorAndTableCalls) {
  // The fifth value is the threshold. WIDTH_BUCKET is written with four arguments, so the
  // threshold must be reported instead of vanishing silently.
  ast::WidthBucket bucket{id("v"), var("0"), var("100"), var("10"), var("1")};
  ast::ApproxQuantile quantile{id("x"), var("0.5")};
  ast::VectorSearch search{id("t")};
  // Options have no place in the written call: the expected text is VECTOR_SEARCH(t) and the loss
  // is reported.
  search.options.push_back(id("o"));
  // Several rows check that the dialect picks the spelling. Overflow-tolerant arithmetic is TRY_
  // for Spark and Databricks but SAFE_ for DuckDB, and the Euclidean distance is the operator <->
  // for Redshift but a function for DuckDB. Records built with no arguments, such as ReadParquet,
  // still get their parentheses.
  run({
      {"try multiply spark", node(ast::SafeMultiply{id("a"), id("b")}), "TRY_MULTIPLY(a, b)", D::Spark},
      {"safe multiply duckdb", node(ast::SafeMultiply{id("a"), id("b")}), "SAFE_MULTIPLY(a, b)", D::DuckDB},
      {"try subtract lower", node(ast::SafeSubtract{id("a"), id("b")}), "try_subtract(a, b)", D::Databricks, true},
      {"truncate", node(ast::TruncateFunc{id("x"), var("2")}), "TRUNCATE(x, 2)"},
      {"width bucket drops the threshold", node(bucket), "WIDTH_BUCKET(v, 0, 100, 10)", kNoDialect, false, false, 1,
       false, {"the threshold of WIDTH_BUCKET is not written"}},
      {"approx quantile", node(quantile), "APPROX_QUANTILE(x, 0.5)"},
      {"vector search", node(search), "VECTOR_SEARCH(t)", kNoDialect, false, false, 1, false,
       {"the options of VECTOR_SEARCH is not written"}},
      {"read parquet", node(ast::ReadParquet{}), "READ_PARQUET()"},
      {"range bucket", node(ast::RangeBucket{id("x"), id("a")}), "RANGE_BUCKET(x, a)"},
      {"regr intercept", node(ast::RegrIntercept{id("y"), id("x")}), "REGR_INTERCEPT(y, x)"},
      {"approx top sum", node(ast::ApproxTopSum{id("x"), id("w"), var("3")}), "APPROX_TOP_SUM(x, w, 3)"},
      {"cosine distance", node(ast::CosineDistance{id("a"), id("b")}), "COSINE_DISTANCE(a, b)"},
      {"euclidean redshift", node(ast::EuclideanDistance{id("a"), id("b")}), "a <-> b", D::Redshift},
      {"euclidean duckdb", node(ast::EuclideanDistance{id("a"), id("b")}), "EUCLIDEAN_DISTANCE(a, b)", D::DuckDB},
      {"jaro winkler", node(ast::JarowinklerSimilarity{id("a"), id("b")}), "JAROWINKLER_SIMILARITY(a, b)"},
      {"farm fingerprint empty", node(ast::FarmFingerprint{}), "FARM_FINGERPRINT()"},
      {"compact array", node(ast::ArrayConstructCompact{{id("a"), id("b")}}), "ARRAY_CONSTRUCT_COMPACT(a, b)"},
  });
}

TEST(FunctionWriters, StringAndConversionFunctions) {
  // The delimiter is absent but the null text is present, so n moves up to second place. In that
  // position it would be read as the delimiter, which is why the shift is reported.
  ast::StringToArray null_only{id("s"), std::nullopt, id("n")};
  // With the second member absent the text must say WITHOUT COUNT. The clause names one of the two
  // forms explicitly and is not left to a default.
  ast::OverflowTruncateBehavior truncate{std::nullopt, std::nullopt};
  ast::OverflowTruncateBehavior filler{str("..."), var("1")};
  // When this_ is set it takes the place of the filler given in the initializer: the expected text
  // has f and no '...'.
  filler.this_ = id("f");
  ast::ConvertToCharset convert{id("x"), std::nullopt, id("latin1")};
  // The format is raw text with a quote in it, so the writer has to double that quote: 9'9 becomes
  // '9''9'.
  ast::TryToDecfloat decfloat{id("x"), "9'9"};
  // Missing parts are handled by what remains. A cast without a type leaves just the operand and
  // reports it, and a scope without its left side leaves the member without the :: in front.
  // ClickHouse takes the type of this cast after a comma instead of AS.
  run({
      {"string to array", node(null_only), "STRING_TO_ARRAY(s, n)", kNoDialect, false, false, 1, false,
       {"STRING_TO_ARRAY: an absent optional argument moves the later ones to its position"}},
      {"substring index", node(ast::SubstringIndex{id("s"), id("d"), var("2")}), "SUBSTRING_INDEX(s, d, 2)"},
      {"translate using", node(ast::TranslateCharacters{id("x"), id("c"), var("1")}),
       "TRANSLATE(x USING c WITH ERROR)"},
      {"truncate without count", node(truncate), "TRUNCATE WITHOUT COUNT"},
      {"truncate with filler", node(filler), "truncate f with count", kNoDialect, true},
      {"convert drops the source", node(convert), "CONVERT(x)", kNoDialect, false, false, 1, false,
       {"the source character set of CONVERT is not written"}},
      {"decfloat format quoted", node(decfloat), "TRY_TO_DECFLOAT(x, '9''9')"},
      {"cast to string type", node(ast::CastToStrType{id("x"), id("t")}), "CAST(x AS t)", D::Snowflake},
      {"cast to string type clickhouse", node(ast::CastToStrType{id("x"), id("t")}), "CAST(x, t)", D::ClickHouse},
      {"cast without a type", node(ast::CastToStrType{id("x"), std::nullopt}), "x", kNoDialect, false, false, 1,
       false, {"a cast without a target type is written as its operand"}},
      {"unicode string", node(ast::UnicodeString{id("s"), id("e")}), "U&s uescape e", kNoDialect, true},
      {"scope resolution", node(ast::ScopeResolution{id("s"), id("f")}), "s::f"},
      {"scope member only", node(ast::ScopeResolution{std::nullopt, id("f")}), "f"},
  });
}

TEST(FunctionWriters, MachineLearningCalls) {
  // Two absent arguments stand between t and v, so v is written second instead of fourth. One
  // report covers the whole shift. The row with t alone has nothing after the gap and expects no
  // report.
  ast::FeaturesAtTime late{id("t"), std::nullopt, std::nullopt, id("v")};
  ast::GenerateEmbedding embedding{id("m"), id("s"), std::nullopt, var("1")};
  // The lower-case row covers the ML. prefix as well as the function name. In the model attribute
  // the quotes belong to the model name alone: "m"!forecast.
  run({
      {"features, one argument", node(ast::FeaturesAtTime{id("t")}), "FEATURES_AT_TIME(t)"},
      {"features, a later argument moves up", node(late), "features_at_time(t, v)", kNoDialect, true, false, 1,
       false, {"FEATURES_AT_TIME: an absent optional argument moves the later ones to its position"}},
      {"embedding", node(embedding), "ML.GENERATE_EMBEDDING(m, s)"},
      {"embedding lower", node(embedding), "ml.generate_embedding(m, s)", kNoDialect, true},
      {"model attribute", node(ast::ModelAttribute{id("m", true), id("forecast")}), "\"m\"!forecast"},
  });
}

// Names pass from the first element to later ones by position. The first part uses Struct records,
// the second uses calls to a function named struct, whose field names are aliases around the
// arguments.
TEST(FunctionWriters, StructNamesInheritedByLaterElements) {
  ast::Struct named;
  named.fields = {{"a", var("1")}, {"b", var("2")}};
  ast::Struct unnamed;
  // The first field lacks a name and the second has its own. After inheritance they are a and z:
  // position 0 takes a from the first element, while z is kept and not replaced by b.
  unnamed.fields = {{std::nullopt, var("3")}, {"z", var("4")}};
  ast::Struct shorter;
  // This element has one field where the first has two. It must come back unchanged, so names are
  // not handed to a struct of another length.
  shorter.fields = {{std::nullopt, var("5")}};
  const std::vector<Expression> elements = {node(named), node(unnamed), node(shorter)};
  const auto out = inherit_struct_field_names(elements);
  // ASSERT rather than EXPECT, because the lines below index into the result and would read past
  // its end if it were shorter.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[0] == elements[0]);
  const auto& second = out[1].as<ast::Struct>();
  EXPECT_EQ(second.fields[0].first, "a");
  EXPECT_EQ(second.fields[1].first, "z");
  EXPECT_TRUE(out[2] == elements[2]);
  // The input is left as it was.
  EXPECT_FALSE(elements[1].as<ast::Struct>().fields[0].first.has_value());

  // The first call is spelled in lower case and the second in upper case, so the function name has
  // to match regardless of case.
  ast::Function first;
  first.name = "struct";
  first.args.push_back(node(ast::Alias{.this_ = var("1"), .alias = ident("a")}));
  first.args.push_back(node(ast::Alias{.this_ = var("2"), .alias = ident("b")}));
  ast::Function second_call;
  second_call.name = "STRUCT";
  // Bare values with no aliases. To carry the inherited names each one must be wrapped, so 3
  // becomes an Alias named a and 4 an Alias named b.
  second_call.args = {var("3"), var("4")};
  const auto calls = inherit_struct_field_names(std::vector<Expression>{node(first), node(second_call)});
  const auto& args = calls[1].as<ast::Function>().args;
  // Stops the test before as<ast::Alias>() is used on an argument that was never wrapped.
  ASSERT_TRUE(args[0].is(K::Alias));
  EXPECT_EQ(args[0].as<ast::Alias>().alias.name, "a");
  EXPECT_EQ(args[1].as<ast::Alias>().alias.name, "b");
  // The inherited name is written as a plain identifier, without a quoted flag.
  EXPECT_FALSE(args[1].as<ast::Alias>().alias.quoted);
  // A first element without names gives nothing to inherit.
  const auto none = inherit_struct_field_names(std::vector<Expression>{var("1"), node(unnamed)});
  // The first element is not a struct at all, so even the field without a name stays as it was.
  EXPECT_TRUE(none[1] == node(unnamed));
}

TEST(FunctionWriters, ConcatenationOperands) {
  // The kind is given explicitly because ast::BinaryOp is the record of a two-operand link and
  // does not itself say which operator it stands for.
  const auto concat = [](Expression a, Expression b) { return node(K::Concat, ast::BinaryOp{std::move(a), std::move(b)}); };
  // Each operand's name, with the comments handed to it after a "/".
  const auto names = [](const Expression& e) {
    std::vector<std::string> texts;
    // The operand and its comment lists are pointers, so they must not outlive the tree. The
    // callers pass temporary trees, which last until the comparison is done, and the lambda
    // returns copied strings.
    for (const ConcatOperand& c : concat_operands(e.as<ast::BinaryOp>())) {
      const Expression* o = c.operand;
      // Operands that are not identifiers are shown as "()"; in these cases that is the
      // parenthesized group.
      std::string text = o->is(K::Identifier) ? o->as<ast::Identifier>().name : "()";
      for (const vantrel::CommentList* list : c.after)
        for (const std::string& comment : list->vec()) text += "/" + comment;
      texts.push_back(std::move(text));
    }
    return texts;
  };
  using V = std::vector<std::string>;
  // Left-nested and right-nested chains must give the same flat list in reading order. Parentheses
  // end the flattening: (a, b) in a Paren counts as one operand next to c.
  EXPECT_EQ(names(concat(concat(id("a"), id("b")), id("c"))), (V{"a", "b", "c"}));
  EXPECT_EQ(names(concat(id("a"), concat(id("b"), id("c")))), (V{"a", "b", "c"}));
  EXPECT_EQ(names(concat(node(ast::Paren{concat(id("a"), id("b"))}), id("c"))), (V{"()", "c"}));
  EXPECT_EQ(names(concat(id("a"), id("b"))), (V{"a", "b"}));
  // A link's comments (after its left operand, after the operator, after
  // its right operand) follow the operand read last before them.
  Expression inner = concat(id("a"), id("b"));
  // This comment follows the operator between a and b. When it is reached, a is the operand read
  // last, so it goes to a.
  inner.as<ast::BinaryOp>().operator_comments.edit().push_back("/* x */");
  Expression outer = concat(std::move(inner), id("c"));
  // The left operand of the outer link is the whole inner chain, whose last operand is b; the
  // comment therefore goes to b and not to a. The trailing comment comes after c. The doubled
  // slash in the expected texts is the separator followed by the comment's own opening.
  outer.as<ast::BinaryOp>().left_comments.edit().push_back("/* y */");
  outer.as<ast::BinaryOp>().trailing_comments.edit().push_back("/* z */");
  EXPECT_EQ(names(outer), (V{"a//* x */", "b//* y */", "c//* z */"}));
}

TEST(FunctionWriters, RowFieldTypesByValueKind) {
  // Makes a call without arguments, since the rows that use it depend on the function name alone.
  const auto function = [](std::string name) {
    ast::Function f;
    f.name = std::move(name);
    return node(std::move(f));
  };
  struct Row {
    Expression e;
    const char* type;
  };
  // For numbers the decimal point decides: 1.5 is DOUBLE, 15 is INTEGER, and 1e3, with an exponent
  // but no point, is INTEGER too. Function names match in any case, as Current_Timestamp shows.
  // What is not recognized, including a function named date, a time literal and an empty
  // expression, falls back to VARCHAR.
  const Row rows[] = {
      {num("1.5"), "DOUBLE"},
      {num("15"), "INTEGER"},
      {num("1e3"), "INTEGER"},
      {node(K::Literal, ast::Literal(ast::Literal::Date{"2024-01-01"})), "DATE"},
      {node(K::Literal, ast::Literal(ast::Literal::Time{"10:00"})), "VARCHAR"},
      {str("x"), "VARCHAR"},
      {boolean(true), "BOOLEAN"},
      {function("NOW"), "TIMESTAMP"},
      {function("Current_Timestamp"), "TIMESTAMP"},
      {function("CURRENT_DATE"), "DATE"},
      {function("struct"), "ROW"},
      {function("date"), "VARCHAR"},
      {node(ast::ArrayConstructor{}), "ARRAY(VARCHAR)"},
      {node(ast::StructConstructor{}), "ROW"},
      {Expression(), "VARCHAR"},
  };
  // The rows have no titles, so the debug text of the expression is what identifies a failing one.
  for (const Row& r : rows) EXPECT_EQ(infer_row_field_type(r.e), r.type) << expression_debug(r.e);
}

TEST(FunctionWriters, DateLiteralOperandIsACast) {
  // Keywords are set to lower case here, yet the expected text has CAST, AS and DATE in capitals:
  // the cast around a date literal does not follow that setting. The quote in the value is there
  // to check escaping.
  Generator lower = generator_with_config(std::make_shared<GeneratorConfig>(GeneratorConfig{.upper_keywords = false}));
  ASSERT_TRUE(generate_date_literal_operand(lower, node(K::Literal, ast::Literal(ast::Literal::Date{"it's"}))).ok());
  EXPECT_EQ(lower.output, "CAST('it''s' AS DATE)");
  Generator plain = new_generator();
  // An operand that is not a date literal is written as it is, with no cast around it.
  ASSERT_TRUE(generate_date_literal_operand(plain, id("d")).ok());
  EXPECT_EQ(plain.output, "d");
}

}  // namespace
}  // namespace varilex
