/*
 * Works out the result type of an expression under the PostgreSQL or DuckDB typing mode. Control
 * enters through dialect_type_of, which switches on the node kind, or dialect_function_type_of,
 * which looks a call up by name; both hand the operands to a short-lived Rules object. Rules gets
 * operand types from the TypeAnnotator, brings them to the mode's normal form, sorts them into
 * numeric classes and picks a result from those classes. Each entry point can decline, answer with
 * no type, or answer with a type, and these three outcomes must stay distinct. The annotator is
 * the one piece of shared state, held by reference.
 */
#include "sql/optimizer/types/typing_modes.h"

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/types/annotator.h"
#include "sql/optimizer/types/type_tables.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

namespace {

using K = ExpressionKind;
using T = ast::DataType;
using Tag = T::Tag;
using M = TypingMode;
using i128 = __int128;

// Two empty outcomes are kept apart. kDeclined is an empty ModeAnswer and means that no rule here
// covers the expression; none() is a filled ModeAnswer around an empty TypeResult and means that a
// rule applied but found no type. A plain std::nullopt returned as a ModeAnswer would be the
// first, so the second is built through TypeResult().
const ModeAnswer kDeclined = std::nullopt;
ModeAnswer none() { return TypeResult(); }
// An empty TypeResult passed in comes out as none(), not as kDeclined, so a rule that fails to
// find a type still counts as having answered.
ModeAnswer answer(TypeResult t) { return t; }

T text_type(M m) { return m == M::DuckDB ? T(T::VarChar{}) : T(Tag::Text); }
// The real_spelling flag matters: in PostgreSQL mode numeric_class reads a float with neither the
// flag nor a precision as Double.
T real_type() {
  T::Float f;
  f.real_spelling = true;
  return T(f);
}
T tz_timestamp() {
  T::Timestamp t;
  t.timezone = true;
  return T(t);
}

// True for each quoted spelling of a string. Numbers and the remaining literal tags give false,
// which lets coalesce and concat treat string constants apart from typed operands.
bool is_string_literal(const Expression& e) {
  if (!e.is(K::Literal)) return false;
  switch (e.as<ast::Literal>().tag()) {
    case ast::Literal::Tag::String:
    case ast::Literal::Tag::NationalString:
    case ast::Literal::Tag::TripleQuotedString:
    case ast::Literal::Tag::EscapeString:
    case ast::Literal::Tag::DollarString:
    case ast::Literal::Tag::RawString:
      return true;
    default:
      return false;
  }
}

// ---- numeric classes ----------------------------------------------------------

struct NumericClass {
  // bits and is_unsigned carry meaning for Integer only, precision and scale for Decimal only;
  // elsewhere they keep their zero defaults.
  enum class Kind : std::uint8_t { Integer, Decimal, Float, Double } kind;
  bool is_unsigned = false;
  unsigned bits = 0;
  std::uint32_t precision = 0, scale = 0;
};

// An empty result means "not a number in this mode", and arithmetic relies on that to send the
// operands to the temporal rules instead.
std::optional<NumericClass> numeric_class(M m, const T& t) {
  using NK = NumericClass::Kind;
  auto integer = [](unsigned bits, bool u) { return NumericClass{NK::Integer, u, bits}; };
  switch (t.tag()) {
    case Tag::TinyInt: return integer(8, false);
    case Tag::SmallInt: return integer(16, false);
    case Tag::Int: return integer(32, false);
    case Tag::BigInt: return integer(64, false);
    case Tag::Int128: return integer(128, false);
    case Tag::UInt8: case Tag::UInt16: case Tag::UInt32: case Tag::UInt64: case Tag::UInt128: {
      // Unsigned integers have no class in PostgreSQL mode, so rules that need a number give no
      // type for them.
      if (m == M::PostgreSQL) return std::nullopt;
      unsigned bits = t.tag() == Tag::UInt8 ? 8 : t.tag() == Tag::UInt16 ? 16 : t.tag() == Tag::UInt32 ? 32
                      : t.tag() == Tag::UInt64 ? 64 : 128;
      return integer(bits, true);
    }
    case Tag::Decimal: {
      const auto& d = *t.get_if<T::Decimal>();
      NumericClass c{NK::Decimal};
      if (m == M::DuckDB) {
        // A bare DECIMAL counts as (18,3), while DECIMAL(10) counts as (10,0): the scale of 3
        // applies only when the precision is absent too. normalize_type_for_mode uses the same
        // defaults and must change together with these.
        c.precision = d.precision.value_or(18);
        c.scale = d.scale.value_or(d.precision ? 0 : 3);
      } else {
        // Zero stands for "not given" here. The PostgreSQL rules return a decimal without
        // precision and do not compute with these two numbers.
        c.precision = d.precision.value_or(0);
        c.scale = d.scale.value_or(0);
      }
      return c;
    }
    case Tag::Float: {
      const auto& f = *t.get_if<T::Float>();
      if (m == M::PostgreSQL) {
        // A scale decides first and gives Double. After that, FLOAT(24) is a Float, FLOAT(25) a
        // Double, and a bare float a Double unless it was spelled as real.
        if (f.scale) return NumericClass{NK::Double};
        if (f.real_spelling || (f.precision && *f.precision <= 24)) return NumericClass{NK::Float};
        return NumericClass{NK::Double};
      }
      // In DuckDB mode a float with a precision gets no class, so it takes no part in numeric
      // arithmetic.
      if (f.precision) return std::nullopt;
      return NumericClass{NK::Float};
    }
    case Tag::Double:
      return NumericClass{NK::Double};
    default:
      return std::nullopt;
  }
}

// Lets an integer join decimal arithmetic as a decimal of scale 0 with room for its largest value:
// 32 bits reach 2147483647, hence 10 digits, and 64 bits need 19 signed or 20 unsigned. 128 bits
// are held to 38, the cap used by the decimal rules. Floats give nothing.
std::optional<std::pair<std::uint64_t, std::uint64_t>> decimal_digits(const NumericClass& c) {
  using NK = NumericClass::Kind;
  if (c.kind == NK::Decimal) return std::pair<std::uint64_t, std::uint64_t>(c.precision, c.scale);
  if (c.kind != NK::Integer) return std::nullopt;
  std::uint64_t p = c.bits == 8 ? 3 : c.bits == 16 ? 5 : c.bits == 32 ? 10 : c.bits == 64 ? (c.is_unsigned ? 20 : 19) : 38;
  return std::pair<std::uint64_t, std::uint64_t>(p, 0);
}

// Widths of 128 are settled by sign alone, because the shifts below would leave the range of i128.
// For 8 bits the accepted ranges are -128 to 127 signed and 0 to 255 unsigned.
bool literal_fits_integer(i128 value, unsigned width, bool is_unsigned) {
  if (width >= 128) return !is_unsigned || value >= 0;
  if (is_unsigned) return value >= 0 && value < (i128(1) << width);
  return value >= -(i128(1) << (width - 1)) && value < (i128(1) << (width - 1));
}

// Reads a constant integer through nested minus signs, so -(5) gives -5. A decimal point or
// exponent is not a digit and makes the result empty, so 5.0 does not count as an integer literal.
std::optional<i128> integer_literal_value(const Expression& raw) {
  const Expression& e = ast::strip_paren_annotated(raw);
  if (e.is(K::Neg)) {
    auto v = integer_literal_value(e.as<ast::UnaryOp>().this_);
    if (!v) return std::nullopt;
    return -*v;
  }
  if (!e.is(K::Literal) || e.as<ast::Literal>().tag() != ast::Literal::Tag::Number) return std::nullopt;
  std::string_view text = ast::literal_text(e.as<ast::Literal>());
  // 38 digits stay below 2^127, about 1.7e38, so neither the accumulation below nor the negation
  // above can overflow.
  if (text.empty() || text.size() > 38) return std::nullopt;
  i128 v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Rounds up to the next signed type and forgets signedness. With the larger of two widths it gives
// the common type, so 16 and 64 bits lead to BigInt.
T signed_of_bits(unsigned bits) {
  if (bits <= 8) return T(T::TinyInt{});
  if (bits <= 16) return T(T::SmallInt{});
  if (bits <= 32) return T(T::Int{});
  if (bits <= 64) return T(T::BigInt{});
  return T(Tag::Int128);
}

// Types an integer constant by its value, starting at Int: 5 is an Int, 2147483648 a BigInt, and
// anything wider than 64 bits an Int128 in DuckDB or a plain Decimal in PostgreSQL. A lone sign,
// empty text, a non-digit or a value beyond 2^127-1 gives no type.
TypeResult integer_text_type(M m, std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size() || text.size() - i > 39) return std::nullopt;
  i128 v = 0;
  const i128 limit = (~static_cast<unsigned __int128>(0)) >> 1;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Tests v * 10 + digit against the limit in rearranged form, before the multiplication, since
    // signed overflow would be undefined behaviour.
    if (v > (limit - (text[i] - '0')) / 10) return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  if (negative) v = -v;
  if (literal_fits_integer(v, 32, false)) return T(T::Int{});
  if (literal_fits_integer(v, 64, false)) return T(T::BigInt{});
  return m == M::DuckDB ? T(Tag::Int128) : T(T::Decimal{});
}

// ---- the rules over arguments -----------------------------------------------------

struct Rules {
  // Operand types are requested through this reference. Inside the decimal branch of
  // numeric_arithmetic a local variable of the same name hides it.
  TypeAnnotator& a;
  M m;

  DialectType dialect() const { return m == M::DuckDB ? DialectType::DuckDB : DialectType::PostgreSQL; }

  // Gives the operand's type in the mode's normal form, which the class-based rules expect. An
  // empty type passes through unchanged, so callers must test it before use.
  TypeResult operand(const Expression& e) {
    TypeResult t = a.type_of(e);
    if (!t) return t;
    return normalize_type_for_mode(m, *t);
  }

  // Handles pairs in which at least one side has no numeric class. The op codes are shared with
  // numeric_arithmetic: 0 add, 1 subtract, 2 multiply, 3 divide, 4 modulo, 5 integer divide; the
  // last two have no temporal meaning and give no type.
  TypeResult temporal_arithmetic(int op, const T& l, const T& r) {
    // PostgreSQL accepts integers of at most 32 bits as a day count, so a date plus a BigInt has
    // no type there; DuckDB mode takes any integer width.
    auto small_int = [&](const T& t) {
      auto c = numeric_class(m, t);
      if (!c || c->kind != NumericClass::Kind::Integer) return false;
      return m == M::DuckDB || c->bits <= 32;
    };
    auto has_class = [&](const T& t) { return numeric_class(m, t).has_value(); };
    // Types without a time zone notion answer false, so the lambda can be called on either operand
    // without checking its tag first.
    auto tz = [](const T& t) {
      if (const auto* x = t.get_if<T::Time>()) return x->timezone;
      if (const auto* x = t.get_if<T::Timestamp>()) return x->timezone;
      return false;
    };
    auto time_with = [](bool zone) {
      T::Time t;
      t.timezone = zone;
      return T(t);
    };
    auto timestamp_with = [](bool zone) {
      T::Timestamp t;
      t.timezone = zone;
      return T(t);
    };
    const Tag L = l.tag(), R = r.tag();
    const bool pg = m == M::PostgreSQL;
    switch (op) {
      case 0:  // add
        if (L == Tag::Date && small_int(r)) return T(Tag::Date);
        if (small_int(l) && R == Tag::Date) return T(Tag::Date);
        if ((L == Tag::Interval || (L == Tag::Time && !tz(l))) && R == Tag::Date) return T(T::Timestamp{});
        if (L == Tag::Date && R == Tag::Time && !tz(r)) return T(T::Timestamp{});
        if (L == Tag::Interval && R == Tag::Time) return pg && tz(r) ? TypeResult() : TypeResult(time_with(tz(r)));
        if (L == Tag::Interval && R == Tag::Timestamp) return timestamp_with(tz(r));
        if (L == Tag::Date && R == Tag::Interval) return T(T::Timestamp{});
        if (L == Tag::Time && R == Tag::Interval) return pg && tz(l) ? TypeResult() : TypeResult(time_with(tz(l)));
        if (L == Tag::Timestamp && R == Tag::Interval) return timestamp_with(tz(l));
        if (L == Tag::Interval && R == Tag::Interval) return T(T::Interval{});
        return std::nullopt;
      case 1:  // subtract
        if (L == Tag::Date && small_int(r)) return T(Tag::Date);
        // The difference of two dates is a number of days, not an interval, and the modes differ
        // in its width.
        if (L == Tag::Date && R == Tag::Date) return pg ? T(T::Int{}) : T(T::BigInt{});
        if (L == Tag::Date && R == Tag::Timestamp && !tz(r)) return T(T::Interval{});
        if (L == Tag::Date && R == Tag::Interval) return T(T::Timestamp{});
        if (L == Tag::Time && R == Tag::Time) return pg && !tz(l) && !tz(r) ? TypeResult(T(T::Interval{})) : TypeResult();
        if (L == Tag::Time && R == Tag::Interval) return pg && tz(l) ? TypeResult() : TypeResult(time_with(tz(l)));
        if (L == Tag::Timestamp && !tz(l) && R == Tag::Date) return T(T::Interval{});
        if (L == Tag::Timestamp && R == Tag::Timestamp && tz(l) == tz(r)) return T(T::Interval{});
        if (L == Tag::Timestamp && R == Tag::Interval) return timestamp_with(tz(l));
        if (L == Tag::Interval && R == Tag::Interval) return T(T::Interval{});
        return std::nullopt;
      case 2:  // multiply
        // Scaling an interval works in either order for multiplication, whereas division below
        // needs the interval on the left.
        if ((L == Tag::Interval && has_class(r)) || (has_class(l) && R == Tag::Interval)) return T(T::Interval{});
        return std::nullopt;
      case 3:  // divide
        if (L == Tag::Interval && has_class(r)) return T(T::Interval{});
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  // The branches depend on their order: floating point is settled first, then all of PostgreSQL,
  // so what follows deals with DuckDB integers and decimals only. lv and rv hold the values of
  // operands that are integer constants, and lt and rt are the normalized types returned when one
  // side prevails.
  TypeResult numeric_arithmetic(int op, const NumericClass& l, const NumericClass& r, std::optional<i128> lv,
                                std::optional<i128> rv, const T& lt, const T& rt) {
    using NK = NumericClass::Kind;
    const bool pg = m == M::PostgreSQL;
    auto fp = [](const NumericClass& c) { return c.kind == NK::Float || c.kind == NK::Double; };
    if (fp(l) || fp(r)) {
      if (pg) {
        if (op == 4) return std::nullopt;
        if (l.kind == NK::Float && r.kind == NK::Float) return real_type();
        return T(T::Double{});
      }
      return (l.kind == NK::Double || r.kind == NK::Double) ? T(T::Double{}) : real_type();
    }
    if (pg) {
      if (op == 5) return std::nullopt;
      if (l.kind == NK::Decimal || r.kind == NK::Decimal) return T(T::Decimal{});
      // The wider operand decides: SmallInt plus BigInt takes 64 bits and becomes BigInt.
      return signed_of_bits(std::max(l.bits, r.bits));
    }
    // In DuckDB mode this division gives Double even for two integers. Two Float operands have
    // already returned real above.
    if (op == 3) return T(T::Double{});
    if (l.kind == NK::Decimal || r.kind == NK::Decimal) {
      if (op == 5) return T(T::Double{});
      auto a = decimal_digits(l), b = decimal_digits(r);
      if (!a || !b) return std::nullopt;
      auto [p1, s1] = *a;
      auto [p2, s2] = *b;
      std::uint64_t P = std::max(p1, p2), S = std::max(s1, s2), I = std::max(p1 - s1, p2 - s2);
      switch (op) {
        case 0:
        case 1: {
          // One digit is added for a carry, up to the cap. DECIMAL(10,2) plus an Int (10 digits)
          // has I = 10 and S = 2, so 12 + 1 gives DECIMAL(13,2). Two DECIMAL(18,3) would need 19
          // digits, but P is below 19, so the result stays at DECIMAL(18,3).
          std::uint64_t cap = P < 19 ? 18 : 38;
          return T(T::Decimal{static_cast<std::uint32_t>(std::min(cap, std::max(I + S, P) + 1)),
                              static_cast<std::uint32_t>(S)});
        }
        case 2: {
          if (s1 + s2 > 38) return std::nullopt;
          // Scales add up, and so do precisions, up to 38. While both inputs have at most 18
          // digits and the new scale is below 18, the precision is held at 18: DECIMAL(10,2) times
          // itself gives DECIMAL(18,4), not (20,4). DECIMAL(20,2) times DECIMAL(10,2) gives
          // DECIMAL(30,4).
          std::uint64_t precision = (P < 19 && s1 + s2 < 18 && p1 + p2 > 18) ? 18 : std::min<std::uint64_t>(p1 + p2, 38);
          return T(T::Decimal{static_cast<std::uint32_t>(precision), static_cast<std::uint32_t>(s1 + s2)});
        }
        case 4: {
          // A remainder needs no carry digit. If the aligned width passes 38 the result falls back
          // to Double: DECIMAL(38,0) with DECIMAL(38,10) would need 48 digits.
          std::uint64_t t = std::max(I + S, P);
          if (t <= 38) return T(T::Decimal{static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(S)});
          return T(T::Double{});
        }
        default:
          return std::nullopt;
      }
    }
    // Two integers: a literal that fits the other side keeps its type.
    if (lv.has_value() != rv.has_value()) {
      // Applies when exactly one side is a constant. A SmallInt column plus 5 stays SmallInt
      // although 5 alone would be an Int; plus 40000, which does not fit 16 bits, it goes on to
      // the promotion below.
      const NumericClass& other = lv ? r : l;
      i128 value = lv ? *lv : *rv;
      if (literal_fits_integer(value, other.bits, other.is_unsigned)) return lv ? rt : lt;
    }
    if (auto p = promote_integer_types(lt, rt, true)) return p;
    // Reached when promotion finds no type: the wider of the two widths is used, as a signed type.
    return signed_of_bits(std::max(l.bits, r.bits));
  }

  // Both operands need a type. One without a numeric class is enough to choose the temporal rules,
  // which is how an interval times a number gets there. Constant values are read from the
  // expressions themselves, because the types no longer carry them.
  TypeResult arithmetic(int op, const Expression& left, const Expression& right) {
    TypeResult l = operand(left), r = operand(right);
    if (!l || !r) return std::nullopt;
    auto lc = numeric_class(m, *l), rc = numeric_class(m, *r);
    if (!lc || !rc) return temporal_arithmetic(op, *l, *r);
    return numeric_arithmetic(op, *lc, *rc, integer_literal_value(left), integer_literal_value(right), *l, *r);
  }

  // A binary, JSON or array operand ends the search without a type, even after a string was seen.
  // Otherwise one string is enough, whatever is unknown beside it. Without a string, PostgreSQL
  // gives no type, while DuckDB still gives text if each operand is typed or NULL, so 1 || 2 is
  // text there only.
  TypeResult concat(const std::vector<const Expression*>& operands) {
    bool string_seen = false, untyped = false;
    for (const Expression* raw : operands) {
      const Expression& e = ast::strip_paren_annotated(*raw);
      if (is_string_literal(e)) {
        string_seen = true;
        continue;
      }
      TypeResult t = a.type_of(e);
      if (t) {
        switch (t->tag()) {
          case Tag::Binary: case Tag::VarBinary: case Tag::Blob: case Tag::Json: case Tag::JsonB: case Tag::Array:
          case Tag::List:
            return std::nullopt;
          default:
            if (is_string_type(*t)) string_seen = true;
        }
      } else if (!e.is(K::Null)) {
        untyped = true;
      }
    }
    if (string_seen || (m == M::DuckDB && !untyped)) return text_type(m);
    return std::nullopt;
  }

  // An argument of unknown type still gives text; only a known binary or array type withholds the
  // answer.
  TypeResult string_function(const Expression* first) {
    if (first == nullptr) return text_type(m);
    TypeResult t = a.type_of(*first);
    if (t && (t->tag() == Tag::Binary || t->tag() == Tag::VarBinary || t->tag() == Tag::Blob || t->tag() == Tag::Array))
      return std::nullopt;
    return text_type(m);
  }

  // Fills t even when it returns no class. avg depends on this to tell an untyped operand from a
  // typed one that is not a number.
  std::optional<NumericClass> class_of(const Expression& e, TypeResult& t) {
    t = operand(e);
    if (!t) return std::nullopt;
    return numeric_class(m, *t);
  }

  // The operand's type is kept, except that PostgreSQL drops the precision and scale of a decimal.
  TypeResult abs(const Expression& e) {
    TypeResult t;
    auto c = class_of(e, t);
    if (!c) return std::nullopt;
    if (c->kind == NumericClass::Kind::Decimal && m == M::PostgreSQL) return T(T::Decimal{});
    return t;
  }

  TypeResult sign(const Expression& e) {
    TypeResult t;
    auto c = class_of(e, t);
    if (!c) return std::nullopt;
    if (m == M::DuckDB) return T(T::TinyInt{});
    return c->kind == NumericClass::Kind::Decimal ? T(T::Decimal{}) : T(T::Double{});
  }

  // Integers become Double in both modes. In DuckDB mode a decimal keeps its precision and loses
  // its scale, so DECIMAL(10,2) gives DECIMAL(10,0).
  TypeResult floor_ceil(const Expression& e) {
    TypeResult t;
    auto c = class_of(e, t);
    if (!c) return std::nullopt;
    switch (c->kind) {
      case NumericClass::Kind::Integer: return T(T::Double{});
      case NumericClass::Kind::Decimal:
        return m == M::DuckDB ? T(T::Decimal{c->precision, 0u}) : T(T::Decimal{});
      case NumericClass::Kind::Float: return m == M::DuckDB ? real_type() : T(T::Double{});
      case NumericClass::Kind::Double: return T(T::Double{});
    }
    return std::nullopt;
  }

  // Arguments are read from left to right; the first Float or Double settles the result and an
  // argument without a class ends it with no type. A decimal changes the outcome only in
  // PostgreSQL mode, and only when no floating argument is present.
  TypeResult math(const std::vector<const Expression*>& args) {
    bool decimal = false;
    for (const Expression* e : args) {
      TypeResult t;
      auto c = class_of(*e, t);
      if (!c) return std::nullopt;
      if (c->kind == NumericClass::Kind::Float || c->kind == NumericClass::Kind::Double) return T(T::Double{});
      if (c->kind == NumericClass::Kind::Decimal) decimal = true;
    }
    return m == M::PostgreSQL && decimal ? T(T::Decimal{}) : T(T::Double{});
  }

  TypeResult deviation(const Expression& e) {
    TypeResult t;
    auto c = class_of(e, t);
    if (!c) return std::nullopt;
    if (c->kind == NumericClass::Kind::Integer || c->kind == NumericClass::Kind::Decimal)
      return m == M::DuckDB ? T(T::Double{}) : T(T::Decimal{});
    return T(T::Double{});
  }

  TypeResult sum(const Expression& e) {
    // DuckDB passes the raw, unnormalized type to sum_type; the classes below serve PostgreSQL
    // alone.
    if (m == M::DuckDB) return sum_type(a, a.type_of(e));
    TypeResult t = operand(e);
    if (!t) return std::nullopt;
    auto c = numeric_class(M::PostgreSQL, *t);
    if (!c) return t->tag() == Tag::Interval ? t : std::nullopt;
    switch (c->kind) {
      // The sum is wider than its input: up to 32 bits gives BigInt, and BigInt itself gives
      // Decimal.
      case NumericClass::Kind::Integer: return c->bits <= 32 ? T(T::BigInt{}) : T(T::Decimal{});
      case NumericClass::Kind::Decimal: return T(T::Decimal{});
      case NumericClass::Kind::Float: return real_type();
      case NumericClass::Kind::Double: return T(T::Double{});
    }
    return std::nullopt;
  }

  TypeResult avg(const Expression& e) {
    TypeResult t;
    auto c = class_of(e, t);
    // No class leaves two cases: an untyped operand, which ends here, and temporal types, which
    // can be averaged. The average of dates can fall within a day, so DuckDB mode gives a
    // Timestamp.
    if (!c) {
      if (!t) return std::nullopt;
      if (t->tag() == Tag::Interval) return t;
      if (m == M::DuckDB) {
        if (t->tag() == Tag::Date) return T(T::Timestamp{});
        if (t->tag() == Tag::Time || t->tag() == Tag::Timestamp) return t;
      }
      return std::nullopt;
    }
    if (c->kind == NumericClass::Kind::Integer || c->kind == NumericClass::Kind::Decimal)
      return m == M::DuckDB ? T(T::Double{}) : T(T::Decimal{});
    return T(T::Double{});
  }

  // DuckDB returns the operand type as it is. PostgreSQL drops length and precision, so
  // VARCHAR(10) gives plain VarChar; times and timestamps are rebuilt so that only the time zone
  // flag survives.
  TypeResult min_max(const Expression& e) {
    TypeResult t = operand(e);
    if (!t || m == M::DuckDB) return t;
    switch (t->tag()) {
      case Tag::Decimal: return T(T::Decimal{});
      case Tag::VarChar: return T(T::VarChar{});
      case Tag::Char: return std::nullopt;
      case Tag::Time: {
        T::Time x;
        x.timezone = t->get_if<T::Time>()->timezone;
        return T(x);
      }
      case Tag::Timestamp: {
        T::Timestamp x;
        x.timezone = t->get_if<T::Timestamp>()->timezone;
        return T(x);
      }
      default: return t;
    }
  }

  // In PostgreSQL mode the presence of digits changes the type: rounding an integer gives Double
  // without them and Decimal with them, and a floating operand with digits has no type.
  TypeResult round(const Expression& e, const Expression* digits) {
    TypeResult t;
    auto c = class_of(e, t);
    if (!c) return std::nullopt;
    using NK = NumericClass::Kind;
    if (m == M::PostgreSQL) {
      if (digits == nullptr) return c->kind == NK::Decimal ? T(T::Decimal{}) : T(T::Double{});
      if (c->kind == NK::Integer || c->kind == NK::Decimal) return T(T::Decimal{});
      return std::nullopt;
    }
    switch (c->kind) {
      case NK::Integer:
        // Signed integers keep their width. Unsigned ones move to a signed type that holds their
        // range: up to 32 bits to BigInt, 64 bits to Int128, and 128 bits to Double.
        if (!c->is_unsigned) return signed_of_bits(c->bits);
        if (c->bits <= 32) return T(T::BigInt{});
        return c->bits == 64 ? T(Tag::Int128) : T(T::Double{});
      case NK::Decimal: {
        if (digits == nullptr) return T(T::Decimal{c->precision, 0u});
        auto v = integer_literal_value(*digits);
        // The result scale must be known here, so digits has to be a non-negative integer
        // constant; a column or a negative count gives no type.
        if (!v || *v < 0 || *v > i128(0xFFFFFFFFu)) return std::nullopt;
        // Rounding cannot add scale: DECIMAL(10,2) rounded to 1 gives (10,1), and rounded to 5
        // stays (10,2).
        return T(T::Decimal{c->precision, static_cast<std::uint32_t>(std::min<i128>(*v, c->scale))});
      }
      case NK::Float: return real_type();
      case NK::Double: return T(T::Double{});
    }
    return std::nullopt;
  }

  TypeResult trunc(const Expression& e) {
    TypeResult t = operand(e);
    if (!t) return std::nullopt;
    if (t->tag() == Tag::Date) {
      T::Timestamp ts;
      // Truncating a date gives a timestamp with time zone in PostgreSQL mode and without one in
      // DuckDB mode.
      ts.timezone = m == M::PostgreSQL;
      return T(ts);
    }
    if (t->tag() == Tag::Timestamp) {
      T::Timestamp ts;
      ts.timezone = t->get_if<T::Timestamp>()->timezone;
      return T(ts);
    }
    if (t->tag() == Tag::Interval) return t;
    return std::nullopt;
  }

  // DuckDB takes the first argument's raw type. In PostgreSQL mode the second argument can widen
  // an integer: with a decimal second the result is Decimal, with a floating one Double. A
  // floating first argument is returned before the second is considered, even if that one is
  // untyped.
  TypeResult nullif(const Expression& first, const Expression& second) {
    if (m == M::DuckDB) return a.type_of(first);
    TypeResult A = operand(first), B = operand(second);
    if (!A) return std::nullopt;
    auto ac = numeric_class(m, *A);
    std::optional<NumericClass> bc = B ? numeric_class(m, *B) : std::nullopt;
    using NK = NumericClass::Kind;
    if (ac && (ac->kind == NK::Float || ac->kind == NK::Double)) return A;
    // When either side is not numeric, the types must be equal after normalization for the first
    // to be returned.
    auto equal = [&]() -> TypeResult { return B && *A == *B ? A : std::nullopt; };
    if (!ac || !bc) return equal();
    if (bc->kind == NK::Integer) return A;
    if (bc->kind == NK::Decimal) return ac->kind == NK::Decimal ? A : T(T::Decimal{});
    return T(T::Double{});
  }

  // PostgreSQL gives Double whatever the part. In DuckDB mode the type depends on the part's text,
  // so a part that is not a plain string constant gives no type.
  TypeResult date_part(const Expression& part) {
    if (m == M::PostgreSQL) return T(T::Double{});
    const Expression& p = ast::strip_paren_annotated(part);
    if (!p.is(K::Literal) || p.as<ast::Literal>().tag() != ast::Literal::Tag::String) return std::nullopt;
    std::string_view text = ast::literal_text(p.as<ast::Literal>());
    if (ascii_iequals(text, "epoch") || ascii_iequals(text, "julian")) return T(T::Double{});
    return T(T::BigInt{});
  }

  // COALESCE, GREATEST, LEAST, CASE results and, with the mode's
  // normalization, IFNULL and NVL.
  TypeResult coalesce(const std::vector<const Expression*>& args) {
    // Folds the arguments from left to right into acc. String constants and, in DuckDB mode,
    // integer constants are set aside so that they yield to typed arguments: a SmallInt column
    // with the constant 1 stays SmallInt. NULL arguments are skipped.
    TypeResult acc;
    bool string_skipped = false;
    std::vector<i128> literals;
    for (const Expression* raw : args) {
      const Expression& e = ast::strip_paren_annotated(*raw);
      if (e.is(K::Null)) continue;
      if (is_string_literal(e)) {
        string_skipped = true;
        continue;
      }
      if (m == M::DuckDB)
        if (auto v = integer_literal_value(e)) {
          literals.push_back(*v);
          continue;
        }
      const TypeResult& t = a.type_of(e);
      // One argument of unknown type leaves the whole expression untyped, since it could have
      // changed the common type.
      if (!t) return std::nullopt;
      acc = coalesce_step(dialect(), acc, *t);
      if (!acc) return std::nullopt;
    }
    for (i128 v : literals) {
      i128 magnitude = v < 0 ? -v : v;
      std::string digits;
      // A do-while loop, so that 0 still yields the digit "0"; an empty string would have no type.
      do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
      } while (magnitude > 0);
      TypeResult lt = integer_text_type(m, digits);
      if (!lt) return std::nullopt;
      if (!acc) {
        acc = lt;
        continue;
      }
      // A constant that fits the integer type found so far leaves it alone; a larger one widens
      // it. With an Int in acc, 100 changes nothing, while 3000000000 is typed as BigInt and
      // merged below.
      if (auto info = integer_type_info(*acc); info && acc->tag() != Tag::Custom &&
                                               literal_fits_integer(v, info->bits, info->is_unsigned))
        continue;
      acc = common_set_operation_type(*acc, *lt, dialect(), 0);
      if (!acc) return std::nullopt;
    }
    // Set-aside strings count only when nothing else gave a type: a date with a string constant is
    // a Date, a string with NULL is text, and NULL alone has no type.
    if (acc) return acc;
    if (string_skipped) return text_type(m);
    return std::nullopt;
  }

  // Returns a ModeAnswer rather than a TypeResult because it needs both empty outcomes: an untyped
  // operand is declined, while a typed one that is neither numeric nor an interval is answered
  // with no type.
  ModeAnswer negation(const Expression& operand_node) {
    TypeResult t = a.type_of(operand_node);
    if (!t) return kDeclined;
    T n = normalize_type_for_mode(m, *t);
    if (m == M::PostgreSQL && n.tag() == Tag::Decimal) n = T(T::Decimal{});
    if (n.tag() == Tag::Interval) return answer(n);
    if (numeric_class(m, n)) return answer(n);
    return none();
  }
};

// The pointers refer to nodes inside e, so they stay valid after the vector is gone but must not
// outlive e.
std::vector<const Expression*> child_list(const Expression& e) {
  std::vector<const Expression*> out;
  append_direct_children(e, out);
  return out;
}

}  // namespace

// Moving matters for nested types: wrapping an element type in an array can then take it over
// without a deep copy. The cast selects the copying overload, which builds a new value for the two
// kinds that change.
T normalize_type_for_mode(M m, T&& t) {
  // Only a float or decimal at the top changes: anything else is moved on.
  if (t.tag() == Tag::Float || t.tag() == Tag::Decimal) return normalize_type_for_mode(m, static_cast<const T&>(t));
  return std::move(t);
}

// PostgreSQL reduces floats to real or Double with the same limit of 24 as numeric_class; a float
// with a scale is left as it is, and numeric_class reads it as Double. DuckDB writes out missing
// decimal parts, so DECIMAL becomes (18,3) and DECIMAL(10) becomes (10,0). Types nested in arrays
// are not touched.
T normalize_type_for_mode(M m, const T& t) {
  if (m == M::PostgreSQL) {
    if (const auto* f = t.get_if<T::Float>(); f && !f->scale) {
      if (f->real_spelling || (f->precision && *f->precision <= 24)) return real_type();
      return T(T::Double{});
    }
    return t;
  }
  if (const auto* d = t.get_if<T::Decimal>())
    return T(T::Decimal{d->precision.value_or(18), d->scale.value_or(d->precision ? 0u : 3u)});
  return t;
}

// One step of the left-to-right fold, with an empty before marking the start. In a dialect with a
// typing mode only next is normalized, so before should be the result of an earlier step. Other
// dialects use common_type and take the first type unchanged.
TypeResult coalesce_step(DialectType dialect, const TypeResult& before, const T& next) {
  const std::optional<M> m = typing_mode(dialect);
  if (!m) return before ? common_type(dialect, *before, next) : next;
  T n = normalize_type_for_mode(*m, next);
  if (!before) return n;
  return common_set_operation_type(*before, n, dialect, 0);
}

// Expects a Literal node, since the cast is made without a check.
TypeResult mode_literal_type(M m, const Expression& e) {
  const auto& lit = e.as<ast::Literal>();
  if (is_string_literal(e)) return text_type(m);
  if (lit.tag() != ast::Literal::Tag::Number) return literal_type(e);
  std::string_view text = ast::literal_text(lit);
  // The exponent is tested before the point because 1.5e3 contains both and must not be read as a
  // plain decimal.
  if (text.find_first_of("eE") != std::string_view::npos) return m == M::DuckDB ? T(T::Double{}) : T(T::Decimal{});
  if (auto dot = text.find('.'); dot != std::string_view::npos) {
    // Counts the digits on both sides of the point for the precision and those after it for the
    // scale: 12.34 gives DECIMAL(4,2) and 0.5 gives DECIMAL(2,1) in DuckDB mode. A second point or
    // any other character gives no type.
    std::size_t digits = 0, after = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i == dot) continue;
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      ++digits;
      if (i > dot) ++after;
    }
    if (m == M::PostgreSQL) return T(T::Decimal{});
    if (digits > 38) return std::nullopt;
    return T(T::Decimal{static_cast<std::uint32_t>(std::max<std::size_t>(digits, 1)), static_cast<std::uint32_t>(after)});
  }
  return integer_text_type(m, text);
}

ModeAnswer dialect_function_type_of(TypeAnnotator& a, M m, const Expression& call) {
  const auto& f = call.as<ast::Function>();
  // The lookup below ignores case, which would be wrong for a quoted name, so such calls are
  // declined first.
  if (f.quoted) return kDeclined;
  const std::string upper = ascii_upper(f.name);
  const ModeFunctionRow* row = nullptr;
  // The scan does not stop at a match, so if a name stood in the table twice, the later row would
  // apply.
  for (const ModeFunctionRow& r : kModeFunctions)
    if (upper == r.name) row = &r;
  if (row == nullptr) return kDeclined;
  Rules rules{a, m};
  std::vector<const Expression*> args;
  for (const auto& arg : f.args) args.push_back(&arg);
  const Expression* first = args.empty() ? nullptr : args.front();
  // Each row holds one rule per mode. In the cases below, an argument count the rule does not
  // cover is mostly declined, while a missing first argument usually gives none().
  switch (m == M::DuckDB ? row->duckdb : row->postgres) {
    case ModeRule::Declined: return kDeclined;
    case ModeRule::Sum: return first ? answer(rules.sum(*first)) : none();
    case ModeRule::Avg: return first ? answer(rules.avg(*first)) : none();
    case ModeRule::Minmax: return args.size() == 1 ? answer(rules.min_max(*first)) : kDeclined;
    case ModeRule::Abs: return first ? answer(rules.abs(*first)) : none();
    case ModeRule::Sign: return first ? answer(rules.sign(*first)) : none();
    case ModeRule::Round:
      if (args.size() >= 3) return kDeclined;
      if (!first) return none();
      return answer(rules.round(*first, args.size() == 2 ? args[1] : nullptr));
    case ModeRule::FloorCeil:
      if (args.size() >= 2) return kDeclined;
      return first ? answer(rules.floor_ceil(*first)) : none();
    case ModeRule::Math: return args.empty() ? kDeclined : answer(rules.math(args));
    case ModeRule::Mod: return args.size() == 2 ? answer(rules.arithmetic(4, *args[0], *args[1])) : kDeclined;
    case ModeRule::Nullif: return args.size() == 2 ? answer(rules.nullif(*args[0], *args[1])) : kDeclined;
    case ModeRule::Coalesce: return answer(rules.coalesce(args));
    case ModeRule::ListValue: {
      // A list of one list literal takes the inner list's type over rather
      // than copying it: a copy at each level costs time and memory with
      // the square of the nesting (4,000 levels: 0.49 s, 270 MB). The inner
      // list keeps no type of its own, as a nested array literal.
      if (args.size() == 1 && is_list_literal(*first)) {
        TypeResult element = a.take_type(*first);
        if (!element) return none();
        return answer(T(T::Array{normalize_type_for_mode(m, std::move(*element)), std::nullopt}));
      }
      // An empty list has no elements to fold, so coalesce finds no type and the list has none
      // either.
      TypeResult element = rules.coalesce(args);
      if (!element) return none();
      return answer(T(T::Array{std::move(*element), std::nullopt}));
    }
    case ModeRule::Deviation: return first ? answer(rules.deviation(*first)) : none();
    case ModeRule::DatePart: return args.size() == 2 ? answer(rules.date_part(*args[0])) : kDeclined;
    // The value to truncate is the second argument, whereas DatePart above reads its part name
    // from the first.
    case ModeRule::DateTrunc: return args.size() == 2 ? answer(rules.trunc(*args[1])) : kDeclined;
    case ModeRule::Concat: return answer(rules.concat(args));
    case ModeRule::String: return answer(rules.string_function(first));
    case ModeRule::Length: return answer(m == M::DuckDB ? T(T::BigInt{}) : T(T::Int{}));
    case ModeRule::FirstArg: return first ? answer(rules.operand(*first)) : none();
    case ModeRule::UserName:
      if (!args.empty()) return kDeclined;
      return answer(m == M::DuckDB ? T(T::VarChar{}) : T(T::Custom{"NAME"}));
    case ModeRule::VarChar: return answer(T(T::VarChar{}));
    case ModeRule::Text: return answer(T(Tag::Text));
    case ModeRule::BigInt: return answer(T(T::BigInt{}));
    case ModeRule::Boolean: return answer(T(Tag::Boolean));
    case ModeRule::Double: return answer(T(T::Double{}));
    case ModeRule::Date: return answer(T(Tag::Date));
    case ModeRule::Time: return answer(T(T::Time{}));
    case ModeRule::TimeTz: {
      T::Time t;
      t.timezone = true;
      return answer(T(t));
    }
    case ModeRule::Timestamp: return answer(T(T::Timestamp{}));
    case ModeRule::TimestampTz: return answer(tz_timestamp());
    case ModeRule::Interval: return answer(T(T::Interval{}));
    case ModeRule::Uuid: return answer(T(Tag::Uuid));
  }
  return kDeclined;
}

ModeAnswer dialect_type_of(TypeAnnotator& a, M m, const Expression& e) {
  Rules rules{a, m};
  const bool duck = m == M::DuckDB;
  // Returns null for a node without children. The pointer refers into e, not into the temporary
  // vector, so it outlives this lambda.
  auto first_of = [&]() -> const Expression* {
    auto c = child_list(e);
    return c.empty() ? nullptr : c.front();
  };
  switch (e.kind()) {
    case K::Literal:
      return answer(mode_literal_type(m, e));
    case K::Column: {
      // A column the annotator cannot type is answered with no type rather than declined.
      TypeResult t = a.generic_type_of(e);
      return answer(t ? TypeResult(normalize_type_for_mode(m, *t)) : t);
    }
    case K::Cast:
    case K::TryCast:
    case K::SafeCast:
      // The target type alone decides; the operand is not looked at.
      return answer(normalize_type_for_mode(m, e.as<ast::Cast>().to));
    case K::Case: {
      const auto& c = e.as<ast::Case>();
      // Only the THEN and ELSE results are collected. The conditions do not affect the type, and a
      // missing ELSE adds nothing, just as a NULL would.
      std::vector<const Expression*> items;
      for (const auto& [when, then] : c.whens) items.push_back(&then);
      if (c.else_) items.push_back(&*c.else_);
      return answer(rules.coalesce(items));
    }
    case K::Add: return answer(rules.arithmetic(0, e.as<ast::BinaryOp>().left, e.as<ast::BinaryOp>().right));
    case K::Sub: return answer(rules.arithmetic(1, e.as<ast::BinaryOp>().left, e.as<ast::BinaryOp>().right));
    case K::Mul: return answer(rules.arithmetic(2, e.as<ast::BinaryOp>().left, e.as<ast::BinaryOp>().right));
    case K::Div: return answer(rules.arithmetic(3, e.as<ast::BinaryOp>().left, e.as<ast::BinaryOp>().right));
    case K::Mod: return answer(rules.arithmetic(4, e.as<ast::BinaryOp>().left, e.as<ast::BinaryOp>().right));
    case K::ModFunc: return answer(rules.arithmetic(4, e.as<ast::BinaryFunc>().this_, e.as<ast::BinaryFunc>().expression));
    case K::IntDiv:
      // Declining here keeps op 5 from reaching the PostgreSQL branch of the arithmetic rules.
      if (!duck) return kDeclined;
      return answer(rules.arithmetic(5, e.as<ast::BinaryFunc>().this_, e.as<ast::BinaryFunc>().expression));
    case K::Concat: {
      const auto& b = e.as<ast::BinaryOp>();
      return answer(rules.concat({&b.left, &b.right}));
    }
    case K::Neg:
      return rules.negation(e.as<ast::UnaryOp>().this_);
    case K::Function:
      return dialect_function_type_of(a, m, e);
    case K::ConcatWs: case K::Left: case K::Right: case K::Repeat: case K::Lpad: case K::Rpad:
      // These give text without looking at their operands; the next group can withhold the type
      // when its first operand is binary or an array.
      return answer(text_type(m));
    case K::Substring: case K::Trim: case K::Replace: case K::StringAgg:
    case K::Upper: case K::Lower: case K::LTrim: case K::RTrim: case K::Reverse: case K::Initcap:
      return answer(rules.string_function(first_of()));
    case K::Length: case K::StrPosition:
      return answer(duck ? T(T::BigInt{}) : T(T::Int{}));
    case K::Abs: return first_of() ? answer(rules.abs(*first_of())) : none();
    case K::Round: {
      const auto& r = e.as<ast::RoundFunc>();
      return answer(rules.round(r.this_, r.decimals ? &*r.decimals : nullptr));
    }
    case K::Floor: {
      const auto& f = e.as<ast::FloorFunc>();
      // A scale or a TO unit is answered with no type, unlike the same function called by name,
      // where extra arguments are declined.
      if (f.scale || f.to) return none();
      return answer(rules.floor_ceil(f.this_));
    }
    case K::Ceil: {
      const auto& f = e.as<ast::CeilFunc>();
      if (f.decimals || f.to) return none();
      return answer(rules.floor_ceil(f.this_));
    }
    case K::Power: {
      const auto& b = e.as<ast::BinaryFunc>();
      return answer(rules.math({&b.this_, &b.expression}));
    }
    case K::Sqrt: case K::Ln: case K::Exp:
      return first_of() ? answer(rules.math({first_of()})) : none();
    case K::Sign: return first_of() ? answer(rules.sign(*first_of())) : none();
    case K::Greatest: case K::Least: case K::Coalesce: {
      std::vector<const Expression*> items;
      for (const auto& x : e.as<ast::VarArgFunc>().expressions) items.push_back(&x);
      return answer(rules.coalesce(items));
    }
    case K::CurrentDate: return answer(T(Tag::Date));
    case K::CurrentTime: {
      T::Time t;
      t.timezone = true;
      return answer(T(t));
    }
    case K::CurrentTimestamp: return answer(tz_timestamp());
    case K::Localtime: return answer(T(T::Time{}));
    case K::Localtimestamp: return answer(T(T::Timestamp{}));
    case K::DateTrunc: case K::TimestampTrunc: return answer(rules.trunc(e.as<ast::DateTruncFunc>().this_));
    // PostgreSQL types EXTRACT as Decimal, although the DatePart rule for function calls gives
    // Double.
    case K::Extract: return duck ? kDeclined : answer(T(T::Decimal{}));
    case K::NullIf: {
      const auto& b = e.as<ast::BinaryFunc>();
      return answer(rules.nullif(b.this_, b.expression));
    }
    case K::IfNull: case K::Nvl: {
      const auto& b = e.as<ast::BinaryFunc>();
      return answer(rules.coalesce({&b.this_, &b.expression}));
    }
    case K::Count: case K::RowNumber: case K::Rank: case K::DenseRank:
      return answer(T(T::BigInt{}));
    case K::Sum: return first_of() ? answer(rules.sum(*first_of())) : none();
    case K::Avg: return first_of() ? answer(rules.avg(*first_of())) : none();
    case K::Min: case K::Max: return first_of() ? answer(rules.min_max(*first_of())) : none();
    case K::Stddev: case K::StddevPop: case K::StddevSamp: case K::Variance: case K::VarPop: case K::VarSamp:
      return first_of() ? answer(rules.deviation(*first_of())) : none();
    case K::LogicalAnd: case K::LogicalOr: case K::NullSafeEq: case K::NullSafeNeq:
      return answer(T(Tag::Boolean));
    case K::Lead: case K::Lag:
      // Typed from the value expression alone.
      return answer(rules.operand(e.as<ast::LeadLagFunc>().this_));
    case K::Random: return answer(T(T::Double{}));
    case K::Year: case K::Month: case K::Day: case K::Hour: case K::Minute: case K::Second:
      return duck ? answer(T(T::BigInt{})) : kDeclined;
    case K::Epoch: return duck ? answer(T(T::Double{})) : kDeclined;
    case K::SessionUser: case K::CurrentSchema: case K::CurrentUser:
      return answer(duck ? T(T::VarChar{}) : T(T::Custom{"NAME"}));
    case K::ToChar: return duck ? kDeclined : answer(T(Tag::Text));
    case K::Uuid: return answer(T(Tag::Uuid));
    // Kinds without a rule end here as declined, so a new kind needs its own case before this mode
    // can type it.
    default:
      return kDeclined;
  }
}

}  // namespace varilex::optimizer
