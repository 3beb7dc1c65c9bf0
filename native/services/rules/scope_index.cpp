/*
 * Tells the JSON record library how the scope index is spelled: the names of each enumeration, and
 * the keys of each record with whether they may be left out. The descriptions are function-local
 * statics, built on the first call and then shared by reference, so they must not depend on
 * anything that varies between calls. ScopeIndexFacts describes the whole document, and the other
 * records and names describe its parts. Its schema version goes through a reader of its own, which
 * refuses a document of another version.
 */
#include "native/services/rules/scope_index.h"

#include <array>

#include "sql/support/json/record.h"

namespace vantrel::rules {

namespace {

// Optional fields of the scope records may be left out of an object, but
// the array form spells every field.
constexpr json::Presence kInArray = json::required_in_array;
// For fields that an object may not leave out either.
constexpr json::Presence kRequired = json::required;

// The version is checked as soon as it is read, before any later key.
bool read_scope_schema_version(json::Reader& r, std::uint32_t& v) {
  if (!r.read_u32(v)) return false;
  // The match is exact, so older and newer documents are refused alike, and the message gives both
  // numbers. Raising the constant therefore makes documents written before the change unreadable.
  if (v != kScopeIndexSchemaVersion)
    return r.fail_here("unsupported scope metadata schema version " + std::to_string(v) + "; expected " +
                       std::to_string(kScopeIndexSchemaVersion));
  return true;
}

}  // namespace

// The unnamed parameter serves to pick the overload by type; its value is not looked at. The names
// come without their enumerators, so position is what ties a name to a value: a new enumerator
// needs its name at the same place in the list. This holds for the other enumerations below too.
const json::EnumDesc& json_enum(ScopeResourceKind) {
  static const json::EnumDesc d("ScopeResourceKind", {"model", "test", "scenario", "function", "source", "seed"});
  return d;
}
// Both names also occur in ScopeVisibilityReason, at other positions.
const json::EnumDesc& json_enum(ScopeGrantKind) {
  static const json::EnumDesc d("ScopeGrantKind", {"expected_model", "tested_macro"});
  return d;
}
const json::EnumDesc& json_enum(ScopeDiagnosticSeverity) {
  static const json::EnumDesc d("ScopeDiagnosticSeverity", {"error", "warning"});
  return d;
}
// Separate from ScopeGrantKind although two names are shared: counted from 0, "expected_model" is
// 4 here and 0 there, so a number of one enumeration must not be used as the other.
const json::EnumDesc& json_enum(ScopeVisibilityReason) {
  static const json::EnumDesc d("ScopeVisibilityReason", {"global", "inherited_ancestor", "local_owner",
                                                          "private_owner", "expected_model", "tested_macro"});
  return d;
}
// "private_owner" is also a visibility reason, at position 3 there and 4 here. The same word
// explains access in one list and its refusal in the other.
const json::EnumDesc& json_enum(ScopeInaccessibleReason) {
  static const json::EnumDesc d("ScopeInaccessibleReason",
                                {"local_boundary", "sibling_scope", "descendant_scope", "unrelated_scope",
                                 "private_owner", "unsupported_resource_kind"});
  return d;
}
const json::EnumDesc& json_enum(ScopeDiagnosticCode) {
  // Static because the description below is built from views of these strings; as a local array
  // they would be gone after the first call. It is declared first so that it is filled before `d`
  // is built.
  static const std::array<std::string, 24> codes = [] {
    std::array<std::string, 24> c;
    for (std::size_t i = 0; i < c.size(); ++i) {
      std::string n = std::to_string(i + 1);
      // Pads the number to three digits: index 0 gives "1" and so "S001", index 23 gives "24" and
      // so "S024". The subtraction is unsigned and needs a number of at most three digits.
      c[i] = "S" + std::string(3 - n.size(), '0') + n;
    }
    return c;
  }();
  static const json::EnumDesc d("ScopeDiagnosticCode", std::vector<std::string_view>(codes.begin(), codes.end()));
  return d;
}
// The first three names are also the keys of ScopeDeclarationMetadata; the other kinds have no key
// there.
const json::EnumDesc& json_enum(ScopeDeclarationKind) {
  static const json::EnumDesc d("ScopeDeclarationKind", {"macro", "enum", "constant", "audit", "singular_audit",
                                                         "schema", "sql_hook", "python_hook"});
  return d;
}
const json::EnumDesc& json_enum(ScopeDeclarationScope) {
  static const json::EnumDesc d("ScopeDeclarationScope", {"global", "inherited", "local", "private"});
  return d;
}
const json::EnumDesc& json_enum(ScopeUsageKind) {
  static const json::EnumDesc d("ScopeUsageKind", {"runtime", "generated", "declaration_dependency"});
  return d;
}

// An object may leave out `resource_kind`, but the array form has to spell both fields, in the
// order listed. Reordering the fields of a record therefore changes the meaning of its array form.
const json::RecordDesc& ScopeOwnershipRoot::json_record() {
  using R = ScopeOwnershipRoot;
  static const json::RecordDesc d("ScopeOwnershipRoot", {
                                                            json::field<&R::path>("path", kRequired),
                                                            json::field<&R::resource_kind>("resource_kind", kInArray),
                                                        });
  return d;
}

// `ownership_root` must be present even when its kind is left out, so a reader of the record may
// meet a root without a kind.
const json::RecordDesc& ScopeResource::json_record() {
  using R = ScopeResource;
  static const json::RecordDesc d("ScopeResource",
                                  {
                                      json::field<&R::identity>("identity", kRequired),
                                      json::field<&R::kind>("kind", kRequired),
                                      json::field<&R::name>("name", kRequired),
                                      json::field<&R::path>("path", kRequired),
                                      json::field<&R::ownership_root>("ownership_root", kRequired),
                                      json::field<&R::ownership_root_kind>("ownership_root_kind", kInArray),
                                  });
  return d;
}

// All four keys are required, `through` among them: a grant has to say what it was given through.
const json::RecordDesc& ScopeGrant::json_record() {
  using R = ScopeGrant;
  static const json::RecordDesc d("ScopeGrant", {
                                                    json::field<&R::resource>("resource", kRequired),
                                                    json::field<&R::declaration>("declaration", kRequired),
                                                    json::field<&R::through>("through", kRequired),
                                                    json::field<&R::kind>("kind", kRequired),
                                                });
  return d;
}

// Like ScopeGrant with a reason in the place of its kind, but here an object may leave out
// `through`. In the array form it comes last and must still be written.
const json::RecordDesc& ScopeVisibility::json_record() {
  using R = ScopeVisibility;
  static const json::RecordDesc d("ScopeVisibility", {
                                                         json::field<&R::resource>("resource", kRequired),
                                                         json::field<&R::declaration>("declaration", kRequired),
                                                         json::field<&R::reason>("reason", kRequired),
                                                         json::field<&R::through>("through", kInArray),
                                                     });
  return d;
}

// The counterpart of ScopeVisibility for a declaration that the resource cannot reach. It has no
// `through`, and an entry without a reason is refused.
const json::RecordDesc& ScopeInaccessible::json_record() {
  using R = ScopeInaccessible;
  static const json::RecordDesc d("ScopeInaccessible", {
                                                           json::field<&R::resource>("resource", kRequired),
                                                           json::field<&R::declaration>("declaration", kRequired),
                                                           json::field<&R::reason>("reason", kRequired),
                                                       });
  return d;
}

// Code, message and severity are enough for a diagnostic. The other five keys may be left out one
// by one, and nothing here ties them together: an object may give a line without a path, so code
// that prints a position has to test each part.
const json::RecordDesc& ScopeDiagnostic::json_record() {
  using R = ScopeDiagnostic;
  static const json::RecordDesc d("ScopeDiagnostic", {
                                                         json::field<&R::code>("code", kRequired),
                                                         json::field<&R::message>("message", kRequired),
                                                         json::field<&R::severity>("severity", kRequired),
                                                         json::field<&R::path>("path", kInArray),
                                                         json::field<&R::line>("line", kInArray),
                                                         json::field<&R::column>("column", kInArray),
                                                         json::field<&R::declaration>("declaration", kInArray),
                                                         json::field<&R::resource>("resource", kInArray),
                                                     });
  return d;
}

// All six keys are required, so a writer has to state each part explicitly; one left out is an
// error and is not taken as incomplete.
const json::RecordDesc& ScopeCompleteness::json_record() {
  using R = ScopeCompleteness;
  static const json::RecordDesc d("ScopeCompleteness",
                                  {
                                      json::field<&R::discovery>("discovery", kRequired),
                                      json::field<&R::static_visibility>("static_visibility", kRequired),
                                      json::field<&R::runtime_usage>("runtime_usage", kRequired),
                                      json::field<&R::relationships>("relationships", kRequired),
                                      json::field<&R::placement>("placement", kRequired),
                                      json::field<&R::promotion_impact>("promotion_impact", kRequired),
                                  });
  return d;
}

// A macro without parameters or dependencies must still carry both keys, as well as its digest.
const json::RecordDesc& ScopeMacroMetadata::json_record() {
  using R = ScopeMacroMetadata;
  static const json::RecordDesc d("ScopeMacroMetadata", {
                                                            json::field<&R::parameters>("parameters", kRequired),
                                                            json::field<&R::dependencies>("dependencies", kRequired),
                                                            json::field<&R::source_digest>("source_digest", kRequired),
                                                        });
  return d;
}

// A member is written as a record with a `name` key and not as a bare string, which leaves room
// for further keys.
const json::RecordDesc& ScopeEnumMember::json_record() {
  static const json::RecordDesc d("ScopeEnumMember", {json::field<&ScopeEnumMember::name>("name", kRequired)});
  return d;
}

// Neither key may be left out, so an enum whose members were not collected cannot be written by
// dropping `members`.
const json::RecordDesc& ScopeEnumMetadata::json_record() {
  using R = ScopeEnumMetadata;
  static const json::RecordDesc d("ScopeEnumMetadata", {
                                                           json::field<&R::members>("members", kRequired),
                                                           json::field<&R::scalar_type>("scalar_type", kRequired),
                                                       });
  return d;
}

// `nullable` is required although it stands between optional keys, so in the array form the
// collection kind and item count before it must be spelled out for it to land in the fourth place.
// An object may leave those two out, each on its own.
const json::RecordDesc& ScopeConstantMetadata::json_record() {
  using R = ScopeConstantMetadata;
  static const json::RecordDesc d("ScopeConstantMetadata",
                                  {
                                      json::field<&R::logical_type>("logical_type", kRequired),
                                      json::field<&R::collection_kind>("collection_kind", kInArray),
                                      json::field<&R::item_count>("item_count", kInArray),
                                      json::field<&R::nullable>("nullable", kRequired),
                                      json::field<&R::render_as>("render_as", kInArray),
                                  });
  return d;
}

const json::RecordDesc& ScopeDeclarationMetadata::json_record() {
  // The one scope record whose array form may stop early.
  using R = ScopeDeclarationMetadata;
  // The key is "enum" but the member is `enum_`, since the plain word is reserved in C++. No
  // presence is given for these fields, so an object may leave out all three and `{}` reads as
  // metadata with nothing in it.
  static const json::RecordDesc d("ScopeDeclarationMetadata", {
                                                                  json::field<&R::macro>("macro"),
                                                                  json::field<&R::enum_>("enum"),
                                                                  json::field<&R::constant>("constant"),
                                                              });
  return d;
}

// Six of the keys may be left out of an object: owner, role, visibility, role_root, bucket_path
// and owning_path. Line and column are required here, unlike in a diagnostic. `metadata` is
// required for each kind of declaration, also for one such as "schema" that has no key of its own
// inside it; an empty object will do there.
const json::RecordDesc& ScopeDeclaration::json_record() {
  using R = ScopeDeclaration;
  static const json::RecordDesc d("ScopeDeclaration",
                                  {
                                      json::field<&R::identity>("identity", kRequired),
                                      json::field<&R::kind>("kind", kRequired),
                                      json::field<&R::name>("name", kRequired),
                                      json::field<&R::owner>("owner", kInArray),
                                      json::field<&R::path>("path", kRequired),
                                      json::field<&R::line>("line", kRequired),
                                      json::field<&R::column>("column", kRequired),
                                      json::field<&R::scope>("scope", kRequired),
                                      json::field<&R::role>("role", kInArray),
                                      json::field<&R::visibility>("visibility", kInArray),
                                      json::field<&R::role_root>("role_root", kInArray),
                                      json::field<&R::bucket_path>("bucket_path", kInArray),
                                      json::field<&R::ownership_root>("ownership_root", kRequired),
                                      json::field<&R::owning_path>("owning_path", kInArray),
                                      json::field<&R::metadata>("metadata", kRequired),
                                  });
  return d;
}

// Consumer, declaration and kind make a usage. `enum_member` is optional whatever the
// declaration's kind is, as this description does not compare the two.
const json::RecordDesc& ScopeUsage::json_record() {
  using R = ScopeUsage;
  static const json::RecordDesc d("ScopeUsage", {
                                                    json::field<&R::consumer>("consumer", kRequired),
                                                    json::field<&R::declaration>("declaration", kRequired),
                                                    json::field<&R::kind>("kind", kRequired),
                                                    json::field<&R::through>("through", kInArray),
                                                    json::field<&R::enum_member>("enum_member", kInArray),
                                                });
  return d;
}

const json::RecordDesc& ScopeIndexFacts::json_record() {
  using R = ScopeIndexFacts;
  // The version stands first so that an array, or an object written in this order, is refused for
  // its version before a changed layout further on can cause a less helpful error. In an object
  // with the version later, the keys ahead of it are read first. All keys are required: an index
  // with no usages must still write `usages`, and `complete` does not stand in for `completeness`.
  static const json::RecordDesc d(
      "ScopeIndexFacts", {
                             json::custom_field<&R::schema_version, read_scope_schema_version>("schema_version",
                                                                                                kRequired),
                             json::field<&R::ownership_roots>("ownership_roots", kRequired),
                             json::field<&R::resources>("resources", kRequired),
                             json::field<&R::declarations>("declarations", kRequired),
                             json::field<&R::usages>("usages", kRequired),
                             json::field<&R::grants>("grants", kRequired),
                             json::field<&R::visibility>("visibility", kRequired),
                             json::field<&R::inaccessible>("inaccessible", kRequired),
                             json::field<&R::diagnostics>("diagnostics", kRequired),
                             json::field<&R::complete>("complete", kRequired),
                             json::field<&R::completeness>("completeness", kRequired),
                         });
  return d;
}

}  // namespace vantrel::rules
