/*
 * Decides whether a dialect knows a function name, asking in turn a short list of cast-like
 * keywords, the names its parser turns into nodes of their own, and the catalogue with the
 * signature tables. The parser names come from parsing one probe query per usable DuckDB catalogue
 * name, so each set is built on first need and kept until the process ends. DuckDB itself goes
 * from the keywords straight to the catalogue and never needs a set.
 */
#include "native/services/validation/function_names.h"

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/functions/known_functions.h"
#include "sql/parser/core/entries.h"
#include "sql/support/ascii.h"
#include "sql/validation/builtin_signatures.h"

namespace vantrel::validation {

using varilex::DialectType;
using K = varilex::ExpressionKind;

namespace {

// Keeps the probe query a plain call: a name such as "+" would change the shape of the SQL around
// it. `c | 0x20` folds ASCII upper case to lower, 'A' (0x41) to 'a' (0x61).
bool probe_shape(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!(c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))) return false;
  return true;
}

// One set per dialect with a parser of its own rules, built once.
const std::unordered_set<std::string>& parser_names(DialectType dialect) {
  // Built on the first call whatever the dialect, so a first PostgreSQL lookup builds two sets.
  // Initialization of a local static runs once even when threads arrive together.
  static const auto generic = collect_parser_function_names(DialectType::Generic);
  switch (dialect) {
    case DialectType::PostgreSQL: {
      static const auto s = collect_parser_function_names(dialect);
      return s;
    }
    case DialectType::BigQuery: {
      static const auto s = collect_parser_function_names(dialect);
      return s;
    }
    case DialectType::Snowflake: {
      static const auto s = collect_parser_function_names(dialect);
      return s;
    }
    case DialectType::TSQL: {
      static const auto s = collect_parser_function_names(dialect);
      return s;
    }
    case DialectType::Databricks: {
      static const auto s = collect_parser_function_names(dialect);
      return s;
    }
    default:
      return generic;
  }
}

std::string_view catalogue_dialect_name(DialectType dialect) {
  switch (dialect) {
    case DialectType::Snowflake: return "snowflake";
    case DialectType::BigQuery: return "bigquery";
    case DialectType::PostgreSQL: return "postgres";
    case DialectType::DuckDB: return "duckdb";
    default: return "";
  }
}

}  // namespace

std::unordered_set<std::string> collect_parser_function_names(DialectType dialect) {
  std::unordered_set<std::string> out;
  const auto& catalogue = varilex::dialect_function_catalogue();
  auto duckdb = catalogue.find("duckdb");
  if (duckdb == catalogue.end()) return out;
  const varilex::Dialect handle = varilex::dialect_from_type(dialect);
  for (const std::string& name : duckdb->second) {
    if (!probe_shape(name)) continue;
    auto parsed = varilex::parse_sql(handle, "SELECT " + name + "(probe)");
    // A name the dialect cannot parse as a call is left out of the set, not reported.
    if (!parsed.ok() || parsed.value().empty()) continue;
    const auto* select = parsed.value()[0].get_if<varilex::ast::Select>();
    if (select == nullptr || !parsed.value()[0].is(K::Select) || select->expressions.empty()) continue;
    const varilex::Expression& first = select->expressions[0];
    if (first.is(K::Column) || first.is(K::Function) || first.is(K::Anonymous)) continue;
    out.insert(name);
  }
  return out;
}

bool function_known_in_catalogue(std::string_view dialect_name, std::string_view name) {
  if (varilex::catalogue_has_function(dialect_name, name)) return true;
  return varilex::validation::snowflake_function_signature(dialect_name, name).has_value() ||
         varilex::validation::builtin_function_signature(dialect_name, name).has_value();
}

// The keywords are compared exactly as listed, in upper case; the lookups after them use a
// lower-cased copy.
bool is_known_function_name(DialectType dialect, std::string_view name) {
  for (std::string_view cast : {"CAST", "EXTRACT", "CONVERT", "TRY_CAST", "SAFE_CAST", "TRY_CONVERT"})
    if (name == cast) return true;
  std::string lower(name);
  for (char& c : lower) c = ascii::to_lower(c);
  if (dialect == DialectType::DuckDB) return function_known_in_catalogue("duckdb", lower);
  if (parser_names(dialect).contains(lower)) return true;
  return function_known_in_catalogue(catalogue_dialect_name(dialect), lower);
}

}  // namespace vantrel::validation
