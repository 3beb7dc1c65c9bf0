// The Oracle dialect's own types and their argument limits.
#include <string>

#include "sql/parser/core/data_types.h"

#include "sql/ast/generated/records_data_types.h"

namespace varilex {

namespace {

using T = TokenType;
// Both the ceiling for lengths and the guarantee that the narrowing to 32 bits below loses
// nothing.
constexpr std::uint64_t kU32Max = 4294967295u;

// Character lengths: a value that is negative or does not fit 32 bits is
// refused as negative; one outside the range with the range message.
ParseResult<std::uint32_t> expect_number_in_range(Parser& p, std::string_view label, std::uint64_t low,
                                                  std::uint64_t high) {
  // Read as a signed 64-bit number, so the checks below see the whole value before it is narrowed.
  VANTREL_ASSIGN_OR_RETURN(std::int64_t v, expect_number(p));
  if (v < 0 || static_cast<std::uint64_t>(v) > kU32Max) {
    std::string msg(label);
    msg += " must be non-negative";
    return vantrel::make_err(make_parse_error_owned(p, std::move(msg)));
  }
  auto u = static_cast<std::uint64_t>(v);
  // Both callers pass 1 and kU32Max, so after the test above only 0 can fail here: VARCHAR2(0)
  // reports "must be between 1 and 4294967295".
  if (u < low || u > high) {
    std::string msg(label);
    msg += " must be between " + std::to_string(low) + " and " + std::to_string(high);
    return vantrel::make_err(make_parse_error_owned(p, std::move(msg)));
  }
  return static_cast<std::uint32_t>(u);
}

// Optional "(" n ")" with a bounded n.
ParseResult<tb::U32> optional_bounded(Parser& p, std::string_view name, std::uint64_t low, std::uint64_t high) {
  // Without "(" nothing is consumed and the result is empty, which stays distinct from a written
  // zero: TIMESTAMP gives no precision, TIMESTAMP(0) gives 0. Once "(" is taken, a number and ")"
  // must follow.
  if (!p.eat(T::LParen)) return tb::U32{};
  VANTREL_ASSIGN_OR_RETURN(std::uint32_t n, expect_bounded_number(p, name, low, high));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return tb::U32{n};
}

}  // namespace

// Expects the cursor just after the type's name. A bare name yields a type with neither length nor
// semantics.
ParseResult<DataType> parse_oracle_character_type(Parser& p, tb::OracleCharKind kind) {
  if (!p.eat(T::LParen)) return tb::oracle(tb::ora_character(kind, std::nullopt, std::nullopt));
  VANTREL_ASSIGN_OR_RETURN(std::uint32_t length, expect_number_in_range(p, "Oracle character length", 1, kU32Max));
  std::optional<tb::OracleSemantics> semantics;
  // Only these two kinds take a BYTE or CHAR unit. For another kind the word stays at the cursor,
  // where the check for ")" refuses it, as in NCHAR(10 CHAR).
  if (kind == tb::OracleCharKind::Char || kind == tb::OracleCharKind::VarChar) {
    if (match_word(p, Word::Byte))
      semantics = tb::OracleSemantics::Byte;
    else if (match_word(p, Word::Char))
      semantics = tb::OracleSemantics::Char;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return tb::oracle(tb::ora_character(kind, length, semantics));
}

// `w` is compared exactly, so it must be in upper case, and the cursor must already be past it,
// since each branch reads on from what follows the name. An empty result means that no Oracle type
// was recognized; an error means that one was begun but is malformed.
ParseResult<std::optional<DataType>> parse_oracle_data_type(Parser& p, std::string_view w) {
  using Out = std::optional<DataType>;
  if (!p.is(DialectType::Oracle)) return Out{};
  if (w == "RAW") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_bounded(p, "Oracle RAW length", 1, kU32Max));
    return Out{tb::oracle(tb::ora_raw(n))};
  }
  if (w == "CHAR" || w == "VARCHAR2" || w == "NCHAR") {
    auto kind = w == "CHAR" ? tb::OracleCharKind::Char
                : w == "NCHAR" ? tb::OracleCharKind::NChar
                               : tb::OracleCharKind::VarChar;
    VANTREL_ASSIGN_OR_RETURN(DataType t, parse_oracle_character_type(p, kind));
    return Out{std::move(t)};
  }
  if (w == "NVARCHAR2") {
    // Stays empty for a bare NVARCHAR2; no BYTE or CHAR unit is looked for after the number.
    tb::U32 length;
    if (p.eat(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(length, expect_number_in_range(p, "Oracle character length", 1, kU32Max));
      VANTREL_TRY(expect_kind(p, T::RParen));
    }
    return Out{tb::oracle(tb::ora_character(tb::OracleCharKind::NVarChar, length, std::nullopt))};
  }
  if (w == "DATE") return Out{tb::oracle(tb::ora_date())};
  if (w == "BLOB") return Out{tb::oracle(tb::ora_blob())};
  if (w == "ROWID") return Out{tb::oracle(tb::ora_row_id())};
  if (w == "BINARY_FLOAT") return Out{tb::oracle(tb::ora_binary_float())};
  if (w == "BINARY_DOUBLE") return Out{tb::oracle(tb::ora_binary_double())};
  if (w == "CLOB") return Out{tb::oracle(tb::ora_clob(false))};
  if (w == "NCLOB") return Out{tb::oracle(tb::ora_clob(true))};
  // RAW is taken only when it comes next, so the flag tells LONG RAW from LONG.
  if (w == "LONG") return Out{tb::oracle(tb::ora_long(match_word(p, Word::Raw)))};
  if (w == "FLOAT") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_bounded(p, "Oracle FLOAT precision", 1, 126));
    return Out{tb::oracle(tb::ora_float(n))};
  }
  if (w == "NUMBER") {
    tb::U32 precision;
    std::optional<std::int32_t> scale;
    if (p.eat(T::LParen)) {
      // A star leaves the precision empty but still allows a scale: NUMBER(*, 2) gives no
      // precision and scale 2, while NUMBER(*) builds the same type as plain NUMBER.
      if (!p.eat(T::Star)) {
        VANTREL_ASSIGN_OR_RETURN(precision, expect_bounded_number(p, "Oracle NUMBER precision", 1, 38));
      }
      // Without a comma the scale stays empty, so NUMBER(10) remains distinct from NUMBER(10, 0).
      if (p.eat(T::Comma)) {
        VANTREL_ASSIGN_OR_RETURN(std::int64_t s, expect_number(p));
        // Must come before the narrower test to have any effect: 3000000000 is "out of range",
        // whereas 200 gets the message with the limits.
        if (s < INT32_MIN || s > INT32_MAX)
          return vantrel::make_err(make_parse_error(p, "Oracle NUMBER scale is out of range"));
        if (s < -84 || s > 127)
          return vantrel::make_err(make_parse_error(p, "Oracle NUMBER scale must be between -84 and 127"));
        scale = static_cast<std::int32_t>(s);
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
    }
    return Out{tb::oracle(tb::ora_number(precision, scale))};
  }
  if (w == "TIMESTAMP") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 precision, optional_bounded(p, "Oracle TIMESTAMP precision", 0, 9));
    // Also the value kept for WITHOUT TIME ZONE, which therefore builds the same type as a plain
    // TIMESTAMP.
    auto zone = tb::OracleTimeZone::None;
    // WITH is consumed before the words after it are known and is not put back, so anything but
    // TIME ZONE or LOCAL TIME ZONE is an error.
    if (p.eat(T::With)) {
      if (p.eat(T::Local)) {
        if (!match_word(p, Word::Time) || !match_word(p, Word::Zone))
          return vantrel::make_err(make_parse_error(p, "Expected LOCAL TIME ZONE"));
        zone = tb::OracleTimeZone::WithLocalTimeZone;
      } else {
        if (!match_word(p, Word::Time) || !match_word(p, Word::Zone))
          return vantrel::make_err(make_parse_error(p, "Expected TIME ZONE"));
        zone = tb::OracleTimeZone::WithTimeZone;
      }
    } else if (match_word(p, Word::Without)) {
      if (!match_word(p, Word::Time) || !match_word(p, Word::Zone))
        return vantrel::make_err(make_parse_error(p, "Expected TIME ZONE"));
    }
    return Out{tb::oracle(tb::ora_timestamp(precision, zone))};
  }
  if (w == "INTERVAL") {
    if (match_word(p, Word::Year)) {
      VANTREL_ASSIGN_OR_RETURN(tb::U32 year, optional_bounded(p, "Oracle INTERVAL YEAR precision", 0, 9));
      // The short-circuit keeps the words in order: MONTH is looked for only once TO has been
      // taken.
      if (!(p.eat(T::To) && match_word(p, Word::Month)))
        return vantrel::make_err(make_parse_error(p, "Expected TO MONTH"));
      return Out{tb::oracle(tb::ora_interval_year_to_month(year))};
    }
    if (match_word(p, Word::Day)) {
      VANTREL_ASSIGN_OR_RETURN(tb::U32 day, optional_bounded(p, "Oracle INTERVAL DAY precision", 0, 9));
      if (!(p.eat(T::To) && match_word(p, Word::Second)))
        return vantrel::make_err(make_parse_error(p, "Expected TO SECOND"));
      // The seconds have their own optional precision: INTERVAL DAY(2) TO SECOND(6) gives day 2
      // and second 6.
      VANTREL_ASSIGN_OR_RETURN(tb::U32 second, optional_bounded(p, "Oracle INTERVAL SECOND precision", 0, 9));
      return Out{tb::oracle(tb::ora_interval_day_to_second(day, second))};
    }
    // Neither YEAR nor DAY follows, so nothing was consumed here and the caller can read INTERVAL
    // another way.
    return Out{};
  }
  return Out{};
}

}  // namespace varilex
