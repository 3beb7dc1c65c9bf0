/*
 * Reduces column types to a Snowflake kind plus precisions, merges two of them, and turns the
 * result back into a DataType. set_operation_result_type runs the whole path:
 * snowflake_set_type_of on each side, merge_snowflake_set_types, then
 * snowflake_set_type_data_type. Whether two kinds combine at all, and what custom type names mean,
 * comes from generated tables; the precision arithmetic is done here. Merging is ordered, with the
 * accumulated side first, so swapping the arguments can change the result.
 */
#include "sql/optimizer/types/snowflake_set_types.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "sql/optimizer/schema/names.h"

namespace varilex::optimizer {

namespace {

using T = ast::DataType;
using Tag = ast::DataType::Tag;
using snowflake_set::Kind;

// Both range tests rely on the order of the generated enum: a kind placed between the two bounds
// would be counted in.
bool date_to_time(Kind k) { return k >= Kind::Date && k <= Kind::Time; }
bool timestamp_kind(Kind k) { return k >= Kind::TimestampLtz && k <= Kind::TimestampTz; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The remaining fields keep their defaults: not floating, precision 38, scale 0, fraction 9.
SnowflakeSetType with_kind(Kind k) {
  SnowflakeSetType t;
  t.kind = k;
  return t;
}

// A string side meeting a fixed NUMBER: room for the number's integer
// digits (at least 13) and at least 5 decimals.
SnowflakeSetType widened(const SnowflakeSetType& b) {
  SnowflakeSetType t = with_kind(Kind::Number);
  const unsigned s = std::min(std::max(b.scale, 5u), 38u);
  // The comparison keeps the unsigned subtraction from wrapping when the scale exceeds the
  // precision. NUMBER(10, 2) gives s = 5 and i = max(8, 13) = 13, hence NUMBER(18, 5); NUMBER(38,
  // 0) is capped at NUMBER(38, 5).
  const unsigned i = std::max(b.precision > b.scale ? b.precision - b.scale : 0u, 13u);
  t.scale = s;
  t.precision = std::min(i + s, 38u);
  t.fraction = b.fraction;
  return t;
}

}  // namespace

int snowflake_kind_outcome(SnowflakeKind accumulated, SnowflakeKind next) {
  return snowflake_set::kKindOutcome[static_cast<int>(accumulated)][static_cast<int>(next)];
}

const char* snowflake_kind_name(SnowflakeKind kind) { return snowflake_set::kKindNames[static_cast<int>(kind)]; }

SnowflakeKind snowflake_kind_of(const ast::DataType& type) {
  switch (type.tag()) {
    case Tag::Boolean: return Kind::Boolean;
    case Tag::TinyInt: case Tag::SmallInt: case Tag::Int: case Tag::BigInt: case Tag::Int128: case Tag::UInt8:
    case Tag::UInt16: case Tag::UInt32: case Tag::UInt64: case Tag::UInt128: case Tag::Float: case Tag::Double:
    case Tag::Decimal:
      return Kind::Number;
    case Tag::Char: case Tag::VarChar: case Tag::String: case Tag::Text: case Tag::TextWithLength: case Tag::Enum:
    case Tag::Set: case Tag::CharacterSet:
      return Kind::Varchar;
    case Tag::Date: return Kind::Date;
    case Tag::Time: return Kind::Time;
    case Tag::Timestamp:
      return type.get_if<T::Timestamp>()->timezone ? Kind::TimestampTz : Kind::TimestampNtz;
    case Tag::Json: case Tag::JsonB: return Kind::Variant;
    case Tag::Array: case Tag::List: case Tag::Vector: return Kind::Array;
    case Tag::Nullable: return snowflake_kind_of(type.get_if<T::Nullable>()->inner);
    case Tag::Custom: {
      const std::string& text = type.get_if<T::Custom>()->name;
      std::string name = ascii_upper(trimmed(std::string_view(text).substr(0, text.find('('))));
      // Underscores and spaces are dropped, so "timestamp_ltz(3)" is looked up as "TIMESTAMPLTZ";
      // a table entry matches only when it is spelled that way.
      std::erase_if(name, [](char c) { return c == '_' || c == ' '; });
      for (const auto& [type_name, kind] : snowflake_set::kKindTypeNames)
        if (type_name == name) return kind;
      return Kind::Unknown;
    }
    default: return Kind::Unknown;
  }
}

SnowflakeSetType snowflake_set_type_of(const ast::DataType& type, SnowflakeKind kind) {
  SnowflakeSetType t = with_kind(kind);
  switch (type.tag()) {
    case Tag::Float: case Tag::Double: t.floating = true; break;
    case Tag::Decimal: {
      const auto& d = *type.get_if<T::Decimal>();
      t.precision = d.precision.value_or(38);
      t.scale = d.scale.value_or(0);
      break;
    }
    case Tag::Time: t.fraction = type.get_if<T::Time>()->precision.value_or(9); break;
    case Tag::Timestamp: t.fraction = type.get_if<T::Timestamp>()->precision.value_or(9); break;
    case Tag::Custom: {
      const std::string& text = type.get_if<T::Custom>()->name;
      const std::size_t open = text.find('(');
      // Unlike the lookup in snowflake_kind_of, the name keeps its inner spaces and underscores,
      // which the comparison with "DOUBLE PRECISION" below needs.
      const std::string name = ascii_upper(trimmed(std::string_view(text).substr(0, open)));
      std::vector<unsigned> numbers;
      if (open != std::string::npos) {
        std::string_view rest = std::string_view(text).substr(open + 1);
        while (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
        while (!rest.empty()) {
          const std::size_t comma = rest.find(',');
          std::string_view item = trimmed(rest.substr(0, comma));
          unsigned value = 0;
          bool digits = !item.empty();
          for (char c : item) {
            if (c < '0' || c > '9') {
              digits = false;
              break;
            }
            // The cap keeps a long run of digits from overflowing the unsigned value.
            value = std::min(value * 10 + static_cast<unsigned>(c - '0'), 1000000u);
          }
          if (digits) numbers.push_back(value);
          // Needed to end the loop: npos + 1 wraps to 0, so the last item would never be removed.
          if (comma == std::string_view::npos) break;
          rest.remove_prefix(comma + 1);
        }
      }
      if (name == "REAL" || name == "FLOAT" || name == "FLOAT4" || name == "FLOAT8" || name == "DOUBLE" ||
          name == "DOUBLE PRECISION") {
        t.floating = true;
      } else if (date_to_time(t.kind)) {
        if (!numbers.empty()) t.fraction = numbers[0];
      } else if (t.kind == Kind::Number) {
        // A bare NUMBER becomes (38, 0), and NUMBER(10) becomes (10, 0).
        t.precision = numbers.size() > 0 ? numbers[0] : 38;
        t.scale = numbers.size() > 1 ? numbers[1] : 0;
      }
      break;
    }
    // Integer types have no case of their own and so count as NUMBER(38, 0).
    default: break;
  }
  return t;
}

SnowflakeSetType merge_snowflake_set_types(const SnowflakeSetType& a, const SnowflakeSetType& b) {
  // The empty result has the Unknown kind, so once a fold fails, every later merge stays Unknown.
  // Outcome 1, a run-time conversion, still gets a type.
  if (a.kind == Kind::Unknown || b.kind == Kind::Unknown || snowflake_kind_outcome(a.kind, b.kind) == 2) return {};
  if (a.kind == Kind::Null) return b;
  if (b.kind == Kind::Null) return a;
  if (a.kind == Kind::Date) {
    SnowflakeSetType t = timestamp_kind(b.kind) ? b : a;
    // A DATE side normally carries the default fraction 9, so DATE with TIMESTAMP_NTZ(3) gives
    // TIMESTAMP_NTZ(9) where the kinds combine.
    if (date_to_time(b.kind)) t.fraction = std::max(a.fraction, b.fraction);
    return t;
  }
  if (a.kind == Kind::Varchar) {
    if (date_to_time(b.kind)) return b;
    if (b.kind == Kind::Number) {
      if (b.floating) return b;
      return widened(b);
    }
    return a;
  }
  if (a.kind == Kind::Number) {
    if (b.kind == Kind::Number) {
      SnowflakeSetType t = a;
      if (a.floating || b.floating) {
        t.floating = true;
        return t;
      }
      const unsigned s = std::min(std::max(a.scale, b.scale), 38u);
      // Integer digits and decimals are maximised separately so that neither side loses room:
      // NUMBER(10, 2) with NUMBER(5, 4) gives i = 8, s = 4, hence NUMBER(12, 4). Past 38 digits
      // the integer part gives way: NUMBER(38, 0) with NUMBER(10, 2) gives NUMBER(38, 2).
      const unsigned i = std::max(a.precision > a.scale ? a.precision - a.scale : 0u,
                                  b.precision > b.scale ? b.precision - b.scale : 0u);
      t.scale = s;
      t.precision = std::min(i + s, 38u);
      return t;
    }
    if (b.kind == Kind::Varchar) return a.floating ? a : widened(a);
    if (b.kind == Kind::Variant) return b;
    return a;
  }
  // For the kinds left, the accumulated side's kind wins: TIMESTAMP_LTZ(3) followed by
  // TIMESTAMP_NTZ(6) gives TIMESTAMP_LTZ(6) if the table lets them combine.
  SnowflakeSetType t = a;
  if (date_to_time(a.kind) && date_to_time(b.kind)) t.fraction = std::max(a.fraction, b.fraction);
  return t;
}

std::optional<ast::DataType> snowflake_set_type_data_type(const SnowflakeSetType& t) {
  switch (t.kind) {
    case Kind::Boolean: return T(Tag::Boolean);
    case Kind::Number:
      if (t.floating) return T(T::Float{});
      return T(T::Decimal{t.precision, t.scale});
    case Kind::Varchar: return T(T::VarChar{});
    case Kind::Date: return T(Tag::Date);
    // LTZ and NTZ are written as custom type text, whose fraction snowflake_set_type_of can parse
    // again; TZ fits the structured Timestamp with its timezone flag.
    case Kind::TimestampLtz: return T(T::Custom{"TIMESTAMP_LTZ(" + std::to_string(t.fraction) + ")"});
    case Kind::TimestampNtz: return T(T::Custom{"TIMESTAMP_NTZ(" + std::to_string(t.fraction) + ")"});
    case Kind::TimestampTz: {
      T::Timestamp ts;
      ts.precision = t.fraction;
      ts.timezone = true;
      return T(std::move(ts));
    }
    case Kind::Time: {
      T::Time time;
      time.precision = t.fraction;
      return T(std::move(time));
    }
    case Kind::Variant: return T(Tag::Json);
    // The element type is Json whatever the inputs' elements were, as the folded side does not
    // record them.
    case Kind::Array: return T(T::Array{T(Tag::Json), std::nullopt});
    default: return std::nullopt;
  }
}

std::optional<ast::DataType> set_operation_result_type(const std::optional<ast::DataType>& left,
                                                       const std::optional<ast::DataType>& right) {
  // A missing type becomes the Null kind, which yields to the other side, whereas a present type
  // of Unknown kind leaves the result without a type. Two missing sides merge to Null, which also
  // gives none.
  auto side = [](const std::optional<ast::DataType>& type) {
    return type ? snowflake_set_type_of(*type) : with_kind(Kind::Null);
  };
  return snowflake_set_type_data_type(merge_snowflake_set_types(side(left), side(right)));
}

}  // namespace varilex::optimizer
