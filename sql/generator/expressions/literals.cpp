// Literals and leaves: literals of every kind, booleans, columns, introducers,
// parameters, placeholders, comments, byte strings, Unicode-escape strings,
// intervals and interval spans.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/functions/dates/parts.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"
#include "sql/tokens/token.h"
#include "sql/tokens/tokenizer_settings.h"

namespace varilex {

namespace {

using D = DialectType;
using L = ast::Literal;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool has_non_hex_digit(std::string_view text) {
  for (char c : text)
    if (!is_hex_digit(c)) return true;
  return false;
}

bool digit_separators_kept(const Generator& g) {
  switch (g.dialect()) {
    case D::PostgreSQL:
    case D::DuckDB:
    case D::Hive:
    case D::Spark:
    case D::ClickHouse:
    case D::Databricks:
      return true;
    default:
      return false;
  }
}

GenStatus write_number(Generator& g, std::string_view text) {
  // A MySQL word like 0xZZ is no hexadecimal number: it is a name.
  if (g.targets(D::MySQL) && text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      has_non_hex_digit(text.substr(2))) {
    write_name(g, text, true);
    return gen_ok();
  }
  std::string stripped;
  if (!digit_separators_kept(g) && text.find('_') != std::string_view::npos) {
    for (char c : text)
      if (c != '_') stripped.push_back(c);
    text = stripped;
  }
  if (text.empty()) return gen_ok();
  if (text[0] == '.') {
    g.write('0');
  } else if (text.size() >= 2 && text[0] == '-' && text[1] == '.') {
    g.write("-0");
    text.remove_prefix(1);
  }
  g.write(text);
  return gen_ok();
}

// The value of an unsigned hexadecimal text (optional "+"), when it fits.
std::optional<std::uint64_t> hex_value(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (!is_hex_digit(c)) return std::nullopt;
    const unsigned d = c <= '9' ? c - '0' : (vantrel::ascii::to_lower(c) - 'a' + 10);
    if (v > (UINT64_MAX >> 4)) return std::nullopt;
    v = (v << 4) | d;
  }
  return v;
}

void write_hex_number(Generator& g, std::string_view text) {
  const D d = g.dialect();
  if (d != D::BigQuery && d != D::TSQL && d != D::ClickHouse && d != D::Fabric) {
    if (auto v = hex_value(text)) {
      g.write(std::to_string(*v));
      return;
    }
  }
  g.write("0x");
  g.write(text);
}

// CAST(<text> AS TYPE): the text through the string writer.
void write_literal_cast(Generator& g, std::string_view text, std::string_view type) {
  g.write("CAST(");
  write_string_literal(g, text);
  g.write(" AS ");
  g.write(type);
  g.write(')');
}

// KEYWORD <text>: the typed literal form.
void write_typed_literal(Generator& g, std::string_view keyword, std::string_view text) {
  write_keyword(g, keyword);
  g.write(' ');
  write_string_literal(g, text);
}

void write_date(Generator& g, std::string_view text) {
  switch (g.dialect()) {
    case D::PostgreSQL: case D::MySQL: case D::BigQuery: case D::Snowflake: case D::DuckDB: case D::Hive:
    case D::Spark: case D::Trino: case D::Presto: case D::Redshift: case D::TSQL: case D::Databricks:
    case D::Athena: case D::SingleStore: case D::TiDB: case D::Fabric: case D::Exasol:
      return write_literal_cast(g, text, "DATE");
    case D::Oracle:
      g.write("TO_DATE(");
      write_string_literal(g, text);
      g.write(", 'YYYY-MM-DD')");
      return;
    default:
      return write_typed_literal(g, "DATE", text);
  }
}

void write_time(Generator& g, std::string_view text) {
  if (g.targets(D::TSQL)) return write_literal_cast(g, text, "TIME");
  if (g.targets(D::Fabric)) return write_literal_cast(g, text, "TIME(6)");
  write_typed_literal(g, "TIME", text);
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Whether a timestamp text names a time zone: a region, a known
// abbreviation after a blank, or a numeric offset after a blank.
bool names_time_zone(std::string_view text) {
  const std::string lower = vantrel::ascii::lower(text);
  static constexpr std::string_view kRegions[] = {"africa/", "america/", "antarctica/", "arctic/", "asia/",
                                                  "atlantic/", "australia/", "europe/", "indian/", "pacific/",
                                                  "etc/", "brazil/", "canada/", "chile/", "mexico/", "us/"};
  for (auto r : kRegions)
    if (lower.find(r) != std::string::npos) return true;
  static constexpr std::string_view kZones[] = {
      " utc", " gmt", " cet", " cest", " eet", " eest", " wet", " west", " est", " edt", " cst", " cdt", " mst", " mdt",
      " pst", " pdt", " ist", " bst", " jst", " kst", " hkt", " sgt", " aest", " aedt", " acst", " acdt", " awst"};
  for (auto z : kZones)
    if (ends_with(lower, z)) return true;
  const std::string_view t = vantrel::utf8::trim_white_space(text);
  const std::size_t blank = t.rfind(' ');
  if (blank == std::string_view::npos) return false;
  const std::string_view offset = t.substr(blank + 1);
  if (offset.size() < 2 || (offset[0] != '+' && offset[0] != '-')) return false;
  for (char c : offset.substr(1))
    if (!((c >= '0' && c <= '9') || c == ':')) return false;
  return true;
}

void write_timestamp(Generator& g, std::string_view text) {
  switch (g.dialect()) {
    case D::PostgreSQL: case D::BigQuery: case D::Snowflake: case D::DuckDB: case D::SQLite: case D::Hive:
    case D::Spark: case D::Athena: case D::Teradata: case D::Drill: case D::Dremio: case D::Exasol:
      return write_literal_cast(g, text, "TIMESTAMP");
    case D::Redshift:
      if (text == "epoch") return write_typed_literal(g, "TIMESTAMP", text);
      return write_literal_cast(g, text, "TIMESTAMP");
    case D::MySQL: case D::Doris: case D::StarRocks:
      return write_literal_cast(g, text, "DATETIME");
    case D::Trino: case D::Presto:
      return write_literal_cast(g, text, names_time_zone(text) ? "TIMESTAMP WITH TIME ZONE" : "TIMESTAMP");
    case D::TSQL:
      return write_literal_cast(g, text, "DATETIME2");
    case D::Oracle:
      g.write("TO_TIMESTAMP(");
      write_string_literal(g, text);
      g.write(", 'YYYY-MM-DD HH24:MI:SS.FF6')");
      return;
    case D::ClickHouse:
      return write_literal_cast(g, text, "Nullable(DateTime)");
    case D::Databricks:
      return write_literal_cast(g, text, "TIMESTAMP_NTZ");
    default:
      return write_typed_literal(g, "TIMESTAMP", text);
  }
}

void write_datetime(Generator& g, std::string_view text) {
  if (g.targets(D::BigQuery)) return write_literal_cast(g, text, "DATETIME");
  if (g.targets(D::DuckDB)) return write_literal_cast(g, text, "TIMESTAMP");
  write_typed_literal(g, "DATETIME", text);
}

void write_triple_quoted(Generator& g, std::string_view text, char quote) {
  const auto id = static_cast<std::uint8_t>(g.dialect());
  // Between triple quotes nothing is escaped: a text holding the quote or a
  // backslash goes through the string writer instead.
  if ((id >= 1 && id <= 15) || text.find(quote) != std::string_view::npos || text.find('\\') != std::string_view::npos) {
    write_string_literal(g, text);
    return;
  }
  for (int i = 0; i < 3; ++i) g.write(quote);
  g.write(text);
  for (int i = 0; i < 3; ++i) g.write(quote);
}

// The stored body keeps its backslash escapes and holds a bare quote for a
// doubled one; written back with the prefix the target reads escapes in.
void write_escape_string(Generator& g, std::string_view text) {
  if (text.size() >= 2 && (text[0] == 'e' || text[0] == 'E') && text[1] == ':') text.remove_prefix(2);
  const D d = g.dialect();
  const bool mysql = d == D::MySQL || d == D::TiDB;
  if (mysql) {
    g.write('\'');
  } else if (d == D::PostgreSQL || d == D::DuckDB || d == D::Materialize || d == D::RisingWave ||
             d == D::SingleStore || d == D::CockroachDB) {
    g.write("e'");
  } else {
    g.write("E'");
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      // An escape pair stays one unit; an escaped quote becomes a doubled one.
      if (text[i + 1] == '\'' && !mysql) {
        g.write("''");
      } else {
        g.write(text.substr(i, 2));
      }
      ++i;
    } else if (c == '\'') {
      g.write("''");
    } else {
      g.write(c);
    }
  }
  g.write('\'');
}

// Whether the target's reader keeps a backslash and the character after it
// together in a prefixed string (so that "\'" does not end it).
bool reads_backslash_pairs(D d) {
  for (char32_t e : dialect_settings(d).tokenizer_settings->string_escapes)
    if (e == U'\\') return true;
  return false;
}

// The quoted body of a prefixed string (B'...', x'...'): the reader kept a
// doubled quote as one bare quote and backslash pairs as written, so a bare
// quote is doubled again and, where the target reads backslash pairs, a pair
// stays one unit (a lone one at the end is doubled).
void write_prefixed_body(Generator& g, std::string_view prefix, std::string_view text) {
  g.write(prefix);
  g.write('\'');
  const bool pairs = text.find('\\') != std::string_view::npos && reads_backslash_pairs(g.dialect());
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && pairs) {
      if (i + 1 < text.size()) {
        ++i;
      } else {
        // A lone backslash at the end would escape the closing quote.
        g.write(text.substr(run));
        run = text.size();
        g.write('\\');
      }
    } else if (text[i] == '\'') {
      g.write(text.substr(run, i + 1 - run));
      g.write('\'');
      run = i + 1;
    }
  }
  g.write(text.substr(run));
  g.write('\'');
}

// b'...': the stored body keeps its backslash escapes; a bare quote and
// control characters are escaped.
void write_byte_string(Generator& g, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  g.write("b'");
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '\\' && pos + 1 < text.size()) {
      g.write(text.substr(pos, 2));
      pos += 2;
      continue;
    }
    if (c == '\\') {
      g.write("\\\\");
      ++pos;
      continue;
    }
    if (c == '\'') {
      g.write("\\'");
      ++pos;
      continue;
    }
    std::size_t next = pos;
    const char32_t cp = vantrel::utf8::decode_at(text, next);
    if (cp <= 31 || (cp >= 127 && cp <= 159)) {
      g.write("\\x");
      g.write(kHex[(cp >> 4) & 0xF]);
      g.write(kHex[cp & 0xF]);
    } else {
      g.write(text.substr(pos, next - pos));
    }
    pos = next;
  }
  g.write('\'');
}

// The targets whose readers take a character set before a string; the
// target with no dialect writes the tree as it stands.
bool reads_introducers(D d) {
  return d == D::MySQL || d == D::Doris || d == D::StarRocks || d == D::SingleStore || d == kNoDialect;
}

// Whether `text` introduced by the character set `name` (as written, with
// its underscore) holds the same characters as the plain string: the UTF-8
// sets for any text, the sets that agree with ASCII for ASCII text only
// (other bytes are read in the named set). _binary makes a byte string, and
// the UCS-2, UTF-16 and UTF-32 sets read the bytes as wider code units.
bool introduced_text_unchanged(std::string_view name, std::string_view text) {
  if (name.size() < 2 || name.front() != '_') return false;
  const std::string set = vantrel::ascii::upper(name.substr(1));
  if (set == "UTF8" || set == "UTF8MB3" || set == "UTF8MB4") return true;
  static constexpr std::string_view kAsciiSets[] = {
      "ARMSCII8", "ASCII",    "BIG5",     "CP1250",   "CP1251",   "CP1256",   "CP1257",   "CP850",    "CP852",
      "CP866",    "CP932",    "DEC8",     "EUCJPMS",  "EUCKR",    "GB18030",  "GB2312",   "GBK",      "GEOSTD8",
      "GREEK",    "HEBREW",   "HP8",      "KEYBCS2",  "KOI8R",    "KOI8U",    "LATIN1",   "LATIN2",   "LATIN5",
      "LATIN7",   "MACCE",    "MACROMAN", "SJIS",     "SWE7",     "TIS620",   "UJIS"};
  static_assert(std::ranges::is_sorted(kAsciiSets));
  if (!std::ranges::binary_search(kAsciiSets, std::string_view(set))) return false;
  // SWE7 puts Swedish letters where ASCII has these signs.
  const std::string_view swapped = set == "SWE7" ? "@[\\]^`{|}~" : "";
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80 || swapped.find(c) != std::string_view::npos) return false;
  return true;
}

// The targets whose plain string is text in the database's own code page:
// Unicode text there needs the national form, N'...'.
bool writes_national_prefix(D d) { return d == D::MySQL || d == D::TSQL || d == D::Oracle || d == kNoDialect; }

void write_national_string(Generator& g, std::string_view text) {
  if (writes_national_prefix(g.dialect())) g.write('N');
  write_string_literal(g, text);
}

bool has_non_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The plain string under any comments wrapped around it, or null.
const L::String* plain_string(const Expression& e) {
  const Expression& inner = ast::unwrap_annotated(e);
  const auto* lit = inner.is(ExpressionKind::Literal) ? inner.get_if<ast::Literal>() : nullptr;
  return lit != nullptr ? lit->get_if<L::String>() : nullptr;
}

// MySQL's adjacent strings after an introducer, _utf8mb4 'a' 'b': one text
// the set applies to, read as CONCAT of the strings. Null for any other
// operand.
const ast::Function* adjacent_strings(const Expression& operand) {
  const Expression& inner = ast::unwrap_annotated(operand);
  const auto* f = inner.is(ExpressionKind::Function) ? inner.get_if<ast::Function>() : nullptr;
  if (f == nullptr || f->quoted || f->distinct || f->args.size() < 2 || !vantrel::ascii::iequals(f->name, "CONCAT"))
    return nullptr;
  for (const Expression& arg : f->args)
    if (plain_string(arg) == nullptr) return nullptr;
  return f;
}

}  // namespace

GenStatus generate_literal(Generator& g, const ast::Literal& lit) {
  switch (lit.tag()) {
    case L::Tag::String: write_string_literal(g, lit.get_if<L::String>()->value); break;
    case L::Tag::Number: return write_number(g, lit.get_if<L::Number>()->value);
    case L::Tag::HexString: {
      const std::string& t = lit.get_if<L::HexString>()->value;
      const D d = g.dialect();
      // 0x... reads back only when the body is all hexadecimal digits.
      if ((d == D::TSQL || d == D::Fabric) && !has_non_hex_digit(t)) {
        g.write("0x");
        g.write(t);
      } else {
        write_prefixed_body(g, d == D::Spark || d == D::Databricks || d == D::Teradata ? "X" : "x", t);
      }
      break;
    }
    case L::Tag::HexNumber: write_hex_number(g, lit.get_if<L::HexNumber>()->value); break;
    case L::Tag::BitString: write_prefixed_body(g, "B", lit.get_if<L::BitString>()->value); break;
    case L::Tag::ByteString: write_byte_string(g, lit.get_if<L::ByteString>()->value); break;
    case L::Tag::NationalString: write_national_string(g, lit.get_if<L::NationalString>()->value); break;
    case L::Tag::Date: write_date(g, lit.get_if<L::Date>()->value); break;
    case L::Tag::Time: write_time(g, lit.get_if<L::Time>()->value); break;
    case L::Tag::Timestamp: write_timestamp(g, lit.get_if<L::Timestamp>()->value); break;
    case L::Tag::Datetime: write_datetime(g, lit.get_if<L::Datetime>()->value); break;
    case L::Tag::TripleQuotedString: {
      const auto& v = lit.get_if<L::TripleQuotedString>()->value;
      write_triple_quoted(g, v.first, v.second);
      break;
    }
    case L::Tag::EscapeString: write_escape_string(g, lit.get_if<L::EscapeString>()->value); break;
    case L::Tag::DollarString:
      write_string_literal(g, split_at_nul(lit.get_if<L::DollarString>()->value).body);
      break;
    case L::Tag::RawString: write_string_literal(g, lit.get_if<L::RawString>()->value); break;
  }
  return gen_ok();
}

GenStatus generate_boolean(Generator& g, const ast::BooleanLiteral& b) {
  if (g.targets(D::TSQL) || g.targets(D::Oracle)) {
    g.write(b.value ? '1' : '0');
  } else {
    write_keyword(g, b.value ? "TRUE" : "FALSE");
  }
  return gen_ok();
}

GenStatus generate_column(Generator& g, const ast::Column& col) {
  bool bare_name = false;
  if (col.table.has_value()) {
    const ast::Identifier& table = *col.table;
    if (g.targets(D::Exasol) && !table.quoted && vantrel::ascii::iequals(table.name, "local")) {
      g.write("LOCAL");
    } else {
      VANTREL_TRY(generate_identifier(g, *col.table));
    }
    g.write('.');
    // PostgreSQL reads t.true as a column; quoting it would change nothing
    // but the text.
    if (g.targets(D::PostgreSQL) && !col.name.quoted) {
      using vantrel::ascii::iequals;
      const std::string_view name = col.name.name;
      bare_name = iequals(name, "TRUE") || iequals(name, "FALSE") || iequals(name, "NULL");
    }
  }
  // The DuckDB reader keeps GROUP BY ALL of a FROM-first query as a column
  // named ALL; quoted it would group by a column instead of by all.
  if (!col.table.has_value() && !col.name.quoted && vantrel::ascii::iequals(col.name.name, "ALL")) {
    write_keyword(g, "ALL");
  } else if (bare_name) {
    g.write(col.name.name);
  } else {
    VANTREL_TRY(generate_identifier(g, col.name));
  }
  if (col.join_mark) {
    if (g.config().outer_join_marker) {
      g.write(" (+)");
    } else {
      // Without the mark the outer join becomes an inner one.
      VANTREL_TRY(report_unsupported(g, "the (+) outer join mark is not written for this target"));
    }
  }
  write_trailing_comments(g, col.trailing_comments);
  return gen_ok();
}

namespace {

// The operand of a dropped introducer: its strings, national where the text
// is not all ASCII and the target's plain string is not Unicode text; the
// set's own comments right after the strings, before those that followed
// them, as they were read.
GenStatus write_without_introducer(Generator& g, const Expression& operand,
                                   const std::vector<std::string>& set_comments, bool national) {
  if (operand.is(ExpressionKind::Annotated)) {
    const auto& a = operand.as<ast::Annotated>();
    VANTREL_TRY(write_without_introducer(g, a.this_, set_comments, national));
    write_trailing_comments(g, a.trailing_comments);
    return gen_ok();
  }
  if (const L::String* text = plain_string(operand)) {
    if (national && has_non_ascii(text->value)) {
      write_national_string(g, text->value);
    } else {
      VANTREL_TRY(generate_subexpression(g, operand));
    }
    write_trailing_comments(g, set_comments);
    return gen_ok();
  }
  // Adjacent strings: the concatenation as the target writes it, each
  // string that is not all ASCII in the national form where asked. The
  // set's comments stood before the first string's own: they go first
  // among that string's, inside the call.
  Expression call = operand;
  auto& args = call.as<ast::Function>().args;
  for (std::size_t k = 0; k < args.size(); ++k) {
    Expression* leaf = &args[k];
    ast::Annotated* innermost = nullptr;
    while (leaf->is(ExpressionKind::Annotated)) {
      innermost = &leaf->as<ast::Annotated>();
      leaf = &innermost->this_;
    }
    const std::string value = leaf->as<ast::Literal>().get_if<L::String>()->value;
    if (national && has_non_ascii(value))
      *leaf = Expression::make(ExpressionKind::Literal, L(L::NationalString{value}));
    if (k > 0 || set_comments.empty()) continue;
    if (innermost != nullptr) {
      std::vector<std::string> merged = set_comments;
      merged.insert(merged.end(), innermost->trailing_comments.begin(), innermost->trailing_comments.end());
      innermost->trailing_comments = std::move(merged);
    } else {
      args[0] = Expression::make(ExpressionKind::Annotated, ast::Annotated{std::move(args[0]), set_comments, {}});
    }
  }
  return generate_subexpression(g, call);
}

// Adjacent strings after a set that stays, side by side as MySQL reads them
// there: CONCAT would be a call, which no set may introduce.
GenStatus write_adjacent_strings(Generator& g, const Expression& operand) {
  if (operand.is(ExpressionKind::Annotated)) {
    const auto& a = operand.as<ast::Annotated>();
    VANTREL_TRY(write_adjacent_strings(g, a.this_));
    write_trailing_comments(g, a.trailing_comments);
    return gen_ok();
  }
  const auto& call = operand.as<ast::Function>();
  for (std::size_t k = 0; k < call.args.size(); ++k) {
    if (k > 0) g.write(' ');
    VANTREL_TRY(generate_subexpression(g, call.args[k]));
  }
  write_trailing_comments(g, call.trailing_comments);
  return gen_ok();
}

// COLLATE after the strings is read inside the set, _utf8mb4 ('a' COLLATE
// x), yet the set applies to the strings alone: the same expression with the
// set moved onto them, (_utf8mb4 'a') COLLATE x, so that they are judged
// (adjacent, or dropped with the set) as they would be without it.
// Comment wrappers around the collation stay where they are.
Expression set_under_collation(const Expression& set, const Expression& e) {
  if (e.is(ExpressionKind::Annotated)) {
    ast::Annotated a = e.as<ast::Annotated>();
    a.this_ = set_under_collation(set, a.this_);
    return Expression::make(ExpressionKind::Annotated, std::move(a));
  }
  ast::CollationExpr c = e.as<ast::CollationExpr>();
  c.this_ = Expression::make(ExpressionKind::Introducer, ast::Introducer{set, std::move(c.this_)});
  return Expression::make(ExpressionKind::Collation, std::move(c));
}

}  // namespace

GenStatus generate_introducer(Generator& g, const ast::Introducer& i) {
  if (ast::unwrap_annotated(i.expression).is(ExpressionKind::Collation))
    return generate_subexpression(g, set_under_collation(i.this_, i.expression));
  const ast::Function* adjacent = adjacent_strings(i.expression);
  if (!reads_introducers(g.dialect())) {
    const L::String* single = plain_string(i.expression);
    std::string text = single != nullptr ? single->value : std::string();
    if (adjacent != nullptr)
      for (const Expression& arg : adjacent->args) text += plain_string(arg)->value;
    const auto* name = i.this_.get_if<ast::Column>();
    if ((single != nullptr || adjacent != nullptr) && name != nullptr && i.this_.is(ExpressionKind::Column) &&
        !name->table.has_value() &&
        introduced_text_unchanged(name->name.name, text)) {
      // The strings alone are the same text in the target's own encoding;
      // in its code page only if they are all ASCII.
      const bool national = writes_national_prefix(g.dialect()) && has_non_ascii(text);
      return write_without_introducer(g, i.expression, name->trailing_comments, national);
    }
    VANTREL_TRY(report_unsupported(g, "this character set introducer is not supported by this dialect"));
  }
  VANTREL_TRY(generate_subexpression(g, i.this_));
  g.write(' ');
  if (adjacent == nullptr) return generate_subexpression(g, i.expression);
  return write_adjacent_strings(g, i.expression);
}

GenStatus generate_parameter(Generator& g, const ast::Parameter& p) {
  using S = ast::ParameterMarkerStyle;
  const auto name = [&] {
    if (p.name.has_value()) g.write(*p.name);
  };
  switch (p.style) {
    case S::Question: g.write('?'); break;
    case S::Dollar:
      if (p.index.has_value()) {
        g.write(tsql_family(g) ? "@P" : "$");
        g.write(std::to_string(*p.index));
      } else {
        g.write('$');
        name();
      }
      break;
    case S::DollarBrace:
    case S::Brace:
      g.write(p.style == S::DollarBrace ? "${" : "{");
      name();
      if (p.expression.has_value()) {
        g.write(p.style == S::DollarBrace ? ":" : ": ");
        g.write(*p.expression);
      }
      g.write('}');
      break;
    case S::Colon:
      g.write(':');
      if (p.index.has_value()) {
        g.write(std::to_string(*p.index));
      } else if (p.name.has_value() && p.quoted) {
        write_name(g, *p.name, true);
      } else {
        name();
      }
      break;
    case S::At:
      g.write('@');
      // A quoted name is stored text: escaped for its quotes.
      if (p.name.has_value() && p.string_quoted) {
        write_string_literal(g, *p.name);
      } else if (p.name.has_value() && p.quoted) {
        write_quoted_identifier(g, *p.name, U'"', U'"');
      } else {
        name();
      }
      break;
    case S::DoubleAt: g.write("@@"); name(); break;
    case S::DoubleDollar: g.write("$$"); name(); break;
    case S::Percent:
      if (p.name.has_value()) {
        g.write("%(");
        g.write(*p.name);
        g.write(")s");
      } else {
        g.write("%s");
      }
      break;
  }
  return gen_ok();
}

GenStatus generate_placeholder(Generator& g, const ast::Placeholder& p) {
  g.write('?');
  if (p.index.has_value()) g.write(std::to_string(*p.index));
  return gen_ok();
}

GenStatus generate_sql_comment(Generator& g, const ast::SqlComment& c) {
  const bool multi_line = c.text.find_first_of("\r\n") != std::string::npos;
  if (!c.is_block && !multi_line) {
    // A line comment ends at the line end: what follows must not join it.
    g.write("--");
    g.write(c.text);
    g.write('\n');
    return gen_ok();
  }
  // "*/" and "/*" inside would end the comment early or open another.
  g.write("/*");
  const std::string_view t = c.text;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i + 1 < t.size() && ((t[i] == '*' && t[i + 1] == '/') || (t[i] == '/' && t[i + 1] == '*'))) {
      g.write(t[i]);
      g.write(' ');
      continue;
    }
    g.write(t[i]);
  }
  g.write("*/");
  return gen_ok();
}

GenStatus generate_byte_string(Generator& g, const ast::ByteString& b) { return generate_subexpression(g, b.this_); }

}  // namespace varilex

// ----------------------------------------------------------------------------
// Intervals.

namespace varilex {

namespace {

constexpr const char* kUnitNames[] = {"YEAR",   "QUARTER", "MONTH",       "WEEK",        "DAY",       "HOUR",
                                      "MINUTE", "SECOND",  "MILLISECOND", "MICROSECOND", "NANOSECOND"};

bool is_arithmetic(const Expression& e) {
  switch (e.kind()) {
    case ExpressionKind::Add:
    case ExpressionKind::Sub:
    case ExpressionKind::Mul:
    case ExpressionKind::Div:
    case ExpressionKind::Mod:
    case ExpressionKind::BitwiseAnd:
    case ExpressionKind::BitwiseOr:
    case ExpressionKind::BitwiseXor:
      return true;
    default:
      return false;
  }
}

}  // namespace

GenStatus generate_interval(Generator& g, const ast::Interval& iv) {
  using S = ast::IntervalUnitSpec;
  const auto* simple = iv.unit.has_value() ? iv.unit->get_if<S::Simple>() : nullptr;
  const auto* lit = iv.this_.has_value() ? iv.this_->get_if<ast::Literal>() : nullptr;
  const auto* text = lit != nullptr ? lit->get_if<ast::Literal::String>() : nullptr;
  if (g.config().interval_unit_in_string && simple != nullptr && text != nullptr) {
    // One string holds value and unit: it goes through the string writer.
    std::string body = text->value;
    body += ' ';
    body += kUnitNames[static_cast<std::size_t>(simple->unit)];
    if (simple->use_plural && g.config().plural_interval_units) body += 'S';
    write_keyword(g, "INTERVAL");
    g.write(' ');
    write_string_literal(g, body);
    return gen_ok();
  }
  const bool oracle_span = g.targets(DialectType::Oracle) && iv.unit.has_value() &&
                           iv.unit->tag() == S::Tag::ExprSpan && !(iv.this_.has_value() && lit != nullptr);
  if (!oracle_span) {
    write_keyword(g, "INTERVAL");
    if (iv.this_.has_value()) g.write(' ');
  }
  if (iv.this_.has_value()) {
    const bool parens = iv.unit.has_value() && is_arithmetic(*iv.this_);
    if (parens) g.write('(');
    VANTREL_TRY(generate_subexpression(g, *iv.this_));
    if (parens) g.write(')');
  }
  if (iv.unit.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_interval_unit_spec(g, *iv.unit));
  }
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Interval spans such as DAY TO SECOND.

namespace varilex {

namespace {

std::string_view unit_name(ast::IntervalUnit unit) {
  static constexpr std::string_view kNames[] = {"YEAR",   "QUARTER", "MONTH",       "WEEK",        "DAY",       "HOUR",
                                                "MINUTE", "SECOND",  "MILLISECOND", "MICROSECOND", "NANOSECOND"};
  return kNames[static_cast<int>(unit)];
}

}  // namespace

// The units stay upper case whatever the keyword case; only TO follows it.
GenStatus generate_interval_span(Generator& g, const ast::IntervalSpan& span) {
  g.write(unit_name(span.this_));
  write_keyword(g, " TO ");
  g.write(unit_name(span.expression));
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Unicode-escape strings: U&'...' with an optional UESCAPE.

namespace varilex {

GenStatus generate_unicode_string(Generator& g, const ast::UnicodeString& s) {
  g.write("U&");
  VANTREL_TRY(generate_subexpression(g, s.this_));
  if (!s.escape.has_value()) return gen_ok();
  write_keyword(g, " UESCAPE ");
  return generate_subexpression(g, *s.escape);
}

}  // namespace varilex
