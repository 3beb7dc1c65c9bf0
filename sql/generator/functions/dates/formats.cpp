// Date-format conversions between strftime directives and the other
// notations the targets use.
#include "sql/generator/functions/dates/formats.h"

#include <vector>

#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

// Translates date-format strings from one notation to another in a single pass from left to right,
// replacing each recognised piece with text from a small constant table. Strftime input runs
// through scan_percent or scan_pairs, which decode it to code points first and differ in how much
// of an unknown directive they consume. Template tokens run through scan_tokens, which moves a
// FormatCursor over the bytes instead. The public converters only pair a scan with its tables, and
// none of them reports failure: a piece without an entry stays in the output as written.
struct Entry {
  char directive;
  const char* text;
};

// Compares exactly, so 'M' and 'm' are separate directives. Null is the signal for "no entry" that
// the scans act on. The result points at a string literal and so outlives the temporary table the
// callers build.
const char* lookup(std::initializer_list<Entry> table, char32_t c) {
  for (const auto& e : table)
    if (static_cast<char32_t>(static_cast<unsigned char>(e.directive)) == c) return e.text;
  return nullptr;
}

// Directives that may follow "%-". PostgreSQL's FM prefix drops the padding of the element after
// it, so "%-d" becomes FMDD where "%d" becomes DD.
constexpr std::initializer_list<Entry> kDashPg = {{'d', "FMDD"}, {'H', "FMHH24"}, {'M', "FMMI"},
                                                  {'m', "FMMM"}, {'S', "FMSS"}};

// Holds fewer directives than plain_pg: "%I", "%U", "%u", "%Z" and "%z" have no entry here and
// pass through unchanged.
const char* percent_pg(char32_t c) {
  return lookup({{'A', "Day"}, {'a', "Dy"}, {'B', "Month"}, {'b', "Mon"}, {'d', "DD"}, {'f', "US"}, {'H', "HH24"},
                 {'j', "DDD"}, {'M', "MI"}, {'m', "MM"}, {'S', "SS"}, {'Y', "YYYY"}, {'y', "YY"}},
                c);
}

const char* plain_pg(char32_t c) {
  return lookup({{'A', "TMDay"}, {'a', "TMDy"}, {'B', "TMMonth"}, {'b', "TMMon"}, {'d', "DD"}, {'f', "US"},
                 {'H', "HH24"}, {'I', "HH12"}, {'j', "DDD"}, {'M', "MI"}, {'m', "MM"}, {'S', "SS"}, {'U', "WW"},
                 {'u', "D"}, {'Y', "YYYY"}, {'y', "YY"}, {'Z', "TZ"}, {'z', "OF"}},
                c);
}

const char* exasol(char32_t c) {
  return lookup({{'A', "DAY"}, {'a', "DY"}, {'B', "MONTH"}, {'b', "MON"}, {'d', "DD"}, {'G', "IYYY"}, {'H', "HH"},
                 {'I', "H12"}, {'M', "MI"}, {'m', "MM"}, {'S', "SS"}, {'U', "UW"}, {'u', "ID"}, {'V', "IW"},
                 {'W', "UW"}, {'Y', "YYYY"}, {'y', "YY"}, {'z', "Z"}},
                c);
}

// Decoding up front lets the scans look one or two characters ahead by index without landing
// inside a multi-byte character.
std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  std::size_t pos = 0;
  while (pos < s.size()) out.push_back(vantrel::utf8::decode_at(s, pos));
  return out;
}

void append(std::string& out, char32_t c) { vantrel::utf8::append(out, c); }

// The scan shared by the percent and pattern-letter converters: unknown
// directives and "%-X" without an entry leave "%" and go on after it.
template <class Main, class Dash, class Other>
std::string scan_percent(std::string_view format, Main main, Dash dash, Other other) {
  std::string out;
  out.reserve(format.size() * 2);
  const std::vector<char32_t> cs = code_points(format);
  for (std::size_t i = 0; i < cs.size();) {
    // A "%" that ends the format is handed to `other` like plain text, which keeps cs[i + 1] below
    // in range. `other` must return at least 1, or the loop would never advance.
    if (cs[i] != U'%' || i + 1 == cs.size()) {
      i += other(out, cs, i);
      continue;
    }
    if (cs[i + 1] == U'-' && i + 2 < cs.size()) {
      if (const char* e = dash(cs[i + 2])) {
        out += e;
        i += 3;
        continue;
      }
      // Only the "%" is consumed, so what follows is scanned afresh: with the PostgreSQL tables
      // "%-%d" gives "%-DD". A format that ends in "%-" skips this branch and comes out the same
      // through the fallback at the end of the loop.
      out.push_back('%');
      i += 1;
      continue;
    }
    if (const char* e = main(cs[i + 1])) {
      out += e;
      i += 2;
      continue;
    }
    out.push_back('%');
    i += 1;
  }
  return out;
}

std::size_t copy_one(std::string& out, const std::vector<char32_t>& cs, std::size_t i) {
  append(out, cs[i]);
  return 1;
}

// The scan of the plain and Exasol converters: "%" and the next character
// always go together, unknown pairs are kept as written.
std::string scan_pairs(std::string_view format, const char* (*main)(char32_t), bool dash_table) {
  std::string out;
  const std::vector<char32_t> cs = code_points(format);
  for (std::size_t i = 0; i < cs.size();) {
    if (cs[i] != U'%' || i + 1 == cs.size()) {
      // Also takes a lone "%" at the end of the format.
      append(out, cs[i++]);
      continue;
    }
    if (dash_table && cs[i + 1] == U'-') {
      // With nothing after "%-", reading cs[i + 2] would run past the end. Both characters are
      // written here, so the loop is done.
      if (i + 2 == cs.size()) {
        out += "%-";
        break;
      }
      if (const char* e = lookup(kDashPg, cs[i + 2])) {
        out += e;
      } else {
        out += "%-";
        append(out, cs[i + 2]);
      }
      // All three characters are consumed whether or not an entry was found, so "%-%d" stays
      // "%-%d" here, unlike in scan_percent.
      i += 3;
      continue;
    }
    if (const char* e = main(cs[i + 1])) {
      out += e;
    } else {
      // The character after "%" is used up with it and cannot open a directive of its own: "%%d"
      // stays "%%d".
      out.push_back('%');
      append(out, cs[i + 1]);
    }
    i += 2;
  }
  return out;
}

}  // namespace

std::string convert_percent_format_to_pg(std::string_view format) {
  return scan_percent(
      format, percent_pg, [](char32_t c) { return lookup(kDashPg, c); }, copy_one);
}

// "%A %-d" becomes "TMDay FMDD" here and "Day FMDD" in convert_percent_format_to_pg.
std::string convert_plain_format_to_pg(std::string_view format) { return scan_pairs(format, plain_pg, true); }

std::string strftime_to_pattern_letters(std::string_view format, bool padded) {
  // `padded` matters only in this table: "%H:%M" gives "HH:mm" with it and "H:m" without. The "%-"
  // table below yields one letter either way.
  const auto main = [padded](char32_t c) -> const char* {
    switch (c) {
      case U'A': return "EEEE";
      case U'a': return "EEE";
      case U'B': return "MMMM";
      case U'b': return "MMM";
      case U'd': return padded ? "dd" : "d";
      case U'f': return "SSSSSS";
      case U'H': return padded ? "HH" : "H";
      case U'j': return "DDD";
      case U'M': return padded ? "mm" : "m";
      case U'm': return padded ? "MM" : "M";
      case U'S': return padded ? "ss" : "s";
      case U'Y': return "yyyy";
      case U'y': return "yy";
      default: return nullptr;
    }
  };
  const auto dash = [](char32_t c) {
    return lookup({{'d', "d"}, {'H', "H"}, {'I', "h"}, {'M', "m"}, {'m', "M"}, {'S', "s"}}, c);
  };
  // A backslash escapes the next character; an escaped quote is doubled.
  const auto other = [](std::string& out, const std::vector<char32_t>& cs, std::size_t i) -> std::size_t {
    // Returning 2 hides the escaped character from the directive scan, so a "%" behind a backslash
    // is copied and not converted. A backslash that ends the format is copied alone.
    if (cs[i] == U'\\' && i + 1 < cs.size()) {
      out.push_back('\\');
      if (cs[i + 1] == U'\'') {
        out += "''";
      } else {
        append(out, cs[i + 1]);
      }
      return 2;
    }
    append(out, cs[i]);
    return 1;
  };
  return scan_percent(format, main, dash, other);
}

// Passing false leaves "%-" to the ordinary pair rule; the table has no '-', so "%-d" is kept as
// written.
std::string strftime_to_exasol_format(std::string_view format) { return scan_pairs(format, exasol, false); }

// Leaves the cursor untouched when it returns false, so a caller can try one token after another
// from the same position.
bool format_cursor_eat(FormatCursor& cursor, std::string_view token, bool ignore_case) {
  if (token.empty() || cursor.rest.size() < token.size()) return false;
  const std::string_view head = cursor.rest.substr(0, token.size());
  if (ignore_case ? !vantrel::ascii::iequals(head, token) : head != token) return false;
  // The token must end where a character ends.
  if (token.size() < cursor.rest.size() && (static_cast<unsigned char>(cursor.rest[token.size()]) & 0xC0) == 0x80)
    return false;
  cursor.rest.remove_prefix(token.size());
  return true;
}

std::optional<char32_t> format_cursor_next_char(FormatCursor& cursor) {
  if (cursor.rest.empty()) return std::nullopt;
  std::size_t pos = 0;
  // decode_at moves `pos` past the character it reads, which makes `pos` the number of bytes to
  // drop.
  const char32_t c = vantrel::utf8::decode_at(cursor.rest, pos);
  cursor.rest.remove_prefix(pos);
  return c;
}

// The returned view shares the format's buffer and is valid only as long as that buffer is.
std::string_view format_cursor_take_char(FormatCursor& cursor) {
  std::size_t pos = 0;
  if (!cursor.rest.empty()) vantrel::utf8::decode_at(cursor.rest, pos);
  const std::string_view taken = cursor.rest.substr(0, pos);
  cursor.rest.remove_prefix(pos);
  return taken;
}

namespace {

using TokenTable = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// Template tokens, the first of the table that starts at each position
// (case-sensitive; longer tokens stand before their prefixes); digits right
// after "ff" belong to it.
std::string scan_tokens(std::string_view format, TokenTable table) {
  std::string out;
  FormatCursor cursor{format};
  while (!cursor.rest.empty()) {
    bool matched = false;
    for (const auto& [token, replacement] : table) {
      if (!format_cursor_eat(cursor, token, false)) continue;
      out += replacement;
      // Any precision is dropped with its digits: "ff3" and "ff6" produce the same output.
      if (token == "ff") {
        while (!cursor.rest.empty() && cursor.rest[0] >= '0' && cursor.rest[0] <= '9') cursor.rest.remove_prefix(1);
      }
      matched = true;
      break;
    }
    // The loop condition guarantees unread text, so the optional holds a character. Taking it also
    // guarantees progress when no token matched.
    if (!matched) append(out, *format_cursor_next_char(cursor));
  }
  return out;
}

}  // namespace

// "yyyy-mm-DD hh24:mi:ss.ff3" becomes "%Y-%m-%d %H:%M:%S.%f". An upper-case "YYYY" matches no
// token and is copied.
std::string token_format_to_strftime(std::string_view format) {
  return scan_tokens(format, {{"yyyy", "%Y"}, {"yy", "%y"}, {"mmmm", "%B"}, {"mon", "%b"}, {"mm", "%m"},
                              {"DD", "%d"}, {"dy", "%a"}, {"hh24", "%H"}, {"hh12", "%I"}, {"hh", "%H"},
                              {"mi", "%M"}, {"ss", "%S"}, {"ff", "%f"}, {"am", "%p"}, {"pm", "%p"},
                              {"tz", "%Z"}});
}

std::string token_format_to_pattern_letters(std::string_view format) {
  return scan_tokens(format, {{"yyyy", "yyyy"}, {"yy", "yy"}, {"mmmm", "MMMM"}, {"mon", "MMM"}, {"mm", "M"},
                              {"DD", "d"}, {"dy", "EEE"}, {"hh24", "H"}, {"hh12", "h"}, {"hh", "HH"},
                              {"mi", "m"}, {"ss", "s"}, {"ff", "SSS"}, {"am", "a"}, {"pm", "a"},
                              {"tz", "z"}});
}

std::string strftime_to_snowflake_format(std::string_view format) {
  const auto main = [](char32_t c) {
    return lookup({{'Y', "yyyy"}, {'y', "yy"}, {'m', "mm"}, {'d', "DD"}, {'H', "hh24"}, {'M', "mi"},
                   {'S', "ss"}, {'f', "ff"}},
                  c);
  };
  const auto dash = [](char32_t c) { return lookup({{'d', "dd"}, {'m', "mm"}}, c); };
  // Both month forms end up alike: "%m" and "%-m" each give "mm".
  return scan_percent(format, main, dash, copy_one);
}

}  // namespace varilex
