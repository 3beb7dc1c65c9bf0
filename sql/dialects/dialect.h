// Dialect handles: the shared per-dialect settings that callers pass to the
// tokenize, parse and generate entries.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "sql/dialects/dialect_type.h"

namespace varilex {

struct TokenizerSettings;  // sql/tokens/tokenizer_settings.h
struct GeneratorConfig;    // sql/dialects/generator_config.h

// The settings of one dialect: two immutable records, shared by every copy.
struct DialectSettings {
  std::shared_ptr<const TokenizerSettings> tokenizer_settings;
  std::shared_ptr<const GeneratorConfig> generator_settings;
};

// What a caller holds for one dialect. Copying shares both records. The
// parser reads only the dialect type, the tokenizer only the tokenizer
// settings and the generator only the generator settings.
struct Dialect {
  std::shared_ptr<const TokenizerSettings> tokenizer_settings;
  std::shared_ptr<const GeneratorConfig> generator_settings;
  DialectType dialect_type = DialectType::Generic;
};

// The settings pair of a dialect. PostgreSQL, BigQuery, Snowflake, DuckDB,
// TSQL and Databricks have records of their own; every other value (255
// included) shares the default records. Built once per process on first use.
DialectSettings dialect_settings(DialectType type);

// Never fails.
Dialect dialect_from_type(DialectType type);

// A built-in name (as parse_dialect_type reads it) first, then the custom
// registry by exact name; none when neither knows the name.
std::optional<Dialect> dialect_by_name(std::string_view name);

}  // namespace varilex
