// Lookups over the generated function-name table: one perfect hash and one
// compare per question, no allocation.
#include "sql/parser/calls/function_names.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "sql/parser/grammar.h"

namespace varilex {

namespace {

struct FunctionNameEntry {
  std::string_view name;
  std::int16_t alias_of;    // index of the canonical entry, or -1
  std::int16_t typed_row;   // row in the typed table of its parse class, or -1
  std::int8_t parse_class;  // -1: no parse-spec entry
  std::int8_t family;       // -1: no family
  std::int8_t category;     // -1: no category
  std::uint8_t flags;
  std::uint16_t aliases_first;  // into kFunctionAliasPool
  std::uint16_t aliases_count;
};

constexpr std::uint8_t kNoParens = 1;
constexpr std::uint8_t kAggregate = 2;
constexpr std::uint8_t kDuckdbAggregate = 4;

#include "sql/parser/calls/function_names_data.inc"

// Up to eight bytes packed little-endian, zeros after them.
std::uint64_t packed(const char* bytes, std::size_t n) {
  std::uint64_t w = 0;
  std::memcpy(&w, bytes, n);
  return w;
}

// The same with the ASCII letters upper-cased, eight bytes at once: a byte
// below 0x80 gets 0x20 taken off when it lies in 'a'..'z' (no sum carries
// into the next byte).
std::uint64_t packed_upper(const char* bytes, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t x = packed(bytes, n);
  const std::uint64_t low = x & ~kHigh;
  const std::uint64_t from_a = low + (0x80 - 'a') * kOnes;
  const std::uint64_t past_z = low + (0x80 - 'z' - 1) * kOnes;
  return x - ((from_a & ~past_z & ~x & kHigh) >> 2);
}

// The words of the hash: the first eight bytes, the next eight and the last
// eight (the latter two only when the text reaches them), upper-cased.
struct NameWords {
  std::uint64_t w0 = 0, w1 = 0, w2 = 0;
};

NameWords name_words(std::string_view text) {
  const std::size_t n = text.size();
  NameWords w;
  w.w0 = packed_upper(text.data(), n < 8 ? n : 8);
  if (n > 8) w.w1 = packed_upper(text.data() + 8, n < 16 ? n - 8 : 8);
  if (n > 16) w.w2 = packed_upper(text.data() + n - 8, 8);
  return w;
}

// The one entry that could be spelled by a text of `n` bytes with these
// words in some letter case (see tools/codegen/gen_function_names.py for
// the hash); the caller compares.
const FunctionNameEntry* candidate(const NameWords& w, std::size_t n) {
  const std::uint64_t h = (w.w0 + w.w1 * 0xC2B2AE3D27D4EB4Full + w.w2 * 0x9E3779B97F4A7C15ull + n) * kNameHashSeed;
  const std::size_t slot = ((h >> 24) + kNameDisplacements[h >> (64 - kNameBucketBits)]) & (kNameSlotCount - 1);
  const std::uint16_t value = kNameSlots[slot];
  if (value == 0) return nullptr;
  const FunctionNameEntry& e = kFunctionNames[value - 1];
  return e.name.size() == n ? &e : nullptr;
}

const FunctionNameEntry* candidate(std::string_view text) {
  const std::size_t n = text.size();
  if (n == 0 || n > kLongestFunctionName) return nullptr;
  return candidate(name_words(text), n);
}

// The entry of the upper-case name `upper`, exactly as spelled.
const FunctionNameEntry* find_name(std::string_view upper) {
  const FunctionNameEntry* e = candidate(upper);
  return e && e->name == upper ? e : nullptr;
}

// The entry `text` spells in any ASCII letter case. The hash's words are
// the text's first sixteen bytes upper-cased: the compare reuses them.
const FunctionNameEntry* find_name_any_case(std::string_view text) {
  const std::size_t n = text.size();
  if (n == 0 || n > kLongestFunctionName) return nullptr;
  const NameWords w = name_words(text);
  const FunctionNameEntry* e = candidate(w, n);
  if (!e) return nullptr;
  if (w.w0 != packed(e->name.data(), n < 8 ? n : 8)) return nullptr;
  if (n > 8 && w.w1 != packed(e->name.data() + 8, n < 16 ? n - 8 : 8)) return nullptr;
  for (std::size_t i = 16; i < n; i += 8) {
    const std::size_t m = n - i < 8 ? n - i : 8;
    if (packed_upper(text.data() + i, m) != packed(e->name.data() + i, m)) return nullptr;
  }
  return e;
}

}  // namespace

std::string_view function_alias_target(std::string_view upper) {
  const FunctionNameEntry* e = find_name(upper);
  if (!e || e->alias_of < 0) return upper;
  return kFunctionNames[e->alias_of].name;
}

std::optional<FunctionParseSpec> function_parse_spec(std::string_view canonical) {
  const FunctionNameEntry* e = find_name(canonical);
  if (!e || e->parse_class < 0) return std::nullopt;
  return FunctionParseSpec{e->name,
                           std::span<const std::string_view>(kFunctionAliasPool + e->aliases_first, e->aliases_count),
                           static_cast<std::uint8_t>(e->parse_class)};
}

int function_typed_row(std::string_view canonical, std::uint8_t parse_class) {
  const FunctionNameEntry* e = find_name(canonical);
  return e && e->parse_class == parse_class ? e->typed_row : -1;
}

std::optional<FunctionFamily> function_family_of(std::string_view canonical) {
  const FunctionNameEntry* e = find_name(canonical);
  if (!e || e->family < 0) return std::nullopt;
  return static_cast<FunctionFamily>(e->family);
}

std::optional<std::uint8_t> function_category_of(std::string_view canonical) {
  const FunctionNameEntry* e = find_name(canonical);
  if (!e || e->category < 0) return std::nullopt;
  return static_cast<std::uint8_t>(e->category);
}

FunctionNameInfo function_name_info(std::string_view text) {
  FunctionNameInfo info;
  const FunctionNameEntry* e = find_name_any_case(text);
  if (!e) return info;
  info.spelling = e->name;
  info.aggregate = e->flags & kAggregate;
  info.duckdb_aggregate = e->flags & kDuckdbAggregate;
  const FunctionNameEntry& c = e->alias_of < 0 ? *e : kFunctionNames[e->alias_of];
  info.canonical = c.name;
  info.typed_row = c.typed_row;
  info.parse_class = c.parse_class;
  info.family = c.family;
  info.category = c.category;
  return info;
}

bool function_name_set_contains(std::string_view upper) {
  const FunctionNameEntry* e = find_name(upper);
  return e && (e->flags & kNoParens);
}

namespace {

// The first two bytes of the names written without parentheses, five low
// bits each (a letter's two cases share them): asked of every column name,
// and nearly all fail here, before the hash and its table reads.
struct BytePairSet {
  std::uint64_t bits[16];
  constexpr static unsigned index(const char* two) { return (unsigned(two[0]) & 31u) * 32u + (unsigned(two[1]) & 31u); }
  constexpr bool may_hold(const char* two) const {
    const unsigned i = index(two);
    return (bits[i >> 6] >> (i & 63)) & 1u;
  }
};

constexpr BytePairSet kNoParensStarts = [] {
  BytePairSet s{};
  for (const FunctionNameEntry& e : kFunctionNames) {
    if (!(e.flags & kNoParens) || e.name.size() < 2) continue;
    const unsigned i = BytePairSet::index(e.name.data());
    s.bits[i >> 6] |= std::uint64_t{1} << (i & 63);
  }
  return s;
}();

}  // namespace

std::string_view niladic_function_name(std::string_view text) {
  // Shorter texts go straight to the lookup.
  if (text.size() >= 2 && !kNoParensStarts.may_hold(text.data())) return std::string_view();
  const FunctionNameEntry* e = find_name_any_case(text);
  return e && (e->flags & kNoParens) ? e->name : std::string_view();
}

std::vector<std::string_view> niladic_function_names() {
  std::vector<std::string_view> out;
  for (const FunctionNameEntry& e : kFunctionNames)
    if (e.flags & kNoParens) out.push_back(e.name);
  return out;
}

bool is_aggregate_function_name(std::string_view name, DialectType dialect) {
  const FunctionNameEntry* e = find_name_any_case(name);
  if (!e) return false;
  if (e->flags & kAggregate) return true;
  return (e->flags & kDuckdbAggregate) && dialect == DialectType::DuckDB;
}

}  // namespace varilex
