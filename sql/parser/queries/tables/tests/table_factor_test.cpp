// The primary of a table factor: names, parameters, parenthesised factors,
// table functions, LATERAL, stage references and the reference frame.
#include "sql/parser/queries/tables/tests/table_cases.h"

namespace varilex::testing {
namespace {

// The last dotted part becomes the table name, the part before it the schema, and whatever is left
// the catalog, joined back with dots: a.b.c.d gives name d, schema c and catalog "a.b". When an
// argument list follows, the dotted text stays whole as the function's name, so sch.f(1) gives
// "sch.f" with no schema. Words that can open a clause (pivot, unpivot, only, and values or union
// in clickhouse) are plain table names when nothing that continues the clause follows them.
TEST(TableFactors, NamesAndParameters) {
  // Several rows come in pairs that differ by one space, because names with odd characters depend
  // on the tokens touching. In bigquery events_* is one name, while in "events_ *" the table is
  // events_, and the expected text runs on to "]}" to show that the FROM list ends there. In mysql
  // 1x is a name, marked quoted, but "1 x" fails at the number. For duckdb's "a: tbl" the alias
  // sits on the table node itself and counts as explicit although no AS is written; before a call,
  // an alias node wraps the function instead.
  const ShapeCase cases[] = {
    {"SELECT * FROM db.sch.t", "", R"J({"table":{"name":{"name":"t"},"schema":{"name":"sch"},"catalog":{"name":"db"}}})J"},
    {"SELECT * FROM a.b.c.d", "", R"J({"table":{"name":{"name":"d"},"schema":{"name":"c"},"catalog":{"name":"a.b"}}})J"},
    {"SELECT * FROM db..t", "", R"J({"table":{"name":{"name":"t"},"schema":{"name":""},"catalog":{"name":"db"}}})J"},
    {"SELECT * FROM t /* c */", "", R"J({"table":{"name":{"name":"t"},"trailing_comments":["/* c */"]}})J"},
    {"SELECT * FROM sch.t /* c */", "", R"J({"table":{"name":{"name":"t"},"schema":{"name":"sch"},"trailing_comments":["/* c */"]}})J"},
    {"SELECT * FROM \"S\".\"T\"", "", R"J({"table":{"name":{"name":"T","quoted":true},"schema":{"name":"S","quoted":true}}})J"},
    {"SELECT * FROM sch.f(1)", "", R"J({"function":{"name":"sch.f")J"},
    {"SELECT * FROM 'data.csv'", "", R"J({"table":{"name":{"name":"data.csv","quoted":true}}})J"},
    // A quoted name is a table even when it spells a niladic function.
    {"SELECT * FROM \"current_date\"", "", R"J({"table":{"name":{"name":"current_date","quoted":true}}})J"},
    {"SELECT * FROM pivot", "", R"J({"table":{"name":{"name":"pivot"}}})J"},
    {"SELECT * FROM unpivot", "", R"J({"table":{"name":{"name":"unpivot"}}})J"},
    {"SELECT * FROM only", "", R"J({"table":{"name":{"name":"only"}}})J"},
    {"SELECT * FROM events_*", "bigquery", R"J({"table":{"name":{"name":"events_*"}}})J"},
    {"SELECT * FROM events_ *", "bigquery", R"J({"table":{"name":{"name":"events_"}}}]})J"},
    {"SELECT * FROM ds.*", "bigquery", R"J({"table":{"name":{"name":"*"},"schema":{"name":"ds"}}})J"},
    {"SELECT * FROM p.ds.*", "bigquery", R"J({"table":{"name":{"name":"*"},"schema":{"name":"ds"},"catalog":{"name":"p"}}})J"},
    {"SELECT * FROM 123abc", "bigquery", R"J({"table":{"name":{"name":"123abc","quoted":true}}})J"},
    {"SELECT * FROM 1x", "mysql", R"J({"table":{"name":{"name":"1x","quoted":true}}})J"},
    {"SELECT * FROM 1 x", "mysql", "ERR Expected table name or subquery, got Number"},
    // The tokenizer reads "123." as one number: its dot still separates parts.
    {"SELECT * FROM my-project-123.ds.t", "bigquery",
     R"J({"table":{"name":{"name":"t"},"schema":{"name":"ds"},"catalog":{"name":"my-project-123"}}})J"},
    {"SELECT * FROM `my-project`.ds.t", "bigquery", R"J("catalog":{"name":"my-project","quoted":true})J"},
    {"SELECT * FROM a-b(1)", "bigquery", R"J({"function":{"name":"a-b","args":[{"literal")J"},
    {"SELECT * FROM ${tbl}", "postgres", R"J({"parameter":{"name":"tbl","style":"DollarBrace"}})J"},
    {"SELECT * FROM ${tbl:Identifier}", "postgres",
     R"J({"parameter":{"name":"tbl","style":"DollarBrace","expression":"Identifier"}})J"},
    {"SELECT * FROM ${1}", "postgres", "ERR Expected identifier after ${"},
    {"SELECT * FROM ${a:}", "postgres", "ERR Expected identifier after : in ${...}"},
    {"SELECT * FROM {tbl}", "postgres", R"J({"parameter":{"name":"tbl","style":"Brace"}})J"},
    {"SELECT * FROM values", "clickhouse", R"J({"table":{"name":{"name":"values"}}})J"},
    {"SELECT * FROM union", "clickhouse", R"J({"table":{"name":{"name":"union"}}})J"},
    {"SELECT * FROM a: tbl", "duckdb", R"J({"table":{"name":{"name":"tbl"},"alias":{"name":"a"},"alias_explicit_as":true}})J"},
    {"SELECT * FROM a: (SELECT 1)", "duckdb", R"J("alias":{"name":"a"}}})J"},
    {"SELECT * FROM a: f(1)", "duckdb", R"J({"alias":{"this":{"function":{"name":"f")J"},
    {"SELECT * FROM ,", "", "ERR Expected table name or subquery, got Comma"},
    {"SELECT * FROM", "", "ERR Expected table name or subquery, got Eof"},
  };
  // The EXPECT macros do not stop the loop, so one run reports each failing row, and the query
  // text in the message tells which one it was. Rows that start with "ERR " are compared whole, so
  // rewording a parser message breaks them. The others are searched for as plain text, so the
  // order of JSON keys and the lack of spaces count.
  expect_from_shapes(cases);
}

// What the parentheses hold decides the node: a query, set operation or VALUES list gives a
// subquery, while a table, a join or an already aliased subquery is wrapped in a paren. So (a) is
// a paren around table a, and ((SELECT 1) AS s) is a paren around a subquery. The paren is kept
// because it changes grouping: in ((a) JOIN b ...) the outer one holds the join and the inner one
// its left side.
TEST(TableFactors, ParenthesisedFactors) {
  // ORDER BY and LIMIT written after an inner query but before the outer ")" are recorded with
  // modifiers_inside, which tells ((SELECT 1) ORDER BY 1 LIMIT 5) apart from the same clauses
  // placed after the parentheses. In the clickhouse tuple row the first element was read as a
  // table factor, so it is a paren around table a, while b and c are columns; the comma after c
  // adds no fourth element. A comment between ")" and AS moves behind the alias as a trailing
  // comment.
  const ShapeCase cases[] = {
    {"SELECT * FROM (SELECT 1) /* c */ AS s", "",
     R"J("alias":{"name":"s"},"alias_explicit_as":true,"alias_keyword":"AS","trailing_comments":["/* c */"]}})J"},
    // A set operation after ")" is the enclosing query's, as every engine
    // reads it: (1 UNION 2) EXCEPT 1, not 1 UNION (2 EXCEPT 1).
    {"SELECT * FROM (SELECT 1) UNION (SELECT 2)", "",
     R"J({"union":{"left":{"select":{"expressions":[{"star":{}}],"from":{"expressions":[{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}}}}]}}},"right":{"subquery")J"},
    {"SELECT 1 UNION SELECT * FROM (SELECT 2) EXCEPT SELECT 1", "sqlite",
     R"J({"except":{"left":{"union":{"left":{"select")J"},
    // Inside a second pair of parentheses the operation is the one factor.
    {"SELECT * FROM ((SELECT 1) UNION (SELECT 2))", "",
     R"J({"subquery":{"this":{"union":{"left":{"subquery":{"this":{"select")J"},
    {"SELECT * FROM ((SELECT 1) /* c */ UNION (SELECT 2)) AS s", "",
     R"J("right":{"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}}}}}},"alias":{"name":"s"})J"},
    {"SELECT * FROM (VALUES (1), (2)) AS v(a)", "",
     R"J({"subquery":{"this":{"values":{"expressions":[{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]},{"expressions":[{"literal":{"literal_type":"number","value":"2"}}]}]}},"alias":{"name":"v"},"column_aliases":[{"name":"a"}])J"},
    {"SELECT * FROM (a)", "", R"J({"paren":{"this":{"table":{"name":{"name":"a"}}}}})J"},
    {"SELECT * FROM (a JOIN b ON a.x = b.x) AS j", "",
     R"J({"joined_table":{"left":{"table":{"name":{"name":"a"}}},"joins":[{"this":{"table":{"name":{"name":"b"}}})J"},
    {"SELECT * FROM ((SELECT 1) AS s)", "", R"J({"paren":{"this":{"subquery":{"this":{"select")J"},
    {"SELECT * FROM ((SELECT 1) ORDER BY 1 LIMIT 5)", "",
     R"J("order_by":{"expressions":[{"this":{"literal":{"literal_type":"number","value":"1"}}}]},"limit":{"this":{"literal":{"literal_type":"number","value":"5"}}},"modifiers_inside":true)J"},
    {"SELECT * FROM ((a) JOIN b ON a.x = b.x)", "", R"J({"paren":{"this":{"joined_table":{"left":{"paren":)J"},
    {"SELECT * FROM ((a), b, c,)", "clickhouse",
     R"J({"tuple":{"expressions":[{"paren":{"this":{"table":{"name":{"name":"a"}}}}},{"column":{"name":{"name":"b"}}},{"column":{"name":{"name":"c"}}}]}})J"},
    {"SELECT * FROM (FROM t) AS x", "duckdb", R"J({"subquery":{"this":{"select":{"expressions":[{"star":{}}],"from")J"},
    {"SELECT * FROM (SELECT 1", "", "ERR Expected RParen, got end of input ('') near [(SELECT 1]"},
  };
  // from_shape cuts the SELECT * prefix when the JSON starts with it. A statement that is itself a
  // set operation starts with "union" or "except" instead and keeps its full text, which is why
  // the expected text of the first UNION row spells out the outer select inside "left".
  expect_from_shapes(cases);
}

// WITH ORDINALITY is stored in different places. UNNEST has a with_ordinality flag for it, a
// generic call such as f(x) carries it as part of its name ("f WITH ORDINALITY"), and upper(x) is
// refused with an error rather than losing the clause. UNNEST also splits its arguments: the first
// goes to "this" and the rest to "expressions", so UNNEST(a, b) has a in one and b in the other,
// and an empty list is an error.
TEST(TableFactors, TableFunctionsAndUnnest) {
  // WITH OFFSET sets the same with_ordinality flag, so what separates the dialects is the name
  // after it. For "WITH OFFSET pos" bigquery fills offset_alias inside the unnest node, while
  // postgres wraps the node in an alias called pos. A call followed by dots, as in f(x).s.t, is no
  // function factor: it becomes table t in schema s, with the call kept in identifier_func.
  const ShapeCase cases[] = {
    {"SELECT * FROM f(x) WITH ORDINALITY", "", R"J({"function":{"name":"f WITH ORDINALITY","args":[{"column")J"},
    {"SELECT * FROM UNNEST(a, b) WITH ORDINALITY", "",
     R"J({"unnest":{"this":{"column":{"name":{"name":"a"}}},"expressions":[{"column":{"name":{"name":"b"}}}],"with_ordinality":true}})J"},
    {"SELECT * FROM unnest(a) AS u", "", R"J({"alias":{"this":{"unnest":{"this":{"column":{"name":{"name":"a"}}}}},"alias":{"name":"u"})J"},
    {"SELECT * FROM UNNEST(a) WITH OFFSET AS pos", "bigquery",
     R"J({"unnest":{"this":{"column":{"name":{"name":"a"}}},"with_ordinality":true,"offset_alias":{"name":"pos"}}})J"},
    {"SELECT * FROM UNNEST(a) WITH OFFSET pos", "bigquery", R"J("offset_alias":{"name":"pos"})J"},
    // A quoted offset name keeps its quotes, on every path that reads one.
    {"SELECT * FROM UNNEST(a) WITH OFFSET AS `Off`", "bigquery", R"J("offset_alias":{"name":"Off","quoted":true})J"},
    {"SELECT * FROM UNNEST(a) AS v WITH OFFSET AS `Off`", "bigquery",
     R"J("alias":{"name":"v"},"offset_alias":{"name":"Off","quoted":true})J"},
    {"SELECT * FROM LATERAL UNNEST(a) WITH OFFSET AS `Off`", "bigquery", R"J("offset_alias":{"name":"Off","quoted":true})J"},
    // Elsewhere the name after WITH OFFSET is the factor's alias.
    {"SELECT * FROM UNNEST(a) WITH OFFSET pos", "postgres",
     R"J({"alias":{"this":{"unnest":{"this":{"column":{"name":{"name":"a"}}},"with_ordinality":true}},"alias":{"name":"pos"}}})J"},
    {"SELECT * FROM UNNEST()", "", "ERR Expected expression in UNNEST"},
    {"SELECT * FROM view(SELECT 1)", "", R"J({"function":{"name":"view","args":[{"select":)J"},
    {"SELECT * FROM view(1)", "", R"J({"function":{"name":"view","args":[{"literal":)J"},
    {"SELECT * FROM db.fn(1)", "", R"J({"function":{"name":"db.fn","args":[{"literal":)J"},
    {"SELECT * FROM a.b.c()", "", R"J({"function":{"name":"a.b.c"}})J"},
    {"SELECT * FROM f(x).s.t", "",
     R"J({"table":{"name":{"name":"t"},"schema":{"name":"s"},"identifier_func":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}}}})J"},
    {"SELECT * FROM upper(x) WITH ORDINALITY", "", "ERR Unsupported syntax: WITH ORDINALITY after UPPER(...)"},
  };
  // How far an expected text runs decides what its row checks. The view(SELECT 1) row stops right
  // after "select":, so it shows that a bare query is accepted as an argument but not what that
  // query holds. The a.b.c() row runs to the closing braces, so an "args" key on an empty call
  // would fail it.
  expect_from_shapes(cases);
}

// LATERAL gives two kinds of node. Before a parenthesis the result is a subquery with a lateral
// flag, even for LATERAL (t), where a plain (t) would be a paren. Before a call it is a lateral
// node around the function, which holds its alias and column names as bare strings rather than
// name objects; the alias's quoting therefore needs a flag of its own, alias_quoted.
TEST(TableFactors, LateralFactors) {
  // For an ordinary call the ordinality belongs to the lateral node, as generate_series shows, and
  // the function keeps its plain name. UNNEST takes the clause itself, so the flag is on the inner
  // node; with bigquery's WITH OFFSET AS off both nodes are marked, and off stays the offset's
  // name and does not become the lateral alias. A call is required after LATERAL, so a bare f
  // fails where its "(" should be.
  const ShapeCase cases[] = {
    {"SELECT * FROM LATERAL (SELECT 1)", "", R"J({"subquery":{"this":{"select":{"expressions":[{"literal":{"literal_type":"number","value":"1"}}]}},"lateral":true}})J"},
    {"SELECT * FROM LATERAL (t)", "", R"J({"subquery":{"this":{"table":{"name":{"name":"t"}}},"lateral":true}})J"},
    {"SELECT * FROM LATERAL f(x) AS g(a, b)", "",
     R"J({"lateral":{"this":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}},"alias":"g","column_aliases":["a","b"]}})J"},
    // The column names' quoting is kept in the tree but is no part of the JSON form.
    {"SELECT * FROM LATERAL f(x) AS g(\"A\", b)", "", R"J("alias":"g","column_aliases":["A","b"]}})J"},
    {"SELECT * FROM LATERAL f(x) g", "", R"J("alias":"g"}})J"},
    {"SELECT * FROM LATERAL f(x) AS \"G\"", "", R"J("alias":"G","alias_quoted":true}})J"},
    {"SELECT * FROM LATERAL generate_series(1, 3) WITH ORDINALITY AS g(n, i)", "",
     R"J("alias":"g","ordinality":{"boolean":{"value":true}},"column_aliases":["n","i"]}})J"},
    {"SELECT * FROM LATERAL UNNEST(arr) WITH ORDINALITY AS u(v, n)", "",
     R"J({"lateral":{"this":{"unnest":{"this":{"column":{"name":{"name":"arr"}}},"with_ordinality":true}},"alias":"u")J"},
    {"SELECT * FROM LATERAL UNNEST(arr) WITH OFFSET AS off", "bigquery",
     R"J({"lateral":{"this":{"unnest":{"this":{"column":{"name":{"name":"arr"}}},"with_ordinality":true,"offset_alias":{"name":"off"}}},"ordinality":{"boolean":{"value":true}}}})J"},
    // A column definition list pairs the call, unaliased (no alias key
    // follows its call), with the alias that defines its columns, as it does
    // without LATERAL.
    {"SELECT * FROM LATERAL f(x) AS g(a INT, b TEXT)", "",
     R"J({"tuple":{"expressions":[{"lateral":{"this":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}}}},{"table_alias":{"this":{"identifier":{"name":"g"}},"columns":[{"column_def":{"name":{"name":"a"},"data_type":{"data_type":"int"}}},{"column_def":{"name":{"name":"b"},"data_type":{"data_type":"text"}}}]}}]}})J"},
    {"SELECT * FROM LATERAL f(x) g(a INT)", "",
     R"J({"lateral":{"this":{"function":{"name":"f","args":[{"column":{"name":{"name":"x"}}}]}}}},{"table_alias":{"this":{"identifier":{"name":"g"}},"columns":[{"column_def":{"name":{"name":"a"},"data_type":{"data_type":"int"}}}]}})J"},
    {"SELECT * FROM LATERAL f(x) WITH t", "", "ERR Invalid expression / Unexpected token"},
    {"SELECT * FROM LATERAL f", "", "ERR Expected LParen, got end of input ('') near [FROM LATERAL f]"},
    {"SELECT * FROM LATERAL UNNEST()", "", "ERR Expected expression in UNNEST"},
  };
  // The row for g(a INT) leaves out the opening tuple text, yet the comma between the lateral node
  // and table_alias still shows that the two are neighbours in one list. Together with the row
  // before it, this pins that leaving out AS does not change how a definition list is read.
  expect_from_shapes(cases);
}

// A stage splits at its first slash: the name keeps the leading @ and any dots, and the path keeps
// its slash, so @db.sch.s/a/b.csv gives "@db.sch.s" and "/a/b.csv". A snowflake string that begins
// with @ is split the same way and marked quoted, so that it can be told from the bare form.
TEST(TableFactors, StageReferences) {
  // The options may come in either order and in either letter case, but the tree lists file_format
  // before pattern. The format is kept as an expression, so both 'csv' (a literal) and f (a
  // column) are accepted, unlike the pattern. A word that is not a known option, such as FORMAT,
  // ends the list, and the error then asks for the closing parenthesis. A name after the stage is
  // an ordinary alias wrapped around it.
  const ShapeCase cases[] = {
    {"SELECT * FROM @s", "snowflake", R"J({"stage_reference":{"name":"@s"}})J"},
    {"SELECT * FROM @db.sch.s/a/b.csv", "snowflake", R"J({"stage_reference":{"name":"@db.sch.s","path":"/a/b.csv"}})J"},
    {"SELECT * FROM @~/staged", "snowflake", R"J({"stage_reference":{"name":"@~","path":"/staged"}})J"},
    {"SELECT * FROM @%t", "snowflake", R"J({"stage_reference":{"name":"@%t"}})J"},
    {"SELECT * FROM @s/path/to/file", "snowflake", R"J({"stage_reference":{"name":"@s","path":"/path/to/file"}})J"},
    {"SELECT * FROM '@s/dir/f.csv'", "snowflake", R"J({"stage_reference":{"name":"@s","path":"/dir/f.csv","quoted":true}})J"},
    {"SELECT * FROM '@s'", "snowflake", R"J({"stage_reference":{"name":"@s","quoted":true}})J"},
    {"SELECT * FROM @s (FILE_FORMAT => 'csv', PATTERN => '.*')", "snowflake",
     R"J({"stage_reference":{"name":"@s","file_format":{"literal":{"literal_type":"string","value":"csv"}},"pattern":".*"}})J"},
    {"SELECT * FROM @s (pattern => 'x', file_format => f)", "snowflake",
     R"J({"stage_reference":{"name":"@s","file_format":{"column":{"name":{"name":"f"}}},"pattern":"x"}})J"},
    {"SELECT * FROM @s ()", "snowflake", R"J({"stage_reference":{"name":"@s"}})J"},
    {"SELECT * FROM @s t", "snowflake", R"J({"alias":{"this":{"stage_reference":{"name":"@s"}},"alias":{"name":"t"}}})J"},
    {"SELECT * FROM @s (FORMAT => 'csv')", "snowflake", "ERR Expected RParen, got Format ('FORMAT') near [FROM @s (FORMAT => 'csv')]"},
    // The pattern is kept as text: only a string has one.
    {"SELECT * FROM @s (PATTERN => x)", "snowflake", "ERR Unsupported syntax: PATTERN of a stage reference that is not a string"},
  };
  // The row with empty parentheses expects the closing braces right after the name, so an option
  // key written with no value would fail it. The same ending in the rows without a path shows that
  // no path key is written for them.
  expect_from_shapes(cases);
}

// Both constructs read clauses in a row whose keywords can be mistaken for one another. In "NULL
// ON ERROR ERROR ON EMPTY" the first ERROR ends one clause and the second starts the next, so the
// word after ON has to be seen before a clause is filed. In SEMANTIC_VIEW a METRICS or DIMENSIONS
// list ends at the next clause keyword, and a comma just before that keyword is allowed.
TEST(TableFactors, JsonTableAndSemanticView) {
  // In JSON_TABLE the path may be missing, and then no path key is written. A NESTED column has no
  // name, just a path and a schema of its own, and column types are kept as written ("INT")
  // instead of being turned into a data_type. In SEMANTIC_VIEW even a single item is held in a
  // tuple, a repeated METRICS replaces the earlier list, an alias needs AS (so "a b" fails), and
  // WHERE has to come last.
  const ShapeCase cases[] = {
    {"SELECT * FROM JSON_TABLE(doc, '$.a[*]' COLUMNS (x INT PATH '$.x', n FOR ORDINALITY, NESTED PATH '$.b' COLUMNS (y TEXT)))", "mysql",
     R"J({"j_s_o_n_table":{"this":{"column":{"name":{"name":"doc"}}},"schema":{"j_s_o_n_schema":{"expressions":[{"j_s_o_n_column_def":{"this":{"identifier":{"name":"x"}},"kind":"INT","path":{"literal":{"literal_type":"string","value":"$.x"}}}},{"j_s_o_n_column_def":{"this":{"identifier":{"name":"n"}},"ordinality":{"boolean":{"value":true}}}},{"j_s_o_n_column_def":{"path":{"literal":{"literal_type":"string","value":"$.b"}},"nested_schema":{"j_s_o_n_schema":{"expressions":[{"j_s_o_n_column_def":{"this":{"identifier":{"name":"y"}},"kind":"TEXT"}}]}}}}]}},"path":{"literal":{"literal_type":"string","value":"$.a[*]"}}}})J"},
    {"SELECT * FROM JSON_TABLE(doc FORMAT JSON, '$' NULL ON ERROR ERROR ON EMPTY COLUMNS (a INT))", "oracle",
     R"J("error_handling":{"var":{"this":"NULL ON ERROR"}},"empty_handling":{"var":{"this":"ERROR ON EMPTY"}})J"},
    {"SELECT * FROM JSON_TABLE(doc FORMAT JSON, '$' COLUMNS (a INT))", "oracle", R"J({"j_s_o_n_table":{"this":{"j_s_o_n_format":{"this":{"column")J"},
    // ERROR of the empty clause is not taken as the error handling.
    {"SELECT * FROM JSON_TABLE(doc, '$' ERROR ON EMPTY COLUMNS (a INT))", "mysql",
     R"J("path":{"literal":{"literal_type":"string","value":"$"}},"empty_handling":{"var":{"this":"ERROR ON EMPTY"}}}})J"},
    {"SELECT * FROM JSON_TABLE(doc, COLUMNS (a INT))", "mysql",
     R"J({"j_s_o_n_table":{"this":{"column":{"name":{"name":"doc"}}},"schema":{"j_s_o_n_schema":{"expressions":[{"j_s_o_n_column_def":{"this":{"identifier":{"name":"a"}},"kind":"INT"}}]}}}})J"},
    {"SELECT * FROM JSON_TABLE(doc, COLUMNS (a INT DEFAULT '1' ON EMPTY))", "mysql",
     "ERR Unsupported syntax: JSON_TABLE column option"},
    {"SELECT * FROM SEMANTIC_VIEW(v)", "snowflake", R"J({"semantic_view":{"this":{"column":{"name":{"name":"v"}}}}})J"},
    {"SELECT * FROM SEMANTIC_VIEW(v DIMENSIONS r.region METRICS r.total AS t)", "snowflake",
     R"J("metrics":{"tuple":{"expressions":[{"alias":{"this":{"column":{"name":{"name":"total"},"table":{"name":"r"}}},"alias":{"name":"t"}}}]}},"dimensions":{"tuple":{"expressions":[{"column":{"name":{"name":"region"},"table":{"name":"r"}}}]}})J"},
    {"SELECT * FROM SEMANTIC_VIEW(v METRICS a METRICS b)", "snowflake",
     R"J("metrics":{"tuple":{"expressions":[{"column":{"name":{"name":"b"}}}]}}}})J"},
    {"SELECT * FROM SEMANTIC_VIEW(v METRICS a, b, DIMENSIONS c WHERE x > 1)", "snowflake",
     R"J("metrics":{"tuple":{"expressions":[{"column":{"name":{"name":"a"}}},{"column":{"name":{"name":"b"}}}]}},"dimensions":{"tuple":{"expressions":[{"column":{"name":{"name":"c"}}}]}},"where_":{"gt")J"},
    {"SELECT * FROM SEMANTIC_VIEW(v METRICS a b)", "snowflake", "ERR Expected RParen, got Var ('b') near [v METRICS a b)]"},
    {"SELECT * FROM SEMANTIC_VIEW(v METRICS )", "snowflake", "ERR Expected expression in SEMANTIC_VIEW clause"},
    {"SELECT * FROM SEMANTIC_VIEW(v WHERE x > 1 METRICS m)", "snowflake",
     "ERR Expected RParen, got Var ('METRICS') near [x > 1 METRICS m)]"},
  };
  // The SEMANTIC_VIEW trees list metrics before dimensions whatever the order in the query: the
  // row that writes DIMENSIONS first still expects "metrics" first. Expected texts for new rows
  // must follow the tree's order, not the query's.
  expect_from_shapes(cases);
}

// ONLY is a flag on the table itself, so in ONLY (t) it sits inside the paren, and a source
// without a table to carry it, such as a subquery or ROWS FROM, is an error. In ROWS FROM a call
// with its own AS becomes a tuple of the call and a table_alias, while a call without one stays a
// bare function; the alias after the closing parenthesis belongs to the whole rows_from node.
TEST(TableFactors, ReferenceFrame) {
  // Column lists show their kind in the tree: t(a, b) holds identifiers, t(a INT) holds column_def
  // nodes. An untyped list may also name the ordinality column, as n does in t(a, b, n) after two
  // calls. An empty list, as in a(), leaves no columns key. The operand of a leading UNPIVOT is
  // read as an expression, so t appears there as a column and not as a table.
  const ShapeCase cases[] = {
    {"SELECT * FROM ONLY t", "", R"J({"table":{"name":{"name":"t"},"only":true}})J"},
    {"SELECT * FROM ONLY (t)", "postgres", R"J({"paren":{"this":{"table":{"name":{"name":"t"},"only":true}}}})J"},
    {"SELECT * FROM ONLY (SELECT 1)", "", "ERR Unsupported syntax: ONLY before a source that is not a table"},
    {"SELECT * FROM ROWS FROM (f(1, 2) AS a(x INT, y TEXT), g())", "",
     R"J({"rows_from":{"expressions":[{"tuple":{"expressions":[{"function":{"name":"f","args":[{"literal":{"literal_type":"number","value":"1"}},{"literal":{"literal_type":"number","value":"2"}}]}},{"table_alias":{"this":{"identifier":{"name":"a"}},"columns":[{"column_def":{"name":{"name":"x"},"data_type":{"data_type":"int"}}},{"column_def":{"name":{"name":"y"},"data_type":{"data_type":"text"}}}]}}]}},{"function":{"name":"g"}}]}})J"},
    {"SELECT * FROM ROWS FROM (f()) WITH ORDINALITY AS t", "",
     R"J({"rows_from":{"expressions":[{"function":{"name":"f"}}],"ordinality":true,"alias":{"table_alias":{"this":{"identifier":{"name":"t"}}}}}})J"},
    {"SELECT * FROM ROWS FROM (f() AS a(), g() AS b(x INT,))", "", R"J({"table_alias":{"this":{"identifier":{"name":"a"}}}})J"},
    // The alias's list names the columns, untyped; a call's AS may list its
    // typed columns without a name.
    {"SELECT * FROM ROWS FROM (f()) AS t(a, b)", "",
     R"J({"rows_from":{"expressions":[{"function":{"name":"f"}}],"alias":{"table_alias":{"this":{"identifier":{"name":"t"}},"columns":[{"identifier":{"name":"a"}},{"identifier":{"name":"b"}}]}}}})J"},
    {"SELECT * FROM ROWS FROM (f() AS (x INT)) WITH ORDINALITY t(a, n)", "",
     R"J({"rows_from":{"expressions":[{"tuple":{"expressions":[{"function":{"name":"f"}},{"table_alias":{"columns":[{"column_def":{"name":{"name":"x"},"data_type":{"data_type":"int"}}}]}}]}}],"ordinality":true,"alias":{"table_alias":{"this":{"identifier":{"name":"t"}},"columns":[{"identifier":{"name":"a"}},{"identifier":{"name":"n"}}]}}}})J"},
    // With one call the alias may define the record's columns, typed.
    {"SELECT * FROM ROWS FROM (f()) AS t(a INT)", "",
     R"J({"rows_from":{"expressions":[{"function":{"name":"f"}}],"alias":{"table_alias":{"this":{"identifier":{"name":"t"}},"columns":[{"column_def":{"name":{"name":"a"},"data_type":{"data_type":"int"}}}]}}}})J"},
    // Not with several calls or WITH ORDINALITY: each call's AS types its
    // own record there.
    {"SELECT * FROM ROWS FROM (f(), g()) AS t(a INT)", "",
     "ERR A column definition list after ROWS FROM with several calls belongs to each call"},
    {"SELECT * FROM ROWS FROM (f()) WITH ORDINALITY AS t(a INT, n BIGINT)", "",
     "ERR A column definition list after WITH ORDINALITY belongs to the call"},
    {"SELECT * FROM ROWS FROM (f(), g()) WITH ORDINALITY t(a, b, n)", "",
     R"J({"rows_from":{"expressions":[{"function":{"name":"f"}},{"function":{"name":"g"}}],"ordinality":true,"alias":{"table_alias":{"this":{"identifier":{"name":"t"}},"columns":[{"identifier":{"name":"a"}},{"identifier":{"name":"b"}},{"identifier":{"name":"n"}}]}}}})J"},
    {"SELECT * FROM ROWS FROM ()", "", "ERR Expected identifier, got RParen"},
    {"SELECT * FROM ONLY ROWS FROM (f())", "", "ERR Unsupported syntax: ONLY before ROWS FROM"},
    // "AS u AT v" names the result with one alias text, "u AT v".
    {"SELECT * FROM UNPIVOT t AS u AT v", "",
     R"J({"pivot":{"this":{"column":{"name":{"name":"t"}}},"unpivot":true,"alias":{"name":"u AT v"}}})J"},
    {"SELECT * FROM UNPIVOT t", "", R"J({"pivot":{"this":{"column":{"name":{"name":"t"}}},"unpivot":true}})J"},
  };
  // The row with a() and b(x INT,) spells out just a's node, but it also needs the rest to parse:
  // a failure at the trailing comma would give an error text in which that piece cannot be found.
  expect_from_shapes(cases);
}

}  // namespace
}  // namespace varilex::testing
