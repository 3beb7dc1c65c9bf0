// Oracle data types (held as read from Oracle SQL) in Oracle spelling, or
// mapped to the nearest MySQL, PostgreSQL, T-SQL or generic type with the
// loss reported.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using D = DialectType;
using O = ast::OracleDataType;

// The enumerator order is an index contract: write_by_family casts a Family to int to pick from
// its spelling lists. Reordering or inserting a value here shifts every such list.
enum class Family : std::uint8_t { Oracle, MySql, Postgres, Tsql, Other };

// Reduces the target dialect to the group whose type names it shares. With no dialect set, the
// types keep their Oracle spelling, so an Oracle type prints as it was read. A dialect not listed
// here, such as DuckDB, falls into Other and gets the generic names.
Family family_of(const Generator& g) {
  if (g.dialect() == kNoDialect) return Family::Oracle;
  switch (g.dialect()) {
    case D::Oracle: return Family::Oracle;
    case D::MySQL:
    case D::SingleStore:
    case D::TiDB: return Family::MySql;
    case D::PostgreSQL:
    case D::Materialize: return Family::Postgres;
    case D::TSQL:
    case D::Fabric: return Family::Tsql;
    default: return Family::Other;
  }
}

// The 64-bit parameter holds both the unsigned 32-bit lengths and precisions and the signed 32-bit
// scales without loss, so a scale of -2 prints as "-2".
std::string num(std::int64_t n) { return std::to_string(n); }

// "NAME(n, m)" texts built around numbers are written as they stand.
void write_upper(Generator& g, std::string_view text) { g.write(text); }

// An absent length gives the bare name, while a length of 0 counts as present and is written as
// "(0)".
void write_keyword_with_length(Generator& g, std::string_view name, std::optional<std::uint32_t> length) {
  write_keyword(g, name);
  if (!length.has_value()) return;
  g.write('(');
  g.write(num(*length));
  g.write(')');
}

// Adds without wrapping: the test compares b with the room left above a, so the check itself
// cannot overflow. A sum past 4294967295 stays at that value instead of turning into a small
// precision.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

// Widens to 64 bits before negating, because the lowest 32-bit value has no positive counterpart
// in 32 bits and negating it there would be undefined behaviour.
std::uint32_t magnitude(std::int32_t s) {
  return s < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(s)) : static_cast<std::uint32_t>(s);
}

// Settles the cases in a fixed order: Oracle itself, negative scale, positive scale, precision
// with a zero or absent scale, scale alone, and neither. Later branches rely on the earlier ones
// having returned, so moving one changes which types it sees.
GenStatus write_number(Generator& g, Family f, const O::Number& n) {
  const auto& p = n.precision;
  const auto& s = n.scale;
  if (f == Family::Oracle) {
    write_keyword(g, "NUMBER");
    if (p.has_value() || s.has_value()) {
      g.write('(');
      // Oracle writes a scale without a precision as NUMBER(*, 2), so the star holds the
      // precision's place.
      g.write(p.has_value() ? num(*p) : "*");
      if (s.has_value()) g.write(", " + num(*s));
      g.write(')');
    }
    return gen_ok();
  }
  // A negative scale rounds to the left of the decimal point, so the value can have more integer
  // digits than its precision. NUMBER(5, -2) reaches 9999900, which is seven digits, hence 5 + 2 =
  // 7 for the targets that get a plain integer DECIMAL.
  if (p.has_value() && s.has_value() && *s < 0) {
    const std::uint32_t widened = saturating_add(*p, magnitude(*s));
    const std::string declared = num(*p) + ", " + num(*s);
    switch (f) {
      // PostgreSQL accepts a negative scale in NUMERIC, so the declaration passes through
      // unchanged and nothing is reported.
      case Family::Postgres: write_upper(g, "NUMERIC(" + declared + ")"); return gen_ok();
      case Family::MySql:
        VANTREL_TRY(report_unsupported(g, "Oracle NUMBER(" + declared +
                                              ") negative-scale rounding cannot be enforced by MySQL"));
        // MySQL caps DECIMAL at 65 digits, so NUMBER(38, -84), widened to 122, is written as
        // DECIMAL(65, 0).
        write_upper(g, "DECIMAL(" + num(std::min<std::uint32_t>(widened, 65)) + ", 0)");
        return gen_ok();
      case Family::Tsql:
        VANTREL_TRY(report_unsupported(g, "Oracle NUMBER(" + declared +
                                              ") negative-scale rounding cannot be enforced by T-SQL"));
        write_upper(g, "DECIMAL(" + num(std::min<std::uint32_t>(widened, 38)) + ", 0)");
        return gen_ok();
      default:
        VANTREL_TRY(
            report_unsupported(g, "Oracle NUMBER(" + declared + ") negative-scale rounding may not be supported"));
        // No digit limit is known for the remaining dialects, so the widened precision is written
        // uncapped.
        write_upper(g, "DECIMAL(" + num(widened) + ", 0)");
        return gen_ok();
    }
  }
  if (p.has_value() && s.has_value() && *s > 0) {
    if (f == Family::MySql || f == Family::Tsql) {
      // MySQL allows DECIMAL up to 65 digits with 30 after the point; T-SQL allows 38 for both.
      const std::uint32_t max_precision = f == Family::MySql ? 65 : 38;
      const std::uint32_t max_scale = f == Family::MySql ? 30 : 38;
      const auto scale = static_cast<std::uint32_t>(*s);
      const std::uint32_t kept_scale = std::min(scale, max_scale);
      // Oracle lets the scale exceed the precision, while DECIMAL needs the precision to be at
      // least the scale. NUMBER(2, 5) therefore becomes DECIMAL(5, 5), and since 5 differs from
      // the declared 2 the change is reported. NUMBER(38, 40) for MySQL keeps precision 38 and
      // drops to scale 30.
      const std::uint32_t kept_precision = std::min(max_precision, std::max(*p, kept_scale));
      if (kept_precision != *p || scale > max_scale) {
        VANTREL_TRY(report_unsupported(g, "Oracle NUMBER(" + num(*p) + ", " + num(*s) + ") exceeds " +
                                              (f == Family::MySql ? "MySQL" : "T-SQL") + " DECIMAL limits"));
      }
      write_upper(g, "DECIMAL(" + num(kept_precision) + ", " + num(kept_scale) + ")");
      return gen_ok();
    }
    write_upper(g, "DECIMAL(" + num(*p) + ", " + num(*s) + ")");
    return gen_ok();
  }
  // Only whole numbers get here, since a nonzero scale has already returned. Nine digits fit a
  // signed 32-bit integer (999999999 is below 2147483647) but ten may not, and eighteen digits fit
  // a signed 64-bit one but nineteen may not. NUMBER(10) is thus BIGINT and NUMBER(19) is
  // DECIMAL(19, 0).
  if (p.has_value()) {
    if (*p < 10) {
      write_keyword(g, "INT");
    } else if (*p <= 18) {
      write_keyword(g, "BIGINT");
    } else {
      write_upper(g, "DECIMAL(" + num(*p) + ", 0)");
    }
    return gen_ok();
  }
  if (s.has_value()) {
    VANTREL_TRY(report_unsupported(g, "Oracle NUMBER(*, " + num(*s) + ") has no exact target mapping"));
    write_keyword(g, "DECIMAL");
    return gen_ok();
  }
  // A bare NUMBER floats its decimal point. PostgreSQL's bare NUMERIC does so too and needs no
  // report, while MySQL and T-SQL must fix a split: 35 integer and 30 fraction digits, or 28 and
  // 10.
  switch (f) {
    case Family::MySql:
      VANTREL_TRY(report_unsupported(g, "Oracle NUMBER without precision or scale has no exact MySQL mapping"));
      write_keyword(g, "DECIMAL(65, 30)");
      return gen_ok();
    case Family::Postgres: write_keyword(g, "NUMERIC"); return gen_ok();
    case Family::Tsql:
      VANTREL_TRY(report_unsupported(g, "Oracle NUMBER without precision or scale has no exact T-SQL mapping"));
      write_keyword(g, "DECIMAL(38, 10)");
      return gen_ok();
    default: write_keyword(g, "DECIMAL"); return gen_ok();
  }
}

GenStatus write_float(Generator& g, Family f, const O::Float& fl) {
  // Oracle counts FLOAT precision in binary digits and takes 126 when none is given. Single
  // precision holds 24 bits, so below 25 the short type is enough: FLOAT(24) becomes REAL in
  // PostgreSQL and FLOAT(25) becomes DOUBLE PRECISION.
  const std::uint32_t p = fl.precision.value_or(126);
  switch (f) {
    case Family::Oracle: write_keyword_with_length(g, "FLOAT", fl.precision); return gen_ok();
    case Family::MySql: write_keyword(g, p < 25 ? "FLOAT" : "DOUBLE"); return gen_ok();
    case Family::Postgres: write_keyword(g, p < 25 ? "REAL" : "DOUBLE PRECISION"); return gen_ok();
    case Family::Tsql:
      // The default of 126 also passes 53, so a bare Oracle FLOAT is reported as FLOAT(126) and
      // written as FLOAT(53).
      if (p > 53) VANTREL_TRY(report_unsupported(g, "Oracle FLOAT(" + num(p) + ") exceeds T-SQL FLOAT precision"));
      write_upper(g, "FLOAT(" + num(std::min<std::uint32_t>(p, 53)) + ")");
      return gen_ok();
    default: write_keyword(g, "DOUBLE PRECISION"); return gen_ok();
  }
}

// Works in two steps for non-Oracle targets: first the kind is adjusted to what the target offers,
// then one switch writes it. Reports are made before any text is written.
GenStatus write_character(Generator& g, Family f, const O::Character& c) {
  using C = ast::OracleCharacterKind;
  using S = ast::LengthSemantics;
  if (f == Family::Oracle) {
    static constexpr std::string_view kNames[] = {"CHAR", "VARCHAR2", "NCHAR", "NVARCHAR2"};
    // The names are indexed by the numeric value of the kind, so their order has to match the
    // enumerators of OracleCharacterKind.
    write_keyword(g, kNames[static_cast<int>(c.kind)]);
    if (c.length.has_value()) {
      g.write('(');
      g.write(num(*c.length));
      // BYTE or CHAR belongs inside the length parentheses, so it is dropped when there is no
      // length.
      if (c.semantics.has_value()) g.write(*c.semantics == S::Byte ? " BYTE" : " CHAR");
      g.write(')');
    }
    return gen_ok();
  }
  C kind = c.kind;
  // PostgreSQL has no separate national character types, so the plain ones stand in without a
  // report.
  if (f == Family::Postgres) {
    if (kind == C::NChar) kind = C::Char;
    if (kind == C::NVarChar) kind = C::VarChar;
  }
  // Comparing the optional directly means that absent semantics match neither Char nor Byte, so a
  // plain VARCHAR2(10) triggers no report below.
  const bool char_semantics = c.semantics == S::Char;
  // T-SQL measures CHAR and VARCHAR lengths in bytes, so a length in characters moves to the
  // national type: VARCHAR2(10 CHAR) becomes NVARCHAR(10).
  if (f == Family::Tsql && char_semantics && (kind == C::Char || kind == C::VarChar)) {
    VANTREL_TRY(report_unsupported(g, "Oracle CHAR length semantics require a national-character approximation in T-SQL"));
    kind = kind == C::Char ? C::NChar : C::NVarChar;
  } else if (c.semantics == S::Byte && (f == Family::MySql || f == Family::Postgres)) {
    VANTREL_TRY(report_unsupported(g, "Oracle BYTE character length semantics cannot be enforced by the target type"));
  }
  switch (kind) {
    // Oracle's CHAR without a length means one character, and the 1 is written out. The varying
    // kinds stay bare when they have no length.
    case C::Char: write_keyword_with_length(g, "CHAR", c.length.value_or(1)); break;
    case C::VarChar: write_keyword_with_length(g, "VARCHAR", c.length); break;
    case C::NChar: write_keyword_with_length(g, "NCHAR", c.length.value_or(1)); break;
    case C::NVarChar: write_keyword_with_length(g, "NVARCHAR", c.length); break;
  }
  return gen_ok();
}

GenStatus write_timestamp(Generator& g, Family f, const O::Timestamp& t) {
  using Z = ast::OracleTimeZone;
  if (f == Family::Oracle) {
    write_keyword_with_length(g, "TIMESTAMP", t.precision);
    if (t.timezone == Z::WithTimeZone) write_keyword(g, " WITH TIME ZONE");
    if (t.timezone == Z::WithLocalTimeZone) write_keyword(g, " WITH LOCAL TIME ZONE");
    return gen_ok();
  }
  // Six fractional digits is Oracle's default, and it is written explicitly. The Other family
  // keeps this value unclamped, so TIMESTAMP(9) stays at 9 there; the named families go through
  // the clamp, which gives 6, or 7 for T-SQL.
  std::uint32_t p = t.precision.value_or(6);
  if (f != Family::Other) {
    VANTREL_ASSIGN_OR_RETURN(p, clamp_oracle_timestamp_precision(g, t.precision, f == Family::Tsql ? 7 : 6));
  }
  const std::string digits = "(" + num(p) + ")";
  const auto local_message = [&g](std::string_view text) { return report_unsupported(g, text); };
  switch (f) {
    case Family::Postgres:
      if (t.timezone == Z::WithLocalTimeZone)
        VANTREL_TRY(local_message("Oracle TIMESTAMP WITH LOCAL TIME ZONE has only an approximate PostgreSQL mapping"));
      write_upper(g, (t.timezone == Z::None ? "TIMESTAMP" : "TIMESTAMPTZ") + digits);
      return gen_ok();
    case Family::MySql:
      if (t.timezone == Z::WithTimeZone)
        VANTREL_TRY(local_message("Oracle TIMESTAMP WITH TIME ZONE loses its time zone in MySQL"));
      if (t.timezone == Z::WithLocalTimeZone)
        VANTREL_TRY(local_message("Oracle TIMESTAMP WITH LOCAL TIME ZONE has only an approximate MySQL mapping"));
      // MySQL's TIMESTAMP converts between the session time zone and UTC, which makes it the
      // nearer match for local time zone values; DATETIME stores the fields with no zone.
      write_upper(g, (t.timezone == Z::WithLocalTimeZone ? "TIMESTAMP" : "DATETIME") + digits);
      return gen_ok();
    case Family::Tsql:
      if (t.timezone == Z::WithLocalTimeZone)
        VANTREL_TRY(local_message("Oracle TIMESTAMP WITH LOCAL TIME ZONE loses session time-zone semantics in T-SQL"));
      // Only DATETIMEOFFSET stores an offset, so it is used for WITH TIME ZONE alone.
      write_upper(g, (t.timezone == Z::WithTimeZone ? "DATETIMEOFFSET" : "DATETIME2") + digits);
      return gen_ok();
    default:
      write_upper(g, (t.timezone == Z::None ? "TIMESTAMP" : "TIMESTAMPTZ") + digits);
      return gen_ok();
  }
}

GenStatus write_interval_year_to_month(Generator& g, Family f, const O::IntervalYearToMonth& i) {
  if (f == Family::Oracle) {
    write_keyword_with_length(g, "INTERVAL YEAR", i.year_precision);
    write_keyword(g, " TO MONTH");
    return gen_ok();
  }
  if (f == Family::MySql || f == Family::Tsql) {
    VANTREL_TRY(report_unsupported(g, "Oracle INTERVAL YEAR TO MONTH has no native target column type"));
    write_keyword(g, "VARCHAR(30)");
    return gen_ok();
  }
  // The leading precision has no place in the type written below, so INTERVAL YEAR(4) TO MONTH
  // loses its 4. A precision that was never declared is not reported.
  if (i.year_precision.has_value())
    VANTREL_TRY(report_unsupported(g, "Oracle INTERVAL YEAR leading precision cannot be preserved"));
  write_keyword(g, "INTERVAL YEAR TO MONTH");
  return gen_ok();
}

GenStatus write_interval_day_to_second(Generator& g, Family f, const O::IntervalDayToSecond& i) {
  if (f == Family::Oracle) {
    write_keyword_with_length(g, "INTERVAL DAY", i.day_precision);
    write_keyword_with_length(g, " TO SECOND", i.fractional_seconds_precision);
    return gen_ok();
  }
  if (f == Family::MySql || f == Family::Tsql) {
    VANTREL_TRY(report_unsupported(g, "Oracle INTERVAL DAY TO SECOND has no native target column type"));
    write_keyword(g, "VARCHAR(30)");
    return gen_ok();
  }
  if (i.day_precision.has_value())
    VANTREL_TRY(report_unsupported(g, "Oracle INTERVAL DAY leading precision cannot be preserved"));
  write_keyword_with_length(g, "INTERVAL", i.fractional_seconds_precision);
  write_keyword(g, " DAY TO SECOND");
  return gen_ok();
}

// The spelling of the types with one fixed form per family: Oracle,
// MySQL, PostgreSQL, T-SQL, other.
void write_by_family(Generator& g, Family f, std::initializer_list<std::string_view> spellings) {
  // There is no bounds check: a list needs one entry per Family value, and a shorter one would be
  // read past its end.
  write_keyword(g, spellings.begin()[static_cast<int>(f)]);
}

}  // namespace

// An absent precision counts as 6, which fits the limits write_timestamp passes and so comes back
// unreported. TIMESTAMP(9) against a limit of 7 is reported and comes back as 7.
vantrel::Result<std::uint32_t, SqlError> clamp_oracle_timestamp_precision(Generator& g,
                                                                         std::optional<std::uint32_t> precision,
                                                                         std::uint32_t maximum) {
  const std::uint32_t p = precision.value_or(6);
  if (p <= maximum) return p;
  VANTREL_TRY(report_unsupported(g, "Oracle timestamp precision " + num(p) + " exceeds the target maximum of " +
                                        num(maximum)));
  return maximum;
}

// Picks the writer by tag. Each case dereferences get_if without a null test, which holds as long
// as the tag and the requested alternative agree, so a new case must name the matching type.
GenStatus generate_oracle_data_type(Generator& g, const ast::OracleDataType& type) {
  using T = O::Tag;
  const Family f = family_of(g);
  switch (type.tag()) {
    case T::Number: return write_number(g, f, *type.get_if<O::Number>());
    case T::Float: return write_float(g, f, *type.get_if<O::Float>());
    case T::Character: return write_character(g, f, *type.get_if<O::Character>());
    case T::Timestamp: return write_timestamp(g, f, *type.get_if<O::Timestamp>());
    case T::IntervalYearToMonth: return write_interval_year_to_month(g, f, *type.get_if<O::IntervalYearToMonth>());
    case T::IntervalDayToSecond: return write_interval_day_to_second(g, f, *type.get_if<O::IntervalDayToSecond>());
    case T::BinaryFloat: write_by_family(g, f, {"BINARY_FLOAT", "FLOAT", "REAL", "REAL", "FLOAT"}); return gen_ok();
    case T::BinaryDouble:
      // T-SQL's bare FLOAT is the eight-byte type, unlike MySQL's four-byte FLOAT used for
      // BINARY_FLOAT.
      write_by_family(g, f, {"BINARY_DOUBLE", "DOUBLE", "DOUBLE PRECISION", "FLOAT", "DOUBLE"});
      return gen_ok();
    // Oracle's DATE also carries a time of day to the second, so a plain DATE elsewhere would lose
    // it; the zero precision drops only the fraction.
    case T::Date: write_by_family(g, f, {"DATE", "DATETIME", "TIMESTAMP(0)", "DATETIME2(0)", "TIMESTAMP(0)"}); return gen_ok();
    case T::Clob:
      if (type.get_if<O::Clob>()->national) {
        write_by_family(g, f, {"NCLOB", "LONGTEXT", "TEXT", "NVARCHAR(MAX)", "TEXT"});
      } else {
        write_by_family(g, f, {"CLOB", "LONGTEXT", "TEXT", "VARCHAR(MAX)", "TEXT"});
      }
      return gen_ok();
    case T::Blob: write_by_family(g, f, {"BLOB", "LONGBLOB", "BYTEA", "VARBINARY(MAX)", "BLOB"}); return gen_ok();
    case T::Long:
      if (type.get_if<O::Long>()->raw) {
        write_by_family(g, f, {"LONG RAW", "LONGBLOB", "BYTEA", "VARBINARY(MAX)", "BLOB"});
      } else {
        write_by_family(g, f, {"LONG", "LONGTEXT", "TEXT", "VARCHAR(MAX)", "TEXT"});
      }
      return gen_ok();
    case T::Raw: {
      const auto length = type.get_if<O::Raw>()->length;
      if (f == Family::Postgres) {
        // BYTEA takes no length, so RAW(16) loses its limit here, whereas the VARBINARY targets
        // keep it.
        if (length.has_value()) VANTREL_TRY(report_unsupported(g, "Oracle RAW length constraint is lost in PostgreSQL"));
        write_keyword(g, "BYTEA");
        return gen_ok();
      }
      write_keyword_with_length(g, f == Family::Oracle ? "RAW" : "VARBINARY", length);
      return gen_ok();
    }
    case T::RowId:
      if (f != Family::Oracle) {
        VANTREL_TRY(report_unsupported(g, "Oracle ROWID physical row identity is reduced to its text representation"));
        // An extended Oracle ROWID prints as 18 characters, which sets the length.
        write_keyword(g, "CHAR(18)");
      } else {
        write_keyword(g, "ROWID");
      }
      return gen_ok();
  }
  return gen_ok();
}

}  // namespace varilex
