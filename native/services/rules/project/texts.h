// Texts and small readers several project rules share.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/rules_config.h"

namespace vantrel::rules {

// The project configuration file the hints point at.
inline constexpr std::string_view kProjectConfigFile = "vantrel_project.toml";

// The hint that ends several remediations: "{lead}, set this in
// vantrel_project.toml:", then the table line and the key line, each
// indented by 12 spaces.
std::string configuration_hint(std::string_view lead, std::string_view table, std::string_view key,
                               std::string_view value);

// "[" then the quoted forms of the items joined by ", ", then "]".
std::string bracketed_quoted_list(std::span<const std::string> items);

// The pieces between every occurrence of `sep`, empty pieces kept ("a//b"
// gives a, "", b); views into `text`.
std::vector<std::string_view> split_pieces(std::string_view text, std::string_view sep);
// The same pieces as texts of their own.
std::vector<std::string> split_owned(std::string_view text, std::string_view sep);

// rules.thresholds[key], or `fallback` when the key is absent.
std::uint32_t threshold_or(const RulesConfig& config, std::string_view key, std::uint32_t fallback);

}  // namespace vantrel::rules
