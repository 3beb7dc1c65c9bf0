// Canonical JSON texts and fingerprints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "policy/canonical_json.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/writer.h"

namespace vantrel::policy {
namespace {

// Checks the canonical JSON text of values and the SHA-256 fingerprint taken over that text. The
// table cases go from source text through the parser into a json::Value, then through
// canonical_json_string, and are compared with literal output. Later tests skip the parser and
// hand over values built member by member, byte sequences, or a record with its own to_json_value.
// Fingerprints are held against fixed digests or against sha256_hex of the expected text, so a
// change in either the text or the hashing shows up.
json::Value parsed(std::string_view text) {
  auto r = json::parse(text);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? std::move(r).value() : json::Value();
}

// A failure is recorded here and an empty string returned, so a table loop goes on to its next
// case instead of reading the value of a failed result.
std::string canonical(std::string_view text) {
  auto r = canonical_json_string(parsed(text));
  EXPECT_TRUE(r.ok());
  return r.ok() ? *r : std::string();
}

TEST(CanonicalJson, SortsKeysByBytesAtEveryDepth) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {R"({"b":1,"a":[{"d":true,"c":null}],"B":"x"})", R"({"B":"x","a":[{"c":null,"d":true}],"b":1})"},
      {"{}", "{}"},
      {"[]", "[]"},
      {R"("x")", R"("x")"},
      {"[3,1,2]", "[3,1,2]"},
      {R"({"aa":1,"b":2,"a":3,"":4})", R"({"":4,"a":3,"aa":1,"b":2})"},
      // Bytes compare unsigned: non-ASCII keys come after ASCII ones.
      {"{\"\xc3\xa9\":1,\"z\":2,\"Z\":3}", "{\"Z\":3,\"z\":2,\"\xc3\xa9\":1}"},
      {R"([{"y":{"q":[{"b":0,"a":0}],"p":1},"x":0}])", R"([{"x":0,"y":{"p":1,"q":[{"a":0,"b":0}]}}])"},
      // Numbers keep their kind; only the key order changes.
      {R"({"f":1.0,"i":1,"n":-1,"e":1e300})", R"({"e":1e300,"f":1.0,"i":1,"n":-1})"},
  };
  for (const Case& c : cases) EXPECT_EQ(canonical(c.in), c.out) << c.in;
  // Strings: raw UTF-8, control characters escaped, slash as is.
  EXPECT_EQ(*canonical_json_string(json::Value("\xc3\xa9\x1f/")), "\"\xc3\xa9\\u001f/\"");
}

TEST(CanonicalJson, CanonicalValueKeepsArraysAndScalars) {
  json::Value v = canonical_json(parsed(R"({"b":[{"z":1,"y":2},3],"a":"s"})"));
  ASSERT_TRUE(v.is_object());
  EXPECT_EQ(v.as_object().at_index(0).key, "a");
  EXPECT_EQ(json::write(v), R"({"a":"s","b":[{"y":2,"z":1},3]})");
  ASSERT_NE(v.find("b"), nullptr);
  EXPECT_EQ(v.find("b")->as_array()[0].find("z")->as_u64(), 1u);
}

TEST(CanonicalJson, InsertionOrderDoesNotChangeTheText) {
  // Both objects hold the same two members, inserted in opposite orders; the sorting must remove
  // that difference from the text and so from the digest.
  json::Value a = json::Value::object();
  a["one"] = 1;
  a["two"] = json::Value::array();
  a["two"].push_back("x");
  json::Value b = json::Value::object();
  b["two"] = json::Value::array();
  b["two"].push_back("x");
  b["one"] = 1;
  EXPECT_EQ(*canonical_json_string(a), *canonical_json_string(b));
  EXPECT_EQ(*content_fingerprint_of(a), *content_fingerprint_of(b));
}

TEST(CanonicalJson, FingerprintsAreSha256OfTheCanonicalText) {
  // printf '%s' '<text>' | sha256sum
  auto fp = content_fingerprint_of(parsed(R"({"b":1,"a":[{"d":true,"c":null}],"B":"x"})"));
  ASSERT_TRUE(fp.ok());
  EXPECT_EQ(*fp, "9b7f40bda04ab42b30c90a11c4d58605fa350b322cd6afa96ba8e56e8579828f");
  EXPECT_EQ(*content_fingerprint_of(json::Value::object()),
            "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
  EXPECT_EQ(*content_fingerprint_of(json::Value("x")),
            "ba2df4903a2c14e86dc3bcca58911b44ac1d2514b7227bf6eb08cfb978f55a1b");

  // Bytes are written as an array of decimal numbers, not as a string: 'a', 'b' and line feed
  // become 97, 98 and 10.
  const std::vector<std::uint8_t> bytes = {'a', 'b', '\n'};
  EXPECT_EQ(*canonical_json_string(bytes), "[97,98,10]");
  EXPECT_EQ(*content_fingerprint_of(bytes), "09a11cb4743049780c51a208964a5fa24af32604cbce69cfc446888cd0c61ab7");
  for (char c : *fp) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
}

TEST(CanonicalJson, LongByteSequencesHashTheirWrittenArray) {
  // Every byte value, many times over: the text spans several hash blocks.
  std::vector<std::uint8_t> bytes;
  for (int round = 0; round < 40; ++round)
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  std::string text = *canonical_json_string(bytes);
  // One round of 0 to 255 takes 658 digits and 256 commas, 914 characters. Forty rounds less the
  // last comma plus two brackets give 36561, above the 24576 asked for.
  EXPECT_GT(text.size(), 3u * 8192u);
  EXPECT_EQ(*content_fingerprint_of(bytes), sha256_hex(text));
  EXPECT_EQ(*content_fingerprint_of(std::span<const std::uint8_t>()), sha256_hex("[]"));
}

struct Pair {
  std::string name;
  std::uint32_t n;
};
// Adds name before n, so the expected text with n first shows that records are sorted like parsed
// values.
json::Value to_json_value(const Pair& p) {
  json::Value v = json::Value::object();
  v["name"] = p.name;
  v["n"] = p.n;
  return v;
}

TEST(CanonicalJson, RecordsWithAJsonFormAreAccepted) {
  EXPECT_EQ(*canonical_json_string(Pair{"p", 2}), R"({"n":2,"name":"p"})");
  EXPECT_EQ(content_fingerprint_of(Pair{"p", 2})->size(), 64u);
}

TEST(CanonicalJson, SerializationErrorText) {
  PolicyError e = serialization_error("key must be a string");
  EXPECT_TRUE(e.is<policy_errors::Serialization>());
  EXPECT_EQ(e.to_string(), "serialization failed: key must be a string");
}

TEST(CanonicalJson, DeepValuesDoNotExhaustTheStack) {
  json::Value v = json::Value::object();
  // Points at the innermost object so far. Each pass hangs a new object under "k" and steps into
  // it, so building needs no recursion.
  json::Value* cur = &v;
  for (int i = 0; i < 100000; ++i) {
    json::Value& next = (*cur)["k"];
    next = json::Value::object();
    cur = &next;
  }
  auto text = canonical_json_string(v);
  ASSERT_TRUE(text.ok());
  // Each level adds six characters, five for {"k": and one for the closing brace; the innermost
  // empty object adds two, which makes 600002.
  EXPECT_EQ(text->size(), 100000u * 6 + 2);
}

}  // namespace
}  // namespace vantrel::policy
