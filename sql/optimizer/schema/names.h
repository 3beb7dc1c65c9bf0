// The name rules of the optimizer: how a dialect turns a name into the key it
// is matched under. One place for all of them, so that the schema, the
// resolver, qualification and (later) validation compare names alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "sql/ast/case_map.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/dialects/dialect_type.h"

namespace varilex::optimizer {

// How a dialect treats the case of identifiers:
//   LowerUnquoted  unquoted names lower-cased, quoted names kept
//   UpperUnquoted  unquoted names upper-cased, quoted names kept
//   CaseSensitive  every name kept as written
//   LowerAll       every name lower-cased, quoted or not
//   UpperAll       every name upper-cased, quoted or not
enum class NormalizationStrategy : std::uint8_t {
  LowerUnquoted = 0,
  UpperUnquoted = 1,
  CaseSensitive = 2,
  LowerAll = 3,
  UpperAll = 4,
};

// The strategy of a dialect; dialects outside MySQL..Exasol and "none" use
// LowerUnquoted.
NormalizationStrategy normalization_strategy(DialectType dialect) noexcept;

// Full Unicode case mappings of UTF-8 text (ast/case_map.h).
using ast::unicode_lower;
using ast::unicode_upper;
// Only A-Z / a-z change.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b) noexcept;

// A name that needs no quotes to be read as one identifier: a letter or "_",
// then letters, digits and "_" (ASCII).
bool is_plain_identifier(std::string_view name) noexcept;

// A name as written in a schema or a qualifier: a text of at least two
// characters wrapped in "...", `...` or [...] is the quoted name between the
// delimiters with each doubled closer made single; anything else is the
// whole text, unquoted. No span and no comments.
ast::Identifier parse_identifier_text(std::string_view text);

// The identifier with its name case-mapped by `strategy`; the quoted flag
// and comments are kept and the span dropped when the name is rewritten.
ast::Identifier apply_normalization_strategy(ast::Identifier id, NormalizationStrategy strategy);

// The match key of a name. Disabled: the text unchanged. A delimited name
// follows the dialect's strategy; a plain name is lower-cased, except that
// Snowflake upper-cases it and BigQuery keeps a table-path part as written.
// PostgreSQL, Redshift and SQLite fold ASCII letters only, as their engines
// do; other dialects map the whole of Unicode.
std::string normalize_name_for_dialect(std::string_view name, DialectType dialect, bool is_table_part,
                                       bool enabled = true);

// The match key of a name written quoted (delimiters already removed):
// the dialect's strategy decides, except that MySQL and T-SQL, which match
// names without regard to case, fold it as a plain name.
// normalize_name_for_dialect of the delimited text, without writing the
// delimiters; the same for a column and a table-path part.
std::string quoted_name_key(std::string_view name, DialectType dialect);

// The match key of an identifier as parsed, by its quoted flag: the one
// place a possibly quoted name is turned into what it is compared under.
std::string identifier_match_key(std::string_view name, bool quoted, DialectType dialect,
                                 bool is_table_part = false);
inline std::string identifier_match_key(const ast::Identifier& id, DialectType dialect, bool is_table_part = false) {
  return identifier_match_key(id.name, id.quoted, dialect, is_table_part);
}

namespace names_detail {

using ast::case_detail::is_letter_mapped;
using ast::case_detail::kHighBits;
using ast::case_detail::letter_marks;

// The letters a plain name that is its own match key may not hold, as the
// two addends of case_detail::letter_marks: a byte below 0x80 plus `from`
// reaches 0x80 when it is at least the first such letter, plus `past` when
// it is past the last. `high`: the bits that fault, kHighBits; none in a
// case-sensitive dialect, where every name that is not delimited is its own
// key (its addends are zero, so that no letter is marked either). A mask
// instead of a flag: every dialect takes the one path.
struct KeyLetterMarks {
  std::uint64_t from = 0;
  std::uint64_t past = 0;
  std::uint64_t high = 0;
};

// Whether every byte of `text` is ASCII and none is a letter `marks`
// excludes (any byte at all, for marks that judge none): the text folding
// leaves as it is. The dialect's constants are read from a table, so one
// loop serves every dialect. Out of line (names.cpp): a name of up to 32
// bytes is judged with one byte-masked load where the CPU has one, with no
// test of its length, whose outcome follows no pattern; elsewhere, and for
// longer names, portable_ascii_without_marks answers.
bool ascii_without_marks(std::string_view text, const KeyLetterMarks& marks) noexcept;

// Nonzero when some byte of `w` is not ASCII or is a letter `marks`
// excludes: a byte with its high bit set makes it nonzero whatever the
// letter marks say, and a zero byte is never a fault.
inline std::uint64_t key_letter_faults(std::uint64_t w, const KeyLetterMarks& marks) noexcept {
  return (w | ((w + marks.from) & ~(w + marks.past))) & marks.high;
}

// ascii_without_marks on any CPU: at most two word reads for most names.
// Always inline: the out-of-line check is this road itself where the CPU
// has no byte-masked loads.
[[gnu::always_inline]] inline bool portable_ascii_without_marks(std::string_view text,
                                                                const KeyLetterMarks& marks) noexcept {
  const char* p = text.data();
  const std::size_t n = text.size();
  auto faults = [&marks](std::uint64_t w) noexcept { return key_letter_faults(w, marks); };
  auto load8 = [p](std::size_t at) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p + at, 8);
    return w;
  };
  // Most names are two words at most, read as the word that starts at the
  // name's start and the one that ends at its end (they overlap below
  // sixteen bytes: each byte is judged on its own). A longer name is read
  // a word at a time first.
  if (n > 16) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (faults(load8(i)) != 0) return false;
    return faults(load8(n - 8)) == 0;
  }
  if (n >= 8) return (faults(load8(0)) | faults(load8(n - 8))) == 0;
  // Below eight: one word of the first and last four bytes, or of the
  // first, middle and last byte, which are all the bytes of a name of three.
  std::uint64_t w;
  if (n >= 4) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    w = lo | (std::uint64_t{hi} << 32);
  } else {
    if (n == 0) return true;
    const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    w = byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16);
  }
  return faults(w) == 0;
}

// Whether parse_identifier_text would read `text` as a delimited name.
inline bool is_delimited_text(std::string_view text) noexcept {
  if (text.size() < 2) return false;
  const char open = text.front();
  // Most names start with a lower-case letter: past every opener.
  if (static_cast<unsigned char>(open) > '`') return false;
  const char close = open == '"' ? '"' : open == '`' ? '`' : open == '[' ? ']' : '\0';
  return close != '\0' && text.back() == close;
}

// The letters a plain name that is its own match key may not hold, by
// dialect (any value past the dialects, kNoDialect, reads the last entry).
extern const std::array<KeyLetterMarks, kDialectTypeCount + 1> kKeyLetterMarks;

}  // namespace names_detail

// Whether `key` is surely its own column match key in `dialect`
// (normalize_name_for_dialect leaves it as it is), told without building a
// string; delimited or non-ASCII text answers no. Inline: every name lookup
// asks.
inline bool is_column_match_key(std::string_view key, DialectType dialect) noexcept {
  using namespace names_detail;
  if (is_delimited_text(key)) return false;
  const auto at = static_cast<std::size_t>(dialect);
  const KeyLetterMarks& marks = kKeyLetterMarks[at < kDialectTypeCount ? at : kDialectTypeCount];
  return ascii_without_marks(key, marks);
}

namespace names_detail {
// normalize_name_for_dialect of `name` kept in `storage`, and a view of it;
// quoted_name_key the same. Out of line: the keys that are their names need
// no frame for the string built here.
std::string_view folded_name_key(std::string_view name, DialectType dialect, bool is_table_part,
                                 std::string& storage);
std::string_view quoted_key_in(std::string_view name, DialectType dialect, std::string& storage);
}  // namespace names_detail

// normalize_name_for_dialect (enabled) as a view: `name` itself when it is
// its own column match key, which no dialect folds as a table-path part
// either, else the folded name, kept in `storage`. Inline, as the two
// below: every name lookup asks, and most names are their own keys.
inline std::string_view name_key_for_dialect(std::string_view name, DialectType dialect, bool is_table_part,
                                             std::string& storage) {
  if (is_column_match_key(name, dialect)) return name;
  return names_detail::folded_name_key(name, dialect, is_table_part, storage);
}

// name_key_for_dialect for a caller that keeps the key: the name copied
// when it is its own key, else its folding.
inline std::string owned_name_key(std::string_view name, DialectType dialect, bool is_table_part) {
  if (is_column_match_key(name, dialect)) return std::string(name);
  return normalize_name_for_dialect(name, dialect, is_table_part);
}

// The match key of a name held in a string: the name itself when it is its
// own key (no copy), else its folding, kept in `storage`.
inline const std::string& name_key_in(const std::string& name, DialectType dialect, bool is_table_part,
                                      std::string& storage) {
  if (is_column_match_key(name, dialect)) return name;
  names_detail::folded_name_key(name, dialect, is_table_part, storage);
  return storage;
}

// identifier_match_key as a view: a plain name that is its own key is
// `name` itself, any other key is kept in `storage`.
inline std::string_view identifier_key_view(std::string_view name, bool quoted, DialectType dialect,
                                            std::string& storage, bool is_table_part = false) {
  if (!quoted) return name_key_for_dialect(name, dialect, is_table_part, storage);
  return names_detail::quoted_key_in(name, dialect, storage);
}

// Whether two names have one match key (normalize_name_for_dialect), without
// building the keys when both are plain ASCII names.
bool names_equal_for_dialect(std::string_view a, std::string_view b, DialectType dialect, bool is_table_part);

// Whether a table name written as `reference` names the CTE whose name was
// written as `cte`: both compared under their identifier match keys, as an
// alias is (a quoted name kept exact where the dialect keeps quoted names'
// case, an unquoted one folded; a dialect that ignores case, BigQuery's
// among them, ignores it here too), except that T-SQL compares them by the
// database's collation, case-insensitive by default, bracketed,
// double-quoted or plain alike. Every reader that ties a table to a CTE
// asks this, or keys its CTEs by cte_name_key, so that scopes,
// qualification, validation and analysis agree.
std::string cte_name_key(std::string_view name, bool quoted, DialectType dialect);
inline std::string cte_name_key(const ast::Identifier& id, DialectType dialect) {
  return cte_name_key(id.name, id.quoted, dialect);
}
// Whether the two names have one cte_name_key, most often told without
// building the keys.
bool cte_name_matches(std::string_view cte, bool cte_quoted, std::string_view reference, bool reference_quoted,
                      DialectType dialect);
inline bool cte_name_matches(const ast::Identifier& cte, const ast::Identifier& reference, DialectType dialect) {
  return cte_name_matches(cte.name, cte.quoted, reference.name, reference.quoted, dialect);
}

// Whether `qualifier` names the source whose name was written as `source`:
// their match keys (identifier_match_key, not as table-path parts) agree.
// The quoting of either side counts only where the dialect keeps quoted
// names' case: in PostgreSQL J does not name "J", in Snowflake it does, in
// T-SQL or DuckDB any case names it. Validation, qualification and the
// analysis all tie qualifiers to sources by this.
bool qualifier_names_source(const ast::Identifier& qualifier, const ast::Identifier& source, DialectType dialect);

// The key under which validation compares one identifier: its match key
// (identifier_match_key, not as a table-path part). A plain name folds as
// the dialect folds plain names (up in Snowflake, Oracle and Exasol, kept
// in ClickHouse, down elsewhere; only A-Z in PostgreSQL, Redshift and
// SQLite); a quoted one keeps its case unless the dialect ignores case
// (BigQuery, DuckDB, Spark and the other dialects that fold every name,
// MySQL, T-SQL).
std::string fold_identifier_case(const ast::Identifier& id, DialectType dialect);

}  // namespace varilex::optimizer
