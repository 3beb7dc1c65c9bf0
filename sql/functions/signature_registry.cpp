/*
 * Fills and reads the registry of argument counts. Registration writes each name to two maps, one
 * keyed by the folded name and one by the exact spelling, and a lookup picks one map by the case
 * setting. Filling goes through a RegistryBuilder: built-in rows first, then further names, then
 * grouping names. The finished registry is moved into a shared const object, which threads can
 * read without a lock because nothing changes it afterwards.
 */
#include "sql/functions/signature_registry.h"

#include <algorithm>

#include "sql/functions/catalogue_data.h"
#include "sql/optimizer/schema/names.h"

namespace varilex {
namespace {

// A linear search keeps the list in the order of registration, which a set would lose.
void add_unique(std::vector<FunctionArity>& list, const FunctionArity& a) {
  if (std::find(list.begin(), list.end(), a) == list.end()) list.push_back(a);
}

template <class Map, class Key>
const typename Map::mapped_type* find_in(const Map& m, const Key& k) {
  auto it = m.find(k);
  return it == m.end() ? nullptr : &it->second;
}

std::optional<std::span<const FunctionArity>> list_of(const FunctionSignatureRegistry::NameMap* names,
                                                      std::string_view name) {
  if (!names) return std::nullopt;
  auto it = names->find(name);
  if (it == names->end()) return std::nullopt;
  return std::span<const FunctionArity>(it->second);
}

void register_entry(RegistryBuilder& builder, function_data::CatalogueEntry e) {
  std::uint8_t d = resolve_dialect_name(builder, "duckdb");
  // 255 marks a name that is no dialect; the entry is dropped rather than filed under a false
  // dialect value.
  if (d == 255) return;
  builder.registry.register_function_arities(static_cast<DialectType>(d), e.name, std::move(e.arities));
}

}  // namespace

// function_arities uses the folded name as it is given, so callers must fold in the same way or
// names with letters outside ASCII may be missed.
std::string fold_function_name(std::string_view name) { return optimizer::unicode_lower(name); }

// The case setting comes from the function if it has one, else from the dialect, else it is
// case-insensitive. Only one map is then read, with no second try in the other. The span points
// into the registry, so registering more signatures for that name can invalidate it.
std::optional<std::span<const FunctionArity>> FunctionSignatureRegistry::function_arities(
    DialectType dialect, std::string_view name, std::string_view folded_name) const {
  bool case_sensitive = false;
  const auto* per_function = find_in(function_case_sensitive_, dialect);
  const bool* setting = per_function ? find_in(*per_function, folded_name) : nullptr;
  if (!setting) setting = find_in(dialect_case_sensitive_, dialect);
  if (setting) case_sensitive = *setting;
  if (case_sensitive) return list_of(exact_names(dialect), name);
  return list_of(folded_names(dialect), folded_name);
}

void FunctionSignatureRegistry::register_function_arities(DialectType dialect, std::string_view name,
                                                          std::vector<FunctionArity> arities) {
  // Indexing creates the name in both maps even when `arities` is empty, and a lookup then finds
  // an empty list. Registering "Foo" with {1, 1} and "FOO" with {2, 2} puts both under "foo" here,
  // while the exact map keeps a list for each spelling.
  auto& folded = functions_by_folded_name_[dialect][fold_function_name(name)];
  auto& exact = functions_by_exact_name_[dialect][std::string(name)];
  for (const FunctionArity& a : arities) {
    add_unique(folded, a);
    add_unique(exact, a);
  }
}

void FunctionSignatureRegistry::set_dialect_case_sensitive(DialectType dialect, bool flag) {
  dialect_case_sensitive_[dialect] = flag;
}

const FunctionSignatureRegistry::NameMap* FunctionSignatureRegistry::folded_names(DialectType dialect) const {
  return find_in(functions_by_folded_name_, dialect);
}

const FunctionSignatureRegistry::NameMap* FunctionSignatureRegistry::exact_names(DialectType dialect) const {
  return find_in(functions_by_exact_name_, dialect);
}

// Remembers failures as 255 too, so a name is parsed once per builder. The key is the name as
// spelled. The marker works only while no DialectType has the value 255.
std::uint8_t resolve_dialect_name(RegistryBuilder& builder, std::string_view name) {
  std::string key(name);
  if (auto it = builder.dialect_names.find(key); it != builder.dialect_names.end()) return it->second;
  auto parsed = parse_dialect_type(name);
  std::uint8_t result = parsed ? static_cast<std::uint8_t>(*parsed) : 255;
  builder.dialect_names.emplace(std::move(key), result);
  return result;
}

void register_duckdb_functions(RegistryBuilder& builder) {
  std::uint8_t d = resolve_dialect_name(builder, "duckdb");
  if (d != 255) builder.registry.set_dialect_case_sensitive(static_cast<DialectType>(d), false);
  // The order of registration shows in the result: when a later row repeats a name, its new
  // arities go behind the earlier ones.
  for (std::size_t i = 0; i < function_data::duckdb_builtin_count(); ++i)
    register_entry(builder, function_data::duckdb_builtin(i));
}

void build_duckdb_function_catalogue(RegistryBuilder& builder) {
  register_duckdb_functions(builder);
  for (std::size_t i = 0; i < function_data::duckdb_further_count(); ++i)
    register_entry(builder, function_data::duckdb_further(i));
}

// The static holds a reference of its own, so the registry, and spans taken from it, outlive the
// pointers that callers drop.
std::shared_ptr<const FunctionSignatureRegistry> duckdb_function_registry() {
  static const std::shared_ptr<const FunctionSignatureRegistry> registry = [] {
    RegistryBuilder builder;
    build_duckdb_function_catalogue(builder);
    // The grouping names go in under DuckDB directly, without name resolution.
    for (std::size_t i = 0; i < function_data::duckdb_grouping_count(); ++i) {
      auto e = function_data::duckdb_grouping(i);
      builder.registry.register_function_arities(DialectType::DuckDB, e.name, std::move(e.arities));
    }
    return std::make_shared<const FunctionSignatureRegistry>(std::move(builder.registry));
  }();
  return registry;
}

}  // namespace varilex
