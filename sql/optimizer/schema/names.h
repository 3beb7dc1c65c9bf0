// The name rules of the optimizer: how a dialect turns a name into the key it
// is matched under. One place for all of them, so that the schema, the
// resolver, qualification and (later) validation compare names alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Full Unicode case mappings of UTF-8 text (a malformed text is mapped as
// far as ICU reads it and otherwise returned unchanged).
std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);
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
std::string normalize_name_for_dialect(std::string_view name, DialectType dialect, bool is_table_part,
                                       bool enabled = true);

// Whether `key` is surely its own column match key in `dialect`
// (normalize_name_for_dialect leaves it as it is), told without building a
// string; delimited or non-ASCII text answers no.
bool is_column_match_key(std::string_view key, DialectType dialect) noexcept;

// normalize_name_for_dialect (enabled) as a view: `name` itself when it is
// its own column match key, which no dialect folds as a table-path part
// either, else the folded name, kept in `storage`. Inline, as the two
// below: every name lookup asks, and most names are their own keys.
inline std::string_view name_key_for_dialect(std::string_view name, DialectType dialect, bool is_table_part,
                                             std::string& storage) {
  if (is_column_match_key(name, dialect)) return name;
  storage = normalize_name_for_dialect(name, dialect, is_table_part);
  return storage;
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
  storage = normalize_name_for_dialect(name, dialect, is_table_part);
  return storage;
}

// Whether two names have one match key (normalize_name_for_dialect), without
// building the keys when both are plain ASCII names.
bool names_equal_for_dialect(std::string_view a, std::string_view b, DialectType dialect, bool is_table_part);

// The key under which validation compares one identifier: ASCII case only;
// BigQuery and DuckDB lower-case quoted names too, Snowflake upper-cases
// unquoted ones and keeps quoted ones, every other dialect lower-cases
// unquoted ones and keeps quoted ones.
std::string fold_identifier_case(const ast::Identifier& id, DialectType dialect);

}  // namespace varilex::optimizer
