// The seven settings objects: each starts from the default tokenizer and
// generator records and changes only what its dialect needs.
#include "sql/dialects/settings.h"

#include <memory>
#include <utility>

#include "sql/dialects/generator_config.h"
#include "sql/tokens/tokenizer_settings.h"

namespace varilex {

namespace {

DialectSettings share(TokenizerSettings tokenizer, GeneratorConfig generator) {
  return DialectSettings{std::make_shared<const TokenizerSettings>(std::move(tokenizer)),
                         std::make_shared<const GeneratorConfig>(std::move(generator))};
}

GeneratorConfig generator_for(DialectType target) {
  GeneratorConfig g;
  g.dialect = target;
  return g;
}

void add_backslash_escape(TokenizerSettings& t) { t.string_escapes.push_back(U'\\'); }

}  // namespace

TokenizerSettings tsql_tokenizer_settings() {
  TokenizerSettings t = default_tokenizer_settings();
  t.identifiers.insert(U'[', U']');
  t.hex_number_literals = true;
  t.empty_hex_literals = true;
  return t;
}

TokenizerSettings duckdb_tokenizer_settings() {
  TokenizerSettings t = default_tokenizer_settings();
  t.quotes.erase("\"\"\"");
  t.strip_number_underscores = true;
  return t;
}

TokenizerSettings bigquery_tokenizer_settings() {
  TokenizerSettings t = default_tokenizer_settings();
  // Double quotes delimit strings, never names; names use backquotes only.
  t.identifiers.erase(U'"');
  t.quotes.insert_or_assign("\"", "\"");
  t.quotes.insert_or_assign("'''", "'''");
  t.string_escapes = {U'\'', U'\\'};
  t.identifier_backslash_escapes = true;
  t.b_strings_are_bytes = true;
  t.hex_number_literals = true;
  t.hex_literals_are_numbers = true;
  t.hash_comments = true;
  return t;
}

TokenizerSettings snowflake_tokenizer_settings() {
  TokenizerSettings t = default_tokenizer_settings();
  t.quotes.insert_or_assign("$$", "$$");
  add_backslash_escape(t);
  t.escape_follow_chars = {U'\'', U'"', U'\\', U'b', U'f', U'n', U'r', U't', U'0',
                           U'1',  U'2', U'3',  U'4', U'5', U'6', U'7', U'x', U'u'};
  t.comments.insert_or_assign("//", std::nullopt);
  t.nested_comments = false;
  return t;
}

TokenizerSettings databricks_tokenizer_settings() {
  TokenizerSettings t = default_tokenizer_settings();
  t.identifiers.clear();
  t.identifiers.insert(U'`', U'`');
  t.quotes.insert_or_assign("\"", "\"");
  add_backslash_escape(t);
  t.keywords.insert("DIV", TokenType::Div);
  t.keywords.insert("REPAIR", TokenType::Command);
  t.keywords.insert("MSCK", TokenType::Command);
  t.numeric_literals = {{"L", "BIGINT"}, {"S", "SMALLINT"}, {"Y", "TINYINT"},
                        {"D", "DOUBLE"}, {"F", "FLOAT"},    {"BD", "DECIMAL"}};
  t.identifiers_can_start_with_digit = true;
  t.raw_strings_keep_escaped_quotes = false;
  return t;
}

TokenizerSettings postgresql_tokenizer_settings() {
  TokenizerSettings t = default_tokenizer_settings();
  t.quotes.insert_or_assign("$$", "$$");
  for (const char* command : {"EXEC", "BASE_BACKUP", "CREATE_REPLICATION_SLOT", "DROP_REPLICATION_SLOT",
                              "IDENTIFY_SYSTEM", "READ_REPLICATION_SLOT", "START_REPLICATION", "TIMELINE_HISTORY"}) {
    t.keywords.insert(command, TokenType::Command);
  }
  return t;
}

DialectSettings build_default_dialect_settings() {
  return share(default_tokenizer_settings(), GeneratorConfig{});
}

DialectSettings build_tsql_settings() {
  GeneratorConfig g = generator_for(DialectType::TSQL);
  g.identifier_quote_start = U'[';
  g.identifier_quote_end = U']';
  g.identifier_quote = U'[';
  g.sample_seed_keyword = "REPEATABLE";
  g.null_ordering_supported = false;
  g.recursive_keyword = false;
  g.multi_argument_count_distinct = false;
  g.select_trailing_clauses = false;
  g.add_column_keyword = false;
  g.parameter_default_equals = true;
  g.computed_column_type = false;
  g.set_operation_all_supported = false;
  return share(tsql_tokenizer_settings(), std::move(g));
}

DialectSettings build_duckdb_settings() {
  GeneratorConfig g = generator_for(DialectType::DuckDB);
  g.sample_seed_keyword = "REPEATABLE";
  g.json_key_value_separator = ",";
  g.null_treatment_inside_call = true;
  g.multi_argument_count_distinct = false;
  g.join_hints = false;
  g.struct_literal_braces = true;
  g.bracket_array_literals = true;
  return share(duckdb_tokenizer_settings(), std::move(g));
}

DialectSettings build_bigquery_settings() {
  GeneratorConfig g = generator_for(DialectType::BigQuery);
  g.identifier_quote_start = U'`';
  g.identifier_quote_end = U'`';
  g.identifier_quote = U'`';
  g.json_key_value_separator = ",";
  g.analyze_options_keyword = "OPTIONS";
  g.null_ordering_supported = false;
  g.null_treatment_inside_call = true;
  g.fold_limit_constants = true;
  g.plural_interval_units = false;
  g.table_alias_columns = false;
  g.join_hints = false;
  g.unnest_with_ordinality = false;
  g.pivot_literal_aliases = false;
  g.set_operation_all_supported = false;
  // BigQuery keeps function names as the source wrote them.
  g.function_name_case = FunctionNameCase::AsWritten;
  return share(bigquery_tokenizer_settings(), std::move(g));
}

DialectSettings build_snowflake_settings() {
  GeneratorConfig g = generator_for(DialectType::Snowflake);
  g.json_key_value_separator = ",";
  g.array_size_function = "ARRAY_SIZE";
  g.insert_overwrite_keyword = " OVERWRITE INTO";
  g.fold_limit_constants = true;
  g.interval_unit_in_string = true;
  g.join_hints = false;
  g.create_table_copy = false;
  g.unnest_with_ordinality = false;
  g.merge_by_source_target = false;
  g.bracket_array_literals = true;
  g.set_operation_all_supported = false;
  return share(snowflake_tokenizer_settings(), std::move(g));
}

DialectSettings build_databricks_settings() {
  GeneratorConfig g = generator_for(DialectType::Databricks);
  g.identifier_quote_start = U'`';
  g.identifier_quote_end = U'`';
  g.identifier_quote = U'`';
  g.sample_seed_keyword = "REPEATABLE";
  g.struct_field_separator = ": ";
  g.digit_leading_identifiers = true;
  g.function_body_as = false;
  g.comment_option_equals = false;
  return share(databricks_tokenizer_settings(), std::move(g));
}

DialectSettings build_postgresql_settings() {
  GeneratorConfig g = generator_for(DialectType::PostgreSQL);
  g.sample_seed_keyword = "REPEATABLE";
  g.interval_unit_in_string = true;
  g.multi_argument_count_distinct = false;
  g.join_hints = false;
  g.explicit_frame_end = true;
  return share(postgresql_tokenizer_settings(), std::move(g));
}

}  // namespace varilex
