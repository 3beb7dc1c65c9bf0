// Validation cases (cases/*.cases): a statement, its schema and options in;
// the whole list of diagnostics out. A case line reads
//
//   DIALECT [OPTION ...]: SQL ==> EXPECTED
//
// EXPECTED is "none" or diagnostics separated by " | ", each
//
//   CODE SEVERITY @WHERE MESSAGE
//
// WHERE is "-" for no position, else a text of the SQL (its first
// occurrence, or its N-th with "#N") whose character range the diagnostic
// must cover exactly. Options:
//   schema=NAME   the named schema (else no tables)
//   lax           strict mode off (the options' strict = false)
//   strict        strict mode on explicitly
//   schemalax     the schema's strict = false (options leave it unset)
//   norefs        check_references off (on by default)
//   nosemantic    the semantic pass off (on by default)
//   json=NAME     the schema of tests/data/NAME.json instead of a named one
//   known=NAME    NAME is listed in the options' known_functions
//   types         check_types on (off by default)
// A schema column typed "TYPE PRIMARY KEY" is flagged as a primary key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "sql/optimizer/tests/case_lines.h"
#include "sql/validation/validate.h"

namespace varilex::validation {
namespace {

using optimizer::tests::Case;

struct Expected {
  std::string code, severity, message;
  std::optional<std::uint64_t> start, end;
  bool operator==(const Expected&) const = default;
};

std::string show(const std::vector<Expected>& list) {
  if (list.empty()) return "none";
  std::string out;
  for (const auto& e : list) {
    if (!out.empty()) out += " | ";
    out += e.code + " " + e.severity + " @";
    out += e.start ? std::to_string(*e.start) + "-" + std::to_string(*e.end) : std::string("-");
    out += " " + e.message;
  }
  return out;
}

std::uint64_t chars_before(const std::string& text, std::size_t byte) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < byte; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
  return n;
}

bool read_expected(const Case& c, std::vector<Expected>& out, std::string& problem) {
  if (c.expected == "none") return true;
  std::size_t pos = 0;
  while (pos <= c.expected.size()) {
    std::size_t bar = c.expected.find(" | ", pos);
    std::string item = c.expected.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    std::istringstream in(item);
    Expected e;
    std::string where;
    in >> e.code >> e.severity >> where;
    std::getline(in, e.message);
    if (!e.message.empty() && e.message[0] == ' ') e.message.erase(0, 1);
    if (where.size() < 2 || where[0] != '@' || e.message.empty()) {
      problem = "malformed diagnostic: " + item;
      return false;
    }
    if (where != "@-") {
      std::string text = where.substr(1);
      int nth = 1;
      if (auto hash = text.rfind('#'); hash != std::string::npos && hash + 1 < text.size()) {
        nth = std::stoi(text.substr(hash + 1));
        text = text.substr(0, hash);
      }
      std::size_t at = std::string::npos, from = 0;
      for (int k = 0; k < nth; ++k) {
        at = c.sql.find(text, from);
        if (at == std::string::npos) break;
        from = at + 1;
      }
      if (at == std::string::npos) {
        problem = "position text not in the SQL: " + where;
        return false;
      }
      e.start = chars_before(c.sql, at);
      e.end = chars_before(c.sql, at + text.size());
    }
    out.push_back(std::move(e));
    if (bar == std::string::npos) break;
    pos = bar + 3;
  }
  return true;
}

optimizer::ValidationSchema case_validation_schema(const Case& c) {
  optimizer::ValidationSchema schema;
  if (auto it = c.options.find("json"); it != c.options.end()) {
    std::ifstream in(std::string(VARILEX_VALIDATION_DATA) + "/" + it->second + ".json");
    std::stringstream text;
    text << in.rdbuf();
    auto read = optimizer::read_validation_schema(text.str());
    EXPECT_TRUE(read.ok()) << c.where << ": " << it->second << ": " << (read.ok() ? "" : read.error());
    if (read.ok()) schema = std::move(read).value();
  }
  for (const auto& spec : c.schema) {
    optimizer::SchemaTable table;
    std::size_t dot = spec.path.rfind('.');
    table.name = dot == std::string::npos ? spec.path : spec.path.substr(dot + 1);
    if (dot != std::string::npos) table.schema = spec.path.substr(0, dot);
    for (const auto& [name, type] : spec.columns) {
      // "TYPE PRIMARY KEY" marks a key column.
      const std::string marker = " PRIMARY KEY";
      const bool key = type.size() > marker.size() && type.ends_with(marker);
      table.columns.push_back({name, key ? type.substr(0, type.size() - marker.size()) : type, {}, key, false, {}});
    }
    schema.tables.push_back(std::move(table));
  }
  if (c.options.contains("schemalax")) schema.strict = false;
  return schema;
}

std::vector<Expected> run(const Case& c) {
  for (const auto& [key, value] : c.options)
    if (key != "schema" && key != "json" && key != "known" && key != "types" && key != "lax" && key != "strict" && key != "schemalax" && key != "norefs" &&
        key != "nosemantic")
      ADD_FAILURE() << c.where << ": unknown option " << key;
  SchemaValidationOptions options;
  options.semantic = !c.options.contains("nosemantic");
  options.check_references = !c.options.contains("norefs");
  options.check_types = c.options.contains("types");
  if (c.options.contains("lax")) options.strict = false;
  if (c.options.contains("strict")) options.strict = true;
  if (auto it = c.options.find("known"); it != c.options.end()) options.known_functions.push_back(it->second);
  ValidationResult result = validate_sql_with_schema(c.sql, c.dialect, case_validation_schema(c), options);
  std::vector<Expected> out;
  bool any_error = false;
  for (const auto& d : result.errors) {
    any_error |= d.severity == DiagnosticSeverity::Error;
    EXPECT_EQ(d.line.has_value(), d.start.has_value()) << c.where << ": position fields come together";
    out.push_back({d.code, d.severity == DiagnosticSeverity::Error ? "error" : "warning", d.message, d.start,
                   d.end});
  }
  EXPECT_EQ(result.valid, !any_error) << c.where;
  return out;
}

TEST(ValidationCases, Files) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(optimizer::tests::case_dir())) {
    if (entry.path().extension() != ".cases") continue;
    ++files;
    std::vector<std::string> problems;
    auto cases = optimizer::tests::read_cases(entry.path().string(), problems);
    for (const auto& p : problems) ADD_FAILURE() << p;
    EXPECT_FALSE(cases.empty()) << entry.path();
    for (const Case& c : cases) {
      std::vector<Expected> expected;
      std::string problem;
      if (!read_expected(c, expected, problem)) {
        ADD_FAILURE() << c.where << ": " << problem;
        continue;
      }
      EXPECT_EQ(show(run(c)), show(expected)) << c.where << ": " << c.sql;
    }
  }
  EXPECT_GT(files, 0u);
}

// Every code of the table, and the warning partner of every pair, is what
// some case expects: each one is reachable from SQL.
TEST(ValidationCases, EveryCodeIsExpectedSomewhere) {
  std::set<std::string> expected;
  for (const auto& entry : std::filesystem::directory_iterator(optimizer::tests::case_dir())) {
    if (entry.path().extension() != ".cases") continue;
    std::vector<std::string> problems;
    for (const Case& c : optimizer::tests::read_cases(entry.path().string(), problems)) {
      std::vector<Expected> list;
      std::string problem;
      if (read_expected(c, list, problem))
        for (const auto& e : list) expected.insert(e.code);
    }
  }
  for (std::size_t i = 0; i < kMessageCount; ++i) {
    EXPECT_TRUE(expected.contains(kMessages[i].code)) << kMessages[i].key << ": no case expects " << kMessages[i].code;
    EXPECT_TRUE(expected.contains(kMessages[i].warning_code))
        << kMessages[i].key << ": no case expects " << kMessages[i].warning_code;
  }
}

}  // namespace
}  // namespace varilex::validation
