// Data type values built by the parser and their canonical names.
#include "sql/parser/core/type_builders.h"

#include <string>

#include "sql/ast/node_ops.h"
#include "sql/parser/core/parser.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/record_forms.h"

namespace varilex::tb {

namespace {
using Tag = DataType::Tag;
using OTag = OracleDataType::Tag;

// The length is an optional, so an absent one and a zero are different things: with_length("CHAR",
// 10) gives "CHAR(10)", an empty optional gives "CHAR", and a present 0 is still printed as
// "CHAR(0)".
std::string with_length(std::string_view base, const U32& n) {
  std::string out(base);
  if (n) out += "(" + std::to_string(*n) + ")";
  return out;
}

// Precision 10 and scale 2 on "DECIMAL" give "DECIMAL(10, 2)", and precision 10 alone gives
// "DECIMAL(10)". A scale without a precision has no position to stand in, so it is left out and
// the bare name comes back.
std::string with_precision_scale(std::string_view base, const U32& precision, const U32& scale) {
  std::string out(base);
  if (precision && scale)
    out += "(" + std::to_string(*precision) + ", " + std::to_string(*scale) + ")";
  else if (precision)
    out += "(" + std::to_string(*precision) + ")";
  return out;
}
}  // namespace

// Kinds that carry no parameters are made from their tag alone, the others from their record. Both
// ways the value answers tag(), which the predicates and name formatters below switch on.
DataType boolean() { return DataType(Tag::Boolean); }
DataType tiny_int(U32 length) { return DataType(DataType::TinyInt{length}); }
DataType small_int(U32 length) { return DataType(DataType::SmallInt{length}); }
// The flag keeps which of the two words was written: format_data_type_name gives INTEGER when it
// is set and INT when it is not.
DataType int_(U32 length, bool integer_spelling) { return DataType(DataType::Int{length, integer_spelling}); }
DataType big_int(U32 length) { return DataType(DataType::BigInt{length}); }
DataType int128() { return DataType(Tag::Int128); }

// The lookup yields a tag only for the words it knows. An empty optional is the caller's signal to
// go on trying other type names, not an error.
std::optional<DataType> unsigned_int_type(std::string_view name) {
  if (auto tag = ast::unsigned_int_type_code(name)) return DataType(*tag);
  return std::nullopt;
}

// The two results behave differently later on: text() satisfies is_character_kind, while the
// custom type satisfies is_custom and gets its name back letter for letter from
// format_data_type_name.
DataType varchar_max(DialectType dialect) {
  switch (dialect) {
    case DialectType::TSQL: case DialectType::Fabric: case DialectType::Redshift: return text();
    default: return custom("VARCHAR(MAX)");
  }
}

bool datetime_is_timestamp(DialectType dialect) {
  return dialect == DialectType::DuckDB || dialect == DialectType::Redshift;
}

// The comparison is exact, so the caller has to upper-case the word first; "Int8" as written would
// match nothing. The digits count bits: INT8 becomes the one-byte TINYINT and INT64 the eight-byte
// BIGINT.
std::optional<DataType> clickhouse_sized_type(std::string_view upper_name) {
  if (upper_name == "INT8") return tiny_int(std::nullopt);
  if (upper_name == "INT16") return small_int(std::nullopt);
  if (upper_name == "INT32") return int_(std::nullopt, false);
  if (upper_name == "INT64") return big_int(std::nullopt);
  if (upper_name == "FLOAT32") return float_(std::nullopt, std::nullopt, false);
  if (upper_name == "FLOAT64") return double_(std::nullopt, std::nullopt);
  return std::nullopt;
}

DataType float_(U32 precision, U32 scale, bool real_spelling) {
  return DataType(DataType::Float{precision, scale, real_spelling});
}
// In SQLite the spelling, precision and scale are all dropped. In T-SQL and Fabric, FLOAT becomes
// Double, while FLOAT(24) and REAL leave the switch and stay Float with their own precision and
// spelling.
DataType floating(DialectType dialect, bool real_spelling, U32 precision, U32 scale) {
  switch (dialect) {
    case DialectType::SQLite:
      return double_(std::nullopt, std::nullopt);
    case DialectType::TSQL: case DialectType::Fabric:
      // Both conditions matter: without the first, REAL, a 4-byte type in T-SQL, would widen to 8
      // bytes; without the second, a written precision would be lost.
      if (!real_spelling && !precision.has_value()) return double_(std::nullopt, std::nullopt);
      break;
    default:
      break;
  }
  return float_(precision, scale, real_spelling);
}
DataType double_(U32 precision, U32 scale) { return DataType(DataType::Double{precision, scale}); }
DataType decimal(U32 precision, U32 scale) { return DataType(DataType::Decimal{precision, scale}); }
// An Oracle type travels as one DataType kind with the real type nested inside. The predicates
// below see only Tag::Oracle, whatever it wraps.
DataType oracle(OracleDataType type) { return DataType(DataType::Oracle{std::move(type)}); }
DataType char_(U32 length) { return DataType(DataType::Char{length}); }
DataType varchar(U32 length, bool parenthesized_length) {
  return DataType(DataType::VarChar{length, parenthesized_length});
}
DataType string(U32 length) { return DataType(DataType::String{length}); }
DataType text() { return DataType(Tag::Text); }
// Here the length is a plain integer, not an optional, so a caller without one has to use text().
// The result is a kind apart from Tag::Text, and is_character_kind does not accept it.
DataType text_with_length(std::uint32_t length) { return DataType(DataType::TextWithLength{length}); }
DataType binary(U32 length) { return DataType(DataType::Binary{length}); }
DataType varbinary(U32 length) { return DataType(DataType::VarBinary{length}); }
DataType blob() { return DataType(Tag::Blob); }
DataType bit(U32 length) { return DataType(DataType::Bit{length}); }
DataType varbit(U32 length) { return DataType(DataType::VarBit{length}); }
DataType date() { return DataType(Tag::Date); }
DataType time(U32 precision, bool timezone) { return DataType(DataType::Time{precision, timezone}); }
// The timezone flag selects the name later: TIMESTAMPTZ when set, TIMESTAMP otherwise.
DataType timestamp(U32 precision, bool timezone) { return DataType(DataType::Timestamp{precision, timezone}); }
DataType interval(std::optional<std::string> unit, std::optional<std::string> to) {
  return DataType(DataType::Interval{std::move(unit), std::move(to)});
}
DataType json() { return DataType(Tag::Json); }
DataType jsonb() { return DataType(Tag::JsonB); }
DataType uuid() { return DataType(Tag::Uuid); }
// Nested types and containers are taken by value and moved into the record, here and in the
// builders below, so a caller that is finished with its value should std::move it in to avoid
// copying a whole type tree.
DataType array(DataType element, U32 dimension) {
  return DataType(DataType::Array{std::move(element), dimension});
}
DataType list(DataType element) { return DataType(DataType::List{std::move(element)}); }
DataType struct_(std::vector<StructField> fields, bool nested) {
  return DataType(DataType::Struct{std::move(fields), nested});
}
DataType map(DataType key, DataType value) { return DataType(DataType::Map{std::move(key), std::move(value)}); }
DataType enum_(std::vector<std::string> values, std::vector<std::optional<std::string>> assignments) {
  return DataType(DataType::Enum{std::move(values), std::move(assignments)});
}
DataType set(std::vector<std::string> values) { return DataType(DataType::Set{std::move(values)}); }
DataType union_(std::vector<std::pair<std::string, DataType>> fields) {
  return DataType(DataType::Union{std::move(fields)});
}
DataType vector(std::optional<DataType> element, U32 dimension) {
  return DataType(DataType::Vector{std::move(element), dimension});
}
DataType object(std::vector<std::tuple<std::string, DataType, bool>> fields, std::optional<std::string> modifier) {
  return DataType(DataType::Object{std::move(fields), std::move(modifier)});
}
DataType nullable(DataType inner) { return DataType(DataType::Nullable{std::move(inner)}); }
// The name is stored untouched and becomes the type's canonical name, so any change of case or
// spacing has to happen before this call.
DataType custom(std::string name) { return DataType(DataType::Custom{std::move(name)}); }
DataType geometry(std::optional<std::string> subtype, std::optional<std::uint32_t> srid) {
  return DataType(DataType::Geometry{std::move(subtype), srid});
}
DataType geography(std::optional<std::string> subtype, std::optional<std::uint32_t> srid) {
  return DataType(DataType::Geography{std::move(subtype), srid});
}
DataType character_set(std::string name) { return DataType(DataType::CharacterSet{std::move(name)}); }

// These predicates look at the outermost tag only: a Nullable around a custom type is not custom,
// and a Nullable around Text is not of a character kind.
bool is_custom(const DataType& t) { return t.tag() == Tag::Custom; }
bool is_json_or_jsonb(const DataType& t) { return t.tag() == Tag::Json || t.tag() == Tag::JsonB; }
bool is_character_kind(const DataType& t) {
  return t.tag() == Tag::Char || t.tag() == Tag::VarChar || t.tag() == Tag::String || t.tag() == Tag::Text;
}

// The scale is signed, unlike the precision, because Oracle allows negative scales: NUMBER(5, -2)
// rounds to hundreds. Either may be absent independently of the other.
OracleDataType ora_number(U32 precision, std::optional<std::int32_t> scale) {
  return OracleDataType(OracleDataType::Number{precision, scale});
}
OracleDataType ora_binary_float() { return OracleDataType(OTag::BinaryFloat); }
OracleDataType ora_binary_double() { return OracleDataType(OTag::BinaryDouble); }
OracleDataType ora_float(U32 precision) { return OracleDataType(OracleDataType::Float{precision}); }
OracleDataType ora_character(OracleCharKind kind, U32 length, std::optional<OracleSemantics> semantics) {
  return OracleDataType(OracleDataType::Character{kind, length, semantics});
}
OracleDataType ora_date() { return OracleDataType(OTag::Date); }
OracleDataType ora_timestamp(U32 precision, OracleTimeZone zone) {
  return OracleDataType(OracleDataType::Timestamp{precision, zone});
}
OracleDataType ora_interval_year_to_month(U32 year_precision) {
  return OracleDataType(OracleDataType::IntervalYearToMonth{year_precision});
}
OracleDataType ora_interval_day_to_second(U32 day_precision, U32 fractional_seconds_precision) {
  return OracleDataType(OracleDataType::IntervalDayToSecond{day_precision, fractional_seconds_precision});
}
OracleDataType ora_clob(bool national) { return OracleDataType(OracleDataType::Clob{national}); }
OracleDataType ora_blob() { return OracleDataType(OTag::Blob); }
OracleDataType ora_raw(U32 length) { return OracleDataType(OracleDataType::Raw{length}); }
OracleDataType ora_long(bool raw) { return OracleDataType(OracleDataType::Long{raw}); }
OracleDataType ora_row_id() { return OracleDataType(OTag::RowId); }

// Members are set by name, so the declaration order in the generated record does not matter here,
// and any member not set keeps its default.
StructField struct_field(std::string name, DataType type, std::vector<Expression> options,
                         std::optional<std::string> comment) {
  StructField f;
  f.name = std::move(name);
  f.data_type = std::move(type);
  f.options = std::move(options);
  f.comment = std::move(comment);
  return f;
}

// Each case dereferences get_if without a check, which holds only while the tag and the record
// type named in the case agree. Keep the two in step when adding a kind.
std::string format_oracle_type_name(const OracleDataType& t) {
  switch (t.tag()) {
    case OTag::Number: {
      const auto& n = *t.get_if<OracleDataType::Number>();
      // The order of the tests matters. Past this line at least one value is present, and past the
      // scale test it must be the precision. So (none, none) gives "NUMBER", (none, 0) gives
      // "NUMBER(*, 0)", (10, 2) gives "NUMBER(10, 2)" and (10, none) gives "NUMBER(10)".
      if (!n.precision && !n.scale) return "NUMBER";
      if (n.scale)
        return "NUMBER(" + (n.precision ? std::to_string(*n.precision) : std::string("*")) + ", " +
               std::to_string(*n.scale) + ")";
      // Dereferencing the precision is valid here because the two tests above rule out its
      // absence.
      return "NUMBER(" + std::to_string(*n.precision) + ")";
    }
    case OTag::BinaryFloat: return "BINARY_FLOAT";
    case OTag::BinaryDouble: return "BINARY_DOUBLE";
    case OTag::Float: return with_length("FLOAT", t.get_if<OracleDataType::Float>()->precision);
    case OTag::Character: {
      const auto& c = *t.get_if<OracleDataType::Character>();
      std::string_view kind = c.kind == OracleCharKind::Char      ? "CHAR"
                              : c.kind == OracleCharKind::VarChar ? "VARCHAR2"
                              : c.kind == OracleCharKind::NChar   ? "NCHAR"
                                                                  : "NVARCHAR2";
      // Without a length there are no parentheses to hold BYTE or CHAR, so the semantics are not
      // printed either.
      if (!c.length) return std::string(kind);
      std::string out(kind);
      out += "(" + std::to_string(*c.length);
      // The unit goes inside the parentheses after the number: VarChar with length 20 and
      // character semantics builds "VARCHAR2", "(20", " CHAR", ")", that is "VARCHAR2(20 CHAR)".
      if (c.semantics) out += *c.semantics == OracleSemantics::Byte ? " BYTE" : " CHAR";
      return out + ")";
    }
    case OTag::Date: return "DATE";
    case OTag::Timestamp: {
      const auto& ts = *t.get_if<OracleDataType::Timestamp>();
      // The precision belongs to the word TIMESTAMP, so it is added before the zone: precision 6
      // with a time zone gives "TIMESTAMP(6) WITH TIME ZONE".
      std::string out = with_length("TIMESTAMP", ts.precision);
      if (ts.timezone == OracleTimeZone::WithTimeZone) out += " WITH TIME ZONE";
      if (ts.timezone == OracleTimeZone::WithLocalTimeZone) out += " WITH LOCAL TIME ZONE";
      return out;
    }
    case OTag::IntervalYearToMonth:
      // The precision sits in the middle of the name, so the tail is added after it: 4 gives
      // "INTERVAL YEAR(4) TO MONTH".
      return with_length("INTERVAL YEAR", t.get_if<OracleDataType::IntervalYearToMonth>()->year_precision) +
             " TO MONTH";
    case OTag::IntervalDayToSecond: {
      const auto& i = *t.get_if<OracleDataType::IntervalDayToSecond>();
      // Each precision is optional on its own, so the name is built from two halves; the second
      // base starts with the blank that separates them. Day 2 and fraction 6 give "INTERVAL DAY(2)
      // TO SECOND(6)", and fraction 6 alone gives "INTERVAL DAY TO SECOND(6)".
      return with_length("INTERVAL DAY", i.day_precision) + with_length(" TO SECOND", i.fractional_seconds_precision);
    }
    case OTag::Clob: return t.get_if<OracleDataType::Clob>()->national ? "NCLOB" : "CLOB";
    case OTag::Blob: return "BLOB";
    case OTag::Raw: return with_length("RAW", t.get_if<OracleDataType::Raw>()->length);
    case OTag::Long: return t.get_if<OracleDataType::Long>()->raw ? "LONG RAW" : "LONG";
    case OTag::RowId: return "ROWID";
  }
  // Reached only by a tag with no case above, which then gets an empty name.
  return {};
}

// Wrapper kinds call back into the formatters for what they hold, so an array of nullable INT
// comes out as "ARRAY(Nullable(INT))". As in the Oracle formatter, each get_if relies on its case
// naming the record that belongs to the tag.
std::string format_data_type_name(const DataType& t) {
  switch (t.tag()) {
    case Tag::Boolean: return "BOOLEAN";
    case Tag::TinyInt: return with_length("TINYINT", t.get_if<DataType::TinyInt>()->length);
    case Tag::SmallInt: return with_length("SMALLINT", t.get_if<DataType::SmallInt>()->length);
    case Tag::Int: {
      const auto& i = *t.get_if<DataType::Int>();
      return with_length(i.integer_spelling ? "INTEGER" : "INT", i.length);
    }
    case Tag::BigInt: return with_length("BIGINT", t.get_if<DataType::BigInt>()->length);
    case Tag::Int128: return "INT128";
    // The unsigned kinds hold only a width, so UINT8 and UTINYINT, which build the same tag, share
    // one canonical name.
    case Tag::UInt8: return "UTINYINT";
    case Tag::UInt16: return "USMALLINT";
    case Tag::UInt32: return "UINTEGER";
    case Tag::UInt64: return "UBIGINT";
    case Tag::UInt128: return "UINT128";
    case Tag::Float: {
      const auto& f = *t.get_if<DataType::Float>();
      // Only precision and scale enter the name, so a type spelled REAL is named FLOAT as well.
      return with_precision_scale("FLOAT", f.precision, f.scale);
    }
    case Tag::Double: {
      const auto& f = *t.get_if<DataType::Double>();
      return with_precision_scale("DOUBLE", f.precision, f.scale);
    }
    case Tag::Decimal: {
      const auto& f = *t.get_if<DataType::Decimal>();
      return with_precision_scale("DECIMAL", f.precision, f.scale);
    }
    case Tag::Oracle: return format_oracle_type_name(t.get_if<DataType::Oracle>()->oracle_type);
    case Tag::Char: return with_length("CHAR", t.get_if<DataType::Char>()->length);
    case Tag::VarChar: return with_length("VARCHAR", t.get_if<DataType::VarChar>()->length);
    case Tag::String: return with_length("STRING", t.get_if<DataType::String>()->length);
    case Tag::Text: return "TEXT";
    case Tag::Binary: return with_length("BINARY", t.get_if<DataType::Binary>()->length);
    case Tag::VarBinary: return with_length("VARBINARY", t.get_if<DataType::VarBinary>()->length);
    case Tag::Date: return "DATE";
    case Tag::Time: return with_length("TIME", t.get_if<DataType::Time>()->precision);
    case Tag::Timestamp: {
      const auto& ts = *t.get_if<DataType::Timestamp>();
      // The zone is part of the word here, so the precision follows it: "TIMESTAMPTZ(3)", unlike
      // Oracle's form, where the zone comes last.
      return with_length(ts.timezone ? "TIMESTAMPTZ" : "TIMESTAMP", ts.precision);
    }
    case Tag::Json: return "JSON";
    case Tag::JsonB: return "JSONB";
    case Tag::Array: return "ARRAY(" + format_data_type_name(t.get_if<DataType::Array>()->element_type) + ")";
    // The mixed case is deliberate in the output: ClickHouse's Nullable is case-sensitive.
    case Tag::Nullable: return "Nullable(" + format_data_type_name(t.get_if<DataType::Nullable>()->inner) + ")";
    case Tag::Custom: return t.get_if<DataType::Custom>()->name;
    // Kinds without a case of their own, such as Struct, Map and Enum, get the syntax tree's debug
    // text, so a change to write_debug also changes the names returned here.
    default: {
      std::string out;
      ast::write_debug(out, t);
      return out;
    }
  }
}

}  // namespace varilex::tb
