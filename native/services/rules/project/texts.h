// Texts several project rules share in their remediations.
#pragma once

#include <span>
#include <string>
#include <string_view>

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

}  // namespace vantrel::rules
