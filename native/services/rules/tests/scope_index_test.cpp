// The scope index and its records: the version check, required keys in both
// forms, the optional fields that the array form still spells, enumerations.
#include <gtest/gtest.h>

#include "native/services/rules/scope_index.h"
#include "native/services/rules/tests/read_cases.h"
#include "sql/support/json/record.h"

namespace vantrel::rules {
namespace {

using testing::check_read_cases;
using testing::reader;

// An object ready to follow `"completeness":`, with all six flags spelled out, since leaving one
// out is refused (see the `promotion_impact` case below).
const std::string kCompleteness =
    R"({"discovery":false,"static_visibility":false,"runtime_usage":false,"relationships":false,)"
    R"("placement":false,"promotion_impact":false})";
// The eight list keys with empty arrays, without braces and without a comma at either end. Whoever
// splices it in must supply the commas, as in `"schema_version":3,` before it and `,"complete":`
// after it.
const std::string kLists =
    R"("ownership_roots":[],"resources":[],"declarations":[],"usages":[],"grants":[],"visibility":[],)"
    R"("inaccessible":[],"diagnostics":[])";

// Two documents are read here: the smallest one that passes, then one where each list has an
// entry, so that the values can be checked field by field and not just that reading succeeded.
TEST(ScopeIndexFacts, ReadsAWholeIndex) {
  auto r = json::read_record<ScopeIndexFacts>(R"({"schema_version":3,)" + kLists +
                                              R"(,"complete":true,"completeness":)" + kCompleteness + "}");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->schema_version, 3u);
  EXPECT_TRUE(r->complete);
  // This text mixes the two forms on purpose. The usage row and the completeness flags are arrays
  // matched by position, the resource kind is a one-key object, and the enum members use one form
  // each. In the usage row, the `null` in fourth place stands for `through` and the `"A"` in fifth
  // for `enum_member`.
  auto full = json::read_record<ScopeIndexFacts>(R"({
    "schema_version":3,
    "ownership_roots":[{"path":"models","resource_kind":"model"},{"path":"x"}],
    "resources":[{"identity":"r","kind":{"function":null},"name":"f","path":"fn/f.sql","ownership_root":"fn"}],
    "declarations":[{"identity":"d","kind":"enum","name":"E","path":"p","line":1,"column":2,"scope":"private",
                     "ownership_root":"o","metadata":{"enum":{"members":[["A"],{"name":"B"}],"scalar_type":"int"}}}],
    "usages":[["r","d","generated",null,"A"]],
    "grants":[{"resource":"r","declaration":"d","through":"t","kind":"tested_macro"}],
    "visibility":[{"resource":"r","declaration":"d","reason":"inherited_ancestor"}],
    "inaccessible":[{"resource":"r","declaration":"d","reason":"unsupported_resource_kind"}],
    "diagnostics":[{"code":"S024","message":"m","severity":"warning","line":18446744073709551615}],
    "complete":false,
    "completeness":[true,false,true,false,true,false]})");
  ASSERT_TRUE(full.ok()) << full.error();
  // The first root names its kind and the second leaves the key out, which must give an empty
  // optional and not some default kind.
  EXPECT_EQ(full->ownership_roots[0].resource_kind, std::optional(ScopeResourceKind::Model));
  EXPECT_FALSE(full->ownership_roots[1].resource_kind.has_value());
  EXPECT_EQ(full->resources[0].kind, ScopeResourceKind::Function);
  EXPECT_EQ(full->declarations[0].scope, ScopeDeclarationScope::Private);
  // An assertion, not an expectation, because the next check dereferences the optional and would
  // be undefined if it were empty.
  ASSERT_TRUE(full->declarations[0].metadata.enum_.has_value());
  EXPECT_EQ(full->declarations[0].metadata.enum_->members[1].name, "B");
  EXPECT_EQ(full->usages[0].kind, ScopeUsageKind::Generated);
  EXPECT_FALSE(full->usages[0].through.has_value());
  EXPECT_EQ(full->usages[0].enum_member, std::optional<std::string>("A"));
  EXPECT_EQ(full->grants[0].kind, ScopeGrantKind::TestedMacro);
  EXPECT_EQ(full->visibility[0].reason, ScopeVisibilityReason::InheritedAncestor);
  EXPECT_EQ(full->inaccessible[0].reason, ScopeInaccessibleReason::UnsupportedResourceKind);
  // Codes are numbered from `S001` while the enumerators start at zero, so `S024` has the value 24
  // - 1 = 23. Reordering the enumerators would break this.
  EXPECT_EQ(static_cast<int>(full->diagnostics[0].code), 23);
  // The value is 2^64 - 1, the largest a 64-bit unsigned line can hold. A reader that went through
  // a signed integer or a double would not give it back exactly.
  EXPECT_EQ(full->diagnostics[0].line, std::optional<std::uint64_t>(18446744073709551615ull));
  // In the array `[true,false,true,false,true,false]` these two flags are in first and fifth
  // place, both true. A mapping shifted by one place would make them false.
  EXPECT_TRUE(full->completeness.discovery && full->completeness.placement);
}

// The mark `‸` in each text shows where reading stops. A missing key is noticed only after the
// closing brace, an unknown key right after the key itself, and a bad value right after the value.
// When several keys are missing, as in `{}`, the first in field order is the one named.
TEST(ScopeIndexFacts, Refusals) {
  // Two version cases differ only in key order. With `schema_version` first, reading stops at the
  // 2 and `bogus` is never reached; with `bogus` first, the unknown key is reported instead. The
  // array form judges the version just as early: `[4` fails on the version and not on its length,
  // while `[3,[],[]]` passes the version and then fails because 3 of 11 elements are present.
  check_read_cases(
      {
          {R"({}‸)", "missing field `schema_version`"},
          {R"({"schema_version":3,)" + kLists + R"(,"complete":false}‸)", "missing field `completeness`"},
          {R"({"schema_version":3,"resources":[],"declarations":[],"usages":[],"grants":[],"visibility":[],)"
           R"("inaccessible":[],"diagnostics":[],"complete":false}‸)",
           "missing field `ownership_roots`"},
          // The version is judged as soon as it is read.
          {R"({"schema_version":2‸,"bogus":1})", "unsupported scope metadata schema version 2; expected 3"},
          {R"({"bogus"‸:1,"schema_version":2})",
           "unknown field `bogus`, expected one of `schema_version`, `ownership_roots`, `resources`, "
           "`declarations`, `usages`, `grants`, `visibility`, `inaccessible`, `diagnostics`, `complete`, "
           "`completeness`"},
          {R"({"schema_version":-1‸})", "invalid value: integer `-1`, expected u32"},
          {R"([3,[],[]]‸)", "invalid length 3, expected struct ScopeIndexFacts with 11 elements"},
          {R"([4‸])", "unsupported scope metadata schema version 4; expected 3"},
          {R"({"schema_version":3,"grants":null‸})", "invalid type: null, expected a sequence"},
          {R"({"schema_version":3,"complete":1‸})", "invalid type: integer `1`, expected a boolean"},
          {R"(null‸)", "invalid type: null, expected struct ScopeIndexFacts"},
      },
      reader<ScopeIndexFacts>());
}

// Goes through the smaller records one by one. The rule they share is that an optional field may
// be absent from an object, but in an array its place must be filled, with `null` if there is no
// value.
TEST(ScopeRecords, ResourcesAndVerdicts) {
  // The variants in the order the message lists them. Adding or moving a kind changes the text, so
  // this string has to follow.
  const std::string kinds = "one of `model`, `test`, `scenario`, `function`, `source`, `seed`";
  // An empty second entry means the text must read without error. The kind is matched with its
  // case, so `Model` is refused. `["p"]` fails with one element of two, while `["p",null]` reads.
  check_read_cases({{R"({"path":"p"})", ""},
                    {R"({"path":"p","resource_kind":null})", ""},
                    {R"({}‸)", "missing field `path`"},
                    {R"({"path":"p","resource_kind":"Model"‸})", "unknown variant `Model`, expected " + kinds},
                    {R"({"path":"p","resource_kind":{"model":null}})", ""},
                    {R"({"path":"p","resource_kind":0‸})", "expected value"},
                    {R"(["p"]‸)", "invalid length 1, expected struct ScopeOwnershipRoot with 2 elements"},
                    {R"(["p",null])", ""}},
                   reader<ScopeOwnershipRoot>());
  // With `identity` and `kind` present, `name` is the next required key and so the one reported. A
  // string or `null` in place of the whole record is refused by the record's name, with the mark
  // after the complete value.
  check_read_cases(
      {{R"({"identity":"i","kind":"seed","name":"n","path":"p","ownership_root":"o"})", ""},
       {R"({"identity":"i","kind":"seed"}‸)", "missing field `name`"},
       {R"("r"‸)", "invalid type: string \"r\", expected struct ScopeResource"},
       {R"(null‸)", "invalid type: null, expected struct ScopeResource"}},
      reader<ScopeResource>());
  // With two variants the message says `a` or `b`, with more it says one of. Keys are matched with
  // their case, and a repeated key is refused even when its value is the same. A fifth array
  // element is not a length error: the four fields have been read, so what remains is reported as
  // trailing characters.
  check_read_cases(
      {{R"({"resource":"r","declaration":"d","kind":"expected_model"}‸)", "missing field `through`"},
       {R"({"resource":"r","declaration":"d","through":"t","kind":"global"‸})",
        "unknown variant `global`, expected `expected_model` or `tested_macro`"},
       {R"({"Resource"‸:"r"})",
        "unknown field `Resource`, expected one of `resource`, `declaration`, `through`, `kind`"},
       {R"({"resource":"r","resource"‸:"r"})", "duplicate field `resource`"},
       {R"(["r","d","t","tested_macro",1‸])", "trailing characters"}},
      reader<ScopeGrant>());
  // A `null` still counts as the key having been seen, so a second `through` is a duplicate even
  // though the first left the field empty. The array needs all four places, including the optional
  // one.
  check_read_cases({{R"({"resource":"r","declaration":"d","reason":"global"})", ""},
                    {R"({"resource":"r","declaration":"d","reason":"global","through":null})", ""},
                    {R"({"resource":"r","declaration":"d","reason":"global","through":null,"through"‸:"t"})",
                     "duplicate field `through`"},
                    {R"(["r","d","global"]‸)", "invalid length 3, expected struct ScopeVisibility with 4 elements"}},
                   reader<ScopeVisibility>());
  // These reasons are a separate list from the visibility reasons: `sibling_scope` belongs here,
  // and the refusal names only the six variants of this record.
  check_read_cases({{R"({"resource":"r","declaration":"d","reason":"sibling_scope"})", ""},
                    {R"({"resource":"r","declaration":"d","reason":"sideways"‸})",
                     "unknown variant `sideways`, expected one of `local_boundary`, `sibling_scope`, "
                     "`descendant_scope`, `unrelated_scope`, `private_owner`, `unsupported_resource_kind`"}},
                   reader<ScopeInaccessible>());
  // Five true flags are not enough, because an absent flag is an error and not taken as false.
  // Numbers do not stand in for booleans either.
  check_read_cases({{R"({"discovery":true,"static_visibility":true,"runtime_usage":true,"relationships":true,)"
                     R"("placement":true}‸)",
                     "missing field `promotion_impact`"},
                    {R"({"discovery":1‸})", "invalid type: integer `1`, expected a boolean"}},
                   reader<ScopeCompleteness>());
}

// Checks the code list at both ends, then the position fields, which are optional unsigned
// integers.
TEST(ScopeRecords, DiagnosticCodesAndPositions) {
  std::string codes = "one of ";
  // Builds the expected list from the numbers: 1 gives `S001` with two padding zeros, 10 gives
  // `S010` with one, and from the second entry on a comma goes in front. The bound of 24 must move
  // together with the enumeration.
  for (int i = 1; i <= 24; ++i) codes += std::string(i > 1 ? ", " : "") + (i < 10 ? "`S00" : "`S0") + std::to_string(i) + "`";
  // The argument is JSON text and not a bare name, so callers pass the quotes too, as in `"S001"`
  // with its quotation marks.
  auto diag = [](const std::string& code) {
    return R"({"code":)" + code + R"(,"message":"m","severity":"error"})";
  };
  // `S000` and `S025` lie just outside the range. The other refusals have a lower-case letter, a
  // digit too few or a digit too many, which shows that the whole spelling is compared and not the
  // number in it. For positions, `1.0` is refused although it is a whole number, whereas `null`
  // for the line and 0 for the column both read.
  check_read_cases(
      {
          {diag(R"("S001")"), ""},
          {diag(R"("S024")"), ""},
          {R"({"code":"S025"‸,"message":"m","severity":"error"})", "unknown variant `S025`, expected " + codes},
          {R"({"code":"S000"‸})", "unknown variant `S000`, expected " + codes},
          {R"({"code":"s001"‸})", "unknown variant `s001`, expected " + codes},
          {R"({"code":"S01"‸})", "unknown variant `S01`, expected " + codes},
          {R"({"code":"S0001"‸})", "unknown variant `S0001`, expected " + codes},
          {R"({"code":"S001","message":"m","severity":"Error"‸})",
           "unknown variant `Error`, expected `error` or `warning`"},
          {R"({"code":"S001","message":"m","severity":"error","line":-1‸})",
           "invalid value: integer `-1`, expected u64"},
          {R"({"code":"S001","message":"m","severity":"error","line":1.0‸})",
           "invalid type: floating point `1.0`, expected u64"},
          {R"({"code":"S001","message":"m","severity":"error","line":null,"column":0})", ""},
      },
      reader<ScopeDiagnostic>());
  // The same numbering as for `S024` above, now in the middle of the range: `S007` gives 7 - 1 =
  // 6.
  auto d = json::read_record<ScopeDiagnostic>(diag(R"("S007")"));
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(static_cast<int>(d->code), 6);
  // Each optional field left out of the text must be empty; the chain is true as soon as one of
  // them holds a value.
  EXPECT_FALSE(d->path || d->line || d->column || d->declaration || d->resource);
}

TEST(ScopeRecords, Declarations) {
  // Holds eight of the required keys. The ninth is `metadata`, left out so that each case can add
  // its own or show that it is missing.
  const std::string nine = R"("identity":"i","kind":"macro","name":"n","path":"p","line":1,"column":1,)"
                           R"("scope":"global","ownership_root":"o")";
  const std::string kinds =
      "one of `macro`, `enum`, `constant`, `audit`, `singular_audit`, `schema`, `sql_hook`, `python_hook`";
  // An empty metadata object is enough: the key is required, its contents are not.
  auto only_required = json::read_record<ScopeDeclaration>("{" + nine + R"(,"metadata":{}})");
  ASSERT_TRUE(only_required.ok()) << only_required.error();
  EXPECT_FALSE(only_required->owner || only_required->role || only_required->visibility ||
               only_required->role_root || only_required->bucket_path || only_required->owning_path);
  EXPECT_FALSE(only_required->metadata.macro || only_required->metadata.enum_ || only_required->metadata.constant);
  // `metadata` reads from `{}` and from `[]`, but not from `null`, as it is a required record and
  // not an optional one. `visibility` takes free text here, unlike the enumerated fields. The
  // largest 64-bit line is accepted, which shows in that reading goes on and stops only at the
  // misspelled `Identity`. In the array form 14 elements leave `metadata` without a place, so even
  // with six `null` entries for the optional fields the fifteenth is needed.
  check_read_cases(
      {
          {R"({}‸)", "missing field `identity`"},
          {"{" + nine + "}‸", "missing field `metadata`"},
          {"{" + nine + R"(,"metadata":[]})", ""},
          {"{" + nine + R"(,"metadata":null‸})", "invalid type: null, expected struct ScopeDeclarationMetadata"},
          {"{" + nine + R"(,"metadata":{"constant":{"logical_type":"int","nullable":false}}})", ""},
          {"{" + nine + R"(,"owner":null,"role":null,"visibility":"anything at all","metadata":{}})", ""},
          {R"({"identity":"i","kind":"Macro"‸})", "unknown variant `Macro`, expected " + kinds},
          {R"({"identity":"i","kind":{"audit":null}})" "‸", "missing field `name`"},
          {R"({"identity":"i","line":-1‸})", "invalid value: integer `-1`, expected u64"},
          {R"({"identity":"i","line":1.5‸})", "invalid type: floating point `1.5`, expected u64"},
          {R"({"identity":"i","line":18446744073709551615,"Identity"‸:"x"})",
           "unknown field `Identity`, expected one of `identity`, `kind`, `name`, `owner`, `path`, `line`, "
           "`column`, `scope`, `role`, `visibility`, `role_root`, `bucket_path`, `ownership_root`, `owning_path`, "
           "`metadata`"},
          {R"(["i","macro","n",null,"p",1,1,"global",null,null,null,null,"o",null]‸)",
           "invalid length 14, expected struct ScopeDeclaration with 15 elements"},
          {R"(["i","macro","n",null,"p",1,1,"global",null,null,null,null,"o",null,[null,null,null]])", ""},
      },
      reader<ScopeDeclaration>());
  // A record with a single field changes the wording of its messages: `1 element` in the singular,
  // and one expected name without a list.
  check_read_cases({{R"(["x"])", ""}, {R"([]‸)", "invalid length 0, expected struct ScopeEnumMember with 1 element"},
                    {R"({"nam"‸:1})", "unknown field `nam`, expected `name`"}},
                   reader<ScopeEnumMember>());
  check_read_cases({{R"({"members":[],"scalar_type":"t"})", ""},
                    {R"({"x"‸:1})", "unknown field `x`, expected `members` or `scalar_type`"}},
                   reader<ScopeEnumMetadata>());
  // Two empty lists are given, so `source_digest` is the key that is found missing.
  check_read_cases({{R"({"parameters":[],"dependencies":[]}‸)", "missing field `source_digest`"}},
                   reader<ScopeMacroMetadata>());
  // As an object the constant needs only `logical_type` and `nullable`, as the declaration case
  // above shows. As an array it needs all five places, so four fail.
  check_read_cases({{R"({"logical_type":"t"}‸)", "missing field `nullable`"},
                    {R"(["t",null,null,true]‸)", "invalid length 4, expected struct ScopeConstantMetadata with 5 elements"}},
                   reader<ScopeConstantMetadata>());
  // With only `kind` given, `consumer` is reported and not `declaration`, because missing keys are
  // looked for in field order and not in the order of the text.
  check_read_cases(
      {
          {R"({"consumer":"c","declaration":"d","kind":"runtime","through":null,"enum_member":null})", ""},
          {R"({"consumer":"c","declaration":"d"}‸)", "missing field `kind`"},
          {R"({"kind":"runtime"}‸)", "missing field `consumer`"},
          {R"({"consumer":"c","declaration":"d","kind":"static"‸})",
           "unknown variant `static`, expected one of `runtime`, `generated`, `declaration_dependency`"},
      },
      reader<ScopeUsage>());
}

}  // namespace
}  // namespace vantrel::rules
