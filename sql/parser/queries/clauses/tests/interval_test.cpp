/*
 * Checks how INTERVAL is read, both as a literal with a value and a unit and as an ordinary name.
 * Whole statements are compared as JSON pieces through expect_shapes, which covers the choice
 * between the two readings, unit spans and sums. The second test calls the small helpers directly
 * on a parser placed at the first token, where the cursor position can be checked as well.
 */
#include "sql/parser/queries/clauses/tests/clause_fixture.h"
#include "sql/parser/queries/clauses/query_clauses.h"

namespace varilex::testing {
namespace {

// What follows the next word decides the reading: in `INTERVAL x FROM` the x is an alias of a
// column-like name, while in `INTERVAL x HOUR` the unit makes x the value. A number before a unit
// is stored as a string, but inside `1 + 2` the numbers stay numbers.
TEST(IntervalLiterals, ValuesUnitsAndNames) {
  const ShapeCase cases[] = {
    // INTERVAL as a name: nothing after it that a value could start with.
    {"SELECT interval FROM t", "", R"J({"identifier":{"name":"interval"}})J"},
    {"SELECT interval, x FROM t", "", R"J([{"identifier":{"name":"interval"}},{"column":{"name":{"name":"x"}}}])J"},
    {"SELECT INTERVAL x FROM t", "", R"J({"alias":{"this":{"identifier":{"name":"INTERVAL"}},"alias":{"name":"x"}}})J"},
    {"SELECT a FROM t WHERE interval = 1", "", R"J("where_clause":{"this":{"eq":{"left":{"identifier":{"name":"interval"}})J"},
    {"SELECT INTERVAL '1' DAY", "",
     R"J({"interval":{"this":{"literal":{"literal_type":"string","value":"1"}},"unit":{"type":"simple","unit":"Day"}}})J"},
    // A number with a unit becomes a string; the plural spelling is kept.
    {"SELECT INTERVAL 2 DAYS", "",
     R"J({"interval":{"this":{"literal":{"literal_type":"string","value":"2"}},"unit":{"type":"simple","unit":"Day","use_plural":true}}})J"},
    {"SELECT INTERVAL 1 + 2 day", "",
     R"J({"interval":{"this":{"add":{"left":{"literal":{"literal_type":"number","value":"1"}},"right":{"literal":{"literal_type":"number","value":"2"}}}},"unit":{"type":"simple","unit":"Day"}}})J"},
    {"SELECT INTERVAL x HOUR", "", R"J({"interval":{"this":{"column":{"name":{"name":"x"}}},"unit":{"type":"simple","unit":"Hour"}}})J"},
    {"SELECT INTERVAL '1' DAY TO SECOND", "",
     R"J("unit":{"type":"span","this":"Day","expression":"Second"})J"},
    {"SELECT INTERVAL '1' DAY TO now()", "",
     R"J("unit":{"type":"expr_span","this":{"var":{"this":"DAY"}},"expression":{"function":{"name":"now"}}})J"},
    // Nothing that can be a unit after TO: TO is left to the caller.
    {"SELECT INTERVAL '1' DAY TO, 1", "", R"J("unit":{"type":"simple","unit":"Day"}}},"alias":{"name":"TO"}})J"},
    // The generic dialect splits '3 hours'; other texts stay whole.
    {"SELECT INTERVAL '3 hours'", "",
     R"J({"interval":{"this":{"literal":{"literal_type":"string","value":"3"}},"unit":{"type":"simple","unit":"Hour","use_plural":true}}})J"},
    {"SELECT INTERVAL '-1.5 day'", "", R"J({"literal_type":"string","value":"-1.5"}},"unit":{"type":"simple","unit":"Day"}})J"},
    {"SELECT INTERVAL '3 hours ago'", "", R"J({"interval":{"this":{"literal":{"literal_type":"string","value":"3 hours ago"}}}})J"},
    {"SELECT INTERVAL '3 hours'", "postgres", R"J({"interval":{"this":{"literal":{"literal_type":"string","value":"3 hours"}}}})J"},
    // Sums of intervals; a sum with anything else is left to the caller.
    {"SELECT INTERVAL '1' DAY + '2' HOUR", "",
     R"J({"add":{"left":{"interval":{"this":{"literal":{"literal_type":"string","value":"1"}},"unit":{"type":"simple","unit":"Day"}}},"right":{"interval":{"this":{"literal":{"literal_type":"string","value":"2"}},"unit":{"type":"simple","unit":"Hour"}}}}})J"},
    {"SELECT INTERVAL '1' DAY + x", "",
     R"J({"add":{"left":{"interval":{"this":{"literal":{"literal_type":"string","value":"1"}},"unit":{"type":"simple","unit":"Day"}}},"right":{"column":{"name":{"name":"x"}}}}})J"},
    {"SELECT d + interval 30 days FROM t", "spark",
     R"J({"add":{"left":{"column":{"name":{"name":"d"}}},"right":{"interval":{"this":{"literal":{"literal_type":"string","value":"30"}},"unit":{"type":"simple","unit":"Day","use_plural":true}}}}})J"},
  };
  expect_shapes(cases);
}

// Tests the helpers on single tokens, where a wrong cursor move would show directly.
TEST(IntervalLiterals, UnitHelpers) {
  struct Case {
    const char* sql;
    bool is_unit;
    bool plural;
  };
  // The inputs cover a plural, a singular, an abbreviation in capitals, a word that is no unit,
  // and a unit written as a quoted string, which is accepted too.
  for (const Case& c : {Case{"days", true, true}, Case{"day", true, false}, Case{"QTRS", true, true},
                        Case{"fortnight", false, false}, Case{"'hour'", true, false}}) {
    Parser p = parser_for(c.sql);
    EXPECT_EQ(token_is_interval_unit(p), c.is_unit) << c.sql;
    auto unit = take_interval_unit(p);
    EXPECT_EQ(unit.has_value(), c.is_unit) << c.sql;
    // The cursor is compared after both calls: exactly one token is consumed for a unit and none
    // otherwise. This also shows that token_is_interval_unit only looks and does not advance.
    EXPECT_EQ(p.cursor, c.is_unit ? 1u : 0u) << c.sql;
    if (unit) {
      EXPECT_EQ(unit->plural, c.plural) << c.sql;
    }
  }
  // Only the first pair names its type; the compiler deduces the list's element type from it, and
  // the other braces convert to that type.
  for (const auto& [sql, ends] : {std::pair{")", true}, {",", true}, {"WHERE", true}, {"GROUP BY", true},
                                  {"day", false}, {"'1'", false}}) {
    Parser p = parser_for(sql);
    // A closing parenthesis, a comma or a clause keyword means no value follows. A word such as
    // `day` does not end it, since it could itself be the value.
    EXPECT_EQ(interval_value_ends(p), ends) << sql;
  }
  // The unit's name is written in capitals and in the singular.
  EXPECT_EQ(compact_json(interval_unit_var(ast::IntervalUnit::Millisecond)), R"({"var":{"this":"MILLISECOND"}})");
}

}  // namespace
}  // namespace varilex::testing
