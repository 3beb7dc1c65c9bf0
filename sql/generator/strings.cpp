// String literal escaping per target dialect.
#include "sql/generator/strings.h"

#include <cstddef>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

// How one family of targets escapes the characters that need it.
enum class Escapes : std::uint8_t {
  Standard,    // '' and nothing else
  Redshift,    // \' \\ and nothing else
  MySQL,       // \0 \t \n \r '' \\ (also doris, starrocks and drill)
  Hive,        // \0 \t \n \r \' \\ (also athena DDL)
  Snowflake,   // \x00 \b \t \n \f \r \' \\ .
  BigQuery,    // \0 \a \b \t \n \v \f \r \' \\ .
  ClickHouse,  // as BigQuery with '', other controls as \xHH
};

Escapes escapes_for(const Generator& g) {
  switch (g.dialect()) {
    case DialectType::Redshift:
      return Escapes::Redshift;
    case DialectType::MySQL:
    case DialectType::SingleStore:
    case DialectType::TiDB:
    case DialectType::Doris:
    case DialectType::StarRocks:
    case DialectType::Drill:
      return Escapes::MySQL;
    case DialectType::Hive:
    case DialectType::Spark:
    case DialectType::Databricks:
      return Escapes::Hive;
    case DialectType::Athena:
      return g.athena_ddl ? Escapes::Hive : Escapes::Standard;
    case DialectType::Snowflake:
      return Escapes::Snowflake;
    case DialectType::BigQuery:
      return Escapes::BigQuery;
    case DialectType::ClickHouse:
      return Escapes::ClickHouse;
    default:
      return Escapes::Standard;
  }
}

// The escape of one ASCII character under `e`, or null to write it as is.
const char* escape_of(Escapes e, char c) {
  if (c == '\'') {
    switch (e) {
      case Escapes::Standard:
      case Escapes::MySQL:
      case Escapes::ClickHouse:
        return "''";
      default:
        return "\\'";
    }
  }
  if (e == Escapes::Standard) return nullptr;
  // Redshift reads a backslash as an escape, so a bare one is doubled.
  if (e == Escapes::Redshift) return c == '\\' ? "\\\\" : nullptr;
  const bool full = e == Escapes::BigQuery || e == Escapes::ClickHouse;
  switch (c) {
    case '\\': return "\\\\";
    case '\0': return e == Escapes::Snowflake ? "\\x00" : "\\0";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\a': return full ? "\\a" : nullptr;
    case '\b': return (full || e == Escapes::Snowflake) ? "\\b" : nullptr;
    case '\f': return (full || e == Escapes::Snowflake) ? "\\f" : nullptr;
    case '\v': return full ? "\\v" : nullptr;
    default: return nullptr;
  }
}

const char kHex[] = "0123456789ABCDEF";

bool is_string_literal(const Expression& e) {
  const auto* lit = e.get_if<ast::Literal>();
  return lit != nullptr && lit->tag() == ast::Literal::Tag::String;
}

}  // namespace

void write_string_literal(Generator& g, std::string_view text) {
  const Escapes e = escapes_for(g);
  // Outside ClickHouse only a quote, a backslash or a C0 control can need an
  // escape: every other byte is passed over without asking.
  const bool controls_and_quotes_only = e != Escapes::ClickHouse;
  g.write('\'');
  std::size_t run = 0;  // start of the bytes not yet written
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (controls_and_quotes_only && c >= 0x20 && c != '\'' && c != '\\') {
      ++pos;
      continue;
    }
    const char* escape = c < 0x80 ? escape_of(e, static_cast<char>(c)) : nullptr;
    std::size_t width = 1;
    char hex[5] = {'\\', 'x', 0, 0, 0};
    if (escape == nullptr && e == Escapes::ClickHouse) {
      // Remaining C0 controls and U+007F..U+009F as \xHH.
      std::size_t next = pos;
      const char32_t cp = vantrel::utf8::decode_at(text, next);
      width = next - pos;
      if ((cp >= 0x01 && cp <= 0x1F) || (cp >= 0x7F && cp <= 0x9F)) {
        hex[2] = kHex[(cp >> 4) & 0xF];
        hex[3] = kHex[cp & 0xF];
        escape = hex;
      }
    }
    if (escape != nullptr) {
      g.write(text.substr(run, pos - run));
      g.write(escape);
      pos += width;
      run = pos;
    } else {
      pos += width;
    }
  }
  g.write(text.substr(run));
  g.write('\'');
}

std::string escape_string_backslash(DialectType dialect, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\'') {
      // Standard-conforming strings: a backslash does not escape a quote.
      out += dialect == DialectType::PostgreSQL ? "''" : "\\'";
    } else if (c == '\\' && dialect == DialectType::Snowflake) {
      out += "\\\\";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string> expression_static_text(const Expression& e) {
  if (const auto* lit = e.get_if<ast::Literal>()) {
    if (const auto* s = lit->get_if<ast::Literal::String>()) return s->value;
    return std::nullopt;
  }
  if (const auto* id = e.get_if<ast::Identifier>()) return id->name;
  if (e.is(ExpressionKind::Column)) {
    const auto& col = e.as<ast::Column>();
    if (col.table.has_value()) return std::nullopt;
    return col.name.name;
  }
  if (e.is(ExpressionKind::Cast)) {
    const auto& cast = e.as<ast::Cast>();
    if (cast.format.has_value() || cast.default_.has_value() || !is_string_data_type(cast.to) ||
        !is_string_literal(cast.this_))
      return std::nullopt;
    return cast.this_.as<ast::Literal>().get_if<ast::Literal::String>()->value;
  }
  if (e.is(ExpressionKind::Var)) return e.as<ast::Var>().this_;
  return std::nullopt;
}

std::optional<std::int64_t> number_literal_value(const Expression& e) {
  const auto* lit = e.get_if<ast::Literal>();
  if (lit == nullptr) return std::nullopt;
  const auto* num = lit->get_if<ast::Literal::Number>();
  if (num == nullptr) return std::nullopt;
  std::string_view t = num->value;
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  // Accumulate as a negative number so that the smallest value fits.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = INT64_MIN;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    const int d = c - '0';
    if (value < (kMin + d) / 10) return std::nullopt;
    value = value * 10 - d;
  }
  if (!negative) {
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}

}  // namespace varilex
