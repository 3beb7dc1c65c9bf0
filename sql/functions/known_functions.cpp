/*
 * Builds the name sets from the generated data. Two walks over the DuckDB rows feed both the
 * lower-case catalogue and the upper-case known set; the `add` passed in decides the letter case
 * and which names are kept. The Snowflake set is parsed from a word list instead. Each shared set
 * is a function-local static: the first caller builds it, concurrent callers wait, and later ones
 * get the same const object.
 */
#include "sql/functions/known_functions.h"

#include "sql/functions/catalogue_data.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace varilex {
namespace {

// The ranges are written out so that the locale plays no part and bytes outside ASCII fail.
bool identifier_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool identifier_byte(char c) { return identifier_start(c) || (c >= '0' && c <= '9') || c == '$'; }

// Hands every generated DuckDB name, in order, to `add` under "duckdb".
template <class Add>
void build_function_catalogue(Add&& add) {
  // Each call builds a whole entry, arities included, just for its name. The name is passed as a
  // view, and both users of this walk store a converted copy.
  for (std::size_t i = 0; i < function_data::duckdb_builtin_count(); ++i)
    add("duckdb", function_data::duckdb_builtin(i).name);
}

template <class Add>
void add_further_names(Add&& add) {
  for (std::size_t i = 0; i < function_data::duckdb_further_count(); ++i)
    add("duckdb", function_data::duckdb_further(i).name);
}

}  // namespace

void register_catalog_function(FunctionCatalogue& catalogue, std::string_view dialect_name,
                               std::string_view function_name) {
  // Indexing creates the dialect's set with its first name. Names that differ only in ASCII case
  // merge into one.
  catalogue[std::string(dialect_name)].insert(vantrel::ascii::lower(function_name));
}

void populate_function_catalogue(FunctionCatalogue& catalogue) {
  auto add = [&](std::string_view d, std::string_view n) { register_catalog_function(catalogue, d, n); };
  build_function_catalogue(add);
  add_further_names(add);
}

const FunctionCatalogue& dialect_function_catalogue() {
  static const FunctionCatalogue catalogue = [] {
    FunctionCatalogue c;
    populate_function_catalogue(c);
    return c;
  }();
  return catalogue;
}

bool catalogue_has_function(std::string_view dialect_name, std::string_view lower_name) {
  const FunctionCatalogue& c = dialect_function_catalogue();
  // Uses find, as the shared catalogue is const: an unknown dialect answers false and adds
  // nothing.
  auto it = c.find(dialect_name);
  return it != c.end() && it->second.contains(lower_name);
}

void insert_known_function(KnownFunctionSet& set, std::string_view dialect_name, std::string_view function_name) {
  if (dialect_name != "duckdb") return;
  if (function_name.empty() || !identifier_start(function_name.front())) return;
  // One bad byte rejects the whole name without notice: "LIST_SUM" passes, "+" and "2x" do not.
  // The probe pastes known names unquoted into a SELECT, where an operator name would not form a
  // call.
  for (char c : function_name)
    if (!identifier_byte(c)) return;
  set.insert(vantrel::ascii::upper(function_name));
}

// Takes the built-in and further rows but not the grouping rows.
KnownFunctionSet build_duckdb_known_functions() {
  KnownFunctionSet set;
  auto add = [&](std::string_view d, std::string_view n) { insert_known_function(set, d, n); };
  build_function_catalogue(add);
  add_further_names(add);
  return set;
}

const KnownFunctionSet& duckdb_known_functions() {
  static const KnownFunctionSet set = build_duckdb_known_functions();
  return set;
}

std::string_view snowflake_function_spellings_text() { return function_data::snowflake_spellings_text(); }

KnownFunctionSet build_snowflake_function_spellings() {
  KnownFunctionSet set;
  parse_keyword_list(snowflake_function_spellings_text(), set);
  return set;
}

const KnownFunctionSet& snowflake_function_spellings() {
  static const KnownFunctionSet set = build_snowflake_function_spellings();
  return set;
}

// The text "abs\n # note\n\nsum" gives ABS and SUM. Words are not checked for identifier shape,
// and repeated ones merge.
void parse_keyword_list(std::string_view text, KnownFunctionSet& into) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // A last line without a newline is still read; setting `pos` to the text's size then ends the
    // loop.
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = vantrel::utf8::trim_white_space(line);
    // Tested after trimming, so an indented "#" line is skipped too.
    if (line.empty() || line.front() == '#') continue;
    into.insert(vantrel::ascii::upper(line));
  }
}

}  // namespace varilex
