// The settings objects (the shared default one and one per dialect) and the
// query rules, each from the description in dialect_settings.toml.
#include "sql/dialects/settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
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

// Each dialect's place in kOwnSettings by its byte (kNoOwn: none): the
// query rules are asked per VALUES list and FROM item.
constexpr std::uint8_t kNoOwn = 0xFF;
constexpr std::array<std::uint8_t, 256> kOwnPlace = [] {
  std::array<std::uint8_t, 256> place{};
  place.fill(kNoOwn);
  for (std::size_t i = 0; i < std::size(kOwnSettings); ++i)
    place[static_cast<std::uint8_t>(kOwnSettings[i].dialect)] = static_cast<std::uint8_t>(i);
  return place;
}();

const OwnSettings* own_settings(DialectType type) {
  const std::uint8_t place = kOwnPlace[static_cast<std::uint8_t>(type)];
  return place == kNoOwn ? nullptr : &kOwnSettings[place];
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
