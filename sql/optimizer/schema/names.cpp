#include "sql/optimizer/schema/names.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "sql/ast/generated/records_literals.h"
#include "sql/support/cpu_features.h"

namespace varilex::optimizer {

namespace {

// Whether names of up to 32 bytes are judged with byte-masked loads. Set
// once, before main; a name judged earlier takes the portable road, which
// answers alike.
const bool g_masked_names = vantrel::cpu::masked_byte_moves();

#if defined(__x86_64__)
// The bytes past `n` (at most 32) are not read: masked-off bytes raise no
// fault and read as zero, which no mark judges a fault.
[[gnu::target("avx512bw,avx512vl,bmi2")]] bool masked_ascii_without_marks(
    const char* p, std::size_t n, const names_detail::KeyLetterMarks& marks) noexcept {
  const __m256i w = _mm256_maskz_loadu_epi8(_bzhi_u32(~0u, static_cast<unsigned>(n)), p);
  // key_letter_faults on each of the four words.
  const __m256i from = _mm256_set1_epi64x(static_cast<long long>(marks.from));
  const __m256i past = _mm256_set1_epi64x(static_cast<long long>(marks.past));
  const __m256i high = _mm256_set1_epi64x(static_cast<long long>(marks.high));
  const __m256i marked = _mm256_andnot_si256(_mm256_add_epi64(w, past), _mm256_add_epi64(w, from));
  return _mm256_testz_si256(_mm256_or_si256(w, marked), high);
}
#endif

}  // namespace

bool names_detail::ascii_without_marks(std::string_view text, const KeyLetterMarks& marks) noexcept {
#if defined(__x86_64__)
  if (g_masked_names && text.size() <= 32) return masked_ascii_without_marks(text.data(), text.size(), marks);
#endif
  return portable_ascii_without_marks(text, marks);
}

namespace {

bool is_ascii(std::string_view s) noexcept {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

namespace {

constexpr NormalizationStrategy strategy_of(DialectType dialect) noexcept {
  using D = DialectType;
  using S = NormalizationStrategy;
  switch (dialect) {
    case D::MySQL:
    case D::ClickHouse:
      return S::CaseSensitive;
    case D::BigQuery:
    case D::DuckDB:
    case D::SQLite:
    case D::Hive:
    case D::Spark:
    case D::Trino:
    case D::Presto:
    case D::Redshift:
    case D::Databricks:
      return S::LowerAll;
    case D::Snowflake:
    case D::Oracle:
    case D::Exasol:
      return S::UpperUnquoted;
    default:
      return S::LowerUnquoted;
  }
}

// The strategies by dialect, read without a call and a switch: the match
// key check asks on every name lookup.
constexpr std::array<NormalizationStrategy, kDialectTypeCount + 1> kStrategies = [] {
  std::array<NormalizationStrategy, kDialectTypeCount + 1> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = strategy_of(static_cast<DialectType>(i));
  return out;
}();

// Any value past the dialects (kNoDialect) reads the last entry, the default.
NormalizationStrategy strategy_in_table(DialectType dialect) noexcept {
  return kStrategies[std::min<std::size_t>(static_cast<std::size_t>(dialect), kDialectTypeCount)];
}

}  // namespace

NormalizationStrategy normalization_strategy(DialectType dialect) noexcept { return strategy_in_table(dialect); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

namespace {

// Per byte: 1 for an ASCII letter or underscore, 2 for a digit, else 0.
constexpr std::array<std::uint8_t, 256> kIdentifierBytes = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = 1;
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = 1;
  table['_'] = 1;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = 2;
  return table;
}();

}  // namespace

// One table read per byte: qualification asks this of every source and
// every column it writes.
bool is_plain_identifier(std::string_view name) noexcept {
  if (name.empty() || kIdentifierBytes[static_cast<unsigned char>(name.front())] != 1) return false;
  for (char c : name)
    if (kIdentifierBytes[static_cast<unsigned char>(c)] == 0) return false;
  return true;
}

ast::Identifier parse_identifier_text(std::string_view text) {
  ast::Identifier id;
  if (text.size() >= 2) {
    char open = text.front();
    char close = open == '"' ? '"' : open == '`' ? '`' : open == '[' ? ']' : '\0';
    if (close != '\0' && text.back() == close) {
      std::string_view inner = text.substr(1, text.size() - 2);
      std::string name;
      name.reserve(inner.size());
      for (std::size_t i = 0; i < inner.size(); ++i) {
        name.push_back(inner[i]);
        if (inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close) ++i;
      }
      id.name = std::move(name);
      id.quoted = true;
      return id;
    }
  }
  id.name = std::string(text);
  return id;
}

ast::Identifier apply_normalization_strategy(ast::Identifier id, NormalizationStrategy strategy) {
  using S = NormalizationStrategy;
  if (strategy == S::CaseSensitive) return id;
  if (id.quoted && (strategy == S::LowerUnquoted || strategy == S::UpperUnquoted)) return id;
  bool upper = strategy == S::UpperUnquoted || strategy == S::UpperAll;
  id.name = upper ? unicode_upper(id.name) : unicode_lower(id.name);
  id.span.reset();
  return id;
}

namespace {

using names_detail::is_delimited_text;

// Engines that fold only the ASCII letters of a name: PostgreSQL lowers A-Z
// of an unquoted name and keeps every other letter (ä and Ä are two names),
// Redshift lowers the ASCII letters of every name, SQLite compares names
// ignoring the case of ASCII letters only.
constexpr bool folds_ascii_only(DialectType dialect) noexcept {
  return dialect == DialectType::PostgreSQL || dialect == DialectType::Redshift || dialect == DialectType::SQLite;
}

// A plain name folded as the dialect folds unquoted names. MySQL compares
// column names without regard to case, delimited or not: `MyCol`, MyCol and
// mycol are one column. BigQuery keeps the case of table and alias names.
std::string fold_plain_name(std::string_view name, DialectType dialect, bool is_table_part) {
  if (dialect == DialectType::MySQL) return unicode_lower(name);
  if (dialect == DialectType::BigQuery && is_table_part) return std::string(name);
  if (folds_ascii_only(dialect)) return ascii_lower(name);
  switch (normalization_strategy(dialect)) {
    case NormalizationStrategy::CaseSensitive: return std::string(name);
    case NormalizationStrategy::UpperUnquoted:
    case NormalizationStrategy::UpperAll: return unicode_upper(name);
    default: return unicode_lower(name);
  }
}

}  // namespace

namespace {

// The letters that fold, as letter_marks' addends: A-Z where names fold
// down, a-z where they fold up, none in a case-sensitive dialect. MySQL
// compares every column name without regard to case, whatever its
// strategy.
constexpr names_detail::KeyLetterMarks key_letter_marks_of(DialectType dialect) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr auto excluding = [](char first, char last) {
    return names_detail::KeyLetterMarks{kOnes * (0x80 - first), kOnes * (0x80 - last - 1), names_detail::kHighBits};
  };
  if (dialect == DialectType::MySQL) return excluding('A', 'Z');
  switch (strategy_of(dialect)) {
    case NormalizationStrategy::CaseSensitive: return {};
    case NormalizationStrategy::UpperUnquoted:
    case NormalizationStrategy::UpperAll: return excluding('a', 'z');
    default: return excluding('A', 'Z');
  }
}

}  // namespace

constinit const std::array<names_detail::KeyLetterMarks, kDialectTypeCount + 1> names_detail::kKeyLetterMarks = [] {
  std::array<KeyLetterMarks, kDialectTypeCount + 1> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = key_letter_marks_of(static_cast<DialectType>(i));
  return out;
}();

std::string normalize_name_for_dialect(std::string_view name, DialectType dialect, bool is_table_part,
                                       bool enabled) {
  if (!enabled) return std::string(name);
  // The common case, a plain name: one string, mapped in place.
  if (!is_delimited_text(name)) return fold_plain_name(name, dialect, is_table_part);
  return quoted_name_key(parse_identifier_text(name).name, dialect);
}

std::string quoted_name_key(std::string_view name, DialectType dialect) {
  // MySQL ignores the case of column names however written; T-SQL compares
  // every name by the database's collation, case-insensitive by default,
  // so [Col], "Col" and col are one name there.
  if (dialect == DialectType::MySQL || dialect == DialectType::TSQL) return unicode_lower(name);
  switch (normalization_strategy(dialect)) {
    case NormalizationStrategy::LowerAll: return folds_ascii_only(dialect) ? ascii_lower(name) : unicode_lower(name);
    case NormalizationStrategy::UpperAll: return unicode_upper(name);
    default: return std::string(name);
  }
}

std::string_view names_detail::folded_name_key(std::string_view name, DialectType dialect, bool is_table_part,
                                               std::string& storage) {
  storage = normalize_name_for_dialect(name, dialect, is_table_part);
  return storage;
}

std::string_view names_detail::quoted_key_in(std::string_view name, DialectType dialect, std::string& storage) {
  storage = quoted_name_key(name, dialect);
  return storage;
}

std::string identifier_match_key(std::string_view name, bool quoted, DialectType dialect, bool is_table_part) {
  if (quoted) return quoted_name_key(name, dialect);
  return owned_name_key(name, dialect, is_table_part);
}

bool names_equal_for_dialect(std::string_view a, std::string_view b, DialectType dialect, bool is_table_part) {
  if (is_delimited_text(a) || is_delimited_text(b) || !is_ascii(a) || !is_ascii(b))
    return normalize_name_for_dialect(a, dialect, is_table_part) == normalize_name_for_dialect(b, dialect, is_table_part);
  if (dialect == DialectType::MySQL) return ascii_iequals(a, b);
  if (dialect == DialectType::BigQuery && is_table_part) return a == b;
  if (normalization_strategy(dialect) == NormalizationStrategy::CaseSensitive) return a == b;
  // Folding ASCII to either case gives equal keys exactly when the names
  // are equal without regard to case.
  return ascii_iequals(a, b);
}

bool qualifier_names_source(const ast::Identifier& qualifier, const ast::Identifier& source, DialectType dialect) {
  // Most qualifiers are written as their source: no key built.
  if (qualifier.quoted == source.quoted && qualifier.name == source.name) return true;
  if (!qualifier.quoted && !source.quoted) return names_equal_for_dialect(qualifier.name, source.name, dialect, false);
  return identifier_match_key(qualifier, dialect) == identifier_match_key(source, dialect);
}

std::string cte_name_key(std::string_view name, bool quoted, DialectType dialect) {
  if (dialect == DialectType::TSQL) return unicode_lower(name);
  return identifier_match_key(name, quoted, dialect);
}

bool cte_name_matches(std::string_view cte, bool cte_quoted, std::string_view reference, bool reference_quoted,
                      DialectType dialect) {
  // Most CTEs are read as written: no key built.
  if (cte_quoted == reference_quoted && cte == reference) return true;
  if (dialect == DialectType::TSQL) {
    if (is_ascii(cte) && is_ascii(reference)) return ascii_iequals(cte, reference);
    return unicode_lower(cte) == unicode_lower(reference);
  }
  if (!cte_quoted && !reference_quoted) return names_equal_for_dialect(cte, reference, dialect, false);
  return identifier_match_key(cte, cte_quoted, dialect) == identifier_match_key(reference, reference_quoted, dialect);
}

std::string fold_identifier_case(const ast::Identifier& id, DialectType dialect) {
  // The match key every other comparison of names uses: one rule, so that a
  // name validation finds is the name qualification and the analysis find.
  return identifier_match_key(id, dialect);
}

}  // namespace varilex::optimizer
