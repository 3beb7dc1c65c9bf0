// The projection-only annotation (with or without the statement's output
// columns built) against the whole one: the same output columns, and the
// same type on every projection item of every query level
// the output reads (CTE bodies, set-operation branches, derived tables), over
// the case file and the TPC-H and TPC-DS queries against their schemas; and
// the clauses it skips are left untyped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/tests/case_lines.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/parser/core/entries.h"
#include "sql/traversal/walk.h"
#include "tools/dev/corpus_location.h"

namespace varilex::optimizer::tests {
namespace {

namespace fs = std::filesystem;
using K = ExpressionKind;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The table the case tables read: t(a INT, b DOUBLE).
bool add_table_t(NamespaceSchema& schema) {
  return schema
      .schema_add_table("t", {{"a", ast::DataType(ast::DataType::Int{})}, {"b", ast::DataType(ast::DataType::Double{})}})
      .ok();
}

void reached_items(const Expression& q, std::vector<const Expression*>& out, bool inner = true);

// `sql` (Generic) over t, typed on demand as the lineage-only analysis types
// a statement; none when it does not parse. The schema lives as long as the
// test program, as the types written into the tree may need.
std::optional<Expression> typed_on_demand_over_t(const char* sql) {
  static NamespaceSchema* const schema = [] {
    auto* s = new NamespaceSchema(DialectType::Generic, true);
    if (!add_table_t(*s)) std::abort();
    return s;
  }();
  auto parsed = parse_one_statement(sql, DialectType::Generic, std::nullopt);
  if (!parsed.ok()) return std::nullopt;
  Expression tree = std::move(*parsed);
  annotate_output_types_in_tree(tree, schema, DialectType::Generic);
  return tree;
}

void reached_source(const Expression& raw, std::vector<const Expression*>& out) {
  const Expression* item = &raw;
  while (item->is(K::Paren)) item = &item->as<ast::Paren>().this_;
  if (item->is(K::Alias)) item = &item->as<ast::Alias>().this_;
  if (item->is(K::Subquery) || is_query(*item)) reached_items(*item, out);
}

// The projection items the output columns of `q` are made of, level by
// level, in tree order; without `inner`, the statement's own items only
// (those of its SELECT, or of every arm of its set operation), through
// parentheses and subqueries.
void reached_items(const Expression& q, std::vector<const Expression*>& out, bool inner) {
  switch (q.kind()) {
    case K::Subquery:
      return reached_items(q.as<ast::Subquery>().this_, out, inner);
    case K::Paren:
      return reached_items(q.as<ast::Paren>().this_, out, inner);
    case K::Select: {
      const auto& s = q.as<ast::Select>();
      if (inner) {
        if (s.with)
          for (const auto& cte : s.with->ctes) reached_items(cte.this_, out);
        if (s.from)
          for (const auto& item : s.from->expressions) reached_source(item, out);
        for (const auto& join : s.joins) reached_source(join.this_, out);
      }
      for (const auto& item : s.expressions) out.push_back(&item);
      return;
    }
    default:
      if (!is_set_operation(q)) return;
      SetOperationView op = set_operation_view(q);
      if (inner && *op.with)
        for (const auto& cte : (*op.with)->ctes) reached_items(cte.this_, out);
      reached_items(*op.left, out, inner);
      reached_items(*op.right, out, inner);
  }
}

std::string type_text(DialectType dialect, const ast::DataType* type) {
  return type == nullptr ? "(none)" : type_display_text(dialect, *type);
}

std::string columns_text(DialectType dialect, const std::vector<OutputColumn>& columns) {
  std::string out;
  for (const auto& c : columns) out += (out.empty() ? "" : ", ") + c.name + " " + type_display_text(dialect, c.type);
  return out;
}

// The differences between the annotations of `statement`, one a line; empty
// when they agree: the whole one against the projection one, and against
// the projection typing that builds no output columns (same items' types).
std::string compare(const Expression& statement, const SchemaLookup& schema, DialectType dialect) {
  Expression whole(statement), narrow(statement), in_tree(statement);
  const std::string whole_columns = columns_text(dialect, annotate_statement_types(whole, &schema, dialect));
  const std::string narrow_columns =
      columns_text(dialect, annotate_statement_projection_types(narrow, &schema, dialect));
  annotate_projection_types_in_tree(in_tree, &schema, dialect);
  std::string out;
  if (whole_columns != narrow_columns) out += "columns: " + whole_columns + " / " + narrow_columns + "\n";
  std::vector<const Expression*> a, b, c;
  reached_items(whole, a);
  reached_items(narrow, b);
  reached_items(in_tree, c);
  if (a.size() != b.size() || a.size() != c.size())
    return out + "items: " + std::to_string(a.size()) + " / " + std::to_string(b.size()) + " / " +
           std::to_string(c.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string ta = type_text(dialect, ast::inferred_type_of(*a[i]));
    const std::string tb = type_text(dialect, ast::inferred_type_of(*b[i]));
    const std::string tc = type_text(dialect, ast::inferred_type_of(*c[i]));
    if (ta != tb || ta != tc) out += "item " + std::to_string(i) + ": " + ta + " / " + tb + " / " + tc + "\n";
  }
  return out;
}

// The differences between the types the whole annotation gives the
// statement's own items and those the typing on demand gives them, one a
// line; empty when they agree.
std::string compare_output_items(const Expression& statement, const SchemaLookup& schema, DialectType dialect) {
  Expression whole(statement), demanded(statement);
  annotate_statement_types(whole, &schema, dialect);
  annotate_output_types_in_tree(demanded, &schema, dialect);
  std::vector<const Expression*> a, b;
  reached_items(whole, a, false);
  reached_items(demanded, b, false);
  if (a.size() != b.size()) return "items: " + std::to_string(a.size()) + " / " + std::to_string(b.size());
  std::string out;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string ta = type_text(dialect, ast::inferred_type_of(*a[i]));
    const std::string tb = type_text(dialect, ast::inferred_type_of(*b[i]));
    if (ta != tb) out += "item " + std::to_string(i) + ": " + ta + " / " + tb + "\n";
  }
  return out;
}

Expression qualified(Expression statement, const SchemaLookup& schema, DialectType dialect) {
  auto q = rewrite_statement_for_analysis(statement, schema, dialect);
  return q.ok() ? std::move(q).value() : std::move(statement);
}

TEST(AnnotateReach, CasesAgreeWithTheWholeAnnotation) {
  std::vector<std::string> problems;
  auto cases = read_cases(case_dir() + "/annotate.cases", problems);
  for (const auto& p : problems) ADD_FAILURE() << p;
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    NamespaceSchema schema = case_schema(c);
    auto parsed = parse_sql(dialect_from_type(c.dialect), c.sql);
    ASSERT_TRUE(parsed.ok()) << c.where;
    for (Expression& statement : *parsed) {
      Expression tree = qualified(std::move(statement), schema, c.dialect);
      EXPECT_EQ(compare(tree, schema, c.dialect), "") << c.where << ": " << c.sql;
      EXPECT_EQ(compare_output_items(tree, schema, c.dialect), "") << c.where << ": " << c.sql;
    }
  }
}

void check_folder(const std::string& folder, const std::string& schema_file) {
  auto read = read_validation_schema(read_file(fs::path(VARILEX_VALIDATION_DATA) / schema_file));
  ASSERT_TRUE(read.ok());
  auto schema = shared_namespace_schema(*read, DialectType::Spark);
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(vantrel_corpus::corpus_dir() / folder)) {
    if (entry.path().extension() != ".sql") continue;
    auto parsed = parse_one_statement(read_file(entry.path()), DialectType::Spark, std::nullopt);
    ASSERT_TRUE(parsed.ok()) << entry.path();
    ++files;
    Expression tree = qualified(std::move(*parsed), *schema, DialectType::Spark);
    EXPECT_EQ(compare(tree, *schema, DialectType::Spark), "") << entry.path().filename();
    EXPECT_EQ(compare_output_items(tree, *schema, DialectType::Spark), "") << entry.path().filename();
  }
  EXPECT_GT(files, 20u);
}

TEST(AnnotateReach, TpchAgreesWithTheWholeAnnotation) { check_folder("tpch-spark", "tpch_schema.json"); }
TEST(AnnotateReach, TpcdsAgreesWithTheWholeAnnotation) { check_folder("tpcds-spark", "tpcds_schema.json"); }

// The clauses no output column reads are left untyped, at the top and in a
// CTE; the whole annotation types them.
TEST(AnnotateReach, SkippedClausesStayUntyped) {
  NamespaceSchema schema(DialectType::Generic, true);
  ASSERT_TRUE(schema.schema_add_table("t", {{"a", ast::DataType(ast::DataType::Int{})}}).ok());
  const std::string sql =
      "WITH x AS (SELECT a FROM t WHERE a > 1 ORDER BY a + 1) SELECT x.a FROM x JOIN t ON x.a = t.a "
      "WHERE x.a < 5 GROUP BY x.a HAVING COUNT(*) > 1";
  for (bool whole : {true, false}) {
    auto parsed = parse_one_statement(sql, DialectType::Generic, std::nullopt);
    ASSERT_TRUE(parsed.ok());
    Expression tree = qualified(std::move(*parsed), schema, DialectType::Generic);
    if (whole) annotate_statement_types(tree, &schema, DialectType::Generic);
    else annotate_statement_projection_types(tree, &schema, DialectType::Generic);
    const auto& outer = tree.as<ast::Select>();
    const auto& inner = outer.with->ctes.front().this_.as<ast::Select>();
    const std::string expected = whole ? "BOOLEAN" : "(none)";
    EXPECT_EQ(type_text(DialectType::Generic, ast::inferred_type_of(outer.where_clause->this_)), expected);
    EXPECT_EQ(type_text(DialectType::Generic, ast::inferred_type_of(outer.having->this_)), expected);
    EXPECT_EQ(type_text(DialectType::Generic, ast::inferred_type_of(*outer.joins.front().on)), expected);
    EXPECT_EQ(type_text(DialectType::Generic, ast::inferred_type_of(inner.where_clause->this_)), expected);
    EXPECT_EQ(type_text(DialectType::Generic, ast::inferred_type_of(inner.order_by->expressions.front().this_)),
              whole ? "INT" : "(none)");
    // The projection items are typed by both, the CTE's included.
    EXPECT_EQ(type_text(DialectType::Generic, ast::inferred_type_of(outer.expressions.front())), "INT");
    EXPECT_EQ(type_text(DialectType::Generic, ast::inferred_type_of(inner.expressions.front())), "INT");
  }
}

// Every node of a typed expression that holds a type keeps its own, not
// only the projection item: an INT column, a DOUBLE column, the product with
// a literal and the sum DOUBLE, a cast VARCHAR over its INT operand. A
// parenthesised column carries the type of its parentheses, which are typed
// after it. (Literals hold no type of their own.)
TEST(AnnotateReach, InnerNodesKeepTheirTypes) {
  NamespaceSchema schema(DialectType::Generic, true);
  ASSERT_TRUE(add_table_t(schema));
  for (bool whole : {true, false}) {
    auto parsed = parse_one_statement("SELECT (a) + b * 2 AS x, CAST(a AS VARCHAR) AS y FROM t",
                                      DialectType::Generic, std::nullopt);
    ASSERT_TRUE(parsed.ok());
    Expression tree = std::move(*parsed);
    if (whole) annotate_statement_types(tree, &schema, DialectType::Generic);
    else annotate_statement_projection_types(tree, &schema, DialectType::Generic);
    const auto& s = tree.as<ast::Select>();
    auto text = [](const Expression& e) { return type_text(DialectType::Generic, ast::inferred_type_of(e)); };
    const Expression& sum = s.expressions[0].as<ast::Alias>().this_;
    ASSERT_TRUE(sum.is(K::Add));
    const auto& add = sum.as<ast::BinaryOp>();
    ASSERT_TRUE(add.right.is(K::Mul));
    const auto& mul = add.right.as<ast::BinaryOp>();
    EXPECT_EQ(text(sum), "DOUBLE");
    EXPECT_EQ(text(add.left), "INT");
    EXPECT_EQ(text(add.left.as<ast::Paren>().this_), "INT");
    EXPECT_EQ(text(add.right), "DOUBLE");
    EXPECT_EQ(text(mul.left), "DOUBLE");
    const Expression& cast = s.expressions[1].as<ast::Alias>().this_;
    EXPECT_EQ(text(cast), "VARCHAR");
    EXPECT_EQ(text(cast.as<ast::Cast>().this_), "INT");
  }
}

// Typing the tree for the items' types alone writes the item and the
// wrappers down to its core, or down to its alias (which holds the type of
// what it names); the nodes inside are typed only in passing (the CASE's
// THEN column) or not at all (its condition), and hold none. A query nested
// in the condition is still typed as a query of its own.
TEST(AnnotateReach, ItemTypingWritesTheItemsAndTheirNestedQueries) {
  NamespaceSchema schema(DialectType::Generic, true);
  ASSERT_TRUE(add_table_t(schema));
  for (bool items_only : {false, true}) {
    auto parsed = parse_one_statement("SELECT CASE WHEN a > (SELECT MAX(b) FROM t) THEN b END AS x, (a) FROM t",
                                      DialectType::Generic, std::nullopt);
    ASSERT_TRUE(parsed.ok());
    Expression tree = std::move(*parsed);
    if (items_only) annotate_projection_types_in_tree(tree, &schema, DialectType::Generic);
    else annotate_statement_projection_types(tree, &schema, DialectType::Generic);
    const auto& s = tree.as<ast::Select>();
    auto text = [](const Expression& e) { return type_text(DialectType::Generic, ast::inferred_type_of(e)); };
    const Expression& x = s.expressions[0];
    ASSERT_TRUE(x.is(K::Alias));
    const auto& c = x.as<ast::Alias>().this_.as<ast::Case>();
    ASSERT_EQ(c.whens.size(), 1u);
    const Expression& condition = c.whens.front().first;
    ASSERT_TRUE(condition.is(K::Gt));
    const auto& gt = condition.as<ast::BinaryOp>();
    ASSERT_TRUE(gt.right.is(K::Subquery));
    const auto& nested = gt.right.as<ast::Subquery>().this_.as<ast::Select>();
    EXPECT_EQ(text(x), "DOUBLE");
    EXPECT_EQ(text(x.as<ast::Alias>().this_), items_only ? "(none)" : "DOUBLE");
    EXPECT_EQ(text(condition), items_only ? "(none)" : "BOOLEAN");
    EXPECT_EQ(text(gt.left), items_only ? "(none)" : "INT");
    EXPECT_EQ(text(c.whens.front().second), items_only ? "(none)" : "DOUBLE");
    EXPECT_EQ(text(gt.right), "DOUBLE");
    EXPECT_EQ(text(nested.expressions.front()), "DOUBLE");
    // Parentheses are a wrapper of the item: the column they hold is typed.
    const Expression& y = s.expressions[1];
    ASSERT_TRUE(y.is(K::Paren));
    EXPECT_EQ(text(y.as<ast::Paren>().this_), "INT");
  }
}

// The column types of a set operation read its arms' items: a named item's
// type from its alias, as the item typing leaves it. INT and DOUBLE arms
// make a DOUBLE column; arms of one type keep it.
TEST(AnnotateReach, SetOperationColumnsReadTheAliasesOfTypedItems) {
  NamespaceSchema schema(DialectType::Generic, true);
  ASSERT_TRUE(add_table_t(schema));
  struct Row {
    const char* sql;
    const char* columns;
  };
  const Row rows[] = {
      {"SELECT a AS x FROM t UNION ALL SELECT b AS x FROM t", "x DOUBLE"},
      {"SELECT (a) AS x, b AS y FROM t UNION SELECT a, (b) FROM t", "x INT, y DOUBLE"},
  };
  for (const Row& row : rows) {
    for (bool items_only : {false, true}) {
      auto parsed = parse_one_statement(row.sql, DialectType::Generic, std::nullopt);
      ASSERT_TRUE(parsed.ok()) << row.sql;
      Expression tree = std::move(*parsed);
      if (items_only) annotate_projection_types_in_tree(tree, &schema, DialectType::Generic);
      else annotate_statement_types(tree, &schema, DialectType::Generic);
      EXPECT_EQ(columns_text(DialectType::Generic, set_operation_column_types(tree, DialectType::Generic)),
                row.columns)
          << row.sql << (items_only ? " (items)" : " (whole)");
    }
  }
}

// A set operation's columns are named by its leftmost arm, also where the
// right arm names them otherwise or is itself a set operation; aligned by
// name, a column only the right arm has keeps the right arm's name, and the
// arm without it contributes a NULL (the column keeps the other's type). A
// star the right arm leaves unexpanded hides how its columns line up: the
// left arm's are taken as they are.
TEST(AnnotateReach, SetOperationColumnsAreNamedByTheArmThatNamesThem) {
  struct Row {
    DialectType dialect;
    const char* sql;
    const char* columns;
  };
  const Row rows[] = {
      {DialectType::Generic, "SELECT a AS x FROM t UNION ALL SELECT b AS y FROM t", "x DOUBLE"},
      {DialectType::Generic, "SELECT a AS x FROM t UNION ALL (SELECT b AS y FROM t UNION ALL SELECT a AS z FROM t)",
       "x DOUBLE"},
      {DialectType::Generic, "SELECT a FROM t UNION ALL SELECT * FROM t", "a INT"},
      {DialectType::DuckDB, "SELECT a AS x FROM t UNION ALL BY NAME SELECT b AS y FROM t", "x INT, y DOUBLE"},
      {DialectType::DuckDB, "SELECT a AS x FROM t UNION ALL BY NAME (SELECT b AS y FROM t UNION ALL SELECT a FROM t)",
       "x INT, y DOUBLE"},
  };
  for (const Row& row : rows) {
    NamespaceSchema schema(row.dialect, true);
    ASSERT_TRUE(add_table_t(schema));
    auto parsed = parse_one_statement(row.sql, row.dialect, std::nullopt);
    ASSERT_TRUE(parsed.ok()) << row.sql;
    Expression tree = std::move(*parsed);
    annotate_projection_types_in_tree(tree, &schema, row.dialect);
    EXPECT_EQ(columns_text(row.dialect, set_operation_column_types(tree, row.dialect)), row.columns) << row.sql;
  }
}

// Typed on demand, a CTE or derived table types only the items of the
// columns the statement's items read; each reads its sources as the whole
// annotation does: a CTE sees only the CTEs before it (b below is the
// schema's table, an INT, not the later CTE's text), a name two items share
// is ambiguous unless DuckDB reads the first, a name two sources hold is
// typed by neither, and a LATERAL query reads an earlier derived table.
TEST(AnnotateReach, DemandedTypingTypesTheColumnsRead) {
  struct Row {
    DialectType dialect;
    const char* sql;
    const char* output;  // the statement's items' types
    const char* inner;   // the types of the first CTE's or derived table's items
  };
  const Row rows[] = {
      {DialectType::Generic, "WITH c AS (SELECT a, b FROM t) SELECT c.b FROM c", "DOUBLE", "(none) DOUBLE"},
      {DialectType::Generic, "WITH c AS (SELECT x FROM b), b AS (SELECT 'text' AS x) SELECT c.x FROM c", "INT", "INT"},
      {DialectType::Generic, "SELECT d.y + 1 AS z FROM (SELECT a AS x, b AS y FROM t) AS d", "DOUBLE",
       "(none) DOUBLE"},
      {DialectType::Generic, "SELECT d.x FROM (SELECT a AS x, b AS x FROM t) AS d", "UNKNOWN", "INT DOUBLE"},
      {DialectType::DuckDB, "SELECT d.x FROM (SELECT a AS x, b AS x FROM t) AS d", "INT", "INT DOUBLE"},
      {DialectType::Generic, "SELECT x FROM (SELECT a AS x FROM t) AS p, (SELECT b AS x FROM t) AS q", "(none)",
       "(none)"},
      {DialectType::Generic, "SELECT q.v FROM (SELECT a, b FROM t) AS p, LATERAL (SELECT p.b AS v) AS q", "DOUBLE",
       "(none) DOUBLE"},
      {DialectType::Generic, "SELECT 1 AS one FROM (SELECT a FROM t) AS p", "INT", "(none)"},
      // The columns are keyed only when the table is first asked for: a CTE
      // nobody reads, a quoted name that keeps its case (read unqualified
      // through an alias of the CTE, or as a column alias list names it),
      // and a derived table read both by its level and by a LATERAL query
      // that saw it before it was keyed (one set of columns, typed once).
      // PostgreSQL spells DOUBLE as DOUBLE PRECISION.
      {DialectType::Generic, "WITH c AS (SELECT a FROM t), e AS (SELECT b FROM t) SELECT e.b FROM e", "DOUBLE",
       "(none)"},
      {DialectType::PostgreSQL, "WITH c AS (SELECT a, b AS \"B\" FROM t) SELECT \"B\" FROM c AS k", "DOUBLE PRECISION",
       "(none) DOUBLE PRECISION"},
      {DialectType::PostgreSQL, "WITH c AS (SELECT a, b AS \"B\" FROM t) SELECT k.b FROM c AS k", "(none)",
       "(none) (none)"},
      {DialectType::PostgreSQL, "WITH c(\"X\", y) AS (SELECT a, b FROM t) SELECT c.\"X\", c.Y FROM c",
       "INT DOUBLE PRECISION", "INT DOUBLE PRECISION"},
      {DialectType::Generic, "SELECT p.a, q.v FROM (SELECT a, b FROM t) AS p, LATERAL (SELECT p.b AS v) AS q",
       "INT DOUBLE", "INT DOUBLE"},
      // A key three columns share (a plain name folded onto another among
      // them) reads all three; a column without a name between two that
      // share one is no part of them; a quoted name that keeps its case
      // shares with none.
      {DialectType::Generic, "SELECT d.x, d.y FROM (SELECT a AS x, b AS y, a AS x, b AS X FROM t) AS d",
       "UNKNOWN DOUBLE", "INT DOUBLE INT DOUBLE"},
      {DialectType::DuckDB, "SELECT d.x, d.y FROM (SELECT a AS x, b AS y, a AS x, b AS X FROM t) AS d",
       "INT DOUBLE", "INT DOUBLE INT DOUBLE"},
      {DialectType::Generic, "SELECT d.x FROM (SELECT a AS x, a + b, a AS x FROM t) AS d", "INT", "INT (none) INT"},
      {DialectType::PostgreSQL, "SELECT d.x, d.\"X\" FROM (SELECT a AS x, b AS \"X\" FROM t) AS d",
       "INT DOUBLE PRECISION", "INT DOUBLE PRECISION"},
      // A CTE named as the schema's table it reads: its body reads the
      // table, the statement the CTE.
      {DialectType::Generic, "WITH t AS (SELECT b AS a FROM t) SELECT t.a FROM t", "DOUBLE", "DOUBLE"},
  };
  for (const Row& row : rows) {
    NamespaceSchema schema(row.dialect, true);
    ASSERT_TRUE(add_table_t(schema));
    ASSERT_TRUE(schema.schema_add_table("b", {{"x", ast::DataType(ast::DataType::Int{})}}).ok());
    auto parsed = parse_one_statement(row.sql, row.dialect, std::nullopt);
    ASSERT_TRUE(parsed.ok()) << row.sql;
    Expression tree = std::move(*parsed);
    annotate_output_types_in_tree(tree, &schema, row.dialect);
    auto texts = [&](const ast::Select& s) {
      std::string out;
      for (const auto& item : s.expressions)
        out += (out.empty() ? "" : " ") + type_text(row.dialect, ast::inferred_type_of(item));
      return out;
    };
    const auto& outer = tree.as<ast::Select>();
    EXPECT_EQ(texts(outer), row.output) << row.sql;
    const Expression* inner = nullptr;
    if (outer.with) inner = &outer.with->ctes.front().this_;
    else inner = &outer.from->expressions.front();
    while (!inner->is(K::Select)) {
      if (inner->is(K::Alias)) inner = &inner->as<ast::Alias>().this_;
      else if (inner->is(K::Subquery)) inner = &inner->as<ast::Subquery>().this_;
      else if (inner->is(K::Paren)) inner = &inner->as<ast::Paren>().this_;
      else FAIL() << row.sql;
    }
    EXPECT_EQ(texts(inner->as<ast::Select>()), row.inner) << row.sql;
  }
}

// A table is read under its alias, or under its own name where it has none
// (also where the alias is that name, in the same or another case); the
// name an alias replaces names nothing.
TEST(AnnotateReach, DemandedTypingReadsTablesByTheirNames) {
  struct Row {
    const char* sql;
    const char* output;  // the statement's items' types
  };
  const Row rows[] = {
      {"SELECT t.a FROM t", "INT"},
      {"SELECT t.a FROM t AS t", "INT"},
      {"SELECT T.b, t.a FROM t AS T", "DOUBLE INT"},
      {"SELECT u.a FROM t AS u", "INT"},
      {"SELECT t.a FROM t AS u", "(none)"},
      {"SELECT t.a, u.b FROM t, t AS u", "INT DOUBLE"},
  };
  for (const Row& row : rows) {
    std::optional<Expression> typed = typed_on_demand_over_t(row.sql);
    ASSERT_TRUE(typed.has_value()) << row.sql;
    std::string output;
    for (const auto& item : typed->as<ast::Select>().expressions)
      output += (output.empty() ? "" : " ") + type_text(DialectType::Generic, ast::inferred_type_of(item));
    EXPECT_EQ(output, row.output) << row.sql;
  }
}

// The typing on demand types the queries nested anywhere in a statement's
// item (a CASE condition, an IN list, EXISTS) as the item typing does, and an
// item without one as well: the search for nested queries decides nothing
// else. The types listed are those of the nested queries' items, sorted.
TEST(AnnotateReach, DemandedTypingTypesTheQueriesNestedInItems) {
  struct Row {
    const char* sql;
    const char* output;  // the statement's items' types
    const char* nested;  // the nested queries' items' types, sorted
  };
  const Row rows[] = {
      {"SELECT CASE WHEN a > (SELECT MAX(b) FROM t) THEN b END AS x FROM t", "DOUBLE", "DOUBLE"},
      {"SELECT a IN (SELECT a FROM t UNION SELECT b FROM t) AS x FROM t", "BOOLEAN", "DOUBLE INT"},
      {"SELECT CASE WHEN EXISTS (SELECT a FROM t) THEN 1 ELSE 2 END FROM t", "INT", "INT"},
      {"SELECT COALESCE(a, 0) + 1 AS x, b FROM t", "INT DOUBLE", ""},
  };
  for (const Row& row : rows) {
    std::optional<Expression> typed = typed_on_demand_over_t(row.sql);
    ASSERT_TRUE(typed.has_value()) << row.sql;
    const Expression& tree = *typed;
    const auto& outer = tree.as<ast::Select>();
    std::string output;
    std::vector<std::string> nested;
    for (const auto& item : outer.expressions) {
      output += (output.empty() ? "" : " ") + type_text(DialectType::Generic, ast::inferred_type_of(item));
      DfsIter it(item);
      while (const Expression* n = it.next())
        if (const auto* s = n->get_if<ast::Select>())
          for (const auto& inner : s->expressions)
            nested.push_back(type_text(DialectType::Generic, ast::inferred_type_of(inner)));
    }
    std::sort(nested.begin(), nested.end());
    std::string nested_text;
    for (const auto& t : nested) nested_text += (nested_text.empty() ? "" : " ") + t;
    EXPECT_EQ(output, row.output) << row.sql;
    EXPECT_EQ(nested_text, row.nested) << row.sql;
  }
}

// A set operation typed on demand types, in each arm, only the items at the
// position of a column read, and combines them as the set operation's
// column types do: INT and DOUBLE arms make a DOUBLE column, two string
// literals a VARCHAR one, the NULL of one arm takes the
// other's type; the leftmost arm names the columns, an alias list renames
// them, and a name two columns share with different types is ambiguous.
TEST(AnnotateReach, DemandedTypingOfSetOperationsTypesTheColumnsRead) {
  struct Row {
    const char* sql;
    const char* output;  // the statement's items' types
    const char* arms;    // the types of each arm's items, arm by arm
  };
  const Row rows[] = {
      {"SELECT u.x FROM (SELECT a AS x, b AS y FROM t UNION ALL SELECT b, a FROM t) AS u", "DOUBLE",
       "INT (none) | DOUBLE (none)"},
      {"SELECT u.y FROM (SELECT a AS x, 'p' AS y FROM t UNION ALL SELECT b, 'q' FROM t) AS u", "VARCHAR",
       "(none) VARCHAR | (none) (none)"},
      {"SELECT u.y FROM (SELECT a AS x, NULL AS y FROM t UNION SELECT a, b FROM t) AS u", "DOUBLE",
       "(none) (none) | (none) DOUBLE"},
      {"WITH c AS (SELECT a FROM t UNION ALL (SELECT a FROM t UNION ALL SELECT b FROM t)) SELECT c.a FROM c", "DOUBLE",
       "INT | INT | DOUBLE"},
      {"SELECT u.z FROM (SELECT a, b FROM t EXCEPT SELECT a, b FROM t) AS u(w, z)", "DOUBLE",
       "(none) DOUBLE | (none) DOUBLE"},
      {"SELECT u.x FROM (SELECT a AS x, b AS x FROM t UNION ALL SELECT a, b FROM t) AS u", "UNKNOWN",
       "INT DOUBLE | INT DOUBLE"},
      {"SELECT u.y FROM ((SELECT a AS x, a AS y FROM t) UNION ALL (SELECT a, b FROM t)) AS u", "DOUBLE",
       "(none) INT | (none) DOUBLE"},
  };
  for (const Row& row : rows) {
    std::optional<Expression> typed = typed_on_demand_over_t(row.sql);
    ASSERT_TRUE(typed.has_value()) << row.sql;
    const Expression& tree = *typed;
    auto texts = [&](const ast::Select& s) {
      std::string out;
      for (const auto& item : s.expressions)
        out += (out.empty() ? "" : " ") + type_text(DialectType::Generic, ast::inferred_type_of(item));
      return out;
    };
    const auto& outer = tree.as<ast::Select>();
    EXPECT_EQ(texts(outer), row.output) << row.sql;
    const Expression* inner = outer.with ? &outer.with->ctes.front().this_ : &outer.from->expressions.front();
    std::vector<const Expression*> pending{inner};
    std::string arms;
    while (!pending.empty()) {
      const Expression* q = pending.back();
      pending.pop_back();
      if (q->is(K::Alias)) pending.push_back(&q->as<ast::Alias>().this_);
      else if (q->is(K::Subquery)) pending.push_back(&q->as<ast::Subquery>().this_);
      else if (q->is(K::Paren)) pending.push_back(&q->as<ast::Paren>().this_);
      else if (is_set_operation(*q)) {
        SetOperationView op = set_operation_view(*q);
        pending.push_back(op.right);
        pending.push_back(op.left);
      } else if (q->is(K::Select)) {
        arms += (arms.empty() ? "" : " | ") + texts(q->as<ast::Select>());
      }
    }
    EXPECT_EQ(arms, row.arms) << row.sql;
  }
}

// A set operation of many arms, typed on demand, reads what its whole
// typing reads at every depth: column by column up to the depth its facts
// are read to, and whole past it. A chain of INT arms ending in a DOUBLE
// one makes a DOUBLE column wherever the facts reach every arm; both
// typings agree on each chain, to the left and to the right, under a
// derived table and a CTE.
TEST(AnnotateReach, DemandedTypingOfLongSetOperationsAgreesWithTheWholeTyping) {
  NamespaceSchema schema(DialectType::Generic, true);
  ASSERT_TRUE(add_table_t(schema));
  ComplexityGuardOptions unlimited;
  unlimited.max_parser_depth = 100000;
  unlimited.max_ast_depth = 100000;
  unlimited.max_ast_nodes = 10000000;
  unlimited.max_parenthesis_depth = 100000;
  for (const int arms : {2, 20, 32, 33, 34, 40, 64, 100, 126, 127, 128, 129, 130, 131, 200}) {
    // Left-deep: the first arm lies arms - 1 levels down. Right-deep, in
    // parentheses: the last arm lies twice as deep.
    std::string left = "SELECT a AS x FROM t";
    for (int i = 2; i < arms; ++i) left += " UNION ALL SELECT a FROM t";
    left += " UNION ALL SELECT b FROM t";
    std::string right = "SELECT b FROM t";
    for (int i = 2; i < arms; ++i) right = "SELECT a FROM t UNION ALL (" + right + ")";
    right = "SELECT a AS x FROM t UNION ALL (" + right + ")";
    for (const std::string* chain : {&left, &right}) {
      const bool right_deep = chain == &right;
      for (const std::string& sql :
           {"SELECT u.x FROM (" + *chain + ") AS u", "WITH u AS (" + *chain + ") SELECT u.x FROM u"}) {
        auto parsed = parse_one_statement(sql, DialectType::Generic, unlimited);
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        EXPECT_EQ(compare_output_items(*parsed, schema, DialectType::Generic), "")
            << arms << " arms: " << sql.substr(0, 60);
        const int deepest = right_deep ? 2 * (arms - 1) : arms - 1;
        if (deepest > 100) continue;
        Expression demanded = std::move(*parsed);
        annotate_output_types_in_tree(demanded, &schema, DialectType::Generic);
        EXPECT_EQ(type_text(DialectType::Generic, ast::inferred_type_of(demanded.as<ast::Select>().expressions.front())),
                  "DOUBLE")
            << arms << " arms: " << sql.substr(0, 60);
      }
    }
  }
}

// A column read through a long chain of derived tables types each query in
// turn from inside the lookup of the one above (no stack overflow), and
// the typing keeps every query it types until the statement is done.
TEST(AnnotateReach, DemandedTypingFollowsDeepChains) {
  NamespaceSchema schema(DialectType::Generic, true);
  ASSERT_TRUE(schema.schema_add_table("t", {{"a", ast::DataType(ast::DataType::Int{})}}).ok());
  constexpr int kDepth = 1000;
  std::string sql = "SELECT a FROM t";
  for (int i = 0; i < kDepth; ++i) sql = "SELECT d" + std::to_string(i) + ".a FROM (" + sql + ") AS d" + std::to_string(i);
  ComplexityGuardOptions unlimited;
  unlimited.max_parser_depth = 100000;
  unlimited.max_ast_depth = 100000;
  unlimited.max_ast_nodes = 10000000;
  unlimited.max_parenthesis_depth = 100000;
  auto parsed = parse_one_statement(sql, DialectType::Generic, unlimited);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  Expression tree = std::move(*parsed);
  annotate_output_types_in_tree(tree, &schema, DialectType::Generic);
  EXPECT_EQ(type_text(DialectType::Generic, ast::inferred_type_of(tree.as<ast::Select>().expressions.front())), "INT");
  // The innermost query's item was typed on the way.
  const Expression* q = &tree;
  for (int i = 0; i < kDepth; ++i) {
    const Expression* item = &q->as<ast::Select>().from->expressions.front();
    while (!item->is(K::Select)) {
      if (item->is(K::Alias)) item = &item->as<ast::Alias>().this_;
      else if (item->is(K::Subquery)) item = &item->as<ast::Subquery>().this_;
      else if (item->is(K::Paren)) item = &item->as<ast::Paren>().this_;
      else FAIL();
    }
    q = item;
  }
  EXPECT_EQ(type_text(DialectType::Generic, ast::inferred_type_of(q->as<ast::Select>().expressions.front())), "INT");
}

}  // namespace
}  // namespace varilex::optimizer::tests
