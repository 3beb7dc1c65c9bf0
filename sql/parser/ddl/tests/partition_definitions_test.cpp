// PARTITION BY RANGE / LIST bodies: the key, named partitions with their
// bounds or values, START ... END ... EVERY generators and the FROM ... TO ...
// INTERVAL range with its unit.
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/ddl_fixture.h"

namespace varilex::testing {
namespace {

// Checks parse_partition_definitions for RANGE and LIST bodies, and parse_partition_bound_spec for
// the bounds of a single partition. The two wrappers fix the kind argument so that the reader fits
// expect_clauses. Expected trees are long, so small builders assemble them from the inside out:
// literals go into tuples, tuples into partitions, and partitions into the property. The builders
// paste their arguments in unescaped, so what they are given must already be valid JSON text.
ParseResult<Expression> range(Parser& p) { return parse_partition_definitions(p, "RANGE"); }
ParseResult<Expression> list(Parser& p) { return parse_partition_definitions(p, "LIST"); }

std::string num(std::string_view v) { return R"({"literal":{"literal_type":"number","value":")" + std::string(v) + "\"}}"; }
std::string tuple(std::string_view items) { return R"({"tuple":{"expressions":[)" + std::string(items) + "]}}"; }
const std::string kKeyA = R"("partition_expressions":{"tuple":{"expressions":[{"column":{"name":{"name":"a"}}}]}})";
// An empty body leaves create_expressions out altogether, which is what both "(a)" and "(a) ()"
// give for RANGE.
std::string range_of(std::string_view body) {
  return R"({"partition_by_range_property":{)" + kKeyA + (body.empty() ? "" : R"(,"create_expressions":)" + std::string(body)) + "}}";
}
// There is no empty case here, unlike range_of: a LIST body "()" still yields create_expressions
// holding an empty tuple.
std::string list_of(std::string_view body) {
  return R"({"partition_by_list_property":{)" + kKeyA + R"(,"create_expressions":)" + std::string(body) + "}}";
}
// The partition name is wrapped as an identifier expression, and the bounds are a comma-separated
// run of JSON values without outer brackets.
std::string ranged(std::string_view name, std::string_view bounds) {
  return R"({"partition":{"expressions":[{"partition_range":{"this":{"identifier":{"name":")" + std::string(name) +
         R"("}},"expressions":[)" + std::string(bounds) + "]}}]}}";
}
std::string listed(std::string_view name, std::string_view values) {
  return R"({"partition":{"expressions":[{"partition_list":{"this":{"identifier":{"name":")" + std::string(name) +
         R"("}},"expressions":[)" + std::string(values) + "]}}]}}";
}
std::string dynamic(std::string_view fields) { return R"({"partition_by_range_property_dynamic":{)" + std::string(fields) + "}}"; }
// The interval argument is either empty or starts with its own comma, since it is pasted right
// after the "this" field. A FROM range stands directly under create_expressions, whereas START
// generators are wrapped in a tuple and carry use_start_end.
std::string from_1_to_10_every(std::string_view interval) {
  return range_of(dynamic(R"("start":)" + num("1") + R"(,"end":)" + num("10") + R"(,"every":{"interval":{"this":)" + num("1") +
                          std::string(interval) + "}}")) +
         " @END";
}
// The same word gives two node kinds: LESS THAN MAXVALUE without parentheses is an identifier,
// while MAXVALUE inside a parenthesized list is a var.
const std::string kMaxvalueName = R"({"identifier":{"name":"MAXVALUE"}})";
const std::string kMaxvalueVar = R"({"var":{"this":"MAXVALUE"}})";

TEST(PartitionDefinitions, RangePartitions) {
  // The bracket form is half open: "[" is closed by ")", so "[(1), (10))" is complete and a "]"
  // there is refused. Each of its bounds becomes a tuple of its own. The first item fixes the form
  // of the body: after a PARTITION item and a comma, START is not read as another item, so the
  // parser wants the closing parenthesis at offset 40.
  const ClauseCase cases[] = {
      {"doris", "(a)", range_of("") + " @END"},
      // A RANGE body that starts no form holds nothing.
      {"doris", "(a) ()", range_of("") + " @END"},
      {"doris", "() (PARTITION p0 VALUES LESS THAN MAXVALUE)",
       R"({"partition_by_range_property":{"create_expressions":)" + tuple(ranged("p0", kMaxvalueName)) + "}} @END"},
      // MAXVALUE inside a value list is a value; a trailing comma ends the
      // body's list.
      {"mysql", "(a) (PARTITION p0 VALUES LESS THAN (10, MAXVALUE), PARTITION p1 LESS THAN (20),)",
       range_of(tuple(ranged("p0", num("10") + "," + kMaxvalueVar) + "," + ranged("p1", num("20")))) + " @END"},
      {"starrocks", "(a) (PARTITION p0 VALUES [(1), (10)))",
       range_of(tuple(ranged("p0", tuple(num("1")) + "," + tuple(num("10"))))) + " @END"},
      {"starrocks", "(a) (PARTITION p0 VALUES [(1), (10)])", "ERR 1:37 [35,36) Expected RParen, got RBracket (']') near [(10)])]"},
      {"doris", "(a) (PARTITION p0 VALUES LESS THAN (1), START (1) END (2))",
       "ERR 1:46 [40,45) Expected RParen, got Start ('START') near [1), START (1)]"},
  };
  expect_clauses(range, cases);
}

TEST(PartitionDefinitions, Generators) {
  // START items may repeat and EVERY is optional in each. With INTERVAL the number may stand
  // without a unit, and then the unit field is missing, but a word that is no known unit is an
  // error rather than being left for the caller.
  const ClauseCase cases[] = {
      {"doris", "(a) (START (1) END (10) EVERY (1), START (10) END (20))",
       range_of(tuple(dynamic(R"("start":)" + num("1") + R"(,"use_start_end":true,"end":)" + num("10") + R"(,"every":)" + num("1")) +
                      "," + dynamic(R"("start":)" + num("10") + R"(,"use_start_end":true,"end":)" + num("20")))) +
           " @END"},
      // WEEK and QUARTER are units of their own, singular or plural.
      {"starrocks", "(a) (FROM (1) TO (10) INTERVAL 1 WEEK)", from_1_to_10_every(R"(,"unit":{"type":"simple","unit":"Week"})")},
      {"starrocks", "(a) (FROM (1) TO (10) INTERVAL 1 quarters)",
       from_1_to_10_every(R"(,"unit":{"type":"simple","unit":"Quarter","use_plural":true})")},
      {"starrocks", "(a) (FROM (1) TO (10) INTERVAL 1 DAYS)",
       from_1_to_10_every(R"(,"unit":{"type":"simple","unit":"Day","use_plural":true})")},
      {"starrocks", "(a) (FROM (1) TO (10) INTERVAL 1 YEAR)", from_1_to_10_every(R"(,"unit":{"type":"simple","unit":"Year"})")},
      {"starrocks", "(a) (FROM (1) TO (10) INTERVAL 1)", from_1_to_10_every("")},
      {"starrocks", "(a) (FROM (1) TO (10) INTERVAL 1 FORTNIGHT)", "ERR 1:43 [33,42) Unknown interval unit FORTNIGHT"},
      // One FROM range only.
      {"starrocks", "(a) (FROM (1) TO (2), FROM (3) TO (4))",
       "ERR 1:22 [20,21) Expected RParen, got Comma (',') near [(2), FROM (3]"},
  };
  expect_clauses(range, cases);
}

TEST(PartitionDefinitions, ListPartitions) {
  // VALUES IN may be left out as a whole, so "PARTITION p1 (3)" is read like "VALUES IN (3)". A
  // trailing comma is allowed after a partition but not inside a value list, where ")" is met as
  // an unexpected token.
  const ClauseCase cases[] = {
      {"doris", "(a) ()", list_of(R"({"tuple":{}})") + " @END"},
      {"doris", "(a) (PARTITION p0 VALUES IN (1, 2), PARTITION p1 (3),)",
       list_of(tuple(listed("p0", num("1") + "," + num("2")) + "," + listed("p1", num("3")))) + " @END"},
      // VALUES IN is one sequence: VALUES alone is not read.
      {"doris", "(a) (PARTITION p0 VALUES (1, 2))",
       "ERR 1:25 [18,24) Expected LParen, got Values ('VALUES') near [(PARTITION p0 VALUES (1,]"},
      {"doris", "(a) (PARTITION p0 VALUES IN (1, 2, ))", "ERR 1:37 [35,36) Unexpected token: RParen"},
  };
  expect_clauses(list, cases);
}

// FOR VALUES of PARTITION OF: one value alone, several as a Tuple.
TEST(PartitionDefinitions, BoundSpecifications) {
  // The reader starts after FOR VALUES, so each input begins at the word that picks the form.
  auto bound = [](Parser& p) { return parse_partition_bound_spec(p); };
  auto bound_of = [](std::string_view fields) { return R"({"partition_bound_spec":{)" + std::string(fields) + "}} @END"; };
  const std::string a = R"({"literal":{"literal_type":"string","value":"a"}})";
  const std::string b = R"({"literal":{"literal_type":"string","value":"b"}})";
  const std::string minvalue = R"({"var":{"this":"MINVALUE"}})";
  // The modulus goes into "this" and the remainder into "expression". Both spellings below must
  // give this same tree, so the words MODULUS and REMAINDER leave no trace.
  const std::string modulus = bound_of(R"("this":)" + num("4") + R"(,"expression":)" + num("1"));
  // Each side of FROM and TO is collapsed separately: "(MINVALUE)" gives a bare var, "(1,
  // MINVALUE)" a tuple. The comma between modulus and remainder is required, and an empty IN list
  // is an error.
  const ClauseCase cases[] = {
      {"postgres", "IN ('a')", bound_of(R"("this":)" + a)},
      {"postgres", "IN ('a', 'b')", bound_of(R"("this":)" + tuple(a + "," + b))},
      {"postgres", "FROM (MINVALUE) TO (10)", bound_of(R"("from_expressions":)" + minvalue + R"(,"to_expressions":)" + num("10"))},
      {"postgres", "FROM (1, MINVALUE) TO (2, MAXVALUE)",
       bound_of(R"("from_expressions":)" + tuple(num("1") + "," + minvalue) + R"(,"to_expressions":)" + tuple(num("2") + "," + kMaxvalueVar))},
      {"postgres", "WITH (MODULUS 4, REMAINDER 1)", modulus},
      {"postgres", "WITH (4, 1)", modulus},
      {"postgres", "WITH (MODULUS 4 REMAINDER 1)", "ERR 1:26 [16,25) Expected Comma, got Var ('REMAINDER') near [(MODULUS 4 REMAINDER 1)]"},
      {"postgres", "DEFAULT", "ERR 1:8 [0,7) Expected IN, FROM, or WITH after FOR VALUES in PARTITION OF"},
      {"postgres", "IN ()", "ERR 1:6 [4,5) Unexpected token: RParen"},
  };
  expect_clauses(bound, cases);
}

}  // namespace
}  // namespace varilex::testing
