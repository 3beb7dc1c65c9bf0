// Writing JSON: string escaping, the layout of doubles, the streaming writer
// and round trips through the reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "sql/support/json/reader.h"
#include "sql/support/json/writer.h"

namespace vantrel::json {
namespace {

// Checks the JSON writer, from single strings and doubles up to streamed documents and whole
// values. The string and double tests call helpers that append to a std::string; the streaming
// tests drive a Writer bound to such a string, and the value tests go through write. Some feed the
// output back through parse, so that a mismatch between the two directions shows as a difference.
TEST(JsonWriter, EscapesOnlyQuotesBackslashesAndControls) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"x", R"("x")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x0b\x1b", R"("\u000b\u001b")"},
      {"\x7f", "\"\x7f\""},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
      // Short plain texts go in whole, longer ones and escaped ones in parts:
      // both sides of the 60-byte edge, an escape first, last and far in.
      {std::string(60, 'a'), "\"" + std::string(60, 'a') + "\""},
      {std::string(61, 'a'), "\"" + std::string(61, 'a') + "\""},
      {std::string(59, 'a') + "\"", "\"" + std::string(59, 'a') + "\\\"\""},
      {"\\" + std::string(5, 'b'), "\"\\\\bbbbb\""},
      {std::string(70, 'c') + "\n" + std::string(3, 'd'), "\"" + std::string(70, 'c') + "\\nddd\""},
  };
  for (const Case& c : cases) {
    std::string out;
    write_json_string(out, c.in);
    EXPECT_EQ(out, c.out);
    // Appended after what the text already holds.
    std::string after = "[1,";
    write_json_string(after, c.in);
    EXPECT_EQ(after, "[1," + c.out);
  }
}

// The escaping of one byte by the rule: quote, backslash and the controls.
std::string escaped_by_rule(unsigned char c) {
  // The five controls with a short form are matched first, so the hex branch below is left with
  // the others, such as 0x0b.
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  if (c < 0x20) {
    static constexpr char hex[] = "0123456789abcdef";
    return std::string("\\u00") + hex[c >> 4] + hex[c & 15];
  }
  return std::string(1, static_cast<char>(c));
}

// Plain runs are scanned a word at a time: every byte value, at every place
// in and around two words, beside bytes high and low (a byte that needs no
// escaping must not hide or fake one that does).
TEST(JsonWriter, EveryByteAtEveryPlaceOfAWordIsEscapedByTheRule) {
  // 0x7f and 0x80 lie on either side of the high bit, and the space is the lowest byte that needs
  // no escape.
  for (const unsigned char around : {'a', '\x7f', '\x80', '\xff', ' '}) {
    // Seventeen bytes are two 8-byte words and one more, so place 16 falls after the second word.
    for (std::size_t at = 0; at < 17; ++at) {
      // b is an int so that the loop can end: an unsigned char would wrap from 255 to 0.
      for (int b = 0; b < 256; ++b) {
        std::string in(17, static_cast<char>(around));
        in[at] = static_cast<char>(b);
        std::string expected = "\"";
        for (char c : in) expected += escaped_by_rule(static_cast<unsigned char>(c));
        expected += "\"";
        std::string out;
        write_json_string(out, in);
        // ASSERT stops at the first mismatch; the loops make 5 * 17 * 256 = 21760 strings.
        ASSERT_EQ(out, expected) << "byte " << b << " at " << at << " among " << int(around);
      }
    }
  }
}

// Whole numbers keep a trailing .0, so they stay apart from integers. Exponents start at 1e16
// going up and at 1e-5 going down, while 1e15 and 0.0001 are spelled out. 1234567890123456.7 comes
// out ending in .8 because doubles of that size are 0.25 apart: the stored value ends in .75, and
// .8 reads back to it. JSON has no form for infinities and NaN, hence null.
TEST(JsonWriter, DoublesUseShortestDigitsAndFixedLayout) {
  struct Case {
    double d;
    std::string out;
  };
  const Case cases[] = {
      {1.0, "1.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1e16, "1e16"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.7, "1234567890123456.8"},
      {1.5e-7, "1.5e-7"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {1e-5, "1e-5"},
      {1.2e-5, "1.2e-5"},
      {123.456, "123.456"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"},
      {1.8446744073709552e19, "1.8446744073709552e19"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const Case& c : cases) {
    std::string out;
    write_json_double(out, c.d);
    EXPECT_EQ(out, c.out) << c.d;
  }
}

TEST(JsonWriter, DoublesReadBackExactly) {
  // The last value is 2^53 + 1, which no double holds; the literal is already rounded to
  // 9007199254740992 before it is written.
  const double values[] = {0.1, 1.0 / 3, 2.0 / 3e10, 6.02214076e23, 1e-300, 123456.789e-20, 9007199254740993.0};
  for (double d : values) {
    std::string out;
    write_json_double(out, d);
    auto r = parse(out);
    ASSERT_TRUE(r.ok()) << out;
    EXPECT_EQ(r->as_double(), d) << out;
  }
}

// Commas come from the writer: none after an opening bracket or a key, one before each later
// member or element. The text given to raw counts as one value, so the key after it still gets its
// comma.
TEST(JsonWriter, StreamingWriterPlacesSeparators) {
  std::string out;
  Writer w(out);
  w.begin_object()
      .key("a").u64(1)
      .key("b").begin_array().i64(-2).number(0.5).boolean(true).null().string("x\n").end_array()
      .key("c").begin_object().end_object()
      .key("d").raw(R"({"r":[]})")
      .key("e").begin_array().begin_array().end_array().begin_object().end_object().end_array()
      .end_object();
  EXPECT_EQ(out, R"({"a":1,"b":[-2,0.5,true,null,"x\n"],"c":{},"d":{"r":[]},"e":[[],{}]})");
}

TEST(JsonWriter, EveryValueKindTakesItsCommaFirstAndLater) {
  struct Case {
    void (*write)(Writer&);
    const char* one;  // written alone in an array
  };
  // The lowest i64 is spelled as a subtraction because 9223372036854775808 does not fit a long
  // long before the minus is applied.
  const Case cases[] = {
      {[](Writer& w) { w.string("s"); }, R"("s")"},
      {[](Writer& w) { w.string(std::string(80, 'x')); }, nullptr},
      {[](Writer& w) { w.u64(18446744073709551615ull); }, "18446744073709551615"},
      {[](Writer& w) { w.i64(-9223372036854775807LL - 1); }, "-9223372036854775808"},
      {[](Writer& w) { w.boolean(false); }, "false"},
      {[](Writer& w) { w.null(); }, "null"},
      {[](Writer& w) { w.begin_object().end_object(); }, "{}"},
      {[](Writer& w) { w.begin_array().end_array(); }, "[]"},
  };
  for (const Case& c : cases) {
    // A null `one` stands for the 80-byte string, whose quoted text is built here.
    const std::string one = c.one ? c.one : "\"" + std::string(80, 'x') + "\"";
    std::string out;
    Writer w(out);
    w.begin_array();
    // The first call follows the opening bracket and must add no comma; the second must add one.
    c.write(w);
    c.write(w);
    w.end_array();
    EXPECT_EQ(out, "[" + one + "," + one + "]");
  }
}

TEST(JsonWriter, BuiltKeysAndPreparedKeysPlaceTheirComma) {
  std::string out;
  Writer w(out);
  w.begin_object();
  w.key<"first">().u64(1);
  w.key<"second_key">().begin_object().key<"in">().null().end_object();
  // A prepared key carries its own comma, quotes and colon.
  w.prepared_key(R"(,"ready":)").boolean(true);
  w.key("plain").string("v");
  w.end_object();
  // This object follows a finished one in the same Writer, so a comma precedes it. Its prepared
  // key comes first, so the leading comma of that key must be left out.
  w.begin_object().prepared_key(R"(,"alone":)").begin_array().end_array().end_object();
  EXPECT_EQ(out, R"({"first":1,"second_key":{"in":null},"ready":true,"plain":"v"},{"alone":[]})");
}

TEST(JsonWriter, RoundTripsAreStable) {
  const std::string texts[] = {
      R"({"b":1,"a":[{"d":true,"c":null}],"B":"x"})",
      R"([1,-1,1.0,-0.0,1e300,18446744073709551615,-9223372036854775808,"é\u0001",{},[]])",
      R"({"nested":{"deeper":{"list":[[[1]],[2.5e-7],"\"q\""]}},"empty":""})",
  };
  for (const std::string& t : texts) {
    auto first = parse(t);
    ASSERT_TRUE(first.ok()) << first.error();
    std::string once = write(*first);
    auto second = parse(once);
    ASSERT_TRUE(second.ok()) << second.error();
    // Comparing the two parsed values and the two written texts, rather than the input, leaves the
    // spelling of the input free.
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(write(*second), once);
  }
}

TEST(JsonWriter, ValuesBuiltInCodeKeepInsertionOrder) {
  Value v = Value::object();
  v["z"] = 1;
  v["a"] = Value::array();
  v["a"].push_back(-3);
  v["a"].push_back("s");
  v["m"] = 2.0;
  // Assigning to an existing key replaces the value in its place, so z stays first.
  v["z"] = false;
  EXPECT_EQ(write(v), R"({"z":false,"a":[-3,"s"],"m":2.0})");
  // Non-negative signed integers are held unsigned, as the reader gives them.
  EXPECT_EQ(Value(std::int64_t{5}), Value(std::uint64_t{5}));
  // The kind counts in equality: integer 1 and floating point 1.0 differ.
  EXPECT_NE(Value(1), Value(1.0));
}

TEST(JsonWriter, DeepValuesWriteWithoutExhaustingTheStack) {
  Value v = Value::array();
  Value* cur = &v;
  // Each array gets a single element, so no later push_back can move the one cur points to.
  for (int i = 0; i < 200000; ++i) cur = &cur->push_back(Value::array());
  std::string out = write(v);
  // The outer array and 200000 nested ones give two brackets each and no commas.
  EXPECT_EQ(out.size(), 2u * 200001u);
  // Copying, comparing and destroying meet the same depth, so one stack frame per level could
  // exhaust the stack there too.
  Value copy = v;
  EXPECT_EQ(copy, v);
}

}  // namespace
}  // namespace vantrel::json
