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
#include <optional>

#include "native/services/rules/rules_config.h"
#include "sql/support/files.h"
#include "sql/support/stack_growth.h"
#include "sql/support/utf8.h"

namespace vantrel::rules {

namespace {

constexpr std::string_view kConfigFileName = "vantrel_project.toml";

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

json::Value toml_value_of(const toml::node& node) {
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

// The document is depth-checked before this runs; the stack still grows on
// demand, as for every recursive walk.
json::Value toml_to_value(const toml::node& node) {
  return with_stack_growth([&] { return toml_value_of(node); });
}

struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;  // in characters
};

std::string key_depth_error(const TextPosition& at) {
  return "key path deeper than " + std::to_string(kMaxConfigKeyDepth) + " keys at line " + std::to_string(at.line) +
         ", column " + std::to_string(at.column);
}

bool is_bare_key_byte(char c) {
  auto b = static_cast<unsigned char>(c);
  // Bytes past ASCII count as key bytes: a reader that takes Unicode bare
  // keys must not get a longer chain past this scan.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         b >= 0x80;
}

// A scan of the raw text for dotted key chains (`a.b.c = 1`, `[a.b.c]`,
// `{ a.b.c = 1 }`) of more segments than the depth cap. The TOML reader
// builds one nested table per segment and walks its tree recursively, so an
// overlong chain must be refused before it parses. Strings and comments are
// skipped as TOML reads them; a float or time value has at most two
// segments, so only keys reach the cap.
class KeyChainScan {
 public:
  explicit KeyChainScan(std::string_view text) : s_(text) {}

  // The first segment past the cap.
  std::optional<TextPosition> first_overlong_chain() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == '\n') {
        new_line(i_ + 1);
        ++i_;
        end_chain();
      } else if (c == '#') {
        std::size_t end = s_.find('\n', i_);
        i_ = end == std::string_view::npos ? s_.size() : end;
        end_chain();
      } else if (c == '.') {
        if (segments_ > 0 && !after_dot_) {
          after_dot_ = true;
        } else {
          end_chain();
        }
        ++i_;
      } else if (c == '"' || c == '\'') {
        std::size_t start = i_;
        // An unterminated string ends the scan; the TOML reader refuses it.
        if (!skip_string(c)) return std::nullopt;
        if (add_segment()) return position_of(start);
      } else if (is_bare_key_byte(c)) {
        std::size_t start = i_;
        while (i_ < s_.size() && is_bare_key_byte(s_[i_])) ++i_;
        if (add_segment()) return position_of(start);
      } else {
        end_chain();
        ++i_;
      }
    }
    return std::nullopt;
  }

 private:
  bool add_segment() {
    segments_ = after_dot_ ? segments_ + 1 : 1;
    after_dot_ = false;
    return segments_ > kMaxConfigKeyDepth;
  }
  void end_chain() {
    segments_ = 0;
    after_dot_ = false;
  }
  void new_line(std::size_t start) {
    ++line_;
    line_start_ = start;
  }
  TextPosition position_of(std::size_t at) const {
    std::size_t column = 1;
    for (std::size_t b = line_start_; b < at; ++b)
      if ((static_cast<unsigned char>(s_[b]) & 0xC0) != 0x80) ++column;
    return TextPosition{line_, column};
  }

  // At a quote: moves past the string. Basic strings take backslash
  // escapes; single-line strings end at the line's end at the latest; a
  // multi-line string ends at a run of three to five quotes (one or two may
  // stand just inside the closing delimiter).
  bool skip_string(char q) {
    bool multi = s_.substr(i_, 3) == std::string_view(q == '"' ? "\"\"\"" : "'''");
    i_ += multi ? 3 : 1;
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '\\' && q == '"') {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '\n') new_line(i_ + 2);
        i_ += 2;
        continue;
      }
      if (c == '\n') {
        if (!multi) return false;
        new_line(i_ + 1);
      } else if (c == q) {
        if (!multi) {
          ++i_;
          return true;
        }
        std::size_t run = 0;
        while (i_ + run < s_.size() && s_[i_ + run] == q) ++run;
        i_ += run;
        if (run >= 3) return true;
        continue;
      }
      ++i_;
    }
    return false;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  std::size_t segments_ = 0;
  bool after_dot_ = false;
};

// After parsing: the key paths as the document nests them (a header's
// segments, then the dotted keys below it), which the scan above sees only
// one chain at a time. Array positions add no key.
std::optional<TextPosition> first_too_deep_key(const toml::table& root) {
  struct Pending {
    const toml::node* node;
    std::size_t depth;
  };
  std::vector<Pending> pending{{&root, 0}};
  while (!pending.empty()) {
    Pending at = pending.back();
    pending.pop_back();
    if (const toml::table* t = at.node->as_table()) {
      for (auto&& [k, v] : *t) {
        if (at.depth + 1 > kMaxConfigKeyDepth) {
          const toml::source_position& b = k.source().begin;
          return TextPosition{b.line, b.column};
        }
        pending.push_back(Pending{&v, at.depth + 1});
      }
    } else if (const toml::array* a = at.node->as_array()) {
      for (const toml::node& e : *a) pending.push_back(Pending{&e, at.depth});
    }
  }
  return std::nullopt;
}

// At most `width` characters of `text` around character `column` (1-based),
// "..." marking a cut; `caret` receives the column within the result.
std::string cut_around(std::string_view text, std::size_t column, std::size_t width, std::size_t* caret) {
  std::vector<std::size_t> starts;  // byte offset of each character
  for (std::size_t pos = 0; pos < text.size();) {
    starts.push_back(pos);
    utf8::decode_at(text, pos);
  }
  std::size_t count = starts.size();
  if (count <= width) {
    *caret = column;
    return std::string(text);
  }
  std::size_t wanted = column > 0 ? column - 1 : 0;
  std::size_t first = wanted > width / 2 ? wanted - width / 2 : 0;
  first = std::min(first, count - width);
  std::size_t last = first + width;
  std::string out = first > 0 ? "..." : "";
  out += text.substr(starts[first], (last < count ? starts[last] : text.size()) - starts[first]);
  if (last < count) out += "...";
  *caret = column - first + (first > 0 ? 3 : 0);
  return out;
}

// "TOML parse error at line {}, column {}", the offending line with a caret
// under the column, and the parser's description; the line and the
// description are cut to the quote width.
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
    std::size_t caret = column;
    std::string quoted = cut_around(src, column, kConfigQuoteWidth, &caret);
    std::string gutter(std::to_string(line).size(), ' ');
    out += gutter + " |\n" + std::to_string(line) + " | " + quoted + "\n";
    out += gutter + " | " + std::string(caret > 0 ? caret - 1 : 0, ' ') + "^\n";
  }
  std::size_t unused = 0;
  out += cut_around(e.description(), 1, kConfigQuoteWidth, &unused);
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
  // Refused as Python's own file functions do: the system would read the
  // path only up to the NUL, a file the caller never named.
  if (project_dir.find('\0') != std::string_view::npos) return make_err(std::string(kEmbeddedNullByte));
  const std::string path = config_file_path(project_dir);
  FileReadOptions options;
  options.max_bytes = kMaxConfigFileBytes;
  options.confine_to = &project_dir;
  auto text = read_regular_file(path, options);
  if (!text.ok()) return make_err("could not load rules config from " + path + ": " + file_error_text(text.error()));
  if (!utf8::is_valid(*text))
    return make_err("could not load rules config from " + path + ": stream did not contain valid UTF-8");
  return load_config_json_from_text(*text, path);
}

Result<std::string, std::string> load_config_json_from_text(std::string_view text, std::string_view path) {
  const std::string where = "could not load rules config from " + std::string(path) + ": ";
  if (auto deep = KeyChainScan(text).first_overlong_chain()) return make_err(where + key_depth_error(*deep));
  toml::parse_result doc = toml::parse(text, path);
  if (!doc) return make_err(where + toml_error_text(text, doc.error()));
  const toml::table& top = doc.table();
  if (auto deep = first_too_deep_key(top)) return make_err(where + key_depth_error(*deep));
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
