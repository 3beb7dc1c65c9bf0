// CAST, TRY_CAST, SAFE_CAST and CONVERT per target dialect.
#include <string>
#include <string_view>
#include <utility>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/data_types.h"
#include "sql/generator/output.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using D = DialectType;
using T = ast::DataType::Tag;

// Oracle formats: a bare HH (not HH12 or HH24) means the 12-hour clock.
std::string twelve_hour_format(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == 'H' && i + 1 < text.size() && text[i + 1] == 'H') {
      const bool numbered = i + 2 < text.size() && (text[i + 2] == '1' || text[i + 2] == '2');
      out += numbered ? "HH" : "HH12";
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

GenStatus write_row_literal(Generator& g, const ast::Struct& s) {
  write_keyword(g, "ROW");
  g.write('(');
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    if (i) g.write(", ");
    const Expression& value = s.fields[i].second;
    if (value.is(ExpressionKind::Struct)) {
      VANTREL_TRY(write_row_literal(g, value.as<ast::Struct>()));
    } else {
      VANTREL_TRY(generate_subexpression(g, value));
    }
  }
  g.write(')');
  return gen_ok();
}

bool unnamed_struct_literal(const Expression& e) {
  if (!e.is(ExpressionKind::Struct)) return false;
  for (const auto& field : e.as<ast::Struct>().fields)
    if (field.first.has_value()) return false;
  return true;
}

// The type inside CAST(... AS type), with the few spellings only a cast uses.
GenStatus write_cast_type(Generator& g, const ast::DataType& to) {
  const D d = g.dialect();
  if (d == D::MySQL || d == D::TiDB) {
    // BIT is a column type there, not a type CAST converts to.
    if (to.tag() == T::Bit) {
      VANTREL_TRY(generate_data_type(g, to));
      return report_unsupported(g, "a cast to a bit type is not supported by this dialect");
    }
    if (const auto* v = to.get_if<ast::DataType::VarChar>()) {
      write_keyword(g, "CHAR");
      if (v->length.has_value()) g.write("(" + std::to_string(*v->length) + ")");
      return gen_ok();
    }
    if (to.tag() == T::Text) {
      write_keyword(g, "CHAR");
      return gen_ok();
    }
    if (const auto* ts = to.get_if<ast::DataType::Timestamp>(); ts && !ts->timezone) {
      write_keyword(g, "DATETIME");
      if (ts->precision.has_value()) g.write("(" + std::to_string(*ts->precision) + ")");
      return gen_ok();
    }
    if (const auto* c = to.get_if<ast::DataType::Custom>()) {
      for (auto name : {"tinytext", "longtext", "tinyblob", "longblob", "mediumtext", "mediumblob"}) {
        if (vantrel::ascii::iequals(c->name, name)) {
          write_keyword(g, "CHAR");
          return gen_ok();
        }
      }
    }
  }
  if (d == D::Snowflake) {
    if (const auto* s = to.get_if<ast::DataType::String>()) {
      write_keyword(g, "VARCHAR");
      if (s->length.has_value()) g.write("(" + std::to_string(*s->length) + ")");
      return gen_ok();
    }
  }
  if (d == D::Oracle) {
    if (const auto* o = to.get_if<ast::DataType::Oracle>()) {
      if (o->oracle_type.tag() == ast::OracleDataType::Tag::BinaryFloat) {
        write_keyword(g, "FLOAT");
        return gen_ok();
      }
      if (o->oracle_type.tag() == ast::OracleDataType::Tag::BinaryDouble) {
        write_keyword(g, "DOUBLE PRECISION");
        return gen_ok();
      }
    }
  }
  return generate_data_type(g, to);
}

// Which Oracle conversion function a formatted cast becomes, if any.
const char* oracle_format_function(const ast::DataType& to) {
  if (to.tag() == T::Date) return "TO_DATE";
  if (to.tag() == T::Timestamp) return "TO_TIMESTAMP";
  if (const auto* o = to.get_if<ast::DataType::Oracle>()) {
    if (o->oracle_type.tag() == ast::OracleDataType::Tag::Date) return "TO_DATE";
    if (o->oracle_type.tag() == ast::OracleDataType::Tag::Timestamp) return "TO_TIMESTAMP";
  }
  return nullptr;
}

// `default_value`: the DEFAULT written (the cast's own when null).
GenStatus write_cast_form(Generator& g, const ast::Cast& cast, const Expression* default_value = nullptr) {
  write_keyword(g, "CAST");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, cast.this_));
  write_keyword(g, " AS ");
  VANTREL_TRY(write_cast_type(g, cast.to));
  if (default_value == nullptr && cast.default_.has_value()) default_value = &*cast.default_;
  if (default_value != nullptr) {
    write_keyword(g, " DEFAULT ");
    VANTREL_TRY(generate_subexpression(g, *default_value));
    write_keyword(g, " ON CONVERSION ERROR");
  }
  if (cast.format.has_value()) {
    if (g.targets(D::Oracle)) {
      g.write(", ");
    } else {
      write_keyword(g, " FORMAT ");
    }
    VANTREL_TRY(generate_subexpression(g, *cast.format));
  }
  g.write(')');
  return gen_ok();
}

GenStatus write_cast(Generator& g, const ast::Cast& cast) {
  switch (g.dialect()) {
    case D::BigQuery:
      // The typed constructor ARRAY<T>[...] takes the bracket form only: an
      // ARRAY[...] or ARRAY(...) constructor stays inside CAST. Comments
      // after the brackets follow them there too: a comment does not change
      // the form written.
      if (const Expression& array = ast::unwrap_annotated(cast.this_);
          array.is(ExpressionKind::ArrayFunc) && array.as<ast::ArrayConstructor>().bracket_notation) {
        VANTREL_TRY(generate_data_type(g, cast.to));
        return generate_subexpression(g, cast.this_);
      }
      if (cast.this_.is(ExpressionKind::Array)) {
        VANTREL_TRY(generate_data_type(g, cast.to));
        g.write('[');
        VANTREL_TRY(generate_list(g, cast.this_.as<ast::Array>().expressions));
        g.write(']');
        return gen_ok();
      }
      break;
    case D::DuckDB:
    case D::Trino:
    case D::Presto:
      if (unnamed_struct_literal(cast.this_) && cast.to.tag() == T::Struct) {
        write_keyword(g, "CAST");
        g.write('(');
        VANTREL_TRY(write_row_literal(g, cast.this_.as<ast::Struct>()));
        write_keyword(g, " AS ");
        VANTREL_TRY(generate_data_type(g, cast.to));
        g.write(')');
        return gen_ok();
      }
      break;
    case D::Oracle:
      if (cast.format.has_value()) {
        if (const char* function = oracle_format_function(cast.to)) {
          write_keyword(g, function);
          g.write('(');
          VANTREL_TRY(generate_subexpression(g, cast.this_));
          g.write(", ");
          const auto* lit = cast.format->get_if<ast::Literal>();
          const auto* text = lit ? lit->get_if<ast::Literal::String>() : nullptr;
          if (text != nullptr) {
            write_string_literal(g, twelve_hour_format(text->value));
          } else {
            VANTREL_TRY(generate_subexpression(g, *cast.format));
          }
          g.write(')');
          return gen_ok();
        }
      }
      break;
    case D::Teradata:
      if (cast.format.has_value()) {
        const auto* custom = cast.to.get_if<ast::DataType::Custom>();
        if (cast.to.tag() == T::Unknown || (custom != nullptr && custom->name.empty())) {
          write_keyword(g, "CAST");
          g.write('(');
          VANTREL_TRY(generate_subexpression(g, cast.this_));
          write_keyword(g, " AS FORMAT ");
          VANTREL_TRY(generate_subexpression(g, *cast.format));
          g.write(')');
          return gen_ok();
        }
      }
      break;
    case D::SingleStore:
      VANTREL_TRY(generate_subexpression(g, cast.this_));
      g.write(" :> ");
      return generate_data_type(g, cast.to);
    case D::ClickHouse:
      if (cast.double_colon_syntax) {
        VANTREL_TRY(generate_subexpression(g, cast.this_));
        g.write("::");
        return generate_data_type(g, cast.to);
      }
      break;
    default:
      break;
  }
  return write_cast_form(g, cast);
}

// KEYWORD(x AS type [FORMAT f]), the format only `with_format`.
GenStatus write_keyword_cast(Generator& g, std::string_view keyword, const ast::Cast& cast, bool with_format) {
  write_keyword(g, keyword);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, cast.this_));
  write_keyword(g, " AS ");
  VANTREL_TRY(generate_data_type(g, cast.to));
  if (with_format && cast.format.has_value()) {
    write_keyword(g, " FORMAT ");
    VANTREL_TRY(generate_subexpression(g, *cast.format));
  }
  g.write(')');
  return gen_ok();
}

// A cast to text of no length fails for no value: a plain CAST says the
// same as one that gives NULL on failure.
bool text_without_length(const ast::DataType& to) {
  if (const auto* s = to.get_if<ast::DataType::String>()) return !s->length.has_value();
  if (const auto* v = to.get_if<ast::DataType::VarChar>()) return !v->length.has_value();
  return to.tag() == T::Text;
}

// ClickHouse's accurateCastOrNull(x, 'T'): the type as ClickHouse spells it,
// as a string. Its result is Nullable already, so the type goes unwrapped.
GenStatus write_accurate_cast_or_null(Generator& g, const ast::Cast& cast) {
  g.write("accurateCastOrNull(");
  VANTREL_TRY(generate_subexpression(g, cast.this_));
  g.write(", ");
  const std::size_t type_at = g.output.size();
  VANTREL_TRY(bare_type(g, cast.to));
  const std::string type = g.output.substr(type_at);
  g.output.resize(type_at);
  write_string_literal(g, type);
  g.write(')');
  return gen_ok();
}

// The cast that gives NULL where the value does not convert, read as
// TRY_CAST or SAFE_CAST (`keyword`, kept where no target is named). Each
// target gets its own cast of that kind; where there is none the plain CAST
// fails (or makes up a value) instead, and the loss is said.
GenStatus write_null_on_failure_cast(Generator& g, const ast::Cast& cast, std::string_view keyword) {
  const D d = g.dialect();
  if (d == D::Generic || d == kNoDialect) return write_keyword_cast(g, keyword, cast, true);
  // BigQuery's cast of that kind is SAFE_CAST; it reads no TRY_CAST.
  if (d == D::BigQuery) return write_keyword_cast(g, "SAFE_CAST", cast, true);
  switch (d) {
    case D::Hive:
    case D::Doris:
    case D::StarRocks:
      // Their CAST already gives NULL for a value that does not convert.
      return write_cast(g, cast);
    case D::Teradata:
    case D::SingleStore:
      if (cast.format.has_value())
        VANTREL_TRY(report_unsupported(g, std::string("the FORMAT of ") + std::string(keyword) +
                                              " is not written for this dialect"));
      if (d == D::Teradata) return write_keyword_cast(g, "TRYCAST", cast, false);
      VANTREL_TRY(generate_subexpression(g, cast.this_));
      g.write(" !:> ");
      return generate_data_type(g, cast.to);
    case D::PostgreSQL:
    case D::MySQL:
    case D::SQLite:
    case D::Redshift:
    case D::ClickHouse:
    case D::Oracle:
      break;
    default:
      return write_keyword_cast(g, "TRY_CAST", cast, true);
  }
  if (text_without_length(cast.to)) return write_cast(g, cast);
  if (!cast.format.has_value()) {
    if (d == D::ClickHouse && ast::clickhouse_nullable_can_hold(cast.to)) return write_accurate_cast_or_null(g, cast);
    if (d == D::Oracle) {
      // Oracle's CAST without a format is the plain form: the cast is not
      // copied to give it its DEFAULT.
      const Expression null_value = Expression::empty(ExpressionKind::Null);
      return write_cast_form(g, cast, &null_value);
    }
  }
  VANTREL_TRY(report_unsupported(
      g, std::string(keyword) + ": this dialect has no cast that gives NULL on failure; written as CAST"));
  return write_cast(g, cast);
}

// The comments a cast keeps (those inside it and after it) follow it in
// every form it is written in.
GenStatus with_cast_comments(Generator& g, const ast::Cast& cast, GenStatus written) {
  VANTREL_TRY(std::move(written));
  write_trailing_comments(g, cast.trailing_comments);
  return gen_ok();
}

}  // namespace

namespace {

bool is_integer_type(const ast::DataType& type) {
  switch (type.tag()) {
    case T::TinyInt: case T::SmallInt: case T::Int: case T::BigInt: case T::Int128: case T::UInt8:
    case T::UInt16: case T::UInt32: case T::UInt64: case T::UInt128:
      return true;
    default:
      return false;
  }
}

// What a number cast to an integer is known to be: a decimal (a literal
// with a fraction, or typed so), a double, or neither known.
enum class Fraction : unsigned char { None, Decimal, Double };

Fraction fraction_of(const Expression& operand) {
  const Expression* cur = &operand;
  while (cur->is(ExpressionKind::Paren) || cur->is(ExpressionKind::Annotated) || cur->is(ExpressionKind::Neg)) {
    if (cur->is(ExpressionKind::Paren)) cur = &cur->as<ast::Paren>().this_;
    else if (cur->is(ExpressionKind::Annotated)) cur = &cur->as<ast::Annotated>().this_;
    else cur = &cur->as<ast::UnaryOp>().this_;
  }
  if (const ast::DataType* type = ast::inferred_type_of(*cur)) {
    if (type->tag() == T::Decimal) return Fraction::Decimal;
    if (type->tag() == T::Double || type->tag() == T::Float) return Fraction::Double;
    return Fraction::None;
  }
  // A cast says its type itself.
  if (const auto* inner = cur->get_if<ast::Cast>(); inner != nullptr && cur->is(ExpressionKind::Cast)) {
    if (inner->to.tag() == T::Decimal) return Fraction::Decimal;
    if (inner->to.tag() == T::Double || inner->to.tag() == T::Float) return Fraction::Double;
    return Fraction::None;
  }
  if (!cur->is(ExpressionKind::Literal)) return Fraction::None;
  const auto* number = cur->as<ast::Literal>().get_if<ast::Literal::Number>();
  if (number == nullptr || number->value.find('.') == std::string::npos ||
      number->value.find_first_of("eE") != std::string::npos)
    return Fraction::None;
  return Fraction::Decimal;
}

// A number with a fraction cast to an integer, read where the cast rounds
// and written where it truncates, or the other way: the source's rounding
// written out (ROUND or TRUNC inside the cast). Doubles only toward zero:
// rounded, their halves go to even in some engines and away in others.
// The name of the function, or none where the cast is written as it is.
// A double rounded where the source's halves go to even (DuckDB's and
// PostgreSQL's casts) keeps that in BROUND (Spark, Hive); with no such
// function, or an engine whose halves are not documented, `unsupported`
// is set.
std::string_view kept_rounding(const Generator& g, const ast::Cast& cast, bool& unsupported) {
  unsupported = false;
  const D source = g.config().source_dialect;
  if (source == kNoDialect || !is_integer_type(cast.to)) return {};
  const FractionToInteger read = query_rules(source).fraction_to_integer;
  const FractionToInteger own = query_rules(g.dialect()).fraction_to_integer;
  if (read == own || read == FractionToInteger::Unknown || own == FractionToInteger::Unknown) return {};
  const Fraction fraction = fraction_of(cast.this_);
  if (fraction == Fraction::None) return {};
  if (read == FractionToInteger::Rounded && fraction == Fraction::Decimal) return "ROUND";
  if (read == FractionToInteger::Rounded) {
    const bool halves_to_even = source == D::DuckDB || source == D::PostgreSQL || source == D::Materialize ||
                                source == D::RisingWave || source == D::CockroachDB || source == D::Redshift;
    if (halves_to_even && targets_any(g, {D::Spark, D::Databricks, D::Hive})) return "BROUND";
    unsupported = true;
    return {};
  }
  return targets_any(g, {D::MySQL, D::Trino, D::Presto, D::Athena}) ? "TRUNCATE" : "TRUNC";
}

// MySQL's CAST(x AS CHAR) gives text of any length; CHAR without a length
// is CHAR(1) elsewhere, which would cut the text to one character.
bool mysql_text_cast(const Generator& g, const ast::Cast& cast) {
  const D source = g.config().source_dialect;
  if (!(source == D::MySQL || source == D::TiDB || source == D::SingleStore || source == D::Doris ||
        source == D::StarRocks) ||
      targets_any(g, {D::MySQL, D::TiDB, D::SingleStore, D::Doris, D::StarRocks}) || cast.format.has_value())
    return false;
  const auto* c = cast.to.get_if<ast::DataType::Char>();
  return c != nullptr && !c->length.has_value() && has_unbounded_text_type(g);
}

GenStatus write_cast_keeping_rounding(Generator& g, const ast::Cast& cast) {
  // SQLite has no JSON type: a cast to one takes NUMERIC affinity, which
  // makes a document 0. Its JSON() gives the document as JSON text.
  if (g.targets(D::SQLite) && cast.to.tag() == T::Json && !cast.format.has_value()) {
    write_function_name(g, "JSON");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, cast.this_));
    g.write(')');
    return gen_ok();
  }
  // SQLite has no date types either: DATE and TIMESTAMP take NUMERIC
  // affinity, which makes '2024-01-07 12:30:00' 2024. Its DATE() and
  // DATETIME() give the ISO text it keeps dates as.
  const auto* oracle = cast.to.get_if<ast::DataType::Oracle>();
  const bool oracle_date = oracle != nullptr && oracle->oracle_type.tag() == ast::OracleDataType::Tag::Date;
  if (g.targets(D::SQLite) && !cast.format.has_value() &&
      (cast.to.tag() == T::Date || oracle_date ||
       (cast.to.tag() == T::Timestamp && !cast.to.get_if<ast::DataType::Timestamp>()->timezone))) {
    // Oracle's DATE holds a time of day.
    write_function_name(g, cast.to.tag() == T::Date ? "DATE" : "DATETIME");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, cast.this_));
    g.write(')');
    return gen_ok();
  }
  // SQLite has no booleans either: BOOLEAN takes NUMERIC affinity, which
  // keeps 2 as 2 and makes 'true' 0. A number is its test against 0, a text
  // is read as the engines with booleans read it (one that is neither
  // gives NULL where they fail); the operand is named once.
  if (g.targets(D::SQLite) && cast.to.tag() == T::Boolean && !cast.format.has_value() &&
      g.config().source_dialect != kNoDialect && g.config().source_dialect != D::SQLite) {
    // Keywords in the writer's case, the texts as they are. The cast of the
    // 0 or 1 keeps the type for a reader.
    write_keyword(g, "CAST((SELECT CASE WHEN TYPEOF(o) IN ");
    g.write("('integer', 'real')");
    write_keyword(g, " THEN o <> 0 WHEN LOWER(TRIM(o)) IN ");
    g.write("('true', 't', 'yes', 'y', 'on', '1')");
    write_keyword(g, " THEN 1 WHEN LOWER(TRIM(o)) IN ");
    g.write("('false', 'f', 'no', 'n', 'off', '0')");
    write_keyword(g, " THEN 0 END FROM (SELECT ");
    VANTREL_TRY(generate_subexpression(g, cast.this_));
    write_keyword(g, " AS o)) AS ");
    VANTREL_TRY(generate_data_type(g, cast.to));
    g.write(')');
    return gen_ok();
  }
  // Oracle's DATE holds a time of day: a DATE of another dialect has none.
  if (g.targets(D::Oracle) && cast.to.tag() == T::Date && !cast.format.has_value() &&
      g.config().source_dialect != kNoDialect && g.config().source_dialect != D::Oracle) {
    write_function_name(g, "TRUNC");
    g.write('(');
    VANTREL_TRY(write_cast(g, cast));
    g.write(')');
    return gen_ok();
  }
  if (mysql_text_cast(g, cast)) {
    write_keyword(g, "CAST");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, cast.this_));
    write_keyword(g, " AS ");
    VANTREL_TRY(write_unbounded_text_type(g));
    g.write(')');
    return gen_ok();
  }
  bool unsupported = false;
  const std::string_view rounding = kept_rounding(g, cast, unsupported);
  if (unsupported)
    VANTREL_TRY(report_unsupported(g, "a cast of a double to an integer, rounded, is not supported by this dialect"));
  if (rounding.empty()) return write_cast(g, cast);
  write_keyword(g, "CAST");
  g.write('(');
  write_function_name(g, rounding);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, cast.this_));
  // MySQL's TRUNCATE and T-SQL's ROUND take the number of decimals.
  if ((rounding == "TRUNCATE" && g.targets(D::MySQL)) || (rounding == "ROUND" && tsql_family(g))) g.write(", 0");
  g.write(')');
  write_keyword(g, " AS ");
  VANTREL_TRY(generate_data_type(g, cast.to));
  g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus generate_cast(Generator& g, const ast::Cast& cast) {
  return with_cast_comments(g, cast, write_cast_keeping_rounding(g, cast));
}

GenStatus generate_try_cast(Generator& g, const ast::Cast& cast) {
  return with_cast_comments(g, cast, write_null_on_failure_cast(g, cast, "TRY_CAST"));
}

GenStatus generate_safe_cast(Generator& g, const ast::Cast& cast) {
  return with_cast_comments(g, cast, write_null_on_failure_cast(g, cast, "SAFE_CAST"));
}

GenStatus generate_convert(Generator& g, const ast::ConvertFunc& convert) {
  if (g.targets(D::Redshift)) {
    write_keyword(g, "CAST");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, convert.this_));
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_data_type(g, convert.to));
    g.write(')');
    return gen_ok();
  }
  write_keyword(g, "CONVERT");
  g.write('(');
  VANTREL_TRY(generate_data_type(g, convert.to));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, convert.this_));
  if (convert.style.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *convert.style));
  }
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
