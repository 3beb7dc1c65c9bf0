// Foreign date-format notations read back into strftime directives. Each
// piece is converted only where the strftime directive writes (or reads) the
// same text; anything else is named as unconvertible instead of guessed.
#include <algorithm>
#include <string>

#include "sql/generator/functions/dates/formats.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

enum Field : unsigned char { kNone, kDate, kTime };

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Converter {
 public:
  Converter(std::string_view format, bool parsing) : in_(format), cursor_{format}, parsing_(parsing) {}

  bool done() const { return failed() || cursor_.rest.empty(); }
  bool failed() const { return !result_.unconvertible.empty(); }
  std::string_view rest() const { return cursor_.rest; }
  char peek(std::size_t ahead = 0) const { return ahead < cursor_.rest.size() ? cursor_.rest[ahead] : '\0'; }
  bool parsing() const { return parsing_; }
  bool has_fields() const { return result_.date_fields || result_.time_fields; }
  std::string_view whole() const { return in_; }

  // Steps over `token` when the rest starts with it, ASCII case ignored or not.
  bool eat(std::string_view token, bool ignore_case = true) { return format_cursor_eat(cursor_, token, ignore_case); }
  // Past the end is at the end (a failed piece may be skipped whole).
  void skip(std::size_t n) { cursor_.rest.remove_prefix(std::min(n, cursor_.rest.size())); }

  // One or more strftime directives ("%-d", "%Y-%m-%d").
  void directive(std::string_view text, Field field) {
    out_ += text;
    if (field == kDate) result_.date_fields = true;
    if (field == kTime) result_.time_fields = true;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != '%') continue;
      if (text[++i] == '-' && i + 1 < text.size()) ++i;
      const char d = text[i];
      result_.reads_day = result_.reads_day || d == 'd';
      result_.reads_month = result_.reads_month || d == 'm' || d == 'b' || d == 'B';
      result_.reads_year = result_.reads_year || d == 'Y' || d == 'y';
    }
  }
  // One character of text, whole, with a percent sign doubled so that it
  // stays text in strftime.
  void copy_char() { literal(format_cursor_take_char(cursor_)); }
  void literal(std::string_view text) {
    for (const char c : text) {
      if (c == '%') out_.push_back('%');
      out_.push_back(c);
    }
  }
  // An empty format is named by its quotes.
  void fail(std::string_view piece) { result_.unconvertible = piece.empty() ? std::string("''") : std::string(piece); }

  StrftimeConversion finish() {
    if (!failed()) result_.format = std::move(out_);
    return std::move(result_);
  }

 private:
  std::string_view in_;
  FormatCursor cursor_;
  bool parsing_;
  std::string out_;
  StrftimeConversion result_;
};

struct Token {
  std::string_view text;
  std::string_view directive;  // "" when it has no equivalent
  Field field;
};

// Text between double quotes is literal in templates and Snowflake
// elements (a backslash keeps a quote inside).
bool quoted_text(Converter& c) {
  if (c.peek() != '"') return false;
  c.skip(1);
  while (!c.done() && c.peek() != '"') {
    if (c.peek() == '\\' && c.peek(1) == '"') c.skip(1);
    c.copy_char();
  }
  if (!c.eat("\"")) c.fail("\"");
  return true;
}

// The same functions format numbers by templates of their own (999,999.00,
// MI9999, 000): a 9 outside quotes is a digit of one, and a template without
// any date or time field is one. Neither is a date format: the whole is named.
bool number_digit(Converter& c) {
  if (c.peek() != '9') return false;
  c.fail(c.whole());
  return true;
}
void number_format(Converter& c) {
  if (!c.failed() && !c.has_fields()) c.fail(c.whole());
}

// PostgreSQL, Redshift and Oracle templates. Numeric fields match in any
// case; a name's case is the case it is written in, and without FM it is
// padded to nine characters, which strftime has no directive for.
// `toggle`: FM is Oracle's switch for the rest of the format rather than
// PostgreSQL's prefix of one element.
void convert_template(Converter& c, bool toggle) {
  static constexpr Token kNumeric[] = {
      {"HH24", "H", kTime}, {"HH12", "I", kTime}, {"HH", "I", kTime},   {"MI", "M", kTime},   {"MS", "g", kTime},
      {"US", "f", kTime},   {"FF3", "g", kTime},  {"FF6", "f", kTime},  {"SSSSS", "", kTime}, {"SSSS", "", kTime},
      {"SS", "S", kTime},   {"IYYY", "G", kDate}, {"IDDD", "", kDate},  {"IW", "V", kDate},   {"ID", "u", kDate},
      {"Y,YYY", "", kDate}, {"YYYY", "Y", kDate}, {"YYY", "", kDate},   {"YY", "y", kDate},   {"MM", "m", kDate},
      {"DDD", "j", kDate},  {"DD", "d", kDate},
  };
  // Names: the spelling strftime writes, and whether only FM gives it.
  struct Name {
    std::string_view text;
    std::string_view directive;
    bool padded;
  };
  static constexpr Name kNames[] = {{"Month", "B", true}, {"Mon", "b", false}, {"Day", "A", true}, {"Dy", "a", false}};
  bool fm_on = false;
  while (!c.done()) {
    if (quoted_text(c)) continue;
    const bool fm_prefix = c.eat("FM");
    if (toggle && fm_prefix) {
      fm_on = !fm_on;
      continue;
    }
    const bool fm = toggle ? fm_on : fm_prefix;
    bool matched = false;
    for (const Name& n : kNames) {
      const std::string_view r = c.rest();
      if (r.size() < n.text.size() || !vantrel::ascii::iequals(r.substr(0, n.text.size()), n.text)) continue;
      // MONTH and MON, DAY and DY: the longer is tried first by the table's order.
      const std::string_view written = r.substr(0, n.text.size());
      if (!c.parsing() && (written != n.text || (n.padded && !fm))) {
        c.fail(std::string(fm_prefix ? "FM" : "") + std::string(written));
        return;
      }
      c.skip(n.text.size());
      c.directive(std::string("%") + std::string(n.directive), kDate);
      matched = true;
      break;
    }
    if (matched) continue;
    for (const Token& t : kNumeric) {
      if (!c.eat(t.text)) continue;
      if (t.directive.empty()) {
        c.fail(t.text);
        return;
      }
      // FM drops the leading zeros, as "%-" does for the padded fields; the
      // others (IW, YY, MS, US, FF3 ...) have no unpadded directive. A year
      // of four digits has no zeros to drop after the year 999.
      const bool unpadded = fm && !c.parsing() && t.directive.find_first_of("dmHIMSj") != std::string_view::npos;
      if (fm && !c.parsing() && !unpadded && t.directive != "Y") {
        c.fail(std::string(fm_prefix ? "FM" : "") + std::string(t.text));
        return;
      }
      c.directive(std::string(unpadded ? "%-" : "%") + std::string(t.directive), t.field);
      matched = true;
      break;
    }
    if (matched) continue;
    // A.M. and P.M. are written and read with their dots, which %p has not.
    if (const std::string_view r = c.rest().substr(0, 4);
        vantrel::ascii::iequals(r, "A.M.") || vantrel::ascii::iequals(r, "P.M.")) {
      c.fail(r);
      return;
    }
    if (c.eat("AM", false) || c.eat("PM", false) || (c.parsing() && (c.eat("AM") || c.eat("PM")))) {
      c.directive("%p", kTime);
      continue;
    }
    if (fm_prefix || is_letter(c.peek())) {
      c.fail(std::string(fm_prefix ? "FM" : "") + std::string(c.rest().substr(0, 1)));
      return;
    }
    if (number_digit(c)) return;
    c.copy_char();
  }
  number_format(c);
}

// Snowflake elements, in any case; MON, MMMM and DY write the names in
// their usual case (Jan, January, Mon).
void convert_snowflake(Converter& c) {
  static constexpr Token kTokens[] = {
      {"YYYY", "%Y", kDate}, {"YY", "%y", kDate}, {"MMMM", "%B", kDate}, {"MON", "%b", kDate}, {"MM", "%m", kDate},
      {"DD", "%d", kDate},   {"DY", "%a", kDate}, {"HH24", "%H", kTime}, {"HH12", "%I", kTime}, {"MI", "%M", kTime},
      {"SS", "%S", kTime},   {"AM", "%p", kTime}, {"PM", "%p", kTime},   {"FF3", "%g", kTime},  {"FF6", "%f", kTime},
      {"FF9", "%n", kTime},
  };
  while (!c.done()) {
    if (quoted_text(c)) continue;
    bool matched = false;
    for (const Token& t : kTokens) {
      if (!c.eat(t.text)) continue;
      c.directive(t.directive, t.field);
      matched = true;
      break;
    }
    if (matched) continue;
    if (c.eat("FF")) {
      // FF alone has nine digits; FF with another count has no directive.
      if (is_digit(c.peek())) {
        c.fail(std::string("FF") + c.peek());
        return;
      }
      c.directive("%n", kTime);
      continue;
    }
    if (is_letter(c.peek())) {
      c.fail(c.rest().substr(0, 1));
      return;
    }
    if (number_digit(c)) return;
    c.copy_char();
  }
  number_format(c);
}

// A run of one letter (its length the width) and the strftime directive
// it stands for.
struct Run {
  char letter;
  std::size_t length;
  std::string_view directive;
  Field field;
};

template <std::size_t N>
const Run* find_run(const Run (&runs)[N], char letter, std::size_t length) {
  for (const Run& r : runs)
    if (r.letter == letter && r.length == length) return &r;
  return nullptr;
}

// Reads the run of `letter` at the cursor as its directive. False, with the
// run reported, when the table has no run of its length or `refused` says
// the notation means something else by it.
template <std::size_t N, class Refused>
bool take_run(Converter& c, const Run (&runs)[N], char letter, Refused refused) {
  std::size_t length = 0;
  while (c.peek(length) == letter) ++length;
  const Run* found = refused(letter, length) ? nullptr : find_run(runs, letter, length);
  if (found == nullptr) {
    c.fail(c.rest().substr(0, length));
    return false;
  }
  c.skip(length);
  c.directive(found->directive, found->field);
  return true;
}

// Java pattern letters: a run of one letter is one field, its length the
// width; text stands in single quotes, '' being a quote.
void convert_pattern_letters(Converter& c, bool hive) {
  static constexpr Run kRuns[] = {
      {'y', 4, "%Y", kDate}, {'y', 2, "%y", kDate}, {'M', 1, "%-m", kDate}, {'M', 2, "%m", kDate},
      {'M', 3, "%b", kDate}, {'M', 4, "%B", kDate}, {'L', 1, "%-m", kDate}, {'L', 2, "%m", kDate},
      {'d', 1, "%-d", kDate}, {'d', 2, "%d", kDate}, {'D', 1, "%-j", kDate}, {'D', 3, "%j", kDate},
      {'E', 1, "%a", kDate}, {'E', 2, "%a", kDate}, {'E', 3, "%a", kDate}, {'E', 4, "%A", kDate},
      {'H', 1, "%-H", kTime}, {'H', 2, "%H", kTime}, {'h', 1, "%-I", kTime}, {'h', 2, "%I", kTime},
      {'m', 1, "%-M", kTime}, {'m', 2, "%M", kTime}, {'s', 1, "%-S", kTime}, {'s', 2, "%S", kTime},
      {'S', 3, "%g", kTime}, {'S', 6, "%f", kTime}, {'a', 1, "%p", kTime},
  };
  while (!c.done()) {
    const char ch = c.peek();
    if (ch == '\'') {
      c.skip(1);
      if (c.eat("'")) {
        c.literal("'");
        continue;
      }
      while (!c.done() && !(c.peek() == '\'' && c.peek(1) != '\'')) {
        if (c.peek() == '\'') c.skip(1);
        c.copy_char();
      }
      if (!c.eat("'")) c.fail("'");
      continue;
    }
    if (!is_letter(ch)) {
      c.copy_char();
      continue;
    }
    // Hive's SSSSSS is the milliseconds padded to six digits.
    if (!take_run(c, kRuns, ch, [hive](char l, std::size_t n) { return hive && l == 'S' && n == 6; })) return;
  }
}

// "%" and one character, by a table of the notation; the rest is text.
void convert_percent(Converter& c, const Token* table, std::size_t size) {
  while (!c.done()) {
    if (c.peek() != '%') {
      c.copy_char();
      continue;
    }
    const char letter = c.peek(1);
    const Token* found = nullptr;
    for (std::size_t i = 0; i < size; ++i)
      if (letter != '\0' && table[i].text.size() == 1 && table[i].text[0] == letter) found = &table[i];
    if (found == nullptr) {
      c.fail(c.rest().substr(0, letter == '\0' ? 1 : 2));
      return;
    }
    c.skip(2);
    c.directive(found->directive, found->field);
  }
}

void convert_mysql(Converter& c) {
  // %U counts weeks from the first Sunday, week 0 before it, as strftime's
  // does; %u, %V, %v, %X and %x number weeks otherwise and %D writes
  // ordinals.
  static constexpr Token kTable[] = {
      {"Y", "%Y", kDate},  {"y", "%y", kDate},  {"m", "%m", kDate},  {"c", "%-m", kDate},
      {"d", "%d", kDate},  {"e", "%-d", kDate}, {"M", "%B", kDate},  {"b", "%b", kDate},
      {"W", "%A", kDate},  {"a", "%a", kDate},  {"j", "%j", kDate},  {"U", "%U", kDate},
      {"w", "%w", kDate},  {"H", "%H", kTime},  {"k", "%-H", kTime}, {"h", "%I", kTime},
      {"I", "%I", kTime},  {"l", "%-I", kTime}, {"i", "%M", kTime},  {"s", "%S", kTime},
      {"S", "%S", kTime},  {"f", "%f", kTime},  {"p", "%p", kTime},  {"T", "%H:%M:%S", kTime},
      {"r", "%I:%M:%S %p", kTime}, {"%", "%%", kNone},
  };
  convert_percent(c, kTable, std::size(kTable));
}

void convert_bigquery(Converter& c) {
  // %e, %k and %l pad with a space, which strftime's %-d and friends do not.
  static constexpr Token kTable[] = {
      {"Y", "%Y", kDate}, {"y", "%y", kDate}, {"m", "%m", kDate}, {"d", "%d", kDate}, {"b", "%b", kDate},
      {"h", "%b", kDate}, {"B", "%B", kDate}, {"a", "%a", kDate}, {"A", "%A", kDate}, {"j", "%j", kDate},
      {"U", "%U", kDate}, {"W", "%W", kDate}, {"w", "%w", kDate}, {"u", "%u", kDate}, {"V", "%V", kDate},
      {"G", "%G", kDate}, {"F", "%Y-%m-%d", kDate}, {"D", "%m/%d/%y", kDate}, {"H", "%H", kTime},
      {"I", "%I", kTime}, {"M", "%M", kTime}, {"S", "%S", kTime}, {"p", "%p", kTime}, {"T", "%H:%M:%S", kTime},
      {"R", "%H:%M", kTime}, {"%", "%%", kNone},
  };
  convert_percent(c, kTable, std::size(kTable));
}

// .NET custom date formats: a run of one letter is one field, as in the
// pattern letters, but ddd and dddd are day names, f counts fractional
// digits and tt is AM or PM; text stands in either quotes or after a
// backslash. A format of one character is a standard format (d: the short
// date of the culture), and one without any field (0.00, #,##0) formats a
// number: neither has a strftime spelling.
void convert_dotnet(Converter& c) {
  static constexpr Run kRuns[] = {
      {'y', 4, "%Y", kDate}, {'y', 2, "%y", kDate}, {'M', 1, "%-m", kDate}, {'M', 2, "%m", kDate},
      {'M', 3, "%b", kDate}, {'M', 4, "%B", kDate}, {'d', 1, "%-d", kDate}, {'d', 2, "%d", kDate},
      {'d', 3, "%a", kDate}, {'d', 4, "%A", kDate}, {'H', 1, "%-H", kTime}, {'H', 2, "%H", kTime},
      {'h', 1, "%-I", kTime}, {'h', 2, "%I", kTime}, {'m', 1, "%-M", kTime}, {'m', 2, "%M", kTime},
      {'s', 1, "%-S", kTime}, {'s', 2, "%S", kTime}, {'f', 3, "%g", kTime}, {'f', 6, "%f", kTime},
      {'t', 2, "%p", kTime},
  };
  if (c.rest().size() == 1) {
    c.fail(c.rest());
    return;
  }
  while (!c.done()) {
    const char ch = c.peek();
    // % marks the letter after it as a custom field rather than a standard
    // format ("%d" is the day) and writes nothing itself.
    if (ch == '%') {
      c.skip(1);
      if (!is_letter(c.peek())) {
        c.fail("%");
        return;
      }
      continue;
    }
    if (ch == '\\') {
      c.skip(1);
      if (c.done()) {
        c.fail("\\");
        return;
      }
      c.copy_char();
      continue;
    }
    if (ch == '\'' || ch == '"') {
      c.skip(1);
      while (!c.done() && c.peek() != ch) c.copy_char();
      if (!c.eat(std::string_view(&ch, 1))) c.fail(std::string_view(&ch, 1));
      continue;
    }
    if (!is_letter(ch)) {
      c.copy_char();
      continue;
    }
    if (!take_run(c, kRuns, ch, [](char, std::size_t) { return false; })) return;
  }
  if (!c.failed() && !c.has_fields()) c.fail(c.whole());
}

}  // namespace

StrftimeConversion foreign_format_to_strftime(std::string_view format, ForeignFormat notation, bool parsing) {
  Converter c(format, parsing);
  switch (notation) {
    case ForeignFormat::Template: convert_template(c, false); break;
    case ForeignFormat::OracleTemplate: convert_template(c, true); break;
    case ForeignFormat::SnowflakeElements: convert_snowflake(c); break;
    case ForeignFormat::PatternLetters: convert_pattern_letters(c, false); break;
    case ForeignFormat::HivePatternLetters: convert_pattern_letters(c, true); break;
    case ForeignFormat::MysqlPercent: convert_mysql(c); break;
    case ForeignFormat::BigQueryPercent: convert_bigquery(c); break;
    case ForeignFormat::DotnetLetters: convert_dotnet(c); break;
  }
  return c.finish();
}

}  // namespace varilex
