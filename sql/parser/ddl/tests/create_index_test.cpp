// CREATE INDEX in its dialect forms, and the index column list.
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex {
namespace {

using namespace testing;

// The third string of each case is the whole expected outcome, so a field that is missing there
// matters as much as one that is present. Ordering is recorded only as far as it was written: b
// DESC NULLS LAST gives desc true and nulls_first false, while a bare column gives its name alone.
// Absent nulls_first and false are therefore different results.
TEST(CreateIndex, ColumnsAndOrdering) {
  // An expression such as lower(name) is held as text in the column's name, without the quoted
  // mark that "A b" gets. A word after the column that is not a direction becomes the opclass, and
  // a qualified one stays a single text with its dot and quotes.
  run({
      {"CREATE INDEX idx ON t (a, b DESC)", "postgres",
       R"J({"create_index":{"name":{"name":"idx"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"a"}},{"column":{"name":"b"},"desc":true}]}})J"},
      {"CREATE INDEX i ON t (a, b DESC NULLS LAST)", "postgres",
       R"J({"create_index":{"name":{"name":"i"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"a"}},{"column":{"name":"b"},"desc":true,"nulls_first":false}]}})J"},
      {"CREATE INDEX i ON t (a ASC NULLS FIRST)", "postgres",
       R"J({"create_index":{"name":{"name":"i"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"a"},"asc":true,"nulls_first":true}]}})J"},
      // NULLS alone is consumed and sets no order.
      {"CREATE INDEX i ON t (a NULLS)", "postgres",
       R"J({"create_index":{"name":{"name":"i"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"a"}}]}})J"},
      // A qualified column keeps its name only.
      {"CREATE INDEX i ON s.t (t.a)", "postgres",
       R"J({"create_index":{"name":{"name":"i"},"table":{"name":{"name":"t"},"schema":{"name":"s"}},"columns":[{"column":{"name":"a"}}]}})J"},
      {"CREATE INDEX i ON t (lower(name) text_pattern_ops)", "postgres",
       R"J({"create_index":{"name":{"name":"i"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"lower(name)"},"opclass":"text_pattern_ops"}]}})J"},
      {"CREATE INDEX i ON t (a s.\"Ops\")", "postgres",
       R"J({"create_index":{"name":{"name":"i"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"a"},"opclass":"s.\"Ops\""}]}})J"},
      {"CREATE INDEX i ON t (\"A b\")", "postgres",
       R"J({"create_index":{"name":{"name":"i"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"A b","quoted":true}}]}})J"},
  });
}

// The name may be missing only when ON follows directly; any other token there, such as the
// parenthesis in CREATE INDEX (a), fails as a bad identifier. An unnamed index carries an empty
// name, not an absent one.
TEST(CreateIndex, PostgresClauses) {
  // INCLUDE columns go to their own list as plain names, apart from the ordered key columns. In
  // the errors the bracketed range is a half-open offset pair, and the column is its end plus one:
  // when input stops after "t (a", the range is the last token, [21,22), and the column is 23.
  run({
      {"CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS idx ON t USING gin (c)", "postgres",
       R"J({"create_index":{"name":{"name":"idx"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"c"}}],"unique":true,"if_not_exists":true,"using":"gin","concurrently":true}})J"},
      // The name may be left out (PostgreSQL names the index), with or
      // without IF NOT EXISTS: the writer writes an unnamed index so.
      {"CREATE INDEX IF NOT EXISTS ON t (a)", "postgres",
       R"J({"create_index":{"name":{"name":""},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"a"}}],"if_not_exists":true}})J"},
      {"CREATE INDEX ON t (a)", "postgres",
       R"J({"create_index":{"name":{"name":""},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"a"}}]}})J"},
      {"CREATE INDEX (a)", "postgres", "ERR 1:15 [13,14) Expected identifier, got LParen"},
      {"CREATE INDEX i ON t (a) INCLUDE (b, c) WHERE a > 0", "postgres",
       R"J({"create_index":{"name":{"name":"i"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"a"}}],"where_clause":{"gt":{"left":{"column":{"name":{"name":"a"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}},"include_columns":[{"name":"b"},{"name":"c"}]}})J"},
      {"CREATE INDEX i ON t", "postgres", "ERR 1:20 [18,19) Expected LParen, got end of input ('') near [i ON t]"},
      {"CREATE INDEX i ON t (a", "postgres", "ERR 1:23 [21,22) Expected RParen, got end of input ('') near [t (a]"},
  });
}

// COLUMNSTORE alone is recorded as NONCLUSTERED COLUMNSTORE, whereas an ordinary index without
// either word has no clustered field. The columnstore forms also pass without a column list.
TEST(CreateIndex, TsqlForms) {
  // A filegroup with arguments is kept as source text, so its brackets and a doubled ]] survive; a
  // lone [PRIMARY] loses its brackets. Input ending right after ON reports an empty range at the
  // end, [27,27), not the last token.
  run({
      {"CREATE CLUSTERED COLUMNSTORE INDEX cci ON t", "tsql",
       R"J({"create_index":{"name":{"name":"cci"},"table":{"name":{"name":"t"}},"clustered":"CLUSTERED COLUMNSTORE"}})J"},
      {"CREATE COLUMNSTORE INDEX cci ON t", "tsql",
       R"J({"create_index":{"name":{"name":"cci"},"table":{"name":{"name":"t"}},"clustered":"NONCLUSTERED COLUMNSTORE"}})J"},
      {"CREATE UNIQUE NONCLUSTERED INDEX ix ON dbo.t (a) ON ps([d], e)", "tsql",
       R"J({"create_index":{"name":{"name":"ix"},"table":{"name":{"name":"t"},"schema":{"name":"dbo"}},"columns":[{"column":{"name":"a"}}],"unique":true,"clustered":"NONCLUSTERED","on_filegroup":"ps([d], e)"}})J"},
      {"CREATE INDEX ix ON t (a) ON ps([a]]b])", "tsql",
       R"J({"create_index":{"name":{"name":"ix"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"a"}}],"on_filegroup":"ps([a]]b])"}})J"},
      {"CREATE INDEX ix ON t (a) ON [PRIMARY]", "tsql",
       R"J({"create_index":{"name":{"name":"ix"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"a"}}],"on_filegroup":"PRIMARY"}})J"},
      {"CREATE INDEX ix ON t (a) ON", "tsql", "ERR 1:28 [27,27) Unexpected end of input"},
  });
}

// The result fills either columns or key_parts, not both. In (a, b(10)) even a becomes a key part,
// without a prefix_length, which keeps the written order in one list.
TEST(CreateIndex, MysqlKeyParts) {
  run({
      {"CREATE INDEX i ON t (a, b)", "mysql",
       R"J({"create_index":{"name":{"name":"i"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"a"}},{"column":{"name":"b"}}]}})J"},
      // Direction stays on the plain column.
      {"CREATE INDEX i ON t (a DESC)", "mysql",
       R"J({"create_index":{"name":{"name":"i"},"table":{"name":{"name":"t"}},"columns":[{"column":{"name":"a"},"desc":true}]}})J"},
      // One prefix length turns the whole list into key parts.
      {"CREATE INDEX i ON t (a, b(10))", "mysql",
       R"J({"create_index":{"name":{"name":"i"},"table":{"name":{"name":"t"}},"key_parts":[{"expression":{"identifier":{"name":"a"}}},{"expression":{"identifier":{"name":"b"}},"prefix_length":"10"}]}})J"},
  });
}

// A clause the record cannot hold turns the whole statement into a command, even after a column
// list that could be read, so no partial index record loses the clause.
TEST(CreateIndex, ClickHouseForms) {
  // The kept text must match the input exactly, including the doubled quote in 'a''b'.
  run({
      {"CREATE INDEX i ON db.t (x)", "clickhouse",
       R"J({"create_index":{"name":{"name":"i"},"table":{"name":{"name":"t"},"schema":{"name":"db"}},"columns":[{"column":{"name":"x"}}]}})J"},
      // The data-skipping clauses have no field: the statement is kept as written.
      {"CREATE INDEX i ON db.t x TYPE set('a''b') GRANULARITY 1", "clickhouse",
       command("CREATE INDEX i ON db.t x TYPE set('a''b') GRANULARITY 1")},
      {"CREATE INDEX i ON t (x) TYPE minmax GRANULARITY 1", "clickhouse",
       command("CREATE INDEX i ON t (x) TYPE minmax GRANULARITY 1")},
      {"CREATE INDEX i ON t USING hash x", "clickhouse", command("CREATE INDEX i ON t USING hash x")},
  });
}

}  // namespace
}  // namespace varilex
