// The settings objects (the shared default one and one per dialect) and the
// query rules, each from the description in dialect_settings.toml.
#include "sql/dialects/settings.h"

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "sql/dialects/generator_config.h"
#include "sql/dialects/query_rules.h"
#include "sql/tokens/tokenizer_settings.h"

namespace varilex {

namespace {

#include "sql/dialects/dialect_settings_data.inc"

DialectSettings share(TokenizerSettings tokenizer, GeneratorConfig generator) {
  // Shared records never change again: their scanner switches are settled.
  auto settled = std::make_shared<TokenizerSettings>(std::move(tokenizer));
  settle_scan_switches(*settled);
  return DialectSettings{std::move(settled), std::make_shared<const GeneratorConfig>(std::move(generator))};
}

const OwnSettings* own_settings(DialectType type) {
  for (const auto& own : kOwnSettings)
    if (own.dialect == type) return &own;
  return nullptr;
}

}  // namespace

bool has_own_settings(DialectType type) { return own_settings(type) != nullptr; }

const QueryRules& query_rules(DialectType type) {
  static constexpr QueryRules lenient{};
  const OwnSettings* own = own_settings(type);
  return own != nullptr ? own->rules : lenient;
}

DialectSettings build_default_dialect_settings() {
  return share(default_tokenizer_settings(), GeneratorConfig{});
}

DialectSettings build_dialect_settings(DialectType type) {
  const OwnSettings* own = own_settings(type);
  if (own == nullptr) return build_default_dialect_settings();
  return share(own->tokenizer != nullptr ? own->tokenizer() : default_tokenizer_settings(), own->generator());
}

}  // namespace varilex
