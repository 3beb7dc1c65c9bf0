// load_config_json: the project configuration file read, its legacy tables
// refused, its `rules` table checked, read, validated and written as JSON.
// The one place that parses TOML; the document is turned into a value tree
// (tables in ascending key order, datetimes as their RFC 3339 text) that the
// record descriptions read.

// toml++ is used header-only and without exceptions in this one file: no
// shared library at run time, and its failures stay values.
#undef TOML_HEADER_ONLY
#define TOML_HEADER_ONLY 1
#undef TOML_EXCEPTIONS
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>

#include "native/services/rules/files.h"
#include "native/services/rules/rules_config.h"
#include "sql/support/os_error.h"
#include "sql/support/utf8.h"

namespace vantrel::rules {

namespace {

constexpr std::string_view kConfigFileName = "vantrel_project.toml";

Result<std::string, std::string> read_text_file(const std::string& path) {
  auto bytes = read_whole_file(path);
  if (!bytes.ok()) return make_err(os_error_text(bytes.error()));
  if (!utf8::is_valid(*bytes)) return make_err(std::string("stream did not contain valid UTF-8"));
  return std::move(*bytes);
}

void append_two_digits(std::string& out, unsigned v) {
  out.push_back(static_cast<char>('0' + v / 10 % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

std::string date_text(const toml::date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", unsigned{d.year}, unsigned{d.month}, unsigned{d.day});
  return buf;
}

std::string time_text(const toml::time& t) {
  std::string out;
  append_two_digits(out, t.hour);
  out.push_back(':');
  append_two_digits(out, t.minute);
  out.push_back(':');
  append_two_digits(out, t.second);
  if (t.nanosecond != 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, ".%09u", unsigned{t.nanosecond});
    std::string frac(buf);
    while (frac.back() == '0') frac.pop_back();
    out += frac;
  }
  return out;
}

std::string date_time_text(const toml::date_time& dt) {
  std::string out = date_text(dt.date) + "T" + time_text(dt.time);
  if (dt.offset) {
    int minutes = dt.offset->minutes;
    if (minutes == 0) {
      out.push_back('Z');
    } else {
      out.push_back(minutes < 0 ? '-' : '+');
      unsigned m = static_cast<unsigned>(minutes < 0 ? -minutes : minutes);
      append_two_digits(out, m / 60);
      out.push_back(':');
      append_two_digits(out, m % 60);
    }
  }
  return out;
}

json::Value toml_to_value(const toml::node& node);

json::Value toml_table_to_value(const toml::table& table) {
  std::vector<std::pair<std::string_view, const toml::node*>> entries;
  for (auto&& [k, v] : table) entries.emplace_back(k.str(), &v);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  json::Object o;
  o.reserve(entries.size());
  for (const auto& [k, v] : entries) o.insert(std::string(k), toml_to_value(*v));
  return json::Value(std::move(o));
}

json::Value toml_to_value(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return toml_table_to_value(*node.as_table());
    case toml::node_type::array: {
      json::Array a;
      for (const toml::node& e : *node.as_array()) a.push_back(toml_to_value(e));
      return json::Value(std::move(a));
    }
    case toml::node_type::string: return json::Value(node.as_string()->get());
    case toml::node_type::integer: return json::Value(node.as_integer()->get());
    case toml::node_type::floating_point: return json::Value(node.as_floating_point()->get());
    case toml::node_type::boolean: return json::Value(node.as_boolean()->get());
    case toml::node_type::date: return json::Value(date_text(node.as_date()->get()));
    case toml::node_type::time: return json::Value(time_text(node.as_time()->get()));
    case toml::node_type::date_time: return json::Value(date_time_text(node.as_date_time()->get()));
    case toml::node_type::none: break;
  }
  return json::Value();
}

// "TOML parse error at line {}, column {}", the offending line with a caret
// under the column, and the parser's description.
std::string toml_error_text(std::string_view text, const toml::parse_error& e) {
  std::size_t line = e.source().begin.line;
  std::size_t column = e.source().begin.column;
  std::string out = "TOML parse error at line " + std::to_string(line) + ", column " + std::to_string(column) + "\n";
  std::size_t start = 0;
  for (std::size_t l = 1; l < line && start != std::string_view::npos; ++l) {
    start = text.find('\n', start);
    if (start != std::string_view::npos) ++start;
  }
  if (start != std::string_view::npos) {
    std::string_view src = text.substr(start, text.find('\n', start) - start);
    if (src.ends_with('\r')) src.remove_suffix(1);
    std::string gutter(std::to_string(line).size(), ' ');
    out += gutter + " |\n" + std::to_string(line) + " | " + std::string(src) + "\n";
    out += gutter + " | " + std::string(column > 0 ? column - 1 : 0, ' ') + "^\n";
  }
  out += std::string(e.description());
  out += '\n';
  return out;
}

std::string config_file_path(std::string_view project_dir) {
  std::string path(project_dir);
  if (!path.empty() && !path.ends_with('/')) path.push_back('/');
  path += kConfigFileName;
  return path;
}

}  // namespace

Result<std::string, std::string> load_config_json_impl(std::string_view project_dir) {
  const std::string path = config_file_path(project_dir);
  auto text = read_text_file(path);
  if (!text.ok()) return make_err("could not load rules config from " + path + ": " + text.error());
  toml::parse_result doc = toml::parse(*text, path);
  if (!doc) return make_err("could not load rules config from " + path + ": " + toml_error_text(*text, doc.error()));
  const toml::table& top = doc.table();
  // Refused before `rules` is looked at, whatever they hold.
  for (std::string_view legacy : {"policy", "lint", "lumo"})
    if (top.contains(legacy)) return make_err(std::string("unsupported legacy rules configuration; use [rules]"));

  RulesConfig config;
  if (const toml::node* rules_node = top.get("rules")) {
    json::Value rules = toml_to_value(*rules_node);
    if (auto checked = check_rules_table_keys(rules); !checked.ok()) return make_err(std::move(checked).error());
    auto read = deserialize_rules_config_from_toml(rules);
    if (!read.ok()) return make_err("invalid rules config: " + read.error());
    config = std::move(*read);
  }
  if (auto valid = validate_rules_config(config); !valid.ok()) return make_err(std::move(valid).error());
  std::string out;
  out.reserve(128);
  serialize_rules_config(config, out);
  return out;
}

}  // namespace vantrel::rules
