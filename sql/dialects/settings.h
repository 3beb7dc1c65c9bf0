// Builders of the settings objects. dialect_settings runs each at most once
// per process; the builders themselves cache nothing.
#pragma once

#include "sql/dialects/dialect.h"

namespace varilex {

// Whether `type` has settings of its own (every dialect but Generic); the
// others, and bytes outside the enumeration, use the default object.
bool has_own_settings(DialectType type);

// The default object: the default tokenizer record and the default generator
// record, whose target is none.
DialectSettings build_default_dialect_settings();

// The object of `type`: its tokenizer record and a generator record whose
// target is `type`, as dialect_settings.toml describes them; the default
// object for a type without settings of its own.
DialectSettings build_dialect_settings(DialectType type);

}  // namespace varilex
