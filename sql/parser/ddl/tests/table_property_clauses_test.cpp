// The Hive- and Spark-style table property clauses, read directly: each case
// gives the list the reader returns (as one tuple) and where it left the
// cursor, or the error.
#include <gtest/gtest.h>

#include "sql/ast/builders.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/queries/clauses/tests/reader_fixture.h"

#include "sql/ast/generated/records_operators.h"

namespace varilex::testing {
namespace {

// Reads runs of Hive-style table property clauses and checks both the list that comes back and the
// token the cursor stops on. This adapter packs the list into one tuple so that it can be compared
// as a single JSON text, and hands an error through unchanged. An expected text ends in @ and the
// next token, or in @END when the input is used up. Both tests run under the hive dialect; one
// compares complete results and the other also allows a result to be cut short.
ParseResult<Expression> property_list(Parser& p) {
  auto r = parse_table_property_clauses(p);
  if (!r.ok()) return std::move(r).take_error();
  return Expression::make(ExpressionKind::Tuple, ast::Tuple{std::move(r).value()});
}

// Shared by two expected texts below, so the node for LOCATION 'a' is spelled out once.
const char* const kLocationA = R"({"location_property":{"this":{"literal":{"literal_type":"string","value":"a"}}}})";

// Clauses may repeat and come in any order shown here: two LOCATIONs give two entries in source
// order, and the later one does not replace the earlier. A clause whose value is missing is no
// error: `LOCATION x` and `STORED BY x` give a null value and leave x for the next reader.
TEST(TablePropertyClauses, StorageAndLocation) {
  // The table below keeps only the c_str() pointer, so this string and the next must be declared
  // before it and stay unchanged until the cases have run.
  const std::string both_locations = std::string(R"({"tuple":{"expressions":[)") + kLocationA +
                                     R"(,{"properties":{"expressions":[{"eq":{"left":{"literal":{"literal_type":"string","value":"k"}},"right":{"literal":{"literal_type":"string","value":"it's"}}}}]}},{"location_property":{"this":{"literal":{"literal_type":"string","value":"b"}}}}]}} @END)";
  const std::string stored_then_location = std::string(R"({"tuple":{"expressions":[)") + kLocationA + "]}} @END";
  // STORED AS sets hive_format, while USING leaves it out, so the two spellings stay distinct for
  // the same kind of node. INPUTFORMAT is accepted without OUTPUTFORMAT. In TBLPROPERTIES a
  // trailing comma adds nothing, and a key without a value stays a bare literal instead of
  // becoming an equality.
  const ReaderCase cases[] = {
      {"AS SELECT 1", R"({"tuple":{}} @AS)"},
      {"LOCATION 'a' TBLPROPERTIES ('k'='it''s') LOCATION 'b'", both_locations.c_str()},
      {"STORED AS ORC", R"({"tuple":{"expressions":[{"file_format_property":{"this":{"identifier":{"name":"ORC"}},"hive_format":{"boolean":{"value":true}}}}]}} @END)"},
      // A quoted format name keeps its quotes.
      {"STORED AS `orc`", R"({"tuple":{"expressions":[{"file_format_property":{"this":{"identifier":{"name":"orc","quoted":true}},"hive_format":{"boolean":{"value":true}}}}]}} @END)"},
      {"STORED AS 'x'", R"({"tuple":{"expressions":[{"file_format_property":{"this":{"literal":{"literal_type":"string","value":"x"}},"hive_format":{"boolean":{"value":true}}}}]}} @END)"},
      {"STORED AS INPUTFORMAT 'a' OUTPUTFORMAT 'b'", R"({"tuple":{"expressions":[{"file_format_property":{"this":{"input_output_format":{"input_format":{"literal":{"literal_type":"string","value":"a"}},"output_format":{"literal":{"literal_type":"string","value":"b"}}}},"hive_format":{"boolean":{"value":true}}}}]}} @END)"},
      {"STORED AS INPUTFORMAT 'a'", R"({"tuple":{"expressions":[{"file_format_property":{"this":{"input_output_format":{"input_format":{"literal":{"literal_type":"string","value":"a"}}}},"hive_format":{"boolean":{"value":true}}}}]}} @END)"},
      {"STORED BY 'h.Handler'", R"({"tuple":{"expressions":[{"storage_handler_property":{"this":{"literal":{"literal_type":"string","value":"h.Handler"}}}}]}} @END)"},
      {"STORED BY x", R"({"tuple":{"expressions":[{"storage_handler_property":{"this":{"null":null}}}]}} @x)"},
      // STORED alone is passed over and the clause after it read.
      {"STORED LOCATION 'a'", stored_then_location.c_str()},
      {"USING DELTA", R"({"tuple":{"expressions":[{"file_format_property":{"this":{"identifier":{"name":"DELTA"}}}}]}} @END)"},
      {"LOCATION x", R"({"tuple":{"expressions":[{"location_property":{"this":{"null":null}}}]}} @x)"},
      {"TBLPROPERTIES ()", R"({"tuple":{"expressions":[{"properties":{}}]}} @END)"},
      {"TBLPROPERTIES ('a'='1',)", R"({"tuple":{"expressions":[{"properties":{"expressions":[{"eq":{"left":{"literal":{"literal_type":"string","value":"a"}},"right":{"literal":{"literal_type":"string","value":"1"}}}}]}}]}} @END)"},
      {"TBLPROPERTIES ('a')", R"({"tuple":{"expressions":[{"properties":{"expressions":[{"literal":{"literal_type":"string","value":"a"}}]}}]}} @END)"},
      {"TBLPROPERTIES 'a'", "ERR Expected LParen, got String ('a') near [TBLPROPERTIES 'a']"},
  };
  expect_reader(property_list, cases, "hive");
}

// BY is required after CLUSTERED, and BUCKETS after INTO and its number. SORTED BY comes between
// the columns and the bucket count and is held in a tuple of its own.
TEST(TablePropertyClauses, ClusteringAndPartitioning) {
  // A PARTITIONED BY entry is a column with a type, as in `dt STRING`, or a transform call such as
  // `bucket(16, id)`. In `dt foo` the second word is not a type, so the list is expected to close
  // before it. `bucket` without arguments is refused instead of being read as a column name. An
  // empty list is accepted.
  const ReaderCase cases[] = {
      {"CLUSTERED BY (a) INTO 4 BUCKETS", R"({"tuple":{"expressions":[{"clustered_by_property":{"expressions":[{"column":{"name":{"name":"a"}}}],"buckets":{"literal":{"literal_type":"number","value":"4"}}}}]}} @END)"},
      {"CLUSTERED BY (a) SORTED BY (b) INTO 4 BUCKETS", R"({"tuple":{"expressions":[{"clustered_by_property":{"expressions":[{"column":{"name":{"name":"a"}}}],"sorted_by":{"tuple":{"expressions":[{"column":{"name":{"name":"b"}}}]}},"buckets":{"literal":{"literal_type":"number","value":"4"}}}}]}} @END)"},
      {"CLUSTERED BY (a) INTO 4", "ERR Expected BUCKETS after INTO <n>"},
      {"CLUSTERED (a)", "ERR Expected By, got LParen ('(') near [CLUSTERED (a)]"},
      {"PARTITIONED BY (dt STRING, bucket(16, id), year(ts))", R"({"tuple":{"expressions":[{"partitioned_by_property":{"this":{"tuple":{"expressions":[{"column_def":{"name":{"name":"dt"},"data_type":{"data_type":"string"}}},{"function":{"name":"bucket","args":[{"literal":{"literal_type":"number","value":"16"}},{"column":{"name":{"name":"id"}}}]}},{"year":)"},
      {"PARTITIONED BY (dt foo)", "ERR Expected RParen, got Var ('foo') near [BY (dt foo)]"},
      {"PARTITIONED BY (bucket)", "ERR Expected LParen, got RParen (')') near [BY (bucket)]"},
      {"PARTITIONED BY ()", R"({"tuple":{"expressions":[{"partitioned_by_property":{"this":{"tuple":{}}}}]}} @END)"},
  };
  // Prefix matching is needed because the long PARTITIONED BY expectation stops right after the
  // start of the year node. A row that should pin down the whole result has to spell it out to its
  // @END.
  expect_reader_prefixes(property_list, cases, "hive");
}

}  // namespace
}  // namespace varilex::testing
