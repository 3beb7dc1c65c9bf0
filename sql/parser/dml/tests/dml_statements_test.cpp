// INSERT and MERGE read from the statement entry: each case is the SQL, its
// dialect and the tree it must give (compact, without spans) or the error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

// The text in rest is pasted inside the insert object right after the table, so it must be empty
// or begin with a comma: passing ,"ignore":true yields table first, then ignore. The target is one
// unquoted name; cases with a schema or a quoted name therefore spell out the whole tree.
std::string insert_into(const char* t, const std::string& rest) {
  return R"({"insert":{"table":{"name":)" + name(t) + "}" + rest + "}}";
}

// Different spellings share one tree shape. SET a = 1, b = DEFAULT is turned into columns [a, b]
// and a single row [1, DEFAULT], just as a VALUES insert would give. A partition key without a
// value, such as q, is paired with null. INSERT OVERWRITE DIRECTORY has no table, so the name
// stays empty and the target goes into directory, where the doubled quote in '/o''k' becomes one.
TEST(InsertStatement, TargetsColumnsAndSources) {
  run({
      {"INSERT INTO t (a, b) VALUES (1, 'x'), (2, 'y')", "",
       insert_into("t", R"(,"columns":)" + list({name("a"), name("b")}) + R"(,"values":)" +
                            list({list({num("1"), str("x")}), list({num("2"), str("y")})}))},
      {"INSERT INTO t SELECT 1", "", insert_into("t", R"(,"query":)" + select1())},
      {"INSERT INTO s.t VALUES (1)", "",
       R"({"insert":{"table":{"name":)" + name("t") + R"(,"schema":)" + name("s") + R"(},"values":[[)" + num("1") +
           "]]}}"},
      // a quoted target keeps its quotes as a flag
      {"INSERT INTO \"T\" DEFAULT VALUES", "postgres",
       R"({"insert":{"table":{"name":)" + qname("T") + R"(},"default_values":true}})"},
      {"INSERT OVERWRITE TABLE t SELECT 1", "spark", insert_into("t", R"(,"query":)" + select1() + R"(,"overwrite":true)")},
      {"INSERT IGNORE INTO t VALUES (1)", "mysql", insert_into("t", R"(,"values":[[)" + num("1") + R"(]],"ignore":true)")},
      {"INSERT OR REPLACE INTO t VALUES (1)", "sqlite",
       insert_into("t", R"(,"values":[[)" + num("1") + R"(]],"conflict_action":"REPLACE")")},
      {"INSERT INTO t SET a = 1, b = DEFAULT", "mysql",
       insert_into("t", R"(,"columns":)" + list({name("a"), name("b")}) + R"(,"values":[[)" + num("1") + "," +
                            command("DEFAULT") + "]]")},
      {"INSERT INTO t PARTITION (p = 1, q) SELECT 1", "hive",
       insert_into("t", R"(,"query":)" + select1() + R"(,"partition":[[)" + name("p") + "," + num("1") + "],[" +
                            name("q") + ",null]]")},
      {"INSERT INTO t BY NAME SELECT 1", "duckdb", insert_into("t", R"(,"query":)" + select1() + R"(,"by_name":true)")},
      {"INSERT OVERWRITE LOCAL DIRECTORY '/o''k' ROW FORMAT DELIMITED FIELDS TERMINATED BY ',' STORED AS orc SELECT 1", "hive",
       R"({"insert":{"table":{"name":{"name":""}},"query":)" + select1() +
           R"(,"overwrite":true,"directory":{"local":true,"path":"/o'k","row_format":{"delimited":true,"fields_terminated_by":","},"stored_as":"orc"}}})"},
      {"INSERT INTO t VALUES (1) RETURNING a", "postgres",
       insert_into("t", R"(,"values":[[)" + num("1") + R"(]],"returning":[)" + col("a") + "]")},
  });
}

// REPLACE [INTO] is an insert that replaces rows with the same key.
TEST(ReplaceStatement, TargetsColumnsAndSources) {
  // This flag is what tells these trees from those of a plain INSERT. It comes after columns,
  // values and query in the compact tree, so each case appends it last.
  const std::string replace = R"(,"is_replace":true)";
  // Shared by the plain list and the one with a trailing comma: after the comma in (a, b,) the
  // reader meets the closing parenthesis and stops, leaving the same two columns.
  const std::string ab = R"(,"columns":)" + list({name("a"), name("b")});
  // An empty list () leaves no columns field, as if the list were not written. REPLACE INTO t
  // alone ends before any source is read, so its tree has neither values nor query, just the table
  // and the flag.
  run({
      {"REPLACE INTO t (a, b) VALUES (1, 2), (3, 4)", "mysql",
       insert_into("t", ab + R"(,"values":)" + list({list({num("1"), num("2")}), list({num("3"), num("4")})}) + replace)},
      {"REPLACE t VALUES (1)", "mysql", insert_into("t", R"(,"values":[[)" + num("1") + "]]" + replace)},
      {"REPLACE INTO s.t SELECT 1", "sqlite",
       R"({"insert":{"table":{"name":)" + name("t") + R"(,"schema":)" + name("s") + R"(},"query":)" + select1() +
           replace + "}}"},
      // a quoted one-part target keeps its quotes as a flag
      {"REPLACE INTO \"T\" VALUES (1)", "sqlite",
       R"({"insert":{"table":{"name":)" + qname("T") + R"(},"values":[[)" + num("1") + "]]" + replace + "}}"},
      {"REPLACE INTO t (a, b,) VALUES (1, 2)", "mysql",
       insert_into("t", ab + R"(,"values":)" + list({list({num("1"), num("2")})}) + replace)},
      {"REPLACE INTO t () SELECT 1", "mysql", insert_into("t", R"(,"query":)" + select1() + replace)},
      {"REPLACE INTO t", "mysql", insert_into("t", replace)},
  });
}

// Two outcomes are pinned here: input that is refused with a message, and input that is accepted
// but kept as a command holding the original text. The command cases matter because a partial
// insert tree would drop part of the statement, such as the data after FORMAT CSV.
TEST(InsertStatement, ErrorsAndFormsKeptAsWritten) {
  run({
      {"INSERT t VALUES (1)", "", "ERR Expected Into, got Var ('t') near [INSERT t VALUES (1]"},
      {"INSERT OR SKIP INTO t VALUES (1)", "sqlite",
       "ERR Expected ABORT, FAIL, IGNORE, REPLACE, or ROLLBACK after INSERT OR"},
      {"INSERT INTO t VALUES (1) ON NOTHING", "postgres", "ERR Expected CONFLICT or DUPLICATE after ON"},
      // ClickHouse sends the rows apart from the statement: with no rows, or
      // with data after FORMAT name, the statement is kept as written.
      {"INSERT INTO t VALUES", "clickhouse", command("INSERT INTO t VALUES")},
      {"INSERT INTO t FORMAT CSV 1,'a''b'", "clickhouse", command("INSERT INTO t FORMAT CSV 1,'a''b'")},
      {"INSERT INTO t (*) VALUES (1)", "clickhouse", command("INSERT INTO t (*) VALUES (1)")},
      // REPLACE USING replaces rows: the node cannot hold it, the text can.
      {"INSERT INTO t REPLACE USING (a) SELECT 1", "databricks", command("INSERT INTO t REPLACE USING (a) SELECT 1")},
  });
}

// Covers ON CONFLICT and ON DUPLICATE KEY, which share the on_conflict node but fill different
// fields: the first uses action, the second sets duplicate and puts its assignments in
// expressions.
TEST(InsertStatement, ConflictClauses) {
  const std::string values = R"(,"values":[[)" + num("1") + "]]";
  // The name on_conflict appears twice because the outer one is the insert's field and the inner
  // one the node's tag. Since fields opens its object, it must start without a comma, unlike the
  // text given to insert_into.
  auto conflict = [&](const std::string& fields) { return insert_into("t", values + R"(,"on_conflict":{"on_conflict":{)" + fields + "}}"); };
  // A key with a direction and one without both become ordered nodes; desc is written just for the
  // descending one, so a in (a, b DESC) has no desc field.
  const std::string desc_b = R"({"ordered":{"this":)" + col("b") + R"(,"desc":true}})";
  // The position of WHERE decides its field: a > 0 before DO is the index_predicate, while t.e
  // after the SET list is where_. In the assignments, the bare target c is an identifier and t.d a
  // qualified column. Empty parentheses give an empty conflict_keys tuple, which differs from
  // leaving the keys out.
  run({
      {"INSERT INTO t VALUES (1) ON CONFLICT do nothing", "postgres", conflict(R"("action":)" + ident("NOTHING"))},
      {"INSERT INTO t VALUES (1) ON CONFLICT ON CONSTRAINT pk DO NOTHING", "postgres",
       conflict(R"("action":)" + ident("NOTHING") + R"(,"constraint":)" + ident("pk"))},
      {"INSERT INTO t VALUES (1) ON CONFLICT (a, b DESC) WHERE a > 0 DO UPDATE SET c = 2, t.d = 1 WHERE t.e", "postgres",
       conflict(R"("action":)" + tuple({eq(ident("c"), num("2")), eq(qcol("t", "d"), num("1"))}) + R"(,"conflict_keys":)" +
                tuple({R"({"ordered":{"this":)" + col("a") + "}}", desc_b}) + R"(,"index_predicate":)" + gt(col("a"), num("0")) +
                R"(,"where_":)" + qcol("t", "e"))},
      {"INSERT INTO t VALUES (1) ON CONFLICT () DO NOTHING", "postgres",
       conflict(R"("action":)" + ident("NOTHING") + R"(,"conflict_keys":{"tuple":{}})")},
      {"INSERT INTO t VALUES (1) ON CONFLICT (a) UPDATE SET b = 1", "postgres", "ERR Expected DO after ON CONFLICT"},
      {"INSERT INTO t VALUES (1) ON CONFLICT DO SKIP", "postgres", "ERR Expected NOTHING or UPDATE after DO"},
      {"INSERT INTO t VALUES (1) ON DUPLICATE KEY UPDATE a = 2, t.b = b + 1", "mysql",
       conflict(R"("duplicate":)" + boolean(true) + R"(,"expressions":)" +
                list({eq(ident("a"), num("2")), eq(qcol("t", "b"), R"({"add":{"left":)" + col("b") + R"(,"right":)" + num("1") + "}}")}))},
  });
}

// Target t, source s and the condition t.k = s.k are fixed, so this fits just the statements that
// start with the head used in the test below. The argument is a complete JSON list, brackets
// included.
std::string merge_of(const std::string& whens) {
  return R"({"merge":{"this":)" + table("t") + R"(,"using":)" + table("s") + R"(,"on":)" + eq(qcol("t", "k"), qcol("s", "k")) +
         R"(,"whens":{"whens":{"expressions":)" + whens + "}}}}";
}
// Optional fields go in rest, between matched and then, and must begin with a comma; here that is
// condition or source. An empty rest means that the clause has neither.
std::string when(bool matched, const std::string& rest, const std::string& then) {
  return R"({"when":{"matched":)" + boolean(matched) + rest + R"(,"then":)" + then + "}}";
}

// The source field has three states: true for BY SOURCE, false for BY TARGET, and absent when
// neither is written. A one-word action is a plain var, while one with operands is a tuple led by
// its keyword, so DELETE WHERE t.x > 0 becomes (DELETE, where). DO NOTHING is a single var,
// upper-cased whatever the input's case.
TEST(MergeStatement, WhenClausesAndTheirActions) {
  // The trailing space matters, because each WHEN clause is appended directly to this text.
  const std::string head = "MERGE INTO t USING s ON t.k = s.k ";
  // The c_str() pointers refer to temporary strings that live until this whole call ends. Moving
  // the cases into a named array of pointers first would leave them dangling.
  run({
      {(head + "WHEN MATCHED THEN DELETE").c_str(), "", merge_of(list({when(true, "", var("DELETE"))}))},
      {(head + "WHEN MATCHED AND s.d = 1 THEN DELETE WHERE t.x > 0").c_str(), "",
       merge_of(list({when(true, R"(,"condition":)" + eq(qcol("s", "d"), num("1")),
                           tuple({var("DELETE"), where(gt(qcol("t", "x"), num("0")))}))}))},
      {(head + "WHEN NOT MATCHED BY SOURCE THEN DELETE").c_str(), "",
       merge_of(list({when(false, R"(,"source":)" + boolean(true), var("DELETE"))}))},
      // MATCHED may be left out
      {(head + "WHEN NOT BY TARGET THEN INSERT ROW").c_str(), "",
       merge_of(list({when(false, R"(,"source":)" + boolean(false), tuple({var("INSERT"), var("ROW")}))}))},
      {(head + "WHEN NOT MATCHED THEN INSERT (a, t.b) VALUES (1, DEFAULT)").c_str(), "",
       merge_of(list({when(false, "",
                           tuple({var("INSERT"), tuple({ident("a"), qcol("t", "b")}), tuple({num("1"), var("DEFAULT")})}))}))},
      {(head + "WHEN MATCHED THEN UPDATE SET a = s.a, t.b = 2 WHEN NOT MATCHED THEN INSERT *").c_str(), "",
       merge_of(list({when(true, "", tuple({var("UPDATE"), tuple({eq(ident("a"), qcol("s", "a")), eq(qcol("t", "b"), num("2"))})})),
                      when(false, "", tuple({var("INSERT"), R"({"star":{}})"}))}))},
      {(head + "WHEN MATCHED THEN do Nothing").c_str(), "", merge_of(list({when(true, "", var("DO NOTHING"))}))},
      {(head + "WHEN MATCHED THEN DO SKIP").c_str(), "", "ERR Expected NOTHING after DO"},
      {(head + "WHEN MATCHED DELETE").c_str(), "", "ERR Expected THEN in WHEN clause"},
      {(head + "WHEN MATCHED THEN SELECT").c_str(), "", "ERR Expected INSERT, UPDATE, DELETE, or action keyword"},
      {(head + "WHEN MATCHED THEN INSERT (t.) VALUES (1)").c_str(), "", "ERR Expected column name after dot in MERGE INSERT"},
      {"MERGE INTO t s ON a WHEN MATCHED THEN DELETE", "", "ERR Expected USING in MERGE statement"},
  });
}

// An alias is stored in two ways: a table is wrapped in an alias node, whereas a subquery carries
// the alias as its own field. A USING (k) after the ON condition is kept apart from the source, as
// the tuple using_cond.
TEST(MergeStatement, SourcesAndAliases) {
  // The text closes its list and both whens objects but not the merge, so each case adds the last
  // two braces. It is separate from merge_of because target, source and condition vary here.
  const std::string then = R"(,"whens":{"whens":{"expressions":[)" + when(true, "", var("DELETE")) + "]}}";
  run({
      {"MERGE t AS x USING (SELECT 1) AS y ON a WHEN MATCHED THEN DELETE", "tsql",
       R"({"merge":{"this":{"alias":{"this":)" + table("t") + R"(,"alias":)" + name("x") +
           R"(}},"using":{"subquery":{"this":)" + select1() + R"(,"alias":)" + name("y") + R"(}},"on":)" + col("a") + then +
           "}}"},
      {"MERGE INTO t USING s ON a USING (k) WHEN MATCHED THEN DELETE", "",
       R"({"merge":{"this":)" + table("t") + R"(,"using":)" + table("s") + R"(,"on":)" + col("a") + R"(,"using_cond":)" +
           tuple({ident("k")}) + then + "}}"},
  });
}

// The flags local and overwrite appear just when written, and partition keys are stored as name
// and value pairs. Paths and format names must be string literals: a backquoted `a` or a bare x is
// refused. An empty PARTITION () is an error too, unlike the empty column list that REPLACE
// accepts.
TEST(LoadDataStatement, PathsTablesAndClauses) {
  run({
      {"load data local inpath '/tmp/x' into table t", "hive",
       R"({"load_data":{"local":true,"inpath":"/tmp/x","table":)" + table("t") + "}}"},
      {"LOAD DATA INPATH '/a' OVERWRITE INTO TABLE db.t PARTITION (ds = '2024-01-01', hr = 1) INPUTFORMAT 'in' SERDE 's'", "hive",
       R"({"load_data":{"inpath":"/a","overwrite":true,"table":{"table":{"name":)" + name("t") + R"(,"schema":)" + name("db") +
           R"(}},"partition":[[)" + name("ds") + "," + str("2024-01-01") + "],[" + name("hr") + "," + num("1") +
           R"(]],"input_format":"in","serde":"s"}})"},
      {"LOAD FILES INPATH '/a' INTO TABLE t", "hive", "ERR Expected DATA after LOAD"},
      {"LOAD DATA INPATH `a` INTO TABLE t", "hive", "ERR Expected string literal after INPATH"},
      {"LOAD DATA INPATH '/a' INTO TABLE t INPUTFORMAT x", "hive", "ERR Expected string literal after INPUTFORMAT"},
      {"LOAD DATA INPATH '/a' INTO TABLE t PARTITION ()", "hive", "ERR Expected identifier, got RParen"},
  });
}

}  // namespace
}  // namespace varilex::testing
