// Builders of the seven per-dialect settings objects. dialect_settings runs
// each at most once per process; the builders themselves cache nothing.
#pragma once

#include "sql/dialects/dialect.h"

namespace varilex {

DialectSettings build_default_dialect_settings();
DialectSettings build_tsql_settings();
DialectSettings build_duckdb_settings();
DialectSettings build_bigquery_settings();
DialectSettings build_snowflake_settings();
DialectSettings build_databricks_settings();
DialectSettings build_postgresql_settings();

// The tokenizer records of the dialects with their own; each starts from
// default_tokenizer_settings().
TokenizerSettings tsql_tokenizer_settings();
TokenizerSettings duckdb_tokenizer_settings();
TokenizerSettings bigquery_tokenizer_settings();
TokenizerSettings snowflake_tokenizer_settings();
TokenizerSettings databricks_tokenizer_settings();
TokenizerSettings postgresql_tokenizer_settings();

}  // namespace varilex
