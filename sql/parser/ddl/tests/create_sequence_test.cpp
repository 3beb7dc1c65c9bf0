// CREATE SEQUENCE: the options of every dialect in the order written, both
// spellings of the NO forms, and the signed whole numbers they take.
#include "sql/parser/ddl/tests/statement_cases.h"

namespace varilex {
namespace {

using namespace testing;

// The opening literal leaves two objects open, the outer one and create_sequence, and the closing
// braces end them. Each field list must therefore start with its own comma, and every case must
// name its sequence s, unquoted and without a schema.
std::string seq(const std::string& fields) {
  return R"js({"create_sequence":{"name":{"name":{"name":"s"}})js" + fields + "}}";
}

TEST(CreateSequence, OptionsInTheirOrder) {
  // Fields stand in the tree's fixed order, so only property_order shows what was written first:
  // START = 1, INCREMENT = 2 gives increment before start, but Start before Increment in the list.
  // NO CACHE leaves no trace outside that list.
  const StatementCase cases[] = {
      {"CREATE SEQUENCE s", "postgres", seq("")},
      {"CREATE TEMPORARY SEQUENCE IF NOT EXISTS s AS BIGINT INCREMENT BY -5 MINVALUE -9223372036854775808 "
       "NO MAXVALUE START WITH 10 CACHE 20 CYCLE OWNED BY t.c",
       "postgres",
       seq(R"js(,"if_not_exists":true,"temporary":true,"as_type":{"data_type":"big_int"},"increment":-5,"minvalue":{"Value":-9223372036854775808},"maxvalue":"None","start":10,"cache":20,"cycle":true,"owned_by":{"name":{"name":"c"},"schema":{"name":"t"}},"property_order":["Increment","Minvalue","Maxvalue","Start","Cache","Cycle","OwnedBy"])js")},
      // The one-word NO forms and the two-word ones are told apart.
      {"CREATE SEQUENCE s NOCACHE NOCYCLE NOMINVALUE NOMAXVALUE NOORDER", "oracle",
       seq(R"js(,"minvalue":"None","maxvalue":"None","order":false,"property_order":["NoCacheWord","NoCycleWord","NoMinvalueWord","NoMaxvalueWord","NoOrder"])js")},
      {"CREATE SEQUENCE s NO CACHE NO CYCLE OWNED BY NONE", "postgres",
       seq(R"js(,"owned_by_none":true,"property_order":["NoCache","NoCycle","OwnedBy"])js")},
      {"CREATE OR REPLACE SEQUENCE s START = 1, INCREMENT = 2 COMMENT = 'it''s' ORDER", "snowflake",
       seq(R"js(,"or_replace":true,"increment":2,"start":1,"order":true,"comment":"it's","property_order":["Start","Increment","Comment","Order"])js")},
      {"CREATE SEQUENCE s SCALE EXTEND SHARD KEEP SESSION SHARING = METADATA", "oracle",
       seq(R"js(,"sharing":"METADATA","scale_modifier":"EXTEND","shard_modifier":"","property_order":["Scale","Shard","Keep","Session","Sharing"])js")},
  };
  // EXPECT_EQ lets the remaining cases run after a mismatch, and the streamed SQL tells which one
  // failed.
  for (const auto& c : cases) EXPECT_EQ(outcome(c), c.expected) << c.sql;
}

TEST(CreateSequence, NumbersThatAreNotWholeOrInRange) {
  // The span is zero-based and half-open, while the column is one past its end: 1.5 covers [29,32)
  // and reports column 33. The rejected MAXVALUE is one above the largest signed 64-bit integer.
  const StatementCase cases[] = {
      {"CREATE SEQUENCE s START WITH 1.5", "postgres", "ERR 1:33 [29,32) Invalid integer: 1.5"},
      {"CREATE SEQUENCE s MAXVALUE 9223372036854775808", "postgres",
       "ERR 1:47 [27,46) Invalid integer: 9223372036854775808"},
      {"CREATE SEQUENCE s CACHE", "postgres", "ERR 1:24 [18,23) Expected Number, got end of input ('') near [SEQUENCE s CACHE]"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c), c.expected) << c.sql;
}

}  // namespace
}  // namespace varilex
