// A project's rules configuration (the `rules` table of vantrel_project.toml,
// and the `config` member of the rules requests): its record with sections
// and entries, its JSON and TOML readings, its writer and its validation.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/generated/rules_config.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/value.h"
#include "sql/support/result.h"

namespace vantrel::rules {

RulesConfig default_rules_config();
LayoutConfig default_layout_config();

// Appends the configuration as compact JSON, all fifteen keys.
void serialize_rules_config(const RulesConfig& config, std::string& out);

// The content checks of a configuration that was read; the message of the
// first rule broken.
Result<Unit, std::string> validate_rules_config(const RulesConfig& config);

// The `rules` value of a configuration document (already turned into a
// value, tables with their keys in ascending order) read into a record; the
// failure is the message, a line break, and "in `{key.path}`" with a line
// break when the failure lies below a key.
Result<RulesConfig, std::string> deserialize_rules_config_from_toml(const json::Value& rules);

// The raw check of the `rules` value before it is read: a table, known keys,
// and the keys every entry of the entry lists must carry.
Result<Unit, std::string> check_rules_table_keys(const json::Value& rules);

// Limits of the configuration file. A project's file is a few KiB; the size
// cap keeps a stray link or a huge file from costing memory and time (the
// TOML reader's redefinition checks grow with the square of the table count:
// under half a second at this size, some seconds at four times it). Key paths deeper than the depth cap are
// refused before anything walks the document recursively. A TOML error
// quotes one line of the file, cut to the quote width around the column.
inline constexpr std::uint64_t kMaxConfigFileBytes = std::uint64_t{1} << 20;  // 1 MiB
inline constexpr std::size_t kMaxConfigKeyDepth = 128;
inline constexpr std::size_t kConfigQuoteWidth = 120;  // characters

// Reads, checks and validates `{project_dir}/vantrel_project.toml` and
// returns the configuration as compact JSON. The file must be a regular file
// (links followed, but only to files inside `project_dir`) of at most
// kMaxConfigFileBytes.
Result<std::string, std::string> load_config_json_impl(std::string_view project_dir);

// The same for the text of the file; `path` names it in messages.
Result<std::string, std::string> load_config_json_from_text(std::string_view text, std::string_view path);

}  // namespace vantrel::rules
