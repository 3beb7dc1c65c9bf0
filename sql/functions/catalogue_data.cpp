/*
 * Turns the generated static rows into entries that the catalogues take. Each row points at a run
 * of one shared arity table, and entry() copies that run into a vector the entry owns. The index
 * functions check no range, so callers loop below the matching count.
 */
#include "sql/functions/catalogue_data.h"

#include "sql/functions/generated/function_catalogue_data.inc"

namespace varilex::function_data {
namespace {

CatalogueEntry entry(const FunctionRow& row) {
  CatalogueEntry e{row.name, {}};
  e.arities.reserve(row.arity_count);
  for (std::size_t i = 0; i < row.arity_count; ++i) {
    const ArityData& a = kArities[row.first_arity + i];
    FunctionArity arity{a.min_args, std::nullopt};
    // A negative maximum in the data means no upper bound: 1 and -1 become the arity "1+".
    if (a.max_args >= 0) arity.max_args = static_cast<std::size_t>(a.max_args);
    e.arities.push_back(arity);
  }
  return e;
}

}  // namespace

std::size_t duckdb_builtin_count() { return std::size(kDuckdbBuiltins); }
CatalogueEntry duckdb_builtin(std::size_t i) { return entry(kDuckdbBuiltins[i]); }
std::size_t duckdb_further_count() { return std::size(kDuckdbFurther); }
CatalogueEntry duckdb_further(std::size_t i) { return entry(kDuckdbFurther[i]); }
std::size_t duckdb_grouping_count() { return std::size(kDuckdbGrouping); }
CatalogueEntry duckdb_grouping(std::size_t i) { return entry(kDuckdbGrouping[i]); }
std::string_view snowflake_spellings_text() { return {kSnowflakeSpellingsText, sizeof(kSnowflakeSpellingsText) - 1}; }

}  // namespace varilex::function_data
