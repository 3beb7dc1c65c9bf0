// Reading JSON values: malformed texts with their messages and positions,
// number kinds, strings and escapes, nesting limits, key order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sql/support/json/reader.h"
#include "sql/support/json/writer.h"

namespace vantrel::json {
namespace {

// The expected text is the whole message, with the position that parse() appends to it.
struct ErrorCase {
  std::string text;
  std::string expected;
};

TEST(JsonReader, MalformedTextsGiveMessageAndPosition) {
  const ErrorCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"ab\\", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"x", "expected value at line 1 column 1"},
      {"[1,x]", "expected value at line 1 column 4"},
      {"]", "expected value at line 1 column 1"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"fals0", "expected ident at line 1 column 5"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\x\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\x01z\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nz\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xc3\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xed\xa0\x80\\n\"", "invalid unicode code point at line 1 column 7"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{\n  \"a\": x\n}", "expected value at line 2 column 8"},
      {"[\n1,\n\n  2 3]", "expected `,` or `]` at line 4 column 5"},
  };
  // SCOPED_TRACE adds the input text to a failure, which tells the rows apart. A failed ASSERT
  // ends the test, so the rows after it do not run.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.expected);
  }
}

TEST(JsonReader, ErrorPositionIsAlsoExposedAsNumbers) {
  Reader r("{\n \"a\" 1}");
  Value v;
  ASSERT_FALSE(r.read_value(v));
  EXPECT_EQ(r.error_message(), "expected `:`");
  EXPECT_EQ(r.error_line(), 2u);
  EXPECT_EQ(r.error_column(), 6u);
}

TEST(JsonReader, NumbersKeepTheirKind) {
  struct NumCase {
    std::string text;
    Value::Kind kind;
    std::string written;
  };
  // An integer without a sign is U64 and a negative one I64 as long as it fits; one step past
  // either range it becomes a Double, as 18446744073709551616 does. "-0" is a Double because an
  // integer could not keep the sign. A fraction or an exponent makes a Double even for whole
  // values such as 1e3. A number too small for a double becomes zero with its sign kept, while the
  // too large 1e400 is an error.
  const NumCase cases[] = {
      {"0", Value::Kind::U64, "0"},
      {"1", Value::Kind::U64, "1"},
      {"18446744073709551615", Value::Kind::U64, "18446744073709551615"},
      {"18446744073709551616", Value::Kind::Double, "1.8446744073709552e19"},
      {"-1", Value::Kind::I64, "-1"},
      {"-9223372036854775808", Value::Kind::I64, "-9223372036854775808"},
      {"-9223372036854775809", Value::Kind::Double, "-9.223372036854776e18"},
      {"-0", Value::Kind::Double, "-0.0"},
      {"1.0", Value::Kind::Double, "1.0"},
      {"1e3", Value::Kind::Double, "1000.0"},
      {"1E+3", Value::Kind::Double, "1000.0"},
      {"2.5e-3", Value::Kind::Double, "0.0025"},
      {"1e-400", Value::Kind::Double, "0.0"},
      {"-1e-400", Value::Kind::Double, "-0.0"},
      {"0.30000000000000004", Value::Kind::Double, "0.30000000000000004"},
      {"123456789012345678901234567890", Value::Kind::Double, "1.2345678901234568e29"},
  };
  for (const NumCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse(c.text);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->kind(), c.kind);
    EXPECT_EQ(write(*r), c.written);
  }
}

TEST(JsonReader, StringsDecodeEscapesAndKeepUtf8) {
  struct StrCase {
    std::string text;
    std::string value;
  };
  const StrCase cases[] = {
      {R"("plain")", "plain"},
      {R"("")", ""},
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u006dodel")", "model"},
      {R"("\u00e9\u20AC")", "\xc3\xa9\xe2\x82\xac"},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
      {"\"caf\xc3\xa9 \xf0\x9f\x98\x80 long enough to cross several words\"",
       "caf\xc3\xa9 \xf0\x9f\x98\x80 long enough to cross several words"},
      {"\"\xc3\xa9\\n\xc3\xa9\"", "\xc3\xa9\n\xc3\xa9"},
      {R"("\u0000")", std::string(1, '\0')},
  };
  for (const StrCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse(c.text);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(r->is_string());
    EXPECT_EQ(r->as_string(), c.value);
  }
}

TEST(JsonReader, ObjectsKeepFirstPlaceAndLastValueOfRepeatedKeys) {
  // The second "b" replaces the value 1 with 3 but stays in front of "a", so the written order is
  // that of first appearance.
  auto r = parse(R"( {"b":1, "a":{"z":1,"y":2}, "b":3} )");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(write(*r), R"({"b":3,"a":{"z":1,"y":2}})");
  ASSERT_NE(r->find("b"), nullptr);
  EXPECT_EQ(r->find("b")->as_u64(), 3u);
  EXPECT_EQ(r->find("c"), nullptr);
}

TEST(JsonReader, LargeObjectsLookUpThroughTheIndex) {
  std::string text = "{";
  // Adds the keys k0 to k99, each with its own number as the value. The two repeats that follow
  // must replace values in place, so the size stays 100.
  for (int i = 0; i < 100; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  text += ",\"k7\":700,\"k70\":7000}";
  auto r = parse(text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->size(), 100u);
  for (int i = 0; i < 100; ++i) {
    const Value* v = r->find("k" + std::to_string(i));
    ASSERT_NE(v, nullptr) << i;
    std::uint64_t want = i == 7 ? 700 : i == 70 ? 7000 : static_cast<std::uint64_t>(i);
    EXPECT_EQ(v->as_u64(), want);
  }
  EXPECT_EQ(r->as_object().at_index(70).key, "k70");
  // Erasing k3 moves the later members down by one: k4 is then at index 3. Lookups by key must
  // follow the move, which the search for the last key, k99, checks.
  EXPECT_TRUE(r->as_object().erase("k3"));
  EXPECT_EQ(r->find("k3"), nullptr);
  EXPECT_EQ(r->find("k99")->as_u64(), 99u);
  EXPECT_EQ(r->as_object().at_index(3).key, "k4");
}

// Opens and closes the same number of brackets: nested(2, '[', ']') gives "[[]]".
std::string nested(int depth, char open, char close) {
  return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
}

TEST(JsonReader, NestingIsLimitedTo127Levels) {
  EXPECT_TRUE(parse(nested(127, '[', ']')).ok());
  auto r = parse(nested(128, '[', ']'));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 128");

  std::string objects;
  // Each object adds five bytes and one level; the number in the middle adds no level.
  for (int i = 0; i < 127; ++i) objects += "{\"a\":";
  objects += "1" + std::string(127, '}');
  EXPECT_TRUE(parse(objects).ok());
  std::string deeper = "[" + objects + "]";
  auto d = parse(deeper);
  ASSERT_FALSE(d.ok());
  // The outer array is level 1, so 126 objects still fit and the 127th is level 128. Its brace
  // comes after one byte for the array and 126 * 5 for the objects, at column 632.
  EXPECT_EQ(d.error(), "recursion limit exceeded at line 1 column " + std::to_string(1 + 126 * 5 + 1));

  // Far deeper input fails at the limit without exhausting the stack.
  EXPECT_FALSE(parse(std::string(1'000'000, '[')).ok());
}

TEST(JsonReader, ValuesReadSideBySideResetTheDepth) {
  // Each inner run reaches level 127 inside the outer array. If closing a bracket did not give its
  // level back, the second run would start at 127 and fail.
  std::string text = "[" + nested(126, '[', ']') + "," + nested(126, '[', ']') + "]";
  EXPECT_TRUE(parse(text).ok());
}

// Mutated documents: every outcome is a value or a positioned message, and
// whatever is accepted writes back to a text that reads the same.
TEST(JsonReader, MutatedTextsFailCleanlyOrRoundTrip) {
  const std::string seed =
      R"({"a":[1,-2,3.5e-3,true,false,null],"s":"x\"y\\z\u00e9\ud83d\ude00\n","o":{"k":{"":[[]]}},"n":-0})";
  // Mixes structural characters, parts of numbers and keywords, a backslash, a control byte, the
  // two bytes of one UTF-8 character and a byte that is not valid in UTF-8.
  const char alphabet[] = "{}[]\",:.-+eE0123456789tfnulrsa \\\x01\xc3\xa9\xff";
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  // A xorshift generator with a fixed start, so each run makes the same edits and a failure can be
  // repeated. The state must not be zero, since shifts and xors would then keep it at zero.
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = seed;
    int edits = 1 + static_cast<int>(next() % 3);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the size, so an insert can append. Adding one also avoids a
      // division by zero once an earlier edit has cut the text to nothing.
      std::size_t at = next() % (text.size() + 1);
      switch (next() % 3) {
        // The size of the array less one leaves out the terminating zero.
        case 0: text.insert(at, 1, alphabet[next() % (sizeof alphabet - 1)]); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        case 2: text.resize(at); break;
      }
    }
    auto r = parse(text);
    if (!r.ok()) {
      EXPECT_NE(r.error().find(" at line "), std::string::npos) << text;
      continue;
    }
    // The comparison starts from the first written text, not from the input, because writing
    // changes spelling: the seed's -0 is written as -0.0. From then on the text must stay the
    // same.
    std::string once = write(*r);
    auto again = parse(once);
    ASSERT_TRUE(again.ok()) << once;
    EXPECT_EQ(write(*again), once);
  }
}

}  // namespace
}  // namespace vantrel::json
