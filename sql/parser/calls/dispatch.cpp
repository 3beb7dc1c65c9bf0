// The dispatch of a call by its name: the ClickHouse bitwise names and the
// BigQuery ROUND, SAFE_DIVIDE and TIMESTAMP forms, the typed one-argument
// functions, and the generic call for every other name.
#include <algorithm>
#include <array>
#include <utility>

#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/type_builders.h"

namespace varilex {

using namespace calls_detail;

namespace {

using NameKind = std::pair<std::string_view, K>;

// Sorted by name: the one-argument functions with a typed node of their own.
constexpr std::array<NameKind, 36> kTypedUnary = {{
    {"ABS", K::Abs},
    {"ACOS", K::Acos},
    {"ARRAY_COMPACT", K::ArrayCompact},
    {"ARRAY_DISTINCT", K::ArrayDistinct},
    {"ARRAY_REVERSE", K::ArrayReverse},
    {"ASIN", K::Asin},
    {"CARDINALITY", K::Cardinality},
    {"COS", K::Cos},
    {"DAY", K::Day},
    {"DAYOFMONTH", K::DayOfMonth},
    {"DAYOFWEEK", K::DayOfWeek},
    {"DAYOFWEEK_ISO", K::DayOfWeekIso},
    {"DAYOFYEAR", K::DayOfYear},
    {"DEGREES", K::Degrees},
    {"EPOCH", K::Epoch},
    {"EPOCH_MS", K::EpochMs},
    {"EXP", K::Exp},
    {"EXPLODE", K::Explode},
    {"EXPLODE_OUTER", K::ExplodeOuter},
    {"HOUR", K::Hour},
    {"LN", K::Ln},
    {"LOWER", K::Lower},
    {"MAP_FROM_ENTRIES", K::MapFromEntries},
    {"MAP_KEYS", K::MapKeys},
    {"MAP_VALUES", K::MapValues},
    {"MINUTE", K::Minute},
    {"MONTH", K::Month},
    {"QUARTER", K::Quarter},
    {"RADIANS", K::Radians},
    {"SECOND", K::Second},
    {"SIN", K::Sin},
    {"SQRT", K::Sqrt},
    {"TAN", K::Tan},
    {"UPPER", K::Upper},
    {"WEEKOFYEAR", K::WeekOfYear},
    {"YEAR", K::Year},
}};

// The binary search relies on the table staying sorted by name; an entry out of place could be
// missed. The search gives the first name not below the one asked for, so the equality test is
// needed: COT lands on DAY and is refused. Names must come in upper case.
std::optional<K> typed_unary_kind(std::string_view canonical) {
  auto it = std::lower_bound(kTypedUnary.begin(), kTypedUnary.end(), canonical,
                             [](const NameKind& e, std::string_view n) { return e.first < n; });
  if (it == kTypedUnary.end() || it->first != canonical) return std::nullopt;
  return it->second;
}

// Reads the whole list and the closing parenthesis before choosing a node, because the choice
// depends on the argument count. A count that does not fit falls through to an ordinary function
// with the name as passed: ROUND(x, 2, y) keeps all three arguments that way.
ParseResult<Expression> parse_bigquery_special(Parser& p, std::string name, const std::string& upper) {
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_table_function_arguments(p));
  VANTREL_TRY(expect_token(p, T::RParen));
  const std::size_t n = args.size();
  if (upper == "ROUND" && (n == 1 || n == 2)) {
    ast::RoundFunc r;
    r.this_ = std::move(args[0]);
    if (n == 2) r.decimals = std::move(args[1]);
    return Expression::make(K::Round, std::move(r));
  }
  if (upper == "SAFE_DIVIDE" && n == 2) {
    return Expression::make(K::SafeDivide, ast::SafeDivide{std::move(args[0]), std::move(args[1])});
  }
  if (upper == "TIMESTAMP" && (n == 1 || n == 2)) {
    ast::TimestampFunc t;
    t.this_ = std::move(args[0]);
    if (n == 2) t.zone = std::move(args[1]);
    // Set with or without a zone argument, since BigQuery's TIMESTAMP is an absolute point in
    // time.
    t.with_tz = true;
    return Expression::make(K::Timestamp, std::move(t));
  }
  ast::Function f;
  f.name = std::move(name);
  f.args = std::move(args);
  return Expression::make(K::Function, std::move(f));
}

}  // namespace

// Expects the cursor just after the opening parenthesis, and upper to be the upper-case form of
// name: the tests use upper, while the generic call gets name as written. The dialect's special
// forms are tried before the typed table, and the generic reader takes what is left.
ParseResult<Expression> parse_function_by_name(Parser& p, std::string name, std::string upper, bool quoted) {
  if (p.is(DialectType::ClickHouse) &&
      (upper == "BITOR" || upper == "BITAND" || upper == "BITXOR" || upper == "BITSHIFTLEFT" ||
       upper == "BITSHIFTRIGHT"))
    return parse_generic_function_call(p, std::move(name), quoted);
  if (p.is(DialectType::BigQuery) && !quoted && (upper == "ROUND" || upper == "SAFE_DIVIDE" || upper == "TIMESTAMP"))
    return parse_bigquery_special(p, std::move(name), upper);
  const std::string& canonical = upper;
  // Has no node of its own: TIME_TO_TIME_STR(x) is read as a cast of x to text.
  if (canonical == "TIME_TO_TIME_STR") {
    ast::Cast c;
    VANTREL_ASSIGN_OR_RETURN(c.this_, parse_expression_guarded(p));
    VANTREL_TRY(expect_token(p, T::RParen));
    c.to = tb::text();
    return Expression::make(K::Cast, std::move(c));
  }
  // A name in the table takes exactly one argument; ABS(a, b) fails at the comma, where the
  // closing parenthesis is expected, and does not fall back to the generic call.
  if (auto kind = typed_unary_kind(canonical)) {
    ast::UnaryFunc u;
    VANTREL_ASSIGN_OR_RETURN(u.this_, parse_expression_guarded(p));
    // These three also accept an alias inside the parentheses, as in LOWER(x AS y). It has to be
    // taken before the closing parenthesis is expected, and it wraps the argument, not the call.
    if (*kind == K::Abs || *kind == K::Lower || *kind == K::Upper) u.this_ = parse_alias_after_as(p, std::move(u.this_));
    VANTREL_TRY(expect_token(p, T::RParen));
    return Expression::make(*kind, std::move(u));
  }
  return parse_generic_function_call(p, std::move(name), quoted);
}

// Entry for callers with an unquoted name: passing false keeps BigQuery's special forms open to
// it.
ParseResult<Expression> parse_call_body(Parser& p, std::string name, std::string upper_name) {
  return parse_function_by_name(p, std::move(name), std::move(upper_name), false);
}

}  // namespace varilex
