// The code table and the diagnostic records: severity rules, placeholders
// and the JSON form of a result.
#include <gtest/gtest.h>

#include <set>

#include "sql/validation/diagnostics.h"

namespace varilex::validation {
namespace {

// Pins the message table and the records made from it, from single rows up to the JSON a caller
// receives. A message id selects a row, the strict flag picks code and severity from it, and the
// arguments fill its text. The finished diagnostics then go through make_result, which derives the
// validity flag, and result_json, which writes them out. The tests share no state, and the
// expected texts are spelled out in full, so a change of wording or field order shows up here.
TEST(CodeTable, EveryRowIsWellFormed) {
  std::set<std::string> keys;
  for (std::size_t i = 0; i < kMessageCount; ++i) {
    const MessageRow& row = kMessages[i];
    EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    EXPECT_EQ(std::string(row.code).size(), 4u) << row.key;
    // Only a StrictPair row may carry two different codes. Under the other rules the two columns
    // must agree, so a reader of either column gets the same code whatever the mode.
    if (row.rule != SeverityRule::StrictPair) EXPECT_STREQ(row.code, row.warning_code) << row.key;
    else EXPECT_EQ(row.warning_code[0], 'W') << row.key;
  }
}

// Covers the three ways strict mode can act: on severity alone (unknown_table stays E200), on code
// and severity together (E221 becomes W222), or on nothing.
TEST(CodeTable, StrictnessDecidesCodeAndSeverity) {
  struct Row {
    MessageId id;
    bool strict;
    const char* code;
    DiagnosticSeverity severity;
  };
  const Row rows[] = {
      // one code: only the severity follows strict mode
      {MessageId::unknown_table, true, "E200", DiagnosticSeverity::Error},
      {MessageId::unknown_table, false, "E200", DiagnosticSeverity::Warning},
      // a pair: the warning partner outside strict mode
      {MessageId::ambiguous_column, true, "E221", DiagnosticSeverity::Error},
      {MessageId::ambiguous_column, false, "W222", DiagnosticSeverity::Warning},
      // fixed rules ignore strict mode
      {MessageId::duplicate_table_alias, false, "E233", DiagnosticSeverity::Error},
      {MessageId::limit_without_order_by, true, "W004", DiagnosticSeverity::Warning},
  };
  for (const Row& r : rows) {
    std::vector<std::string_view> args;
    // The argument count has to suit the placeholders of the message: two for ambiguous_column
    // (name and table count), none for limit_without_order_by, one for the others. A new row whose
    // message takes another number needs its own branch here.
    ValidationDiagnostic d = r.id == MessageId::ambiguous_column
                                 ? make_diagnostic(r.id, r.strict, std::nullopt, {"a", "2"})
                             : r.id == MessageId::limit_without_order_by
                                 ? make_diagnostic(r.id, r.strict, std::nullopt)
                                 : make_diagnostic(r.id, r.strict, std::nullopt, {"x"});
    EXPECT_EQ(d.code, r.code) << message_row(r.id).key << " strict=" << r.strict;
    EXPECT_EQ(d.severity, r.severity) << message_row(r.id).key << " strict=" << r.strict;
  }
}

// Each message has two placeholders, so swapped arguments would change the text and fail the
// comparison.
TEST(CodeTable, PlaceholdersFillInOrder) {
  EXPECT_EQ(format_message(MessageId::unknown_qualifier, {"x", "a"}),
            "Unknown table or alias 'x' referenced by column 'a'");
  EXPECT_EQ(format_message(MessageId::ambiguous_column, {"id", "2"}),
            "Ambiguous unqualified column 'id' found in 2 referenced tables");
}

TEST(ValidationResultJson, PositionsAndValidity) {
  // The span reads start, end, line, column, which is how 14, 21, 1 and 22 come back in the JSON
  // below.
  ValidationDiagnostic positioned = make_diagnostic(MessageId::unknown_table, true, Span(14, 21, 1, 22), {"m"});
  ValidationDiagnostic bare = make_diagnostic(MessageId::limit_without_order_by, true, std::nullopt);
  // A warning alone leaves the result valid; an error clears the flag.
  ValidationResult warnings_only = make_result({bare});
  EXPECT_TRUE(warnings_only.valid);
  // Without a position, line and column are written as null, while start and end are left out
  // altogether.
  EXPECT_EQ(result_json(warnings_only),
            "{\"valid\":true,\"errors\":[{\"message\":\"LIMIT without ORDER BY produces non-deterministic "
            "results\",\"line\":null,\"column\":null,\"severity\":\"warning\",\"code\":\"W004\"}]}");
  ValidationResult with_error = make_result({positioned});
  EXPECT_FALSE(with_error.valid);
  EXPECT_EQ(result_json(with_error),
            "{\"valid\":false,\"errors\":[{\"message\":\"Unknown table 'm'\",\"line\":1,\"column\":22,"
            "\"severity\":\"error\",\"code\":\"E200\",\"start\":14,\"end\":21}]}");
  EXPECT_EQ(result_json(make_result({})), "{\"valid\":true,\"errors\":[]}");
}

}  // namespace
}  // namespace varilex::validation
