/*
 * Finds a function's signatures in two steps: a mode chooses which of two tables to read and under
 * which of the two names, then a plain lookup by dialect and name follows. The default catalogue
 * sets no modes, so its lookups go by the second name.
 */
#include "sql/functions/signature_catalogue.h"

#include "sql/functions/catalogue_data.h"

namespace varilex {
namespace {

// Gives null when either the dialect or the name is missing. The pointer leads into the table, so
// it is good only while that entry stays.
template <class V>
const V* find_name(const FunctionSignatureCatalogue::ByDialect<V>& table, DialectType d, std::string_view name) {
  auto outer = table.find(d);
  if (outer == table.end()) return nullptr;
  auto inner = outer->second.find(name);
  return inner == outer->second.end() ? nullptr : &inner->second;
}

}  // namespace

std::optional<std::span<const FunctionArity>> lookup_function_signatures(const FunctionSignatureCatalogue& catalogue,
                                                                         DialectType dialect,
                                                                         std::string_view first_name,
                                                                         std::string_view second_name) {
  std::optional<std::uint8_t> mode;
  // A mode set for the name wins over the dialect's: with 1 for the dialect and 0 for the name,
  // the second-name table is read.
  if (const std::uint8_t* m = find_name(catalogue.name_modes, dialect, second_name)) {
    mode = *m;
  } else if (auto it = catalogue.dialect_modes.find(dialect); it != catalogue.dialect_modes.end()) {
    mode = it->second;
  }
  // An unset mode compares unequal to 1 and so takes the second-name table.
  const std::vector<FunctionArity>* list = mode == std::uint8_t{1}
                                               ? find_name(catalogue.first_names, dialect, first_name)
                                               : find_name(catalogue.second_names, dialect, second_name);
  // No entry gives nothing, whereas an entry with an empty list gives an empty span; callers can
  // tell the two apart.
  if (!list) return std::nullopt;
  return std::span<const FunctionArity>(*list);
}

// Fills only DuckDB's second-name table, so any other dialect finds nothing here.
const FunctionSignatureCatalogue& default_function_signature_catalogue() {
  static const FunctionSignatureCatalogue catalogue = [] {
    FunctionSignatureCatalogue c;
    auto& duckdb = c.second_names[DialectType::DuckDB];
    for (std::size_t i = 0; i < function_data::duckdb_grouping_count(); ++i) {
      auto e = function_data::duckdb_grouping(i);
      duckdb.emplace(std::string(e.name), std::move(e.arities));
    }
    return c;
  }();
  return catalogue;
}

}  // namespace varilex
