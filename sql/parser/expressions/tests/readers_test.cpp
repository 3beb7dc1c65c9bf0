// The small readers built on the expression grammar: NEXT VALUE FOR,
// date-part words and units, join hints, bracketed literals
// with slices and comprehensions, TRANSFORM and MATCH_RECOGNIZE lists,
// dotted table names, number literals, ClickHouse aliases and name texts.
#include <gtest/gtest.h>

#include "sql/parser/expressions/tests/expr_fixture.h"
#include "sql/parser/core/tests/token_fixture.h"
#include "sql/parser/core/type_builders.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_intervals.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {
namespace {

using namespace testing;

// A row for the table-driven tests below. The reader under test differs from table to table and
// goes to read_with as a lambda; the text that comes back is compared whole with expected. Besides
// plain JSON this may be a node followed by ` | rest: ` and a token type, when the reader stops
// early, or an ERR text with line, column and offsets.
struct Case {
  const char* dialect;
  const char* sql;
  const char* expected;
};

// Gives an empty optional a readable text, so a reader that found nothing can be compared like one
// that found a node. Spans are taken out, which keeps source positions out of the expected
// strings.
std::string optional_json(const std::optional<Expression>& e) {
  return e ? without_spans(compact_json(*e)) : std::string("nothing");
}

// The shape of the name depends on its number of parts: `seq` is a column, `s.seq` a column with a
// table, and `db.s.seq` two nested dot nodes. A dot with nothing after it is read and dropped.
// `OVER ()` adds no order, and under clickhouse the closing parenthesis may be missing at end of
// input.
TEST(NextValueFor, SequenceNamesAndOrdering) {
  const Case cases[] = {
      {"", "NEXT VALUE FOR seq", R"js({"next_value_for":{"this":{"column":{"name":{"name":"seq"}}}}})js"},
      {"", "next value for s.seq", R"js({"next_value_for":{"this":{"column":{"name":{"name":"seq"},"table":{"name":"s"}}}}})js"},
      {"", "NEXT VALUE FOR db.s.seq",
       R"js({"next_value_for":{"this":{"dot":{"this":{"dot":{"this":{"identifier":{"name":"db"}},"field":{"name":"s"}}},"field":{"name":"seq"}}}}})js"},
      {"", "NEXT VALUE FOR \"S\".seq", R"js({"next_value_for":{"this":{"column":{"name":{"name":"seq"},"table":{"name":"S","quoted":true}}}}})js"},
      {"", "NEXT VALUE FOR seq OVER (ORDER BY x)",
       R"js({"next_value_for":{"this":{"column":{"name":{"name":"seq"}}},"order":{"order_by":{"expressions":[{"this":{"column":{"name":{"name":"x"}}}}]}}}})js"},
      {"", "NEXT VALUE FOR seq OVER ()", R"js({"next_value_for":{"this":{"column":{"name":{"name":"seq"}}}}})js"},
      {"", "NEXT VALUE FOR seq OVER x", R"js({"next_value_for":{"this":{"column":{"name":{"name":"seq"}}}}} | rest: Var)js"},
      {"", "NEXT VALUE FOR seq OVER (ORDER BY x", "ERR 1:36 [34,35) Expected RParen, got end of input ('') near [ORDER BY x]"},
      {"clickhouse", "NEXT VALUE FOR seq OVER (ORDER BY x",
       R"js({"next_value_for":{"this":{"column":{"name":{"name":"seq"}}},"order":{"order_by":{"expressions":[{"this":{"column":{"name":{"name":"x"}}}}]}}}})js"},
      {"", "NEXT VALUE FOR s.", R"js({"next_value_for":{"this":{"column":{"name":{"name":"s"}}}}})js"},
      {"", "NEXT VALUE FOR 'seq'", R"js({"next_value_for":{"this":{"column":{"name":{"name":"seq","quoted":true}}}}})js"},
      {"", "NEXT VALUE FOR 1", "ERR 1:17 [15,16) Expected sequence name after NEXT VALUE FOR"},
      {"", "NEXT VALUE FOR", "ERR 1:15 [11,14) Expected sequence name after NEXT VALUE FOR"},
  };
  for (const auto& c : cases) {
    // The tokens start at NEXT, index 0, but parse_next_value_for has to be entered with the
    // cursor on VALUE, hence the step. Its errors blame the token after FOR, or FOR itself at
    // [11,14) when the input ends there.
    std::string out = read_with(c.sql, c.dialect, [](Parser& p) {
      ++p.cursor;  // the caller takes NEXT
      return parse_next_value_for(p);
    });
    EXPECT_EQ(out, c.expected) << c.sql;
  }
}

TEST(DateParts, FieldsFromWords) {
  using Tag = ast::DateTimeField::Tag;
  // Reads a single field and discards the parser, so text after the field goes unnoticed: `WEEK,
  // x` is simply Week.
  auto field = [](std::string_view sql) {
    Parser p = parser_for(sql);
    return parse_date_time_field(p);
  };
  EXPECT_EQ(field("year")->tag(), Tag::Year);
  EXPECT_EQ(field("Year")->tag(), Tag::Year);
  EXPECT_EQ(field("dow")->tag(), Tag::DayOfWeek);
  EXPECT_EQ(field("'day'")->tag(), Tag::Day);
  EXPECT_EQ(field("WEEK, x")->tag(), Tag::Week);
  // An unknown word is no error: it is kept as Custom in the case it was written.
  // date_time_field_of_name, tested further down, stores such a word in upper case instead, as
  // ISO_WEEK.
  auto custom = field("yr");
  ASSERT_EQ(custom->tag(), Tag::Custom);
  EXPECT_EQ(custom->get_if<ast::DateTimeField::Custom>()->value, "yr");
  auto week = field("WEEK(MONDAY)");
  ASSERT_EQ(week->tag(), Tag::WeekWithModifier);
  EXPECT_EQ(week->get_if<ast::DateTimeField::WeekWithModifier>()->value, "MONDAY");
  EXPECT_EQ(error_of(field("WEEK(1)")), "ERR 1:7 [5,6) Expected identifier, got Number");
  EXPECT_EQ(error_of(field("")), "ERR 0:0 [0,0) Unexpected end of input");
}

// A date part is parsed as a column like other bare words, and these converters turn it into a var
// afterwards. `t.day` must stay a column, because the qualifier shows that a column is meant.
// date_part_to_var also goes into the call `f(day, x)` and converts its first argument;
// bare_name_to_var leaves the call as it is.
TEST(DateParts, BareWordsBecomeVars) {
  auto var = [](std::string_view sql, auto convert) {
    Parser p = parser_for(sql);
    auto r = parse_expression(p);
    return without_spans(compact_json(convert(std::move(r).value())));
  };
  auto to_var = [](Expression e) { return date_part_to_var(std::move(e)); };
  EXPECT_EQ(var("day", to_var), R"js({"var":{"this":"day"}})js");
  EXPECT_EQ(var("t.day", to_var), R"js({"column":{"name":{"name":"day"},"table":{"name":"t"}}})js");
  EXPECT_EQ(var("f(day, x)", to_var),
            R"js({"function":{"name":"f","args":[{"var":{"this":"day"}},{"column":{"name":{"name":"x"}}}]}})js");
  EXPECT_EQ(var("f(day, x)", [](Expression e) { return bare_name_to_var(std::move(e)); }),
            R"js({"function":{"name":"f","args":[{"column":{"name":{"name":"day"}}},{"column":{"name":{"name":"x"}}}]}})js");
}

TEST(DateParts, UnitSpellings) {
  auto parsed = [](std::string_view sql) {
    Parser p = parser_for(sql);
    return std::move(parse_expression(p)).value();
  };
  using U = ast::IntervalUnit;
  EXPECT_EQ(without_spans(compact_json(normalize_tsql_date_part(parsed("dd")))), R"js({"var":{"this":"DAY"}})js");
  // The meaning of a short form depends on the lookup: y is the day of the year here, but
  // interval_unit_of_expression below takes the same y as Year. The two sets of spellings must
  // therefore stay apart.
  EXPECT_EQ(without_spans(compact_json(normalize_tsql_date_part(parsed("y")))), R"js({"var":{"this":"DAYOFYEAR"}})js");
  // T-SQL's w is the weekday, its wk and ww the week.
  EXPECT_EQ(without_spans(compact_json(normalize_tsql_date_part(parsed("w")))), R"js({"var":{"this":"DAYOFWEEK"}})js");
  EXPECT_EQ(without_spans(compact_json(normalize_tsql_date_part(parsed("wk")))), R"js({"var":{"this":"WEEK"}})js");
  EXPECT_EQ(without_spans(compact_json(normalize_tsql_date_part(parsed("tzoffset")))), R"js({"var":{"this":"TIMEZONE_MINUTE"}})js");
  EXPECT_EQ(without_spans(compact_json(normalize_tsql_date_part(parsed("day")))), R"js({"column":{"name":{"name":"day"}}})js");
  EXPECT_EQ(without_spans(compact_json(normalize_tsql_date_part(parsed("t.dd")))), R"js({"column":{"name":{"name":"dd"},"table":{"name":"t"}}})js");
  EXPECT_EQ(interval_unit_of_expression(parsed("'mins'")), U::Minute);
  // A cast is looked through when its target is text: the VARCHAR cast still gives Minute, while
  // the INT cast in the next check gives no unit.
  EXPECT_EQ(interval_unit_of_expression(parsed("CAST('mins' AS VARCHAR)")), U::Minute);
  EXPECT_EQ(interval_unit_of_expression(parsed("CAST('mins' AS INT)")), std::nullopt);
  EXPECT_EQ(interval_unit_of_expression(parsed("5")), std::nullopt);
  EXPECT_EQ(interval_unit_of_expression(parsed("nanoseconds")), U::Nanosecond);
  EXPECT_EQ(interval_unit_of_expression(parsed("y")), U::Year);
  // This variant wants a name, so it refuses the string 'mins' that interval_unit_of_expression
  // accepts. date_time_field_of_name likewise gives nothing for 'day' below.
  EXPECT_EQ(interval_unit_of_name(parsed("'mins'")), std::nullopt);
  EXPECT_EQ(interval_unit_of_name(parsed("Wk")), U::Week);
  EXPECT_EQ(date_time_field_of_name(parsed("epoch_seconds"))->tag(), ast::DateTimeField::Tag::Epoch);
  auto iso = date_time_field_of_name(parsed("iso_week"));
  ASSERT_EQ(iso->tag(), ast::DateTimeField::Tag::Custom);
  EXPECT_EQ(iso->get_if<ast::DateTimeField::Custom>()->value, "ISO_WEEK");
  EXPECT_FALSE(date_time_field_of_name(parsed("'day'")).has_value());
  EXPECT_TRUE(is_plural_unit_spelling("  days "));
  EXPECT_FALSE(is_plural_unit_spelling("DAY"));
  EXPECT_TRUE(is_plural_unit_spelling("NANOSECONDS"));
  EXPECT_FALSE(is_plural_unit_spelling("NANOSECOND"));
}

// Every field is looked up many times over one process: the table must stay
// readable after its first use (the sanitizer build reads it here).
TEST(DateParts, FieldOfEveryNamedSpelling) {
  using Tag = ast::DateTimeField::Tag;
  const std::pair<const char*, Tag> cases[] = {
      {"yyyy", Tag::Year},        {"Years", Tag::Year},          {"mons", Tag::Month},
      {"dayofmonth", Tag::Day},   {"hrs", Tag::Hour},            {"minutes", Tag::Minute},
      {"secs", Tag::Second},      {"msec", Tag::Millisecond},    {"microseconds", Tag::Microsecond},
      {"dw", Tag::DayOfWeek},     {"doy", Tag::DayOfYear},       {"woy", Tag::Week},
      {"qtrs", Tag::Quarter},     {"epoch_second", Tag::Epoch},  {"timezone", Tag::Timezone},
      {"tzh", Tag::TimezoneHour}, {"timezone_minute", Tag::TimezoneMinute},
      {"date", Tag::Date},        {"time", Tag::Time},
  };
  // Builds the Var node directly, so words such as date and time reach the lookup without
  // depending on how the parser would read them.
  auto word_node = [](std::string_view word) {
    return Expression::make(ExpressionKind::Var, ast::Var{std::string(word)});
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [word, tag] : cases) {
      auto field = date_time_field_of_name(word_node(word));
      ASSERT_TRUE(field.has_value()) << word;
      EXPECT_EQ(field->tag(), tag) << word;
    }
  }
  // A lone M is a month only as an interval unit, not as a date field.
  auto m = date_time_field_of_name(word_node("m"));
  ASSERT_EQ(m->tag(), Tag::Custom);
  EXPECT_EQ(m->get_if<ast::DateTimeField::Custom>()->value, "M");
}

TEST(DateParts, UnitArgumentOfDateFunctions) {
  // The arguments are read under a neutral name (the real names now have
  // typed nodes of their own), then rewritten under the real one.
  auto rewritten = [](std::string_view dialect, std::string_view call) {
    // Splits the call at its first parenthesis: `DATEADD(day, 1, d)` gives the name DATEADD and
    // the text `neutral_call(day, 1, d)` to parse. The call must contain a parenthesis, since
    // substr throws when started at npos.
    const std::size_t paren = call.find('(');
    const std::string name(call.substr(0, paren));
    Parser p = parser_for("neutral_call" + std::string(call.substr(paren)), dialect);
    Expression e = std::move(parse_expression(p)).value();
    // A reference into e, so the restored name and the rewritten arguments show up when e is
    // turned into JSON at the end.
    auto& f = e.as<ast::Function>();
    f.name = name;
    rewrite_date_part_arguments(p.dialect(), f.name, f.args);
    return without_spans(compact_json(e));
  };
  EXPECT_EQ(rewritten("tsql", "DATEADD(day, 1, d)"),
            R"js({"function":{"name":"DATEADD","args":[{"var":{"this":"day"}},{"literal":{"literal_type":"number","value":"1"}},{"column":{"name":{"name":"d"}}}]}})js");
  EXPECT_EQ(rewritten("tsql", "dateadd(t.day, 1, d)"),
            R"js({"function":{"name":"dateadd","args":[{"column":{"name":{"name":"day"},"table":{"name":"t"}}},{"literal":{"literal_type":"number","value":"1"}},{"column":{"name":{"name":"d"}}}]}})js");
  // Where the unit stands depends on the dialect and the function: first in the tsql DATEADD
  // above, third in this DATE_DIFF. With two arguments, as in the next check, there is no third
  // place and nothing changes.
  EXPECT_EQ(rewritten("bigquery", "DATE_DIFF(a, b, DAY)"),
            R"js({"function":{"name":"DATE_DIFF","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}},{"var":{"this":"DAY"}}]}})js");
  EXPECT_EQ(rewritten("bigquery", "DATE_DIFF(a, b)"),
            R"js({"function":{"name":"DATE_DIFF","args":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})js");
  // The unit can itself be a call: WEEK stays a function and its argument MONDAY becomes the var.
  EXPECT_EQ(rewritten("bigquery", "DATE_TRUNC(d, WEEK(MONDAY))"),
            R"js({"function":{"name":"DATE_TRUNC","args":[{"column":{"name":{"name":"d"}}},{"function":{"name":"WEEK","args":[{"var":{"this":"MONDAY"}}]}}]}})js");
  // This call and the postgres one below come out unchanged, with the unit still a column, so the
  // rewrite must not be widened on the strength of a function name alone.
  EXPECT_EQ(rewritten("snowflake", "DATEDIFF(day, a, b)"),
            R"js({"function":{"name":"DATEDIFF","args":[{"column":{"name":{"name":"day"}}},{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}})js");
  EXPECT_EQ(rewritten("postgres", "DATE_TRUNC(month, d)"),
            R"js({"function":{"name":"DATE_TRUNC","args":[{"column":{"name":{"name":"month"}}},{"column":{"name":{"name":"d"}}}]}})js");
}

TEST(JoinHints, Words) {
  // The number after @ is the count of tokens taken. A hint takes its own word and leaves JOIN,
  // hence 1; a refusal has to leave 0, so that the caller can go on from the same word.
  auto hint = [](std::string_view sql) {
    Parser p = parser_for(sql);
    auto h = parse_join_hint(p);
    return (h ? *h : std::string("none")) + "@" + std::to_string(p.cursor);
  };
  EXPECT_EQ(hint("hash join"), "HASH@1");
  EXPECT_EQ(hint("Loop join"), "LOOP@1");
  EXPECT_EQ(hint("remote join"), "REMOTE@1");
  EXPECT_EQ(hint("\"HASH\" join"), "none@0");
  EXPECT_EQ(hint("merge join"), "MERGE@1");
  // merge can also open a MERGE statement, so the word alone does not decide: it is a hint before
  // join and stays unread before into.
  EXPECT_EQ(hint("merge into t"), "none@0");
  EXPECT_EQ(hint("loops join"), "none@0");
  EXPECT_EQ(hint(""), "none@0");
}

TEST(BracketLiterals, ListsSlicesNamedEntriesAndComprehensions) {
  // In a named entry `:` and `=>` end up alike, both with the separator DArrow. A struct field
  // keeps its name inside the named argument and leaves the first half of the pair null. A comma
  // must be followed by another element, so `[1, 2,]` fails at the closing bracket, [6,7). In a
  // comprehension the second name after FOR is the position, and the iterator is a single
  // expression, so `IN a, b` fails at the comma.
  const Case cases[] = {
      {"", "[]", R"js({"array":{}})js"},
      {"", "{}", R"js({"struct":{}})js"},
      {"", "[1, 2,]", "ERR 1:8 [6,7) Unexpected token: RBracket"},
      {"", "{a: 1,}", "ERR 1:8 [6,7) Unexpected token: RBrace"},
      {"", "[a: 1, b => 2]",
       R"js({"array":{"expressions":[{"named_argument":{"name":{"name":"a"},"value":{"literal":{"literal_type":"number","value":"1"}},"separator":"DArrow"}},{"named_argument":{"name":{"name":"b"},"value":{"literal":{"literal_type":"number","value":"2"}},"separator":"DArrow"}}]}})js"},
      {"", "{'k': 1}",
       R"js({"struct":{"fields":[[null,{"named_argument":{"name":{"name":"k"},"value":{"literal":{"literal_type":"number","value":"1"}},"separator":"DArrow"}}]]}})js"},
      // A key that is not a name has nowhere to go in a named entry: with
      // ":" the element is a slice, with "=>" it is refused.
      {"", "[t.a: 1]",
       R"js({"array":{"expressions":[{"slice":{"this":{"column":{"name":{"name":"a"},"table":{"name":"t"}}},"expression":{"literal":{"literal_type":"number","value":"1"}}}}]}})js"},
      {"", "[t.a => 1]", "ERR 1:8 [5,7) Expected RBracket, got FArrow ('=>') near [t.a => 1]]"},
      {"", "[x * 2 FOR x IN items IF x > 0]",
       R"js({"comprehension":{"this":{"mul":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"2"}}}},"expression":{"column":{"name":{"name":"x"}}},"iterator":{"column":{"name":{"name":"items"}}},"condition":{"gt":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}}}})js"},
      {"", "[v FOR v, i IN items]",
       R"js({"comprehension":{"this":{"column":{"name":{"name":"v"}}},"expression":{"column":{"name":{"name":"v"}}},"position":{"column":{"name":{"name":"i"}}},"iterator":{"column":{"name":{"name":"items"}}}}})js"},
      {"", "[1 FOR x items]", "ERR 1:15 [9,14) Expected IN in comprehension"},
      {"", "[1:3]",
       R"js({"array":{"expressions":[{"slice":{"this":{"literal":{"literal_type":"number","value":"1"}},"expression":{"literal":{"literal_type":"number","value":"3"}}}}]}})js"},
      {"", "[x FOR x IN a, b]", "ERR 1:15 [13,14) Expected RBracket, got Comma (',') near [x IN a, b]]"},
  };
  for (const auto& c : cases) {
    // The return type is spelled out because the macro can return an error where the other paths
    // return an Expression, and deduction needs one common type. An empty optional is shown as a
    // var named nothing, which keeps it distinct from an error.
    std::string out = read_with(c.sql, c.dialect, [](Parser& p) -> ParseResult<Expression> {
      VANTREL_ASSIGN_OR_RETURN(auto e, parse_slice_or_comprehension(p));
      if (!e) return Expression::make(ExpressionKind::Var, ast::Var{"nothing"});
      return std::move(*e);
    });
    EXPECT_EQ(out, c.expected) << c.sql;
  }
  // Without an opening bracket or brace the reader reports success with no value and takes
  // nothing, so a caller can try something else at the same token.
  Parser p = parser_for("x");
  auto none = parse_slice_or_comprehension(p);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(p.cursor, 0u);
}

TEST(TransformArguments, LambdasWithOptionalTypes) {
  auto args = [](std::string_view sql) {
    return read_with(sql, "", [](Parser& p) -> ParseResult<Expression> {
      VANTREL_ASSIGN_OR_RETURN(auto list, parse_transform_arguments(p));
      return Expression::make(ExpressionKind::Tuple, ast::Tuple{std::move(list)});
    });
  };
  EXPECT_EQ(args("arr, x -> x * 2"),
            R"js({"tuple":{"expressions":[{"column":{"name":{"name":"arr"}}},{"lambda":{"parameters":[{"name":"x"}],"body":{"mul":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"2"}}}}}}]}})js");
  // A word between the parameter and the arrow is its type and goes to parameter_types. The arrow
  // is what makes a lambda: in `arr, x` the x is an ordinary column, and `x := 1` becomes a
  // property_e_q.
  EXPECT_EQ(args("arr, x INT -> x"),
            R"js({"tuple":{"expressions":[{"column":{"name":{"name":"arr"}}},{"lambda":{"parameters":[{"name":"x"}],"body":{"column":{"name":{"name":"x"}}},"parameter_types":[{"data_type":"int"}]}}]}})js");
  EXPECT_EQ(args("arr, x"), R"js({"tuple":{"expressions":[{"column":{"name":{"name":"arr"}}},{"column":{"name":{"name":"x"}}}]}})js");
  EXPECT_EQ(args("arr, x := 1"),
            R"js({"tuple":{"expressions":[{"column":{"name":{"name":"arr"}}},{"property_e_q":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"1"}}}}]}})js");
  EXPECT_EQ(args("\"x\" -> 1"),
            R"js({"tuple":{"expressions":[{"lambda":{"parameters":[{"name":"x","quoted":true}],"body":{"literal":{"literal_type":"number","value":"1"}}}}]}})js");
}

TEST(PatternDefinitions, NamesAndConditions) {
  // Reduces a definition to its name and the kind of its condition, so `a AS x > 1` becomes
  // `a=Gt;`. The checks below also pin that AS cannot be left out and that the keyword select is
  // refused as a name.
  auto defs = [](std::string_view sql) {
    Parser p = parser_for(sql);
    auto r = parse_pattern_definitions(p);
    if (!r.ok()) return error_of(r);
    std::string out;
    for (const auto& [name, cond] : *r) out += name.name + "=" + std::string(kind_name(cond.kind())) + ";";
    return out;
  };
  EXPECT_EQ(defs("a AS x > 1, b AS x < 1"), "a=Gt;b=Lt;");
  EXPECT_EQ(defs("a x > 1"), "ERR 1:4 [2,3) Expected As, got Var ('x') near [a x > 1]");
  EXPECT_EQ(defs("select AS x"), "ERR 1:7 [0,6) Expected identifier, got Select");
}

TEST(DottedTableNames, PartsAndRefusals) {
  // Parts are assigned from the right: the last is the table, the one before it the schema, then
  // the catalog. So `table.index` is the table index in a schema named table.
  const Case cases[] = {
      {"", "db.sch.tbl", R"js({"table":{"name":{"name":"tbl"},"schema":{"name":"sch"},"catalog":{"name":"db"}}})js"},
      {"", "tbl.1", R"js({"table":{"name":{"name":"tbl"}}} | rest: Number)js"},
      {"", "'My Table'", R"js({"table":{"name":{"name":"My Table","quoted":true}}})js"},
      {"", "table.index", R"js({"table":{"name":{"name":"index"},"schema":{"name":"table"}}})js"},
      // Parts a table reference cannot hold are refused, not dropped.
      {"", "a.b.c.d", "ERR 1:8 [6,7) Unsupported syntax: table name with more than three parts"},
      {"", "?.t", "ERR 1:4 [2,3) Unsupported syntax: parameter as a table name part"},
  };
  for (const auto& c : cases) {
    std::string out = read_with(c.sql, c.dialect, [](Parser& p) -> ParseResult<Expression> {
      VANTREL_ASSIGN_OR_RETURN(auto e, parse_dotted_table_name(p));
      if (!e) return Expression::make(ExpressionKind::Var, ast::Var{"nothing"});
      return std::move(*e);
    });
    EXPECT_EQ(out, c.expected) << c.sql;
  }
  Parser p = parser_for("(x)");
  auto none = parse_dotted_table_name(p);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
}

TEST(ExceptColumnList, QuietEnds) {
  auto list = [](std::string_view sql) {
    Parser p = parser_for(sql);
    auto r = parse_except_column_list(p);
    if (!r.ok()) return error_of(r);
    if (!*r) return "none@" + std::to_string(p.cursor);
    std::string out;
    for (const auto& id : **r) out += id.name + (id.quoted ? "(q)" : "") + ",";
    return out + "@" + std::to_string(p.cursor);
  };
  // Five tokens are taken: EXCEPT, the parenthesis, a, the comma and b. The missing closing
  // parenthesis is accepted at end of input. `EXCEPT ()` then gives an empty list, which is not
  // the same as none.
  EXPECT_EQ(list("EXCEPT (a, \"b\""), "a,b(q),@5");
  EXPECT_EQ(list("EXCEPT ()"), "@3");
  EXPECT_EQ(list("EXCLUDE c"), "c,@2");
  // The 1 cannot start a name, so there is no list, yet the word EXCEPT stays taken and the cursor
  // is 1. In the next check the word is a string literal, and nothing is taken.
  EXPECT_EQ(list("EXCEPT 1"), "none@1");
  EXPECT_EQ(list("'EXCEPT' a"), "none@0");
}

TEST(NumberLiterals, TypeSuffixBecomesTryCast) {
  auto number = [](const char* text) {
    // The token is built by hand so that a single Number token carries the whole text, suffix
    // included; splitting it at `::` is the work of the reader.
    Parser p = make_parser({{TokenType::Number, text}});
    return optional_json(parse_number_literal(p));
  };
  EXPECT_EQ(number("42"), R"js({"literal":{"literal_type":"number","value":"42"}})js");
  EXPECT_EQ(number("10::BIGINT"), R"js({"try_cast":{"this":{"literal":{"literal_type":"number","value":"10"}},"to":{"data_type":"big_int"}}})js");
  // The type word is matched by exact case: BIGINT is the built-in type, while bigint is kept as a
  // custom type of that name. An empty suffix, as in `7::`, gives a custom type with an empty
  // name.
  EXPECT_EQ(number("10::bigint"), R"js({"try_cast":{"this":{"literal":{"literal_type":"number","value":"10"}},"to":{"data_type":"custom","name":"bigint"}}})js");
  EXPECT_EQ(number("7::"), R"js({"try_cast":{"this":{"literal":{"literal_type":"number","value":"7"}},"to":{"data_type":"custom","name":""}}})js");
  Parser p = parser_for("-1");
  EXPECT_FALSE(parse_number_literal(p).has_value());
  EXPECT_EQ(p.cursor, 0u);
}

TEST(ClickHouseAliases, ImplicitAndExplicit) {
  auto alias = [](std::string_view sql, std::string_view dialect, bool argument) {
    Parser p = parser_for(sql, dialect);
    // Reading the operand first puts the cursor at 1; an alias then brings it to 2, or to 3 with
    // AS. v is moved in both branches below, but just one of them runs.
    Expression v = std::move(parse_unary(p)).value();
    Expression out = argument ? parse_clickhouse_argument_alias(p, std::move(v)) : parse_clickhouse_implicit_alias(p, std::move(v));
    std::string s = without_spans(compact_json(out));
    return s + "@" + std::to_string(p.cursor);
  };
  EXPECT_EQ(alias("x y)", "clickhouse", false), R"js({"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y"}}}@2)js");
  // A following word is an alias when the expression ends after it, as before `)` above or FROM
  // below. Before + it is left unread and the cursor stays at 1.
  EXPECT_EQ(alias("x y + 1)", "clickhouse", false), R"js({"column":{"name":{"name":"x"}}}@1)js");
  EXPECT_EQ(alias("x a FROM t", "clickhouse", false), R"js({"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"a"}}}@2)js");
  EXPECT_EQ(alias("x AS \"y\")", "clickhouse", true),
            R"js({"alias":{"this":{"column":{"name":{"name":"x"}}},"alias":{"name":"y","quoted":true}}}@3)js");
  // FROM cannot be the alias here, so AS is left unread as well: the cursor is 1, not 2.
  EXPECT_EQ(alias("x AS FROM)", "clickhouse", true), R"js({"column":{"name":{"name":"x"}}}@1)js");
  EXPECT_EQ(alias("x y)", "", true), R"js({"column":{"name":{"name":"x"}}}@1)js");
}

TEST(NameTexts, SmallTests) {
  EXPECT_TRUE(is_bit_function_name("BIT_XOR"));
  EXPECT_FALSE(is_bit_function_name("BITNOT"));
  EXPECT_FALSE(is_bit_function_name("bitand"));
  auto id = [](std::string n) { return ast::Identifier{std::move(n), false, {}, {}}; };
  EXPECT_EQ(quote_name_with_blanks(id("utf8mb4")), "utf8mb4");
  EXPECT_EQ(quote_name_with_blanks(id("my set")), "`my set`");
  EXPECT_EQ(quote_name_with_blanks(id("a\tb")), "`a\tb`");
  // The blank here takes three bytes, so the check is not limited to single-byte characters. The
  // literal is split before b because a hex escape runs on over hex digits, and b is one.
  EXPECT_EQ(quote_name_with_blanks(id("a\xE3\x80\x80" "b")), "`a\xE3\x80\x80" "b`");
  // A backtick inside is doubled so the quoted name reads back unchanged.
  EXPECT_EQ(quote_name_with_blanks(id("a `b")), "`a ``b`");
  EXPECT_EQ(quote_name_with_blanks(id("")), "");
  Parser end = parser_for("");
  EXPECT_FALSE(token_starts_name(end));
  Parser quoted = parser_for("\"x\"");
  EXPECT_TRUE(token_starts_name(quoted));
  Parser keyword = parser_for("table");
  // A keyword may start a name too, in line with `table.index` in the dotted names above.
  EXPECT_TRUE(token_starts_name(keyword));
}

TEST(DeclaredTypeTexts, WordsSizesAndDiagnosticForm) {
  EXPECT_EQ(format_declared_type_text(tb::int_(std::nullopt, true)), "INTEGER");
  EXPECT_EQ(format_declared_type_text(tb::int_(8, false)), "INT(8)");
  EXPECT_EQ(format_declared_type_text(tb::decimal(10, 2)), "DECIMAL(10, 2)");
  EXPECT_EQ(format_declared_type_text(tb::float_(5, std::nullopt, true)), "FLOAT(5)");
  EXPECT_EQ(format_declared_type_text(tb::timestamp(std::nullopt, true)), "TIMESTAMP");
  EXPECT_EQ(format_declared_type_text(tb::varchar(20, true)), "VARCHAR(20)");
  EXPECT_EQ(format_declared_type_text(tb::custom("my_type")), "my_type");
  EXPECT_EQ(format_declared_type_text(tb::jsonb()), "JsonB");
  // rfind with a start of 0 can match at position 0 alone, so this tests for a prefix and leaves
  // the rest of the text open.
  EXPECT_EQ(format_declared_type_text(tb::array(tb::int_(std::nullopt, false), std::nullopt)).rfind("Array {", 0), 0u);
}

}  // namespace
}  // namespace varilex
