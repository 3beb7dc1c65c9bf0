// Data types: the guarded entry with its structure, the type body, the
// Oracle types with their limits, cast targets and canonical names.
#include <gtest/gtest.h>

#include <utility>

#include "sql/parser/core/data_types.h"
#include "sql/parser/core/tests/sql_fixture.h"

namespace varilex {
namespace {

// One row of a table: the text is parsed under the dialect and the outcome is compared as a plain
// string, so a successful type and an error fit the same column.
struct Case {
  const char* dialect;
  const char* text;
  const char* expected;  // compact JSON of the type, or "ERR ..." with position
};

// The type of a standalone data-type text as compact JSON, or its error.
std::string type_outcome(const char* dialect, const char* text, ComplexityGuardOptions limits = {}) {
  // The limits default to an empty set of options, and the depth test passes its own to make the
  // guard fail.
  Parser p = testing::parser_for(text, dialect, limits);
  auto r = parse_standalone_data_type(p);
  if (!r.ok()) return testing::error_of(r);
  // The value is moved out of the result, which is fine because r is not used again. The wrapper
  // {"data_type": is 13 characters long and one closing brace ends it, 14 in all. For INT the
  // whole text has 33 characters, so substr(13, 19) leaves {"data_type":"int"}.
  std::string json = testing::compact_json(Expression::make(ExpressionKind::DataType, std::move(r).value()));
  // {"data_type":{...}} -> {...}
  return json.substr(13, json.size() - 14);
}

// The range is half open, as std::begin and std::end give it. EXPECT_EQ lets the remaining rows
// run after a mismatch, and the message names the dialect and text, since all rows share one line.
void run(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c)
    EXPECT_EQ(type_outcome(c->dialect, c->text), c->expected) << c->dialect << ": " << c->text;
}

// The standalone reader must use up the whole text, apart from a closing semicolon. Errors read
// line:column [start,end), with the column one past the end offset: extra covers 4 to 9, hence
// 1:10.
TEST(DataTypes, EntryAndStructure) {
  // MAP gives the same tree with parentheses, square brackets or angle brackets, but the closer
  // must fit the opener. ROW sets the nested flag and STRUCT does not. A length of -1 is stored as
  // 4294967295, its unsigned 32-bit form. Suffixes wrap what was read before them, so INT[3][] is
  // an array of arrays with dimension 3 on the inner one. In ClickHouse, VARCHAR(10) becomes
  // String and loses its length.
  static const Case cases[] = {
      {"", "INT;", R"j({"data_type":"int"})j"},
      {"", "INT extra", "ERR 1:10 [4,9) Unexpected token after data type: extra"},
      {"", "", "ERR 0:0 [0,0) Unexpected end of input"},
      {"", "MAP(VARCHAR, INT)", R"j({"data_type":"map","key_type":{"data_type":"var_char"},"value_type":{"data_type":"int"}})j"},
      {"", "MAP[VARCHAR => INT]", R"j({"data_type":"map","key_type":{"data_type":"var_char"},"value_type":{"data_type":"int"}})j"},
      {"", "MAP<VARCHAR, INT>", R"j({"data_type":"map","key_type":{"data_type":"var_char"},"value_type":{"data_type":"int"}})j"},
      {"", "MAP<VARCHAR, ARRAY<INT>>",
       R"j({"data_type":"map","key_type":{"data_type":"var_char"},"value_type":{"data_type":"array","element_type":{"data_type":"int"}}})j"},
      {"", "ARRAY<ARRAY<INT>>",
       R"j({"data_type":"array","element_type":{"data_type":"array","element_type":{"data_type":"int"}}})j"},
      {"", "ARRAY(ARRAY(INT))",
       R"j({"data_type":"array","element_type":{"data_type":"array","element_type":{"data_type":"int"}}})j"},
      {"", "ARRAY<INT)", "ERR 1:11 [9,10) Expected Gt, got RParen"},
      {"", "ARRAY", R"j({"data_type":"custom","name":"ARRAY"})j"},
      {"", "ROW(a INT, b VARCHAR)",
       R"j({"data_type":"struct","fields":[{"name":"a","data_type":{"data_type":"int"}},{"name":"b","data_type":{"data_type":"var_char"}}],"nested":true})j"},
      {"", "STRUCT<a INT>", R"j({"data_type":"struct","fields":[{"name":"a","data_type":{"data_type":"int"}}]})j"},
      {"", "national character varying(10)", R"j({"data_type":"var_char","length":10})j"},
      {"", "national char(10)", R"j({"data_type":"custom","name":"NCHAR(10)"})j"},
      {"", "pg_catalog.int4", R"j({"data_type":"custom","name":"pg_catalog.int4"})j"},
      {"", "VARCHAR(-1)", R"j({"data_type":"var_char","length":4294967295})j"},
      // A length past 32 bits is refused, not stored as another length.
      {"", "VARCHAR(4294967295)", R"j({"data_type":"var_char","length":4294967295})j"},
      {"", "VARCHAR(99999999999)", "ERR 1:21 [19,20) Type argument out of range: 99999999999"},
      {"", "BIT(4294967296)", "ERR 1:16 [14,15) Type argument out of range: 4294967296"},
      {"", "DECIMAL(10, 4294967296)", "ERR 1:24 [22,23) Type argument out of range: 4294967296"},
      {"", "INT[3][]",
       R"j({"data_type":"array","element_type":{"data_type":"array","element_type":{"data_type":"int"},"dimension":3}})j"},
      {"materialize", "INT LIST LIST",
       R"j({"data_type":"list","element_type":{"data_type":"list","element_type":{"data_type":"int"}}})j"},
      {"clickhouse", "VARCHAR(10)", R"j({"data_type":"custom","name":"String"})j"},
  };
  run(std::begin(cases), std::end(cases));
}

// Spelling that the type alone would lose is kept in flags: integer_spelling, real_spelling and
// parenthesized_length. Types with no form of their own become custom, with their arguments
// written into the name.
TEST(DataTypes, NumericCharacterAndBinaryBody) {
  // Empty parentheses are accepted for INT but not for DECIMAL, which wants a number. CHARACTER
  // SET is read right after a bare CHAR; after CHAR(5) it stays unread, and the entry then refuses
  // the leftover word at 8 to 17. LARGEINT is a 128-bit integer under starrocks and a custom name
  // in the row beside it. A quote inside an argument is doubled again when the name is written, as
  // in DateTime64(3, 'it''s').
  static const Case cases[] = {
      {"", "INTEGER(10)", R"j({"data_type":"int","length":10,"integer_spelling":true})j"},
      {"", "INT()", R"j({"data_type":"int"})j"},
      {"", "\"integer\"", R"j({"data_type":"int","integer_spelling":true})j"},
      {"", "UINT32", R"j({"data_type":"uint32"})j"},
      {"", "HUGEINT", R"j({"data_type":"int128"})j"},
      {"starrocks", "LARGEINT", R"j({"data_type":"int128"})j"},
      {"", "LARGEINT", R"j({"data_type":"custom","name":"LARGEINT"})j"},
      {"", "DOUBLE PRECISION(10, 2)", R"j({"data_type":"double","precision":10,"scale":2})j"},
      {"", "REAL", R"j({"data_type":"float","real_spelling":true})j"},
      {"", "DECIMAL(10)", R"j({"data_type":"decimal","precision":10})j"},
      {"", "DECIMAL()", "ERR 1:10 [8,9) Expected number"},
      {"", "CHARACTER VARYING(255)", R"j({"data_type":"var_char","length":255})j"},
      {"", "NCHAR VARYING(255)", R"j({"data_type":"var_char","length":255})j"},
      {"", "CHAR LARGE OBJECT", R"j({"data_type":"text"})j"},
      {"", "BINARY LARGE OBJECT", R"j({"data_type":"blob"})j"},
      {"", "NCHAR(10)", R"j({"data_type":"custom","name":"NCHAR(10)"})j"},
      {"", "NCHAR", R"j({"data_type":"custom","name":"NCHAR"})j"},
      {"", "CHAR(10)", R"j({"data_type":"char","length":10})j"},
      {"", "CHAR CHARACTER SET latin1", R"j({"data_type":"character_set","name":"latin1"})j"},
      {"", "CHAR(5) CHARACTER SET latin1", "ERR 1:18 [8,17) Unexpected token after data type: CHARACTER"},
      {"", "VARCHAR(MAX)", R"j({"data_type":"custom","name":"VARCHAR(MAX)"})j"},
      {"", "VARCHAR((30))", R"j({"data_type":"var_char","length":30,"parenthesized_length":true})j"},
      {"", "NVARCHAR(30)", R"j({"data_type":"custom","name":"NVARCHAR(30)"})j"},
      {"", "TEXT(100)", R"j({"data_type":"text_with_length","length":100})j"},
      {"", "LONG VARCHAR", R"j({"data_type":"text"})j"},
      {"", "VARBINARY(MAX)", R"j({"data_type":"custom","name":"VARBINARY(MAX)"})j"},
      {"", "BYTEA", R"j({"data_type":"var_binary"})j"},
      {"", "DATETIME2(7)", R"j({"data_type":"custom","name":"DATETIME2(7)"})j"},
      {"", "my_type(1, 'x')", R"j({"data_type":"custom","name":"my_type(1, 'x')"})j"},
      {"", "my_type(1", "ERR 1:10 [9,9) Unexpected end of input"},
      {"clickhouse", "FixedString(16)", R"j({"data_type":"custom","name":"FIXEDSTRING(16)"})j"},
      {"clickhouse", "Decimal(10, 2)", R"j({"data_type":"decimal","precision":10,"scale":2})j"},
      {"clickhouse", "DateTime64(3, 'UTC')", R"j({"data_type":"custom","name":"DateTime64(3, 'UTC')"})j"},
      {"clickhouse", "LowCardinality(String)", R"j({"data_type":"custom","name":"LOWCARDINALITY(String)"})j"},
      {"clickhouse", "DateTime64(3, 'it''s')", R"j({"data_type":"custom","name":"DateTime64(3, 'it''s')"})j"},
      {"", "union", R"j({"data_type":"custom","name":"union"})j"},
  };
  run(std::begin(cases), std::end(cases));
}

// Time zones, intervals, value lists and nested types each have optional parts, and the JSON
// leaves out a part that was not given. TIME() therefore equals a plain TIME, and VECTOR(3) has a
// dimension but no element type.
TEST(DataTypes, TemporalCompositeAndSpatialBody) {
  // TIMESTAMP(3) WITH LOCAL TIME ZONE drops its precision, while TIMESTAMP_LTZ(3) keeps it in the
  // name. In a ClickHouse ENUM, values and assignments run side by side, so a NULL entry without a
  // number has a null at the same index. VECTOR takes its two arguments in either order. In OBJECT
  // the third item of a field says whether NOT NULL was given, and a quoted field name keeps its
  // quotes. A lone number in GEOMETRY is the srid, not a subtype.
  static const Case cases[] = {
      {"", "TIME(3) WITH TIME ZONE", R"j({"data_type":"time","precision":3,"timezone":true})j"},
      {"", "TIME()", R"j({"data_type":"time"})j"},
      {"", "TIMESTAMP(6) WITHOUT TIME ZONE", R"j({"data_type":"timestamp","precision":6})j"},
      {"", "TIMESTAMP WITH TIME ZONE", R"j({"data_type":"timestamp","timezone":true})j"},
      {"", "TIMESTAMP(3) WITH LOCAL TIME ZONE", R"j({"data_type":"custom","name":"TIMESTAMPLTZ"})j"},
      {"", "TIMESTAMP_LTZ(3)", R"j({"data_type":"custom","name":"TIMESTAMPLTZ(3)"})j"},
      {"", "TIMESTAMPTZ", R"j({"data_type":"timestamp","timezone":true})j"},
      {"", "TIMETZ(2)", R"j({"data_type":"time","precision":2,"timezone":true})j"},
      // A BigQuery TIMESTAMP is a point in time; its civil date-time is
      // DATETIME. Elsewhere a bare TIMESTAMP has no zone.
      {"bigquery", "TIMESTAMP", R"j({"data_type":"timestamp","timezone":true})j"},
      {"bigquery", "ARRAY<TIMESTAMP>", R"j({"data_type":"array","element_type":{"data_type":"timestamp","timezone":true}})j"},
      {"snowflake", "TIMESTAMP", R"j({"data_type":"timestamp"})j"},
      {"postgres", "TIMESTAMP", R"j({"data_type":"timestamp"})j"},
      {"spark", "TIMESTAMP", R"j({"data_type":"timestamp"})j"},
      {"", "INTERVAL DAY TO SECOND", R"j({"data_type":"interval","unit":"DAY","to":"SECOND"})j"},
      {"clickhouse", "Enum8('a' = 1, 'b' = -2)", R"j({"data_type":"custom","name":"Enum8('a' = 1, 'b' = -2)"})j"},
      {"clickhouse", "ENUM('a' = 1, NULL)",
       R"j({"data_type":"enum","values":["a","NULL"],"assignments":["1",null]})j"},
      {"", "ENUM('a', NULL)", "ERR 1:15 [10,14) Expected string, got Null"},
      {"", "ENUM()", R"j({"data_type":"enum"})j"},
      {"", "SET('x', 'y')", R"j({"data_type":"set","values":["x","y"]})j"},
      {"", "VECTOR(3)", R"j({"data_type":"vector","dimension":3})j"},
      {"", "VECTOR(3, F32)", R"j({"data_type":"vector","element_type":{"data_type":"float"},"dimension":3})j"},
      {"", "VECTOR(FLOAT, 3)", R"j({"data_type":"vector","element_type":{"data_type":"float"},"dimension":3})j"},
      {"", "VECTOR(3, myelem)", R"j({"data_type":"vector","element_type":{"data_type":"custom","name":"myelem"},"dimension":3})j"},
      {"", "OBJECT(a INT NOT NULL, \"b\"\"c\" VARCHAR) RENAME FIELDS",
       R"j({"data_type":"object","fields":[["a",{"data_type":"int"},true],["\"b\"\"c\"",{"data_type":"var_char"},false]],"modifier":"RENAME FIELDS"})j"},
      {"", "OBJECT()", R"j({"data_type":"object"})j"},
      {"clickhouse", "JSON(skip a.b, max_dynamic_paths = 10)",
       R"j({"data_type":"custom","name":"JSON(SKIP a.b, max_dynamic_paths = 10)"})j"},
      {"clickhouse", "Object('json')", R"j({"data_type":"custom","name":"Object('json')"})j"},
      {"", "NULLABLE(INT)", R"j({"data_type":"nullable","inner":{"data_type":"int"}})j"},
      {"", "POINT SRID 4326", R"j({"data_type":"geometry","subtype":"POINT","srid":4326})j"},
      {"", "GEOMETRY(point, 4326)", R"j({"data_type":"geometry","subtype":"POINT","srid":4326})j"},
      {"", "GEOMETRY(4326)", R"j({"data_type":"geometry","srid":4326})j"},
      {"", "UNSIGNED INTEGER", R"j({"data_type":"custom","name":"UNSIGNED"})j"},
      {"", "ANY TYPE", R"j({"data_type":"custom","name":"ANY TYPE"})j"},
  };
  run(std::begin(cases), std::end(cases));
}

// Under oracle the types get their own node, and their numbers are checked while parsing. The
// bounds are inclusive: a scale of -84 passes, while -85 and 128 fail.
TEST(DataTypes, OracleTypesAndLimits) {
  // Range errors point at the token after the number, because the number has been consumed by
  // then. In NUMBER(0) the digit covers 7 to 8 and the error marks the parenthesis at 8 to 9.
  // NUMBER(*, 2) has a scale and no precision. INTERVAL HOUR gives the general interval type even
  // here, and under postgres VARCHAR2(20) is just a custom name.
  static const Case cases[] = {
      {"oracle", "NUMBER(*, 2)", R"j({"data_type":"oracle","oracle_type":{"oracle_data_type":"number","scale":2}})j"},
      {"oracle", "NUMBER(10, -84)", R"j({"data_type":"oracle","oracle_type":{"oracle_data_type":"number","precision":10,"scale":-84}})j"},
      {"oracle", "NUMBER(10, -85)", "ERR 1:16 [14,15) Oracle NUMBER scale must be between -84 and 127"},
      {"oracle", "NUMBER(10, 128)", "ERR 1:16 [14,15) Oracle NUMBER scale must be between -84 and 127"},
      {"oracle", "NUMBER(10, 9999999999)", "ERR 1:23 [21,22) Oracle NUMBER scale is out of range"},
      {"oracle", "NUMBER(0)", "ERR 1:10 [8,9) Oracle NUMBER precision must be between 1 and 38"},
      {"oracle", "NUMBER(-1)", "ERR 1:11 [9,10) Oracle NUMBER precision must be non-negative"},
      {"oracle", "RAW(0)", "ERR 1:7 [5,6) Oracle RAW length must be between 1 and 4294967295"},
      {"oracle", "TIMESTAMP(10)", "ERR 1:14 [12,13) Oracle TIMESTAMP precision must be between 0 and 9"},
      {"oracle", "TIMESTAMP WITH ZONE", "ERR 1:20 [15,19) Expected TIME ZONE"},
      {"oracle", "INTERVAL YEAR(2) MONTH", "ERR 1:23 [17,22) Expected TO MONTH"},
      {"oracle", "VARCHAR2(20 BYTE)",
       R"j({"data_type":"oracle","oracle_type":{"oracle_data_type":"character","kind":"var_char","length":20,"semantics":"byte"}})j"},
      {"oracle", "VARCHAR2(0)", "ERR 1:12 [10,11) Oracle character length must be between 1 and 4294967295"},
      // Lengths beyond 32 bits are refused as the character-length Part says.
      {"oracle", "VARCHAR2(99999999999)", "ERR 1:22 [20,21) Oracle character length must be non-negative"},
      {"oracle", "NVARCHAR2(99999999999)", "ERR 1:23 [21,22) Oracle character length must be non-negative"},
      {"oracle", "INTERVAL HOUR", R"j({"data_type":"interval","unit":"HOUR"})j"},
      {"postgres", "VARCHAR2(20)", R"j({"data_type":"custom","name":"VARCHAR2(20)"})j"},
  };
  run(std::begin(cases), std::end(cases));
}

// VARCHAR2 accepts BYTE or CHAR after its length, but NVARCHAR2 goes straight on to the closing
// parenthesis. The word CHAR at 13 to 17 is therefore the unexpected token.
TEST(DataTypes, NVarChar2RefusesSemantics) {
  std::string out = type_outcome("oracle", "NVARCHAR2(10 CHAR)");
  // The context holds three tokens before the cursor and those from it on, which here is the
  // entire type. The blank between 10 and CHAR comes from the gap between their spans.
  EXPECT_EQ(out, "ERR 1:18 [13,17) Expected RParen, got Var ('CHAR') near [NVARCHAR2(10 CHAR)]");
}

// The canonical name is written from the parsed type, not from the source. The array's angle
// brackets come out as parentheses, and WITHOUT TIME ZONE disappears because it adds nothing to a
// plain TIMESTAMP.
TEST(DataTypes, CanonicalNames) {
  struct NameCase {
    const char* dialect;
    const char* text;
    // The expected names do not follow one letter case: Uuid, Nullable(...) and Bit { length:
    // Some(1) } are exact output and must be matched as they stand.
    const char* name;
  } cases[] = {
      {"", "INTEGER(11)", "INTEGER(11)"},
      {"", "ARRAY<NULLABLE(VARCHAR)>", "ARRAY(Nullable(VARCHAR))"},
      {"", "UUID", "Uuid"},
      {"", "BIT(1)", "Bit { length: Some(1) }"},
      {"oracle", "NUMBER(*, 2)", "NUMBER(*, 2)"},
      {"oracle", "NUMBER(*)", "NUMBER"},
      {"oracle", "TIMESTAMP WITH LOCAL TIME ZONE", "TIMESTAMP WITH LOCAL TIME ZONE"},
      {"oracle", "TIMESTAMP(3) WITH TIME ZONE", "TIMESTAMP(3) WITH TIME ZONE"},
      {"oracle", "TIMESTAMP WITHOUT TIME ZONE", "TIMESTAMP"},
      {"oracle", "INTERVAL DAY(2) TO SECOND(6)", "INTERVAL DAY(2) TO SECOND(6)"},
      {"oracle", "INTERVAL YEAR TO MONTH", "INTERVAL YEAR TO MONTH"},
      {"oracle", "VARCHAR2(10 CHAR)", "VARCHAR2(10 CHAR)"},
  };
  for (const auto& c : cases) {
    Parser p = testing::parser_for(c.text, c.dialect);
    auto r = parse_standalone_data_type(p);
    // ASSERT is needed here, since the next line dereferences the result and must not run on an
    // error.
    ASSERT_TRUE(r.ok()) << c.text << " " << testing::error_of(r);
    EXPECT_EQ(tb::format_data_type_name(*r), c.name);
  }
  // This type is built directly, with a scale but no precision, and the scale is left out of the
  // name. Compare the Oracle NUMBER(*, 2), where a star holds the place of the missing precision.
  EXPECT_EQ(tb::format_data_type_name(tb::decimal(std::nullopt, 2)), "DECIMAL");
}

// Every type inside another takes one more level, and the innermost INT counts too: outer array 1,
// inner array 2, INT 3. With a limit of 2 the error falls on INT, which covers 12 to 15.
TEST(DataTypes, DepthGuardCountsNestedLevels) {
  ComplexityGuardOptions two;
  two.max_parser_depth = 2;
  EXPECT_EQ(type_outcome("", "ARRAY<ARRAY<INT>>", two),
            "ERR 1:16 [12,15) E_GUARD_PARSER_DEPTH_EXCEEDED: value 3 exceeds configured limit 2");
  // A limit equal to the depth of the text is enough, and the same text then parses in full.
  ComplexityGuardOptions three;
  three.max_parser_depth = 3;
  EXPECT_EQ(type_outcome("", "ARRAY<ARRAY<INT>>", three),
            R"j({"data_type":"array","element_type":{"data_type":"array","element_type":{"data_type":"int"}}})j");
}

// The cast reader has its own rules for names. A plain unknown name is raised to upper case, so
// mytype becomes MYTYPE, but a name with a schema keeps its case, and a quoted one keeps its
// quotes and doubled inner quotes unless it spells a known type such as "int".
TEST(CastTypes, TargetsAndNames) {
  // Known types come out alike in either letter case, as the two BigQuery TIMESTAMP rows show. A
  // bare nchar varying becomes the custom name NVARCHAR here, and varchar(max) is written in upper
  // case. Type suffixes are read as well: int[] gives an array and int list a list.
  static const Case cases[] = {
      {"", "\"int\"", R"j({"data_type":"int"})j"},
      {"", "\"My\"\"Type\"", R"j({"data_type":"custom","name":"\"My\"\"Type\""})j"},
      {"", "varchar()", R"j({"data_type":"var_char"})j"},
      {"", "varchar(max)", R"j({"data_type":"custom","name":"VARCHAR(MAX)"})j"},
      {"", "nvarchar(10)", R"j({"data_type":"custom","name":"NVARCHAR(10)"})j"},
      {"", "character varying(5)", R"j({"data_type":"var_char","length":5})j"},
      {"", "nchar varying", R"j({"data_type":"custom","name":"NVARCHAR"})j"},
      {"", "integer(11)", R"j({"data_type":"int","length":11,"integer_spelling":true})j"},
      {"", "double precision", R"j({"data_type":"double"})j"},
      {"", "timestamp(3) with local time zone", R"j({"data_type":"custom","name":"TIMESTAMPLTZ"})j"},
      {"", "interval day to second", R"j({"data_type":"interval","unit":"DAY","to":"SECOND"})j"},
      {"", "map(varchar, int)", R"j({"data_type":"map","key_type":{"data_type":"var_char"},"value_type":{"data_type":"int"}})j"},
      {"", "vector(3, i16)", R"j({"data_type":"vector","element_type":{"data_type":"small_int"},"dimension":3})j"},
      {"", "unsigned integer", R"j({"data_type":"custom","name":"UNSIGNED"})j"},
      {"clickhouse", "DateTime64(3)", R"j({"data_type":"custom","name":"DATETIME64(3)"})j"},
      {"", "my_schema.my_type", R"j({"data_type":"custom","name":"my_schema.my_type"})j"},
      {"", "mytype", R"j({"data_type":"custom","name":"MYTYPE"})j"},
      {"materialize", "int list", R"j({"data_type":"list","element_type":{"data_type":"int"}})j"},
      {"postgres", "int[]", R"j({"data_type":"array","element_type":{"data_type":"int"}})j"},
      {"databricks", "string", R"j({"data_type":"string"})j"},
      {"spark", "STRING(10)", R"j({"data_type":"string","length":10})j"},
      {"clickhouse", "String", R"j({"data_type":"custom","name":"String"})j"},
      {"bigquery", "TIMESTAMP", R"j({"data_type":"timestamp","timezone":true})j"},
      {"bigquery", "timestamp", R"j({"data_type":"timestamp","timezone":true})j"},
      {"duckdb", "TIMESTAMP", R"j({"data_type":"timestamp"})j"},
      {"postgres", "timestamp without time zone", R"j({"data_type":"timestamp"})j"},
  };
  for (const auto& c : cases) {
    Parser p = testing::parser_for(c.text, c.dialect);
    auto r = parse_cast_target_type(p);
    ASSERT_TRUE(r.ok()) << c.text << " " << testing::error_of(r);
    // The same wrapper is cut off as in type_outcome, 13 characters in front and one brace behind.
    // The value is moved out, so r must not be read after this line.
    std::string json = testing::compact_json(Expression::make(ExpressionKind::DataType, std::move(r).value()));
    EXPECT_EQ(json.substr(13, json.size() - 14), c.expected) << c.dialect << ": " << c.text;
    // This reader does not itself object to tokens left behind the type, so the test has to check
    // that the text was used up.
    EXPECT_TRUE(p.at_end()) << c.text;
  }
  // DateTime64(3) outside ClickHouse leaves the parameters unread.
  Parser pg = testing::parser_for("DateTime64(3)", "postgres");
  auto r = parse_cast_target_type(pg);
  ASSERT_TRUE(r.ok());
  // The name is accepted without its argument list, and the cursor stops on the opening
  // parenthesis. What follows is left for the caller to handle.
  EXPECT_TRUE(pg.check(TokenType::LParen));
  EXPECT_EQ(tb::format_data_type_name(*r), "DATETIME64");
  // Turning a name into a type without a dialect keeps an unknown name as written, here with its
  // mixed case, unlike the cast reader, which raises DateTime64 to upper case in the check before.
  // A known name is resolved, so string prints as TEXT for the generic dialect.
  EXPECT_EQ(tb::format_data_type_name(data_type_from_name(kNoDialect, "Abc")), "Abc");
  EXPECT_EQ(tb::format_data_type_name(data_type_from_name(DialectType::Generic, "string")), "TEXT");
  // A BigQuery TIMESTAMP named alone is the zoned type, elsewhere the plain one.
  EXPECT_EQ(tb::format_data_type_name(data_type_from_name(DialectType::BigQuery, "TIMESTAMP")), "TIMESTAMPTZ");
  // The pair of checks needs both dialects: the BigQuery one alone would also pass if a bare
  // TIMESTAMP were zoned everywhere.
  EXPECT_EQ(tb::format_data_type_name(data_type_from_name(DialectType::Snowflake, "TIMESTAMP")), "TIMESTAMP");
}

// x::t and CAST(x AS t) name one type: the cast reader gives what the
// data-type reader gives.
TEST(CastTypes, AgreeWithTheDataTypeReader) {
  // The rows are names whose meaning can depend on the dialect, such as string and TIMESTAMP,
  // along with types that carry a length or a precision and scale. A dialect rule changed in one
  // reader and not in the other shows up here.
  static const std::pair<const char*, const char*> cases[] = {
      {"databricks", "string"}, {"spark", "STRING(10)"}, {"hive", "String"},      {"snowflake", "string"},
      {"", "STRING"},           {"clickhouse", "String"}, {"databricks", "BIGINT"}, {"spark", "DECIMAL(12, 2)"},
      {"bigquery", "TIMESTAMP"}, {"bigquery", "DATETIME"}, {"snowflake", "TIMESTAMP"},
  };
  for (const auto& [dialect, text] : cases) {
    Parser p = testing::parser_for(text, dialect);
    auto r = parse_cast_target_type(p);
    // Success is asserted first because type_outcome returns an error as text. Without this check
    // the value of a failed result would be taken two lines below.
    ASSERT_TRUE(r.ok()) << text << " " << testing::error_of(r);
    std::string json = testing::compact_json(Expression::make(ExpressionKind::DataType, std::move(r).value()));
    // No expected text is stored: the data-type reader's answer for the same dialect and text is
    // the measure. This proves that the two readers agree, while the tables above fix what the
    // answer should be.
    EXPECT_EQ(json.substr(13, json.size() - 14), type_outcome(dialect, text)) << dialect << ": " << text;
  }
}

}  // namespace
}  // namespace varilex
