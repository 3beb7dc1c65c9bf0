// Writers of node kinds that the readers do not build from SQL text (they
// come from rewrites and other callers of the generator): each row builds
// one node and states the text it must give for a target, or the report a
// target with unsupported level 3 must fail with.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/admin/admin.h"
#include "sql/generator/generator.h"
#include "sql/generator/queries/queries.h"

// Rows give the record fields that matter to them; the rest keep their
// defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace varilex {
namespace {

using D = DialectType;
using K = ExpressionKind;
using std::nullopt;

// Builds an unqualified column: the name is the only part set, so it is written as the bare word.
Expression col(std::string name) {
  ast::Column c;
  c.name.name = std::move(name);
  return Expression::make(K::Column, std::move(c));
}
// The number is held as text, so its digits come out as given and the row decides their exact
// form.
Expression num(std::string text) { return Expression::make(K::Literal, ast::Literal(ast::Literal::Number{std::move(text)})); }
// The text is stored raw. Quotes and escapes are the writer's work: str("it's") comes out as
// 'it''s' for most rows, so a row must not double the quote itself.
Expression str(std::string text) { return Expression::make(K::Literal, ast::Literal(ast::Literal::String{std::move(text)})); }
// Many optional flags in the records are expressions and not plain bools, which gives them three
// states. In the JSON phrase row boolean(false) writes WITHOUT UNIQUE KEYS, while an absent flag
// would say nothing about keys.
Expression boolean(bool v) { return Expression::make(K::Boolean, ast::BooleanLiteral{v}); }
// The quoted flag travels with the name, and the target picks the quote characters: a double quote
// by default, a backtick for Databricks or Athena, brackets for T-SQL. The text itself is stored
// without them.
ast::Identifier name(std::string n, bool quoted = false) { return ast::Identifier{std::move(n), quoted, {}, nullopt}; }
// For fields that take any expression but are to be written as a plain word. It makes an
// Identifier node and not a Column, which some writers treat differently.
Expression ident(std::string n) { return Expression::make(K::Identifier, name(std::move(n))); }
// The kind is passed apart from the record because one record type serves several kinds: BinaryOp
// stands behind Or, Add, Eq, Mul and Concat, and JsonPathFunc behind both JsonExtractPath and
// JsonRemove. Nothing here checks that the two belong together, so a row has to pair them
// correctly.
template <class R>
Expression node(K kind, R record) {
  return Expression::make(kind, std::move(record));
}
// Builds a key and value pair as a PropertyEQ node. The DuckDB row for to_map turns it into an
// entry with a colon, MAP {'a': 1}.
Expression pair(Expression a, Expression b) { return node(K::PropertyEQ, ast::BinaryOp{std::move(a), std::move(b)}); }
// Names the vector type outright, so a braced list inside nested record braces needs no deduction.
// The items are copied, since an initializer list gives const access to its elements.
std::vector<Expression> list(std::initializer_list<Expression> items) { return std::vector<Expression>(items); }

// Rows fill the members by position and the last three are all bools, so they are easy to mix up.
// A row ending in false, false wants lower-case keywords; one ending in false, true, true wants
// pretty layout with upper-case keywords. Either has to spell out fails first.
struct Row {
  std::string what;
  Expression tree;
  D target;
  // For a failing row this is the whole message, without the prefix that check puts in front. The
  // comparison is for equality, so rewording a message in a writer means changing its rows as
  // well.
  std::string expected;
  // Level 3: `expected` is the error text the report fails with.
  bool fails = false;
  bool upper = true;
  bool pretty = false;
};

// Gives one string for both outcomes, the SQL text or the error with a prefix, so that check can
// compare them in the same way.
std::string run(const Row& r) {
  // The settings are copied, so the changes below stay in this row and do not reach the dialect's
  // shared settings. A row without a dialect borrows the settings of Generic.
  auto config = std::make_shared<GeneratorConfig>(*dialect_from_type(r.target == kNoDialect ? D::Generic : r.target)
                                                       .generator_settings);
  // Has to come after the copy. For a row without a dialect it puts kNoDialect back in place of
  // Generic, so the writers that choose by dialect see no target at all.
  config->dialect = r.target;
  // Case and layout come from the row, whatever the dialect's own settings say.
  config->upper_keywords = r.upper;
  config->pretty = r.pretty;
  // Only failing rows raise the level. The others keep the level of the target's settings, and
  // messages collected there are not compared: a passing row vouches for the text alone.
  if (r.fails) config->unsupported_level = 3;
  Generator g(std::move(config));
  auto out = generate(g, r.tree);
  // The prefix keeps the two outcomes apart: a row that expects text cannot be satisfied by an
  // error, nor a failing row by output that happens to read like its message.
  if (!out.ok()) return "error: " + out.error().message;
  return *out;
}

void check(const std::vector<Row>& rows) {
  // EXPECT lets the loop go on after a mismatch, so one run shows all rows of a table that differ,
  // each under its own label.
  for (const auto& r : rows) EXPECT_EQ(run(r), r.fails ? "error: " + r.expected : r.expected) << r.what;
}

// An xor node carries two operands and a list of further ones, and the writer joins whichever are
// present: without the first the chain starts at b. An OR inside it gets parentheses because OR
// binds less tightly than XOR and would otherwise take the wrong operands. Decode is flattened the
// same way: first the tested value, then the pairs, then the default, with absent parts leaving no
// comma behind.
TEST(GeneratorNodeWriters, ConditionalsAndOperators) {
  // MySQL's || is a logical OR by default, so concatenation has to become a call there. The nested
  // pair a || b, then || c, is gathered into one CONCAT(a, b, c) and not into a call within a
  // call. In the search row the field before the analyzer is absent, so the analyzer is passed by
  // name and cannot be read as the option in front of it. Overlaps with just one value on either
  // side has no form that can be written, so it is reported.
  check({
      {"nullif", node(K::Nullif, ast::Nullif{col("a"), col("b")}), D::Generic, "NULLIF(a, b)"},
      {"decode", node(K::Decode, ast::DecodeFunc{col("x"), {{num("1"), str("a")}}, str("b")}), kNoDialect,
       "DECODE(x, 1, 'a', 'b')"},
      {"decode without pairs", node(K::Decode, ast::DecodeFunc{col("x"), {}, nullopt}), kNoDialect, "DECODE(x)"},
      {"xor chain", node(K::Xor, ast::Xor{col("a"), col("b"), list({col("c"), col("d")})}), kNoDialect,
       "a XOR b XOR c XOR d"},
      {"xor without this keeps expression", node(K::Xor, ast::Xor{nullopt, col("b"), list({col("c")})}), kNoDialect,
       "b XOR c"},
      {"xor or operand", node(K::Xor, ast::Xor{node(K::Or, ast::BinaryOp{col("p"), col("q")}), col("r"), {}}),
       kNoDialect, "(p OR q) XOR r"},
      {"search options by name",
       node(K::Search, ast::Search{col("t"), str("x"), nullopt, str("LOG_ANALYZER"), nullopt, nullopt}), D::BigQuery,
       "SEARCH(t, 'x', analyzer => 'LOG_ANALYZER')"},
      {"operator without name", node(K::Operator, ast::Operator{col("a"), nullopt, col("b"), {}}), kNoDialect,
       "a  b"},
      {"dpipe for mysql",
       node(K::DPipe, ast::DPipe{node(K::DPipe, ast::DPipe{col("a"), col("b"), nullopt}), col("c"), nullopt}),
       D::MySQL, "CONCAT(a, b, c)"},
      // Solr reads || as OR: a concatenation written as OR would become a
      // logical test.
      {"dpipe for solr", node(K::DPipe, ast::DPipe{col("a"), col("b"), nullopt}), D::Solr, "CONCAT(a, b)"},
      {"overlaps without a shape", node(K::Overlaps, ast::OverlapsExpr{col("a"), nullopt, col("b"), nullopt}),
       kNoDialect, "OVERLAPS needs two periods or two (start, end) pairs", true},
      {"equal null", node(K::EqualNull, ast::EqualNull{col("a"), col("b")}), kNoDialect, "EQUAL_NULL(a, b)"},
  });
}

// Covers where a modifier goes as much as how it is spelled. The order of a list aggregate stands
// behind WITHIN GROUP for Trino but inside the call for DuckDB, and IGNORE NULLS stands behind the
// call for Snowflake but inside it for BigQuery. A lower-case row checks that the overflow words,
// DISTINCT and WITHIN GROUP all follow the keyword setting while the separator and the filler text
// do not change.
TEST(GeneratorNodeWriters, Aggregates) {
  // No separator is set. For Trino the writer supplies ',' as the second argument, while for
  // DuckDB it writes none.
  ast::ListAggFunc listagg;
  listagg.this_ = col("x");
  listagg.order_by = std::vector<ast::Ordered>{ast::Ordered{col("y")}};
  // Copied while the first record is still plain. The changes below must stay out of that one,
  // since other rows use it without DISTINCT and without a separator.
  ast::ListAggFunc truncated = listagg;
  truncated.distinct = true;
  truncated.separator = str("-");
  // The second member asks for the count, written as WITH COUNT behind the filler text.
  truncated.on_overflow = ast::ListAggOverflow(ast::ListAggOverflow::Truncate{str("..."), true});
  // The third member asks for IGNORE NULLS and the fourth, being false, for counting from the last
  // row. Snowflake's text shows both; PostgreSQL has no way to say FROM LAST, so there the row
  // expects the report.
  ast::NthValueFunc nth{col("x"), num("2"), true, false};
  // Counting from the first row is the default, so a target without the clause needs no words for
  // it: PostgreSQL gets NTH_VALUE(x, 2) and no report.
  ast::NthValueFunc first{col("x"), num("2"), nullopt, true};
  // The approx_top_k row shows a rule that returns in other tables. Arguments are read by
  // position, so with the second one absent the call would become APPROX_TOP_K(x, 5), where 5
  // stands in the second place and means something else; the writer reports this instead. Grouping
  // over two columns becomes GROUPING_ID for T-SQL, whose GROUPING takes a single column. Booland
  // wraps each operand and the whole, so it can stand inside any other expression.
  check({
      {"listagg, trino default separator", node(K::ListAgg, listagg), D::Trino,
       "LISTAGG(x, ',') WITHIN GROUP (ORDER BY y)"},
      {"listagg, duckdb order inside", node(K::ListAgg, listagg), D::DuckDB, "LISTAGG(x ORDER BY y)"},
      {"listagg overflow", node(K::ListAgg, truncated), kNoDialect,
       "LISTAGG(DISTINCT x, '-' ON OVERFLOW TRUNCATE '...' WITH COUNT) WITHIN GROUP (ORDER BY y)"},
      {"listagg lower case", node(K::ListAgg, truncated), kNoDialect,
       "listagg(distinct x, '-' on overflow truncate '...' with count) within group (order by y)", false, false},
      {"sum_if with filter", node(K::SumIf, ast::SumIfFunc{col("x"), col("c"), col("d")}), kNoDialect,
       "sum_if(x, c) filter(where d)", false, false},
      {"arg_max with count", node(K::ArgMax, ast::ArgMax{col("x"), col("y"), num("3")}), kNoDialect,
       "ARG_MAX(x, y, 3)"},
      {"hll alone", node(K::Hll, ast::Hll{col("x"), {}}), kNoDialect, "HLL(x)"},
      {"booland", node(K::Booland, ast::Booland{col("a"), col("b")}), kNoDialect, "((a) AND (b))"},
      {"regr_sxx", node(K::RegrSxx, ast::RegrSxx{col("a"), col("b")}), D::Snowflake, "REGR_SXX(a, b)"},
      {"approx_top_k shifts", node(K::ApproxTopK, ast::ApproxTopK{col("x"), nullopt, num("5")}), kNoDialect,
       "APPROX_TOP_K: an absent optional argument moves the later arguments up a place", true},
      {"having max", node(K::HavingMax, ast::HavingMax{col("x"), col("y"), boolean(true)}), kNoDialect,
       "x HAVING MAX y"},
      {"having min", node(K::HavingMax, ast::HavingMax{col("x"), col("y"), nullopt}), kNoDialect, "x HAVING MIN y"},
      {"nth_value from last, snowflake", node(K::NthValue, nth), D::Snowflake,
       "NTH_VALUE(x, 2) FROM LAST IGNORE NULLS"},
      {"nth_value inside", node(K::NthValue, nth), D::BigQuery, "NTH_VALUE(x, 2 IGNORE NULLS)"},
      {"nth_value from last elsewhere", node(K::NthValue, nth), D::PostgreSQL,
       "NTH_VALUE ... FROM LAST is not supported by this dialect", true},
      {"nth_value from first elsewhere", node(K::NthValue, first), D::PostgreSQL, "NTH_VALUE(x, 2)"},
      {"grouping_id", node(K::GroupingId, ast::GroupingId{}), kNoDialect, "grouping_id()", false, false},
      {"grouping for tsql", node(K::Grouping, ast::Grouping{list({col("a"), col("b")})}), D::TSQL,
       "GROUPING_ID(a, b)"},
  });
}

// A struct is the hard case here, because targets disagree on whether a field needs a name. Keyed
// forms, such as DuckDB's braces and Snowflake's OBJECT_CONSTRUCT, cannot leave a field without
// one, while BigQuery's STRUCT can. The records below differ in exactly that respect.
TEST(GeneratorNodeWriters, Collections) {
  // The second field has no name. The keyed forms call it '_1', its position counted from zero,
  // while the STRUCT forms write the value 2 alone.
  ast::Struct named_first{{{std::string("a"), num("1")}, {nullopt, num("2")}}};
  // The blank in the name forces quoting, which for Databricks means backticks.
  ast::Struct spaced{{{std::string("my col"), num("1")}}};
  // Used as the second element of an array whose first struct names its field a. DuckDB's text
  // takes over that name and gives {'a': 2}, so that both elements have the same key; BigQuery
  // leaves this element as STRUCT(2).
  ast::Struct unnamed{{{nullopt, num("2")}}};
  // The key is written as a string, so its quote needs escaping, and Snowflake's writer does that
  // with a backslash and not by doubling the quote.
  ast::Struct quoted_key{{{std::string("o'k"), num("1")}}};
  // Takes y and returns x + y, where x comes from the lambda around it. It has to be built first,
  // since the outer one holds it as its body.
  ast::LambdaExpr inner{{name("y")}, node(K::Add, ast::BinaryOp{col("x"), col("y")}), false, {}};
  // ClickHouse's text puts the inner parameter in parentheses, x -> (y) -> x + y; elsewhere the
  // arrows simply follow each other.
  ast::LambdaExpr outer{{name("x")}, node(K::Lambda, inner), false, {}};
  // A keyword lambda used as an operand needs parentheses, because without them the + 1 behind it
  // would belong to its body. An arrow lambda without parameters keeps its empty (), or nothing
  // would stand in front of the arrow. A slice with just a step writes both colons, ::2, so that 2
  // is not taken for a bound. Map entries are written in pairs, so lists of two keys and one value
  // are reported and not cut to the shorter length.
  check({
      {"array, generic", node(K::Array, ast::Array{list({num("1"), num("2")})}), D::Generic, "ARRAY(1, 2)"},
      {"array, postgresql", node(K::Array, ast::Array{}), D::PostgreSQL, "ARRAY[]"},
      {"array, duckdb", node(K::Array, ast::Array{list({num("1")})}), D::DuckDB, "[1]"},
      {"array of structs takes the first names, duckdb",
       node(K::Array, ast::Array{list({node(K::Struct, ast::Struct{{{std::string("a"), num("1")}}}),
                                       node(K::Struct, unnamed)})}),
       D::DuckDB, "[{'a': 1}, {'a': 2}]"},
      {"array of structs, bigquery",
       node(K::Array, ast::Array{list({node(K::Struct, ast::Struct{{{std::string("a"), num("1")}}}),
                                       node(K::Struct, unnamed)})}),
       D::BigQuery, "ARRAY[STRUCT(1 AS a), STRUCT(2)]"},
      {"tuple with table alias",
       node(K::Tuple, ast::Tuple{list({col("x"), node(K::TableAlias, ast::TableAlias{ident("t"), {}})})}),
       kNoDialect, "x AS t"},
      {"list, materialize", node(K::List, ast::List{list({num("1"), num("2")})}), D::Materialize, "LIST[1, 2]"},
      {"list elsewhere", node(K::List, ast::List{}), kNoDialect, "LIST()"},
      {"slice with step only", node(K::Slice, ast::Slice{nullopt, nullopt, num("2")}), kNoDialect, "::2"},
      {"at index", node(K::AtIndex, ast::AtIndex{col("a"), num("1")}), kNoDialect, "a AT 1"},
      {"get", node(K::Get, ast::Get{ident("stage"), ident("dir"), list({ident("x")})}), kNoDialect, "GET stage dir x"},
      {"struct, snowflake", node(K::Struct, named_first), D::Snowflake, "OBJECT_CONSTRUCT('a', 1, '_1', 2)"},
      {"struct, duckdb braces", node(K::Struct, named_first), D::DuckDB, "{'a': 1, '_1': 2}"},
      {"struct, bigquery", node(K::Struct, named_first), D::BigQuery, "STRUCT(1 AS a, 2)"},
      {"struct, generic", node(K::Struct, named_first), kNoDialect, "STRUCT(a AS 1, 2)"},
      {"struct key escaped", node(K::Struct, quoted_key), D::Snowflake, "OBJECT_CONSTRUCT('o\\'k', 1)"},
      {"struct name with a blank", node(K::Struct, spaced), D::Databricks, "STRUCT(1 AS `my col`)"},
      {"map pairs", node(K::Map, ast::Map{list({str("a"), str("b")}), list({num("1"), num("2")})}), kNoDialect,
       "MAP('a', 1, 'b', 2)"},
      {"map unequal lists", node(K::VarMap, ast::VarMap{list({str("a"), str("b")}), list({num("1")})}), kNoDialect,
       "MAP with unequal numbers of keys and values: the unpaired ones are not written", true},
      {"to_map, duckdb",
       node(K::ToMap, ast::ToMap{node(K::Struct, ast::Struct{{{nullopt, pair(str("a"), num("1"))}}})}), D::DuckDB,
       "MAP {'a': 1}"},
      {"to_map elsewhere", node(K::ToMap, ast::ToMap{node(K::Struct, ast::Struct{})}), kNoDialect, "MAP[]"},
      {"map_pick", node(K::MapPick, ast::MapPick{col("m"), {}}), kNoDialect, "map_pick(m)", false, false},
      {"nested lambda, clickhouse", node(K::Lambda, outer), D::ClickHouse, "x -> (y) -> x + y"},
      {"nested lambda elsewhere", node(K::Lambda, outer), kNoDialect, "x -> y -> x + y"},
      {"lambda keyword form", node(K::Lambda, ast::LambdaExpr{{name("x"), name("y")}, col("x"), true, {}}),
       kNoDialect, "lambda x, y : x", false, false},
      {"lambda without parameters", node(K::Lambda, ast::LambdaExpr{{}, num("1"), false, {}}), kNoDialect, "() -> 1"},
      {"keyword lambda as an operand",
       node(K::Add, ast::BinaryOp{node(K::Lambda, ast::LambdaExpr{{name("x")}, col("x"), true, {}}), num("1")}),
       kNoDialect, "(LAMBDA x : x) + 1"},
      {"duckdb lambda without parameters keeps the arrow", node(K::Lambda, ast::LambdaExpr{{}, num("1"), false, {}}),
       D::DuckDB, "() -> 1"},
      {"reduce", node(K::Reduce, ast::Reduce{col("a"), col("b"), col("c"), col("d")}), kNoDialect,
       "REDUCE(a, b, c, d)"},
      {"apply", node(K::Apply, ast::Apply{col("x"), col("f")}), kNoDialect, "x APPLY(f)"},
      {"columns unpacked", node(K::Columns, ast::Columns{str("a"), boolean(true)}), kNoDialect, "*COLUMNS('a')"},
      {"json phrase", node(K::JSON, ast::JSON{col("x"), boolean(false), true}), kNoDialect, "JSON x WITHOUT UNIQUE KEYS"},
      {"json_set", node(K::JSONSet, ast::JSONSet{col("j"), {}}), kNoDialect, "JSON_SET(j)"},
      {"xmlget", node(K::XMLGet, ast::XMLGet{col("x"), str("tag"), num("1")}), kNoDialect, "XMLGET(x, 'tag', 1)"},
  });
}


// A week with a named first day. The modifier is kept in the letters of the row: T-SQL's DATETRUNC
// accepts monday in lower case for ISO_WEEK, and its report for friday repeats the word as it was
// given.
ast::DateTimeField week_of(std::string modifier) {
  return ast::DateTimeField(ast::DateTimeField::WeekWithModifier{std::move(modifier)});
}
// A field without a modifier, such as Month or Epoch, which each target's writer maps to its own
// word.
ast::DateTimeField field(ast::DateTimeField::Tag tag) { return ast::DateTimeField(tag); }

// Most rows translate a format from one set of letters to another, where the same letter can
// change its meaning. The strftime text %Y-%m-%d %H:%M:%S becomes YYYY-MM-DD HH24:MI:SS for
// PostgreSQL, yyyy-MM-dd HH:mm:ss for Hive and %Y-%m-%d %H:%i:%S for MySQL's DATE_FORMAT. Passing
// %M through to MySQL unchanged would print the month's name in place of the minutes. Writing and
// parsing can also differ for one target: for parsing, MySQL's time part is shortened to %T, and
// Hive's day and month shrink to the single letters d and M.
TEST(GeneratorNodeWriters, DatesAndTimes) {
  using F = ast::DateTimeField::Tag;
  // A part without a counterpart is reported and not passed through: %W for Trino, %y for SQLite,
  // a time pattern without a CONVERT style for T-SQL. Style 103 stands for day/month/year and 23
  // for year-month-day, so the choice rests on the whole pattern and not on single letters. A week
  // starting on Monday is T-SQL's ISO_WEEK, since ISO weeks begin on that day, but no such word
  // fits a Friday week. Arguments the writer would have to drop, such as a time zone or a
  // precision, are reported too.
  check({
      {"extract week modifier, databricks", node(K::Extract, ast::ExtractFunc{col("d"), week_of("MONDAY")}),
       D::Databricks, "EXTRACT(week(MONDAY) FROM d)"},
      {"extract week modifier, tsql", node(K::Extract, ast::ExtractFunc{col("d"), week_of("MONDAY")}), D::TSQL,
       "DATEPART WEEK(MONDAY) is not supported by T-SQL/Fabric", true},
      {"date_diff without unit", node(K::DateDiff, ast::DateDiffFunc{col("a"), col("b"), nullopt}), D::TSQL,
       "DATEDIFF(a, b)"},
      {"last_day week, bigquery", node(K::LastDay, ast::LastDayFunc{col("d"), week_of("MONDAY")}), D::BigQuery,
       "LAST_DAY(d, WEEK(MONDAY))"},
      {"last_day week, snowflake", node(K::LastDay, ast::LastDayFunc{col("d"), week_of("MONDAY")}), D::Snowflake,
       "LAST_DAY(d, WEEK(MONDAY))"},
      {"date_bin drops the zone", node(K::DateBin, ast::DateBin{col("s"), col("t"), nullopt, str("UTC"), nullopt}),
       kNoDialect, "DATE_BIN: the unit and time zone arguments are not written", true},
      {"date_bin", node(K::DateBin, ast::DateBin{col("s"), col("t"), nullopt, nullopt, col("o")}), kNoDialect,
       "DATE_BIN(s, t, o)"},
      {"to_char format escaped", node(K::ToChar, ast::ToChar{col("t"), std::string("HH24:MI'x'"), nullopt, nullopt}),
       kNoDialect, "TO_CHAR(t, 'HH24:MI''x''')"},
      {"gap_fill shifts", node(K::GapFill, ast::GapFill{col("t"), nullopt, col("w")}), kNoDialect,
       "GAP_FILL: an absent optional argument moves the later arguments up a place", true},
      {"date_trunc, clickhouse", node(K::DateTrunc, ast::DateTruncFunc{col("ts"), field(F::Month)}), D::ClickHouse,
       "dateTrunc('month', ts)", false, false},
      {"timestamp_trunc, snowflake", node(K::TimestampTrunc, ast::DateTruncFunc{col("ts"), field(F::DayOfWeek)}),
       D::Snowflake, "DATE_TRUNC('DAYOFWEEK', ts)"},
      {"date_trunc monday week, tsql", node(K::DateTrunc, ast::DateTruncFunc{col("d"), week_of("monday")}), D::TSQL,
       "DATETRUNC(ISO_WEEK, d)"},
      {"date_trunc friday week, tsql", node(K::DateTrunc, ast::DateTruncFunc{col("d"), week_of("friday")}), D::TSQL,
       "DATETRUNC WEEK(friday) is not supported by T-SQL/Fabric", true},
      {"date_trunc epoch, fabric", node(K::DateTrunc, ast::DateTruncFunc{col("d"), field(F::Epoch)}), D::Fabric,
       "DATETRUNC EPOCH is not supported by T-SQL/Fabric", true},
      {"current_time, mysql", node(K::CurrentTime, ast::CurrentTime{}), D::MySQL, "CURRENT_TIME()"},
      {"current_time precision", node(K::CurrentTime, ast::CurrentTime{3}), D::PostgreSQL, "CURRENT_TIME(3)"},
      {"utc_time drops its argument", node(K::UtcTime, ast::UtcTime{num("3")}), kNoDialect,
       "UTC_TIME: the precision argument is not written", true},
      {"localtime", node(K::Localtime, ast::Localtime{}), kNoDialect, "LOCALTIME"},
      {"time_add unit as stored", node(K::TimeAdd, ast::TimeAdd{col("x"), num("5"), std::string("day")}),
       kNoDialect, "TIME_ADD(x, 5, day)"},
      {"time_add unit lower-cased", node(K::TimeAdd, ast::TimeAdd{col("x"), num("5"), std::string("DAY")}),
       kNoDialect, "time_add(x, 5, day)", false, false},
      {"time_unit without unit", node(K::TimeUnit, ast::TimeUnit{}), kNoDialect, ""},
      {"interval operand keeps its unit", node(K::IntervalOp, ast::IntervalOp{std::string("DAY"), num("5")}),
       kNoDialect, "interval 5 DAY", false, false},
      {"time_trunc drops the zone", node(K::TimeTrunc, ast::TimeTrunc{col("t"), "HOUR", str("UTC")}), kNoDialect,
       "TIME_TRUNC: the time zone argument is not written", true},
      {"time_slice", node(K::TimeSlice, ast::TimeSlice{col("t"), num("4"), "HOUR", nullopt}), kNoDialect,
       "TIME_SLICE(t, 4, HOUR)"},
      {"make_date", node(K::MakeDate, ast::MakeDateFunc{col("y"), col("m"), col("d")}), kNoDialect,
       "make_date(y, m, d)", false, false},
      {"date for exasol escapes", node(K::Date, ast::UnaryFunc{str("it's")}), D::Exasol, "TO_DATE('it''s')"},
      {"time_to_str, postgresql", node(K::TimeToStr, ast::TimeToStr{col("x"), "%Y-%m-%d %H:%M:%S"}), D::PostgreSQL,
       "TO_CHAR(x, 'YYYY-MM-DD HH24:MI:SS')"},
      {"time_to_str, hive", node(K::TimeToStr, ast::TimeToStr{col("x"), "%Y-%m-%d %H:%M:%S"}), D::Hive,
       "DATE_FORMAT(x, 'yyyy-MM-dd HH:mm:ss')"},
      {"time_to_str, tsql", node(K::TimeToStr, ast::TimeToStr{col("x"), "%-d/%-m/%Y", str("de-DE")}), D::TSQL,
       "FORMAT(x, 'd/M/yyyy', 'de-DE')"},
      {"time_to_str, tsql keeps %p", node(K::TimeToStr, ast::TimeToStr{col("x"), "%I:%M %p"}), D::TSQL,
       "FORMAT(x, 'hh:mm %p')"},
      {"time_to_str, bigquery", node(K::TimeToStr, ast::TimeToStr{col("x"), "%Y"}), D::BigQuery,
       "FORMAT_DATE('%Y', x)"},
      {"time_to_str, clickhouse", node(K::TimeToStr, ast::TimeToStr{col("x"), "%Y-%m-%d"}), D::ClickHouse,
       "formatDateTime(x, '%Y-%m-%d')", false, false},
      {"time_to_str quote escaped", node(K::TimeToStr, ast::TimeToStr{col("x"), "%Y'"}), kNoDialect,
       "TIME_TO_STR(x, '%Y''')"},
      // DATE_FORMAT's letters: %M is its month name, %i the minutes.
      {"time_to_str, mysql", node(K::TimeToStr, ast::TimeToStr{col("x"), "%Y-%m-%d %H:%M:%S %B %A %-d'"}), D::MySQL,
       "DATE_FORMAT(x, '%Y-%m-%d %H:%i:%S %M %W %e''')"},
      {"time_to_str, trino", node(K::TimeToStr, ast::TimeToStr{col("x"), "%F %-H:%M"}), D::Trino,
       "DATE_FORMAT(x, '%Y-%m-%d %k:%i')"},
      {"time_to_str, trino without a form", node(K::TimeToStr, ast::TimeToStr{col("x"), "%W"}), D::Trino,
       "DATE_FORMAT has no directive for %W", true},
      {"time_to_str, sqlite", node(K::TimeToStr, ast::TimeToStr{col("x"), "%Y-%m %%"}), D::SQLite,
       "STRFTIME('%Y-%m %%', x)"},
      {"time_to_str, sqlite without %y", node(K::TimeToStr, ast::TimeToStr{col("x"), "%d/%m/%y"}), D::SQLite,
       "SQLite's STRFTIME has no directive %y", true},
      {"str_to_time, mysql", node(K::StrToTime, ast::StrToTime{col("x"), "%Y-%m-%d %H:%M:%S"}), D::MySQL,
       "STR_TO_DATE(x, '%Y-%m-%d %T')"},
      {"str_to_time, bigquery", node(K::StrToTime, ast::StrToTime{col("x"), "%Y-%m-%d %H:%M:%S"}), D::BigQuery,
       "PARSE_TIMESTAMP('%F %T', x)"},
      {"str_to_time, trino", node(K::StrToTime, ast::StrToTime{col("x"), "%-d/%-m/%Y"}), D::Trino,
       "DATE_PARSE(x, '%e/%c/%Y')"},
      {"str_to_time, hive plain", node(K::StrToTime, ast::StrToTime{col("x"), "%Y-%m-%d"}), D::Hive,
       "CAST(x AS TIMESTAMP)"},
      {"str_to_time, hive", node(K::StrToTime, ast::StrToTime{col("x"), "%d/%m/%Y"}), D::Hive,
       "cast(from_unixtime(unix_timestamp(x, 'd/M/yyyy')) as timestamp)", false, false},
      {"str_to_time, drill", node(K::StrToTime, ast::StrToTime{col("x"), "%Y-%m-%dT%H:%M:%S"}), D::Drill,
       "TO_TIMESTAMP(x, 'yyyy-MM-dd''T''HH:mm:ss')"},
      {"str_to_time, generic", node(K::StrToTime, ast::StrToTime{col("x"), "%Y"}), D::Generic,
       "STR_TO_TIME(x, '%Y')"},
      {"str_to_date, duckdb", node(K::StrToDate, ast::StrToDate{col("x")}), D::DuckDB, "CAST(STRPTIME(x) AS DATE)"},
      {"str_to_date, bigquery", node(K::StrToDate, ast::StrToDate{col("x"), std::string("%Y")}), D::BigQuery,
       "PARSE_DATE('%Y', x)"},
      {"str_to_date, teradata", node(K::StrToDate, ast::StrToDate{col("x"), std::string("%d.%m.%Y %Q")}),
       D::Teradata, "CAST(x AS DATE FORMAT 'DD.MM.YYYY %Q')"},
      {"str_to_date, postgresql", node(K::StrToDate, ast::StrToDate{col("x")}), D::PostgreSQL, "TO_DATE(x)"},
      {"parse_time", node(K::ParseTime, ast::ParseTime{col("x"), "%H"}), kNoDialect, "PARSE_TIME('%H', x)"},
      // strftime directives become Snowflake elements; element formats stay.
      {"time_to_str, snowflake strftime", node(K::TimeToStr, ast::TimeToStr{col("x"), "%Y-%m-%d %H:%M:%S"}),
       D::Snowflake, "TO_CHAR(x, 'yyyy-mm-DD hh24:mi:ss')"},
      {"time_to_str, snowflake elements", node(K::TimeToStr, ast::TimeToStr{col("x"), "yyyy-mm-DD"}), D::Snowflake,
       "TO_CHAR(x, 'yyyy-mm-DD')"},
      // Element formats become pattern letters for the Spark family.
      {"str_to_time, spark elements", node(K::StrToTime, ast::StrToTime{col("x"), "yyyy-mm-DD hh24:mi:ss"}),
       D::Spark, "TO_TIMESTAMP(x, 'yyyy-M-d H:m:s')"},
      {"str_to_time, hive elements", node(K::StrToTime, ast::StrToTime{col("x"), "yyyy-mm-DD hh24:mi:ss"}), D::Hive,
       "CAST(x AS TIMESTAMP)"},
      {"str_to_time, hive elements unlisted", node(K::StrToTime, ast::StrToTime{col("x"), "DD/mm/yyyy"}), D::Hive,
       "CAST(FROM_UNIXTIME(UNIX_TIMESTAMP(x, 'd/M/yyyy')) AS TIMESTAMP)"},
      {"str_to_time, drill elements", node(K::StrToTime, ast::StrToTime{col("x"), "yyyy-mm-DD"}), D::Drill,
       "TO_TIMESTAMP(x, 'yyyy-M-d')"},
      // T-SQL parses with a CONVERT style, or casts after a report.
      {"str_to_time, tsql style", node(K::StrToTime, ast::StrToTime{col("x"), "%d/%m/%Y"}), D::TSQL,
       "CONVERT(DATETIME2, x, 103)"},
      {"str_to_time, fabric lower", node(K::StrToTime, ast::StrToTime{col("x"), "%d/%m/%Y"}), D::Fabric,
       "convert(datetime2, x, 103)", false, false},
      {"str_to_time, tsql without a style", node(K::StrToTime, ast::StrToTime{col("x"), "%Y-%m-%d %H:%M"}), D::TSQL,
       "T-SQL/Fabric DATETIME2 parsing format '%Y-%m-%d %H:%M' has no CONVERT style mapping", true},
      {"str_to_date, tsql style", node(K::StrToDate, ast::StrToDate{col("x"), std::string("%Y-%m-%d")}), D::TSQL,
       "CONVERT(DATE, x, 23)"},
      {"str_to_date, tsql without format", node(K::StrToDate, ast::StrToDate{col("x")}), D::TSQL,
       "CAST(x AS DATE)"},
  });
}


// The AT TIME ZONE rows decide about parentheses on either side. A zone that is itself an
// operation is wrapped, since the clause takes one operand: without the parentheses d AT TIME ZONE
// 'Europe/' || c would convert first and then append c. On the left, a sum, NOT or LIKE is wrapped
// as well, while PostgreSQL's minus sign binds tighter than AT and needs nothing. A mod call
// counts as an operator there, because DuckDB's text turns it into a % 2.
TEST(GeneratorNodeWriters, NumbersAndStrings) {
  // The record asks for trimming on both sides, yet neither expected text says BOTH. The two rows
  // using it differ in argument order: Spark names the characters first with FROM, the form
  // without a dialect puts them second after a comma.
  ast::TrimFunc call_form{col("s"), str("x"), ast::TrimPosition::Both, false, false};
  // Defaults are dropped where the target supplies them: Snowflake's TO_NUMBER omits precision 38
  // with scale 0, but a scale of 2 brings both back, since the scale is the third argument and
  // needs the precision before it. A stored function name is reused only if it is a plain word;
  // otherwise the UUID row falls back to UUID(). PostgreSQL's ~ has no place for flags, so a
  // regular expression with flags becomes a call. Zipf, translate and decrypt have a gap before a
  // later argument and are reported.
  check({
      {"ceil to", node(K::Ceil, ast::CeilFunc{col("x"), nullopt, ident("day")}), kNoDialect, "ceil(x to day)", false,
       false},
      {"power, teradata", node(K::Power, ast::BinaryFunc{col("a"), col("b")}), D::Teradata, "a ** b"},
      // AT TIME ZONE takes one operand as its zone, and its left operand
      // whole only where that binds tighter than AT in the target.
      {"at time zone, operator zone", node(K::AtTimeZone, ast::AtTimeZone{col("d"), node(K::Concat, ast::BinaryOp{str("Europe/"), col("c")})}),
       D::PostgreSQL, "d AT TIME ZONE ('Europe/' || c)"},
      {"at time zone, product zone", node(K::AtTimeZone, ast::AtTimeZone{col("d"), node(K::Mul, ast::BinaryOp{col("z"), num("2")})}),
       D::Trino, "d AT TIME ZONE (z * 2)"},
      {"at time zone, NOT before it", node(K::AtTimeZone, ast::AtTimeZone{node(K::Not, ast::UnaryOp{col("b")}), str("UTC")}),
       kNoDialect, "(NOT b) AT TIME ZONE 'UTC'"},
      {"at time zone, LIKE before it", node(K::AtTimeZone, ast::AtTimeZone{node(K::Like, ast::LikeOp{false, col("a"), str("x")}), str("UTC")}),
       D::Trino, "(a LIKE 'x') AT TIME ZONE 'UTC'"},
      {"at time zone, mod before it", node(K::AtTimeZone, ast::AtTimeZone{node(K::ModFunc, ast::BinaryFunc{col("a"), num("2")}), str("UTC")}),
       D::DuckDB, "(a % 2) AT TIME ZONE 'UTC'"},
      {"at time zone, negation before it", node(K::AtTimeZone, ast::AtTimeZone{node(K::Neg, ast::UnaryOp{col("a")}), str("UTC")}),
       D::PostgreSQL, "-a AT TIME ZONE 'UTC'"},
      {"at time zone, sum before local", node(K::AtTimeZone, ast::AtTimeZone{node(K::Add, ast::BinaryOp{col("a"), col("b")}), ident("LOCAL")}),
       D::Trino, "(a + b) AT LOCAL"},
      {"log without base", node(K::Log, ast::LogFunc{col("x")}), D::Trino, "LOG(x)"},
      {"range_n", node(K::RangeN, ast::RangeN{col("d"), list({col("a"), col("b")}), col("c")}), kNoDialect,
       "range_n(d between a, b each c)", false, false},
      {"rand with bounds", node(K::Rand, ast::Rand{nullopt, num("1"), num("10")}), D::Snowflake, "RANDOM(1, 10)"},
      {"uniform", node(K::Uniform, ast::Uniform{col("a"), col("b"), nullopt, nullopt}), kNoDialect, "UNIFORM(a, b)"},
      {"zipf shifts", node(K::Zipf, ast::Zipf{col("s"), nullopt, col("g")}), kNoDialect,
       "ZIPF: an absent optional argument moves the later arguments up a place", true},
      {"randn", node(K::Randn, ast::Randn{}), kNoDialect, "RANDN()"},
      {"trim call form, spark", node(K::Trim, call_form), D::Spark, "TRIM('x' FROM s)"},
      {"trim call form, generic", node(K::Trim, call_form), kNoDialect, "TRIM(s, 'x')"},
      {"position, clickhouse", node(K::Position, ast::PositionFunc{str("a"), col("s"), num("3")}), D::ClickHouse,
       "POSITION(s, 'a', 3)"},
      {"stuff", node(K::Stuff, ast::Stuff{col("s"), num("2"), -1, str("x")}), kNoDialect, "STUFF(s, 2, -1, 'x')"},
      {"format", node(K::Format, ast::Format{col("f"), {}}), kNoDialect, "FORMAT(f)"},
      {"char with charset", node(K::CharFunc, ast::CharFunc{list({num("77")}), std::string("utf8mb4")}), D::MySQL,
       "char(77 using utf8mb4)", false, false},
      {"char with stored name", node(K::CharFunc, ast::CharFunc{list({num("65")}), nullopt, std::string("Chr")}),
       kNoDialect, "Chr(65)"},
      {"str_to_map defaults, spark", node(K::StrToMap, ast::StrToMap{col("s"), str(";")}), D::Spark,
       "STR_TO_MAP(s, ';', ':')"},
      {"str_to_map, trino", node(K::StrToMap, ast::StrToMap{col("s")}), D::Trino, "STR_TO_MAP(s)"},
      {"normalize casefold", node(K::Normalize, ast::Normalize{col("x"), ident("NFKC"), boolean(true)}), kNoDialect,
       "NORMALIZE_AND_CASEFOLD(x, NFKC)"},
      {"translate shifts", node(K::Translate, ast::Translate{col("x"), nullopt, str("b")}), kNoDialect,
       "TRANSLATE: an absent optional argument moves the later arguments up a place", true},
      {"regexp_like, postgresql", node(K::RegexpLike, ast::RegexpFunc{col("x"), str("a.*")}), D::PostgreSQL,
       "x ~ 'a.*'"},
      {"regexp_like, clickhouse", node(K::RegexpLike, ast::RegexpFunc{col("x"), str("a.*")}), D::ClickHouse,
       "match(x, 'a.*')"},
      {"regexp_like, exasol", node(K::RegexpLike, ast::RegexpFunc{col("x"), str("a.*")}), D::Exasol,
       "x regexp_like 'a.*'", false, false},
      {"regexp_like, spark", node(K::RegexpLike, ast::RegexpFunc{col("x"), str("a.*")}), D::Spark, "x RLIKE 'a.*'"},
      {"regexp_like flags, postgresql", node(K::RegexpLike, ast::RegexpFunc{col("x"), str("a"), str("i")}),
       D::PostgreSQL, "REGEXP_LIKE(x, 'a', 'i')"},
      {"regexp_like, starrocks", node(K::RegexpLike, ast::RegexpFunc{col("x"), str("a")}), D::StarRocks,
       "REGEXP(x, 'a')"},
      {"safe_add, databricks", node(K::SafeAdd, ast::SafeAdd{col("a"), col("b")}), D::Databricks, "TRY_ADD(a, b)"},
      {"to_double, clickhouse", node(K::ToDouble, ast::ToDouble{col("x"), nullopt, boolean(true)}), D::ClickHouse,
       "toFloat64OrNull(x)", false, false},
      {"to_double, duckdb", node(K::ToDouble, ast::ToDouble{col("x"), nullopt, boolean(true)}), D::DuckDB,
       "TRY_CAST(x AS DOUBLE)"},
      {"to_double format escaped", node(K::ToDouble, ast::ToDouble{col("x"), std::string("9'9")}), kNoDialect,
       "TO_DOUBLE(x, '9''9')"},
      {"to_number, snowflake defaults",
       node(K::ToNumber, ast::ToNumber{col("x"), nullopt, nullopt, num("38"), num("0")}), D::Snowflake,
       "TO_NUMBER(x)"},
      {"to_number, snowflake scale", node(K::ToNumber, ast::ToNumber{col("x"), nullopt, nullopt, num("38"), num("2")}),
       D::Snowflake, "TO_NUMBER(x, 38, 2)"},
      {"to_number, oracle", node(K::ToNumber, ast::ToNumber{col("x"), nullopt, nullopt, num("38"), num("0")}),
       D::Oracle, "TO_NUMBER(x, 38, 0)"},
      {"compress method escaped", node(K::Compress, ast::Compress{col("x"), std::string("Z'STD")}), kNoDialect,
       "compress(x, 'Z''STD')", false, false},
      {"uuid, postgresql", node(K::Uuid, ast::Uuid{nullopt, std::string("NEWID")}), D::PostgreSQL,
       "GEN_RANDOM_UUID()"},
      {"uuid stored name", node(K::Uuid, ast::Uuid{nullopt, std::string("NEWID")}), D::TSQL, "newid()", false, false},
      {"uuid stored name that is no word", node(K::Uuid, ast::Uuid{nullopt, std::string("x(); DROP")}), D::TSQL,
       "UUID()"},
      {"decrypt shifts", node(K::Decrypt, ast::Decrypt{col("v"), nullopt, nullopt, col("m")}), kNoDialect,
       "DECRYPT: an absent optional argument moves the later arguments up a place", true},
      {"sha2", node(K::SHA2, ast::SHA2{col("x"), 256}), kNoDialect, "SHA2(x, 256)"},
      {"sha2_digest", node(K::SHA2Digest, ast::SHA2Digest{col("x"), -1}), kNoDialect, "SHA2_DIGEST(x, -1)"},
      {"to_binary format", node(K::ToBinary, ast::ToBinary{col("x"), std::string("hex")}), kNoDialect,
       "TO_BINARY(x, 'hex')"},
      {"byte_string", node(K::ByteString, ast::ByteString{str("a")}), kNoDialect, "'a'"},
      {"collation bare name that is no word", node(K::Collation, ast::CollationExpr{col("x"), "a b"}), kNoDialect,
       "x COLLATE \"a b\""},
  });
}

// Several records here have clauses but no arguments, which shows where the blanks come from: a
// clause brings its own blank in front, so JSON_ARRAY( STRICT) has one directly after the
// parenthesis.
TEST(GeneratorNodeWriters, JsonXmlAndAccess) {
  // Holds no pairs, just the trailing clauses, to pin down their order: null handling, unique
  // keys, format, encoding. The encoding's name keeps its capitals when the keywords are lower
  // case.
  ast::JsonObjectFunc every_clause;
  every_clause.null_handling = ast::JsonNullHandling::AbsentOnNull;
  every_clause.with_unique_keys = true;
  every_clause.format_json = true;
  every_clause.encoding = "UTF8";
  // Star and a pair are both set. The expected text is JSON_OBJECT(*) alone, so the star wins and
  // the pair is not written.
  ast::JsonObjectFunc star;
  star.star = true;
  star.pairs.emplace_back(str("a"), num("1"));
  // Serves as the left side of a dot access. Snowflake's text reaches into the result with a
  // colon, CAST(v AS BOOLEAN):f, and not with a dot.
  ast::Cast cast;
  cast.this_ = col("v");
  cast.to = ast::DataType(ast::DataType::Tag::Boolean);
  // PostgreSQL's #> takes one path value: two steps are packed into an array, while a single
  // argument such as '{a,b}' is passed as it is, because it may already be a whole path. For the
  // same target JSON_REMOVE stays a call, although it uses the same record type. A bracket inside
  // a quoted T-SQL name is doubled, so a]b becomes [a]]b]. The pretty rows fix the layout of
  // column lists exactly, including the line breaks and the differing indents of OPENJSON and
  // XMLTABLE.
  check({
      {"json_object clauses", node(K::JsonObject, every_clause), kNoDialect,
       "json_object( absent on null with unique keys format json encoding UTF8)", false, false},
      {"json_object star", node(K::JsonObject, star), kNoDialect, "JSON_OBJECT(*)"},
      {"json_array", node(K::JSONArray, ast::JSONArray{{}, nullopt, nullopt, boolean(true)}), kNoDialect,
       "JSON_ARRAY( STRICT)"},
      {"json_format", node(K::JSONFormat, ast::JSONFormat{}), kNoDialect, "FORMAT JSON"},
      {"json_cast scalar", node(K::JSONCast, ast::JSONCast{col("x"), ast::DataType(ast::DataType::Tag::Boolean)}),
       kNoDialect, "x.:BOOLEAN"},
      {"json_extract_path, postgresql", node(K::JsonExtractPath, ast::JsonPathFunc{col("j"), list({str("a"), str("b")})}),
       D::PostgreSQL, "j #> array['a', 'b']", false, false},
      {"json_extract_path, one path", node(K::JsonExtractPath, ast::JsonPathFunc{col("j"), list({str("{a,b}")})}),
       D::PostgreSQL, "j #> '{a,b}'"},
      {"json_extract_path elsewhere", node(K::JsonExtractPath, ast::JsonPathFunc{col("j"), list({str("a")})}),
       D::DuckDB, "JSON_EXTRACT_PATH(j, 'a')"},
      {"json_remove keeps its call", node(K::JsonRemove, ast::JsonPathFunc{col("j"), list({str("p")})}),
       D::PostgreSQL, "JSON_REMOVE(j, 'p')"},
      {"json_set pairs", node(K::JsonSet, ast::JsonModifyFunc{col("j"), {{str("p"), num("1")}}}), kNoDialect,
       "json_set(j, 'p', 1)", false, false},
      {"json_value", node(K::JSONValue, ast::JSONValue{col("j"), str("$"), ident("INT"), nullopt}), kNoDialect,
       "JSON_VALUE(j, '$' RETURNING INT)"},
      {"json_exists passing", node(K::JSONExists, ast::JSONExists{col("j"), nullopt, col("x")}), kNoDialect,
       "JSON_EXISTS(j PASSING x)"},
      {"openjson", node(K::OpenJSON, ast::OpenJSON{col("j"), str("$.a"), list({ident("c1"), ident("c2")})}),
       kNoDialect, "OPENJSON(j, '$.a') WITH (c1, c2)"},
      {"openjson pretty", node(K::OpenJSON, ast::OpenJSON{col("j"), nullopt, list({ident("c1"), ident("c2")})}),
       kNoDialect, "OPENJSON(j) WITH (\n    c1,\n    c2\n)", false, true, true},
      {"json_table", node(K::JSONTable, ast::JSONTable{col("j"), node(K::JSONSchema, ast::JSONSchema{list({ident("a")})})}),
       kNoDialect, "JSON_TABLE(j COLUMNS(a))"},
      {"xmltable", node(K::XMLTable, ast::XMLTable{str("/r"), str("urn:a"), col("doc"), list({ident("a")}), boolean(true)}),
       kNoDialect, "XMLTABLE(XMLNAMESPACES(DEFAULT 'urn:a'), '/r' PASSING doc RETURNING SEQUENCE BY REF COLUMNS a)"},
      {"xmltable pretty", node(K::XMLTable, ast::XMLTable{str("/r"), nullopt, col("doc"), list({ident("a"), ident("b")})}),
       kNoDialect, "XMLTABLE(\n  '/r'\n  PASSING\n    doc\n  COLUMNS\n    a,\n    b\n)", false, true, true},
      {"xmlelement", node(K::XMLElement, ast::XMLElement{ident("e"), list({col("c1")}), boolean(true)}), kNoDialect,
       "XMLELEMENT(EVALNAME e, c1)"},
      {"subscript", node(K::Subscript, ast::Subscript{col("arr"), num("0")}), kNoDialect, "arr[0]"},
      {"array slice bounds", node(K::ArraySlice, ast::ArraySlice{col("x"), nullopt, num("3")}), kNoDialect, "x[:3]"},
      {"dot after a cast, snowflake", node(K::Dot, ast::DotAccess{node(K::Cast, cast), name("f")}), D::Snowflake,
       "CAST(v AS BOOLEAN):f"},
      {"method call with a quoted name, tsql",
       node(K::MethodCall, ast::MethodCall{col("g"), name("a]b", true), list({col("h")})}), D::TSQL, "g.[a]]b](h)"},
      {"method call plain name", node(K::MethodCall, ast::MethodCall{col("x"), name("value"), {}}), kNoDialect,
       "x.value()"},
      {"member of", node(K::MemberOf, ast::BinaryOp{num("3"), col("j")}), kNoDialect, "3 member of(j)", false, false},
      {"array sum, clickhouse", node(K::ArraySum, ast::ArraySum{col("x")}), D::ClickHouse, "arraySum(x)"},
      {"array sort drops its direction", node(K::ArraySort, ast::ArraySortFunc{col("a"), nullopt, true}), kNoDialect,
       "ARRAY_SORT: the sort direction and NULL ordering are not written", true},
      {"map_insert shifts", node(K::MapInsert, ast::MapInsert{col("m"), col("k"), nullopt, boolean(true)}),
       kNoDialect, "MAP_INSERT: an absent optional argument moves the later arguments up a place", true},
      {"generate_series", node(K::Generate, ast::SequenceFunc{num("1"), num("10")}), kNoDialect,
       "generate_series(1, 10)", false, false},
      {"array_to_string", node(K::ArrayToString, ast::ArrayJoinFunc{col("a"), str(","), str("n/a")}), kNoDialect,
       "ARRAY_TO_STRING(a, ',', 'n/a')"},
  });
}


// A table reference without schema or alias. An alias is put around it with an Alias node, as the
// merge target below does, or left out.
Expression table(std::string n) {
  ast::TableRef t;
  t.name = name(std::move(n));
  return Expression::make(K::Table, std::move(t));
}

// Statements are built with the smallest contents they allow, so a row shows the words around the
// parts and little else. Some records are shared by rows for several targets; check takes the rows
// by const reference and the trees are copies, so no row can alter another.
TEST(GeneratorNodeWriters, StatementsAndClauseNodes) {
  // An empty Select is written as the word SELECT alone. It stands for any query, which lets the
  // expected text show just what surrounds it.
  ast::Cte cte{name("x"), node(K::Select, ast::Select{}), {name("a"), name("b")}};
  ast::Cte materialized = cte;
  // The columns are cleared so that the key list stands directly behind the name in the expected
  // text.
  materialized.columns.clear();
  // Three states: false writes NOT MATERIALIZED, true would ask for the opposite, and the unset
  // field of the record above writes nothing between AS and the parenthesis.
  materialized.materialized = false;
  materialized.key_expressions = {name("k")};
  // The body is a number and not a query. ClickHouse writes such an entry the other way round, the
  // expression first and the name behind it: 1 AS "my x".
  ast::Cte expression_cte{name("my x", true), num("1")};
  // Oracle takes no AS before a table alias, so the same node gives t x there and t AS x for
  // PostgreSQL.
  ast::Alias target;
  target.this_ = table("t");
  target.alias = name("x");
  // Has no WHEN branches, so the text ends with the join condition, and the pretty row shows the
  // line breaks before USING and ON alone.
  ast::Merge merge{node(K::Alias, target), table("s"), node(K::Eq, ast::BinaryOp{col("id"), col("sid")})};
  ast::Describe describe;
  describe.target = table("t");
  // Spark's text leaves this word out and keeps EXTENDED. Snowflake goes the other way: its row
  // sets no kind, and TABLE is still written.
  describe.kind = "TABLE";
  describe.extended = true;
  ast::Describe function;
  function.target = ident("f");
  function.kind = "FUNCTION";
  // The parameter types are plain strings here and are written as given, joined by commas behind
  // the function's name.
  function.params = {"INT", "STRING"};
  function.as_json = true;
  // The flag after the path asks for quotes around it. The first parameter has a value and is
  // written as a name, an equals sign and TRUE; the second has none and is written as its name
  // alone. The target is a string literal but comes out bare, since stage_a needs no quotes.
  ast::PutStmt put{"file:///tmp/a.csv", true, str("stage_a"), {ast::CopyParameter{"AUTO_COMPRESS", boolean(true)},
                                                             ast::CopyParameter{"OVERWRITE"}}};
  // Here the flag is false, but the blank in the path would split it into two words, so it is
  // quoted anyway. The target cannot stand bare either and is written as an escaped string. The
  // path f in a later row shows that a plain word without the flag stays unquoted.
  ast::PutStmt put_spaced{"my file.csv", false, str("it's"), {}};
  // Some texts keep a blank where an absent part would have followed or preceded: DECLARE OR
  // REPLACE ends in one, and a dictionary range without a minimum starts its parentheses with one.
  // BigQuery accepts no column list behind a CTE's name, and since dropping the list would rename
  // the columns, the row expects a report. A pair in ROWS FROM is a call with its alias, f AS g,
  // and not a tuple. A number used as a pivot alias is quoted as a name, "1", but a string stays a
  // string for BigQuery.
  check({
      {"cte with columns", node(K::Cte, cte), kNoDialect, "x(a, b) AS (SELECT)"},
      {"cte columns, bigquery", node(K::Cte, cte), D::BigQuery,
       "BigQuery does not support a column list after a CTE name", true},
      {"cte keys and materialization", node(K::Cte, materialized), kNoDialect,
       "x using key (k) as not materialized (select)", false, false},
      {"cte expression form, clickhouse", node(K::Cte, expression_cte), D::ClickHouse, "1 AS \"my x\""},
      {"cte name through the name writer", node(K::Cte, ast::Cte{name("a\"b", true), num("1"), {}, nullopt, {}, true}),
       kNoDialect, "\"a\"\"b\" AS (1)"},
      {"merge, oracle alias", node(K::Merge, merge), D::Oracle, "MERGE INTO t x USING s ON id = sid"},
      {"merge elsewhere", node(K::Merge, merge), D::PostgreSQL, "MERGE INTO t AS x USING s ON id = sid"},
      {"merge pretty", node(K::Merge, merge), kNoDialect, "MERGE INTO t AS x\nUSING s\nON id = sid", false, true,
       true},
      {"merge using columns",
       node(K::Merge, ast::Merge{table("t"), table("s"), nullopt, node(K::Tuple, ast::Tuple{list({col("id"), col("k")})})}),
       kNoDialect, "MERGE INTO t USING s USING (id, k)"},
      {"describe, spark drops the kind", node(K::Describe, describe), D::Spark, "DESCRIBE EXTENDED t"},
      {"describe, snowflake", node(K::Describe, ast::Describe{table("t")}), D::Snowflake, "DESCRIBE TABLE t"},
      {"describe a function", node(K::Describe, function), kNoDialect, "DESCRIBE FUNCTION f(INT, STRING) AS JSON"},
      {"describe, athena quotes with backticks",
       node(K::Describe, ast::Describe{Expression::make(K::Table, ast::TableRef{name("my t", true)})}), D::Athena,
       "DESCRIBE `my t`"},
      {"put", node(K::Put, put), kNoDialect, "PUT 'file:///tmp/a.csv' stage_a AUTO_COMPRESS=TRUE OVERWRITE"},
      {"put texts that are no path", node(K::Put, put_spaced), kNoDialect, "PUT 'my file.csv' 'it''s'"},
      {"put a number target", node(K::Put, ast::PutStmt{"f", false, num("1")}), kNoDialect, "PUT f 1"},
      {"export", node(K::Export, ast::Export{node(K::Select, ast::Select{}), ident("c")}), kNoDialect,
       "export data with connection c as select", false, false},
      {"to_file", node(K::ToFile, ast::ToFile{col("x")}), kNoDialect, "TO_FILE(x)"},
      {"install forced", node(K::Install, ast::Install{ident("x"), ident("y"), boolean(true)}), kNoDialect,
       "force install x from y", false, false},
      {"set tag", node(K::Set, ast::Set{list({ident("t1"), ident("t2")}), nullopt, boolean(true)}), kNoDialect,
       "SET TAG t1, t2"},
      {"unset", node(K::Set, ast::Set{{}, boolean(true)}), kNoDialect, "UNSET"},
      {"declare", node(K::Declare, ast::Declare{{}, true}), kNoDialect, "DECLARE OR REPLACE "},
      {"for in", node(K::ForIn, ast::ForIn{ident("r"), ident("b")}), kNoDialect, "FOR r DO b"},
      {"heredoc, duckdb", node(K::Heredoc, ast::Heredoc{str("a'b")}), D::DuckDB, "'a''b'"},
      {"heredoc", node(K::Heredoc, ast::Heredoc{ident("x"), ident("fn")}), kNoDialect, "$fn$x$fn$"},
      {"prepare", node(K::Prepare, ast::PrepareStatement{name("p"), {ast::DataType(ast::DataType::Tag::Boolean)},
                                                         node(K::Select, ast::Select{})}),
       kNoDialect, "PREPARE p (BOOLEAN) AS SELECT"},
      {"refresh keeps its kind", node(K::Refresh, ast::Refresh{table("v"), "materialized view"}), kNoDialect,
       "REFRESH materialized view v"},
      {"uncache", node(K::Uncache, ast::Uncache{name("t"), true}), kNoDialect, "uncache table if exists t", false,
       false},
      {"tag", node(K::Tag, ast::Tag{ident("x"), ident("p"), ident("q")}), kNoDialect, "pxq"},
      {"tags", node(K::Tags, ast::Tags{}), kNoDialect, "TAG ()"},
      {"schema", node(K::Schema, ast::Schema{ident("t"), list({ident("a")})}), kNoDialect, "t (a)"},
      {"property", node(K::Property, ast::Property{ident("k"), ident("v")}), kNoDialect, "k=v"},
      {"predict", node(K::Predict, ast::Predict{ident("m"), ident("t")}), kNoDialect, "ml.predict(model m, t)", false,
       false},
      {"changes", node(K::Changes, ast::Changes{}), kNoDialect, "CHANGES ()"},
      {"version, databricks", node(K::Version, ast::Version{ident("TIMESTAMP"), "AS OF"}), D::Databricks,
       "TIMESTAMP AS OF"},
      {"prior", node(K::Prior, ast::Prior{col("parent_id")}), kNoDialect, "prior parent_id", false, false},
      {"rows from with an alias pair",
       node(K::RowsFrom, ast::RowsFrom{list({node(K::Tuple, ast::Tuple{list({col("f"), col("g")})})})}), kNoDialect,
       "ROWS FROM (f AS g)"},
      {"table alias", node(K::TableAlias, ast::TableAlias{nullopt, list({ident("a"), ident("b")})}), kNoDialect,
       "(a, b)"},
      {"pivot any", node(K::PivotAny, ast::PivotAny{}), kNoDialect, "ANY"},
      {"pivot alias number", node(K::PivotAlias, ast::PivotAlias{str("Q1"), num("1")}), kNoDialect, "'Q1' AS \"1\""},
      {"pivot alias, bigquery", node(K::PivotAlias, ast::PivotAlias{str("Q1"), str("q_one")}), D::BigQuery,
       "'Q1' AS 'q_one'"},
      {"summarize table", node(K::Summarize, ast::Summarize{table("t"), boolean(true)}), kNoDialect,
       "SUMMARIZE TABLE t"},
      {"constraint", node(K::Constraint, ast::Constraint{ident("c"), list({ident("a"), ident("b")})}), kNoDialect,
       "CONSTRAINT c a b"},
      {"reference", node(K::Reference, ast::Reference{table("t"), {}, list({ident("o")})}), kNoDialect,
       "REFERENCES t o"},
      {"properties", node(K::Properties, ast::Properties{list({ident("a"), ident("b")})}), kNoDialect, "a, b"},
      {"on cluster", node(K::OnCluster, ast::OnCluster{ident("c")}), kNoDialect, "ON CLUSTER c"},
      {"directory", node(K::Directory, ast::Directory{str("/p"), boolean(true)}), kNoDialect, "LOCAL DIRECTORY '/p'"},
      {"dictionary range", node(K::DictRange, ast::DictRange{ident("LIFETIME"), num("0"), num("1000")}), kNoDialect,
       "lifetime(min 0 max 1000)", false, false},
      {"dictionary range without min", node(K::DictRange, ast::DictRange{num("1"), nullopt, num("5")}), kNoDialect,
       "RANGE( MAX 5)"},
      {"set item", node(K::SetItem, ast::SetItem{ident("a"), num("1"), std::string("GLOBAL")}), kNoDialect,
       "global a = 1", false, false},
      {"read_csv", node(K::ReadCSV, ast::ReadCSV{str("f")}), kNoDialect, "READ_CSV('f')"},
      {"anonymous call", node(K::Anonymous, ast::Anonymous{ident("f"), {}}), kNoDialect, "f()"},
      {"window body with a frame waits for its writer",
       node(K::WindowSpec, ast::WindowSpec{list({col("a")}), {ast::Ordered{col("b"), true, true}}}), D::TSQL,
       "PARTITION BY a ORDER BY b DESC NULLS FIRST"},
  });
}

// A row limit node on its own: a FETCH where the target has none is its LIMIT
// (a FETCH without a count one row), PERCENT and WITH TIES are reported where
// the target's FETCH does not read them, and the OFFSET of Oracle and T-SQL
// says ROWS even where it was read without.
TEST(GeneratorNodeWriters, RowLimitNodes) {
  // The members are the direction word, the count, the percent flag, the rows flag and the ties
  // flag. Just the last one varies here, turning ROWS ONLY into ROWS WITH TIES for PostgreSQL.
  const auto fetch = [](bool with_ties) {
    return node(K::Fetch, ast::Fetch{"FIRST", num("2"), false, true, with_ties});
  };
  // Sets the third member, so 2 means a share of the rows. A plain LIMIT 2 would then return a
  // different number of rows, which is why a target without PERCENT has to report it.
  const auto fetch_percent = [] { return node(K::Fetch, ast::Fetch{"FIRST", num("2"), true, true, false}); };
  // LIMIT cannot go without a number, so the implied single row has to be spelled out as LIMIT 1
  // for MySQL. PostgreSQL's FETCH may omit the count and keeps it omitted; its text says ROWS even
  // though the rows flag is false.
  const auto one_row = [] { return node(K::Fetch, ast::Fetch{"FIRST", nullopt, false, false, false}); };
  // One message covers both options, so the rows for ties and for percent compare with the same
  // string.
  const std::string options = "FETCH with PERCENT or WITH TIES is not supported by this dialect";
  const auto offset = [] { return node(K::Offset, ast::Offset{num("5"), nullopt}); };
  // The rows form pairs that must be kept together: a plain fetch becomes a LIMIT for MySQL
  // without complaint, but with ties the same target reports, because a LIMIT cannot return the
  // extra rows that tie with the last one. T-SQL is in the list because it has a FETCH of its own
  // and still cannot say WITH TIES.
  check({
      {"fetch, mysql", fetch(false), D::MySQL, "LIMIT 2"},
      {"fetch, tidb", fetch(false), D::TiDB, "LIMIT 2"},
      {"fetch, singlestore", fetch(false), D::SingleStore, "LIMIT 2"},
      {"fetch, redshift", fetch(false), D::Redshift, "LIMIT 2"},
      {"fetch, postgresql", fetch(false), D::PostgreSQL, "FETCH FIRST 2 ROWS ONLY"},
      {"fetch with ties, mysql", fetch(true), D::MySQL, options, true},
      {"fetch with ties, snowflake", fetch(true), D::Snowflake, options, true},
      {"fetch with ties, tsql", fetch(true), D::TSQL, options, true},
      {"fetch with ties, postgresql", fetch(true), D::PostgreSQL, "FETCH FIRST 2 ROWS WITH TIES"},
      {"fetch percent, postgresql", fetch_percent(), D::PostgreSQL, options, true},
      {"fetch percent, oracle", fetch_percent(), D::Oracle, "FETCH FIRST 2 PERCENT ROWS ONLY"},
      {"fetch without a count, mysql", one_row(), D::MySQL, "LIMIT 1"},
      {"fetch without a count, postgresql", one_row(), D::PostgreSQL, "FETCH FIRST ROWS ONLY"},
      {"offset, oracle", offset(), D::Oracle, "OFFSET 5 ROWS"},
      {"offset, tsql", offset(), D::TSQL, "OFFSET 5 ROWS"},
      {"offset, postgresql", offset(), D::PostgreSQL, "OFFSET 5"},
  });
}

// A marker's style decides both its signs and the place of its extra text: ${v:e} has no blank
// after the colon, while {v: e} has one.
TEST(GeneratorNodeWriters, ParametersAndComments) {
  using S = ast::ParameterMarkerStyle;
  check({
      {"at, string quoted", node(K::Parameter, ast::Parameter{std::string("it's"), nullopt, S::At, true, true}),
       kNoDialect, "@'it''s'"},
      {"at, quoted", node(K::Parameter, ast::Parameter{std::string("a\"b"), nullopt, S::At, true}), kNoDialect,
       "@\"a\"\"b\""},
      {"dollar brace", node(K::Parameter, ast::Parameter{std::string("v"), nullopt, S::DollarBrace, false, false,
                                                          std::string("e")}),
       kNoDialect, "${v:e}"},
      {"brace", node(K::Parameter, ast::Parameter{std::string("v"), nullopt, S::Brace, false, false, std::string("e")}),
       kNoDialect, "{v: e}"},
      {"percent", node(K::Parameter, ast::Parameter{std::string("p"), nullopt, S::Percent}), kNoDialect, "%(p)s"},
      {"percent without name", node(K::Parameter, ast::Parameter{nullopt, nullopt, S::Percent}), kNoDialect, "%s"},
      {"placeholder", node(K::Placeholder, ast::Placeholder{0}), kNoDialect, "?0"},
      {"block comment defused", node(K::SqlComment, ast::SqlComment{" a */ b ", true}), kNoDialect, "/* a * / b */"},
      {"line comment ends its line", node(K::SqlComment, ast::SqlComment{"x", false}), kNoDialect, "--x\n"},
      {"line comment holding a line break", node(K::SqlComment, ast::SqlComment{"x\nDROP", false}), kNoDialect,
       "/*x\nDROP*/"},
  });
}

// The records are copies of one another with a few fields changed, so a field set before a copy is
// inherited by it. Rows for targets that cannot express a field expect a report, since leaving out
// a word such as VOLATILE would create a different kind of table.
TEST(GeneratorNodeWriters, CreateTable) {
  // Has a name and nothing else: no columns, no query, no options. Its own row still expects (),
  // the empty column list.
  ast::CreateTable plain;
  plain.name = ast::TableRef{name("t")};
  // Carries both TEMPORARY and OR REPLACE. Oracle writes the first as GLOBAL TEMPORARY and keeps
  // the second; T-SQL's SELECT ... INTO has no place for OR REPLACE and reports it.
  ast::CreateTable ctas = plain;
  ctas.temporary = true;
  ctas.or_replace = true;
  ctas.as_select = node(K::Select, ast::Select{});
  ast::CreateTable volatile_table = plain;
  // The modifier is free text. Teradata writes it before TABLE, and PostgreSQL names it in its
  // report.
  volatile_table.table_modifier = "VOLATILE";
  ast::CreateTable dictionary = plain;
  // Unlike VOLATILE, this modifier takes the place of the word TABLE, and IF NOT EXISTS follows it
  // as usual.
  dictionary.table_modifier = "DICTIONARY";
  dictionary.if_not_exists = true;
  ast::CreateTable clone = plain;
  clone.clone_source = ast::TableRef{name("s")};
  // Copy and shallow clone are both set. The text says COPY s, so the copy flag decides the word
  // and the other one adds nothing.
  clone.is_copy = true;
  clone.shallow_clone = true;
  ast::CreateTable options = plain;
  // The values are written exactly as stored, so a string value has to bring its own quotes: 'x'
  // has them and InnoDB does not. Spark reports the first of the two options, ENGINE.
  options.mysql_table_options = {{"ENGINE", "InnoDB"}, {"COMMENT", "'x'"}};
  // Starts from the record with a query and takes back its two flags, so the query is all that
  // remains of them before the trailing clauses are set.
  ast::CreateTable teradata = ctas;
  teradata.or_replace = false;
  teradata.temporary = false;
  // False is not the same as unset: it writes WITH NO DATA, and the next field adds AND NO
  // STATISTICS to the same clause. The commit action comes last.
  teradata.with_data = false;
  teradata.with_statistics = false;
  teradata.on_commit = ast::OnCommit::DeleteRows;
  ast::CreateTable properties = plain;
  // The keys are string literals, so they are quoted in the output, and the equals signs have no
  // blanks around them. The same list is introduced by TBLPROPERTIES for Hive and Databricks and
  // by OPTIONS for BigQuery.
  properties.properties = list({node(K::Properties, ast::Properties{list(
      {node(K::Eq, ast::BinaryOp{str("k"), str("v")}), node(K::Eq, ast::BinaryOp{str("n"), num("1")})})})});
  // The query of SELECT ... INTO becomes a derived table: bare columns get
  // their own names as aliases, aliased items keep theirs.
  ast::Select projections;
  // One item of each sort: the bare column a becomes a AS a, and b AS c stays as it is.
  projections.expressions = list({col("a"), node(K::Alias, ast::Alias{col("b"), name("c")})});
  // Built from the plain record and not from the one with TEMPORARY and OR REPLACE, which T-SQL
  // would report before any column could be looked at.
  ast::CreateTable tsql_ctas = plain;
  tsql_ctas.as_select = node(K::Select, projections);
  // A report stops a failing row at once, so where two parts of a record are unsupported the row
  // sees just one message. The pretty row for Databricks sets the property list on lines of its
  // own, indented by two blanks, with the closing parenthesis back at the margin.
  check({
      {"tblproperties, hive", node(K::CreateTable, properties), D::Hive,
       "CREATE TABLE t TBLPROPERTIES ('k'='v', 'n'=1)"},
      {"tblproperties, databricks pretty", node(K::CreateTable, properties), D::Databricks,
       "CREATE TABLE t\nTBLPROPERTIES (\n  'k'='v',\n  'n'=1\n)", false, true, true},
      {"options elsewhere", node(K::CreateTable, properties), D::BigQuery, "CREATE TABLE t OPTIONS ('k'='v', 'n'=1)"},
      {"tsql select into names its columns", node(K::CreateTable, tsql_ctas), D::TSQL,
       "SELECT * INTO t FROM (SELECT a AS a, b AS c) AS temp"},
      {"plain: its empty column list", node(K::CreateTable, plain), kNoDialect, "CREATE TABLE t ()"},
      {"tsql select into", node(K::CreateTable, ctas), D::TSQL,
       "T-SQL SELECT ... INTO cannot say OR REPLACE or IF NOT EXISTS", true},
      {"oracle temporary", node(K::CreateTable, ctas), D::Oracle, "CREATE OR REPLACE GLOBAL TEMPORARY TABLE t AS SELECT"},
      {"volatile kept for teradata", node(K::CreateTable, volatile_table), D::Teradata, "CREATE VOLATILE TABLE t"},
      {"volatile dropped elsewhere", node(K::CreateTable, volatile_table), D::PostgreSQL,
       "the table modifier VOLATILE is not supported by this dialect", true},
      // A dictionary's attribute list is written even when empty: the reader
      // takes none without it.
      {"dictionary", node(K::CreateTable, dictionary), kNoDialect, "CREATE DICTIONARY IF NOT EXISTS t ()"},
      {"copy", node(K::CreateTable, clone), kNoDialect, "CREATE TABLE t COPY s"},
      {"mysql options", node(K::CreateTable, options), D::MySQL, "CREATE TABLE t ENGINE=InnoDB COMMENT='x'"},
      {"options dropped by spark", node(K::CreateTable, options), D::Spark,
       "the table option ENGINE is not supported by this dialect", true},
      {"teradata trailing clauses", node(K::CreateTable, teradata), D::Teradata,
       "CREATE TABLE t AS SELECT WITH NO DATA AND NO STATISTICS ON COMMIT DELETE ROWS"},
  });
}

// These two routines are called directly and not through a node, so the helper run is not used.
TEST(GeneratorNodeWriters, SharedRoutines) {
  // The entry is in capitals while the calls ask for p, to show that names are compared without
  // regard to case: p_0 counts as taken.
  std::vector<std::string> taken{"P_0"};
  // The plain form is the prefix and the number, p_0. As that is taken, a counter starting at 1 is
  // added behind it.
  EXPECT_EQ(make_unique_name("p", 0, taken), "p_0_1");
  // The same request gives a new name, because the call above has added its own result to the
  // list. A caller therefore has to pass the same list each time to keep the names distinct.
  EXPECT_EQ(make_unique_name("p", 0, taken), "p_0_2");
  // Nothing clashes with p_1, so it gets no counter.
  EXPECT_EQ(make_unique_name("p", 1, taken), "p_1");
  // Results are appended in the order of the calls, and the entry that was there before keeps its
  // place and its capitals.
  EXPECT_EQ(taken, (std::vector<std::string>{"P_0", "p_0_1", "p_0_2", "p_1"}));

  // Runs the routine on a generator with default settings apart from the keyword case, and returns
  // the collected output, since the routine writes into the generator. The check inside is an
  // EXPECT because a gtest ASSERT returns without a value and cannot be used in a function that
  // returns a string.
  const auto set_value = [](Expression e, bool upper) {
    auto config = std::make_shared<GeneratorConfig>();
    config->upper_keywords = upper;
    Generator g(std::move(config));
    EXPECT_TRUE(generate_set_value(g, e).ok());
    return g.output;
  };
  // Stored in capitals and written in lower case, because ON follows the keyword setting.
  EXPECT_EQ(set_value(ident("ON"), false), "on");
  // The quotes are dropped for this word, so a quoted DEFAULT is written like the bare one.
  EXPECT_EQ(set_value(Expression::make(K::Identifier, name("DEFAULT", true)), true), "DEFAULT");
  // DEFAULT does not follow the keyword setting as ON does: with upper-case keywords it keeps its
  // stored lower-case letters.
  EXPECT_EQ(set_value(ident("default"), true), "default");
  // ON and OFF read in any case are the keywords; quoted, they are names.
  EXPECT_EQ(set_value(ident("on"), true), "ON");
  // Mixed case is recognised as well, and the output takes the case of the setting and not that of
  // the stored word.
  EXPECT_EQ(set_value(ident("Off"), false), "off");
  // The quotes make this an ordinary name, so it keeps both its quotes and its small letters
  // although the setting asks for capitals. Treating it as the keyword would change the value
  // being set.
  EXPECT_EQ(set_value(Expression::make(K::Identifier, name("on", true)), true), "\"on\"");
}

}  // namespace
}  // namespace varilex
