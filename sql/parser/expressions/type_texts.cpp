// The text of a data type as the declared type of a variable: the type
// words with their sizes; types without a word of their own keep their
// diagnostic form.
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/record_forms.h"

namespace varilex {

namespace {

using DT = ast::DataType;

// The test is for presence, not for a nonzero value: a length of 0 is written out, so CHAR with 0
// gives CHAR(0), while an absent length leaves the bare word CHAR.
std::string sized(std::string_view word, std::optional<std::uint32_t> n) {
  std::string out(word);
  if (n) out += "(" + std::to_string(*n) + ")";
  return out;
}

// Precision 10 with scale 2 gives DECIMAL(10, 2), and precision 10 alone gives DECIMAL(10). A
// scale without a precision is dropped, since a single number in the parentheses would read as the
// precision.
std::string precise(std::string_view word, std::optional<std::uint32_t> precision, std::optional<std::uint32_t> scale) {
  std::string out(word);
  if (precision && scale)
    out += "(" + std::to_string(*precision) + ", " + std::to_string(*scale) + ")";
  else if (precision)
    out += "(" + std::to_string(*precision) + ")";
  return out;
}

}  // namespace

// The cases use the result of get_if without a null check, so the record type asked for must be
// the one its tag names. Keep the two in step when adding or copying a case.
std::string format_declared_type_text(const ast::DataType& t) {
  switch (t.tag()) {
    case DT::Tag::Boolean: return "BOOLEAN";
    case DT::Tag::TinyInt: return sized("TINYINT", t.get_if<DT::TinyInt>()->length);
    case DT::Tag::SmallInt: return sized("SMALLINT", t.get_if<DT::SmallInt>()->length);
    // INT and INTEGER share one record; the flag keeps the spelling apart, so a length of 11 gives
    // INTEGER(11) or INT(11).
    case DT::Tag::Int: {
      const auto* i = t.get_if<DT::Int>();
      return sized(i->integer_spelling ? "INTEGER" : "INT", i->length);
    }
    case DT::Tag::BigInt: return sized("BIGINT", t.get_if<DT::BigInt>()->length);
    case DT::Tag::Int128: return "INT128";
    case DT::Tag::UInt8: return "UTINYINT";
    case DT::Tag::UInt16: return "USMALLINT";
    case DT::Tag::UInt32: return "UINTEGER";
    case DT::Tag::UInt64: return "UBIGINT";
    case DT::Tag::UInt128: return "UINT128";
    case DT::Tag::Float: return precise("FLOAT", t.get_if<DT::Float>()->precision, t.get_if<DT::Float>()->scale);
    case DT::Tag::Double: return precise("DOUBLE", t.get_if<DT::Double>()->precision, t.get_if<DT::Double>()->scale);
    case DT::Tag::Decimal:
      return precise("DECIMAL", t.get_if<DT::Decimal>()->precision, t.get_if<DT::Decimal>()->scale);
    case DT::Tag::Oracle: return tb::format_oracle_type_name(t.get_if<DT::Oracle>()->oracle_type);
    case DT::Tag::Char: return sized("CHAR", t.get_if<DT::Char>()->length);
    case DT::Tag::VarChar: return sized("VARCHAR", t.get_if<DT::VarChar>()->length);
    case DT::Tag::String: return sized("STRING", t.get_if<DT::String>()->length);
    case DT::Tag::Text: return "TEXT";
    case DT::Tag::Binary: return sized("BINARY", t.get_if<DT::Binary>()->length);
    case DT::Tag::VarBinary: return sized("VARBINARY", t.get_if<DT::VarBinary>()->length);
    case DT::Tag::Blob: return "BLOB";
    case DT::Tag::Date: return "DATE";
    // For TIME and TIMESTAMP the parenthesised number is the precision, not a length: precision 6
    // gives TIME(6).
    case DT::Tag::Time: return sized("TIME", t.get_if<DT::Time>()->precision);
    case DT::Tag::Timestamp: return sized("TIMESTAMP", t.get_if<DT::Timestamp>()->precision);
    case DT::Tag::Json: return "JSON";
    case DT::Tag::Uuid: return "UUID";
    // The stored name is the whole text: no size is added and its case is left alone.
    case DT::Tag::Custom: return t.get_if<DT::Custom>()->name;
    // A tag without a case above still compiles and ends up here, so a new type gets its
    // diagnostic form until it is given a word.
    default: {
      std::string out;
      ast::write_debug(out, t);
      return out;
    }
  }
}

}  // namespace varilex
