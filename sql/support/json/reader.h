// The streaming JSON reader. It reads values and records straight from the
// text in one pass, with the standard failure texts and their positions
// ("missing field `x` at line 1 column 2"). Records are described by tables
// (RecordDesc, built with the templates of record.h); free-form parts are
// read into ordered `Value`s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/support/json/value.h"
#include "sql/support/result.h"

namespace vantrel::json {

class Reader;

namespace detail {
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
  // Overlapping word loads inside both ranges; memcmp for long names.
  if (n >= 8 && n <= 16) {
    std::uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 8);
    std::memcpy(&b0, b, 8);
    std::memcpy(&a1, a + n - 8, 8);
    std::memcpy(&b1, b + n - 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  if (n >= 4 && n < 8) {
    std::uint32_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 4);
    std::memcpy(&b0, b, 4);
    std::memcpy(&a1, a + n - 4, 4);
    std::memcpy(&b1, b + n - 4, 4);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return std::memcmp(a, b, n) == 0;
}
}  // namespace detail

// Objects and arrays nested deeper than this (the outermost counting as 1)
// are refused with "recursion limit exceeded".
inline constexpr int kMaxDepth = 127;

class Writer;
class ValueReader;

// What a field of a record description is for: an ordinary field is read and
// written; an alias is a second key read into another field; a write-only
// field is part of the written form but never accepted by the reader.
enum class FieldRole : std::uint8_t { ReadWrite, Alias, WriteOnly };

// One field of a record: its key, how its value is read into the record and
// written from it, and whether it must be present (otherwise an absent field
// keeps the value the record was constructed with).
struct FieldDesc {
  FieldDesc() = default;
  FieldDesc(std::string_view n, bool (*rd)(Reader& r, void* record), bool req = false)
      : name(n), read(rd), required(req) {}

  std::string_view name;
  bool (*read)(Reader& r, void* record) = nullptr;
  bool required = false;
  // The compact text and the value form of the member (record.h fills them).
  void (*write)(Writer& w, const void* record) = nullptr;
  Value (*to_value)(const void* record) = nullptr;
  // Reading the member out of a value already in memory.
  bool (*from_value)(ValueReader& r, const Value& v, void* record) = nullptr;
  // When set, the field is written only for records where it answers true.
  bool (*written)(const void* record) = nullptr;
  // Optional in the object form, but the array form must hold a value for it.
  bool array_required = false;
  FieldRole role = FieldRole::ReadWrite;
  // For an alias: the name of the field it reads into.
  std::string_view alias_of;
};

// Keys that name no field: refused ("unknown field"), or read and dropped.
enum class UnknownKeys : std::uint8_t { Refuse, Skip };

// An array form with more elements than fields: refused where the first
// surplus element stands ("trailing characters"), or read to its end and
// refused with its full length ("invalid length {}, expected fewer elements
// in array"), the text some request records promise.
enum class SurplusElements : std::uint8_t { Trailing, Counted };

// The description of a record type, fixed for the type. The fields are given
// in declaration order; the reader sees the read fields (aliases aside), the
// writers see the written ones.
class RecordDesc {
 public:
  RecordDesc(std::string_view name, std::initializer_list<FieldDesc> fields,
             UnknownKeys unknown = UnknownKeys::Refuse, SurplusElements surplus = SurplusElements::Trailing);
  RecordDesc(std::string_view name, std::vector<FieldDesc> fields, UnknownKeys unknown = UnknownKeys::Refuse,
             SurplusElements surplus = SurplusElements::Trailing);

  std::string_view name() const { return name_; }
  // The fields that the reader fills, in declaration order (no aliases).
  const std::vector<FieldDesc>& fields() const { return fields_; }
  // The fields of the written form, in declaration order.
  const std::vector<FieldDesc>& written_fields() const { return written_; }
  bool skips_unknown_keys() const { return unknown_ == UnknownKeys::Skip; }
  bool counts_surplus_elements() const { return surplus_ == SurplusElements::Counted; }
  // Position (among fields()) of the field that the alias `key` reads, or -1.
  int find_alias(std::string_view key) const {
    for (const auto& [name, target] : aliases_)
      if (name == key) return target;
    return -1;
  }
  // "struct Name"
  const std::string& expecting() const { return expecting_; }
  // "struct Name with N elements"
  const std::string& expecting_elements() const { return expecting_elements_; }
  // ", expected one of `a`, `b`" or ", there are no fields"
  const std::string& unknown_field_tail() const { return unknown_tail_; }
  // Position of the field named `key`, or -1.
  int find(std::string_view key) const {
    std::size_t n = key.size();
    if (n == 0) return find_slow(key);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t s = slot_hash(key) & mask;; s = (s + 1) & mask) {
      std::int16_t i = slots_[s];
      if (i < 0) return -1;
      std::string_view f = fields_[static_cast<std::size_t>(i)].name;
      if (f.size() == n && detail::same_bytes(f.data(), key.data(), n)) return i;
    }
  }

 private:
  void init(const std::vector<std::string_view>& key_names);
  int find_slow(std::string_view key) const;
  static std::size_t slot_hash(std::string_view k) {
    return k.size() * 0x9E3779B1u ^ static_cast<unsigned char>(k[0]) * 0x85EBCA77u ^
           static_cast<unsigned char>(k[k.size() - 1]) * 0xC2B2AE3Du ^ static_cast<unsigned char>(k[k.size() / 2]);
  }
  // Open addressing over field positions (-1 = empty); keys must be non-empty.
  std::vector<std::int16_t> slots_;

  std::string name_;
  std::vector<FieldDesc> fields_;
  std::vector<FieldDesc> written_;
  std::vector<std::pair<std::string_view, int>> aliases_;
  UnknownKeys unknown_ = UnknownKeys::Refuse;
  SurplusElements surplus_ = SurplusElements::Trailing;
  std::string expecting_;
  std::string expecting_elements_;
  std::string unknown_tail_;
};

// An enumeration read by name: the value is the position of the name in
// declaration order.
class EnumDesc {
 public:
  EnumDesc(std::string_view name, std::initializer_list<std::string_view> names);
  EnumDesc(std::string_view name, std::vector<std::string_view> names);

  std::string_view name() const { return name_; }
  const std::vector<std::string_view>& names() const { return names_; }
  // Position of `text` among the names, or -1.
  int find(std::string_view text) const;
  // ", expected one of `a`, `b`, `c`" / ", expected `a` or `b`" /
  // ", there are no variants"
  const std::string& unknown_variant_tail() const { return unknown_tail_; }

 private:
  std::string name_;
  std::vector<std::string_view> names_;
  std::string unknown_tail_;
};

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
std::string one_of(const std::vector<std::string_view>& names);

// The reader over one text. Every read_* method reads one value at the
// current position and returns false after recording the first failure; the
// reader must not be used for further reads after a failure.
class Reader {
 public:
  explicit Reader(std::string_view text);

  bool failed() const { return failed_; }
  // The failure as "{message} at line {} column {}".
  std::string error_text() const;
  const std::string& error_message() const { return err_msg_; }
  std::size_t error_line() const;
  std::size_t error_column() const;

  // After the last value of the text: only whitespace may follow
  // ("trailing characters").
  bool expect_end();

  // Where the keys skipped from now on are noted (null: nowhere).
  void note_skipped_keys(std::vector<SkippedKey>* sink) { skipped_ = sink; }
  std::vector<SkippedKey>* skipped_keys_sink() const { return skipped_; }

  // ---- value kinds -------------------------------------------------------
  bool read_u8(std::uint8_t& out);
  bool read_u16(std::uint16_t& out);
  bool read_u32(std::uint32_t& out);
  bool read_u64(std::uint64_t& out);
  bool read_i32(std::int32_t& out);
  bool read_i64(std::int64_t& out);
  bool read_f64(double& out);
  bool read_bool(bool& out);
  bool read_string(std::string& out) {
    skip_ws();
    if (p_ < end_ && *p_ == '"') [[likely]] {
      ++p_;
      std::string_view s;
      if (!parse_string(s)) return false;
      // clear + append copies without assign's aliasing checks.
      out.clear();
      out.append(s.data(), s.size());
      return true;
    }
    return read_string_cold(out);
  }
  // A string as a view valid until the next read from this reader.
  bool read_string_view(std::string_view& out);
  // Any JSON value, objects in the order of the text.
  bool read_value(Value& out);
  // An object of free names into a map sorted by key; a repeated key keeps
  // the later value.
  bool read_value_map(ValueMap& out);
  // A record by its description into `record` (already constructed with the
  // defaults of its fields).
  bool read_record(const RecordDesc& desc, void* record);
  // An enumerated value by name, as a string or as a one-key object whose
  // value is null; gives the position of the name.
  bool read_enum(const EnumDesc& desc, std::uint32_t& out);
  // Skips one value of any kind.
  bool skip_value();

  // 1 when the next value is `null` (consumed), 0 when it is something else
  // (nothing consumed), -1 on failure.
  int read_null_if_present();

  // ---- building blocks for lists and custom readers ----------------------
  // Consumes `[`, or fails with "invalid type: {}, expected {expected}".
  bool begin_array(std::string_view expected);
  // Before each element: 1 when an element follows, 0 when the closing `]`
  // was consumed, -1 on failure. `first` is true before the first element.
  int next_element(bool first);
  // Consumes `{`, or fails with "invalid type: {}, expected {expected}".
  bool begin_object(std::string_view expected);
  // Before each member: 1 when a key was read into `key` (valid until the
  // next read; the colon is not consumed yet), 0 when the closing `}` was
  // consumed, -1 on failure.
  int next_key(bool first, std::string_view& key);
  // The colon between a key and its value.
  bool expect_colon();

  // The next non-whitespace character, or -1 at the end of the text.
  int peek();

  // ---- reusing a value read before ---------------------------------------
  // The text from the cursor on (after peek(): from the next value on).
  std::string_view rest() const { return {p_, static_cast<std::size_t>(end_ - p_)}; }
  // Nesting depth at the cursor (the recursion limit counts from it).
  int depth() const { return depth_; }
  // Steps over `n` bytes of rest(): only over a whole value that this reader
  // already read without failure at the same depth, whose result the caller
  // reuses.
  void skip_read(std::size_t n) { p_ += n; }

  // ---- failures for custom readers ---------------------------------------
  // "invalid type: {found}, expected {expected}" describing the value at
  // the current position.
  bool fail_invalid_type(std::string_view expected);
  // A failure found after reading a key of an object, positioned as the
  // record reader positions its own ("unknown field", "duplicate field").
  bool fail_in_object(std::string message);
  // A failure at the current position.
  bool fail_here(std::string message);

 private:
  struct Number {
    enum Kind : std::uint8_t { U, I, F } kind;
    std::uint64_t u;
    std::int64_t i;
    double f;
  };

  void skip_ws() {
    if (p_ < end_ && static_cast<unsigned char>(*p_) > ' ') [[likely]]
      return;
    while (p_ < end_) {
      char c = *p_;
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return;
      ++p_;
    }
  }
  bool enter();
  void leave() { --depth_; }
  // Before a member: 1 with the cursor after the key's opening quote, 0
  // when the closing brace was consumed, -1 on failure.
  int open_key(bool first);
  bool begin_container(char open, std::string_view expected);
  int next_member(bool first, char close, const char* eof_message, const char* separator_message);

  bool fail_at(const char* stop, std::string message);
  bool fail_peek(const char* message);
  bool fail_cursor(const char* message);

  bool parse_ident(const char* rest);
  bool parse_string(std::string_view& out);
  bool parse_string_slow(const char* start, bool bad, std::string_view& out);
  bool parse_escape();
  bool parse_number(bool positive, Number& n);
  bool parse_float_tail(const char* start, bool positive, Number& n);
  bool read_string_cold(std::string& out);
  bool read_integer_number(const char* expected, Number& n);
  bool fail_integer_range(const Number& n, const char* expected);
  bool read_unsigned(std::uint64_t max, const char* expected, std::uint64_t& out);
  bool read_signed(std::int64_t min, std::int64_t max, const char* expected, std::int64_t& out);
  bool read_value_inner(Value& out);
  bool read_array_value(Value& out);
  bool read_object_value(Value& out);
  bool read_record_object(const RecordDesc& desc, void* record);
  bool read_record_array(const RecordDesc& desc, void* record);
  bool read_enum_key(const EnumDesc& desc, std::uint32_t& out);
  bool end_seq_after_record();
  static std::string describe_number(const Number& n);

  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_ = 0;
  bool failed_ = false;
  std::string err_msg_;
  std::size_t err_off_ = 0;
  std::vector<SkippedKey>* skipped_ = nullptr;
  // Decoded text of the last string with escapes.
  struct Scratch {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t cap = 0;
    void grow(std::size_t need);
    void reserve_more(std::size_t n) {
      if (size + n > cap) grow(size + n);
    }
    void put(char c) {
      if (size == cap) grow(size + 1);
      data[size++] = c;
    }
    void append(const char* p, std::size_t n) {
      reserve_more(n);
      if (n) std::memcpy(data.get() + size, p, n);
      size += n;
    }
  };
  Scratch scratch_;
  // Elements and members of the containers being read by read_value; each
  // container is built once, at its final size, when it closes.
  std::vector<Value> value_stack_;
  std::vector<Member> member_stack_;
};

// Reads a whole text holding one JSON value.
Result<Value, std::string> parse(std::string_view text);

}  // namespace vantrel::json
