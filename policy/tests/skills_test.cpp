// Skill ownership markers: rendering, reading back, and every freshness state.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "policy/canonical_json.h"
#include "policy/lifecycle/skills.h"

namespace vantrel::policy {
namespace {

// Checks how a generated skill text is stamped with an ownership marker, read back, and sorted
// into a freshness state. The marker is a final comment line holding JSON, whose content
// fingerprint covers the whole document with that one field left empty. Expected documents are put
// together here by hand from marker_line and bytes_fingerprint, so the renderer is not checked
// against itself. The freshness tests start from a rendered text, damage it in one way at a time,
// and compare the resulting state.
const std::string kPrefix = "<!-- korla-policy-skill-owner: ";

// The members stand in sorted key order, as canonical JSON requires. Values are pasted in without
// escaping, so callers must pass text with no quotes, backslashes or control characters.
std::string marker_line(const std::string& content_fp, const std::string& input_fp,
                        const std::string& owner = "vantrel", const std::string& identity = "vantrel-rules") {
  return kPrefix + R"({"content_fingerprint":")" + content_fp + R"(","identity":")" + identity +
         R"(","input_fingerprint":")" + input_fp + R"(","owner":")" + owner + R"(","schema":2} -->)";
}

// The fingerprint of a document: SHA-256 of its bytes written as a JSON
// array of numbers.
std::string bytes_fingerprint(const std::string& doc) {
  std::string text = "[";
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (i) text += ',';
    // Without the cast, bytes from 0x80 up would come out negative where char is signed. The byte
    // 0xC3 must be written as 195.
    text += std::to_string(static_cast<unsigned char>(doc[i]));
  }
  text += ']';
  return sha256_hex(text);
}

std::string render(const std::string& content, const std::string& input_fp = "in-1") {
  auto r = render_owned_skill_core("vantrel", "vantrel-rules", input_fp, content);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().to_string());
  return r.ok() ? *r : std::string();
}

TEST(SkillMarker, RenderedTextIsContentThenFinalMarker) {
  struct Case {
    std::string content;
    std::string body;  // the content with the line feed the marker needs
  };
  const Case cases[] = {
      {"", "\n"},
      {"a", "a\n"},
      {"a\n", "a\n"},
      {"# Title\r\n\r\nbody", "# Title\r\n\r\nbody\n"},
      {"\xc3\xa9t\xc3\xa9\n", "\xc3\xa9t\xc3\xa9\n"},
  };
  for (const Case& c : cases) {
    // A text cannot contain its own hash, so the hash is taken with the fingerprint field empty
    // and then filled in. For content "a" the hashed text is "a", a line feed, the marker with an
    // empty fingerprint, and a final line feed.
    std::string provisional = c.body + marker_line("", "in-1") + "\n";
    std::string expected = c.body + marker_line(bytes_fingerprint(provisional), "in-1") + "\n";
    EXPECT_EQ(render(c.content), expected) << c.content;
  }
}

TEST(SkillMarker, RenderRefusals) {
  struct Case {
    const char* owner;
    const char* identity;
    const char* input_fp;
    std::string content;
    const char* message;
  };
  const char* blank_fields = "skill owner, identity, and input fingerprint must be non-empty";
  const char* has_marker = "generated skill content already contains an ownership marker";
  // A field of nothing but white space counts as blank. Existing markers are refused by their
  // prefix at the start of a line, whether or not the rest is complete, because a second marker
  // would make the finished text malformed.
  const Case cases[] = {
      {"", "vantrel-rules", "x", "a", blank_fields},
      {"vantrel", " \t", "x", "a", blank_fields},
      {"vantrel", "vantrel-rules", "   ", "a", blank_fields},
      {"vantrel", "vantrel-rules", "\xe3\x80\x80", "a", blank_fields},  // U+3000 is white space
      {"vantrel", "vantrel-rules", "x", "intro\n" + kPrefix + "{} -->\n", has_marker},
      {"vantrel", "vantrel-rules", "x", kPrefix + "\r\nrest", has_marker},
      {"vantrel", "vantrel-rules", "x", kPrefix, has_marker},
  };
  for (const Case& c : cases) {
    auto r = render_owned_skill_core(c.owner, c.identity, c.input_fp, c.content);
    ASSERT_FALSE(r.ok()) << c.content;
    EXPECT_EQ(r.error().to_string(), c.message);
  }
  // A marker-like text that does not start its line is ordinary content.
  EXPECT_TRUE(render_owned_skill_core("vantrel", "vantrel-rules", "x", " " + kPrefix).ok());
}

TEST(SkillMarker, ParsesTheOneMarkerLine) {
  std::string text = render("body\n");
  auto m = parse_skill_marker(text);
  ASSERT_TRUE(m.has_value());
  // Two levels of presence: the outer value says that a marker line was found, the inner one that
  // it holds a current record. The legacy marker below has the first without the second.
  ASSERT_TRUE(m->record.has_value());
  EXPECT_EQ(m->record->owner, "vantrel");
  EXPECT_EQ(m->record->identity, "vantrel-rules");
  EXPECT_EQ(m->record->input_fingerprint, "in-1");
  EXPECT_EQ(m->record->content_fingerprint.size(), 64u);
  // Skips the five characters of "body" and its line feed. The parsed line comes without its own
  // line feed, so one is added back.
  EXPECT_EQ(m->line + "\n", text.substr(5));

  std::string legacy = kPrefix + R"({"schema":1,"identity":"i","input_fingerprint":"f","content_fingerprint":"c"} -->)";
  auto l = parse_skill_marker("x\n" + legacy + "\n");
  ASSERT_TRUE(l.has_value());
  EXPECT_FALSE(l->record.has_value());
  EXPECT_EQ(l->line, legacy);
}

TEST(SkillMarker, ReplaceLastAndAppend) {
  EXPECT_EQ(replace_last("a-b-a", "a", "X"), "a-b-X");
  EXPECT_EQ(replace_last("abc", "z", "X"), std::nullopt);
  // Empty text also gets a line feed first, so the marker starts on the second line; text that
  // already ends in one gets no extra.
  EXPECT_EQ(append_marker("", "M"), "\nM\n");
  EXPECT_EQ(append_marker("x", "M"), "x\nM\n");
  EXPECT_EQ(append_marker("x\n", "M"), "x\nM\n");
}

TEST(SkillFreshness, EachState) {
  const std::string fresh = render("# Skill\n\nUse the rules.\n");
  // Takes everything from the prefix to the end except the final line feed, which leaves the bare
  // marker line to be added a second time below.
  const std::string line = fresh.substr(fresh.find(kPrefix), fresh.size() - fresh.find(kPrefix) - 1);
  std::string crlf;
  for (char c : fresh) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::string upper_fp = fresh;
  {
    // Upper-casing keeps the hex value but changes the characters. The expected state is
    // Divergent, so fingerprints are compared as text and not as numbers.
    auto m = parse_skill_marker(fresh);
    std::string fp = m->record->content_fingerprint;
    std::string up = fp;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper_fp.replace(upper_fp.find(fp), fp.size(), up);
  }
  auto with_marker_json = [](const std::string& json) { return "text\n" + kPrefix + json + " -->\n"; };

  struct Case {
    const char* name;
    // No value means that there is no text at all, which is Missing. An empty text is there but
    // has no marker, which is Malformed.
    std::optional<std::string> content;
    const char* owner;
    const char* input_fp;
    SkillFreshness state;
  };
  // The edited case cuts 8 characters, the first line "# Skill" with its line feed, and puts a
  // changed line in their place. The schema 4294967298 is 2^32 + 2 and would pass for 2 if cut to
  // 32 bits. In the overlap case the prefix ends with the same space that the suffix needs to
  // begin with, and one space cannot serve both. A legacy marker is Unowned only in its exact old
  // form; an added owner or an empty field makes it Malformed.
  const Case cases[] = {
      {"fresh", fresh, "vantrel", "in-1", SkillFreshness::Fresh},
      {"missing", std::nullopt, "vantrel", "in-1", SkillFreshness::Missing},
      {"other inputs", fresh, "vantrel", "in-2", SkillFreshness::Stale},
      {"other owner", fresh, "someone", "in-1", SkillFreshness::Unowned},
      {"edited", "# Skill!\n" + fresh.substr(8), "vantrel", "in-1", SkillFreshness::Divergent},
      {"text appended", fresh + "more\n", "vantrel", "in-1", SkillFreshness::Divergent},
      {"crlf endings", crlf, "vantrel", "in-1", SkillFreshness::Divergent},
      {"upper-case fingerprint", upper_fp, "vantrel", "in-1", SkillFreshness::Divergent},
      {"marker removed", fresh.substr(0, fresh.find(kPrefix)), "vantrel", "in-1", SkillFreshness::Malformed},
      {"marker twice", fresh + line + "\n", "vantrel", "in-1", SkillFreshness::Malformed},
      {"empty text", std::string(), "vantrel", "in-1", SkillFreshness::Malformed},
      {"legacy", with_marker_json(R"({"schema":1,"identity":"i","input_fingerprint":"f","content_fingerprint":"c"})"),
       "vantrel", "f", SkillFreshness::Unowned},
      {"legacy with owner",
       with_marker_json(
           R"({"schema":1,"owner":"vantrel","identity":"i","input_fingerprint":"f","content_fingerprint":"c"})"),
       "vantrel", "f", SkillFreshness::Malformed},
      {"legacy empty field",
       with_marker_json(R"({"schema":1,"identity":"","input_fingerprint":"f","content_fingerprint":"c"})"), "vantrel",
       "f", SkillFreshness::Malformed},
      {"unknown member",
       with_marker_json(R"({"content_fingerprint":"c","extra":1,"identity":"i","input_fingerprint":"f",)"
                        R"("owner":"vantrel","schema":2})"),
       "vantrel", "f", SkillFreshness::Malformed},
      {"member missing",
       with_marker_json(R"({"content_fingerprint":"c","identity":"i","input_fingerprint":"f","schema":2})"),
       "vantrel", "f", SkillFreshness::Malformed},
      {"blank owner",
       with_marker_json(R"({"content_fingerprint":"c","identity":"i","input_fingerprint":"f","owner":" ","schema":2})"),
       "vantrel", "f", SkillFreshness::Malformed},
      {"repeated member",
       with_marker_json(R"({"content_fingerprint":"c","identity":"i","identity":"i","input_fingerprint":"f",)"
                        R"("owner":"vantrel","schema":2})"),
       "vantrel", "f", SkillFreshness::Malformed},
      {"schema 3", with_marker_json(R"({"schema":3})"), "vantrel", "f", SkillFreshness::Malformed},
      {"schema as text", with_marker_json(R"({"schema":"2"})"), "vantrel", "f", SkillFreshness::Malformed},
      {"schema past 32 bits", with_marker_json(R"({"schema":4294967298})"), "vantrel", "f", SkillFreshness::Malformed},
      {"not an object", with_marker_json("[2]"), "vantrel", "f", SkillFreshness::Malformed},
      {"not json", with_marker_json("{schema:2"), "vantrel", "f", SkillFreshness::Malformed},
      {"no suffix", "x\n" + kPrefix + R"({"schema":2})" + "\n", "vantrel", "f", SkillFreshness::Malformed},
      {"prefix and suffix overlap", "x\n" + kPrefix + "-->\n", "vantrel", "f", SkillFreshness::Malformed},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> content;
    // Only a view is taken, which stays valid because the case it points into outlives the call.
    if (c.content) content = *c.content;
    EXPECT_EQ(skill_freshness_core(content, c.owner, "vantrel-rules", c.input_fp), c.state) << c.name;
  }
  // The identity takes part like the input fingerprint.
  EXPECT_EQ(skill_freshness_core(fresh, "vantrel", "other-producer", "in-1"), SkillFreshness::Stale);
}

TEST(SkillFreshness, MarkerWithWhiteSpaceAroundItsJsonIsStillRead) {
  // Readable but not canonical: the recomputed fingerprint cannot agree.
  std::string text = "x\n" + kPrefix +
                     R"( {"content_fingerprint":"c","identity":"i","input_fingerprint":"f","owner":"vantrel","schema":2} )" +
                     " -->\n";
  ASSERT_TRUE(parse_skill_marker(text).has_value());
  // Owner, identity and input fingerprint all match the marker, so the state here depends on the
  // content fingerprint alone.
  EXPECT_EQ(skill_freshness_core(text, "vantrel", "i", "f"), SkillFreshness::Divergent);
}

}  // namespace
}  // namespace vantrel::policy
