// load_config_json on project folders: the file, the legacy tables, the raw
// key check, the TOML forms with their key paths, and validation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "native/services/rules/rules_config.h"
#include "sql/support/json/record.h"

namespace vantrel::rules {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own in which a project file can be written and loaded.
// The folder is made before the test body and removed after it, so nothing carries over between
// tests.
class ProjectFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time apart, and the test name separates
    // the tests within one run.
    dir_ = fs::temp_directory_path() /
           ("rules-config-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by an interrupted run may bear the same name.
    // Removing a path that does not exist is no error.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(std::string_view toml) {
    // Binary mode writes the bytes unchanged, which the test with the invalid byte ff needs. The
    // stream is a temporary and closes at the end of the statement, so the file is complete before
    // it is loaded.
    std::ofstream(dir_ / "vantrel_project.toml", std::ios::binary) << toml;
  }
  Result<std::string, std::string> load() { return load_config_json_impl(dir_.string()); }
  // The configuration the file gives, or the failure.
  Result<RulesConfig, std::string> load_record(std::string_view toml) {
    // Goes the whole way: TOML file, loader, JSON text, record. A loader failure is returned for
    // the test to compare, whereas JSON that the loader wrote and the record reader refuses fails
    // the test at once.
    write(toml);
    auto text = load();
    if (!text.ok()) return make_err(text.error());
    auto c = json::read_record<RulesConfig>(*text);
    EXPECT_TRUE(c.ok()) << c.error();
    return std::move(*c);
  }
  // The failures name the file by its full path, so the expected texts are built from the same
  // string.
  std::string file() const { return (dir_ / "vantrel_project.toml").string(); }

  fs::path dir_;
};

TEST_F(ProjectFolder, FileAndPathFailures) {
  auto missing = load();
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "could not load rules config from " + file() + ": No such file or directory (os error 2)");
  // A folder under the file's name is told apart from a missing file: the system error is 21 and
  // not 2.
  fs::create_directories(dir_ / "vantrel_project.toml");
  auto folder = load();
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "could not load rules config from " + file() + ": Is a directory (os error 21)");
  // The folder has to go first, or the file of the next step could not be created under that name.
  fs::remove(dir_ / "vantrel_project.toml");
  // The byte ff occurs nowhere in valid UTF-8, so the file is refused for its encoding before any
  // TOML fault is reported.
  write("[rules]\nselect = [\"\xff\"]\n");
  auto bytes = load();
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error(), "could not load rules config from " + file() + ": stream did not contain valid UTF-8");
  // A folder given with its slash gets no second one.
  write("");
  auto slash = load_config_json_impl(dir_.string() + "/");
  EXPECT_TRUE(slash.ok()) << slash.error();
}

TEST_F(ProjectFolder, TomlSyntaxFault) {
  write("[project]\nname = \"x\"\n[rules\n");
  auto r = load();
  ASSERT_FALSE(r.ok());
  // The text stops before the column number, which leaves the exact column of the unclosed header
  // open; the line and the quoted source are checked.
  const std::string head = "could not load rules config from " + file() + ": TOML parse error at line 3, column ";
  EXPECT_TRUE(r.error().starts_with(head)) << r.error();
  EXPECT_NE(r.error().find("3 | [rules"), std::string::npos) << r.error();
}

TEST_F(ProjectFolder, NoRulesTableGivesTheDefaults) {
  write("[project]\nname = \"shop\"\n");
  auto r = load();
  ASSERT_TRUE(r.ok()) << r.error();
  // Compared as text, so the order and spelling of the defaults count and not just their values.
  // An empty `[rules]` table, tried next, must lead to the same configuration.
  std::string expected;
  serialize_rules_config(default_rules_config(), expected);
  EXPECT_EQ(*r, expected);
  auto empty = load_record("[rules]\n");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(*empty, default_rules_config());
}

TEST_F(ProjectFolder, RawChecksBeforeReading) {
  struct Case {
    const char* toml;
    const char* expected;
  };
  // The cases follow the stages of loading. Legacy tables are refused even beside a valid
  // `[rules]`, then come the table's form and its unknown keys, listed in sorted order whatever
  // their order in the file. A key missing from an entry has another message than one given as an
  // empty string. Texts that begin with `invalid rules config` come from the typed reader, which
  // gets the entries that are no tables and the lists that are no lists. The empty `levels` has
  // the right type and falls to validation.
  const Case cases[] = {
      {"lint = 5\n[rules]\n", "unsupported legacy rules configuration; use [rules]"},
      {"[policy]\n", "unsupported legacy rules configuration; use [rules]"},
      {"[rules]\n[lumo]\nx = 1\n", "unsupported legacy rules configuration; use [rules]"},
      {"rules = \"x\"\n", "rules must be a table"},
      {"[[rules]]\nselect = []\n", "rules must be a table"},
      {"[rules]\nzeta = 1\nselect = []\nalpha = 2\n", "unknown rules config keys: alpha, zeta"},
      {"[[rules.rule_exceptions]]\nrule = \"VNTRSQL003\"\nreason = \"r\"\n",
       "rules.rule_exceptions.path must be a non-empty value"},
      {"[[rules.rule_exceptions]]\nrule = \"VNTRSQL003\"\npath = \"\"\nreason = \"r\"\n",
       "rules.rule_exceptions fields must be non-empty strings"},
      {"[[rules.rule_ignores]]\nrules = [\"VNTR\"]\nreason = \"r\"\n",
       "rules.rule_ignores requires rules, paths or selectors, and reason"},
      {"[rules]\nrule_exceptions = [\"x\"]\n",
       "invalid rules config: invalid type: string \"x\", expected struct RuleException\nin `rule_exceptions`\n"},
      // Lists in checking order, then keys in their order within the entry.
      {"[[rules.threshold_overrides]]\n[[rules.select_star_allow]]\nreason = \"r\"\n",
       "rules.select_star_allow.paths must be a non-empty value"},
      {"[[rules.graph_edge_exceptions]]\nreason = \"r\"\n",
       "rules.graph_edge_exceptions.consumer must be a non-empty value"},
      {"[[rules.threshold_overrides]]\npaths = []\nreason = \"r\"\n",
       "rules.threshold_overrides.thresholds must be a non-empty value"},
      {"[rules]\nrule_exceptions = { rule = 1 }\n",
       "invalid rules config: invalid type: map, expected a sequence\nin `rule_exceptions`\n"},
      {"[rules]\nlayout = { levels = [] }\n", "rules.layout.levels must contain at least one normalized relative path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toml);
    auto r = load_record(c.toml);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.expected);
  }
}

TEST_F(ProjectFolder, TomlFormsAndKeyPaths) {
  struct Case {
    const char* toml;
    const char* expected;  // after "invalid rules config: "
  };
  // The last line of each message is the path of keys to the fault. It has no list positions: a
  // bad second element of `select` is reported in `select`, and a bad `path` in
  // `rule_exceptions.path`, whichever entry holds it. An unknown key is not part of the path; the
  // list it occurs in is named. The pair with `path = 1` shows the visiting order: `aaa` sorts
  // before `path` and is reported first, while `zzz` sorts after it, so the wrong type of `path`
  // wins.
  const Case cases[] = {
      {"[rules]\nselect = \"VNTRSQL003\"\n", "invalid type: string \"VNTRSQL003\", expected a sequence\nin `select`\n"},
      {"[rules]\nselect = [\"VNTRSQL003\", 5]\n", "invalid type: integer `5`, expected a string\nin `select`\n"},
      {"[rules]\nthresholds = { max_literal_length = 4294967296 }\n",
       "invalid value: integer `4294967296`, expected u32\nin `thresholds.max_literal_length`\n"},
      {"[rules]\nthresholds = { max_literal_length = -1 }\n",
       "invalid value: integer `-1`, expected u32\nin `thresholds.max_literal_length`\n"},
      {"[rules]\nthresholds = { max_literal_length = 10.0 }\n",
       "invalid type: floating point `10.0`, expected u32\nin `thresholds.max_literal_length`\n"},
      {"[rules]\nthresholds = { max_literal_length = \"10\" }\n",
       "invalid type: string \"10\", expected u32\nin `thresholds.max_literal_length`\n"},
      {"[rules]\nthresholds = [1]\n", "invalid type: sequence, expected a map\nin `thresholds`\n"},
      {"[rules.rule_options]\nVNTRSQL003 = 5\n", "invalid type: integer `5`, expected a map\nin `rule_options.VNTRSQL003`\n"},
      {"[rules.retired_source_tokens]\nold = 5\n", "invalid type: integer `5`, expected a string\nin `retired_source_tokens.old`\n"},
      // Entries are visited in ascending key order: the first faulty key decides.
      {"[rules]\nthresholds = 1\ncache = 1\n", "invalid type: integer `1`, expected struct CacheConfig\nin `cache`\n"},
      {"[rules]\nselect = 1\ndomains = 1\n", "invalid type: integer `1`, expected a sequence\nin `domains`\n"},
      {"[[rules.rule_exceptions]]\nrule = \"VNTRSQL003\"\npath = \"p\"\nreason = \"r\"\nnote = \"n\"\n",
       "unknown field `note`, expected one of `rule`, `path`, `reason`\nin `rule_exceptions`\n"},
      {"[[rules.rule_exceptions]]\nrule = \"VNTRSQL003\"\npath = 1\nreason = \"r\"\naaa = 1\n",
       "unknown field `aaa`, expected one of `rule`, `path`, `reason`\nin `rule_exceptions`\n"},
      {"[[rules.rule_exceptions]]\nrule = \"VNTRSQL003\"\npath = 1\nreason = \"r\"\nzzz = 1\n",
       "invalid type: integer `1`, expected a string\nin `rule_exceptions.path`\n"},
      {"[rules]\nrule_exceptions = [[\"VNTRSQL003\", \"p\"]]\n",
       "invalid length 2, expected struct RuleException with 3 elements\nin `rule_exceptions`\n"},
      {"[rules]\nrule_exceptions = [[\"VNTRSQL003\", \"p\", \"r\", \"x\"]]\n",
       "invalid length 4, expected fewer elements in array\nin `rule_exceptions`\n"},
      {"[rules]\nrule_ignores = [[[\"VNTR\"]]]\n",
       "invalid length 2, expected struct RuleIgnore with 4 elements\nin `rule_ignores`\n"},
      {"[rules]\ncache = [true, false]\n", "invalid length 2, expected fewer elements in array\nin `cache`\n"},
      {"[rules.cache]\nenabled = \"yes\"\n", "invalid type: string \"yes\", expected a boolean\nin `cache.enabled`\n"},
      {"[rules]\nsql_tests = \"x\"\n", "invalid type: string \"x\", expected struct SqlTestRulesConfig\nin `sql_tests`\n"},
      {"[[rules.select_star_allow]]\npaths = [\"a\", 1]\nreason = \"r\"\n",
       "invalid type: integer `1`, expected a string\nin `select_star_allow.paths`\n"},
      {"[[rules.threshold_overrides]]\npaths = [\"a\"]\nreason = \"r\"\n[rules.threshold_overrides.thresholds]\n"
       "min_tests_per_model = -1\n",
       "invalid value: integer `-1`, expected u32\nin `threshold_overrides.thresholds.min_tests_per_model`\n"},
      {"[[rules.graph_edge_exceptions]]\nconsumer = \"a\"\ndependency = \"b\"\nreason = \"r\"\nextra = 1\n",
       "unknown field `extra`, expected one of `consumer`, `dependency`, `reason`\nin `graph_edge_exceptions`\n"},
      {"[[rules.select_star_allow]]\npaths = []\nreason = \"r\"\npath = \"p\"\n",
       "unknown field `path`, expected `paths` or `reason`\nin `select_star_allow`\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toml);
    auto r = load_record(c.toml);
    ASSERT_FALSE(r.ok());
    // Only the shared opening is added here, so the cases hold the reader's message and the key
    // path line in full.
    EXPECT_EQ(r.error(), std::string("invalid rules config: ") + c.expected);
  }
}

TEST_F(ProjectFolder, TomlValuesRead) {
  // Mixes the forms on purpose: inline and headed tables, an entry given as an array, repeated
  // domains, and dates without quotes where a string is expected.
  auto c = load_record(R"(
[rules]
select = ["VNTRSQL"]
cache = {}
domains = ["sales", "sales"]
rule_ignores = [[["VNTR"], ["p"], "r"]]
[rules.thresholds]
min_tests_per_model = 2
max_literal_length = 4294967295
[rules.retired_source_tokens]
old = 1979-05-27
[rules.layout]
domain_roots = ["domains"]
[[rules.rule_exceptions]]
rule = "VNTRSQL003"
path = "models/a.sql"
reason = "legacy"
[[rules.rule_exceptions]]
rule = "VNTRSQL003"
path = "models/b.sql"
reason = 1979-05-27T07:32:00-08:00
[rules.rule_options.VNTRTEST203]
allowed = [1, 2.5, "x", true]
nested = { c = 1, a = { z = 2, b = 3 }, b = nan }
)");
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c->select, std::vector<std::string>{"VNTRSQL"});
  // An empty `cache` table switches the cache off, although leaving the table out altogether
  // leaves it on.
  EXPECT_FALSE(c->cache.enabled);
  EXPECT_EQ(c->domains, (std::vector<std::string>{"sales", "sales"}));
  ASSERT_EQ(c->rule_ignores.size(), 1u);
  // The array entry has three elements: rules, paths and reason. The selectors come fourth and may
  // be left out.
  EXPECT_TRUE(c->rule_ignores[0].selectors.empty());
  EXPECT_EQ(c->thresholds.at("max_literal_length"), 4294967295u);
  // An unquoted TOML date is a type of its own; where a string is wanted it is taken with its text
  // as written, and so is the date with time and offset below.
  EXPECT_EQ(c->retired_source_tokens.at("old"), "1979-05-27");
  // The layout table sets only `domain_roots`, so the four default levels must remain: defaults
  // are filled in field by field, not for the table as a whole.
  EXPECT_EQ(c->layout.levels.size(), 4u);
  EXPECT_EQ(c->layout.domain_roots, std::vector<std::string>{"domains"});
  ASSERT_EQ(c->rule_exceptions.size(), 2u);
  EXPECT_EQ(c->rule_exceptions[1].reason, "1979-05-27T07:32:00-08:00");
  const json::ValueMap& options = c->rule_options.at("VNTRTEST203");
  // Rule options keep the kind of each value, so the integer 1 does not become 1.0.
  EXPECT_EQ(json::write(options.at("allowed")), R"([1,2.5,"x",true])");
  // Tables become objects with their keys in ascending order; NaN has no
  // JSON form.
  EXPECT_EQ(json::write(options.at("nested")), R"({"a":{"b":3,"z":2},"b":null,"c":1})");
}

// The reader called directly on a value that the loader would refuse first.
TEST(RulesConfigFromToml, ArrayFormAndOtherValues) {
  struct Case {
    const char* value;
    const char* expected;  // the whole failure text; empty: reads
  };
  // The array form has fifteen places, in the order of the keys listed in the last case, and a
  // sixteenth element is refused with the full length. These messages end after one line because
  // the fault has no key above it, not even for the first element of the array.
  const Case cases[] = {
      {R"([["VNTR"],["VNTRSQL"],{"max_literal_length":5}])", ""},
      {R"([[],[],{},[],{},[],[],[],[],[],[],{},{},{},{},1])", "invalid length 16, expected fewer elements in array\n"},
      {R"([{}])", "invalid type: map, expected a sequence\n"},
      {R"("x")", "invalid type: string \"x\", expected struct RulesConfig\n"},
      {R"({"selectors":[]})",
       "unknown field `selectors`, expected one of `select`, `ignore`, `thresholds`, `threshold_overrides`, "
       "`rule_options`, `rule_exceptions`, `graph_edge_exceptions`, `rule_ignores`, `select_star_allow`, "
       "`domains`, `approved_source_tokens`, `retired_source_tokens`, `sql_tests`, `layout`, `cache`\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto v = json::parse(c.value);
    ASSERT_TRUE(v.ok());
    auto r = deserialize_rules_config_from_toml(*v);
    if (*c.expected == '\0') {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r->thresholds.at("max_literal_length"), 5u);
      // The array ends after the thresholds, so the cache takes its default, which is on.
      EXPECT_TRUE(r->cache.enabled);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.expected);
    }
  }
}

std::string repeated(std::string_view part, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += part;
  return out;
}

// Key paths count every key from the top of the document: `[rules]` is one.
TEST(ConfigKeyDepth, DeepKeyPathsAreRefusedBeforeAnyRecursiveWalk) {
  struct Case {
    std::string text;
    std::string expected;  // "" reads; else the failure after the path
  };
  // `b` follows the chain in the cases, so this one makes 127 + 1 = 128 keys, the most that read,
  // and the next makes 129.
  const std::string chain127 = repeated("a.", 127);
  const std::string chain128 = repeated("a.", 128);
  // Thirty thousand keys would cost a walk that calls itself for each key as many nested calls, so
  // the refusal has to come before such a walk starts.
  const std::string long_chain = repeated("a.", 30000);
  auto at = [](int line, int column) {
    return "key path deeper than 128 keys at line " + std::to_string(line) + ", column " + std::to_string(column);
  };
  // Columns can be worked out from the text: 128 times `a.` is 256 characters, so `b` stands at
  // 257. A header with 100 keys leaves room for 28 below it; 28 times `c.` and then `d` make 129,
  // refused at column 57. A chain too long by itself is reported at its own 129th key, without
  // counting the header: under `[rules]` the long chain fails at 257, but 127 keys and `b` fail at
  // 255, where only the sum is too large. The escaped quote and the four closing quotes check that
  // a string's end is found correctly.
  const Case cases[] = {
      // 128 keys read; the 129th is refused where it stands.
      {chain127 + "b = 1\n", ""},
      {chain128 + "b = 1\n", at(1, 257)},
      {"[rules]\n" + chain127 + "b = 1\n", at(2, 255)},
      {"[rules]\n" + long_chain + "b = 1\n", at(2, 257)},
      {"[" + chain128 + "b]\n", at(1, 258)},
      {"[rules." + long_chain + "b]\n", at(1, 262)},
      {"[[" + chain127 + "b]]\n", ""},
      {repeated("\"a\" . ", 128) + "'b' = 1\n", at(1, 769)},
      {"x = { " + repeated("a.", 200) + "b = 1 }\n", at(1, 263)},
      // A header's keys and the dotted keys below it add up.
      {"[" + repeated("a.", 99) + "b]\n" + repeated("c.", 27) + "d = 1\n", ""},
      {"[" + repeated("a.", 99) + "b]\n" + repeated("c.", 28) + "d = 1\n", at(2, 57)},
      // Dots in strings, comments and numbers are no keys.
      {"x = \"" + long_chain + "\"\n", ""},
      {"x = \"\\\"" + long_chain + "\"\n", ""},
      {"x = '" + long_chain + "'\n", ""},
      {"x = \"\"\"\n" + long_chain + "\n\"\"\"\n", ""},
      {"x = '''" + long_chain + "''''\n", ""},
      {"# " + long_chain + "\nx = 1.5\n", ""},
      {"x = [" + repeated("1.5, ", 300) + "]\n", ""},
  };
  for (const Case& c : cases) {
    // The trace and the failure text are cut because some of these inputs run to 60000 characters.
    SCOPED_TRACE(c.text.substr(0, 60));
    // The text is passed in directly, with no file behind it; `p.toml` is just the name that the
    // messages show.
    auto r = load_config_json_from_text(c.text, "p.toml");
    if (c.expected.empty()) {
      EXPECT_TRUE(r.ok()) << r.error().substr(0, 300);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), "could not load rules config from p.toml: " + c.expected);
    }
  }
}

// A TOML error quotes one line, cut around the column, with the caret under
// the offending character; a long description is cut too.
TEST(ConfigTomlErrors, QuotedLinesAreCutToTheQuoteWidth) {
  // The line is 5 + 6000 characters long before the `?`, which is its last character and the place
  // of the fault. The cut must therefore drop the front and keep the end.
  auto r = load_config_json_from_text("x = [" + repeated("1, ", 2000) + "?\n", "p.toml");
  ASSERT_FALSE(r.ok());
  std::vector<std::string> lines;
  std::size_t from = 0;
  // Collects the lines that end in a newline; a last line without one would not be counted among
  // the five.
  for (std::size_t nl; (nl = r.error().find('\n', from)) != std::string::npos; from = nl + 1)
    lines.push_back(r.error().substr(from, nl - from));
  ASSERT_EQ(lines.size(), 5u) << r.error();
  const std::string& quoted = lines[2];
  const std::string& caret = lines[3];
  ASSERT_TRUE(quoted.starts_with("1 | ...")) << quoted;
  // The three dots stand outside the quote width, so the cut line is longer than the width by its
  // prefix.
  EXPECT_EQ(quoted.size(), std::string("1 | ...").size() + kConfigQuoteWidth);
  // Equal lengths with the caret last put the caret exactly under the `?`, the last character
  // quoted.
  EXPECT_EQ(caret.size(), quoted.size());
  EXPECT_EQ(caret.back(), '^');
  EXPECT_EQ(quoted.back(), '?');

  // Defining the same table twice is a fault whose message could hold the long name both in the
  // quoted line and in the description. Below 600 characters and without the full name, both must
  // have been cut.
  const std::string key = repeated("k", 500);
  auto twice = load_config_json_from_text("[" + key + "]\n[" + key + "]\n", "p.toml");
  ASSERT_FALSE(twice.ok());
  EXPECT_LT(twice.error().size(), 600u) << twice.error();
  EXPECT_EQ(twice.error().find(key), std::string::npos);
}

// Where the TOML reader looks for white space or a key, any other character
// is a parse error at its place, whatever it is.
TEST(ConfigTomlErrors, UnexpectedCharactersAreParseErrors) {
  struct Case {
    std::string text;
    std::string head;  // the start of the failure; "" reads
  };
  const std::string where = "could not load rules config from p.toml: TOML parse error at line ";
  // The column is that of the unexpected character itself: in the first case `n` and `a` take 1
  // and 2, so the fault is at 3. A brace inside a header is refused like any other character that
  // cannot begin a key. The last two cases read, because the same kind of character is ordinary
  // content within a string, even after a line-ending backslash, and within a comment.
  const Case cases[] = {
      {"na\u00efve = 1\n", where + "1, column 3\n"},
      {"x = 1 \u00a1\n", where + "1, column 7\n"},
      {"[rules]\u0499\n", where + "1, column 8\n"},
      {"x = 1\u3001\n", where + "1, column 6\n"},
      {"[{}]\n", where + "1, column 2\n"},
      {"x = \"\"\"a \\\n  \u00ef\"\"\"\n", ""},
      {"x = 1 # \u00a1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = load_config_json_from_text(c.text, "p.toml");
    if (c.head.empty()) {
      EXPECT_TRUE(r.ok()) << r.error();
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_TRUE(r.error().starts_with(c.head)) << r.error();
    }
  }
}

}  // namespace
}  // namespace vantrel::rules
