/*
 * Writes and checks an ownership marker: one line of canonical JSON, between a fixed prefix and
 * suffix, that records who generated a skill document and from which input. The marker sits inside
 * the text it vouches for, so its content fingerprint is taken over the document with that one
 * field blank and filled in afterwards. Rendering builds this provisional form, fingerprints it
 * and swaps in the final marker. The freshness check parses the marker, rebuilds the provisional
 * form and compares fingerprints. Both directions therefore depend on the same marker rendering
 * and the same replacement step.
 */
#include "policy/lifecycle/skills.h"

#include <limits>
#include <span>

#include "policy/canonical_json.h"
#include "sql/support/json/record.h"
#include "sql/support/utf8.h"

namespace vantrel::policy {

namespace {

constexpr std::size_t kSkillMarkerMinimum = kSkillMarkerPrefix.size() + kSkillMarkerSuffix.size();

bool blank(std::string_view s) { return utf8::trim_white_space(s).empty(); }

// The lines of a text: split at line feeds, one carriage return at the end
// of a line dropped, a final line feed starting no further line.
template <class F>
void for_each_line(std::string_view text, F&& f) {
  // For example, "a\r\n\nb" gives "a", "" and "b"; an empty text gives no line at all. The views
  // passed on point into the caller's text.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
}

// The prefix must start the line: an indented marker, or one quoted in mid-line, does not count.
// Rendering and parsing share this test, so rendering refuses exactly the content lines that
// parsing would count as markers.
bool is_marker_line(std::string_view line) { return line.starts_with(kSkillMarkerPrefix); }

Result<std::string, PolicyError> document_fingerprint(std::string_view document) {
  return content_fingerprint_of(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
}

// A fingerprint cannot cover its own value, so the field is emptied before the document is
// fingerprinted. The other fields stay and are covered by it.
SkillOwnership provisional(const SkillOwnership& record) {
  SkillOwnership p = record;
  p.content_fingerprint.clear();
  return p;
}

// The schema number of a marker's JSON object, if it has a valid one.
std::optional<std::uint32_t> marker_schema(std::string_view json_text) {
  json::Reader reader(json_text);
  json::Value value;
  // The object must be the whole text; anything after it makes the marker invalid.
  if (!reader.read_value(value) || !reader.expect_end()) return std::nullopt;
  const json::Value* schema = value.is_object() ? value.find("schema") : nullptr;
  // The range is checked before the narrowing cast: 4294967297 would otherwise wrap to 1 and pass
  // for a legacy marker.
  if (schema == nullptr || !schema->is_u64() || schema->as_u64() > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  return static_cast<std::uint32_t>(schema->as_u64());
}

}  // namespace

const json::RecordDesc& SkillOwnership::json_record() {
  static const json::RecordDesc d("SkillOwnership", {
      json::field<&SkillOwnership::schema>("schema", json::required),
      json::field<&SkillOwnership::owner>("owner", json::required),
      json::field<&SkillOwnership::identity>("identity", json::required),
      json::field<&SkillOwnership::input_fingerprint>("input_fingerprint", json::required),
      json::field<&SkillOwnership::content_fingerprint>("content_fingerprint", json::required),
  });
  return d;
}

const json::RecordDesc& LegacySkillOwnership::json_record() {
  static const json::RecordDesc d("LegacySkillOwnership", {
      json::field<&LegacySkillOwnership::schema>("schema", json::required),
      json::field<&LegacySkillOwnership::identity>("identity", json::required),
      json::field<&LegacySkillOwnership::input_fingerprint>("input_fingerprint", json::required),
      json::field<&LegacySkillOwnership::content_fingerprint>("content_fingerprint", json::required),
  });
  return d;
}

const char* skill_freshness_name(SkillFreshness state) {
  switch (state) {
    case SkillFreshness::Fresh:
      return "Fresh";
    case SkillFreshness::Missing:
      return "Missing";
    case SkillFreshness::Unowned:
      return "Unowned";
    case SkillFreshness::Stale:
      return "Stale";
    case SkillFreshness::Divergent:
      return "Divergent";
    case SkillFreshness::Malformed:
      return "Malformed";
  }
  return "Malformed";
}

// The output must be the same bytes for the same record, because the freshness check renders the
// marker again and fingerprints the result. A change to the fields, prefix or suffix would make
// documents already written read as Divergent.
Result<std::string, PolicyError> render_skill_marker(const SkillOwnership& record) {
  json::Object o;
  o.reserve(5);
  o.insert("content_fingerprint", json::Value(record.content_fingerprint));
  o.insert("identity", json::Value(record.identity));
  o.insert("input_fingerprint", json::Value(record.input_fingerprint));
  o.insert("owner", json::Value(record.owner));
  o.insert("schema", json::Value(record.schema));
  VANTREL_ASSIGN_OR_RETURN(std::string text, canonical_json_string(json::Value(std::move(o))));
  std::string line;
  line.reserve(kSkillMarkerMinimum + text.size());
  line += kSkillMarkerPrefix;
  line += text;
  line += kSkillMarkerSuffix;
  return line;
}

std::optional<SkillMarker> parse_skill_marker(std::string_view content) {
  std::string_view marker;
  std::size_t markers = 0;
  for_each_line(content, [&](std::string_view line) {
    // Keeps the first marker line and counts the rest, since a second one makes the document
    // ambiguous and is rejected below. The kept line has no carriage return, so one in the
    // document survives a later replacement.
    if (is_marker_line(line) && markers++ == 0) marker = line;
  });
  // The prefix and suffix may not share the prefix's closing space.
  if (markers != 1 || !marker.ends_with(kSkillMarkerSuffix) || marker.size() < kSkillMarkerMinimum)
    return std::nullopt;
  std::string_view json_text =
      marker.substr(kSkillMarkerPrefix.size(), marker.size() - kSkillMarkerPrefix.size() - kSkillMarkerSuffix.size());
  std::optional<std::uint32_t> schema = marker_schema(json_text);
  // An absent schema number equals neither 2 nor 1 and falls through to the final nullopt.
  if (schema == 2) {
    auto record = json::read_record<SkillOwnership>(json_text);
    if (!record.ok() || record->schema != 2 || blank(record->owner) || blank(record->identity) ||
        blank(record->input_fingerprint) || blank(record->content_fingerprint))
      return std::nullopt;
    return SkillMarker{std::move(record).value(), std::string(marker)};
  }
  if (schema == 1) {
    auto legacy = json::read_record<LegacySkillOwnership>(json_text);
    if (!legacy.ok() || legacy->schema != 1 || legacy->identity.empty() || legacy->input_fingerprint.empty() ||
        legacy->content_fingerprint.empty())
      return std::nullopt;
    // A valid legacy marker yields no record, which the freshness check reports as Unowned rather
    // than Malformed.
    return SkillMarker{std::nullopt, std::string(marker)};
  }
  return std::nullopt;
}

// The marker always gets a line of its own: "a" and "a\n" both become "a\n", the marker and "\n".
// Empty content gains an empty first line. The two spare bytes reserved are for these line feeds.
std::string append_marker(std::string_view content, std::string_view marker) {
  std::string out;
  out.reserve(content.size() + marker.size() + 2);
  out += content;
  if (out.empty() || out.back() != '\n') out += '\n';
  out += marker;
  out += '\n';
  return out;
}

std::optional<std::string> replace_last(std::string_view text, std::string_view needle, std::string_view replacement) {
  // Searching from the end finds the marker that rendering has just appended, even if the content
  // quotes the same text in mid-line earlier.
  std::size_t at = text.rfind(needle);
  if (at == std::string_view::npos) return std::nullopt;
  std::string out;
  out.reserve(text.size() - needle.size() + replacement.size());
  out += text.substr(0, at);
  out += replacement;
  out += text.substr(at + needle.size());
  return out;
}

Result<std::string, PolicyError> render_owned_skill_core(std::string_view owner, std::string_view identity,
                                                         std::string_view input_fingerprint, std::string_view content) {
  if (blank(owner) || blank(identity) || blank(input_fingerprint))
    return make_err(
        PolicyError(policy_errors::Invalid{"skill owner, identity, and input fingerprint must be non-empty"}));
  // Parsing accepts exactly one marker line, so content that brings its own would produce a
  // document that reads back as Malformed.
  bool has_marker = false;
  for_each_line(content, [&](std::string_view line) { has_marker = has_marker || is_marker_line(line); });
  if (has_marker)
    return make_err(PolicyError(policy_errors::Invalid{"generated skill content already contains an ownership marker"}));

  SkillOwnership record;
  record.owner = owner;
  record.identity = identity;
  record.input_fingerprint = input_fingerprint;
  // The content fingerprint is still empty here, which gives the same form that provisional()
  // restores when the document is checked.
  VANTREL_ASSIGN_OR_RETURN(std::string provisional_marker, render_skill_marker(record));
  std::string document = append_marker(content, provisional_marker);
  VANTREL_ASSIGN_OR_RETURN(record.content_fingerprint, document_fingerprint(document));
  VANTREL_ASSIGN_OR_RETURN(std::string final_marker, render_skill_marker(record));
  std::optional<std::string> out = replace_last(document, provisional_marker, final_marker);
  if (!out) return make_err(serialization_error("could not replace provisional skill ownership marker"));
  return std::move(*out);
}

// The order of the tests decides the answer when several apply. Ownership comes before the
// fingerprint, so another owner's edited document is Unowned, and Divergent comes before Stale, so
// a document both edited and out of date is Divergent.
SkillFreshness skill_freshness_core(std::optional<std::string_view> content, std::string_view owner,
                                    std::string_view identity, std::string_view input_fingerprint) {
  if (!content) return SkillFreshness::Missing;
  std::optional<SkillMarker> marker = parse_skill_marker(*content);
  if (!marker) return SkillFreshness::Malformed;
  if (!marker->record) return SkillFreshness::Unowned;
  const SkillOwnership& record = *marker->record;
  if (record.owner != owner) return SkillFreshness::Unowned;

  // Rendered from the parsed record instead of cut from the text, so spacing or key order inside
  // the marker does not matter. Every byte outside it does: text added after the marker, or line
  // feeds turned into CRLF, gives Divergent.
  auto provisional_marker = render_skill_marker(provisional(record));
  if (!provisional_marker.ok()) return SkillFreshness::Malformed;
  std::optional<std::string> document = replace_last(*content, marker->line, *provisional_marker);
  if (!document) return SkillFreshness::Malformed;
  auto fingerprint = document_fingerprint(*document);
  if (!fingerprint.ok()) return SkillFreshness::Malformed;
  if (*fingerprint != record.content_fingerprint) return SkillFreshness::Divergent;
  // The document is as it was generated; what remains is whether it was generated for this
  // identity and this input.
  return record.identity == identity && record.input_fingerprint == input_fingerprint ? SkillFreshness::Fresh
                                                                                      : SkillFreshness::Stale;
}

}  // namespace vantrel::policy
