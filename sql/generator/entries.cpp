// Generation entries.
#include "sql/generator/entries.h"

#include <memory>
#include <utility>

#include "sql/dialects/generator_config.h"
#include "sql/generator/generator.h"

namespace varilex {

// The result is never null. A dialect without settings gets a new default object on each call,
// owned by the returned pointer.
std::shared_ptr<const GeneratorConfig> generator_settings_of(const Dialect& dialect) {
  if (dialect.generator_settings) return dialect.generator_settings;
  return std::make_shared<const GeneratorConfig>();
}

vantrel::Result<std::string, SqlError> generate_sql(const Dialect& dialect, const Expression& tree) {
  Generator g(generator_settings_of(dialect));
  return generate(g, tree);
}

vantrel::Result<std::string, SqlError> generate_sql_of_measured_part(const Dialect& dialect, const Expression& part) {
  Generator g(generator_settings_of(dialect));
  // This call is the one difference from generate_sql, so passing a tree that wasn't measured
  // breaks the precondition.
  return generate_measured(g, part);
}

const ComplexityGuardOptions& generator_tree_limits(const Dialect& dialect) {
  // Settings-less handles write with a default configuration.
  static const GeneratorConfig defaults;
  // The function returns a reference, so the fallback must outlive the call; a default object from
  // generator_settings_of would be destroyed on return. A reference to the dialect's own limits
  // lasts only as long as its settings.
  return dialect.generator_settings ? dialect.generator_settings->guard_limits : defaults.guard_limits;
}

bool measured_within_limits(const ComplexityGuardOptions& measured, const ComplexityGuardOptions& checked) {
  // An unset checked limit is covered by anything. With a checked limit of 1000, a measured limit
  // of 500 covers it, while 2000 or an unset one doesn't.
  auto covers = [](const std::optional<std::uint64_t>& within, const std::optional<std::uint64_t>& limit) {
    return !limit || (within && *within <= *limit);
  };
  return covers(measured.max_ast_nodes, checked.max_ast_nodes) &&
         covers(measured.max_ast_depth, checked.max_ast_depth);
}

vantrel::Result<std::string, SqlError> generate_sql_with_options(const Dialect& dialect, const Expression& tree,
                                                                 const std::optional<ComplexityGuardOptions>& options) {
  if (!options.has_value()) return generate_sql(dialect, tree);
  // The settings are shared and const, so changes go to a private copy and other users of the
  // dialect don't see them.
  auto config = std::make_shared<GeneratorConfig>(*generator_settings_of(dialect));
  // The whole record is replaced, not merged: a limit absent from the options is absent here even
  // if the dialect sets one.
  config->guard_limits = *options;
  Generator g(std::move(config));
  return generate(g, tree);
}

vantrel::Result<std::string, SqlError> generate_sql_with_mode_flags(const Dialect& dialect, const Expression& tree) {
  Generator g(std::make_shared<const GeneratorConfig>(*generator_settings_of(dialect)));
  // The flags belong to this Generator, not to the settings, and end with the call.
  g.keep_null_ordering = true;
  g.snowflake_colon_paths = true;
  return generate(g, tree);
}

vantrel::Result<std::string, SqlError> generate_sql_pretty(const Dialect& dialect, const Expression& tree) {
  auto config = std::make_shared<GeneratorConfig>(*generator_settings_of(dialect));
  config->pretty = true;
  Generator g(std::move(config));
  g.keep_null_ordering = true;
  g.snowflake_colon_paths = true;
  return generate(g, tree);
}

vantrel::Result<std::string, SqlError> transpile_tree(const Dialect& reader, const Dialect& writer,
                                                      const Expression& tree, const TranspileOptions& options) {
  // The writer's settings are the base; the reader contributes nothing but its dialect.
  auto config = std::make_shared<GeneratorConfig>(*generator_settings_of(writer));
  // The dialect the reader's own settings write: none for the generic one.
  config->source_dialect = generator_settings_of(reader)->dialect;
  // An absent option keeps the writer's value, while a given guard replaces all of its limits at
  // once.
  if (options.guard.has_value()) config->guard_limits = *options.guard;
  if (options.unsupported_level.has_value()) config->unsupported_level = *options.unsupported_level;
  Generator g(std::move(config));
  g.keep_null_ordering = options.mode_flags;
  g.snowflake_colon_paths = options.mode_flags;
  return generate(g, tree);
}

}  // namespace varilex
