// The small raw-text scanners of the SQL-test rules: keywords, identifiers,
// parenthesis groups and comments, never fooled by quoted text. They read
// the test file with one fixed set of quoting rules (backticks and dollar
// quotes on, no backslash escapes) and answer byte positions on character
// boundaries.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/text_scan/non_code_scan.h"
#include "sql/support/result.h"

namespace vantrel::sqltest {

// The quoting rules the test-file scanners pass to scan_non_code_end.
const text_scan::ScanFlags& test_file_scan_flags();

enum class ScanFailure { BlockComment, QuotedText, Parenthesis };

// "SQL test contains an unclosed ..."; `subject` replaces "SQL test" in the
// quoted-text and parenthesis messages.
std::string sql_test_scan_error(ScanFailure kind, std::string_view subject = "SQL test");
std::string unterminated_message(text_scan::UnterminatedKind kind);

template <class T>
using ScanResult = Result<T, std::string>;

// Identifier character: "_", "$", a letter or a number (Unicode).
bool is_identifier_char_at(std::string_view text, std::size_t pos);

// Past Unicode White_Space from `pos`.
std::size_t skip_sql_whitespace(std::string_view text, std::size_t pos);

// The first position at or after `pos` outside whitespace and comments.
ScanResult<std::size_t> skip_space_and_comments(std::string_view text, std::size_t pos);

// Whether `keyword` (upper case) stands at `pos` as a whole word; on a match
// `end` is the position after it.
bool keyword_at(std::string_view text, std::size_t pos, std::string_view keyword, std::size_t* end = nullptr);

struct SqlIdentifier {
  std::string name;  // unquoted, doubled quotes collapsed
  std::size_t end = 0;
  bool quoted = false;
};
std::optional<SqlIdentifier> read_sql_identifier(std::string_view text, std::size_t pos);

// The first whole-word keyword at or after `pos` outside comments and quoted
// text; the top-level form only where the parenthesis depth counted from
// `pos` is 0.
ScanResult<std::optional<std::size_t>> find_keyword(std::string_view text, std::size_t pos, std::string_view keyword);
ScanResult<std::optional<std::size_t>> find_top_level_keyword(std::string_view text, std::size_t pos,
                                                              std::string_view keyword);

// The last byte before `end` that is neither space-like nor inside a comment
// or quoted span.
ScanResult<std::optional<char>> last_significant_char_before(std::string_view text, std::size_t end);

// The ")" closing the "(" at `open`; the unclosed-parenthesis message names
// `subject`.
ScanResult<std::size_t> balanced_close(std::string_view text, std::size_t open, std::string_view subject = "SQL test");

// SELECT * FROM __empty_fixture() and nothing else (comments aside).
ScanResult<bool> is_empty_fixture_query(std::string_view text);

// What a CTE's name and SQL say of it: whether the name is a mock's (one of
// the prefixes __ref__, __source__, __seed__, __dbt_ref__ and __table_fn__,
// then at least one more byte), and whether its SQL is the declared empty
// fixture (false when the SQL cannot be scanned).
struct ReferenceNameClass {
  bool mock_reference = false;
  bool empty_fixture = false;
};
ReferenceNameClass classify_reference_name(std::string_view name, std::string_view sql);

// The known test of each dependency name, in order; the first name `known`
// lacks fails with "SQL test '{}' has an unknown dependency", which names
// the test, not the dependency.
template <class Map>
ScanResult<std::vector<const typename Map::mapped_type*>> resolve_test_dependencies(
    const std::vector<std::string>& dependencies, std::string_view test, const Map& known) {
  std::vector<const typename Map::mapped_type*> out;
  out.reserve(dependencies.size());
  for (const std::string& name : dependencies) {
    auto it = known.find(name);
    if (it == known.end()) return make_err("SQL test '" + std::string(test) + "' has an unknown dependency");
    out.push_back(&it->second);
  }
  return out;
}

}  // namespace vantrel::sqltest
