/*
 * Answers keyword questions by picking the dialect's word set and looking the word up in it. Sets
 * are built lazily, so a dialect that is not asked about costs no parsing.
 */
#include "native/services/validation/reserved_keywords.h"

#include "native/services/validation/generated/keyword_lists.inc"
#include "sql/functions/known_functions.h"

namespace vantrel::validation {

namespace {

using varilex::DialectType;
using varilex::KnownFunctionSet;

// Each set is read from its text on first use, once, then shared read-only.
template <const char* Text>
const KnownFunctionSet& keyword_set() {
  // Each Text has its own static, initialised once even when several threads ask first together.
  static const KnownFunctionSet set = [] {
    KnownFunctionSet s;
    varilex::parse_keyword_list(Text, s);
    return s;
  }();
  return set;
}

// Databricks needs its own case: without it the default would apply the generic list.
const KnownFunctionSet& set_for(DialectType dialect) {
  switch (dialect) {
    case DialectType::PostgreSQL: return keyword_set<kPostgresqlKeywordsText>();
    case DialectType::BigQuery: return keyword_set<kBigqueryKeywordsText>();
    case DialectType::Snowflake: return keyword_set<kSnowflakeKeywordsText>();
    case DialectType::DuckDB: return keyword_set<kDuckdbKeywordsText>();
    case DialectType::TSQL: return keyword_set<kTsqlKeywordsText>();
    case DialectType::Databricks: return keyword_set<kDatabricksKeywordsText>();
    default: return keyword_set<kGenericKeywordsText>();
  }
}

}  // namespace

bool is_reserved_keyword(DialectType dialect, std::string_view word) { return set_for(dialect).contains(word); }

}  // namespace vantrel::validation
