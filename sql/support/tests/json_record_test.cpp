// Reading records through their field tables: both forms, absent, unknown
// and repeated fields, every value kind and its refusals, enumerations.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sql/support/json/record.h"
#include "sql/support/json/writer.h"

namespace vantrel::json {
namespace {

// The names in json_enum are matched to the enumerators by position: "udf" is at index 2 and
// Mode::Udf has the value 2. An enumerator added or moved here needs the same change in that list.
enum class Mode : std::uint8_t { Model, Macro, Udf, TableFn };
// The parameter has no name because its value is not used; the type alone picks the overload, as
// in json_enum(Mode{}) further down.
const EnumDesc& json_enum(Mode) {
  static const EnumDesc d("Mode", {"model", "macro", "udf", "table_fn"});
  return d;
}

// With two names instead of four, this enumeration brings out the other wording of a refusal,
// "expected `error` or `warning`".
enum class Severity : std::uint8_t { Error, Warning };
const EnumDesc& json_enum(Severity) {
  static const EnumDesc d("Severity", {"error", "warning"});
  return d;
}

// Used both as a list element and as an optional member of Fault. The table order is also the
// array order, so ["n", 9] gives the name "n" and the size 9.
struct Inner {
  std::string name;
  std::uint32_t size = 0;
  static const RecordDesc& json_record() {
    static const RecordDesc d("Inner", {
                                           field<&Inner::name>("name", required),
                                           field<&Inner::size>("size"),
                                       });
    return d;
  }
};

// Holds one member for each kind of value the tests read. The initializers matter: a field missing
// from the text keeps them, and count starts at 7 rather than 0 so that this can be seen.
struct Fault {
  std::string code;
  std::uint32_t count = 7;
  std::uint64_t big = 0;
  bool flag = false;
  std::optional<std::string> note;
  std::vector<std::string> tags;
  std::vector<Inner> inners;
  // Takes whatever JSON value is given; when the field is absent it stays null.
  Value payload;
  // Unlike an object held in a Value, this map iterates by key and not in the order of the text:
  // after {"b":…,"a":…} its first entry is "a".
  ValueMap config;
  Mode mode = Mode::Model;
  std::optional<Inner> nested;
  static const RecordDesc& json_record() {
    // The order of this list does two jobs. It gives each field its place in the array form, and
    // it sets the order of the names in the unknown field message. Moving a line changes both, and
    // kFaultFields has to follow.
    static const RecordDesc d("Fault", {
                                           field<&Fault::code>("code", required),
                                           field<&Fault::count>("count"),
                                           field<&Fault::big>("big"),
                                           field<&Fault::flag>("flag"),
                                           field<&Fault::note>("note"),
                                           field<&Fault::tags>("tags"),
                                           field<&Fault::inners>("inners"),
                                           field<&Fault::payload>("payload"),
                                           field<&Fault::config>("config"),
                                           field<&Fault::mode>("mode"),
                                           field<&Fault::nested>("nested"),
                                       });
    return d;
  }
};

// A single field lets the tests check the wording for a list with one name.
struct Single {
  Severity severity = Severity::Error;
  static const RecordDesc& json_record() {
    static const RecordDesc d("Single", {field<&Single::severity>("severity")});
    return d;
  }
};

// A record whose array form names its full length when it has too many
// elements.
struct Counted {
  std::string code;
  std::uint32_t count = 0;
  static const RecordDesc& json_record() {
    // Refusing unknown keys has to be spelled out here because the setting for surplus elements
    // comes after it in the argument list. Without that last setting a third element would be
    // reported as trailing characters, as it is for Inner.
    static const RecordDesc d("Counted",
                              {field<&Counted::code>("code", required), field<&Counted::count>("count")},
                              UnknownKeys::Refuse, SurplusElements::Counted);
    return d;
  }
};

struct Empty {
  static const RecordDesc& json_record() {
    // An empty table is still a record: "{}" and "[]" are both read, while a key or an element in
    // them is refused.
    static const RecordDesc d("Empty", std::vector<FieldDesc>{});
    return d;
  }
};

// A field read by its own function: a text given as a string or a number.
bool read_loose_text(Reader& r, std::string& out) {
  // Looks at the next byte without taking it. Anything that does not start with a quote goes to
  // read_u64, so `true` is refused with a message that expects u64, not a string.
  if (r.peek() == '"') return r.read_string(out);
  std::uint64_t n;
  // The reader already holds the message and position at this point, so returning false is enough
  // to pass the refusal on.
  if (!r.read_u64(n)) return false;
  out = std::to_string(n);
  return true;
}

struct Loose {
  std::string text;
  static const RecordDesc& json_record() {
    static const RecordDesc d("Loose", {custom_field<&Loose::text, read_loose_text>("text", required)});
    return d;
  }
};

struct Node {
  // The element type is still incomplete here, which std::vector permits since C++17. A node adds
  // two levels of nesting to the text, one for its object and one for this list.
  std::vector<Node> c;
  static const RecordDesc& json_record() {
    static const RecordDesc d("Node", {field<&Node::c>("c")});
    return d;
  }
};

// Must repeat the names of Fault's table in the same order, because the expected messages are
// compared as whole texts.
const char* const kFaultFields =
    "one of `code`, `count`, `big`, `flag`, `note`, `tags`, `inners`, `payload`, `config`, `mode`, `nested`";

// The reader tests have a type of the same name in the same outer namespace; the unnamed namespace
// keeps the two apart.
struct ErrorCase {
  std::string text;
  std::string expected;
};

TEST(JsonRecord, RefusalsCarryTheStandardTexts) {
  // A refused scalar is reported at its last byte: in {"code":"x","count":1.0} the number takes
  // columns 21 to 23. A refused array or object is reported before its opening bracket is taken,
  // so [1] in the same place gives column 20. A missing field is reported at the closing bracket,
  // when it is clear that the key will not come. An unknown key is refused before the colon is
  // checked, which is why {"x"} names the key while {"code"} asks for the colon.
  const ErrorCase cases[] = {
      // The record itself.
      {"5", "invalid type: integer `5`, expected struct Fault at line 1 column 1"},
      {" \"x\"", "invalid type: string \"x\", expected struct Fault at line 1 column 4"},
      {"null", "invalid type: null, expected struct Fault at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{}", "missing field `code` at line 1 column 2"},
      {"{\"count\":1}", "missing field `code` at line 1 column 11"},
      {"{\"code\":\"x\"} x", "trailing characters at line 1 column 14"},
      {"{\"code\":\"x\"}{}", "trailing characters at line 1 column 13"},
      // Keys.
      {"{\"code\":\"x\",\"code\":\"x\"}", "duplicate field `code` at line 1 column 18"},
      {"{\"Code\":\"x\"}", std::string("unknown field `Code`, expected ") + kFaultFields + " at line 1 column 7"},
      {"{\"cod\" :1}", std::string("unknown field `cod`, expected ") + kFaultFields + " at line 1 column 7"},
      {"{\"x\"}", std::string("unknown field `x`, expected ") + kFaultFields + " at line 1 column 5"},
      {"{\"code\"}", "expected `:` at line 1 column 8"},
      // u32 / u64.
      {"{\"code\":\"x\",\"count\":1.0}", "invalid type: floating point `1.0`, expected u32 at line 1 column 23"},
      {"{\"code\":\"x\",\"count\":1e3}", "invalid type: floating point `1000.0`, expected u32 at line 1 column 23"},
      {"{\"code\":\"x\",\"count\":\"1\"}", "invalid type: string \"1\", expected u32 at line 1 column 23"},
      {"{\"code\":\"x\",\"count\":-1}", "invalid value: integer `-1`, expected u32 at line 1 column 22"},
      {"{\"code\":\"x\",\"count\":4294967296}",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 30"},
      {"{\"code\":\"x\",\"count\":null}", "invalid type: null, expected u32 at line 1 column 24"},
      {"{\"code\":\"x\",\"count\":true}", "invalid type: boolean `true`, expected u32 at line 1 column 24"},
      {"{\"code\":\"x\",\"count\":[1]}", "invalid type: sequence, expected u32 at line 1 column 20"},
      {"{\"code\":\"x\",\"count\": {}}", "invalid type: map, expected u32 at line 1 column 21"},
      {"{\"code\":\"x\",\"count\":-0}", "invalid type: floating point `-0.0`, expected u32 at line 1 column 22"},
      {"{\"code\":\"x\",\"big\":18446744073709551616}",
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 38"},
      {"{\"code\":\"x\",\"big\":1.5e-7}",
       "invalid type: floating point `0.00000015`, expected u64 at line 1 column 24"},
      {"{\"code\":\"x\",\"count\":01}", "invalid number at line 1 column 22"},
      // Texts, flags, optional values, lists.
      {"{\"code\":1}", "invalid type: integer `1`, expected a string at line 1 column 9"},
      {"{\"code\":null}", "invalid type: null, expected a string at line 1 column 12"},
      {"{\"code\":\"x\",\"flag\":1}", "invalid type: integer `1`, expected a boolean at line 1 column 20"},
      {"{\"code\":\"x\",\"flag\":\"true\"}",
       "invalid type: string \"true\", expected a boolean at line 1 column 25"},
      {"{\"code\":\"x\",\"flag\":nul}", "expected ident at line 1 column 23"},
      {"{\"code\":\"x\",\"note\":5}", "invalid type: integer `5`, expected a string at line 1 column 20"},
      {"{\"code\":\"x\",\"tags\":null}", "invalid type: null, expected a sequence at line 1 column 23"},
      {"{\"code\":\"x\",\"tags\":\"a\"}", "invalid type: string \"a\", expected a sequence at line 1 column 22"},
      {"{\"code\":\"x\",\"tags\":[\"a\",1]}", "invalid type: integer `1`, expected a string at line 1 column 25"},
      {"{\"code\":\"x\",\"tags\":[\"a\",]}", "trailing comma at line 1 column 25"},
      {"{\"code\":\"x\",\"tags\":[\"a\" \"b\"]}", "expected `,` or `]` at line 1 column 25"},
      {"{\"code\":\"x\",\"config\":null}", "invalid type: null, expected a map at line 1 column 25"},
      {"{\"code\":\"x\",\"config\":[]}", "invalid type: sequence, expected a map at line 1 column 21"},
      {"{\"code\":\"x\",\"payload\":[1,}", "expected value at line 1 column 26"},
      // Nested records.
      {"{\"code\":\"x\",\"inners\":[{}]}", "missing field `name` at line 1 column 24"},
      {"{\"code\":\"x\",\"inners\":[{\"name\":\"a\",\"size\":-1}]}",
       "invalid value: integer `-1`, expected u32 at line 1 column 43"},
      {"{\"code\":\"x\",\"inners\":[{\"nam\":\"a\"}]}",
       "unknown field `nam`, expected `name` or `size` at line 1 column 28"},
      {"{\"code\":\"x\",\"inners\":[5]}", "invalid type: integer `5`, expected struct Inner at line 1 column 23"},
      {"{\"code\":\"x\",\"nested\":[]}", "invalid length 0, expected struct Inner with 2 elements at line 1 column 23"},
      {"{\"code\":\"x\",\"nested\":[\"a\",1,2]}", "trailing characters at line 1 column 29"},
      {"{\"code\":\"x\",\"nested\":[\"a\",1,]}", "trailing comma at line 1 column 29"},
      {"{\"code\":\"x\",\"nested\":[\"a\",1", "EOF while parsing a list at line 1 column 27"},
      // Array form.
      {"[]", "invalid length 0, expected struct Fault with 11 elements at line 1 column 2"},
      {"[ ]", "invalid length 0, expected struct Fault with 11 elements at line 1 column 3"},
      {"[\"x\",1,2,false,null,[],[],null,{},\"udf\",null,\"surplus\"]", "trailing characters at line 1 column 46"},
      {"[\"x\",-1]", "invalid value: integer `-1`, expected u32 at line 1 column 7"},
      {"[\"x\" 1]", "expected `,` or `]` at line 1 column 6"},
      // Multi-line positions.
      {"{\n  \"code\": \"x\",\n  \"count\": true\n}", "invalid type: boolean `true`, expected u32 at line 3 column 15"},
      {"{\n  \"code\": \"x\"\n\n}\n\n  ,", "trailing characters at line 6 column 3"},
  };
  // Each row starts from a new Fault and a new read, so nothing carries over from the row before.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read_record<Fault>(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.expected);
  }
}

TEST(JsonRecord, ObjectFormFillsFieldsAndDefaults) {
  // Mixes the two forms in one text: the second element of "inners" and the value of "nested" are
  // arrays inside a record given as an object. The numbers for "count" and "big" are the largest
  // that u32 and u64 can hold.
  auto r = read_record<Fault>(R"(
    {"count": 4294967295, "code": "F1", "big": 18446744073709551615, "flag": true,
     "note": null, "tags": ["a", "a", "b"], "inners": [{"name": "i", "size": 3}, ["j"]],
     "payload": {"z": [1, -2, 2.5], "a": null}, "config": {"b": 1, "a": {"z": 1, "y": 2}, "b": 3},
     "mode": "table_fn", "nested": ["n", 9]} )");
  ASSERT_TRUE(r.ok()) << r.error();
  const Fault& f = *r;
  EXPECT_EQ(f.code, "F1");
  EXPECT_EQ(f.count, 4294967295u);
  EXPECT_EQ(f.big, 18446744073709551615ull);
  EXPECT_TRUE(f.flag);
  // An optional field takes null as no value. A plain string, list or number refuses null, as the
  // table of refusals shows.
  EXPECT_FALSE(f.note.has_value());
  EXPECT_EQ(f.tags, (std::vector<std::string>{"a", "a", "b"}));
  ASSERT_EQ(f.inners.size(), 2u);
  EXPECT_EQ(f.inners[0].name, "i");
  EXPECT_EQ(f.inners[0].size, 3u);
  EXPECT_EQ(f.inners[1].name, "j");
  // The array ["j"] ends before the size, which therefore keeps its initializer.
  EXPECT_EQ(f.inners[1].size, 0u);
  // A Value keeps the key order of the text, so "z" is still written before "a".
  EXPECT_EQ(write(f.payload), R"({"z":[1,-2,2.5],"a":null})");
  // "b" is given twice in the text. A map accepts that and keeps the last value, 3, whereas a
  // repeated field of the record itself is an error.
  ASSERT_EQ(f.config.size(), 2u);
  EXPECT_EQ(f.config.begin()->first, "a");
  EXPECT_EQ(write(f.config.begin()->second), R"({"z":1,"y":2})");
  EXPECT_EQ(f.config.at("b").as_u64(), 3u);
  EXPECT_EQ(f.mode, Mode::TableFn);
  ASSERT_TRUE(f.nested.has_value());
  EXPECT_EQ(f.nested->name, "n");
  EXPECT_EQ(f.nested->size, 9u);

  // Gives the one required field and one optional field, so what is checked below comes from the
  // initializers of Fault.
  auto d = read_record<Fault>(R"({"code":"c","note":"text"})");
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(d->count, 7u);  // the record's own default
  EXPECT_EQ(d->note, std::optional<std::string>("text"));
  EXPECT_TRUE(d->payload.is_null());
  EXPECT_EQ(d->mode, Mode::Model);
}

TEST(JsonRecord, ArrayFormTakesFieldsInDeclarationOrder) {
  // Eleven elements for eleven fields, in the order of the table. The mode is given in its object
  // form, {"udf": null}, and the last element is a record in object form, so the outer form does
  // not bind the inner ones.
  auto r = read_record<Fault>(R"(["x", 5, 6, true, "n", ["t"], [], [1], {"k": 2}, {"udf": null}, {"name": "q"}])");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->code, "x");
  EXPECT_EQ(r->count, 5u);
  EXPECT_EQ(r->big, 6u);
  EXPECT_TRUE(r->flag);
  EXPECT_EQ(r->note, std::optional<std::string>("n"));
  EXPECT_EQ(r->tags, std::vector<std::string>{"t"});
  EXPECT_EQ(write(r->payload), "[1]");
  EXPECT_EQ(r->config.at("k").as_u64(), 2u);
  EXPECT_EQ(r->mode, Mode::Udf);
  EXPECT_EQ(r->nested->name, "q");

  // The array may stop early as long as the required fields have been given; here `code` is the
  // only one, and the fields after `count` keep their initializers.
  auto shorter = read_record<Fault>(R"(["x", 5])");
  ASSERT_TRUE(shorter.ok()) << shorter.error();
  EXPECT_EQ(shorter->count, 5u);
  EXPECT_FALSE(shorter->flag);
  EXPECT_EQ(shorter->mode, Mode::Model);
}

TEST(JsonRecord, CountedSurplusElementsNameTheArrayLength) {
  // One element is enough because count is not required.
  EXPECT_TRUE(read_record<Counted>(R"(["x"])").ok());
  auto full = read_record<Counted>(R"(["x", 7])");
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full->count, 7u);
  const ErrorCase cases[] = {
      // The whole array is read; the position is its closing bracket.
      {R"(["x",1,2])", "invalid length 3, expected fewer elements in array at line 1 column 9"},
      {"[\"x\", 1,\n [2, {\"a\": []}], null ]", "invalid length 4, expected fewer elements in array at line 2 column 23"},
      // A surplus element that is no JSON value fails as such.
      {R"(["x",1,2,])", "trailing comma at line 1 column 10"},
      {R"(["x",1,2)", "EOF while parsing a list at line 1 column 8"},
      {R"(["x",1,{"a" 1}])", "expected `:` at line 1 column 13"},
      {R"(["x",1 2])", "expected `,` or `]` at line 1 column 8"},
      // Fewer elements than the required fields keep their text.
      {"[]", "invalid length 0, expected struct Counted with 2 elements at line 1 column 2"},
      // After the record, the text must end.
      {R"(["x"] 1)", "trailing characters at line 1 column 7"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read_record<Counted>(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.expected);
  }
}

TEST(JsonRecord, EnumerationsReadByName) {
  struct Case {
    std::string mode;
    std::string expected;  // empty: reads as `want`
    Mode want = Mode::Model;
  };
  const std::string one_of_modes = "one of `model`, `macro`, `udf`, `table_fn`";
  // A variant can be a string or an object with that one name and null as its value. The text put
  // before each mode is 19 bytes long, so the mode starts at column 20: "Model" with its quotes
  // takes seven bytes and is refused at 26. In the last row the comma at column 33 stands where
  // the object has to close.
  const Case cases[] = {
      {R"("model")", "", Mode::Model},
      {R"("\u006dodel")", "", Mode::Model},
      {R"({"model":null})", "", Mode::Model},
      {R"( { "macro" : null } )", "", Mode::Macro},
      {R"("Model")", "unknown variant `Model`, expected " + one_of_modes + " at line 1 column 26"},
      {R"({"udx":null})", "unknown variant `udx`, expected " + one_of_modes + " at line 1 column 25"},
      {"null", "expected value at line 1 column 20"},
      {"1", "expected value at line 1 column 20"},
      {"[]", "expected value at line 1 column 20"},
      {"{}", "expected value at line 1 column 21"},
      {"{1:null}", "key must be a string at line 1 column 21"},
      {R"({"macro":{}})", "invalid type: map, expected unit at line 1 column 28"},
      {R"({"macro":5})", "invalid type: integer `5`, expected unit at line 1 column 29"},
      {R"({"macro":nul})", "expected ident at line 1 column 32"},
      {R"({"macro" 5})", "expected `:` at line 1 column 29"},
      {R"({"macro":null,"udf":null})", "expected value at line 1 column 33"},
  };
  for (const Case& c : cases) {
    // The mode sits inside a whole record so that its refusals are seen with the position in the
    // complete text.
    std::string text = "{\"code\":\"x\",\"mode\":" + c.mode + "}";
    SCOPED_TRACE(text);
    auto r = read_record<Fault>(text);
    // An empty message marks a row that has to read, and `want` is compared in those rows only.
    if (c.expected.empty()) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r->mode, c.want);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.expected);
    }
  }
  // Texts ending inside the object form.
  const ErrorCase eof_cases[] = {
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"udf\"", "EOF while parsing an object at line 1 column 6"},
      {"{\"udf\":", "EOF while parsing a value at line 1 column 7"},
      {"{\"udf\":nu", "EOF while parsing a value at line 1 column 9"},
      {"{\"udf\":null", "EOF while parsing an object at line 1 column 11"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const ErrorCase& c : eof_cases) {
    SCOPED_TRACE(c.text);
    Reader r(c.text);
    std::uint32_t i = 0;
    // The result comes back as an index into the list of names, not as a Mode. The Mode{} argument
    // only selects that list.
    ASSERT_FALSE(r.read_enum(json_enum(Mode{}), i));
    EXPECT_EQ(r.error_text(), c.expected);
  }
  auto two = read_record<Single>(R"({"severity":"fatal"})");
  ASSERT_FALSE(two.ok());
  EXPECT_EQ(two.error(), "unknown variant `fatal`, expected `error` or `warning` at line 1 column 19");
}

TEST(JsonRecord, FieldListsOfOneAndNoFields) {
  // The end of the message depends on how many names there are: one stands alone, two are joined
  // by "or", more follow "one of", and an empty table says that there are no fields.
  auto one = read_record<Single>(R"({"x":1})");
  ASSERT_FALSE(one.ok());
  EXPECT_EQ(one.error(), "unknown field `x`, expected `severity` at line 1 column 4");
  auto none = read_record<Empty>(R"({"x":1})");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "unknown field `x`, there are no fields at line 1 column 4");
  EXPECT_TRUE(read_record<Empty>("{}").ok());
  EXPECT_TRUE(read_record<Empty>("[]").ok());
  // With no fields to fill, the first element is already a surplus one, and it is reported where
  // it begins, at column 2.
  auto surplus = read_record<Empty>("[1]");
  ASSERT_FALSE(surplus.ok());
  EXPECT_EQ(surplus.error(), "trailing characters at line 1 column 2");
}

TEST(JsonRecord, CustomFieldReaders) {
  auto s = read_record<Loose>(R"({"text":"a"})");
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->text, "a");
  // The number takes the second path of read_loose_text and is turned back into text.
  auto n = read_record<Loose>(R"({"text":42})");
  ASSERT_TRUE(n.ok()) << n.error();
  EXPECT_EQ(n->text, "42");
  auto bad = read_record<Loose>(R"({"text":true})");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "invalid type: boolean `true`, expected u64 at line 1 column 12");
}

TEST(JsonRecord, NestingCountsTheRecordAsLevelOne) {
  // The text before the brackets is 22 bytes long. The record is level 1, so 126 brackets reach
  // level 127 and are accepted; the 127th would be level 128 and is refused at column 22 + 127 =
  // 149.
  auto with_payload = [](int depth) {
    return "{\"code\":\"x\",\"payload\":" + std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') + "}";
  };
  EXPECT_TRUE(read_record<Fault>(with_payload(126)).ok());
  auto r = read_record<Fault>(with_payload(127));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 149");

  // Records nested in records count the same way: every node is an object
  // and its child list an array, so node 64 sits at level 127.
  auto chain = [](int nodes) {
    std::string t;
    for (int i = 1; i < nodes; ++i) t += "{\"c\":[";
    t += "{}";
    for (int i = 1; i < nodes; ++i) t += "]}";
    return t;
  };
  auto ok = read_record<Node>(chain(64));
  ASSERT_TRUE(ok.ok()) << ok.error();
  int depth = 0;
  // Follows the first child down to the node that has none. 64 nodes have 63 steps between them.
  for (const Node* n = &*ok; !n->c.empty(); n = &n->c[0]) ++depth;
  EXPECT_EQ(depth, 63);
  auto deep = read_record<Node>(chain(65));
  ASSERT_FALSE(deep.ok());
  // The list of node 64 is what goes too deep, at level 128. Each of the 64 openings is six bytes
  // long, so its bracket is byte 64 * 6 = 384.
  EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 384");
}

// The written side of the descriptions, and the field roles beyond read-write.
struct Column {
  std::string name;
  std::string type;
  // Has three states: no value is written as null, not left out, so true, false and null all show
  // up in the text.
  std::optional<bool> nullable;
  bool unevaluated = false;
  std::uint32_t derived = 0;
  static const RecordDesc& json_record() {
    // Four of these entries can be read by place: unevaluated, name, type and nullable. The alias
    // and the write-only entry take no place in the array form, which is why the messages speak of
    // 4 elements. The alias is listed among the expected keys of an unknown field message, while
    // `derived` is not and is refused as a key.
    static const RecordDesc d("Column", {
                                            flag_written_when_set<&Column::unevaluated>("unevaluated"),
                                            field<&Column::name>("name", required_in_array),
                                            field<&Column::type>("type"),
                                            alias("data_type", "type"),
                                            field<&Column::nullable>("nullable"),
                                            write_only<&Column::derived>("derived"),
                                        });
    return d;
  }
};

struct Settings {
  bool enabled = false;  // false whenever a settings object is given
  static const RecordDesc& json_record() {
    static const RecordDesc d("Settings", {field<&Settings::enabled>("enabled")});
    return d;
  }
};

struct Bucket {
  std::string fingerprint;
  // The map orders its keys, so the counts are written by key whatever the order in which they
  // were given. std::less<> lets a lookup use another string type without first building a
  // std::string.
  std::map<std::string, std::uint32_t, std::less<>> counts;
  // This default differs from the one in Settings. Without a "settings" key the true given here
  // stays; with "settings":{} the result is false, because reading starts from a new Settings.
  Settings settings{true};
  std::vector<Column> columns;
  static const RecordDesc& json_record() {
    // Keys that are not in the table are passed over with their values. Such a value must still be
    // well-formed JSON, so {"x":[1,} fails inside the skipped part. A key that is in the table may
    // still not be repeated.
    static const RecordDesc d("Bucket",
                              {
                                  field<&Bucket::fingerprint>("fingerprint", required),
                                  field<&Bucket::counts>("counts"),
                                  field<&Bucket::settings>("settings"),
                                  field<&Bucket::columns>("columns"),
                              },
                              UnknownKeys::Skip);
    return d;
  }
};

TEST(JsonRecord, AliasesWriteOnlyFieldsAndArrayRequiredFields) {
  const std::string keys = "one of `unevaluated`, `name`, `data_type`, `type`, `nullable`";
  // An alias and its field count as the same field, so giving both is a duplicate in either order,
  // and the message uses the field's own name. The length in the array messages is the place of
  // the first missing required element: `name` is at index 1, so both [false] and [] give 1, the
  // empty array because its absent first element is optional.
  const ErrorCase cases[] = {
      {R"({"type":"a","data_type":"b"})", "duplicate field `type` at line 1 column 23"},
      {R"({"data_type":"a","type":"b"})", "duplicate field `type` at line 1 column 23"},
      {R"({"derived":1})", "unknown field `derived`, expected " + keys + " at line 1 column 10"},
      {R"([false])", "invalid length 1, expected struct Column with 4 elements at line 1 column 7"},
      {R"([])", "invalid length 1, expected struct Column with 4 elements at line 1 column 2"},
      {R"([false,"n","t",null,1])", "trailing characters at line 1 column 21"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read_record<Column>(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.expected);
  }
  auto by_alias = read_record<Column>(R"({"data_type":"INT"})");
  ASSERT_TRUE(by_alias.ok()) << by_alias.error();
  EXPECT_EQ(by_alias->type, "INT");
  EXPECT_EQ(by_alias->name, "");  // optional in the object form
  // The name is required in the array form, and this array stops right after it.
  auto arr = read_record<Column>(R"([true,"n"])");
  ASSERT_TRUE(arr.ok()) << arr.error();
  EXPECT_TRUE(arr->unevaluated);
  EXPECT_EQ(arr->name, "n");
}

TEST(JsonRecord, WritersFollowTheDeclaration) {
  Column c;
  c.name = "a\"b";
  c.type = "INT";
  c.derived = 3;
  // The flag is left out while false; the alias is never written; the
  // write-only member is.
  EXPECT_EQ(write_text(c), R"({"name":"a\"b","type":"INT","nullable":null,"derived":3})");
  c.unevaluated = true;
  c.nullable = false;
  EXPECT_EQ(write_text(c), R"({"unevaluated":true,"name":"a\"b","type":"INT","nullable":false,"derived":3})");
  // A record can be written directly or turned into a Value first. Both ways must leave out and
  // include the same members, in the same order.
  EXPECT_EQ(write(to_value(c)), write_text(c));

  Bucket b;
  b.fingerprint = "f";
  // Given with "b" first; the expected text has "a" first because the map orders its keys.
  b.counts = {{"b", 2}, {"a", 1}};
  b.columns = {c, Column{}};
  const std::string text = write_text(b);
  // The second column is a default one: its flag is false and so is left out, while its empty
  // strings, its null and its zero are written.
  EXPECT_EQ(text, R"({"fingerprint":"f","counts":{"a":1,"b":2},"settings":{"enabled":true},"columns":[)"
                  R"({"unevaluated":true,"name":"a\"b","type":"INT","nullable":false,"derived":3},)"
                  R"({"name":"","type":"","nullable":null,"derived":0}]})");
  EXPECT_EQ(write(to_value(b)), text);
}

TEST(JsonRecord, MapsSkippedKeysAndNestedDefaults) {
  // "version" is not a field of Bucket and holds nested values, so the skip has to pass a whole
  // array. "b" comes twice in the counts, and the last value wins.
  auto r = read_record<Bucket>(R"({"version":[1,{"x":2}],"fingerprint":"f","counts":{"b":1,"a":2,"b":3},
                                  "settings":{}})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->counts, (std::map<std::string, std::uint32_t, std::less<>>{{"a", 2}, {"b", 3}}));
  // A given settings object starts from the nested record's own default.
  EXPECT_FALSE(r->settings.enabled);
  auto absent = read_record<Bucket>(R"({"fingerprint":"f"})");
  ASSERT_TRUE(absent.ok()) << absent.error();
  EXPECT_TRUE(absent->settings.enabled);

  // The rules inside the map and around it differ: a repeated key in "counts" is fine, but a
  // repeated "fingerprint" is refused at the end of the second key.
  const ErrorCase cases[] = {
      {R"({"fingerprint":"f","counts":[]})", "invalid type: sequence, expected a map at line 1 column 28"},
      {R"({"fingerprint":"f","counts":{"a":-1}})", "invalid value: integer `-1`, expected u32 at line 1 column 35"},
      {R"({"fingerprint":"f","counts":{"a":1,}})", "trailing comma at line 1 column 36"},
      {R"({"x":[1,}"fingerprint":"f"})", "expected value at line 1 column 9"},
      {R"({"fingerprint":"f","fingerprint":"g"})", "duplicate field `fingerprint` at line 1 column 32"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = read_record<Bucket>(c.text);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error(), c.expected);
  }
}

struct Listed {
  std::string name;
  // Has no entry in the field table, so no key of the text fills it. It is filled by
  // read_records_noting_skipped_keys, which Lister names as the reader of its items.
  std::vector<SkippedKey> skipped_keys;
  static const RecordDesc& json_record() {
    static const RecordDesc d("Listed", {field<&Listed::name>("name")}, UnknownKeys::Skip);
    return d;
  }
};

struct Lister {
  std::vector<Listed> items;
  // Inner refuses unknown keys although the record around it skips them; the choice belongs to
  // each table and is not handed down.
  Inner inner;
  static const RecordDesc& json_record() {
    static const RecordDesc d("Lister",
                              {
                                  custom_field<&Lister::items, read_records_noting_skipped_keys<Listed>>("items"),
                                  field<&Lister::inner>("inner"),
                              },
                              UnknownKeys::Skip);
    return d;
  }
};

// Keys a record skips are noted where the caller asks, each element of a
// list on its own list, so that a misspelled key can be named in a warning.
TEST(JsonRecord, SkippedKeysAreNotedByElement) {
  // Receives the skipped keys of the outer record, while those of the items go to the items
  // themselves.
  std::vector<SkippedKey> around;
  auto r = read_record<Lister>(
      R"({"itemz":1,"items":[{"name":"a","nmae":"b"},{"name":"c"},{"x":{"y":1},"x":2}],"after":[3]})", around);
  ASSERT_TRUE(r.ok()) << r.error();
  // Joins the record's name and the key, so that one comparison checks both.
  auto keys = [](const std::vector<SkippedKey>& list) {
    std::vector<std::string> out;
    for (const SkippedKey& k : list) out.push_back(k.record + "." + k.key);
    return out;
  };
  // The keys come in the order of the text, and none of the items' keys is among them.
  EXPECT_EQ(keys(around), (std::vector<std::string>{"Lister.itemz", "Lister.after"}));
  ASSERT_EQ(r->items.size(), 3u);
  EXPECT_EQ(keys(r->items[0].skipped_keys), (std::vector<std::string>{"Listed.nmae"}));
  EXPECT_TRUE(r->items[1].skipped_keys.empty());
  // An unknown key given twice is noted twice and is not treated as a duplicate field.
  EXPECT_EQ(keys(r->items[2].skipped_keys), (std::vector<std::string>{"Listed.x", "Listed.x"}));
  // A record that refuses unknown keys still refuses them.
  std::vector<SkippedKey> none;
  auto refused = read_record<Lister>(R"({"inner":{"name":"n","sise":1}})", none);
  ASSERT_FALSE(refused.ok());
  // The misspelled key belongs to Inner, which refuses it; it must end the read without also being
  // noted as skipped.
  EXPECT_TRUE(none.empty());
}

// One field is what it takes to get the singular "1 element" in the message for a short array.
struct Member {
  std::string name;
  static const RecordDesc& json_record() {
    static const RecordDesc d("Member", {field<&Member::name>("name", required)});
    return d;
  }
};

TEST(JsonRecord, OneFieldArrayFormIsSingular) {
  auto r = read_record<Member>("[]");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "invalid length 0, expected struct Member with 1 element at line 1 column 2");
}

// Reading out of a value in memory: the same rules, key paths instead of
// positions, and a surplus array element reported by the array's length.
TEST(JsonRecord, RecordsReadFromValues) {
  struct Case {
    std::string value;
    std::string expected;  // message, then the key path after "|"
  };
  // The path holds the keys that lead to the refused value: a wrong count under "a" gives
  // counts.a. For an unknown or duplicate field it stops at the record that holds the key. Places
  // in an array add nothing, so a fault in the first column gives just "columns", and one in the
  // third element of a record in array form gives an empty path.
  const Case cases[] = {
      {R"(5)", "invalid type: integer `5`, expected struct Bucket|"},
      {R"(null)", "invalid type: null, expected struct Bucket|"},
      {R"({})", "missing field `fingerprint`|"},
      {R"({"fingerprint":1})", "invalid type: integer `1`, expected a string|fingerprint"},
      {R"({"fingerprint":"f","counts":{"a":1.0}})", "invalid type: floating point `1.0`, expected u32|counts.a"},
      {R"({"fingerprint":"f","counts":{"a":4294967296}})",
       "invalid value: integer `4294967296`, expected u32|counts.a"},
      {R"({"fingerprint":"f","counts":{"a":-1}})", "invalid value: integer `-1`, expected u32|counts.a"},
      {R"({"fingerprint":"f","settings":{"enabled":"yes"}})",
       "invalid type: string \"yes\", expected a boolean|settings.enabled"},
      {R"({"fingerprint":"f","settings":{"on":true}})", "unknown field `on`, expected `enabled`|settings"},
      {R"({"fingerprint":"f","columns":[{"type":"a","data_type":"b"}]})", "duplicate field `type`|columns"},
      {R"({"fingerprint":"f","columns":[[false]]})",
       "invalid length 1, expected struct Column with 4 elements|columns"},
      {R"({"fingerprint":"f","columns":[[false,"n","t",null,7]]})",
       "invalid length 5, expected fewer elements in array|columns"},
      {R"(["f",{},[true,false]])", "invalid length 2, expected fewer elements in array|"},
      {R"({"fingerprint":"f","columns":{}})", "invalid type: map, expected a sequence|columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto v = parse(c.value);
    ASSERT_TRUE(v.ok()) << v.error();
    // A new reader for each row, since it holds the message and the path of the refusal.
    ValueReader r;
    Bucket b;
    ASSERT_FALSE(read_from_value(r, *v, b));
    std::string path;
    // Joins the keys with dots, the outermost first: "settings" and "enabled" give
    // settings.enabled.
    for (const std::string& k : r.error_path()) path += (path.empty() ? "" : ".") + k;
    EXPECT_EQ(r.error_message() + "|" + path, c.expected);
  }
  // Puts a skipped key, an array-form column and an alias into one value. No settings are given,
  // so the text written below has enabled as true, the default set in Bucket.
  auto v = parse(R"({"zz":1,"fingerprint":"f","counts":{"b":1,"a":2},"columns":[[false,"n"],{"data_type":"T"}]})");
  ASSERT_TRUE(v.ok());
  ValueReader r;
  Bucket b;
  ASSERT_TRUE(read_from_value(r, *v, b)) << r.error_message();
  EXPECT_EQ(write_text(b), R"({"fingerprint":"f","counts":{"a":2,"b":1},"settings":{"enabled":true},"columns":[)"
                           R"({"name":"n","type":"","nullable":null,"derived":0},)"
                           R"({"name":"","type":"T","nullable":null,"derived":0}]})");
  ValueReader p;
  p.fail("bad");
  // Keys are added from the inside out, as they would be when nested reads return after a failure:
  // "b" goes in first, then "a", and the path reads a.b.
  p.leave_key("b");
  p.leave_key("a");
  EXPECT_EQ(p.error_text_with_path(), "bad\nin `a.b`\n");
}

}  // namespace
}  // namespace vantrel::json
