// JSON paths and extraction: the whole path as one string and its steps on
// their own, extraction by path (the JSON_EXTRACT family, the colon form,
// JSON_QUERY, JSON_VALUE with its ON EMPTY / ON ERROR clauses), FORMAT JSON,
// PARSE_JSON, JSON casts and the small JSON scalar functions.
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"
#include "sql/tokens/unicode.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;
using expr_detail::generate_call;
using expr_detail::opt;

bool arrow_target(const Generator& g) {
  switch (g.dialect()) {
    case D::PostgreSQL:
    case D::MySQL:
    case D::DuckDB:
    case D::SQLite:
    case D::StarRocks:
    case D::CockroachDB:
    case D::Materialize:
    case D::RisingWave:
      return true;
    default:
      return false;
  }
}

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
  Generator own = scratch_generator(g, g.shared_config());
  VANTREL_TRY(generate_subexpression(own, piece));
  text += own.output;
  return gen_ok();
}

// --- the colon form of a variant extraction --------------------------------

bool targets_json_object_getter(const Generator& g) {
  return g.targets(D::Spark) || g.targets(D::Hive);
}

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
  if (targets_json_object_getter(g)) {
    // Spark and Hive have no GET_PATH: their GET_JSON_OBJECT takes the path
    // as a JSON path from "$" (names and indexes only; quoted keys differ).
    const std::string* literal = expr_detail::string_literal_text(e.expression);
    const std::string path = literal == nullptr ? std::string() : colon_json_path(*literal);
    if (literal != nullptr && is_valid_colon_path(path) && path.find_first_of("\"'") == std::string::npos) {
      CallWriter call(g, "GET_JSON_OBJECT");
      VANTREL_TRY(call.arg(e.this_));
      call.string_arg(path.front() == '[' ? "$" + path : "$." + path);
      return call.close();
    }
    VANTREL_TRY(report_unsupported(g, "GET_PATH is not supported by this dialect"));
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

// ----------------------------------------------------------------------------
// The JSON type phrase, FORMAT JSON, PARSE_JSON, JSON casts and the key, type,
// value and exists functions.

namespace varilex {

GenStatus generate_json(Generator& g, const ast::JSON& j) {
  write_keyword(g, "JSON");
  if (j.this_.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *j.this_));
  }
  if (j.with_.has_value() && j.with_->is(ExpressionKind::Boolean))
    write_keyword(g, j.with_->as<ast::BooleanLiteral>().value ? " WITH" : " WITHOUT");
  if (j.unique) write_keyword(g, " UNIQUE KEYS");
  return gen_ok();
}

GenStatus generate_json_format(Generator& g, const ast::JSONFormat& f) {
  if (f.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *f.this_));
    g.write(' ');
  }
  write_keyword(g, "FORMAT JSON");
  return gen_ok();
}

GenStatus generate_parse_json_function(Generator& g, const ast::ParseJSON& p) {
  CallWriter call(g, "PARSE_JSON");
  VANTREL_TRY(call.arg(p.this_));
  VANTREL_TRY(call.arg(p.expression));
  return call.close();
}

GenStatus generate_json_cast(Generator& g, const ast::JSONCast& c) {
  VANTREL_TRY(generate_subexpression(g, c.this_));
  g.write(".:");
  using T = ast::DataType::Tag;
  const bool compound = c.to.tag() == T::Array || c.to.tag() == T::Struct || c.to.tag() == T::Map;
  // A compound type stays one token after the operator.
  if (compound) g.write('"');
  VANTREL_TRY(generate_data_type(g, c.to));
  if (compound) g.write('"');
  return gen_ok();
}

GenStatus generate_json_keys(Generator& g, const ast::JSONKeys& k) {
  CallWriter call(g, "JSON_KEYS");
  VANTREL_TRY(call.arg(k.this_));
  VANTREL_TRY(call.arg(k.expression));
  VANTREL_TRY(call.args(k.expressions));
  return call.close();
}

GenStatus generate_json_type(Generator& g, const ast::JSONType& t) {
  return generate_single_argument_call(g, "JSON_TYPE", t.this_);
}

GenStatus generate_json_value(Generator& g, const ast::JSONValue& v) {
  CallWriter call(g, "JSON_VALUE");
  VANTREL_TRY(call.arg(v.this_));
  VANTREL_TRY(call.arg(v.path));
  if (v.returning.has_value()) {
    write_keyword(g, " RETURNING ");
    VANTREL_TRY(generate_subexpression(g, *v.returning));
  }
  if (v.on_condition.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *v.on_condition));
  }
  return call.close();
}

GenStatus generate_json_exists(Generator& g, const ast::JSONExists& e) {
  CallWriter call(g, "JSON_EXISTS");
  VANTREL_TRY(call.arg(e.this_));
  VANTREL_TRY(call.arg(e.path));
  if (e.passing.has_value()) {
    write_keyword(g, " PASSING ");
    VANTREL_TRY(generate_subexpression(g, *e.passing));
  }
  if (e.on_condition.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *e.on_condition));
  }
  return call.close();
}

GenStatus generate_inner_expression(Generator& g, const ast::JSONPathSelector& s) {
  return generate_subexpression(g, s.this_);
}

GenStatus generate_on_condition(Generator& g, const ast::OnCondition& c) {
  const std::pair<const std::optional<Expression>*, std::string_view> parts[] = {
      {&c.empty, " ON EMPTY"}, {&c.error, " ON ERROR"}, {&c.null, " ON NULL"}};
  bool first = true;
  for (const auto& [value, words] : parts) {
    if (!value->has_value()) continue;
    if (!first) g.write(' ');
    first = false;
    VANTREL_TRY(generate_subexpression(g, **value));
    write_keyword(g, words);
  }
  return gen_ok();
}

namespace {

// MySQL reads "->" and "->>" only between a column name and a string:
// any other operand takes the function form. A name in parentheses is
// written bare.
bool mysql_arrow_fits(const Generator& g, const ast::JsonExtractFunc& f) {
  if (!g.targets(D::MySQL)) return true;
  if (expr_detail::string_literal_text(ast::unwrap_annotated(f.path)) == nullptr) return false;
  return is_plain_arrow_column(ast::unwrap_annotated(f.this_)) || parenthesised_arrow_name(f.this_) != nullptr;
}

GenStatus generate_json_extract_function(Generator& g, std::string_view name, const ast::JsonExtractFunc& f) {
  const bool pg = g.targets(D::PostgreSQL);
  const bool redshift = g.targets(D::Redshift);
  if (f.arrow_syntax && !mysql_arrow_fits(g, f)) {
    // The path is kept as written, as the arrow form keeps it.
    const bool unquote = name == "JSON_EXTRACT_SCALAR";
    if (unquote) {
      write_keyword(g, "JSON_UNQUOTE");
      g.write('(');
    }
    VANTREL_TRY(generate_call(g, "JSON_EXTRACT", {&f.this_, &f.path}));
    if (unquote) g.write(')');
    return gen_ok();
  }
  if (f.arrow_syntax && arrow_target(g)) {
    const bool double_arrow = name == "JSON_EXTRACT_SCALAR";
    // SQLite's ->> gives the value's SQL type (3 an integer) where the
    // others' gives text: read elsewhere, the text is asked for.
    const D source = g.config().source_dialect;
    const bool as_text = double_arrow && g.targets(D::SQLite) && source != kNoDialect && source != D::SQLite;
    if (as_text) {
      write_keyword(g, "CAST");
      g.write('(');
    }
    VANTREL_TRY(write_json_arrow_operand(g, f.this_, false));
    g.write(double_arrow ? " ->> " : " -> ");
    VANTREL_TRY(write_json_arrow_operand(g, f.path, true));
    if (as_text) write_keyword(g, " AS TEXT)");
    return gen_ok();
  }
  // Materialize and RisingWave read PostgreSQL's path operators too.
  const bool pg_wire = g.targets(D::Materialize) || g.targets(D::RisingWave);
  if (f.hash_arrow_syntax && (pg || redshift || pg_wire)) {
    VANTREL_TRY(write_json_arrow_operand(g, f.this_, false));
    g.write(" #>> ");
    return write_json_arrow_operand(g, f.path, true);
  }
  if (pg && name == "JSON_EXTRACT") {
    name = "JSON_EXTRACT_PATH";
  } else if ((pg && name == "JSON_EXTRACT_SCALAR") || (redshift && (name == "JSON_EXTRACT" || name == "JSON_EXTRACT_SCALAR"))) {
    name = "JSON_EXTRACT_PATH_TEXT";
  }
  write_keyword(g, name);
  g.write('(');
  const Expression* document = &f.this_;
  if (redshift && f.this_.is(K::Cast)) {
    const auto& cast = f.this_.as<ast::Cast>();
    if (cast.to.tag() == ast::DataType::Tag::Json) document = &cast.this_;
  }
  VANTREL_TRY(generate_subexpression(g, *document));
  const std::string* path_text = expr_detail::string_literal_text(f.path);
  if ((pg || redshift) && name.starts_with("JSON_EXTRACT_PATH") && path_text != nullptr) {
    // One argument per key, each a string literal of its own.
    for (const std::string& key : split_json_path(*path_text)) {
      g.write(", ");
      write_string_literal(g, key);
    }
  } else {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, f.path));
  }
  const auto clause = [&g](const std::optional<std::string>& words) {
    if (!words.has_value()) return;
    g.write(' ');
    expr_detail::write_stored_word(g, *words);
  };
  clause(f.wrapper_option);
  clause(f.quotes_option);
  if (f.on_scalar_string) write_keyword(g, " ON SCALAR STRING");
  clause(f.on_error);
  if (f.returning.has_value()) {
    write_keyword(g, " RETURNING ");
    VANTREL_TRY(generate_data_type(g, *f.returning));
  }
  g.write(')');
  return gen_ok();
}

}  // namespace

bool written_as_json_arrow(const Generator& g, const Expression& e) {
  const bool pg_family = g.targets(D::PostgreSQL) || g.targets(D::Redshift);
  if (e.is(K::JsonExtractPath)) return pg_family;
  if (!e.is(K::JsonExtract) && !e.is(K::JsonExtractScalar)) return false;
  const auto& f = e.as<ast::JsonExtractFunc>();
  const bool hash_arrow_target = pg_family || g.targets(D::Materialize) || g.targets(D::RisingWave);
  return (f.arrow_syntax && arrow_target(g) && mysql_arrow_fits(g, f)) ||
         (e.is(K::JsonExtractScalar) && f.hash_arrow_syntax && hash_arrow_target);
}

GenStatus generate_json_extract_call(Generator& g, const ast::JsonExtractFunc& f) {
  // SQLite's JSON_EXTRACT gives the member's SQL value ('x' for "x"); the
  // others' (DuckDB, MySQL, BigQuery) give its JSON text ('"x"'). Read in
  // one and written for the other, the target's matching form is written:
  // its text extraction, or SQLite's ->, which gives the JSON text.
  const D source = g.config().source_dialect;
  const bool plain = !f.arrow_syntax && !f.hash_arrow_syntax && !f.returning.has_value();
  if (plain && source == D::SQLite && !g.targets(D::SQLite)) {
    if (g.targets(D::PostgreSQL) || g.targets(D::Redshift) || g.targets(D::BigQuery) || g.targets(D::Trino) ||
        g.targets(D::Presto) || g.targets(D::Athena))
      return generate_json_extract_function(g, "JSON_EXTRACT_SCALAR", f);
    if (g.targets(D::DuckDB)) return generate_call(g, "JSON_EXTRACT_STRING", {&f.this_, &f.path});
    if (g.targets(D::MySQL)) {
      write_keyword(g, "JSON_UNQUOTE");
      g.write('(');
      VANTREL_TRY(generate_call(g, "JSON_EXTRACT", {&f.this_, &f.path}));
      g.write(')');
      return gen_ok();
    }
    VANTREL_TRY(report_unsupported(g, "JSON_EXTRACT of a member's SQL value is not supported by this dialect"));
  }
  if (plain && source != kNoDialect && source != D::SQLite && g.targets(D::SQLite)) {
    VANTREL_TRY(write_json_arrow_operand(g, f.this_, false));
    g.write(" -> ");
    return write_json_arrow_operand(g, f.path, true);
  }
  return generate_json_extract_function(g, "JSON_EXTRACT", f);
}

GenStatus generate_json_extract_scalar_call(Generator& g, const ast::JsonExtractFunc& f) {
  return generate_json_extract_function(g, "JSON_EXTRACT_SCALAR", f);
}

GenStatus generate_json_query(Generator& g, const ast::JsonExtractFunc& f) {
  return generate_json_extract_function(g, "JSON_QUERY", f);
}

GenStatus generate_json_value(Generator& g, const ast::JsonExtractFunc& f) {
  return generate_json_extract_function(g, "JSON_VALUE", f);
}

}  // namespace varilex
