// The library's generation entries: a syntax tree to SQL text with a
// dialect's generator settings.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sql/ast/expression.h"
#include "sql/core/error.h"
#include "sql/core/guard_options.h"
#include "sql/dialects/dialect.h"
#include "sql/support/result.h"

namespace varilex {

// The dialect's generator settings, or the defaults where it has none.
std::shared_ptr<const GeneratorConfig> generator_settings_of(const Dialect& dialect);

// Generates with the handle's shared settings (no copy).
vantrel::Result<std::string, SqlError> generate_sql(const Dialect& dialect, const Expression& tree);
// With options: on a copy of the settings whose guard limits are the given
// record (absent limits are not checked); without: generate_sql.
vantrel::Result<std::string, SqlError> generate_sql_with_options(const Dialect& dialect, const Expression& tree,
                                                                 const std::optional<ComplexityGuardOptions>& options);
// Writes `part`, a part of a tree already measured within the tree limits of
// the handle's settings (`generator_tree_limits`), without measuring it
// again. Only for such parts: any other tree goes through generate_sql.
vantrel::Result<std::string, SqlError> generate_sql_of_measured_part(const Dialect& dialect, const Expression& part);
// The syntax-tree limits the handle's settings check before writing.
const ComplexityGuardOptions& generator_tree_limits(const Dialect& dialect);
// Whether a tree measured within `measured` is within `checked` too: each
// limit checked is one measured no wider. Parts of such a tree may be
// written by generate_sql_of_measured_part.
bool measured_within_limits(const ComplexityGuardOptions& measured, const ComplexityGuardOptions& checked);
// With both mode flags on: an ordered item's explicit NULLS FIRST/LAST is
// always written, and Snowflake JSON extraction keeps the colon path form.
vantrel::Result<std::string, SqlError> generate_sql_with_mode_flags(const Dialect& dialect, const Expression& tree);
// The formatter's form: pretty layout on a copy of the settings, with both
// mode flags on.
vantrel::Result<std::string, SqlError> generate_sql_pretty(const Dialect& dialect, const Expression& tree);

// How a tree read in one dialect is written for another.
struct TranspileOptions {
  // The tree limits checked before writing; absent: the target's own.
  std::optional<ComplexityGuardOptions> guard;
  // Both mode flags of generate_sql_with_mode_flags.
  bool mode_flags = false;
  // What a construct the target cannot express does (the generator's
  // unsupported level: 1 warns, 2 fails after writing, 3 fails at once);
  // absent: the target's own setting.
  std::optional<std::uint8_t> unsupported_level;
};

// Writes a tree that `reader` read for `writer`. The writer's settings get
// the reader's dialect as the source: where one tree stands for text of
// different meaning in different dialects (a nameless UNNEST numbered from 0
// or from 1, a comma join's precedence), the writer keeps the reader's
// meaning. A generic reader sets no source.
vantrel::Result<std::string, SqlError> transpile_tree(const Dialect& reader, const Dialect& writer,
                                                      const Expression& tree, const TranspileOptions& options = {});

}  // namespace varilex
