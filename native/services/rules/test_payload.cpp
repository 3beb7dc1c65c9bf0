/*
 * Matches the payload's tag and keys by exact text: an unknown tag fails through the reader, while
 * an unknown key is reported as Ignored.
 */
#include "native/services/rules/test_payload.h"

namespace vantrel::rules {

bool identify_test_payload_kind(json::Reader& reader, TestPayloadKind& out) {
  // The order must follow TestPayloadKind, because the index found is cast straight to the enum:
  // "direct" is found at 1, which is Direct.
  static const json::EnumDesc kinds("TestPayloadKind", {"model", "direct"});
  int c = reader.peek();
  if (c < 0) return reader.fail_here("EOF while parsing a value");
  // Stricter than the enumerated fields: no one-key object form.
  if (c != '"') return reader.fail_invalid_type("variant identifier");
  // The text is only a view, so the failure message below copies it into a string first.
  std::string_view text;
  if (!reader.read_string_view(text)) return false;
  int i = kinds.find(text);
  if (i < 0) return reader.fail_here("unknown variant `" + std::string(text) + "`" + kinds.unknown_variant_tail());
  out = static_cast<TestPayloadKind>(i);
  return true;
}

ModelPayloadField identify_model_payload_field(std::string_view key) {
  if (key == "authoredCtes") return ModelPayloadField::AuthoredCtes;
  if (key == "modelQueryOverrides") return ModelPayloadField::ModelQueryOverrides;
  if (key == "expectedCtes") return ModelPayloadField::ExpectedCtes;
  if (key == "expectedModelNames") return ModelPayloadField::ExpectedModelNames;
  if (key == "assertionCtes") return ModelPayloadField::AssertionCtes;
  return ModelPayloadField::Ignored;
}

}  // namespace vantrel::rules
