/*
 * Turns a dialect type or a name into a handle over shared, immutable settings. Built-in records
 * are made on first use and kept for the process, while custom ones sit in a registry behind a
 * reader-writer lock. A lookup by name reaches that registry only after the built-in names have
 * failed.
 */
#include "sql/dialects/dialect.h"

#include <cstddef>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "sql/dialects/custom_dialect.h"
#include "sql/dialects/generator_config.h"
#include "sql/dialects/settings.h"

namespace varilex {

DialectSettings dialect_settings(DialectType type) {
  // Built once, on first use, from any thread.
  const auto index = static_cast<std::size_t>(type);
  // The range test comes first and short-circuits, so a value such as 255 never indexes the
  // 34-element arrays below.
  if (index >= kDialectTypeCount || !has_own_settings(type)) {
    static const DialectSettings shared = build_default_dialect_settings();
    return shared;
  }
  static std::once_flag once[kDialectTypeCount];
  static DialectSettings built[kDialectTypeCount];
  // One flag per type: building one dialect does not hold up callers of another, and a build that
  // throws leaves its flag unset for the next call to retry.
  std::call_once(once[index], [&] { built[index] = build_dialect_settings(type); });
  return built[index];
}

Dialect dialect_from_type(DialectType type) {
  DialectSettings s = dialect_settings(type);
  return Dialect{std::move(s.tokenizer_settings), std::move(s.generator_settings), type};
}

namespace {

// Being transparent, together with std::equal_to<>, it lets find take a string_view without
// building a std::string key.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct CustomRegistry {
  std::shared_mutex lock;
  std::unordered_map<std::string, std::shared_ptr<const CustomDialect>, StringHash, std::equal_to<>> entries;
};

CustomRegistry& custom_dialect_registry() {
  static CustomRegistry registry;
  return registry;
}

}  // namespace

void register_custom_dialect(std::string name, CustomDialect dialect) {
  // Allocated before the lock is taken, which keeps the exclusive section short.
  auto entry = std::make_shared<const CustomDialect>(std::move(dialect));
  CustomRegistry& registry = custom_dialect_registry();
  std::unique_lock guard(registry.lock);
  registry.entries.insert_or_assign(std::move(name), std::move(entry));
}

std::shared_ptr<const CustomDialect> find_custom_dialect(std::string_view name) {
  CustomRegistry& registry = custom_dialect_registry();
  std::shared_lock guard(registry.lock);
  auto it = registry.entries.find(name);
  // The shared_ptr is copied while the lock is still held, so a later replacement cannot free an
  // entry that a reader is using.
  return it == registry.entries.end() ? nullptr : it->second;
}

std::optional<Dialect> dialect_by_name(std::string_view name) {
  auto builtin = parse_dialect_type(name);
  if (builtin.ok()) return dialect_from_type(*builtin);
  std::shared_ptr<const CustomDialect> entry = find_custom_dialect(name);
  if (!entry) return std::nullopt;
  // The handle gets its own copy of the entry's generator settings.
  return Dialect{entry->tokenizer_settings, std::make_shared<const GeneratorConfig>(entry->generator_settings),
                 entry->base_dialect};
}

}  // namespace varilex
