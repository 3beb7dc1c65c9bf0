// The project's scope index as an evaluation request carries it: ownership
// roots, resources, declarations and their usages, grants, what each
// resource can and cannot see, the index's diagnostics and how complete it
// is. Only read, never written. In the array form of these records every
// field must be given, the optional ones too (as null).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sql/support/json/reader.h"

namespace vantrel::rules {

// The values carry no explicit numbers, so each one equals its position in the list: Model is 0
// and Seed is 5. Putting a new kind in the middle renumbers those after it.
enum class ScopeResourceKind : std::uint8_t { Model, Test, Scenario, Function, Source, Seed };
enum class ScopeGrantKind : std::uint8_t { ExpectedModel, TestedMacro };
enum class ScopeDiagnosticSeverity : std::uint8_t { Error, Warning };
// Says why a resource can see a declaration. ScopeInaccessibleReason gives the opposite answer,
// and PrivateOwner occurs in both, so the enum type matters as much as the name.
enum class ScopeVisibilityReason : std::uint8_t {
  Global,
  InheritedAncestor,
  LocalOwner,
  PrivateOwner,
  ExpectedModel,
  TestedMacro,
};
enum class ScopeInaccessibleReason : std::uint8_t {
  LocalBoundary,
  SiblingScope,
  DescendantScope,
  UnrelatedScope,
  PrivateOwner,
  UnsupportedResourceKind,
};
// "S001" to "S024", held as 0 to 23.
enum class ScopeDiagnosticCode : std::uint8_t {};
enum class ScopeDeclarationKind : std::uint8_t {
  Macro,
  Enum,
  Constant,
  Audit,
  SingularAudit,
  Schema,
  SqlHook,
  PythonHook,
};
enum class ScopeDeclarationScope : std::uint8_t { Global, Inherited, Local, Private };
enum class ScopeUsageKind : std::uint8_t { Runtime, Generated, DeclarationDependency };

// The parameter has no name: only its type counts, to pick the overload, so a value of the enum
// serves just to find its description. A new enum in these records needs an overload of its own.
const json::EnumDesc& json_enum(ScopeResourceKind);
const json::EnumDesc& json_enum(ScopeGrantKind);
const json::EnumDesc& json_enum(ScopeDiagnosticSeverity);
const json::EnumDesc& json_enum(ScopeVisibilityReason);
const json::EnumDesc& json_enum(ScopeInaccessibleReason);
const json::EnumDesc& json_enum(ScopeDiagnosticCode);
const json::EnumDesc& json_enum(ScopeDeclarationKind);
const json::EnumDesc& json_enum(ScopeDeclarationScope);
const json::EnumDesc& json_enum(ScopeUsageKind);

struct ScopeOwnershipRoot {
  std::string path;
  // Null is kept apart from every kind. A plain field could not do this, since its zero value
  // would already mean Model.
  std::optional<ScopeResourceKind> resource_kind;
  static const json::RecordDesc& json_record();
};

struct ScopeResource {
  std::string identity;
  ScopeResourceKind kind = ScopeResourceKind::Model;
  std::string name;
  std::string path;
  std::string ownership_root;
  std::optional<ScopeResourceKind> ownership_root_kind;
  static const json::RecordDesc& json_record();
};

struct ScopeGrant {
  std::string resource;
  std::string declaration;
  // Required here, whereas ScopeVisibility may leave it null.
  std::string through;
  ScopeGrantKind kind = ScopeGrantKind::ExpectedModel;
  static const json::RecordDesc& json_record();
};

// One pair of resource and declaration where the first can see the second. ScopeInaccessible holds
// the pairs where it cannot, with a reason from the other enum.
struct ScopeVisibility {
  std::string resource;
  std::string declaration;
  ScopeVisibilityReason reason = ScopeVisibilityReason::Global;
  std::optional<std::string> through;
  static const json::RecordDesc& json_record();
};

struct ScopeInaccessible {
  std::string resource;
  std::string declaration;
  ScopeInaccessibleReason reason = ScopeInaccessibleReason::LocalBoundary;
  static const json::RecordDesc& json_record();
};

struct ScopeDiagnostic {
  // The empty braces set the code to 0, which is also how "S001" is held. A diagnostic built in
  // code therefore looks like an S001 until its code is set; "S007" would be held as 6.
  ScopeDiagnosticCode code{};
  std::string message;
  ScopeDiagnosticSeverity severity = ScopeDiagnosticSeverity::Error;
  std::optional<std::string> path;
  // Null means that no position was given. ScopeDeclaration differs: its line and column are plain
  // numbers that start at 0.
  std::optional<std::uint64_t> line;
  std::optional<std::uint64_t> column;
  std::optional<std::string> declaration;
  std::optional<std::string> resource;
  static const json::RecordDesc& json_record();
};

// Six separate flags, all starting as false, so a record that nobody has filled in claims nothing
// as complete.
struct ScopeCompleteness {
  bool discovery = false;
  bool static_visibility = false;
  bool runtime_usage = false;
  bool relationships = false;
  bool placement = false;
  bool promotion_impact = false;
  static const json::RecordDesc& json_record();
};

struct ScopeMacroMetadata {
  std::vector<std::string> parameters;
  std::vector<std::string> dependencies;
  std::string source_digest;
  static const json::RecordDesc& json_record();
};

struct ScopeEnumMember {
  std::string name;
  static const json::RecordDesc& json_record();
};

struct ScopeEnumMetadata {
  std::vector<ScopeEnumMember> members;
  std::string scalar_type;
  static const json::RecordDesc& json_record();
};

struct ScopeConstantMetadata {
  std::string logical_type;
  std::optional<std::string> collection_kind;
  // Null and 0 are different answers here: no count given, against a count of none.
  std::optional<std::uint64_t> item_count;
  bool nullable = false;
  std::optional<std::string> render_as;
  static const json::RecordDesc& json_record();
};

// Any of the three may be given for a declaration of any kind.
struct ScopeDeclarationMetadata {
  std::optional<ScopeMacroMetadata> macro;
  // The trailing underscore is needed because `enum` is a C++ keyword.
  std::optional<ScopeEnumMetadata> enum_;
  std::optional<ScopeConstantMetadata> constant;
  static const json::RecordDesc& json_record();
};

struct ScopeDeclaration {
  std::string identity;
  ScopeDeclarationKind kind = ScopeDeclarationKind::Macro;
  std::string name;
  std::optional<std::string> owner;
  std::string path;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  // A closed set of four values, unlike the `visibility` text below. Neither is a ScopeVisibility
  // record, which concerns one resource and one declaration.
  ScopeDeclarationScope scope = ScopeDeclarationScope::Global;
  std::optional<std::string> role;
  std::optional<std::string> visibility;  // free text
  std::optional<std::string> role_root;
  std::optional<std::string> bucket_path;
  std::string ownership_root;
  std::optional<std::string> owning_path;
  // This member is always there, even when none of its three parts is set, so test the parts and
  // not the whole.
  ScopeDeclarationMetadata metadata;
  static const json::RecordDesc& json_record();
};

struct ScopeUsage {
  std::string consumer;
  std::string declaration;
  ScopeUsageKind kind = ScopeUsageKind::Runtime;
  std::optional<std::string> through;
  std::optional<std::string> enum_member;
  static const json::RecordDesc& json_record();
};

// The only schema version of the index that is read.
inline constexpr std::uint32_t kScopeIndexSchemaVersion = 3;

// The lists hold their records by value and refer to one another by strings alone. Nothing in
// these types ensures that a declaration named in a usage or grant is also in `declarations`, so a
// lookup must allow for a miss.
struct ScopeIndexFacts {
  // Starts at the one version that is read, so facts built in code carry 3 without setting it.
  std::uint32_t schema_version = kScopeIndexSchemaVersion;
  std::vector<ScopeOwnershipRoot> ownership_roots;
  std::vector<ScopeResource> resources;
  std::vector<ScopeDeclaration> declarations;
  std::vector<ScopeUsage> usages;
  std::vector<ScopeGrant> grants;
  std::vector<ScopeVisibility> visibility;
  std::vector<ScopeInaccessible> inaccessible;
  std::vector<ScopeDiagnostic> diagnostics;
  // Held apart from the six flags in `completeness`; nothing in this type keeps the two in step.
  bool complete = false;
  ScopeCompleteness completeness;
  static const json::RecordDesc& json_record();
};

}  // namespace vantrel::rules
