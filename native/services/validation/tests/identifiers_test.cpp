/*
 * Checks the normalization that replaces identifiers with hex tokens, so that names which differ
 * only in quoting or case can be compared as plain strings. One group of tests looks at the tokens
 * themselves and at a schema rewritten with them; the other runs whole queries through
 * normalize_sql_identifiers and looks at the diagnostics. Together they require that tokens agree
 * wherever a name is declared or referenced, and that none of them leaks into a message.
 */
#include "native/services/validation/identifiers.h"

#include <gtest/gtest.h>

#include "sql/support/json/record.h"

namespace vantrel::validation {
namespace {

ValidationSchema schema_of(std::string_view json) {
  auto schema = varilex::optimizer::read_validation_schema(json);
  EXPECT_TRUE(schema.ok()) << schema.error();
  return schema.value();
}

// Quoted column names put the schema in token mode; keys and references
// must name the same tokens, or the foreign-key checks report names that
// the schema does declare.
constexpr std::string_view kKeyedSchema = R"({"tables":[
  {"name":"customers","columns":[{"name":"\"Id\"","type":"INT","primaryKey":true}],"primaryKey":["\"Id\""]},
  {"name":"orders","columns":[{"name":"\"CustId\"","type":"INT","references":{"table":"customers","column":"\"Id\""}}],
   "foreignKeys":[{"columns":["\"CustId\""],"references":{"table":"customers","columns":["\"Id\""]}}]}]})";

// Reference checks are switched on so that the foreign-key rules run; without them a key whose
// token failed to match would go unnoticed.
NormalizationSettings settings(varilex::DialectType dialect) {
  NormalizationSettings s;
  s.dialect = dialect;
  s.options.check_references = true;
  return s;
}

TEST(IdentifierNormalization, TokenModeTokenizesKeysAndReferences) {
  const ValidationSchema schema = schema_of(kKeyedSchema);
  ASSERT_TRUE(uses_token_mode(settings(varilex::DialectType::PostgreSQL), schema));
  const ValidationSchema tokens = tokenized_schema(schema, varilex::DialectType::PostgreSQL);
  const std::string id = schema_name_token("\"Id\"", varilex::DialectType::PostgreSQL);
  EXPECT_EQ(id, "__VNT_ID_4964");
  EXPECT_EQ(tokens.tables[0].columns[0].name, id);
  EXPECT_EQ(tokens.tables[0].primary_key, std::vector<std::string>{id});
  EXPECT_EQ(tokens.tables[1].columns[0].references->column, id);
  // A reference must carry the same token as the table's own name, or the foreign key would point
  // to a table the schema does not declare.
  EXPECT_EQ(tokens.tables[1].columns[0].references->table, tokens.tables[0].name);
  EXPECT_EQ(tokens.tables[1].foreign_keys[0].columns, std::vector<std::string>{tokens.tables[1].columns[0].name});
  EXPECT_EQ(tokens.tables[1].foreign_keys[0].references.columns, std::vector<std::string>{id});

  auto result = normalize_sql_identifiers(settings(varilex::DialectType::PostgreSQL),
                                          R"(SELECT o."CustId" FROM orders o JOIN customers c ON o."CustId" = c."Id")",
                                          schema, nullptr);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result.value().valid);
  // The streamed errors[0] is evaluated only when the expectation fails, that is, when the list
  // has an element.
  EXPECT_TRUE(result.value().errors.empty()) << result.value().errors[0].message;
}

TEST(IdentifierNormalization, SchemaNameTokens) {
  using varilex::DialectType;
  // Snowflake folds unquoted names to upper case: both spellings meet.
  EXPECT_EQ(schema_name_token("\"AMOUNT\"", DialectType::Snowflake), "__VNT_ID_414D4F554E54");
  // The unquoted name becomes AMOUNT before encoding, hence 41 4D 4F 55 4E 54, the same bytes as
  // the quoted name above.
  EXPECT_EQ(schema_name_token("amount", DialectType::Snowflake), "__VNT_ID_414D4F554E54");
  // A doubled quote inside quotes is one quote.
  EXPECT_EQ(schema_name_token("\"a\"\"b\"", DialectType::PostgreSQL), "__VNT_ID_612262");
  EXPECT_EQ(schema_name_token("", DialectType::PostgreSQL), "__VNT_ID_");
}

TEST(IdentifierNormalization, MessagesShowTheSqlSpelling) {
  const ValidationSchema schema = schema_of(R"({"tables":[{"name":"t","columns":[{"name":"\"Amount\""}]}]})");
  // PostgreSQL folds the unquoted name to lower case, so amount does not meet the declared
  // "Amount". The message must still give both names as the SQL spells them.
  auto result = normalize_sql_identifiers(settings(varilex::DialectType::PostgreSQL), "SELECT amount FROM t", schema,
                                          nullptr);
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(result.value().errors.size(), 1u);
  EXPECT_EQ(result.value().errors[0].message, "Unknown column 'amount' in table 't'");
  // With quotes the spelling is exact, so the same column is found and no error remains.
  auto quoted = normalize_sql_identifiers(settings(varilex::DialectType::PostgreSQL), R"(SELECT "Amount" FROM t)",
                                          schema, nullptr);
  ASSERT_TRUE(quoted.ok());
  EXPECT_TRUE(quoted.value().errors.empty());
}

}  // namespace
}  // namespace vantrel::validation
