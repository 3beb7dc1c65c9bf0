// Parsing a date string for T-SQL and Fabric through CONVERT styles, with
// the DATE range check of constant literals.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

using K = ExpressionKind;

// Pairs a strftime-like format with the number CONVERT takes as its third argument.
struct Style {
  std::string_view format;
  int style;
};

// Formats are compared as whole strings, so each accepted spelling needs a row of its own: style
// 126 has two, with and without the fraction. Many two-digit-year rows have a four-digit
// counterpart 100 higher, such as 1 and 101.
constexpr Style kStyles[] = {
    {"%m/%d/%y", 1},
    {"%y.%m.%d", 2},
    {"%d/%m/%y", 3},
    {"%d.%m.%y", 4},
    {"%d-%m-%y", 5},
    {"%d %b %y", 6},
    {"%b %d, %y", 7},
    {"%m-%d-%y", 10},
    {"%y/%m/%d", 11},
    {"%y%m%d", 12},
    {"%Y-%m-%d", 23},
    {"%b %d %Y %-I:%M%p", 100},
    {"%m/%d/%Y", 101},
    {"%Y.%m.%d", 102},
    {"%d/%m/%Y", 103},
    {"%d.%m.%Y", 104},
    {"%d-%m-%Y", 105},
    {"%d %b %Y", 106},
    {"%b %d, %Y", 107},
    {"%H:%M:%S", 108},
    {"%b %d %Y %-I:%M:%S:%f%p", 109},
    {"%m-%d-%Y", 110},
    {"%Y/%m/%d", 111},
    {"%Y%m%d", 112},
    {"%d %b %Y %H:%M:%S:%f", 113},
    {"%H:%M:%S:%f", 114},
    {"%Y-%m-%d %H:%M:%S", 120},
    {"%Y-%m-%d %H:%M:%S.%f", 121},
    {"%Y-%m-%dT%H:%M:%S", 126},
    {"%Y-%m-%dT%H:%M:%S.%f", 126},
};

// Only white space around the format is forgiven; inside it every character must match a row.
// "%Y-%m-%d" gives 23, while "%Y-%m" gives nothing and makes the caller fall back to CAST.
std::optional<int> convert_style(std::string_view format) {
  const std::string_view trimmed = vantrel::utf8::trim_white_space(format);
  for (const Style& s : kStyles)
    if (s.format == trimmed) return s.style;
  return std::nullopt;
}

// The number of characters a cast to this type keeps, or nothing when it does not cut the text.
// CHAR without a length counts as 1, whereas the other types without a length are unlimited.
std::optional<std::uint64_t> character_length(const ast::DataType& type) {
  using T = ast::DataType::Tag;
  switch (type.tag()) {
    case T::Char: return type.get_if<ast::DataType::Char>()->length.value_or(1);
    case T::VarChar: return type.get_if<ast::DataType::VarChar>()->length;
    case T::String: return type.get_if<ast::DataType::String>()->length;
    case T::TextWithLength: return type.get_if<ast::DataType::TextWithLength>()->length;
    default: return std::nullopt;
  }
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The words are views into `text`, so the caller's string has to outlive them. Runs of white space
// count as one separator, and blank text gives no words.
std::vector<std::string_view> white_space_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  std::size_t start = std::string_view::npos;
  while (i < text.size()) {
    // decode_at moves `i` past the character, so its start is saved first; a word must end before
    // the white space that closes it.
    const std::size_t at = i;
    const bool space = vantrel::utf8::is_white_space(vantrel::utf8::decode_at(text, i));
    if (space && start != std::string_view::npos) {
      words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = at;
    }
  }
  // A word that reaches the end of the text has no white space after it to close it, so it is
  // added here.
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

}  // namespace

// Counts decoded characters rather than bytes, so a multi-byte character is never cut in half.
// With n of 0 the result is empty, and a text shorter than n comes back whole.
std::string truncate_chars(std::string_view text, std::uint64_t n) {
  std::size_t pos = 0;
  for (std::uint64_t count = 0; count < n && pos < text.size(); ++count) vantrel::utf8::decode_at(text, pos);
  return std::string(text.substr(0, pos));
}

// Works from the literal outwards, cutting the text at each string cast as the cast would:
// '2024-01-15' cast to VARCHAR(7) and then to VARCHAR(4) becomes '2024-01' and then '2024'. A
// non-string literal, a cast to another type or any other expression gives nothing.
std::optional<std::string> string_constant_value(const Expression& e) {
  if (e.is(K::Literal)) {
    if (const auto* s = e.as<ast::Literal>().get_if<ast::Literal::String>()) return s->value;
    return std::nullopt;
  }
  if (!e.is(K::Cast) && !e.is(K::TryCast) && !e.is(K::SafeCast)) return std::nullopt;
  const auto& cast = e.as<ast::Cast>();
  if (!is_string_data_type(cast.to)) return std::nullopt;
  auto inner = string_constant_value(cast.this_);
  if (!inner.has_value()) return std::nullopt;
  if (auto length = character_length(cast.to)) return truncate_chars(*inner, *length);
  return inner;
}

// True for a year outside 1 to 9999. Text that is not all digits after the sign and trailing
// commas are removed gives false, since nothing can be concluded from it.
bool year_text_out_of_range(std::string_view year, bool negative) {
  year = vantrel::utf8::trim_white_space(year);
  while (!year.empty() && year.back() == ',') year.remove_suffix(1);
  if (!year.empty() && year.front() == '+') {
    year.remove_prefix(1);
  } else if (!year.empty() && year.front() == '-') {
    year.remove_prefix(1);
    negative = true;
  }
  bool digits = !year.empty();
  for (char c : year) digits = digits && is_ascii_digit(c);
  // Any signed-negative number lies before year 1, so its size does not matter.
  if (negative) return digits;
  if (!digits) return false;
  while (!year.empty() && year.front() == '0') year.remove_prefix(1);
  // Leading zeros are gone by now: "0000" is left empty and counts as year zero, out of range,
  // "02024" becomes "2024" and passes, and "12024" keeps five digits and fails.
  return year.empty() || year.size() > 4;
}

// Finds the year in the literal by where %Y stands in the format: at the start, as a word of its
// own, or at the end after a separator. When none of these locates a year the answer is false, so
// only a year actually read can raise a report.
bool date_literal_year_out_of_range(std::string_view literal, std::string_view format) {
  literal = vantrel::utf8::trim_white_space(literal);
  format = vantrel::utf8::trim_white_space(format);
  if (format.starts_with("%Y")) {
    const std::size_t sign = !literal.empty() && (literal[0] == '+' || literal[0] == '-') ? 1 : 0;
    if (literal.size() <= sign) return false;
    std::size_t digits = 0;
    while (sign + digits < literal.size() && is_ascii_digit(literal[sign + digits])) ++digits;
    if (digits == 0) return false;
    // When another field follows %Y directly, the digits run together and only the first four are
    // the year: "%Y%m%d" with "20240115" checks "2024". With "%Y-%m-%d" the dash ends the run, so
    // "12024-01-15" is checked as "12024".
    if (format.size() > 2 && format[2] == '%' && digits > 4) digits = 4;
    return year_text_out_of_range(literal.substr(0, sign + digits), false);
  }
  const auto format_words = white_space_words(format);
  for (std::size_t k = 0; k < format_words.size(); ++k) {
    if (format_words[k] != "%Y") continue;
    const auto literal_words = white_space_words(literal);
    // The year is taken from the same word position as in the format: "%d %b %Y" with "15 Jan
    // 12024" checks word 2, "12024". A literal with fewer words leaves the loop for the separator
    // test.
    if (k < literal_words.size()) return year_text_out_of_range(literal_words[k], false);
    break;
  }
  if (format.ends_with("%Y")) {
    for (char separator : {'/', '.', '-'}) {
      if (format.size() < 3 || format[format.size() - 3] != separator) continue;
      const std::size_t at = literal.rfind(separator);
      if (at == std::string_view::npos) continue;
      // The search from the right stops at the last dash, which may be the year's own sign. In
      // "15-01--2024" another dash stands before it, so the year is read as negative.
      const bool negative = separator == '-' && at > 0 && literal[at - 1] == '-';
      return year_text_out_of_range(literal.substr(at + 1), negative);
    }
  }
  return false;
}

// Writes CONVERT(type, value, style) when the format has a style, and CAST(value AS type)
// otherwise. A missing format takes the CAST form without a report; an unmapped one is reported
// first.
GenStatus generate_tsql_convert_date(Generator& g, const Expression& value, const std::optional<std::string>& format,
                                     std::string_view type_name) {
  std::optional<int> style;
  if (format.has_value()) {
    style = convert_style(*format);
    if (!style.has_value()) {
      VANTREL_TRY(report_unsupported(g, "T-SQL/Fabric " + std::string(type_name) + " parsing format '" + *format +
                                            "' has no CONVERT style mapping"));
    }
  }
  if (!style.has_value()) {
    write_keyword(g, "CAST");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, value));
    g.write(" AS ");
    write_keyword(g, type_name);
    g.write(')');
    return gen_ok();
  }
  // A style exists only if a format was given, so reading `*format` below is valid. The check
  // comes before any output, and if the report returns no error CONVERT is still written.
  if (type_name == "DATE" && g.config().source_dialect == DialectType::PostgreSQL) {
    const auto text = string_constant_value(value);
    if (text.has_value() && date_literal_year_out_of_range(*text, *format)) {
      VANTREL_TRY(report_unsupported(
          g, "PostgreSQL TO_DATE literal is outside the T-SQL/Fabric DATE range 0001-01-01 through 9999-12-31"));
    }
  }
  write_keyword(g, "CONVERT");
  g.write('(');
  write_keyword(g, type_name);
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, value));
  g.write(", ");
  g.write(std::to_string(*style));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
