/*
 * Finds the one type that two SQL types merge into, following the rules of each dialect.
 * common_set_operation_type is strict and gives no type when the dialect has no rule for the pair,
 * while common_type always picks an answer, Unknown at worst. The strict path rejects types with
 * unknown parts, normalizes both sides, then tries its rules in a fixed order, and the nested
 * kinds call back into it for their parts. That order matters, because later rules count on
 * certain pairs having been settled earlier. The functions keep no state between calls.
 */
#include "sql/optimizer/types/common_type.h"

#include <algorithm>

#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/types/type_tables.h"

namespace varilex::optimizer {

namespace {

using T = ast::DataType;
using Tag = T::Tag;
using F = TypeFamily;
using D = DialectType;

bool is(const T& t, Tag tag) { return t.tag() == tag; }

// Redshift is not in this group, although normalize_type_for_dialect treats its floats like these:
// its strings and decimals take the rules that keep lengths and digits.
bool postgres_like(D d) {
  return d == D::PostgreSQL || d == D::Materialize || d == D::RisingWave || d == D::CockroachDB;
}
bool other_family(D d) { return dialect_type_family(d) == F::Other; }

T custom(std::string name) { return T(T::Custom{std::move(name)}); }

// Names match without regard to case, and a type that is not Custom never matches.
bool custom_named(const T& t, std::initializer_list<const char*> names) {
  const auto* c = t.get_if<T::Custom>();
  if (c == nullptr) return false;
  for (const char* n : names)
    if (ascii_iequals(c->name, n)) return true;
  return false;
}

// Interval is left out, so Date with Interval has no common type in a set operation, while
// common_type answers Date for the same pair.
bool is_temporal(const T& t) { return is(t, Tag::Date) || is(t, Tag::Time) || is(t, Tag::Timestamp); }
bool is_binary(const T& t) { return is(t, Tag::Binary) || is(t, Tag::VarBinary) || is(t, Tag::Blob); }

// Rounds a bit count up to the next signed type: 9 gives SmallInt, 33 gives BigInt. Everything
// above 64 becomes Int128, so a caller that can exceed 128 bits must check that first.
T signed_of_width(unsigned bits) {
  if (bits <= 8) return T(T::TinyInt{});
  if (bits <= 16) return T(T::SmallInt{});
  if (bits <= 32) return T(T::Int{});
  if (bits <= 64) return T(T::BigInt{});
  return T(Tag::Int128);
}

// Nothing means either that no length was written or that the type carries none, as with Text.
// Both make the merged length unknown.
std::optional<std::uint32_t> string_length(const T& t) {
  if (const auto* c = t.get_if<T::Char>()) return c->length;
  if (const auto* v = t.get_if<T::VarChar>()) return v->length;
  if (const auto* s = t.get_if<T::String>()) return s->length;
  if (const auto* w = t.get_if<T::TextWithLength>()) return w->length;
  return std::nullopt;
}

// A length survives only when both sides have one: Char(5) with VarChar(10) gives VarChar(10), but
// Text with VarChar(10) gives a VarChar without a length, since a limit could cut the Text values.
T varchar_rule(const T& l, const T& r) {
  auto a = string_length(l), b = string_length(r);
  T::VarChar v;
  if (a && b) v.length = std::max(*a, *b);
  return T(v);
}

// Some dialects have one answer whatever the lengths are; the rest fall through to varchar_rule.
// The caller has already returned for equal types, so two Char types arriving here differ in some
// way.
TypeResult unify_string_types(const T& l, const T& r, D d) {
  if (postgres_like(d)) {
    if (is(l, Tag::Text) || is(r, Tag::Text)) return T(Tag::Text);
    return T(T::VarChar{});
  }
  if (d == D::BigQuery || d == D::Spark || d == D::Databricks) return T(T::String{});
  if (d == D::DuckDB) return T(T::VarChar{});
  if (d == D::Hive && (is(l, Tag::String) || is(l, Tag::Text) || is(r, Tag::String) || is(r, Tag::Text)))
    return T(T::String{});
  // In these dialects two Char types stay Char with the larger length. Char with any other string
  // type still goes to varchar_rule.
  bool char_rule = d == D::Trino || d == D::Presto || d == D::TSQL || d == D::Athena || d == D::Dune ||
                   d == D::Fabric || d == D::Hive;
  if (char_rule && is(l, Tag::Char) && is(r, Tag::Char)) {
    auto a = l.get_if<T::Char>()->length, b = r.get_if<T::Char>()->length;
    T::Char c;
    if (a && b) c.length = std::max(*a, *b);
    return T(c);
  }
  return varchar_rule(l, r);
}

// The precision and scale a type needs when written as a decimal, or nothing when they cannot be
// told. A Decimal without a precision has none, which leaves the whole pair without a type in
// unify_decimal_types.
std::optional<std::pair<std::uint64_t, std::uint64_t>> decimal_digits(const T& t, D d) {
  if (const auto* dec = t.get_if<T::Decimal>()) {
    if (!dec->precision) return std::nullopt;
    std::uint64_t s = dec->scale.value_or(0);
    // Keeps scale at or below precision, so that the unsigned subtraction of the two in
    // unify_decimal_types cannot wrap around.
    if (s > *dec->precision) return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>(*dec->precision, s);
  }
  // Must come before the general integer rule, which would give BigInt 19 digits instead of 20.
  // Only here do floats get decimal digits.
  if (d == D::DataFusion) {
    if (is(t, Tag::BigInt) || is(t, Tag::UInt64)) return std::pair<std::uint64_t, std::uint64_t>(20, 0);
    if (is(t, Tag::Float)) return std::pair<std::uint64_t, std::uint64_t>(14, 7);
    if (is(t, Tag::Double)) return std::pair<std::uint64_t, std::uint64_t>(30, 15);
  }
  if (auto info = integer_type_info(t)) {
    if (d == D::Snowflake) return std::pair<std::uint64_t, std::uint64_t>(38, 0);
    // The decimal digits of the largest value of each width: 255 has 3, 65535 has 5, 4294967295
    // has 10. At 64 bits the sign matters, 19 digits signed against 20 unsigned.
    std::uint64_t p = info->bits == 8    ? 3
                      : info->bits == 16 ? 5
                      : info->bits == 32 ? 10
                      : info->bits == 64 ? (info->is_unsigned ? 20 : 19)
                                         : 39;
    return std::pair<std::uint64_t, std::uint64_t>(p, 0);
  }
  return std::nullopt;
}

// Keeps the larger integer part and the larger scale, so neither side loses digits. Decimal(10,2)
// with Decimal(8,4) has integer parts of 8 and 4 and scales of 2 and 4, which gives Decimal(12,4).
// An Int counts as (10,0), so with Decimal(10,2) it gives Decimal(12,2).
TypeResult unify_decimal_types(const T& l, const T& r, D d) {
  if (postgres_like(d)) return T(T::Decimal{});
  if (d == D::BigQuery) {
    if (custom_named(l, {"BIGNUMERIC", "BIGDECIMAL"}) || custom_named(r, {"BIGNUMERIC", "BIGDECIMAL"}))
      return custom("BIGNUMERIC");
    return T(T::Decimal{});
  }
  if (other_family(d)) return std::nullopt;
  auto a = decimal_digits(l, d), b = decimal_digits(r, d);
  if (!a || !b) return std::nullopt;
  std::uint64_t scale = std::max(a->second, b->second);
  std::uint64_t integer = std::max(a->first - a->second, b->first - b->second);
  std::uint64_t precision = integer + scale;
  const std::uint64_t max = max_decimal_precision(d);
  // When the digits do not fit, these three families give up scale to keep the integer part, and
  // the others have no common type. With a limit of 38, Decimal(38,10) and Decimal(35,12) need 28
  // and 23 integer digits and a scale of 12; that is 40 digits, so the result is Decimal(38,10).
  if (precision > max) {
    F f = dialect_type_family(d);
    if (f != F::DuckDb && f != F::Databricks && f != F::TSql) return std::nullopt;
    // Without this check the unsigned max - integer below would wrap around to a huge scale.
    if (integer > max) return std::nullopt;
    precision = max;
    scale = max - integer;
  }
  return T(T::Decimal{static_cast<std::uint32_t>(precision), static_cast<std::uint32_t>(scale)});
}

// Date with Timestamp takes the Timestamp as it is, with its precision and time zone. Time with
// Date or with Timestamp has no common type.
TypeResult unify_temporal_types(const T& l, const T& r, D d) {
  if (d == D::BigQuery || other_family(d)) return std::nullopt;
  if (is(l, Tag::Date) && is(r, Tag::Timestamp)) return r;
  if (is(l, Tag::Timestamp) && is(r, Tag::Date)) return l;
  // Shared by Time and Timestamp. Sides that disagree on the time zone do not merge, and a
  // precision is kept only when both sides state one.
  auto merge = [](auto a, auto b) -> TypeResult {
    if (a.timezone != b.timezone) return std::nullopt;
    decltype(a) out;
    out.timezone = a.timezone;
    if (a.precision && b.precision) out.precision = std::max(*a.precision, *b.precision);
    return T(out);
  };
  if (is(l, Tag::Time) && is(r, Tag::Time)) return merge(*l.get_if<T::Time>(), *r.get_if<T::Time>());
  if (is(l, Tag::Timestamp) && is(r, Tag::Timestamp))
    return merge(*l.get_if<T::Timestamp>(), *r.get_if<T::Timestamp>());
  return std::nullopt;
}

bool float_or_double(const T& t) { return is(t, Tag::Float) || is(t, Tag::Double); }

// Merges two containers of the same kind by merging their parts; two different kinds have no
// common type. Both arguments come normalized from common_set_operation_type, and each call back
// into it passes depth + 1 so that its depth limit holds.
TypeResult unify_nested(const T& l, const T& r, D d, unsigned depth) {
  F f = dialect_type_family(d);
  bool nested_families = f == F::Postgres || f == F::DuckDb || f == F::Hive || f == F::Spark ||
                         f == F::Databricks || f == F::Presto || f == F::ClickHouse || f == F::DataFusion;
  if (is(l, Tag::Array) && is(r, Tag::Array)) {
    const auto& a = *l.get_if<T::Array>();
    const auto& b = *r.get_if<T::Array>();
    // Stays empty for families without an array rule. BigQuery does not widen elements: they must
    // already be equal after normalization.
    TypeResult element;
    if (nested_families)
      element = common_set_operation_type(a.element_type, b.element_type, d, depth + 1);
    else if (f == F::BigQuery && a.element_type == b.element_type)
      element = a.element_type;
    if (!element) return std::nullopt;
    T::Array out{std::move(*element), std::nullopt};
    // Arrays of different dimensions still merge, but the result then has no dimension.
    if (a.dimension && b.dimension && *a.dimension == *b.dimension) out.dimension = a.dimension;
    return T(std::move(out));
  }
  if (is(l, Tag::List) && is(r, Tag::List)) {
    if (d != D::Materialize) return std::nullopt;
    auto element = common_set_operation_type(l.get_if<T::List>()->element_type, r.get_if<T::List>()->element_type,
                                             d, depth + 1);
    if (!element) return std::nullopt;
    return T(T::List{std::move(*element)});
  }
  bool map_families = nested_families || f == F::BigQuery;
  if (is(l, Tag::Map) && is(r, Tag::Map)) {
    if (!map_families) return std::nullopt;
    const auto& a = *l.get_if<T::Map>();
    const auto& b = *r.get_if<T::Map>();
    auto key = common_set_operation_type(a.key_type, b.key_type, d, depth + 1);
    auto value = common_set_operation_type(a.value_type, b.value_type, d, depth + 1);
    if (!key || !value) return std::nullopt;
    return T(T::Map{std::move(*key), std::move(*value)});
  }
  if (is(l, Tag::Struct) && is(r, Tag::Struct)) {
    if (!map_families) return std::nullopt;
    const auto& a = *l.get_if<T::Struct>();
    const auto& b = *r.get_if<T::Struct>();
    T::Struct out;
    out.nested = a.nested;
    // DuckDB structs merge by field name without regard to case, so their field counts may differ.
    // The left fields come first in their order and with their spelling, then the right fields
    // that had no partner: (a, b) with (B, c) gives (a, b, c).
    if (f == F::DuckDb) {
      for (const auto& field : a.fields) {
        ast::StructField copy = field;
        for (const auto& other : b.fields)
          if (ascii_iequals(other.name, field.name)) {
            auto unified = common_set_operation_type(field.data_type, other.data_type, d, depth + 1);
            if (!unified) return std::nullopt;
            copy.data_type = std::move(*unified);
            break;
          }
        out.fields.push_back(std::move(copy));
      }
      for (const auto& other : b.fields) {
        bool matched = false;
        for (const auto& field : a.fields)
          if (ascii_iequals(other.name, field.name)) matched = true;
        if (!matched) out.fields.push_back(other);
      }
      return T(std::move(out));
    }
    // Outside DuckDB both structs need the same number of fields. They pair by position and the
    // result takes the left names, except in DataFusion, which pairs by exact name whatever the
    // order.
    if (a.fields.size() != b.fields.size()) return std::nullopt;
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
      const ast::StructField* partner = &b.fields[i];
      if (f == F::DataFusion) {
        partner = nullptr;
        for (const auto& other : b.fields)
          if (other.name == a.fields[i].name) partner = &other;
        if (partner == nullptr) return std::nullopt;
      }
      TypeResult unified;
      if (f == F::BigQuery) {
        if (!(a.fields[i].data_type == partner->data_type)) return std::nullopt;
        unified = a.fields[i].data_type;
      } else {
        unified = common_set_operation_type(a.fields[i].data_type, partner->data_type, d, depth + 1);
      }
      if (!unified) return std::nullopt;
      ast::StructField copy = a.fields[i];
      copy.data_type = std::move(*unified);
      out.fields.push_back(std::move(copy));
    }
    return T(std::move(out));
  }
  return std::nullopt;
}

const ast::OracleDataType* oracle_of(const T& t) {
  const auto* o = t.get_if<T::Oracle>();
  return o == nullptr ? nullptr : &o->oracle_type;
}

// Oracle's numeric ranks (oracle_numeric_rank) decide a numeric pair; its
// character types keep their kind when both agree.
TypeResult oracle_common_type(const T& l, const T& r) {
  using O = ast::OracleDataType;
  // Plain numeric types have a rank too, so Int with Decimal(10,2) gives an Oracle Number without
  // precision, and anything numeric with a BinaryDouble gives BinaryDouble.
  auto lr = oracle_numeric_rank(l), rr = oracle_numeric_rank(r);
  if (lr && rr) {
    int top = std::max(*lr, *rr);
    O result = top == 2 ? O(O::Tag::BinaryDouble) : top == 1 ? O(O::Tag::BinaryFloat) : O(O::Number{});
    return T(T::Oracle{std::move(result)});
  }
  const O* lo = oracle_of(l);
  const O* ro = oracle_of(r);
  if (lo == nullptr || ro == nullptr) return std::nullopt;
  const auto* lc = lo->get_if<O::Character>();
  const auto* rc = ro->get_if<O::Character>();
  if (lc == nullptr || rc == nullptr) return std::nullopt;
  auto national = [](ast::OracleCharacterKind k) {
    return k == ast::OracleCharacterKind::NChar || k == ast::OracleCharacterKind::NVarChar;
  };
  // National and ordinary character types do not mix, and neither do different length semantics,
  // since the two lengths would then not be comparable.
  if (national(lc->kind) != national(rc->kind) || lc->semantics != rc->semantics) return std::nullopt;
  O::Character out;
  out.semantics = lc->semantics;
  // The kind is kept only when the lengths agree as well, or are both absent. Otherwise the result
  // is the varying kind with the larger length: Char(5) with Char(10) gives VarChar(10).
  if (lc->kind == rc->kind && ((lc->length && rc->length && *lc->length == *rc->length) || (!lc->length && !rc->length))) {
    out.kind = lc->kind;
    out.length = lc->length;
  } else {
    out.kind = national(lc->kind) ? ast::OracleCharacterKind::NVarChar : ast::OracleCharacterKind::VarChar;
    if (lc->length && rc->length) out.length = std::max(*lc->length, *rc->length);
  }
  return T(T::Oracle{O(std::move(out))});
}

}  // namespace

// Ranks numbers by how they win in an Oracle pair: 2 for double, 1 for binary float, 0 for the
// other numeric types, nothing for the rest. A plain Float falls through to is_numeric_type and
// ranks 0, not 1.
std::optional<int> oracle_numeric_rank(const T& t) {
  using O = ast::OracleDataType;
  if (is(t, Tag::Double)) return 2;
  if (const O* o = oracle_of(t)) {
    switch (o->tag()) {
      case O::Tag::BinaryDouble: return 2;
      case O::Tag::BinaryFloat: return 1;
      case O::Tag::Number:
      case O::Tag::Float: return 0;
      default: return std::nullopt;
    }
  }
  if (is_numeric_type(t)) return 0;
  return std::nullopt;
}

// Boolean is not an integer here; callers that let it mix with integers handle it themselves. The
// Custom name INT64 counts because normalize_type_for_dialect turns BigQuery's integers into it.
std::optional<IntegerInfo> integer_type_info(const T& t) {
  switch (t.tag()) {
    case Tag::TinyInt: return IntegerInfo{8, false};
    case Tag::SmallInt: return IntegerInfo{16, false};
    case Tag::Int: return IntegerInfo{32, false};
    case Tag::BigInt: return IntegerInfo{64, false};
    case Tag::Int128: return IntegerInfo{128, false};
    case Tag::UInt8: return IntegerInfo{8, true};
    case Tag::UInt16: return IntegerInfo{16, true};
    case Tag::UInt32: return IntegerInfo{32, true};
    case Tag::UInt64: return IntegerInfo{64, true};
    case Tag::UInt128: return IntegerInfo{128, true};
    default:
      if (custom_named(t, {"INT64"})) return IntegerInfo{64, false};
      return std::nullopt;
  }
}

bool is_decimal_like(const T& t) { return is(t, Tag::Decimal) || custom_named(t, {"BIGNUMERIC", "BIGDECIMAL"}); }

bool is_numeric_type(const T& t) {
  return integer_type_info(t).has_value() || float_or_double(t) || is_decimal_like(t);
}

bool is_string_type(const T& t) {
  return is(t, Tag::Char) || is(t, Tag::VarChar) || is(t, Tag::String) || is(t, Tag::Text) ||
         is(t, Tag::TextWithLength);
}

// Looks for Unknown at any depth of the containers listed, so an array of structs with one Unknown
// field counts. Kinds without a case here count as known, as does a Vector without an element
// type.
bool contains_unknown_type(const T& t) {
  switch (t.tag()) {
    case Tag::Unknown: return true;
    case Tag::Array: return contains_unknown_type(t.get_if<T::Array>()->element_type);
    case Tag::List: return contains_unknown_type(t.get_if<T::List>()->element_type);
    case Tag::Nullable: return contains_unknown_type(t.get_if<T::Nullable>()->inner);
    case Tag::Vector: {
      const auto& e = t.get_if<T::Vector>()->element_type;
      return e && contains_unknown_type(*e);
    }
    case Tag::Map:
      return contains_unknown_type(t.get_if<T::Map>()->key_type) ||
             contains_unknown_type(t.get_if<T::Map>()->value_type);
    case Tag::Struct:
      for (const auto& f : t.get_if<T::Struct>()->fields)
        if (contains_unknown_type(f.data_type)) return true;
      return false;
    case Tag::Union:
      for (const auto& f : t.get_if<T::Union>()->fields)
        if (contains_unknown_type(f.second)) return true;
      return false;
    case Tag::Object:
      for (const auto& f : t.get_if<T::Object>()->fields)
        if (contains_unknown_type(std::get<1>(f))) return true;
      return false;
    default:
      return false;
  }
}

// Never nests one Nullable in another, so callers may wrap a result that is already nullable.
T wrap_nullable(T type) {
  if (is(type, Tag::Nullable)) return type;
  return T(T::Nullable{std::move(type)});
}

// Brings types that mean the same in a dialect to one form, so that common_set_operation_type can
// compare them with ==. Spelling flags are cleared and aliases replaced, down through arrays,
// lists, maps, structs and nullables.
T normalize_type_for_dialect(const T& t, D d) {
  const bool bq = d == D::BigQuery;
  switch (t.tag()) {
    case Tag::TinyInt:
    case Tag::SmallInt:
    case Tag::BigInt:
      return bq ? custom("INT64") : t;
    case Tag::Int: {
      if (bq) return custom("INT64");
      T::Int i = *t.get_if<T::Int>();
      i.integer_spelling = false;
      return T(i);
    }
    case Tag::Float: {
      const auto& f = *t.get_if<T::Float>();
      // In these dialects the precision of a float counts bits and picks the real type: 1 to 24
      // gives the real spelling, 25 to 53 or no precision gives Double, and anything else is
      // Unknown.
      bool real_family = d == D::PostgreSQL || d == D::Redshift || d == D::TSQL || d == D::Materialize ||
                         d == D::RisingWave || d == D::CockroachDB || d == D::Fabric;
      T::Float plain_float;
      T::Float real;
      real.real_spelling = true;
      if (f.scale) {
        if (bq) return T(T::Double{});
        if (d == D::Snowflake) return T(plain_float);
      } else {
        if (real_family) {
          if (f.real_spelling) return T(real);
          if (!f.precision) return T(T::Double{});
          if (*f.precision >= 1 && *f.precision <= 24) return T(real);
          if (*f.precision >= 25 && *f.precision <= 53) return T(T::Double{});
          return T(Tag::Unknown);
        }
        if (bq) return T(T::Double{});
        if (d == D::Snowflake) return T(plain_float);
      }
      if (d == D::Druid && f.real_spelling) return T(T::Double{});
      T::Float out = f;
      out.real_spelling = false;
      return T(out);
    }
    case Tag::Double:
      return d == D::Snowflake ? T(T::Float{}) : t;
    case Tag::Decimal:
      if (bq) return T(T::Decimal{});
      if (d == D::Druid) return T(T::Double{});
      return t;
    case Tag::VarChar: {
      if (bq) return T(T::String{});
      T::VarChar v = *t.get_if<T::VarChar>();
      v.parenthesized_length = false;
      return T(v);
    }
    case Tag::String:
    case Tag::Text:
      return bq ? T(T::String{}) : t;
    case Tag::Array: {
      const auto& a = *t.get_if<T::Array>();
      return T(T::Array{normalize_type_for_dialect(a.element_type, d), a.dimension});
    }
    case Tag::List:
      return T(T::List{normalize_type_for_dialect(t.get_if<T::List>()->element_type, d)});
    case Tag::Nullable:
      return T(T::Nullable{normalize_type_for_dialect(t.get_if<T::Nullable>()->inner, d)});
    case Tag::Map: {
      const auto& m = *t.get_if<T::Map>();
      return T(T::Map{normalize_type_for_dialect(m.key_type, d), normalize_type_for_dialect(m.value_type, d)});
    }
    case Tag::Struct: {
      T::Struct s = *t.get_if<T::Struct>();
      for (auto& f : s.fields) f.data_type = normalize_type_for_dialect(f.data_type, d);
      return T(std::move(s));
    }
    case Tag::Custom: {
      const std::string& name = t.get_if<T::Custom>()->name;
      if (bq && ascii_iequals(name, "float64")) return T(T::Double{});
      if (d == D::ClickHouse) {
        std::string u = ascii_upper(name);
        if (u == "FLOAT32") return T(T::Float{});
        if (u == "FLOAT64") return T(T::Double{});
        if (u == "INT8") return T(T::TinyInt{});
        if (u == "INT16") return T(T::SmallInt{});
        if (u == "INT32") return T(T::Int{});
        if (u == "INT64") return T(T::BigInt{});
      }
      return t;
    }
    default:
      return t;
  }
}

// Tries the rules in order and returns at the first that decides. Nothing means that the dialect
// has no common type for the pair, which is a normal answer.
TypeResult common_set_operation_type(const T& left, const T& right, D d, unsigned depth) {
  // An Unknown anywhere inside either side leaves the whole pair without a type, rather than
  // giving a result that is only partly known.
  if (depth > 64 || contains_unknown_type(left) || contains_unknown_type(right)) return std::nullopt;
  const T l = normalize_type_for_dialect(left, d);
  const T r = normalize_type_for_dialect(right, d);
  // Types that differ only in form become equal here: in BigQuery, SmallInt and BigInt both turn
  // into INT64. The result is the normalized type, not the left argument as it was passed.
  if (l == r) return l;
  const F f = dialect_type_family(d);
  if (f == F::Sqlite) return std::nullopt;
  if (f == F::Teradata) {
    bool compatible = (is_numeric_type(l) && is_numeric_type(r)) || (is_string_type(l) && is_string_type(r)) ||
                      (is_temporal(l) && is_temporal(r)) || (is_binary(l) && is_binary(r));
    // Teradata takes the left type when both are of one class, even if the right one is wider:
    // SmallInt with BigInt gives SmallInt.
    return compatible ? TypeResult(l) : std::nullopt;
  }
  if (f == F::Oracle) {
    // Only a success ends here; pairs without an Oracle rule go on to the general rules below.
    if (auto oracle = oracle_common_type(l, r)) return oracle;
  }
  // One nullable side makes the result nullable: Nullable(Int) with BigInt merges Int and BigInt,
  // then wraps the BigInt. This comes before the class rules, which do not look inside Nullable.
  if (is(l, Tag::Nullable)) {
    const T& inner_r = is(r, Tag::Nullable) ? r.get_if<T::Nullable>()->inner : r;
    auto inner = common_set_operation_type(l.get_if<T::Nullable>()->inner, inner_r, d, depth + 1);
    return inner ? TypeResult(wrap_nullable(std::move(*inner))) : std::nullopt;
  }
  if (is(r, Tag::Nullable)) {
    auto inner = common_set_operation_type(l, r.get_if<T::Nullable>()->inner, d, depth + 1);
    return inner ? TypeResult(wrap_nullable(std::move(*inner))) : std::nullopt;
  }
  auto li = integer_type_info(l), ri = integer_type_info(r);
  if (li && ri) {
    // The wider type wins and a tie goes to the left.
    if (li->is_unsigned == ri->is_unsigned) return ri->bits > li->bits ? r : l;
    if (f == F::DuckDb) return promote_integer_types(l, r, false);
    if (f != F::ClickHouse && f != F::DataFusion) return std::nullopt;
    const IntegerInfo& s = li->is_unsigned ? *ri : *li;
    const IntegerInfo& u = li->is_unsigned ? *li : *ri;
    if (f == F::DataFusion && u.bits == 64) return T(T::Decimal{20u, 0u});
    // A signed type needs one bit more than the unsigned one to hold its values: TinyInt with
    // UInt8 needs max(8, 9) = 9 bits and becomes SmallInt, Int with UInt32 needs 33 and becomes
    // BigInt.
    unsigned width = std::max<unsigned>(s.bits, u.bits + 1u);
    // A width of 65 comes from UInt64 with a signed type of at most 64 bits, which ClickHouse
    // leaves without a type. With Int128 the width is 128 and the result is Int128.
    if (f == F::ClickHouse && width == 65) return std::nullopt;
    if (width > 128) return std::nullopt;
    return signed_of_width(width);
  }
  if (is_numeric_type(l) && is_numeric_type(r)) {
    // Must come before the float rules: DataFusion merges a float with a decimal into a decimal,
    // using the digits decimal_digits gives to floats.
    if (f == F::DataFusion && (is_decimal_like(l) || is_decimal_like(r))) return unify_decimal_types(l, r, d);
    if (float_or_double(l) || float_or_double(r)) {
      auto default_rule = [&]() -> TypeResult {
        if (is(l, Tag::Double) || is(r, Tag::Double)) return T(T::Double{});
        return is(l, Tag::Float) ? l : r;
      };
      switch (f) {
        case F::MySql:
        case F::Databricks:
          return T(T::Double{});
        case F::Spark:
          if (is(l, Tag::Float) || is(r, Tag::Float)) return std::nullopt;
          return default_rule();
        case F::ClickHouse: {
          if (is_decimal_like(l) || is_decimal_like(r)) return std::nullopt;
          // At most one side is an integer here, since integer pairs have returned above. A Double
          // holds integers exactly up to 53 bits, so wider ones get no type; 32 bits is too many
          // for a Float and gives Double, while 8 and 16 bits keep the Float.
          auto integer = li ? li : ri;
          if (integer) {
            if (integer->bits > 53) return std::nullopt;
            if (integer->bits == 32) return T(T::Double{});
          }
          return default_rule();
        }
        case F::Other:
          return std::nullopt;
        default:
          return default_rule();
      }
    }
    if (is_decimal_like(l) || is_decimal_like(r)) return unify_decimal_types(l, r, d);
  }
  if ((f == F::MySql || f == F::DuckDb) && ((is(l, Tag::Boolean) && ri) || (li && is(r, Tag::Boolean))))
    return li ? l : r;
  if (is_string_type(l) && is_string_type(r)) return unify_string_types(l, r, d);
  if (is_binary(l) && is_binary(r)) {
    auto length = [](const T& t) -> std::optional<std::uint32_t> {
      if (const auto* b = t.get_if<T::Binary>()) return b->length;
      if (const auto* v = t.get_if<T::VarBinary>()) return v->length;
      return std::nullopt;
    };
    auto a = length(l), b = length(r);
    if (f == F::TSql && is(l, Tag::Binary) && is(r, Tag::Binary)) {
      T::Binary out;
      if (a && b) out.length = std::max(*a, *b);
      return T(out);
    }
    T::VarBinary out;
    if (a && b) out.length = std::max(*a, *b);
    return T(out);
  }
  // Exactly one side is a string. MySQL and DataFusion turn numbers into strings, DuckDB also
  // booleans and temporal types, and the other families stop here. A pair these branches do not
  // take ends without a type further down.
  if (is_string_type(l) != is_string_type(r)) {
    const T& other = is_string_type(l) ? r : l;
    if (f == F::MySql || f == F::DataFusion) {
      if (is_numeric_type(other)) return default_string_type(d);
    } else if (f == F::DuckDb) {
      if (is_numeric_type(other) || is(other, Tag::Boolean) || is_temporal(other)) return T(T::VarChar{});
    } else {
      return std::nullopt;
    }
  }
  if (is_temporal(l)) return is_temporal(r) ? unify_temporal_types(l, r, d) : std::nullopt;
  return unify_nested(l, r, d, depth);
}

// Merges integers of which at least one is unsigned, with Boolean counted as a signed integer of
// zero bits. Two signed sides or a side that is not an integer give nothing, and the caller then
// applies its own rule. With arithmetic set the result is wider, to leave room for the outcome of
// an operation.
TypeResult promote_integer_types(const T& a, const T& b, bool arithmetic) {
  auto width = [](const T& t) -> std::optional<IntegerInfo> {
    if (is(t, Tag::Boolean)) return IntegerInfo{0, false};
    if (is(t, Tag::Custom)) return std::nullopt;
    return integer_type_info(t);
  };
  auto wa = width(a), wb = width(b);
  if (!wa || !wb) return std::nullopt;
  if (!wa->is_unsigned && !wb->is_unsigned) return std::nullopt;
  if (wa->is_unsigned && wb->is_unsigned) return wb->bits > wa->bits ? b : a;
  const IntegerInfo& s = wa->is_unsigned ? *wb : *wa;
  const IntegerInfo& u = wa->is_unsigned ? *wa : *wb;
  const T& signed_type = wa->is_unsigned ? b : a;
  const T& unsigned_type = wa->is_unsigned ? a : b;
  if (s.bits == 0) {
    if (!arithmetic) return unsigned_type;
    if (u.bits == 128) return T(T::Double{});
    return u.bits + 1 <= 64 ? T(T::BigInt{}) : T(Tag::Int128);
  }
  // A wider signed type already holds every value of the unsigned one: BigInt with UInt32 stays
  // BigInt.
  if (s.bits > u.bits) return signed_type;
  if (u.bits == 128) {
    if (arithmetic) return T(T::Double{});
    return s.bits == 128 ? T(T::Double{}) : signed_of_width(s.bits * 2u);
  }
  // TinyInt with UInt8 gives BigInt for arithmetic but SmallInt (9 bits) for a plain merge. UInt64
  // needs 65 bits, so both ways give Int128.
  if (arithmetic) return u.bits + 1 <= 64 ? T(T::BigInt{}) : T(Tag::Int128);
  return signed_of_width(u.bits + 1u);
}

// The lenient counterpart of common_set_operation_type: it does not normalize its arguments, and
// it settles pairs from different classes instead of refusing them.
T common_type(D d, const T& left, const T& right) {
  if (left == right) return left;
  if (is(left, Tag::Array) && is(right, Tag::Array)) {
    const auto& a = *left.get_if<T::Array>();
    const auto& b = *right.get_if<T::Array>();
    T::Array out{common_type(d, a.element_type, b.element_type), std::nullopt};
    if (a.dimension && b.dimension && *a.dimension == *b.dimension) out.dimension = a.dimension;
    return T(std::move(out));
  }
  if ((is(left, Tag::Date) && is(right, Tag::Interval)) || (is(left, Tag::Interval) && is(right, Tag::Date)))
    return T(Tag::Date);
  if (is(left, Tag::Timestamp) && is(right, Tag::Interval)) return left;
  if (is(left, Tag::Interval) && is(right, Tag::Timestamp)) return right;
  auto type_class = [](const T& t) -> int {
    switch (t.tag()) {
      case Tag::Char: case Tag::VarChar: case Tag::Text: case Tag::Binary: case Tag::VarBinary: case Tag::Blob:
        return 0;
      case Tag::Date: case Tag::Time: case Tag::Timestamp: case Tag::Interval:
        return 2;
      default:
        // Relies on the declaration order of Tag: tags up to Decimal that have no case above count
        // as numbers. A tag added or moved there changes its class.
        return t.tag() <= Tag::Decimal ? 1 : -1;
    }
  };
  int lc = type_class(left), rc = type_class(right);
  if (lc < 0 && rc < 0) return T(Tag::Unknown);
  // A side without a class yields to the other. Between classes the higher number wins, so VarChar
  // with Int gives Int, and Int with Date gives Date.
  if (lc < 0) return right;
  if (rc < 0) return left;
  if (lc != rc) return lc > rc ? left : right;
  if (lc != 1) return left;
  // Handles pairs with an unsigned side, which the ranks below cannot tell from signed ones of the
  // same width. For other pairs it gives nothing and the ranks decide.
  if (d == D::DuckDB)
    if (auto p = promote_integer_types(left, right, false)) return *p;
  auto rank = [](const T& t) -> int {
    switch (t.tag()) {
      case Tag::Boolean: return 0;
      case Tag::TinyInt: case Tag::UInt8: return 1;
      case Tag::SmallInt: case Tag::UInt16: return 2;
      case Tag::Int: case Tag::UInt32: return 3;
      case Tag::BigInt: case Tag::UInt64: return 4;
      case Tag::Int128: case Tag::UInt128: return 5;
      case Tag::Float: return 6;
      case Tag::Double: return 7;
      default: return 8;
    }
  };
  // A tie keeps the left type, so Int with UInt32 depends on the order of the arguments outside
  // DuckDB. Decimal takes the default rank of 8 and therefore wins over Double.
  return rank(right) > rank(left) ? right : left;
}

}  // namespace varilex::optimizer
