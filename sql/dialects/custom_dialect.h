// The process-wide registry of custom dialects. Nothing in the system
// registers one, so dialect_by_name normally answers from the built-in names
// alone; registration exists for embedders and tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "sql/dialects/dialect.h"
#include "sql/dialects/generator_config.h"

namespace varilex {

struct CustomDialect {
  GeneratorConfig generator_settings;
  std::shared_ptr<const TokenizerSettings> tokenizer_settings;
  DialectType base_dialect = DialectType::Generic;
};

// Adds or replaces the entry under `name` (compared byte for byte). A name
// that parse_dialect_type accepts can be registered but is never found, since
// built-in names win.
void register_custom_dialect(std::string name, CustomDialect dialect);

// The entry under exactly `name`, or null.
std::shared_ptr<const CustomDialect> find_custom_dialect(std::string_view name);

}  // namespace varilex
