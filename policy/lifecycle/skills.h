// Ownership markers of generated skill files. A generated text ends with one
// marker line holding canonical JSON: who owns the file, which producer wrote
// it, the fingerprint of its inputs and the fingerprint of the document
// itself, so a later run can tell whether the file is still its own,
// unedited and up to date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "policy/policy_error.h"
#include "sql/support/json/reader.h"
#include "sql/support/result.h"

namespace vantrel::policy {

inline constexpr std::string_view kSkillMarkerPrefix = "<!-- korla-policy-skill-owner: ";
inline constexpr std::string_view kSkillMarkerSuffix = " -->";

// The marker written today.
struct SkillOwnership {
  std::uint32_t schema = 2;
  std::string owner;
  std::string identity;
  std::string input_fingerprint;
  std::string content_fingerprint;
  static const json::RecordDesc& json_record();
};

// The marker of earlier versions: recognised, never written; it names no owner.
struct LegacySkillOwnership {
  std::uint32_t schema = 1;
  std::string identity;
  std::string input_fingerprint;
  std::string content_fingerprint;
  static const json::RecordDesc& json_record();
};

enum class SkillFreshness : std::uint8_t { Fresh = 0, Missing = 1, Unowned = 2, Stale = 3, Divergent = 4, Malformed = 5 };

// "Fresh", "Missing", ...
const char* skill_freshness_name(SkillFreshness state);

// The marker line, without a line feed.
Result<std::string, PolicyError> render_skill_marker(const SkillOwnership& record);

// A well-formed marker: the record (absent for a legacy marker) and its line.
struct SkillMarker {
  std::optional<SkillOwnership> record;
  std::string line;
};
// Nothing when the text holds no marker line, several, or a malformed one.
std::optional<SkillMarker> parse_skill_marker(std::string_view content);

// The content, a line feed unless it already ends with one, the marker and a
// line feed.
std::string append_marker(std::string_view content, std::string_view marker);

// The text with its last occurrence of `needle` replaced; none when absent.
std::optional<std::string> replace_last(std::string_view text, std::string_view needle, std::string_view replacement);

// The content stamped with its ownership marker.
Result<std::string, PolicyError> render_owned_skill_core(std::string_view owner, std::string_view identity,
                                                         std::string_view input_fingerprint, std::string_view content);

// The state of a skill file's text (none: the file does not exist). Never
// fails: every problem with the marker is Malformed.
SkillFreshness skill_freshness_core(std::optional<std::string_view> content, std::string_view owner,
                                    std::string_view identity, std::string_view input_fingerprint);

}  // namespace vantrel::policy
