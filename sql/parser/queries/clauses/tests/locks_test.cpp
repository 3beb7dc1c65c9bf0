/*
 * Covers what may trail a SELECT: row locks, the FOR XML and FOR JSON options of T-SQL, and its
 * OPTION clause. Each case gives a statement, a dialect and either a fragment of the expected
 * rendering or an error, and expect_shapes runs the whole table. The clauses share the leading
 * word FOR, so several cases check that the right one is chosen and that two can follow each
 * other.
 */
#include "sql/parser/queries/clauses/tests/clause_fixture.h"

namespace varilex::testing {
namespace {

TEST(RowLocks, LockKindsTablesAndWaits) {
  // The wait field has several forms: true for NOWAIT, an empty boolean (false is not printed) for
  // SKIP LOCKED, and the number itself for WAIT 5. Share locks render as {}. The key flag is set
  // for both NO KEY UPDATE and KEY SHARE, so only the update flag separates them.
  const ShapeCase cases[] = {
    {"SELECT a FROM t FOR UPDATE OF a, s.b NOWAIT FOR SHARE", "postgres",
     R"J("locks":[{"update":{"boolean":{"value":true}},"expressions":[{"table":{"name":{"name":"a"}}},{"table":{"name":{"name":"b"},"schema":{"name":"s"}}}],"wait":{"boolean":{"value":true}}},{}])J"},
    {"SELECT a FROM t FOR UPDATE SKIP LOCKED", "postgres", R"J("locks":[{"update":{"boolean":{"value":true}},"wait":{"boolean":{}}}])J"},
    {"SELECT a FROM t FOR UPDATE WAIT 5", "oracle",
     R"J("locks":[{"update":{"boolean":{"value":true}},"wait":{"literal":{"literal_type":"number","value":"5"}}}])J"},
    {"SELECT a FROM t WHERE b = 1 LOCK IN SHARE MODE", "mysql", R"J(}}}},"locks":[{}]}})J"},
    {"SELECT a FROM t FOR NO KEY UPDATE", "postgres", R"J("locks":[{"update":{"boolean":{"value":true}},"key":{"boolean":{"value":true}}}])J"},
    {"SELECT a FROM t for key share", "postgres", R"J("locks":[{"key":{"boolean":{"value":true}}}])J"},
    // FOR KEY without SHARE is given back and then refused by the statement end.
    {"SELECT a FROM t FOR KEY", "postgres", "ERR Invalid expression / Unexpected token"},
    {"SELECT a FROM t FOR UPDATE OF", "postgres", "ERR Expected identifier, got end of input"},
  };
  expect_shapes(cases);
}

TEST(RowLocks, ForXmlAndForJsonOptions) {
  // Option words are stored in upper case, and a two-word option such as ELEMENTS XSINIL is one
  // entry. ROOT() with nothing inside has no expression. FOR BROWSE goes into the option text, not
  // into a list.
  const ShapeCase cases[] = {
    {"SELECT a FROM t FOR XML PATH('row'), ROOT('rows'), ELEMENTS XSINIL", "tsql",
     R"J("for_xml":[{"query_option":{"this":{"var":{"this":"PATH"}},"expression":{"literal":{"literal_type":"string","value":"row"}}}},{"query_option":{"this":{"var":{"this":"ROOT"}},"expression":{"literal":{"literal_type":"string","value":"rows"}}}},{"query_option":{"this":{"var":{"this":"ELEMENTS XSINIL"}}}}])J"},
    {"SELECT a FROM t FOR XML raw, TYPE, BINARY BASE64, ROOT()", "tsql",
     R"J("for_xml":[{"query_option":{"this":{"var":{"this":"RAW"}}}},{"query_option":{"this":{"var":{"this":"TYPE"}}}},{"query_option":{"this":{"var":{"this":"BINARY BASE64"}}}},{"query_option":{"this":{"var":{"this":"ROOT"}}}}])J"},
    {"SELECT a FROM t FOR JSON auto, without_array_wrapper", "tsql",
     R"J("for_json":[{"query_option":{"this":{"var":{"this":"AUTO"}}}},{"query_option":{"this":{"var":{"this":"WITHOUT_ARRAY_WRAPPER"}}}}])J"},
    {"SELECT a FROM t FOR UPDATE FOR XML RAW", "tsql",
     R"J("locks":[{"update":{"boolean":{"value":true}}}],"for_xml":[{"query_option":{"this":{"var":{"this":"RAW"}}}}])J"},
    {"SELECT a FROM t FOR BROWSE", "tsql", R"J("option":"FOR BROWSE")J"},
    {"SELECT a FROM t FOR XML PATH('a'", "tsql", "ERR Expected RParen, got end of input ('') near [PATH('a']"},
  };
  expect_shapes(cases);
}

}  // namespace
}  // namespace varilex::testing

namespace varilex::testing {
namespace {

TEST(QueryOptions, OptionClauseText) {
  // The clause is kept as text. OPTION is written in upper case, but the words inside keep their
  // case and 'it''s' keeps its doubled quote. Spacing is rebuilt, as "( @p = 1 )" shows. A missing
  // ")" is an error.
  const ShapeCase cases[] = {
    {"SELECT a FROM t WHERE b = 1 OPTION (MAXDOP 1, RECOMPILE)", "tsql", R"J("option":"OPTION(MAXDOP 1, RECOMPILE)")J"},
    {"SELECT a FROM t ORDER BY a option (label = 'it''s', optimize for (@p = 1))", "tsql",
     R"J("option":"OPTION(label = 'it''s', optimize for ( @p = 1 ))")J"},
    {"SELECT a FROM t WHERE b = 1 OPTION (MAXDOP 1", "tsql", "ERR Unexpected end of input"},
  };
  expect_shapes(cases);
}

}  // namespace
}  // namespace varilex::testing
