// Keyword tests, token classes and the simple token readers.
#include <array>
#include <charconv>
#include <string>

#include "sql/dialects/reserved_words.h"
#include "sql/parser/core/parser.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/support/internal_failure.h"

namespace varilex {

namespace {

using T = TokenType;
using TypeSet = std::array<bool, kTokenTypeCount>;

// Turns a token list into a flag table with one slot per token type, so that a membership test is
// a single array read however long the list is. A type listed twice just sets its slot again.
template <std::size_t N>
constexpr TypeSet make_set(const T (&list)[N]) {
  TypeSet set{};
  for (T t : list) set[static_cast<std::size_t>(t)] = true;
  return set;
}

// The bounds test makes a value past the last token type answer false instead of reading beyond
// the array.
bool in(const TypeSet& set, T t) {
  auto i = static_cast<std::size_t>(t);
  return i < set.size() && set[i];
}

// Keyword types that may also serve as names. Plain words (Var) and quoted identifiers are not
// here, so a caller that accepts any name has to test for those separately.
constexpr T kIdentifierCapable[] = {
    T::Not, T::And, T::Or, T::Database, T::Column, T::Schema, T::Table, T::Warehouse, T::Boolean, T::TinyInt,
    T::SmallInt, T::Int, T::UInt, T::BigInt, T::UBigInt, T::Int128, T::UInt128, T::Int256, T::UInt256,
    T::Float, T::Double, T::Decimal, T::Char, T::VarChar, T::Text, T::Blob, T::Binary, T::VarBinary, T::Json,
    T::Time, T::Timestamp, T::TimestampTz, T::DateTime, T::Date, T::Enum, T::Add, T::Alter, T::All, T::Anti,
    T::Any, T::Apply, T::Array, T::Asc, T::AsOf, T::AutoIncrement, T::Begin, T::Between, T::Cache, T::Cascade,
    T::Case, T::Cluster, T::Collate, T::Comment, T::Commit, T::Prepare, T::Preserve, T::Connect,
    T::Constraint, T::Copy, T::Create, T::Cross, T::Cube, T::Declare, T::Default, T::Delete, T::Desc,
    T::Describe, T::Distinct, T::Distribute, T::Drop, T::Else, T::End, T::Escape, T::Except, T::Execute,
    T::Exists, T::False, T::Fetch, T::FileFormat, T::Filter, T::Final, T::First, T::For, T::ForeignKey,
    T::Format, T::From, T::Full, T::Function, T::Get, T::Glob, T::Grant, T::GroupBy, T::Having, T::Ignore,
    T::ILike, T::In, T::Index, T::Inner, T::Input, T::Insert, T::Intersect, T::Interval, T::Into, T::Inpath,
    T::InputFormat, T::Is, T::IsNull, T::Join, T::Keep, T::Key, T::Kill, T::Lambda, T::Language, T::Lateral,
    T::Left, T::Like, T::Limit, T::Load, T::Local, T::Lock, T::Map, T::Match, T::MatchRecognize,
    T::Materialized, T::Merge, T::Natural, T::Next, T::NotNull, T::Null, T::Offset, T::On, T::Only,
    T::Operator, T::OrderBy, T::Ordinality, T::Outer, T::Output, T::Over, T::Overlaps, T::Overwrite,
    T::Partition, T::Percent, T::Pivot, T::Pragma, T::Prewhere, T::PrimaryKey, T::Procedure, T::Put,
    T::Qualify, T::Range, T::Recursive, T::Refresh, T::Rename, T::Replace, T::Returning, T::Revoke,
    T::References, T::Restrict, T::Right, T::RLike, T::Rollback, T::Rollup, T::Row, T::Rows, T::Select,
    T::Semi, T::Savepoint, T::Separator, T::Sequence, T::Serde, T::SerdeProperties, T::Set, T::Settings,
    T::Show, T::Siblings, T::Some, T::Sort, T::StraightJoin, T::Struct, T::TableSample, T::Sample,
    T::Bernoulli, T::System, T::Block, T::Seed, T::Repeatable, T::Temporary, T::Transaction, T::To, T::Top,
    T::Then, T::True, T::Truncate, T::Uncache, T::Union, T::Unpivot, T::Update, T::Use, T::Values, T::View,
    T::When, T::Where, T::Window, T::With, T::Ties, T::Exclude, T::No, T::Others, T::Unique, T::Namespace,
    T::As, T::By, T::Nulls, T::Respect, T::Last, T::If, T::Cast, T::TryCast, T::SafeCast, T::Extract,
    T::Placing, T::Within, T::Group, T::Order, T::Unbounded, T::Preceding, T::Following, T::Current,
    T::Groups, T::Trigger, T::Type, T::Domain, T::Returns, T::Body, T::Increment, T::Minvalue, T::Maxvalue,
    T::Start, T::Cycle, T::NoCycle, T::Prior, T::Generated, T::Identity, T::Always, T::Measures, T::Pattern,
    T::Define, T::Running, T::Owned, T::After, T::Before, T::Instead, T::Each, T::Statement, T::Referencing,
    T::Old, T::New, T::Of, T::Check, T::Authorization, T::Restart};
// Keywords taken away from kIdentifierCapable when the question is whether a token can be an
// alias, since each may open the next part of the statement. Limit and Offset are not listed, so
// token_can_be_alias accepts them.
constexpr T kClauseStop[] = {
    T::Alter, T::Create, T::Cross, T::Delete, T::Drop, T::Except, T::From, T::GroupBy, T::Having, T::Inner,
    T::Insert, T::Intersect, T::Into, T::Join, T::Lateral, T::Natural, T::On, T::OrderBy, T::Qualify,
    T::Select, T::Set, T::Union, T::Where, T::With};
// The ClickHouse variant lacks Cross, Delete, Inner, Insert, Join, Qualify and Set, so those seven
// stay usable as aliases in that dialect.
constexpr T kClauseStopClickHouse[] = {
    T::Alter, T::Create, T::Drop, T::Except, T::From, T::GroupBy, T::Having, T::Intersect, T::Into,
    T::Lateral, T::Natural, T::On, T::OrderBy, T::Select, T::Union, T::Where, T::With};
// A narrower choice than kIdentifierCapable but not a subset of it: Volatile and Analyze appear
// only here. A change to one list therefore does not carry over to the other.
constexpr T kNameKeywords[] = {
    T::Database, T::Column, T::Schema, T::Table, T::All, T::Anti, T::Apply, T::Asc, T::Begin, T::Cache,
    T::Cluster, T::Comment, T::Commit, T::Constraint, T::Copy, T::Cube, T::Delete, T::Desc, T::Describe,
    T::End, T::Execute, T::Filter, T::First, T::Format, T::Full, T::Function, T::Index, T::Keep, T::Left,
    T::Limit, T::Load, T::Match, T::Merge, T::Natural, T::Next, T::Offset, T::Over, T::Partition, T::Pivot,
    T::Procedure, T::Range, T::Recursive, T::Refresh, T::Rename, T::Replace, T::References, T::Right,
    T::Rollup, T::Row, T::Rows, T::Semi, T::Sequence, T::Set, T::Show, T::Temporary, T::Top, T::Truncate,
    T::Unpivot, T::Update, T::Use, T::View, T::Volatile, T::Window, T::Unique, T::Analyze, T::Last, T::Type};
// Overlaps with the name lists: Date, Map and Range, for example, are also in kIdentifierCapable.
// A hit here does not rule out that the token is a name.
constexpr T kDataTypeTokens[] = {
    T::Bit, T::Boolean, T::TinyInt, T::UTinyInt, T::SmallInt, T::USmallInt, T::MediumInt, T::UMediumInt,
    T::Int, T::UInt, T::BigInt, T::UBigInt, T::BigNum, T::Int128, T::UInt128, T::Int256, T::UInt256, T::Float,
    T::Double, T::UDouble, T::Decimal, T::Decimal32, T::Decimal64, T::Decimal128, T::Decimal256, T::DecFloat,
    T::UDecimal, T::BigDecimal, T::Char, T::NChar, T::VarChar, T::NVarChar, T::BpChar, T::Text, T::MediumText,
    T::LongText, T::TinyText, T::Name, T::FixedString, T::Binary, T::VarBinary, T::Blob, T::MediumBlob,
    T::LongBlob, T::TinyBlob, T::Date, T::Date32, T::Time, T::TimeTz, T::TimeNs, T::Timestamp, T::TimestampTz,
    T::TimestampLtz, T::TimestampNtz, T::TimestampS, T::TimestampMs, T::TimestampNs, T::DateTime,
    T::DateTime2, T::DateTime64, T::SmallDateTime, T::Year, T::Interval, T::Json, T::JsonB, T::Uuid,
    T::Geography, T::GeographyPoint, T::Geometry, T::Point, T::Ring, T::LineString, T::MultiLineString,
    T::Polygon, T::MultiPolygon, T::Int4Range, T::Int4MultiRange, T::Int8Range, T::Int8MultiRange,
    T::NumRange, T::NumMultiRange, T::TsRange, T::TsMultiRange, T::TsTzRange, T::TsTzMultiRange, T::DateRange,
    T::DateMultiRange, T::HllSketch, T::HStore, T::Serial, T::SmallSerial, T::BigSerial, T::Xml, T::Super,
    T::PseudoType, T::UserDefined, T::Money, T::SmallMoney, T::RowVersion, T::Image, T::Variant, T::Object,
    T::ObjectIdentifier, T::Inet, T::IpAddress, T::IpPrefix, T::Ipv4, T::Ipv6, T::Unknown, T::Null,
    T::TDigest, T::Vector, T::Void, T::Dynamic, T::Enum, T::Enum8, T::Enum16, T::Array, T::List,
    T::LowCardinality, T::Map, T::Nullable, T::Range, T::File, T::Nested, T::Struct, T::AggregateFunction,
    T::SimpleAggregateFunction};
// Functions that SQL lets a query call without parentheses. None of them is in kIdentifierCapable,
// so the two tests never both hold for one token.
constexpr T kNiladic[] = {
    T::CurrentDate, T::CurrentDateTime, T::CurrentTime, T::CurrentTimestamp, T::CurrentUser, T::CurrentRole,
    T::CurrentSchema, T::CurrentCatalog, T::LocalTime, T::LocalTimestamp, T::SysTimestamp, T::UtcDate,
    T::UtcTime, T::UtcTimestamp, T::SessionUser};

// The tables are computed at compile time, so they are ready before any code runs and are never
// written afterwards. A new list needs its own table here before in() can use it.
constexpr TypeSet kIdentifierCapableSet = make_set(kIdentifierCapable);
constexpr TypeSet kClauseStopSet = make_set(kClauseStop);
constexpr TypeSet kClauseStopClickHouseSet = make_set(kClauseStopClickHouse);
constexpr TypeSet kNameKeywordSet = make_set(kNameKeywords);
constexpr TypeSet kDataTypeTokenSet = make_set(kDataTypeTokens);
constexpr TypeSet kNiladicSet = make_set(kNiladic);



}  // namespace

// Folds only A to Z, without regard to the locale. Bytes of 0x80 and above must be identical, so
// accented letters that differ in case compare as different. Texts of unequal length fail before
// any byte is read.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Changes only a to z, so the length stays the same and UTF-8 sequences pass through intact.
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

bool token_type_can_be_identifier(T t) { return in(kIdentifierCapableSet, t); }
bool niladic_token_type(T t) { return in(kNiladicSet, t); }
bool data_type_token_type(T t) { return in(kDataTypeTokenSet, t); }

// The cursor moves only on a match, so a caller can try one word after another from the same
// place.
bool match_word(Parser& p, Word word) {
  if (!check_word(p, word)) return false;
  ++p.cursor;
  return true;
}

// Compares the words with the tokens from the cursor onward, one token per word, without moving.
// An empty list matches.
bool check_words(const Parser& p, std::span<const Word> words) {
  std::size_t i = 0;
  for (Word w : words)
    if (word_at(p, i++) != w) return false;
  return true;
}

// All or nothing: the whole phrase is checked before the cursor moves, so a partial match consumes
// no token and needs no rewind.
bool match_words(Parser& p, std::span<const Word> words) {
  if (!check_words(p, words)) return false;
  p.cursor += words.size();
  return true;
}

// Joins the spellings with single blanks and none at either end; an empty list gives an empty
// string.
std::string word_phrase(std::initializer_list<Word> words) {
  std::string out;
  for (Word w : words) {
    if (!out.empty()) out += ' ';
    out += word_spelling(w);
  }
  return out;
}

bool match_any_word(Parser& p, std::initializer_list<Word> words) {
  const Word at = word_at(p);
  // A token that is no known word leaves here, so it cannot match even if the list itself contains
  // NoWord.
  if (at == Word::NoWord) return false;
  for (Word w : words) {
    if (w == at) {
      ++p.cursor;
      return true;
    }
  }
  return false;
}

bool token_can_be_identifier(const Parser& p) {
  const Token* t = p.current();
  return t && in(kIdentifierCapableSet, t->token_type);
}

// Being able to serve as a name is not enough: the token must also not open a clause. From passes
// the first test and fails the second; Join is refused in general but accepted for ClickHouse,
// whose stop list lacks it.
bool token_can_be_alias(const Parser& p) {
  const Token* t = p.current();
  if (!t || !in(kIdentifierCapableSet, t->token_type)) return false;
  const TypeSet& stop = p.is(DialectType::ClickHouse) ? kClauseStopClickHouseSet : kClauseStopSet;
  return !in(stop, t->token_type);
}

// A closed list, much stricter than token_can_be_alias: a keyword not named here is refused,
// whatever the other sets say.
bool keyword_may_be_alias(const Parser& p) {
  const Token* t = p.current();
  if (!t) return false;
  switch (t->token_type) {
    case T::Enum: case T::Add: case T::Collate: case T::Copy: case T::Get:
    case T::Put: case T::Rename: case T::Show: case T::Sample:
      return true;
    case T::Format:
      // In ClickHouse, FORMAT opens a clause that names the output format, so there it cannot be
      // taken as an alias.
      return !p.is(DialectType::ClickHouse);
    case T::Eof:
      return false;
    case T::Limit:
    case T::Offset: {
      // Outside the Hive family these two words are always read as the start of their clause.
      if (!(p.is(DialectType::Hive) || p.is(DialectType::Spark) || p.is(DialectType::Databricks))) return false;
      const Token* n = p.peek(1);
      if (!n) return true;
      T k = n->token_type;
      // The next token decides. In "LIMIT 10" a Number follows, so this is the clause and the
      // answer is false; in "a limit FROM t" From follows, so limit is an alias. With no next
      // token it is an alias too.
      return !(k == T::Parameter || k == T::Number || k == T::Var || k == T::All || k == T::LParen);
    }
    default:
      return false;
  }
}

// Takes an absolute position in the token list, unlike tsql_reserved_at, which counts from the
// cursor. The holds() test must come before the token is read, as the index may lie past the
// tokens.
bool tsql_reserved_token(const Parser& p, std::size_t index) {
  if (!tsql_family(p) || !p.holds(index)) return false;
  const Token& t = p.tokens[index];
  switch (t.token_type) {
    // Quoting lifts the reservation: a quoted name or a string may spell a reserved word and still
    // not be one.
    case T::QuotedIdentifier: case T::String: case T::Eof:
      return false;
    default:
      return is_reserved_word_in(ReservedWordSet::TSQL, token_text(p, t));
  }
}

bool tsql_reserved_at(const Parser& p, std::size_t offset) {
  return tsql_reserved_token(p, p.cursor + offset);
}

bool token_is_name_keyword(const Parser& p) {
  const Token* t = p.current();
  return t && in(kNameKeywordSet, t->token_type);
}

SqlError expected_identifier_error(const Parser& p) {
  std::string msg = "Expected identifier, got ";
  // The end is tested first, so the token at the cursor is read only when there is one.
  msg += p.at_end() ? std::string_view("end of input") : token_type_name(p.tokens[p.cursor].token_type);
  return make_parse_error_owned(p, std::move(msg));
}

// Accepts ordinary and dollar-quoted strings and returns the text as a copy. On failure the cursor
// stays on the offending token.
ParseResult<std::string> expect_string(Parser& p) {
  const Token* t = p.current();
  if (t && (t->token_type == T::String || t->token_type == T::DollarString)) {
    ++p.cursor;
    return std::string(token_text(p, *t));
  }
  std::string msg = "Expected string, got ";
  // Dereferencing t here relies on current() giving a token whenever at_end() is false.
  msg += p.at_end() ? std::string_view("end of input") : token_type_name(t->token_type);
  return vantrel::make_err(make_parse_error_owned(p, std::move(msg)));
}

namespace {
// An optional single sign, then one or more ASCII digits and nothing else.
std::optional<std::int64_t> parse_i64(std::string_view text) {
  std::string_view digits = text;
  bool neg = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    neg = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // Refuses an empty text and a lone sign.
  if (digits.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With v at 1844674407370955161 a next digit 5 still
    // fits and gives the largest 64-bit value, while 6 lowers the bound to 1844674407370955160 and
    // is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  if (neg) {
    // The negative range reaches one further than the positive, so "-9223372036854775808" is
    // accepted while the same digits without a sign are not. The subtraction is done unsigned,
    // where wrapping is defined.
    if (v > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - v);
  }
  if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(v);
}
}  // namespace

// A minus sign arrives as a token of its own and is applied after the digits are read. It stays
// consumed when no number follows, so a caller that wants to try something else must restore the
// cursor. A Number whose text is not a plain integer, such as 1.5, gives "Invalid number".
ParseResult<std::int64_t> expect_number(Parser& p) {
  bool negate = p.eat(T::Dash);
  const Token* t = p.current();
  if (!t || t->token_type != T::Number) return vantrel::make_err(make_parse_error(p, "Expected number"));
  std::string_view text = token_text(p, *t);
  ++p.cursor;
  auto v = parse_i64(text);
  if (!v) {
    std::string msg = "Invalid number: ";
    msg += text;
    return vantrel::make_err(make_parse_error_owned(p, std::move(msg)));
  }
  // Two's complement negation: the smallest value stays the smallest.
  std::int64_t value = *v;
  if (negate) value = static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(value));
  return value;
}

// Both limits are inclusive. With low 1 and high 10, a value of 0 gives the "between 1 and 10"
// message and -1 the "non-negative" one. The number is already consumed when either error is made.
ParseResult<std::uint32_t> expect_bounded_number(Parser& p, std::string_view name, std::uint64_t low,
                                                 std::uint64_t high) {
  VANTREL_ASSIGN_OR_RETURN(std::int64_t v, expect_number(p));
  if (v < 0) {
    std::string msg(name);
    msg += " must be non-negative";
    return vantrel::make_err(make_parse_error_owned(p, std::move(msg)));
  }
  auto u = static_cast<std::uint64_t>(v);
  if (u < low || u > high) {
    std::string msg(name);
    msg += " must be between " + std::to_string(low) + " and " + std::to_string(high);
    return vantrel::make_err(make_parse_error_owned(p, std::move(msg)));
  }
  // The narrowing loses nothing only as long as the caller passes a high limit that fits in 32
  // bits.
  return static_cast<std::uint32_t>(u);
}

// Requires a whole word, not just a prefix: for the keyword SELECT, "  select(1" matches, while
// "SELECTED" does not because E follows the keyword.
bool text_starts_with_keyword(std::string_view text, std::string_view keyword) {
  // Only leading white space goes; what follows the keyword is tested below.
  std::string_view trimmed = trim_unicode_whitespace(text);
  // The trimmed view points into the same buffer, so the pointer difference is the number of
  // leading white space bytes. For a text that is all blank the index is set to the end, which
  // leaves nothing to compare.
  std::size_t i = trimmed.empty() ? text.size() : static_cast<std::size_t>(trimmed.data() - text.data());
  std::string_view rest = text.substr(i);
  if (rest.size() < keyword.size()) return false;
  if (!ascii_iequals(rest.substr(0, keyword.size()), keyword)) return false;
  if (rest.size() == keyword.size()) return true;
  char c = rest[keyword.size()];
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '(' || c == '=';
}

// Uppercases the word skip only where an item begins, which is at the start of the text or right
// after a comma and blank. "skip a, Skip b" becomes "SKIP a, SKIP b"; "a skip b" stays as it is.
std::string uppercase_json_skip_keywords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool item_start = true;
  std::size_t i = 0;
  while (i < text.size()) {
    // The length test comes first because the fifth character is read too. That blank must be
    // there, so "skipped" is left alone; it is not consumed here but copied by the last branch on
    // the next round.
    if (item_start && text.size() - i >= 5 && ascii_iequals(text.substr(i, 4), "skip") && text[i + 4] == ' ') {
      out += "SKIP";
      i += 4;
      item_start = false;
    } else if (text.size() - i >= 2 && text[i] == ',' && text[i + 1] == ' ') {
      out += ", ";
      i += 2;
      item_start = true;
    } else {
      out += text[i++];
      item_start = false;
    }
  }
  return out;
}

namespace {
// Decodes one UTF-8 scalar at `i` (no validation beyond lengths).
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    len = 1;
    return b;
  }
  std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  // A sequence cut off by the end of the text counts as one byte, so the read stays inside the
  // view and callers still advance.
  if (i + n > s.size()) {
    len = 1;
    return b;
  }
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. The bytes E2 80 89 give 2, then 0x80, then 0x2009, a thin space.
  char32_t c = b & (0x3F >> (n - 1));
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  len = n;
  return c;
}

// The characters with the Unicode White_Space property. Zero-width ones such as U+200B are not
// among them and so are not trimmed.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
}  // namespace

// Returns a view into the given text, not a copy, so the text must outlive the result;
// text_starts_with_keyword also depends on this for its offset.
std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t len = 1;
    if (!is_unicode_space(decode_at(text, start, len))) break;
    start += len;
  }
  std::size_t end = text.size();
  // Stopping at start keeps the two scans from crossing; a text of white space only has start at
  // its end already and yields an empty view.
  while (end > start) {
    // Step back to the start of the last character.
    std::size_t k = end - 1;
    while (k > start && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
    std::size_t len = 1;
    if (!is_unicode_space(decode_at(text, k, len))) break;
    end = k;
  }
  return text.substr(start, end - start);
}

// Only looks and leaves the cursor where it is. The word PERCENT is accepted at once, but "%" may
// also be the modulo operator, so the token after it has to settle the matter.
bool check_percent_marker(const Parser& p) {
  const Token* t = p.current();
  if (!t || t->token_type == T::Eof) return false;
  std::string_view text = token_text(p, *t);
  if (token_word(*t) == Word::Percent) return true;
  if (text != "%") return false;
  const Token* n = p.peek(1);
  if (!n) return true;
  // These tokens cannot begin a right operand, so "%" before them is the marker: "10 % FROM t"
  // passes, "10 % 3" does not.
  switch (n->token_type) {
    case T::RParen: case T::Comma: case T::Semicolon: case T::Except: case T::From: case T::GroupBy:
    case T::Having: case T::Intersect: case T::Offset: case T::OrderBy: case T::Union: case T::Where:
    case T::With:
      return true;
    default:
      break;
  }
  // GROUP BY and ORDER BY may also arrive as two words.
  return (check_word_at(p, 1, Word::Group) || check_word_at(p, 1, Word::Order)) && check_word_at(p, 2, Word::By);
}

// Rebuilds the hint from its tokens, so the spacing is normalised and not that of the source:
// "OPTION(MAXDOP 1,RECOMPILE)" comes back as "OPTION(MAXDOP 1, RECOMPILE)". Without OPTION
// followed by a parenthesis it returns nothing and consumes nothing.
std::optional<std::string> parse_option_hint_text(Parser& p) {
  const Token* t = p.current();
  if (!t || !is_word_type(t->token_type) || token_word(*t) != Word::Option || !p.check_next(T::LParen))
    return std::nullopt;
  // Skips OPTION and its opening parenthesis, which the starting text and the starting depth of 1
  // already account for.
  p.cursor += 2;
  std::string text = "OPTION(";
  int depth = 1;
  auto blank = [&] {
    // The prefix "OPTION(" has 7 characters, so the first token gets no blank before it. The test
    // of the last character avoids a double blank after ", " or " = " and a blank after an inner
    // opening parenthesis.
    if (text.size() > 7 && text.back() != ' ' && text.back() != '(') text += ' ';
  };
  while (depth > 0 && !p.at_end()) {
    const Token& tok = p.tokens[p.cursor++];
    switch (tok.token_type) {
      case T::LParen:
        ++depth;
        blank();
        text += token_text(p, tok);
        break;
      case T::RParen:
        // This break leaves the switch only; the loop then ends because the depth is 0. The outer
        // parenthesis is not added here but after the loop.
        if (--depth == 0) break;
        blank();
        text += token_text(p, tok);
        break;
      case T::Comma:
        text += ", ";
        break;
      case T::Eq:
        text += " = ";
        break;
      case T::String:
        blank();
        text += token_sql_text(p, tok);
        break;
      default:
        blank();
        text += token_text(p, tok);
        break;
    }
  }
  // Added once, whether the loop stopped at the matching parenthesis or at the end of the input.
  text += ')';
  return text;
}

bool token_can_be_column_keyword(const Parser& p) {
  const Token* t = p.current();
  if (!t) return false;
  switch (t->token_type) {
    // With the present sets token_can_be_alias accepts these as well. Naming them here keeps them
    // valid as columns in every dialect even if a stop list grows.
    case T::All: case T::Full: case T::If: case T::Left: case T::Next: case T::Only: case T::Outer: case T::Right:
      return true;
    case T::Eof:
      return false;
    default:
      return token_can_be_alias(p);
  }
}

}  // namespace varilex
