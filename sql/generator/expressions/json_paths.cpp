// JSON paths (the whole path as one string, and its steps on their own),
// JSON extraction by path with the colon form, and the small JSON scalar
// functions of this family.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/support/utf8.h"
#include "sql/tokens/unicode.h"

namespace varilex {

namespace {

using K = ExpressionKind;
using expr_detail::generate_call;
using expr_detail::opt;

// A key that stands bare in a path: letters, digits (Unicode) and "_".
bool is_bare_path_key(std::string_view key) {
  std::size_t i = 0;
  while (i < key.size()) {
    const char32_t c = vantrel::utf8::decode_at(key, i);
    const bool ascii_word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ascii_word && (c < 0x80 || !unicode::is_alphanumeric_above_ascii(c))) return false;
  }
  return true;
}

// A key in double quotes with the path language's own escapes, so that a
// quote or a backslash in the key cannot end it early.
void append_quoted_path_key(std::string& out, std::string_view key) {
  out.push_back('"');
  for (char c : key) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// One piece of a path into `text`; pieces that are not plain keys or
// indexes are written by their own writer into a generator of their own.
GenStatus append_path_piece(Generator& g, const Expression& piece, std::string& text) {
  if (piece.is(K::JSONPathRoot)) {
    text.push_back('$');
    return gen_ok();
  }
  if (piece.is(K::JSONPathKey)) {
    const Expression& key = piece.as<ast::JSONPathKey>().this_;
    if (const std::string* s = expr_detail::string_literal_text(key)) {
      text.push_back('.');
      if (is_bare_path_key(*s)) {
        text += *s;
      } else {
        append_quoted_path_key(text, *s);
      }
      return gen_ok();
    }
    if (key.is(K::Star)) {
      text += ".*";
      return gen_ok();
    }
    return report_unsupported(g, "a JSON path key that is not a constant text cannot be written in a path");
  }
  if (piece.is(K::JSONPathSubscript)) {
    const Expression& index = piece.as<ast::JSONPathSubscript>().this_;
    if (const std::string* n = expr_detail::number_literal_text(index)) {
      text.push_back('[');
      text += *n;
      text.push_back(']');
      return gen_ok();
    }
    if (index.is(K::Star)) {
      text += "[*]";
      return gen_ok();
    }
    return report_unsupported(g, "a JSON path index that is not a constant number cannot be written in a path");
  }
  Generator own = generator_with_config(g.shared_config());
  VANTREL_TRY(generate_subexpression(own, piece));
  text += own.output;
  return gen_ok();
}

// --- the colon form of a variant extraction --------------------------------

bool is_name_char(char c, bool first) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (!first && c >= '0' && c <= '9');
}

// One bracket step at `i`: [digits], [*], ['text'] or ["text"] where the text
// holds neither its quote nor a backslash. Advances `i` past it.
bool read_bracket_step(std::string_view p, std::size_t& i) {
  if (i >= p.size() || p[i] != '[') return false;
  std::size_t j = i + 1;
  if (j < p.size() && (p[j] == '\'' || p[j] == '"')) {
    const char q = p[j++];
    while (j < p.size() && p[j] != q && p[j] != '\\') ++j;
    if (j + 1 >= p.size() || p[j] != q || p[j + 1] != ']') return false;
    i = j + 2;
    return true;
  }
  if (j < p.size() && p[j] == '*') {
    ++j;
  } else {
    const std::size_t digits = j;
    while (j < p.size() && p[j] >= '0' && p[j] <= '9') ++j;
    if (j == digits) return false;
  }
  if (j >= p.size() || p[j] != ']') return false;
  i = j + 1;
  return true;
}

bool read_name_step(std::string_view p, std::size_t& i) {
  if (i >= p.size() || !is_name_char(p[i], true)) return false;
  while (i < p.size() && is_name_char(p[i], false)) ++i;
  return true;
}

// The grammar a colon path may take when it is written outside quotes:
// names and bracket steps, names after a dot.
bool is_valid_colon_path(std::string_view p) {
  std::size_t i = 0;
  if (!read_name_step(p, i) && !read_bracket_step(p, i)) return false;
  while (i < p.size()) {
    if (p[i] == '.') {
      ++i;
      if (!read_name_step(p, i) && !read_bracket_step(p, i)) return false;
    } else if (!read_bracket_step(p, i)) {
      return false;
    }
  }
  return true;
}

void append_bracketed_key(std::string& out, std::string_view key) {
  out += "[\"";
  out += key;
  out += "\"]";
}

// The Databricks colon form of a dotted path text: keys that are not plain
// names go in brackets and double quotes.
std::string colon_json_path(std::string_view text) {
  if (text.size() >= 2 && text[0] == '[' && (text[1] == '"' || text[1] == '\'')) return std::string(text);
  std::string out;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const std::size_t dot = text.find('.', start);
    const std::string_view segment = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    if (!first) out.push_back('.');
    const std::size_t bracket = segment.find('[');
    const std::string_view key = segment.substr(0, bracket);
    if (bracket == 0 || is_plain_identifier(key)) {
      out += segment;
    } else {
      append_bracketed_key(out, key);
      if (bracket != std::string_view::npos) out += segment.substr(bracket);
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

}  // namespace

// --- whole paths and their steps --------------------------------------------

GenStatus generate_json_path(Generator& g, const ast::JSONPath& path) {
  std::string text;
  for (const Expression& piece : path.expressions) VANTREL_TRY(append_path_piece(g, piece, text));
  // The path is one SQL string: quoted and escaped as the target reads it.
  write_string_literal(g, text);
  return gen_ok();
}

GenStatus generate_json_path_key(Generator& g, const ast::JSONPathKey& key) {
  g.write('.');
  return generate_subexpression(g, key.this_);
}

GenStatus generate_json_path_slice(Generator& g, const ast::JSONPathSlice& slice) {
  g.write('[');
  if (slice.start.has_value()) VANTREL_TRY(generate_subexpression(g, *slice.start));
  g.write(':');
  if (slice.end.has_value()) VANTREL_TRY(generate_subexpression(g, *slice.end));
  if (slice.step.has_value()) {
    g.write(':');
    VANTREL_TRY(generate_subexpression(g, *slice.step));
  }
  g.write(']');
  return gen_ok();
}

GenStatus generate_json_path_union(Generator& g, const ast::JSONPathUnion& u) {
  g.write('[');
  VANTREL_TRY(generate_list(g, u.expressions));
  g.write(']');
  return gen_ok();
}

GenStatus generate_json_path_filter(Generator& g, const ast::JSONPathFilter& f) {
  return expr_detail::generate_enclosed(g, "?(", f.this_, ")");
}

GenStatus generate_json_path_script(Generator& g, const ast::JSONPathScript& s) {
  return expr_detail::generate_enclosed(g, "(", s.this_, ")");
}

GenStatus generate_json_path_recursive(Generator& g, const ast::JSONPathRecursive& r) {
  g.write("..");
  if (r.this_.has_value()) return generate_subexpression(g, *r.this_);
  return gen_ok();
}

GenStatus generate_json_path_subscript(Generator& g, const ast::JSONPathSubscript& s) {
  return expr_detail::generate_enclosed(g, "[", s.this_, "]");
}

// --- extraction ---------------------------------------------------------------

GenStatus generate_json_extract(Generator& g, const ast::JSONExtract& e) {
  if (!e.variant_extract.has_value()) {
    return expr_detail::generate_call_with_list(g, "JSON_EXTRACT", {&e.this_, &e.expression}, e.expressions);
  }
  VANTREL_TRY(expr_detail::report_dropped(g, "a further path of a variant extraction", !e.expressions.empty()));
  const bool colon =
      g.targets(DialectType::Databricks) || (g.targets(DialectType::Snowflake) && g.snowflake_colon_paths);
  if (colon) {
    const std::string* literal = expr_detail::string_literal_text(e.expression);
    if (literal == nullptr) {
      VANTREL_TRY(generate_subexpression(g, e.this_));
      g.write(':');
      return generate_subexpression(g, e.expression);
    }
    // The colon path stands outside quotes: only a path of names, indexes
    // and quoted keys may be written so; any other keeps its string form.
    const std::string path = colon_json_path(*literal);
    if (is_valid_colon_path(path)) {
      VANTREL_TRY(generate_subexpression(g, e.this_));
      g.write(':');
      g.write(path);
      return gen_ok();
    }
    VANTREL_TRY(report_unsupported(g, "a JSON path that is not a plain key path is written as a GET_PATH call"));
  }
  return generate_call(g, "GET_PATH", {&e.this_, &e.expression});
}

GenStatus generate_json_extract_scalar(Generator& g, const ast::JSONExtractScalar& e) {
  return generate_call(g, "JSON_EXTRACT_SCALAR", {&e.this_, &e.expression});
}

GenStatus generate_jsonb_extract_scalar(Generator& g, const ast::JSONBExtractScalar& e) {
  return generate_call(g, "JSONB_EXTRACT_SCALAR", {&e.this_, &e.expression});
}

GenStatus generate_json_extract_array(Generator& g, const ast::JSONExtractArray& e) {
  return generate_call(g, "JSON_EXTRACT_ARRAY", {&e.this_, opt(e.expression)});
}

GenStatus generate_json_extract_quote(Generator& g, const ast::JSONExtractQuote& q) {
  if (q.option.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *q.option));
    g.write(' ');
  }
  write_keyword(g, "QUOTES");
  if (q.scalar.has_value()) write_keyword(g, " SCALAR_ONLY");
  return gen_ok();
}

// --- scalar functions -----------------------------------------------------------

GenStatus generate_json_value_array(Generator& g, const ast::JSONValueArray& f) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the path of JSON_VALUE_ARRAY", f.expression.has_value()));
  return generate_call(g, "JSON_VALUE_ARRAY", {&f.this_});
}

GenStatus generate_json_keys_at_depth(Generator& g, const ast::JSONKeysAtDepth& f) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the mode of JSON_KEYS", f.mode.has_value()));
  return generate_call(g, "JSON_KEYS", {&f.this_, opt(f.expression)});
}

GenStatus generate_json_array_contains(Generator& g, const ast::JSONArrayContains& f) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the JSON type of JSON_ARRAY_CONTAINS", f.json_type.has_value()));
  return generate_call(g, "JSON_ARRAY_CONTAINS", {&f.this_, &f.expression});
}

GenStatus generate_jsonb_exists(Generator& g, const ast::JSONBExists& f) {
  return generate_call(g, "JSONB_EXISTS", {&f.this_, opt(f.path)});
}

}  // namespace varilex
