// Reserved words per target dialect: names the generator must quote when it
// writes them as bare identifiers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sql/dialects/dialect_type.h"

namespace varilex {

struct GeneratorConfig;

// The word sets, in the order of sql/dialects/reserved_words.toml.
enum class ReservedWordSet : std::uint8_t {
  None = 0,  // no word is reserved
  Default,
  MySQL,
  Doris,
  SingleStore,
  PostgreSQL,
  DuckDB,
  BigQuery,
  Trino,
  SQLite,
  Redshift,
  StarRocks,
  TSQL,  // selected by no target: the parser's T-SQL reserved words
};

// The set a generator target selects. Targets without a set (Generic,
// Snowflake, TSQL, Databricks, ..., and none) give None; bytes 34..254 give
// Default.
ReservedWordSet reserved_word_set_for(DialectType target);

// Whether `word` (A-Z compared as a-z, other bytes exact) is in the set. A
// word longer than 128 bytes is never reserved.
bool is_reserved_word_in(ReservedWordSet set, std::string_view word);

// Whether `word` (A-Z compared as a-z) opens a clause in the set's grammar
// though the set leaves it out: it stands bare as a label after AS, never as
// a column name.
bool opens_clause_in(ReservedWordSet set, std::string_view word);

// The lookup the generator's identifier writer uses: the set of the
// settings' target dialect.
bool is_reserved_word(const GeneratorConfig& settings, std::string_view word);

// The members of a set in byte order (empty for None).
std::vector<std::string_view> reserved_words_of(ReservedWordSet set);

}  // namespace varilex
