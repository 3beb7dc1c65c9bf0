// Lookups over the generated function-name table: one binary search per
// question, no allocation.
#include "sql/parser/calls/function_names.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "sql/parser/grammar.h"

namespace varilex {

namespace {

struct FunctionNameEntry {
  std::string_view name;
  std::int16_t alias_of;    // index of the canonical entry, or -1
  std::int8_t parse_class;  // -1: no parse-spec entry
  std::int8_t family;       // -1: no family
  std::int8_t category;     // -1: no category
  std::uint8_t flags;
  std::uint16_t aliases_first;  // into kFunctionAliasPool
  std::uint16_t aliases_count;
};

constexpr std::uint8_t kNoParens = 1;
constexpr std::uint8_t kAggregate = 2;
constexpr std::uint8_t kDuckdbAggregate = 4;

#include "sql/parser/calls/function_names_data.inc"

const FunctionNameEntry* find_name(std::string_view upper) {
  auto it = std::lower_bound(std::begin(kFunctionNames), std::end(kFunctionNames), upper,
                             [](const FunctionNameEntry& e, std::string_view n) { return e.name < n; });
  if (it == std::end(kFunctionNames) || it->name != upper) return nullptr;
  return &*it;
}

}  // namespace

std::string_view function_alias_target(std::string_view upper) {
  const FunctionNameEntry* e = find_name(upper);
  if (!e || e->alias_of < 0) return upper;
  return kFunctionNames[e->alias_of].name;
}

std::optional<FunctionParseSpec> function_parse_spec(std::string_view canonical) {
  const FunctionNameEntry* e = find_name(canonical);
  if (!e || e->parse_class < 0) return std::nullopt;
  return FunctionParseSpec{e->name,
                           std::span<const std::string_view>(kFunctionAliasPool + e->aliases_first, e->aliases_count),
                           static_cast<std::uint8_t>(e->parse_class)};
}

std::optional<FunctionFamily> function_family_of(std::string_view canonical) {
  const FunctionNameEntry* e = find_name(canonical);
  if (!e || e->family < 0) return std::nullopt;
  return static_cast<FunctionFamily>(e->family);
}

std::optional<std::uint8_t> function_category_of(std::string_view canonical) {
  const FunctionNameEntry* e = find_name(canonical);
  if (!e || e->category < 0) return std::nullopt;
  return static_cast<std::uint8_t>(e->category);
}

bool function_name_set_contains(std::string_view upper) {
  const FunctionNameEntry* e = find_name(upper);
  return e && (e->flags & kNoParens);
}

bool is_aggregate_function_name(std::string_view name, DialectType dialect) {
  // Upper-cased into a buffer: no known name is longer.
  if (name.size() > kLongestFunctionName) return false;
  char buf[kLongestFunctionName];
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    buf[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  const FunctionNameEntry* e = find_name(std::string_view(buf, name.size()));
  if (!e) return false;
  if (e->flags & kAggregate) return true;
  return (e->flags & kDuckdbAggregate) && dialect == DialectType::DuckDB;
}

}  // namespace varilex
