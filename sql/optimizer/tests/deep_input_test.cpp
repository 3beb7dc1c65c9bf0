// Deep and long inputs qualify and annotate without exhausting the stack, and
// the work (nodes handed to the clause transforms, types computed) grows
// linearly with the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/qualify/scope_transform.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/optimizer/types/annotator.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/parser/core/entries.h"

#include "sql/ast/generated/records_data_types.h"

namespace varilex::optimizer {
namespace {

std::string chain(std::size_t terms) {
  std::string sql = "SELECT a";
  for (std::size_t i = 1; i < terms; ++i) sql += " + a";
  return sql + " FROM t";
}

std::string nested_derived(std::size_t depth) {
  std::string sql = "SELECT a FROM t";
  for (std::size_t i = 0; i < depth; ++i) sql = "SELECT a FROM (" + sql + ") AS d" + std::to_string(i);
  return sql;
}

std::string nested_in(std::size_t depth) {
  std::string sql = "SELECT a FROM t";
  for (std::size_t i = 0; i < depth; ++i) sql = "SELECT a FROM t WHERE a IN (" + sql + ")";
  return sql;
}

// ARRAY(SELECT ...) within ARRAY(SELECT ...): a query a call holds without
// parentheses is typed once, not again from a copy at each level.
std::string nested_array_query(std::size_t depth) {
  std::string sql = "SELECT a FROM t";
  for (std::size_t i = 0; i < depth; ++i) sql = "SELECT ARRAY(" + sql + ") FROM t";
  return sql;
}

struct Work {
  std::uint64_t qualify = 0;
  std::uint64_t annotate = 0;
};

// The transform visits of qualifying `sql` and the types computed annotating
// the result; fails the test when it does not qualify.
Work work(const std::string& sql) {
  const Dialect dialect = dialect_from_type(DialectType::Generic);
  ComplexityGuardOptions unlimited;
  unlimited.max_parser_depth = 100000;
  unlimited.max_ast_depth = 100000;
  unlimited.max_ast_nodes = 10000000;
  unlimited.max_parenthesis_depth = 100000;
  unlimited.max_function_call_depth = 100000;
  auto parsed = parse_sql_with_options(dialect, sql, unlimited);
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
  if (!parsed.ok()) return {};
  NamespaceSchema schema(DialectType::Generic);
  std::vector<std::pair<std::string, ast::DataType>> columns{{"a", ast::DataType(ast::DataType::Tag::Boolean)}};
  EXPECT_TRUE(schema.schema_add_table("t", columns).ok());
  scope_transform_visits = 0;
  auto q = rewrite_statement_for_analysis(std::move((*parsed)[0]), schema);
  EXPECT_TRUE(q.ok()) << (q.ok() ? "" : q.error().message());
  if (!q.ok()) return {};
  Work w;
  w.qualify = scope_transform_visits;
  type_evaluations = 0;
  auto outputs = annotate_statement_types(*q, &schema, DialectType::Generic);
  EXPECT_EQ(outputs.size(), 1u);
  w.annotate = type_evaluations;
  return w;
}

void expect_linear(Work small, Work large) {
  ASSERT_GT(small.qualify, 0u);
  ASSERT_GT(small.annotate, 0u);
  // Twice the input, at most a little over twice the work.
  EXPECT_LE(static_cast<double>(large.qualify), 2.2 * static_cast<double>(small.qualify))
      << small.qualify << " then " << large.qualify;
  EXPECT_LE(static_cast<double>(large.annotate), 2.2 * static_cast<double>(small.annotate))
      << small.annotate << " then " << large.annotate;
}

TEST(DeepInput, LongChain) { expect_linear(work(chain(5000)), work(chain(10000))); }

TEST(DeepInput, NestedDerivedTables) { expect_linear(work(nested_derived(500)), work(nested_derived(1000))); }

TEST(DeepInput, NestedSubqueriesInWhere) { expect_linear(work(nested_in(500)), work(nested_in(1000))); }

TEST(DeepInput, NestedQueriesHeldByCalls) {
  expect_linear(work(nested_array_query(500)), work(nested_array_query(1000)));
}

// A FROM list of thousands of tables, t1 to tN (each with columns a and b;
// t3 also with the struct columns t2 and s): qualifiers are found among
// them wherever they stand and however many the SELECT writes, a qualifier
// that names a source (ASCII case aside) is that source and no struct
// column, and one that names no source but a column of one reads that
// column's field. The select list is compared, up to its FROM.
TEST(DeepInput, WideFromList) {
  constexpr std::size_t kTables = 3000;
  const auto t = [](std::size_t i) { return "t" + std::to_string(i); };
  std::string json = R"({"tables":[)";
  std::string from;
  for (std::size_t i = 1; i <= kTables; ++i) {
    json += (i > 1 ? "," : "") + std::string(R"({"name":")") + t(i) +
            R"(","columns":[{"name":"a","type":"INT"},{"name":"b","type":"INT"})" +
            (i == 3 ? R"(,{"name":"t2","type":"STRUCT<f INT>"},{"name":"s","type":"STRUCT<f INT>"})" : "") + "]}";
    from += (i > 1 ? ", " : "") + t(i);
  }
  auto read = read_validation_schema(json + "]}");
  ASSERT_TRUE(read.ok());
  const NamespaceSchema schema = build_namespace_schema(*read, DialectType::Generic);
  const Dialect dialect = dialect_from_type(DialectType::Generic);
  // Twenty qualifiers of their own, then the last table's.
  std::string many;
  for (std::size_t i = 1; i <= 20; ++i) many += (i > 1 ? ", " : "") + t(i) + ".a AS a" + std::to_string(i);
  struct Case {
    std::string items;
    bool strict;
    std::string expected;  // the select list, or "error"
  };
  const Case cases[] = {
      {"t1.a, t3000.b", false, "t1.a AS a, t3000.b AS b"},
      {"t2999.a", true, "t2999.a AS a"},
      {many + ", t2999.b", false, many + ", t2999.b AS b"},
      {"T2.f", false, "T2.f AS f"},
      {"t2.f", false, "t2.f AS f"},
      {"s.f", false, "t3.s.f AS _col_0"},
      {"t2999.zz", true, "error"},
      {many + ", t2999.zz", true, "error"},
      {"nope.a", false, "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items.substr(0, 60));
    auto parsed = parse_sql(dialect, "SELECT " + c.items + " FROM " + from);
    ASSERT_TRUE(parsed.ok());
    vantrel::Result<Expression, ResolverError> qualified = Expression();
    if (c.strict) {
      QualifyOptions options;
      options.allow_partial_qualification = false;
      qualified = qualify_columns(std::move((*parsed)[0]), schema, options);
    } else {
      qualified = rewrite_statement_for_analysis(std::move((*parsed)[0]), schema);
    }
    if (c.expected == "error") {
      EXPECT_FALSE(qualified.ok());
      continue;
    }
    ASSERT_TRUE(qualified.ok()) << qualified.error().message();
    auto text = generate_sql(dialect, *qualified);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text->substr(0, text->find(" FROM ")), "SELECT " + c.expected);
  }
}

// The output types of `sql` (guards off) over t(a BOOLEAN), and the
// processor time the annotation took.
struct Typed {
  std::vector<OutputColumn> outputs;
  double seconds = 0;
};

Typed typed(const std::string& sql, DialectType dialect_type = DialectType::Generic) {
  ComplexityGuardOptions unlimited = ComplexityGuardOptions::unlimited();
  const Dialect& dialect = dialect_from_type(dialect_type);
  auto parsed = parse_sql_with_options(dialect, sql, unlimited);
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
  if (!parsed.ok()) return {};
  NamespaceSchema schema(dialect_type);
  std::vector<std::pair<std::string, ast::DataType>> columns{{"a", ast::DataType(ast::DataType::Tag::Boolean)}};
  EXPECT_TRUE(schema.schema_add_table("t", columns).ok());
  auto q = rewrite_statement_for_analysis(std::move((*parsed)[0]), schema);
  EXPECT_TRUE(q.ok()) << (q.ok() ? "" : q.error().message());
  if (!q.ok()) return {};
  Typed out;
  // The types are the annotation's only effect: the statement reads the
  // same written back after it.
  auto before = generate_sql_with_options(dialect, *q, unlimited);
  const std::clock_t start = std::clock();
  out.outputs = annotate_statement_types(*q, &schema, dialect_type);
  out.seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  auto after = generate_sql_with_options(dialect, *q, unlimited);
  EXPECT_TRUE(before.ok() && after.ok()) << (before.ok() ? "" : before.error().message);
  if (before.ok() && after.ok()) {
    EXPECT_TRUE(*before == *after) << "the annotation changed the statement";
  }
  return out;
}

ast::DataType nested_array_type(std::size_t depth) {
  ast::DataType t(ast::DataType::Tag::Boolean);
  for (std::size_t i = 0; i < depth; ++i) t = ast::DataType(ast::DataType::Array{std::move(t), std::nullopt});
  return t;
}

std::string nested_array_literal(std::size_t depth) {
  return "SELECT " + std::string(depth, '[') + "a" + std::string(depth, ']') + " FROM t";
}

// Array literals typed from the literals they hold: the readers of a
// nested literal's type (the array around it, a subscript of the outer
// one, the common type of two) see it whole.
TEST(DeepInput, ArrayLiteralTypes) {
  struct Case {
    std::string items;
    std::size_t depth;  // of arrays around BOOLEAN
  };
  const Case cases[] = {
      {"[a]", 1}, {"[[a]]", 2}, {"[[[a]]]", 3}, {"[[a], [a]]", 2}, {"[[[a]], [[a]]]", 3},
      {"[[a]][1]", 1}, {"[[[a]]][1][1]", 1}, {"[[a]] AS x", 2}, {"([[a]])", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    Typed t = typed("SELECT " + c.items + " FROM t");
    ASSERT_EQ(t.outputs.size(), 1u);
    EXPECT_EQ(t.outputs[0].type, nested_array_type(c.depth));
  }
}

// An array literal nested n deep has the type of n arrays around its
// leaf, and each level takes the type of the one below over rather than
// copying it: eight times the depth costs about eight times the time, not
// sixty-four (the fastest of three runs, in processor time).
TEST(DeepInput, NestedArrayLiterals) {
  auto fastest = [](std::size_t depth) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      Typed t = typed(nested_array_literal(depth));
      EXPECT_EQ(t.outputs.size(), 1u);
      if (t.outputs.size() == 1) {
        EXPECT_TRUE(t.outputs[0].type == nested_array_type(depth));
      }
      best = std::min(best, t.seconds);
    }
    return best;
  };
  const double small = fastest(1000);
  const double large = fastest(8000);
  // 1 ms of floor: the clock's grain at the small size.
  EXPECT_LE(large, 24 * std::max(small, 0.001)) << small << " s then " << large << " s";
}

std::string repeated(std::size_t n, const std::string& text) {
  std::string out;
  out.reserve(n * text.size());
  for (std::size_t i = 0; i < n; ++i) out += text;
  return out;
}

// DuckDB's list_value and its list literals, nested in each other: each
// list holding one list takes its type over (the inner one keeps none);
// the readers of the outer type (a subscript, an alias, parentheses, the
// common type of two lists) see it whole.
TEST(DeepInput, ListValueTypes) {
  struct Case {
    std::string items;
    std::size_t depth;  // of arrays around BOOLEAN
  };
  const Case cases[] = {
      {"list_value(a)", 1},
      {"list_value(list_value(a))", 2},
      {"LIST_VALUE(list_value(list_value(a)))", 3},
      {"list_value([a])", 2},
      {"[list_value(a)]", 2},
      {"list_value([list_value(a)])", 3},
      {"list_value(list_value(a), list_value(a))", 2},
      {"list_value(list_value(list_value(a)), [[a]])", 3},
      {"list_value(list_value(a))[1]", 1},
      {"list_value(list_value(list_value(a)))[1][1]", 1},
      {"list_value(list_value(a)) AS x", 2},
      {"(list_value(list_value(a)))", 2},
      {"list_value((list_value(a)))", 2},
      {"[(SELECT [a])]", 2},
      {"[(SELECT [(SELECT a FROM t)])]", 2},
      {"[(SELECT list_value(list_value(a)) FROM t)]", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    Typed t = typed("SELECT " + c.items + " FROM t", DialectType::DuckDB);
    ASSERT_EQ(t.outputs.size(), 1u);
    EXPECT_EQ(t.outputs[0].type, nested_array_type(c.depth));
  }
}

// Deep lists complete with their whole type and the statement unchanged
// (time is the growth benchmark's to tell): list_value nested 4,000 deep,
// the same alternating with list literals, and an array of a subquery
// nested 60 deep, which typed each query inside once per level around it
// (time doubling with each level).
TEST(DeepInput, DeepListValues) {
  struct Case {
    std::string sql;
    std::size_t depth;
  };
  const Case cases[] = {
      {"SELECT " + repeated(4000, "list_value(") + "a" + repeated(4000, ")") + " FROM t", 4000},
      {"SELECT " + repeated(2000, "list_value([") + "a" + repeated(2000, "])") + " FROM t", 4000},
      {"SELECT " + repeated(60, "[(SELECT ") + "a FROM t" + repeated(60, ")]") + " FROM t", 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql.substr(0, 40));
    Typed t = typed(c.sql, DialectType::DuckDB);
    ASSERT_EQ(t.outputs.size(), 1u);
    EXPECT_TRUE(t.outputs[0].type == nested_array_type(c.depth));
  }
}

}  // namespace
}  // namespace varilex::optimizer
