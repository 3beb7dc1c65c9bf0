/*
 * Reads case files into records for the tests and builds the schema each case runs against. Lines
 * are taken in file order, and a schema line is stored by name as plain text, so it must stand
 * above the cases that select it. Column types stay text until the schema of a case is built,
 * because only the case knows which dialect reads them. Malformed lines are reported in the
 * caller's problem list and reading goes on with the next line.
 */
#include "sql/optimizer/tests/case_lines.h"

#include <fstream>
#include <sstream>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"

namespace varilex::optimizer::tests {

namespace {

// Also strips the carriage return that getline leaves on lines ending in CR LF.
std::string trim(std::string s) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && is_space(s.back())) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  return s.substr(i);
}

// t(a INT, b DECIMAL(10, 2)); db.u(x TEXT)
bool parse_schema(const std::string& text, std::vector<SchemaTableSpec>& out) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t open = text.find('(', pos);
    if (open == std::string::npos) return false;
    SchemaTableSpec table;
    table.path = trim(text.substr(pos, open - pos));
    // Only a comma at depth 1 ends a column: in "b DECIMAL(10, 2)" the comma sits at depth 2, so
    // the type stays whole.
    int depth = 1;
    std::size_t i = open + 1, item_start = i;
    auto add_column = [&](std::size_t end) {
      std::string item = trim(text.substr(item_start, end - item_start));
      // An empty item adds no column, so "t()" gives a table without columns.
      if (item.empty()) return;
      std::size_t space = item.find(' ');
      if (space == std::string::npos)
        table.columns.emplace_back(item, "");
      else
        table.columns.emplace_back(item.substr(0, space), trim(item.substr(space + 1)));
    };
    // The closing parenthesis brings depth to 0, which adds the last column and ends the loop with
    // i one past it.
    for (; i < text.size() && depth > 0; ++i) {
      if (text[i] == '(') ++depth;
      if (text[i] == ')') --depth;
      if ((text[i] == ',' && depth == 1) || depth == 0) {
        add_column(i);
        item_start = i + 1;
      }
    }
    if (depth != 0) return false;
    out.push_back(std::move(table));
    pos = text.find(';', i);
    if (pos == std::string::npos) break;
    ++pos;
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  return !out.empty();
}

}  // namespace

std::string case_dir() { return VARILEX_OPTIMIZER_CASES; }

std::vector<Case> read_cases(const std::string& path, std::vector<std::string>& problems) {
  std::vector<Case> cases;
  std::map<std::string, std::vector<SchemaTableSpec>> schemas;
  std::ifstream in(path);
  if (!in) {
    problems.push_back(path + ": cannot open");
    return cases;
  }
  std::string line;
  std::size_t number = 0;
  // Without a slash, npos + 1 wraps to 0 and the whole path is kept.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  while (std::getline(in, line)) {
    ++number;
    std::string where = name + ":" + std::to_string(number);
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    if (t.rfind("schema ", 0) == 0) {
      std::size_t eq = t.find('=');
      std::vector<SchemaTableSpec> tables;
      if (eq == std::string::npos || !parse_schema(t.substr(eq + 1), tables)) {
        problems.push_back(where + ": malformed schema line");
        continue;
      }
      schemas[trim(t.substr(7, eq - 7))] = std::move(tables);
      continue;
    }
    std::size_t colon = t.find(": ");
    std::size_t arrow = t.find(" ==> ");
    std::size_t bang = t.find(" ==! ");
    // npos is the largest size_t, so the minimum is whichever separator comes first, and npos only
    // when both are absent.
    std::size_t sep = std::min(arrow, bang);
    if (colon == std::string::npos || sep == std::string::npos || sep < colon) {
      problems.push_back(where + ": expected 'DIALECT [OPTIONS]: SQL ==> EXPECTED'");
      continue;
    }
    Case c;
    c.where = where;
    c.expects_error = sep == bang;
    // Both separators are five characters long. In "duckdb: SELECT 1 ==> x" colon is 6 and sep 16,
    // so the SQL is the 8 characters from 8 and the expected text starts at 21.
    c.sql = trim(t.substr(colon + 2, sep - colon - 2));
    c.expected = trim(t.substr(sep + 5));
    std::istringstream head(t.substr(0, colon));
    std::string dialect_name, option;
    head >> dialect_name;
    auto dialect = parse_dialect_type(dialect_name);
    if (!dialect.ok()) {
      problems.push_back(where + ": unknown dialect " + dialect_name);
      continue;
    }
    c.dialect = *dialect;
    bool ok = true;
    while (head >> option) {
      std::size_t eq = option.find('=');
      // A bare flag has no "=", so substr(0, npos) keeps the whole word as the key.
      std::string key = option.substr(0, eq);
      std::string value = eq == std::string::npos ? "" : option.substr(eq + 1);
      if (key == "schema") {
        auto it = schemas.find(value);
        if (it == schemas.end()) {
          problems.push_back(where + ": unknown schema " + value);
          ok = false;
          break;
        }
        // Copied, so a later schema line reusing the name leaves this case unchanged.
        c.schema = it->second;
        c.has_schema = true;
      }
      c.options[key] = value;
    }
    if (ok) cases.push_back(std::move(c));
  }
  return cases;
}

NamespaceSchema case_schema(const Case& c) {
  NamespaceSchema schema(c.dialect, true);
  const Dialect dialect = dialect_from_type(c.dialect);
  for (const SchemaTableSpec& table : c.schema) {
    std::vector<std::pair<std::string, ast::DataType>> columns;
    for (const auto& [name, type_text] : table.columns) {
      // Stays Unknown when the column has no type text or the dialect's parser refuses it.
      ast::DataType type(ast::DataType::Tag::Unknown);
      if (!type_text.empty()) {
        auto node = parse_data_type_guarded(dialect, type_text, std::nullopt);
        if (node.ok()) type = node->as<ast::DataType>();
      }
      columns.emplace_back(name, std::move(type));
    }
    (void)schema.schema_add_table(table.path, columns);
  }
  return schema;
}

}  // namespace varilex::optimizer::tests
