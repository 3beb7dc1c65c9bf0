// KILL, DEALLOCATE, GET and CACHE TABLE from the statement entry.
#include <gtest/gtest.h>

#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

TEST(SmallStatements, KillAndDeallocate) {
  run({
      {"KILL 42", "mysql", R"({"kill":{"this":)" + num("42") + "}}"},
      {"kill query 42", "mysql", R"({"kill":{"this":)" + num("42") + R"(,"kind":"QUERY"}})"},
      {"KILL CONNECTION 7", "mysql", R"({"kill":{"this":)" + num("7") + R"(,"kind":"CONNECTION"}})"},
      // QUERY is taken as the kind; the missing operand fails in the primary
      // reader, which names the last token at the end of the input
      {"KILL QUERY", "mysql", "ERR Unexpected token: Var"},
      {"KILL QUERY 1", "clickhouse", command("KILL QUERY 1")},
      // PREPARE arrives as a keyword token here, so the word keeps its case
      {"deallocate prepare stmt1", "mysql", command("DEALLOCATE prepare stmt1")},
      {"DEALLOCATE ALL", "postgres", command("DEALLOCATE ALL")},
      {"DEALLOCATE", "postgres", command("DEALLOCATE")},
  });
}

TEST(SmallStatements, GetKeepsItsQuotes) {
  run({
      {"get @stage/data.csv 'file:///tmp/o''ut/'", "snowflake", command("GET @stage/data.csv 'file:///tmp/o''ut/'")},
      {"GET", "snowflake", command("GET")},
      // a quoted name keeps its quotes, in the dialect's own quote
      {"GET @s/`a``b` 'f'", "databricks", command("GET @s/`a``b` 'f'")},
  });
}

TEST(SmallStatements, CacheTable) {
  const std::string star_from_s =
      R"({"select":{"expressions":[{"star":{}}],"from":{"expressions":[)" + table("s") + "]}}}";
  run({
      {"CACHE TABLE t", "spark", R"({"cache":{"table":)" + name("t") + "}}"},
      {"cache lazy table t options ('storageLevel' 'DISK_ONLY') AS SELECT * FROM s", "spark",
       R"({"cache":{"table":)" + name("t") + R"(,"lazy":true,"options":[[)" + str("storageLevel") + "," + str("DISK_ONLY") +
           R"(]],"query":)" + star_from_s + "}}"},
      {"CACHE TABLE t OPTIONS (a = 1, b = 'x') SELECT 1", "spark",
       R"({"cache":{"table":)" + name("t") + R"(,"options":[[)" + ident("a") + "," + num("1") + "],[" + ident("b") + "," +
           str("x") + R"(]],"query":)" + select1() + "}}"},
      // the node holds one name: a qualified one keeps the statement's text
      {"CACHE TABLE db.t", "spark", command("CACHE TABLE db.t")},
      {"CACHE TABLE t OPTIONS ()", "spark", "ERR Expected identifier, got RParen"},
      {"CACHE t", "spark", "ERR Expected Table, got Var ('t') near [CACHE t]"},
  });
}

TEST(SmallStatements, Execute) {
  auto execute = [](const std::string& target, const std::string& fields = "") {
    return R"({"execute":{"this":)" + target + fields + "}}";
  };
  const std::string usp_load = R"({"table":{"name":)" + name("usp_load") + R"(,"schema":)" + name("dbo") + "}}";
  run({
      {"EXECUTE @rc = dbo.usp_load @day = '2024-01-01', @n OUTPUT", "tsql",
       execute(usp_load, R"(,"return_status":"@rc","parameters":[{"name":"@day","value":)" + str("2024-01-01") +
                             R"(},{"name":"@n","value":)" + col("@n") + R"(,"positional":true,"output":true}])")},
      {"EXECUTE (@sql)", "tsql", execute(R"({"paren":{"this":)" + col("@sql") + "}}")},
      {"EXECUTE usp WITH RECOMPILE", "tsql", execute(table("usp"), R"(,"suffix":"WITH RECOMPILE")")},
      {"EXECUTE plan1 (1, 'a')", "postgres", execute(table("plan1"), R"(,"arguments":[)" + num("1") + "," + str("a") + R"(],"prepared":true)")},
      {"EXECUTE plan1", "postgres", execute(table("plan1"), R"(,"prepared":true)")},
      // A linked server's procedure: server and database together as the
      // catalog, as in FROM.
      {"EXEC srv.db.dbo.p", "tsql",
       execute(R"({"table":{"name":)" + name("p") + R"(,"schema":)" + name("dbo") + R"(,"catalog":)" + name("srv.db") + "}}")},
      {"EXEC a.b.c.d.e", "tsql", "ERR Invalid expression / Unexpected token"},
  });
}

// T-SQL values passed by position name no variable: the name is empty and
// the value is the parameter; a bare word is a name there, not a variable.
TEST(SmallStatements, ExecutePositionalValues) {
  auto by_position = [](const std::string& value, const std::string& flags = "") {
    return R"({"name":"","value":)" + value + R"(,"positional":true)" + flags + "}";
  };
  auto call = [](const std::vector<std::string>& params) {
    std::string out = R"({"execute":{"this":)" + table("p") + R"(,"parameters":[)";
    for (std::size_t i = 0; i < params.size(); ++i) out += (i ? "," : "") + params[i];
    return out + "]}}";
  };
  const std::string neg2 = R"({"neg":{"this":)" + num("2") + "}}";
  run({
      {"EXEC p 1, N'a', -2, DEFAULT, NULL", "tsql",
       call({by_position(num("1")), by_position(R"({"literal":{"literal_type":"national_string","value":"a"}})"), by_position(neg2), by_position(var("DEFAULT")),
             by_position(R"({"null":null})")})},
      {"EXEC p abc OUTPUT, @v OUTPUT", "tsql",
       call({by_position(col("abc"), R"(,"output":true)"),
             R"({"name":"@v","value":)" + col("@v") + R"(,"positional":true,"output":true})"})},
      {"EXEC p @a = -2, @b = DEFAULT", "fabric",
       call({R"({"name":"@a","value":)" + neg2 + "}", R"({"name":"@b","value":)" + var("DEFAULT") + "}"})},
      // a bare word before "=" names the parameter, as a variable does
      {"EXEC p a = 1", "tsql", call({R"({"name":"@a","value":)" + num("1") + "}"})},
      // a plus sign changes no number
      {"EXEC p +4", "tsql", call({by_position(num("4"))})},
      // a minus sign alone is no value: it stays for the statement reader
      {"EXEC p -", "tsql", "ERR Invalid expression / Unexpected token"},
      // a call, a qualified name or a statement's first word before "(" is
      // no value: the list ends before it, and what follows is no part of
      // the call
      {"EXEC p GETDATE()", "tsql", "ERR Invalid expression / Unexpected token"},
      {"EXEC p a.b", "tsql", "ERR Invalid expression / Unexpected token"},
      {"EXEC p 1, [a].b", "tsql", "ERR Invalid expression / Unexpected token"},
      {"EXEC p\nRAISERROR('x', 16, 1)", "tsql", "ERR Invalid expression / Unexpected token"},
      {"EXEC p GETDATE", "tsql", call({by_position(col("GETDATE"))})},
      // outside T-SQL the procedure form takes variables only
      {"EXECUTE p 1", "snowflake", "ERR Invalid expression / Unexpected token"},
      // OUT is T-SQL's short OUTPUT; no other dialect reads it there
      {"EXEC p @v OUT", "tsql", call({R"({"name":"@v","value":)" + col("@v") + R"(,"positional":true,"output":true})"})},
      {"EXECUTE p @v OUT", "mysql", "ERR Invalid expression / Unexpected token"},
  });
}

// EXECUTE AS names whom the session runs as; a name that is no string or
// variable, an unknown WITH option or an unknown principal kind is an error.
TEST(SmallStatements, ExecuteAsContextSwitch) {
  auto command = [](const std::string& text) { return R"({"command":{"this":")" + text + R"("}})"; };
  run({
      {"EXECUTE AS USER = 'x'", "tsql", command("EXECUTE AS USER = 'x'")},
      {"EXECUTE AS OWNER", "tsql", command("EXECUTE AS OWNER")},
      {"EXECUTE AS USER = x", "tsql", "ERR Expected a login or user name after EXECUTE AS"},
      {"EXECUTE AS LOGIN = 'x' WITH RECOMPILE", "tsql", "ERR Expected NO REVERT or COOKIE INTO after WITH"},
      {"EXECUTE AS bob", "tsql", "ERR Expected LOGIN, USER or CALLER after EXECUTE AS"},
      {"EXECUTE AS USER", "tsql", "ERR Expected Eq, got end of input ('') near [EXECUTE AS USER]"},
  });
}

TEST(SmallStatements, ExportInstallUnload) {
  run({
      {"EXPORT DATA OPTIONS (uri = 'exports/part-*.csv', format = 'CSV') AS SELECT 1", "bigquery",
       R"({"export":{"this":)" + select1() + R"(,"options":[)" + eq(col("uri"), str("exports/part-*.csv")) + "," +
           eq(col("format"), str("CSV")) + "]}}"},
      {"export data with connection my_project.us.conn as select 1", "bigquery",
       R"({"export":{"this":)" + select1() + R"(,"connection":)" + ident("my_project.us.conn") + "}}"},
      {"EXPORT DATA OPTIONS AS SELECT 1", "bigquery", R"({"export":{"this":)" + select1() + "}}"},
      {"EXPORT TABLE t", "bigquery", "ERR Expected DATA after EXPORT"},
      {"INSTALL httpfs", "duckdb", R"({"install":{"this":)" + ident("httpfs") + "}}"},
      {"FORCE INSTALL httpfs FROM community", "duckdb",
       R"({"install":{"this":)" + ident("httpfs") + R"(,"from_":)" + col("community") + R"(,"force":)" + boolean(true) + "}}"},
      {"force  CHECKPOINT", "duckdb", command("force  CHECKPOINT")},
      // the statement after ";" stays a statement of its own
      {"FORCE CHECKPOINT db; SELECT 1", "duckdb", command("FORCE CHECKPOINT db") + " ; " + select1()},
      {"INSTALL", "duckdb", "ERR Expected identifier, got end of input"},
      // kept as written: the inner string's quotes survive
      {"unload ('select * from t where a = ''x''') TO 's3://b/'", "redshift",
       command("unload ('select * from t where a = ''x''') TO 's3://b/'")},
  });
}

// PostgreSQL END is COMMIT; TiDB FLASHBACK TABLE brings a dropped table back.
TEST(SmallStatements, EndAndFlashback) {
  const std::string chain = R"({"commit":{"chain":)";
  run({
      {"END", "postgres", R"({"commit":{}})"},
      {"END WORK AND NO CHAIN", "postgres", chain + boolean(false) + "}}"},
      {"END TRANSACTION AND CHAIN", "postgres", chain + boolean(true) + "}}"},
      {"END AND", "postgres", chain + boolean(true) + "}}"},
      {"FLASHBACK TABLE t TO \"T2\"", "tidb", R"({"flashback_table":{"table":{"name":)" + name("t") + R"(},"rename_to":)" + qname("T2") + "}}"},
      {"FLASHBACK TABLE s.t", "tidb", R"({"flashback_table":{"table":{"name":)" + name("t") + R"(,"schema":)" + name("s") + "}}}"},
      // a string is not a name
      {"FLASHBACK TABLE t TO 'x'", "tidb", "ERR Expected identifier, got String"},
      {"FLASHBACK t", "tidb", "ERR Expected Table, got Var ('t') near [FLASHBACK t]"},
  });
}

std::string split(const std::string& scope, const std::string& rest) {
  return R"({"split_table":{"table":{"name":)" + name("t") + R"(},"partition_scope":)" + scope + rest + "}}";
}

TEST(SmallStatements, SplitTable) {
  const std::string table_scope = R"({"type":"table"})";
  run({
      {"SPLIT TABLE t BETWEEN (0) AND (1000000) REGIONS 16", "tidb",
       split(table_scope, R"(,"mode":{"type":"between","lower":[)" + num("0") + R"(],"upper":[)" + num("1000000") +
                              R"(],"regions":16})")},
      {"SPLIT TABLE t INDEX idx BY ('a'), ('b')", "tidb",
       split(table_scope, R"(,"index":)" + name("idx") + R"(,"mode":{"type":"by","points":[[)" + str("a") + "],[" +
                              str("b") + "]]}")},
      {"SPLIT PARTITION TABLE t BETWEEN (0) AND (100) REGIONS 0", "tidb",
       split(R"({"type":"all_partitions"})", R"(,"mode":{"type":"between","lower":[)" + num("0") + R"(],"upper":[)" +
                                                 num("100") + R"(],"regions":0})")},
      // a partition list wins over SPLIT PARTITION
      {"SPLIT PARTITION TABLE t PARTITION (p0, p1) BY (10)", "tidb",
       split(R"({"type":"partitions","names":[)" + name("p0") + "," + name("p1") + "]}",
             R"(,"mode":{"type":"by","points":[[)" + num("10") + "]]}")},
      {"SPLIT TABLE t REGIONS 4", "tidb", "ERR Expected BETWEEN or BY in SPLIT TABLE"},
      {"SPLIT TABLE t BETWEEN (0) AND (10) 4", "tidb", "ERR Expected REGIONS in SPLIT TABLE"},
      {"SPLIT TABLE t BETWEEN (0) AND (10) `REGIONS` 4", "tidb", "ERR Expected REGIONS in SPLIT TABLE"},
      {"SPLIT TABLE t BETWEEN (0) AND (10) REGIONS -1", "tidb", "ERR SPLIT TABLE region count must be a non-negative integer"},
      {"SPLIT TABLE t BETWEEN 0 AND 10 REGIONS 2", "tidb", "ERR Expected LParen, got Number ('0') near [TABLE t BETWEEN 0 AND 10 REGIONS]"},
  });
}

std::string locking(const std::string& lock, const std::string& statement) {
  return R"({"locking_statement":{"this":{"locking_property":)" + lock + R"(},"expression":)" + statement + "}}";
}

// Notification channels: kept as written where the dialect has them, refused
// by the dialects of PostgreSQL's grammar that have none; never a column
// with an alias.
TEST(SmallStatements, ListenAndNotify) {
  run({
      {"LISTEN ch", "postgres", command("LISTEN ch")},
      {"LISTEN ch", "", command("LISTEN ch")},
      {"UNLISTEN *", "", command("UNLISTEN *")},
      {"DISCARD ALL", "cockroachdb", command("DISCARD ALL")},
      {"LISTEN ch", "redshift", "ERR Invalid expression / Unexpected token"},
      {"UNLISTEN ch", "cockroachdb", "ERR Invalid expression / Unexpected token"},
      {"NOTIFY ch", "materialize", "ERR Invalid expression / Unexpected token"},
      {"LISTEN ch", "risingwave", "ERR Invalid expression / Unexpected token"},
  });
}

// Statements kept as their words are still refused where the dialect
// would refuse them: a parenthesis left open, or no argument where one is
// needed.
TEST(SmallStatements, KeptWordsStillChecked) {
  run({
      {"REINDEX (", "postgres", "ERR Expected RParen, got end of input ('') near [REINDEX (]"},
      {"REINDEX", "postgres", "ERR Expected identifier, got end of input"},
      {"REINDEX", "sqlite", command("REINDEX")},
      {"REINDEX (VERBOSE) TABLE t", "postgres", command("REINDEX ( VERBOSE ) TABLE t")},
      {"CLUSTER (", "postgres", "ERR Expected RParen, got end of input ('') near [CLUSTER (]"},
      {"CLUSTER", "postgres", command("CLUSTER")},
      {"LOAD", "postgres", "ERR Expected identifier, got end of input"},
      {"LOAD;", "postgres", "ERR Expected identifier, got Semicolon"},
      {"LOAD", "duckdb", "ERR Expected identifier, got end of input"},
      {"LOAD 'x'", "postgres", command("LOAD 'x'")},
  });
}

TEST(SmallStatements, TeradataLocking) {
  run({
      {"LOCKING TABLE sales.orders FOR ACCESS SELECT 1", "teradata",
       locking(R"({"this":{"table":{"name":)" + name("orders") + R"(,"schema":)" + name("sales") +
                   R"(}},"kind":"TABLE","for_or_in":)" + var("FOR") + R"(,"lock_type":)" + var("ACCESS") + "}",
               select1())},
      {"LOCKING ROW FOR ACCESS SELECT 1", "teradata",
       locking(R"({"kind":"ROW","for_or_in":)" + var("FOR") + R"(,"lock_type":)" + var("ACCESS") + "}", select1())},
      {"locking database db in excl select 1", "teradata",
       locking(R"({"this":)" + table("db") + R"(,"kind":"DATABASE","for_or_in":)" + var("IN") + R"(,"lock_type":)" +
                   var("EXCLUSIVE") + "}",
               select1())},
      {"LOCKING VIEW v FOR READ OVERRIDE SELECT 1", "teradata",
       locking(R"({"this":)" + table("v") + R"(,"kind":"VIEW","for_or_in":)" + var("FOR") + R"(,"lock_type":)" +
                   var("READ") + R"(,"override_":)" + boolean(true) + "}",
               select1())},
      {"LOCK ROW FOR WRITE SELECT 1 UNION SELECT 2", "teradata",
       locking(R"({"kind":"ROW","for_or_in":)" + var("FOR") + R"(,"lock_type":)" + var("WRITE") + "}",
               R"({"union":{"left":)" + select1() + R"(,"right":{"select":{"expressions":[)" + num("2") + "]}}}}")},
      {"LOCKING t FOR ACCESS SELECT 1", "teradata", "ERR Expected LOCKING clause"},
      {"LOCKING TABLE t FOR ACCESS INSERT INTO t VALUES (1)", "teradata",
       "ERR Expected Select, got Insert ('INSERT') near [t FOR ACCESS INSERT INTO t VALUES]"},
  });
}

}  // namespace
}  // namespace varilex::testing
