// Cast target types (CAST(x AS t), x::t) and the bare type names that the
// cast reader and nested type arguments fall back to.
#include <string>

#include "sql/parser/core/data_types.h"
#include "sql/parser/core/quoted_text.h"

#include "sql/ast/generated/records_data_types.h"

namespace varilex {

namespace {

using T = TokenType;

// Both words are optional and the results are ignored, so the caller must already have decided
// about the zone from WITH or WITHOUT.
void skip_zone_words(Parser& p) {
  match_word(p, Word::Time);
  match_word(p, Word::Zone);
}

// Returned types skip the finishing steps.
struct CastOutcome {
  DataType type;
  // Set only for CHARACTER SET. parse_cast_target_type_inner tests it before it looks for LIST, a
  // type suffix or array dimensions.
  bool returned = false;
};

ParseResult<CastOutcome> cast_character(Parser& p, bool national) {
  // VARYING has to be tried before the length, because it stands in front of it: CHAR VARYING(10)
  // becomes varchar with length 10. The national form has no builder here and is kept as text, so
  // NCHAR VARYING(10) becomes the custom type "NVARCHAR(10)".
  if (match_plain_word(p, Word::Varying)) {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    if (national)
      return CastOutcome{tb::custom(n ? "NVARCHAR(" + std::to_string(*n) + ")" : std::string("NVARCHAR"))};
    return CastOutcome{tb::varchar(n, false)};
  }
  if (p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    if (national) return CastOutcome{tb::custom("NCHAR(" + std::to_string(*n) + ")")};
    return CastOutcome{tb::char_(n)};
  }
  if (match_plain_word(p, Word::Character) && p.eat(T::Set)) {
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
    return CastOutcome{tb::character_set(std::move(name)), true};
  }
  return CastOutcome{national ? tb::custom("NCHAR") : tb::char_(std::nullopt)};
}

// One reader serves VARCHAR, NVARCHAR and VARBINARY. The kind does not change what is read, only
// the type that is built from it.
enum class VarKind { Plain, National, Binary };

ParseResult<DataType> cast_varchar(Parser& p, VarKind kind) {
  auto bare = [&]() -> DataType {
    switch (kind) {
      case VarKind::Plain: return tb::varchar(std::nullopt, false);
      case VarKind::National: return tb::custom("NVARCHAR");
      case VarKind::Binary: return tb::varbinary(std::nullopt);
    }
    return tb::varchar(std::nullopt, false);
  };
  if (!p.check(T::LParen)) return bare();
  // Empty parentheses mean the same as none: VARCHAR() and VARCHAR both give the type without a
  // length.
  if (p.check_next(T::RParen)) {
    p.cursor += 2;
    return bare();
  }
  ++p.cursor;
  // MAX has to be tested before the number reader, which would refuse the word. For VARCHAR the
  // dialect decides the type, while the other two keep MAX in the name of a custom type.
  if (check_plain_word(p, Word::Max)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::RParen));
    if (kind == VarKind::Plain) return tb::varchar_max(p.dialect());
    return tb::custom(kind == VarKind::National ? "NVARCHAR(MAX)" : "VARBINARY(MAX)");
  }
  VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_type_number(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  switch (kind) {
    case VarKind::Plain: return tb::varchar(low32(n), false);
    case VarKind::National: return tb::custom("NVARCHAR(" + std::to_string(low32(n)) + ")");
    case VarKind::Binary: return tb::varbinary(low32(n));
  }
  return bare();
}

// Tells whether the current token can be an interval unit, without consuming it. Plain words pass
// at once, and keywords pass if they may serve as names.
bool unit_word(const Parser& p, bool restricted) {
  const Token* t = p.current();
  if (!t) return false;
  if (t->token_type == T::Identifier || t->token_type == T::Var) return true;
  if (!token_can_be_identifier(p)) return false;
  if (!restricted) return true;
  // The unit after INTERVAL is optional, so tokens that commonly follow a finished type must not
  // be taken for one. In CAST(x AS INTERVAL) the closing parenthesis belongs to the cast, and in
  // x::INTERVAL FROM t the FROM belongs to the query.
  switch (t->token_type) {
    case T::RParen: case T::Comma: case T::Not: case T::From: case T::Null: case T::As:
      return false;
    default:
      return true;
  }
}

// Units are stored in upper case: interval day to second gives "DAY" and "SECOND". A bare INTERVAL
// gives neither. The second unit uses the looser test, since after TO a unit is what should
// follow.
ParseResult<DataType> cast_interval(Parser& p) {
  std::optional<std::string> unit, to;
  if (unit_word(p, true)) {
    VANTREL_ASSIGN_OR_RETURN(std::string u, advance_token_text(p));
    unit = ascii_upper(u);
  }
  if (p.eat(T::To) && unit_word(p, false)) {
    VANTREL_ASSIGN_OR_RETURN(std::string u, advance_token_text(p));
    to = ascii_upper(u);
  }
  return tb::interval(std::move(unit), std::move(to));
}

ParseResult<DataType> cast_vector(Parser& p) {
  if (!p.eat(T::LParen)) return tb::custom("VECTOR");
  // The two orders of arguments are told apart by the first token. A number means VECTOR(3) or
  // VECTOR(3, F32), and anything else is read as an element type that must be followed by a comma
  // and the size, as in VECTOR(FLOAT, 3).
  if (!p.check(T::Number)) {
    VANTREL_ASSIGN_OR_RETURN(DataType element, parse_data_type(p));
    VANTREL_TRY(expect_kind(p, T::Comma));
    VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_type_number(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return tb::vector(std::move(element), low32(n));
  }
  VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_type_number(p));
  std::optional<DataType> element;
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
    // The short names are compared in upper case, so i8 and I8 both give a tiny int. A name
    // outside this list keeps its own spelling in a custom type.
    std::string u = ascii_upper(name);
    if (u == "I8") element = tb::tiny_int(std::nullopt);
    else if (u == "I16") element = tb::small_int(std::nullopt);
    else if (u == "I32") element = tb::int_(std::nullopt, false);
    else if (u == "I64") element = tb::big_int(std::nullopt);
    else if (u == "F32") element = tb::float_(std::nullopt, std::nullopt, false);
    else if (u == "F64") element = tb::double_(std::nullopt, std::nullopt);
    else element = tb::custom(std::move(name));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return tb::vector(std::move(element), low32(n));
}

// Reads the table's grammar for U; nothing when U has no row of its own.
ParseResult<std::optional<CastOutcome>> cast_by_name(Parser& p, const std::string& U) {
  using Out = std::optional<CastOutcome>;
  // Three spellings lead to the same map type: MAP[k => v], MAP<k, v> and MAP(k, v). The square
  // and round forms read their parts with this file's cast reader, the angle form with the general
  // type reader. MAP alone stays a custom type.
  if (U == "MAP") {
    if (p.eat(T::LBracket)) {
      VANTREL_ASSIGN_OR_RETURN(DataType k, parse_cast_target_type(p));
      VANTREL_TRY(expect_kind(p, T::FArrow));
      VANTREL_ASSIGN_OR_RETURN(DataType v, parse_cast_target_type(p));
      VANTREL_TRY(expect_kind(p, T::RBracket));
      return Out{CastOutcome{tb::map(std::move(k), std::move(v))}};
    }
    if (p.eat(T::Lt)) {
      VANTREL_ASSIGN_OR_RETURN(DataType k, parse_data_type(p));
      VANTREL_TRY(expect_kind(p, T::Comma));
      VANTREL_ASSIGN_OR_RETURN(DataType v, parse_data_type(p));
      VANTREL_TRY(expect_gt(p));
      return Out{CastOutcome{tb::map(std::move(k), std::move(v))}};
    }
    if (p.eat(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(DataType k, parse_cast_target_type(p));
      VANTREL_TRY(expect_kind(p, T::Comma));
      VANTREL_ASSIGN_OR_RETURN(DataType v, parse_cast_target_type(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      return Out{CastOutcome{tb::map(std::move(k), std::move(v))}};
    }
    return Out{CastOutcome{tb::custom(U)}};
  }
  if (U == "ROW" || U == "RECORD") {
    if (!p.eat(T::LParen)) return Out{CastOutcome{tb::custom(U)}};
    VANTREL_ASSIGN_OR_RETURN(auto fields, parse_nested_type_arguments(p, true));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return Out{CastOutcome{tb::struct_(std::move(fields), true)}};
  }
  // The flag passed to the field reader and to the type is true for round brackets and false for
  // angle brackets, so the result records which form was used. ROW and RECORD know only the round
  // form and pass true.
  if (U == "STRUCT") {
    if (p.eat(T::Lt)) {
      VANTREL_ASSIGN_OR_RETURN(auto fields, parse_nested_type_arguments(p, false));
      VANTREL_TRY(expect_gt(p));
      return Out{CastOutcome{tb::struct_(std::move(fields), false)}};
    }
    if (p.eat(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(auto fields, parse_nested_type_arguments(p, true));
      VANTREL_TRY(expect_kind(p, T::RParen));
      return Out{CastOutcome{tb::struct_(std::move(fields), true)}};
    }
    return Out{CastOutcome{tb::custom(U)}};
  }
  if (U == "ARRAY") {
    if (p.eat(T::Lt)) {
      VANTREL_ASSIGN_OR_RETURN(DataType e, parse_data_type(p));
      VANTREL_TRY(expect_gt(p));
      return Out{CastOutcome{tb::array(std::move(e), std::nullopt)}};
    }
    if (p.eat(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(DataType e, parse_cast_target_type(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      return Out{CastOutcome{tb::array(std::move(e), std::nullopt)}};
    }
    return Out{CastOutcome{tb::custom(U)}};
  }
  // The parentheses are mandatory here, unlike for MAP or ARRAY, because the type has no meaning
  // without an inner one.
  if (U == "NULLABLE") {
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(DataType inner, parse_cast_target_type(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return Out{CastOutcome{tb::nullable(std::move(inner))}};
  }
  // INT and INTEGER share one type, and the flag keeps the two spellings apart: INT(11) gives
  // length 11 and false.
  if (U == "INT" || U == "INTEGER") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return Out{CastOutcome{tb::int_(n, U == "INTEGER")}};
  }
  if (U == "TINYINT" || U == "SMALLINT" || U == "BIGINT") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return Out{CastOutcome{U == "TINYINT" ? tb::tiny_int(n) : U == "SMALLINT" ? tb::small_int(n) : tb::big_int(n)}};
  }
  if (U == "BINARY") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return Out{CastOutcome{tb::binary(n)}};
  }
  if (U == "BIT" || U == "VARBIT") {
    // A bit string's length, as after CAST ... AS: x::BIT(3), x::BIT VARYING(5).
    const bool varying = U == "VARBIT" || match_plain_word(p, Word::Varying);
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return Out{CastOutcome{varying ? tb::varbit(n) : tb::bit(n)}};
  }
  if (U == "STRING") {
    // The type the data-type reader gives STRING, so that x::STRING and
    // CAST(x AS STRING) hold one type.
    if (p.is(DialectType::ClickHouse)) return Out{CastOutcome{tb::custom("String")}};
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return Out{CastOutcome{tb::string(n)}};
  }
  // The pair is precision, then scale: DECIMAL(10, 2) gives first 10 and second 2. The three names
  // end up as one type.
  if (U == "DECIMAL" || U == "NUMERIC" || U == "NUMBER") {
    VANTREL_ASSIGN_OR_RETURN(auto ps, optional_precision_scale(p));
    return Out{CastOutcome{tb::decimal(ps.first, ps.second)}};
  }
  if (U == "DOUBLE") {
    // PRECISION is optional and leaves no trace in the type, so DOUBLE and DOUBLE PRECISION are
    // equal. It must be stepped over before the numbers are looked for.
    match_plain_word(p, Word::Precision);
    VANTREL_ASSIGN_OR_RETURN(auto ps, optional_precision_scale(p));
    return Out{CastOutcome{tb::double_(ps.first, ps.second)}};
  }
  if (U == "FLOAT" || U == "REAL" || U == "BINARY_FLOAT") {
    VANTREL_ASSIGN_OR_RETURN(auto ps, optional_precision_scale(p));
    return Out{CastOutcome{tb::floating(p.dialect(), U == "REAL", ps.first, ps.second)}};
  }
  if (U == "BINARY_DOUBLE") return Out{CastOutcome{tb::double_(std::nullopt, std::nullopt)}};
  if (U == "CHAR" || U == "CHARACTER" || U == "BPCHAR" || U == "NCHAR") {
    VANTREL_ASSIGN_OR_RETURN(CastOutcome o, cast_character(p, U == "NCHAR"));
    return Out{std::move(o)};
  }
  if (U == "VARCHAR" || U == "NVARCHAR" || U == "VARBINARY") {
    VANTREL_ASSIGN_OR_RETURN(DataType t, cast_varchar(p, U == "VARCHAR"    ? VarKind::Plain
                                                      : U == "NVARCHAR" ? VarKind::National
                                                                         : VarKind::Binary));
    return Out{CastOutcome{std::move(t)}};
  }
  if (U == "TIME" || U == "TIMESTAMP") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 precision, optional_paren_number(p));
    // The dialect's default applies to a bare TIMESTAMP alone, and TIME starts without a zone.
    // Explicit words override it: TIMESTAMP(3) WITHOUT TIME ZONE has precision 3 and no zone even
    // where the bare name would have one. The precision is read first because it stands before
    // those words.
    bool zone = U == "TIMESTAMP" && bare_timestamp_has_zone(p.dialect());
    if (p.eat(T::With)) {
      if (U == "TIMESTAMP" && p.eat(T::Local)) {
        skip_zone_words(p);
        return Out{CastOutcome{tb::custom("TIMESTAMPLTZ")}};
      }
      skip_zone_words(p);
      zone = true;
    } else if (match_word(p, Word::Without)) {
      skip_zone_words(p);
      zone = false;
    }
    return Out{CastOutcome{U == "TIME" ? tb::time(precision, zone) : tb::timestamp(precision, zone)}};
  }
  if (U == "TIMETZ") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return Out{CastOutcome{tb::time(n, true)}};
  }
  if (U == "TIMESTAMPTZ" || U == "TIMESTAMP_TZ") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return Out{CastOutcome{tb::timestamp(n, true)}};
  }
  if (U == "TIMESTAMPLTZ" || U == "TIMESTAMP_LTZ" || U == "TIMESTAMPNTZ" || U == "TIMESTAMP_NTZ") {
    // The spellings with and without the inner underscore are folded into one, so TIMESTAMP_NTZ(6)
    // becomes the custom type "TIMESTAMPNTZ(6)".
    std::string base = (U == "TIMESTAMPLTZ" || U == "TIMESTAMP_LTZ") ? "TIMESTAMPLTZ" : "TIMESTAMPNTZ";
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return Out{CastOutcome{tb::custom(n ? base + "(" + std::to_string(*n) + ")" : base)}};
  }
  if (U == "INTERVAL") {
    VANTREL_ASSIGN_OR_RETURN(DataType t, cast_interval(p));
    return Out{CastOutcome{std::move(t)}};
  }
  if (U == "VECTOR") {
    VANTREL_ASSIGN_OR_RETURN(DataType t, cast_vector(p));
    return Out{CastOutcome{std::move(t)}};
  }
  if (U == "SIGNED" || U == "UNSIGNED") {
    // The integer word after SIGNED or UNSIGNED adds nothing, so it is dropped: SIGNED INTEGER and
    // SIGNED give the same type.
    if (check_word(p, Word::Integer) || check_word(p, Word::Int)) ++p.cursor;
    return Out{CastOutcome{tb::custom(U)}};
  }
  // Every branch above returns once its name has matched, so on reaching this point nothing has
  // been consumed and the caller can start cast_default_path from the same cursor.
  return Out{};
}

ParseResult<DataType> cast_default_path(Parser& p, const std::string& U, const std::string& written) {
  DataType k = data_type_from_name(p.dialect(), U);
  bool custom = tb::is_custom(k);
  // ClickHouse types can take parameters that are not types or plain numbers, so the text between
  // the parentheses is collected raw and becomes part of the name. JSON is included although it is
  // a known type, because its parameters would otherwise be left unread.
  if (p.is(DialectType::ClickHouse) && p.check(T::LParen) && (custom || tb::is_json_or_jsonb(k))) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::string raw, collect_raw_text_until_paren(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    std::string name = custom ? U : tb::format_data_type_name(k);
    return tb::custom(name + "(" + raw + ")");
  }
  if (!custom) return k;
  // A dotted name is a type in a schema. It is built from the written spelling and not from U, so
  // that myschema.MyType keeps its case.
  if (p.check(T::Dot)) {
    std::string name = written;
    while (p.eat(T::Dot)) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken part, advance_token(p));
      name += '.';
      name += part.text;
    }
    return tb::custom(std::move(name));
  }
  // Without a dialect an unknown name keeps its spelling. With one it is stored in upper case.
  if (p.dialect() == kNoDialect) return tb::custom(written);
  return tb::custom(U);
}

}  // namespace

// Works from the name alone and consumes no tokens, so lengths, precisions and units stay unset.
// An unknown name comes back as a custom type in the spelling passed in, and callers test for that
// with tb::is_custom.
DataType data_type_from_name(DialectType dialect, std::string_view name) {
  if (auto u = tb::unsigned_int_type(name)) return std::move(*u);
  if (lookup_type_keyword(dialect, name)) return tb::int128();
  std::string U = ascii_upper(name);
  if (U.empty()) return tb::custom("");
  if (dialect == DialectType::ClickHouse)
    if (auto sized = tb::clickhouse_sized_type(U)) return std::move(*sized);
  // Where the dialect does not treat DATETIME as a timestamp, the name matches none of the tests
  // below and ends as a custom type.
  if (U == "DATETIME" && tb::datetime_is_timestamp(dialect)) return tb::timestamp(std::nullopt, false);
  // On the cast path, names that also have a branch in cast_by_name get here only when they were
  // quoted, because the unquoted ones are taken there first.
  if (U == "INT") return tb::int_(std::nullopt, false);
  if (U == "INTEGER") return tb::int_(std::nullopt, true);
  if (U == "TINYINT") return tb::tiny_int(std::nullopt);
  if (U == "SMALLINT") return tb::small_int(std::nullopt);
  if (U == "BIGINT") return tb::big_int(std::nullopt);
  if (U == "BIT") return tb::bit(std::nullopt);
  if (U == "VARBIT") return tb::varbit(std::nullopt);
  if (U == "REAL") return tb::floating(dialect, true, std::nullopt, std::nullopt);
  if (U == "FLOAT") return tb::floating(dialect, false, std::nullopt, std::nullopt);
  if (U == "BINARY_FLOAT") return tb::float_(std::nullopt, std::nullopt, false);
  if (U == "DOUBLE" || U == "BINARY_DOUBLE") return tb::double_(std::nullopt, std::nullopt);
  if (U == "DECIMAL" || U == "NUMERIC") return tb::decimal(std::nullopt, std::nullopt);
  if (U == "BOOL" || U == "BOOLEAN") return tb::boolean();
  if (U == "CHAR" || U == "NCHAR" || U == "CHARACTER") return tb::char_(std::nullopt);
  if (U == "VARCHAR" || U == "NVARCHAR") return tb::varchar(std::nullopt, false);
  if (U == "TEXT" || U == "NTEXT" || U == "STRING") return tb::text();
  if (U == "BINARY") return tb::binary(std::nullopt);
  if (U == "VARBINARY" || U == "BYTEA") return tb::varbinary(std::nullopt);
  if (U == "BLOB") return tb::blob();
  if (U == "DATE") return tb::date();
  if (U == "TIME") return tb::time(std::nullopt, false);
  if (U == "TIMETZ") return tb::time(std::nullopt, true);
  if (U == "TIMESTAMP") return tb::timestamp(std::nullopt, bare_timestamp_has_zone(dialect));
  if (U == "INTERVAL") return tb::interval(std::nullopt, std::nullopt);
  if (U == "JSON") return tb::json();
  if (U == "JSONB") return tb::jsonb();
  if (U == "UUID") return tb::uuid();
  return tb::custom(std::string(name));
}

ParseResult<DataType> parse_cast_target_type(Parser& p) {
  // Nested types such as ARRAY(MAP(k, v)) come back through this function, so each such level
  // passes the guard again and, for BigQuery, has its type mapped as well.
  ParseResult<DataType> t = guarded_step(p, [&] { return parse_cast_target_type_inner(p); });
  if (p.is(DialectType::BigQuery) && t.ok()) return bigquery_type(std::move(t).value());
  return t;
}

ParseResult<DataType> parse_cast_target_type_inner(Parser& p) {
  // This has to be asked before the name is read, because expect_identifier moves past the token.
  // A quoted name is looked up whole and returned without reading a length after it.
  bool quoted_name = p.check(T::QuotedIdentifier);
  VANTREL_ASSIGN_OR_RETURN(std::string written, expect_identifier(p));
  if (quoted_name) {
    DataType t = data_type_from_name(p.dialect(), written);
    if (!tb::is_custom(t)) return t;
    // Inner double quotes are doubled so that the name reads back as one.
    return tb::custom(quoted(written, '"'));
  }
  std::string U = ascii_upper(written);
  // The Oracle reader is asked before the other readings, so a name it claims does not reach them.
  // Such a type still gets its suffix, but not the LIST and array steps below.
  VANTREL_ASSIGN_OR_RETURN(auto oracle, parse_oracle_data_type(p, U));
  if (oracle) return parse_cast_type_suffix(p, std::move(*oracle));

  std::optional<DataType> type;
  if (auto u = tb::unsigned_int_type(U)) {
    type = std::move(*u);
  } else if (lookup_type_keyword(p.dialect(), U)) {
    type = tb::int128();
  } else {
    VANTREL_ASSIGN_OR_RETURN(auto row, cast_by_name(p, U));
    // An empty row means that the name has no branch of its own, and cast_default_path then
    // settles the type. One of these routes has set type by the time the finishing steps
    // dereference it.
    if (row) {
      if (row->returned) return std::move(row->type);
      type = std::move(row->type);
    } else {
      VANTREL_ASSIGN_OR_RETURN(type, cast_default_path(p, U, written));
    }
  }
  if (p.is(DialectType::Materialize)) {
    // Each LIST wraps the type read so far, so INT LIST LIST becomes a list of lists of int. The
    // word can arrive as its own token type or as a plain word, hence the two tests.
    while (p.check(T::List) || check_plain_word(p, Word::List)) {
      ++p.cursor;
      type = tb::list(std::move(*type));
    }
  }
  VANTREL_ASSIGN_OR_RETURN(DataType t, parse_cast_type_suffix(p, std::move(*type)));
  // These three dialects write array types with brackets after the element type, as in x::INT[].
  // The dimensions are read last so that they wrap the type together with its suffix.
  if (p.is(DialectType::PostgreSQL) || p.is(DialectType::DuckDB) || p.is(DialectType::Redshift))
    return parse_array_dimensions(p, std::move(t));
  return t;
}

}  // namespace varilex
