// The data-type body: which kind a type word builds and which arguments it
// reads, for numeric, character, binary, temporal, semi-structured,
// composite and spatial words, and the custom-type rule for every other name.
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "sql/parser/core/data_types.h"
#include "sql/parser/core/quoted_text.h"

#include "sql/ast/generated/records_data_types.h"

namespace varilex {

// Reads what follows a type word and builds the matching DataType. Control enters at
// parse_data_type_body, whose ordered tests let the first match win; a matched word either builds
// its type at once or goes to a helper that reads arguments from the shared cursor in `p`.
// Composite types such as OBJECT and NULLABLE call parse_data_type again for their inner types,
// and a name no test claims ends in custom_type_rule, which keeps it as text. A failed expectation
// returns at once and the cursor is not put back, so a caller that wants to try another reading
// has to restore it.
ParseResult<std::int64_t> expect_type_number(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_number(p));
  if (n > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
    return vantrel::make_err(make_parse_error_owned(p, "Type argument out of range: " + std::to_string(n)));
  return n;
}

// Without "(" nothing is consumed and the value is absent. Once "(" is taken a number is demanded,
// so "()" fails here; callers that allow it use optional_paren_number_or_empty. The bound in
// expect_type_number comes before low32: 4294967295 passes, while 4294967296 is an error instead
// of being cut to 32 bits.
ParseResult<tb::U32> optional_paren_number(Parser& p) {
  if (!p.eat(TokenType::LParen)) return tb::U32{};
  VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_type_number(p));
  VANTREL_TRY(expect_kind(p, TokenType::RParen));
  return tb::U32{low32(n)};
}

// Gives (absent, absent) without parentheses, (10, absent) for "(10)" and (10, 2) for "(10, 2)". A
// scale is read only after a precision, so the second value is never set alone.
ParseResult<std::pair<tb::U32, tb::U32>> optional_precision_scale(Parser& p) {
  std::pair<tb::U32, tb::U32> out;
  if (!p.eat(TokenType::LParen)) return out;
  VANTREL_ASSIGN_OR_RETURN(std::int64_t precision, expect_type_number(p));
  out.first = low32(precision);
  if (p.eat(TokenType::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(std::int64_t scale, expect_type_number(p));
    out.second = low32(scale);
  }
  VANTREL_TRY(expect_kind(p, TokenType::RParen));
  return out;
}

namespace {

using T = TokenType;

// (n) or (): an empty pair leaves the value absent.
ParseResult<tb::U32> optional_paren_number_or_empty(Parser& p) {
  // Both tokens are checked before either is taken: optional_paren_number would consume "(" and
  // then demand a number. The jump by 2 is valid only because of this check.
  if (p.check(T::LParen) && p.check_next(T::RParen)) {
    p.cursor += 2;
    return tb::U32{};
  }
  return optional_paren_number(p);
}


// Names whose upper-case spelling is kept when they become custom types: `money` is stored as
// MONEY, while an unlisted `mytype` stays as written. An entry takes effect only if its word gets
// past all the earlier tests in parse_data_type_body, and adding one changes the stored spelling
// of that type.
constexpr std::string_view kFixedCustomWords[] = {
    "XML", "RAW", "CLOB", "INT2", "INT4", "INT8", "YEAR", "IPV4", "IPV6", "RING", "MONEY", "SUPER", "IMAGE",
    "TABLE", "NCLOB", "FIXED", "CURSOR", "NUMBER", "FLOAT4", "FLOAT8", "SERIAL", "INT256", "NESTED", "BYTEINT",
    "SYSNAME", "VARIANT", "UINT256", "FLOAT32", "FLOAT64", "DATETIME", "VARCHAR2", "LONGTEXT", "LONGBLOB",
    "TINYTEXT", "TINYBLOB", "DATETIME2", "NVARCHAR2", "MEDIUMINT", "HLLSKETCH", "BIGSERIAL", "IPADDRESS",
    "SMALLMONEY", "ROWVERSION", "MEDIUMTEXT", "MEDIUMBLOB", "SQL_VARIANT", "HIERARCHYID", "SMALLSERIAL",
    "FIXEDSTRING", "SMALLDATETIME", "DATETIMEOFFSET", "LOWCARDINALITY", "UNIQUEIDENTIFIER", "AGGREGATEFUNCTION",
    "SIMPLEAGGREGATEFUNCTION"};

// The comparison is exact, so the word must already be in upper case.
bool is_fixed_custom_word(std::string_view w) {
  return std::find(std::begin(kFixedCustomWords), std::end(kFixedCustomWords), w) != std::end(kFixedCustomWords);
}

// Keeps an unmodelled type as text, rebuilding its arguments with uniform spacing. For foo(10,a
// b), "10" opens the first argument, the comma sets new_arg, "a" opens the second and "b" joins it
// after a space, giving "foo(10, a b)". A bare name stays bare and "foo()" keeps its empty pair.
ParseResult<DataType> custom_type_rule(Parser& p, std::string name) {
  if (!p.eat(T::LParen)) return tb::custom(std::move(name));
  // ClickHouse arguments are kept as raw text, with no splitting at commas or respacing. The
  // collector stops in front of the closing ")", which is why it is still demanded here.
  if (p.is(DialectType::ClickHouse)) {
    VANTREL_ASSIGN_OR_RETURN(std::string raw, collect_raw_text_until_paren(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return tb::custom(name + "(" + raw + ")");
  }
  std::vector<std::string> args;
  bool new_arg = true;
  while (!p.check(T::RParen)) {
    // An unclosed list would otherwise run past the last token, since the next step indexes the
    // token list directly.
    if (p.at_end()) return vantrel::make_err(unexpected_end_error(p));
    // Strings and quoted names keep their quotes: x('a b') is not x(a b).
    std::string text;
    append_token_requoted(text, p, p.tokens[p.cursor++]);
    if (new_arg || args.empty()) {
      args.push_back(std::move(text));
    } else {
      args.back() += ' ';
      args.back() += text;
    }
    // Eating the comma here keeps it out of the argument text. A trailing comma leaves no empty
    // argument: after x(a,) the loop meets ")" and the result is "x(a)".
    new_arg = p.eat(T::Comma);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  std::string out = std::move(name);
  out += '(';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += args[i];
  }
  out += ')';
  return tb::custom(std::move(out));
}

// Handles CHAR, CHARACTER and NCHAR. LARGE OBJECT, VARYING and CHARACTER SET each decide the type
// before `national` is looked at, so the flag matters only for the plain fixed-length form.
ParseResult<DataType> parse_fixed_char(Parser& p, bool national) {
  if (match_plain_word(p, Word::Large) && match_plain_word(p, Word::Object)) return tb::text();
  if (match_plain_word(p, Word::Varying)) {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 length, optional_paren_number_or_empty(p));
    return tb::varchar(length, false);
  }
  tb::U32 length;
  // A real length rules out the CHARACTER SET form, which is looked for only when there is no
  // length. An empty "()" is stepped over and counts as no length.
  if (p.check(T::LParen) && !p.check_next(T::RParen)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_type_number(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    length = low32(n);
  } else {
    if (p.check(T::LParen) && p.check_next(T::RParen)) p.cursor += 2;
    if (match_plain_word(p, Word::Character) && p.eat(T::Set)) {
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
      return tb::character_set(std::move(name));
    }
  }
  // The national form is a custom type, so its length has to live in the name: NCHAR(10) becomes
  // the text "NCHAR(10)".
  if (national) return tb::custom(length ? "NCHAR(" + std::to_string(*length) + ")" : std::string("NCHAR"));
  return tb::char_(length);
}

// No parentheses and "()" both give the type without a length. MAX is tested before the number
// because it is a word that expect_type_number could not read.
ParseResult<DataType> parse_varying_char(Parser& p, bool national) {
  auto bare = [&] { return national ? tb::custom("NVARCHAR") : tb::varchar(std::nullopt, false); };
  if (!p.eat(T::LParen)) return bare();
  if (p.eat(T::RParen)) return bare();
  if (check_plain_word(p, Word::Max)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::RParen));
    return national ? tb::custom("NVARCHAR(MAX)") : tb::varchar_max(p.dialect());
  }
  // Accepts VARCHAR((10)) as well as VARCHAR(10). Each opened parenthesis needs its own close,
  // hence the two expectations below. The varchar type records the doubling; the national form is
  // written with a single pair, so NVARCHAR((10)) becomes "NVARCHAR(10)".
  bool doubled = p.eat(T::LParen);
  VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_type_number(p));
  if (doubled) VANTREL_TRY(expect_kind(p, T::RParen));
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (national) return tb::custom("NVARCHAR(" + std::to_string(low32(n)) + ")");
  return tb::varchar(low32(n), doubled);
}

// BINARY VARYING(16) builds the same varbinary type as VARBINARY(16). The length goes through
// optional_paren_number, so "()" is refused here although parse_varbinary accepts it.
ParseResult<DataType> parse_binary(Parser& p) {
  if (match_plain_word(p, Word::Large) && match_plain_word(p, Word::Object)) return tb::blob();
  if (match_plain_word(p, Word::Varying)) {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 length, optional_paren_number(p));
    return tb::varbinary(length);
  }
  VANTREL_ASSIGN_OR_RETURN(tb::U32 length, optional_paren_number(p));
  return tb::binary(length);
}

// "()" means no length, as if the parentheses were absent. MAX has no numeric value to store, so
// that form becomes a custom type with MAX in its name.
ParseResult<DataType> parse_varbinary(Parser& p) {
  if (!p.check(T::LParen)) return tb::varbinary(std::nullopt);
  if (p.check_next(T::RParen)) {
    p.cursor += 2;
    return tb::varbinary(std::nullopt);
  }
  ++p.cursor;
  if (check_plain_word(p, Word::Max)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::RParen));
    return tb::custom("VARBINARY(MAX)");
  }
  VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_type_number(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return tb::varbinary(low32(n));
}

// TIME ZONE after WITH or WITHOUT; each word optional.
void skip_time_zone_words(Parser& p) {
  match_word(p, Word::Time);
  match_word(p, Word::Zone);
}

// The type is zoned only when WITH follows the precision. The results of matching TIME and ZONE
// are ignored, so WITH alone is enough. In ClickHouse a string as first argument selects the
// raw-text form, while a numeric argument takes the ordinary path.
ParseResult<DataType> parse_time(Parser& p) {
  if (p.is(DialectType::ClickHouse) && p.check(T::LParen) && p.check_next(T::String)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::string raw, collect_raw_text_until_paren(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return tb::custom("Time(" + raw + ")");
  }
  VANTREL_ASSIGN_OR_RETURN(tb::U32 precision, optional_paren_number_or_empty(p));
  if (p.eat(T::With)) {
    skip_time_zone_words(p);
    return tb::time(precision, true);
  }
  if (match_word(p, Word::Without)) skip_time_zone_words(p);
  return tb::time(precision, false);
}

// The precision is read before the zone clause, as in TIMESTAMP(3) WITH TIME ZONE. LOCAL has to be
// tried directly after WITH, before the optional TIME and ZONE words are skipped.
ParseResult<DataType> parse_timestamp(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(tb::U32 precision, optional_paren_number(p));
  if (p.eat(T::With)) {
    if (p.eat(T::Local)) {
      skip_time_zone_words(p);
      return tb::custom("TIMESTAMPLTZ");
    }
    skip_time_zone_words(p);
    return tb::timestamp(precision, true);
  }
  if (match_word(p, Word::Without)) {
    skip_time_zone_words(p);
    return tb::timestamp(precision, false);
  }
  // With no clause the dialect decides whether the type is zoned. An explicit WITHOUT returns
  // earlier, so it is unzoned whatever the dialect.
  return tb::timestamp(precision, bare_timestamp_has_zone(p.dialect()));
}

// Keeps the type as text under the given base name: TIMESTAMP_NTZ(3) becomes "TIMESTAMPNTZ(3)", so
// the spellings with and without the underscore end up alike.
ParseResult<DataType> parse_zone_suffixed_custom(Parser& p, std::string_view base) {
  VANTREL_ASSIGN_OR_RETURN(tb::U32 precision, optional_paren_number(p));
  if (!precision) return tb::custom(std::string(base));
  return tb::custom(std::string(base) + "(" + std::to_string(*precision) + ")");
}

// Tokens that may follow a finished INTERVAL type, for instance in a column definition. In `x
// INTERVAL NOT NULL`, NOT has to stay for the caller; taken as a unit it would break the
// constraint that follows.
bool interval_unit_excluded(T t) {
  switch (t) {
    case T::Collate: case T::Comment: case T::Constraint: case T::Default: case T::End: case T::From:
    case T::Null: case T::PrimaryKey: case T::References: case T::Unique: case T::As: case T::Generated:
    case T::Check: case T::Not: case T::RParen: case T::Comma:
      return true;
    default:
      return false;
  }
}

bool is_name_type(T t) { return t == T::Identifier || t == T::Var; }

// INTERVAL day TO second gives unit "DAY" and end unit "SECOND"; both are optional and stored in
// upper case. The current token may be null at the end of input, so it is tested before its kind
// is read.
ParseResult<DataType> parse_interval_type(Parser& p) {
  std::optional<std::string> unit, to;
  if (const Token* t = p.current();
      t && (is_name_type(t->token_type) || (token_can_be_identifier(p) && !interval_unit_excluded(t->token_type)))) {
    VANTREL_ASSIGN_OR_RETURN(std::string text, advance_token_text(p));
    unit = ascii_upper(text);
  }
  if (p.eat(T::To)) {
    if (const Token* t = p.current(); t && (is_name_type(t->token_type) || token_can_be_identifier(p))) {
      VANTREL_ASSIGN_OR_RETURN(std::string text, advance_token_text(p));
      to = ascii_upper(text);
    }
  }
  return tb::interval(std::move(unit), std::move(to));
}

ParseResult<DataType> parse_json_type(Parser& p) {
  // The dialect is tested first so that other dialects leave a "(" unconsumed for the caller.
  if (p.is(DialectType::ClickHouse) && p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(std::string raw, collect_raw_text_until_paren(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return tb::custom("JSON(" + normalize_json_type_arguments(raw) + ")");
  }
  return tb::json();
}

// `values` and `assignments` run in parallel: each value pushes one entry to both, with an absent
// entry where no "=" was written. ENUM('a' = 1, 'b') gives values a, b and assignments "1",
// absent. A bare ENUM is a custom type, whereas ENUM() is an enum with no values.
ParseResult<DataType> parse_enum_type(Parser& p) {
  if (!p.eat(T::LParen)) return tb::custom("ENUM");
  std::vector<std::string> values;
  std::vector<std::optional<std::string>> assignments;
  if (p.check(T::RParen)) {
    VANTREL_TRY(expect_kind(p, T::RParen));
    return tb::enum_({}, {});
  }
  while (true) {
    std::string value;
    if (p.is(DialectType::ClickHouse) && p.check(T::Null)) {
      ++p.cursor;
      value = "NULL";
    } else {
      VANTREL_ASSIGN_OR_RETURN(value, expect_string(p));
    }
    std::optional<std::string> assignment;
    if (p.eat(T::Eq)) {
      // The minus sign is a token of its own, so it is taken first and joined to the number's
      // text: "= -2" is stored as "-2".
      bool negative = p.eat(T::Dash);
      VANTREL_ASSIGN_OR_RETURN(OwnedToken t, advance_token(p));
      assignment = negative ? "-" + t.text : std::move(t.text);
    }
    values.push_back(std::move(value));
    assignments.push_back(std::move(assignment));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return tb::enum_(std::move(values), std::move(assignments));
}

// A bare SET is a custom type, while SET() is a set with no values. After a comma another string
// is demanded.
ParseResult<DataType> parse_set_type(Parser& p) {
  if (!p.eat(T::LParen)) return tb::custom("SET");
  std::vector<std::string> values;
  if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(std::string v, expect_string(p));
      values.push_back(std::move(v));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return tb::set(std::move(values));
}

// Steps over "(" without testing it, so the caller must have seen it. parse_data_type_body does,
// and a UNION without "(" goes on to custom_type_rule.
ParseResult<DataType> parse_union_type(Parser& p) {
  ++p.cursor;  // "("
  VANTREL_ASSIGN_OR_RETURN(auto fields, parse_nested_type_arguments(p, true));
  VANTREL_TRY(expect_kind(p, T::RParen));
  std::vector<std::pair<std::string, DataType>> pairs;
  pairs.reserve(fields.size());
  for (auto& f : fields) pairs.emplace_back(std::move(f.name), std::move(f.data_type));
  return tb::union_(std::move(pairs));
}

// Maps the short element names in any letter case, so `f32` becomes a float. Any other name
// becomes a custom type in its written spelling, which is why the upper-case copy is used only for
// comparing.
DataType vector_element(std::string written) {
  std::string u = ascii_upper(written);
  if (u == "I8") return tb::tiny_int(std::nullopt);
  if (u == "I16") return tb::small_int(std::nullopt);
  if (u == "I32") return tb::int_(std::nullopt, false);
  if (u == "I64") return tb::big_int(std::nullopt);
  if (u == "F32") return tb::float_(std::nullopt, std::nullopt, false);
  if (u == "F64") return tb::double_(std::nullopt, std::nullopt);
  return tb::custom(std::move(written));
}

// Accepts both argument orders, told apart by the first token. VECTOR(3, F32) starts with the
// number and may leave out the element; VECTOR(FLOAT, 3) starts with a full type and must give the
// number. A bare VECTOR is a custom type.
ParseResult<DataType> parse_vector_type(Parser& p) {
  if (!p.eat(T::LParen)) return tb::custom("VECTOR");
  if (p.check(T::Number)) {
    VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_type_number(p));
    std::optional<DataType> element;
    if (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
      element = vector_element(std::move(name));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    return tb::vector(std::move(element), low32(n));
  }
  VANTREL_ASSIGN_OR_RETURN(DataType element, parse_data_type(p));
  VANTREL_TRY(expect_kind(p, T::Comma));
  VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_type_number(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return tb::vector(std::move(element), low32(n));
}

ParseResult<DataType> parse_object_type(Parser& p) {
  if (!p.eat(T::LParen)) return tb::custom("OBJECT");
  if (p.is(DialectType::ClickHouse) && p.check(T::String)) {
    VANTREL_ASSIGN_OR_RETURN(std::string text, advance_token_text(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    // The text goes back between single quotes, inner quotes doubled.
    return tb::custom("Object(" + quoted(text, '\'') + ")");
  }
  std::vector<std::tuple<std::string, DataType, bool>> fields;
  if (!p.check(T::RParen)) {
    while (true) {
      // Noted before expect_identifier moves the cursor past the token. The quotes are put back
      // into the stored name so that a quoted field stays distinct from a plain one.
      bool quoted_name = p.check(T::QuotedIdentifier);
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
      if (quoted_name) name = quoted(name, '"');
      VANTREL_ASSIGN_OR_RETURN(DataType type, parse_data_type(p));
      bool not_null = false;
      // NOT alone marks the field as not null; a following NULL is consumed if present but not
      // required.
      if (match_word(p, Word::Not)) {
        not_null = true;
        match_word(p, Word::Null);
      }
      fields.emplace_back(std::move(name), std::move(type), not_null);
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  std::optional<std::string> modifier;
  // The modifier stands after the closing parenthesis, so it belongs to the whole object type and
  // not to a field.
  if (match_word(p, Word::Rename)) {
    modifier = match_word(p, Word::Fields) ? "RENAME FIELDS" : "RENAME";
  } else if (match_word(p, Word::Add)) {
    modifier = match_word(p, Word::Fields) ? "ADD FIELDS" : "ADD";
  }
  return tb::object(std::move(fields), std::move(modifier));
}

ParseResult<DataType> parse_nullable_type(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(DataType inner, parse_data_type(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return tb::nullable(std::move(inner));
}

bool is_shape_word(std::string_view w) {
  return w == "POINT" || w == "POLYGON" || w == "LINESTRING" || w == "MULTIPOINT" || w == "MULTIPOLYGON" ||
         w == "MULTILINESTRING" || w == "GEOMETRYCOLLECTION";
}

}  // namespace

// HUGEINT and INT128 count in every dialect, LARGEINT only in StarRocks. Letter case is ignored
// here, unlike in the comparisons of parse_data_type_body.
bool lookup_type_keyword(DialectType dialect, std::string_view word) {
  return ascii_iequals(word, "HUGEINT") || ascii_iequals(word, "INT128") ||
         (dialect == DialectType::StarRocks && ascii_iequals(word, "LARGEINT"));
}

// Returns (subtype, srid), either of which may be absent: "(4326)" gives (absent, 4326), "(Point)"
// gives ("POINT", absent) and "(Point, 4326)" gives ("POINT", 4326). A leading number ends the
// list, so nothing may follow it but ")".
ParseResult<std::pair<std::optional<std::string>, std::optional<std::uint32_t>>> parse_spatial_type_arguments(
    Parser& p) {
  std::pair<std::optional<std::string>, std::optional<std::uint32_t>> out;
  if (!p.eat(T::LParen)) return out;
  if (p.check(T::Number)) {
    VANTREL_ASSIGN_OR_RETURN(std::int64_t srid, expect_number(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    out.second = low32(srid);
    return out;
  }
  VANTREL_ASSIGN_OR_RETURN(std::string subtype, expect_identifier_token(p));
  out.first = ascii_upper(subtype);
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(std::int64_t srid, expect_number(p));
    out.second = low32(srid);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return out;
}

// `w` must be in upper case for the exact comparisons; `written` is the spelling kept for names
// not known here. `v` points into `w`, so `w` may be moved from only in a statement that returns,
// as the branches below do.
ParseResult<DataType> parse_data_type_body(Parser& p, std::string w, std::string written) {
  // The word is compared through a view: each spelling is checked by its
  // size first, so the long chain below costs no string compare per word.
  const std::string_view v = w;
  // These lookups come first, so a word they recognise never reaches the chain below, nor the
  // ClickHouse-sized ones the fixed custom list.
  if (auto u = tb::unsigned_int_type(w)) return std::move(*u);
  if (lookup_type_keyword(p.dialect(), w)) return tb::int128();
  if (p.is(DialectType::ClickHouse))
    if (auto sized = tb::clickhouse_sized_type(v)) return std::move(*sized);
  // In other dialects DATETIME falls through to the fixed custom list, so DATETIME(6) is kept as
  // the custom type "DATETIME(6)".
  if (v == "DATETIME" && tb::datetime_is_timestamp(p.dialect())) return parse_timestamp(p);

  if (v == "INT" || v == "INTEGER") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number_or_empty(p));
    return tb::int_(n, v == "INTEGER");
  }
  if (v == "TINYINT" || v == "SMALLINT" || v == "BIGINT") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number_or_empty(p));
    return v == "TINYINT" ? tb::tiny_int(n) : v == "SMALLINT" ? tb::small_int(n) : tb::big_int(n);
  }
  if (v == "FLOAT" || v == "REAL") {
    VANTREL_ASSIGN_OR_RETURN(auto ps, optional_precision_scale(p));
    return tb::floating(p.dialect(), v == "REAL", ps.first, ps.second);
  }
  if (v == "DOUBLE") {
    // PRECISION is optional and leaves no trace: DOUBLE(10, 2) and DOUBLE PRECISION(10, 2) build
    // the same type.
    match_plain_word(p, Word::Precision);
    VANTREL_ASSIGN_OR_RETURN(auto ps, optional_precision_scale(p));
    return tb::double_(ps.first, ps.second);
  }
  if (v == "DECIMAL" || v == "NUMERIC") {
    VANTREL_ASSIGN_OR_RETURN(auto ps, optional_precision_scale(p));
    return tb::decimal(ps.first, ps.second);
  }
  if (v == "BINARY_FLOAT") return tb::float_(std::nullopt, std::nullopt, false);
  if (v == "BINARY_DOUBLE") return tb::double_(std::nullopt, std::nullopt);
  if (v == "BIT") {
    // BIT VARYING is written as two words.
    const bool varying = match_plain_word(p, Word::Varying);
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return varying ? tb::varbit(n) : tb::bit(n);
  }
  if (v == "VARBIT" || v == "BIT VARYING") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return tb::varbit(n);
  }
  if (v == "BOOL" || v == "BOOLEAN") return tb::boolean();
  if (v == "CHAR" || v == "CHARACTER" || v == "NCHAR") return parse_fixed_char(p, v == "NCHAR");
  if (v == "VARCHAR" || v == "NVARCHAR") return parse_varying_char(p, v == "NVARCHAR");
  if (v == "STRING") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return tb::string(n);
  }
  if (v == "TEXT" || v == "NTEXT") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    // DuckDB's and SQLite's TEXT(n) is their writers' VARCHAR(n): the length
    // is kept and ignored alike.
    if (n && v == "TEXT" && (p.is(DialectType::DuckDB) || p.is(DialectType::SQLite))) return tb::varchar(n, false);
    return n ? tb::text_with_length(*n) : tb::text();
  }
  if (v == "LONG") return match_plain_word(p, Word::Varchar) ? tb::text() : tb::custom("LONG");
  if (v == "BINARY") return parse_binary(p);
  if (v == "VARBINARY") return parse_varbinary(p);
  // No arguments are read for this word, so a "(" after it stays for the caller.
  if (v == "BYTEA") return tb::varbinary(std::nullopt);
  if (v == "BLOB") return tb::blob();
  if (v == "DATE") return tb::date();
  if (v == "TIME") return parse_time(p);
  if (v == "TIMETZ") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return tb::time(n, true);
  }
  if (v == "TIMESTAMP") return parse_timestamp(p);
  if (v == "TIMESTAMPTZ" || v == "TIMESTAMP_TZ") {
    VANTREL_ASSIGN_OR_RETURN(tb::U32 n, optional_paren_number(p));
    return tb::timestamp(n, true);
  }
  if (v == "TIMESTAMPLTZ" || v == "TIMESTAMP_LTZ") return parse_zone_suffixed_custom(p, "TIMESTAMPLTZ");
  if (v == "TIMESTAMPNTZ" || v == "TIMESTAMP_NTZ") return parse_zone_suffixed_custom(p, "TIMESTAMPNTZ");
  if (v == "INTERVAL") return parse_interval_type(p);
  if (v == "JSON") return parse_json_type(p);
  if (v == "JSONB") return tb::jsonb();
  if (v == "UUID") return tb::uuid();
  if (v == "ENUM") return parse_enum_type(p);
  if (v == "SET") return parse_set_type(p);
  if (v == "UNION" && p.check(T::LParen)) return parse_union_type(p);
  if (v == "VECTOR") return parse_vector_type(p);
  if (v == "OBJECT") return parse_object_type(p);
  if (v == "NULLABLE") return parse_nullable_type(p);
  if (v == "GEOMETRY" || v == "GEOGRAPHY") {
    VANTREL_ASSIGN_OR_RETURN(auto args, parse_spatial_type_arguments(p));
    return v == "GEOMETRY" ? tb::geometry(std::move(args.first), args.second)
                           : tb::geography(std::move(args.first), args.second);
  }
  // POINT SRID 4326 builds the same geometry as GEOMETRY(Point, 4326): the word itself is the
  // subtype, and the number follows SRID without parentheses.
  if (is_shape_word(w)) {
    std::optional<std::uint32_t> srid;
    if (check_plain_word(p, Word::Srid)) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_number(p));
      srid = low32(n);
    }
    return tb::geometry(std::move(w), srid);
  }
  if (v == "ANY") return tb::custom(p.eat(T::Type) ? "ANY TYPE" : "ANY");
  if (v == "SIGNED" || v == "UNSIGNED") {
    // The word may arrive as a plain word or as a keyword token, so both forms are tested. It is
    // dropped from the result: SIGNED INTEGER is stored as "SIGNED".
    if (check_plain_word(p, Word::Integer) || check_word(p, Word::Integer) || check_word(p, Word::Int)) ++p.cursor;
    return tb::custom(std::move(w));
  }
  // Listed names go on in upper case and all others as written; the argument handling is the same
  // for both.
  if (is_fixed_custom_word(w)) return custom_type_rule(p, std::move(w));
  return custom_type_rule(p, std::move(written));
}

}  // namespace varilex
