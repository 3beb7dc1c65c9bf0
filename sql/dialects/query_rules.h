// What a dialect's engine accepts in a query where engines differ: facts the
// validation checks read, and how the engine reads a VALUES list of rows,
// which the parser reads to tell rows from a call and the writers to write
// rows where the target reads them. Each dialect's record comes from the
// [query_rules] table of dialect_settings.toml; the default record is the
// lenient one, and Generic's.
#pragma once

#include <string_view>

#include "sql/dialects/dialect_type.h"

namespace varilex {

// What opens the rows after VALUES where an expression holds a query
// (IN's, EXISTS's, a scalar subquery's).
enum class ValuesRowsStart : unsigned char {
  Parenthesis,  // VALUES (1), (2)
  RowKeyword,   // VALUES ROW(1), ROW(2); VALUES(col) is a call
  None,         // VALUES(col) is always a call: no rows there
};

// How FROM reads rows, and so how rows in FROM are written.
enum class ValuesRowsFrom : unsigned char {
  AsWritten,  // as the source wrote them
  // As the source wrote them where the engine names their columns as the
  // source's engine does; elsewhere under an alias whose list names every
  // column as the source's engine did, which the query reads them by.
  AliasWhereOthers,
  // A derived table under an alias naming every column (T-SQL, Fabric).
  NameAll,
  // A derived table under an alias, which the engine requires; its list
  // names the columns where the names the query reads are not the engine's
  // own (MySQL).
  NameOthers,
  // The alias takes no list of names: where the query reads other names
  // than the engine's own, a SELECT over the rows gives them (SQLite).
  RenameBySelect,
  // No rows in FROM: a derived table of SELECTs joined by UNION ALL.
  Selects,
};

// Where the engine sorts NULLs when ORDER BY says neither NULLS FIRST nor
// NULLS LAST.
enum class NullPlacement : unsigned char {
  Unknown,  // not documented plainly enough to rely on
  Small,    // as the smallest value: first ascending, last descending
  Large,    // as the largest value: last ascending, first descending
  Last,     // last both ways
};

// How the engine reads a join that keeps the left side's rows with (SEMI)
// or without (ANTI) a match on the right.
enum class SemiJoins : unsigned char {
  None,  // no such join (SEMI before JOIN is an alias): EXISTS tests instead
  Bare,  // SEMI JOIN, ANTI JOIN
  Left,  // LEFT SEMI JOIN, LEFT ANTI JOIN
};

// What "/" gives for two integers.
enum class IntegerDivision : unsigned char {
  Unknown,    // not documented plainly enough to rely on
  Truncated,  // an integer, rounded toward zero: 7 / 2 is 3
  Exact,      // the quotient with its fraction: 7 / 2 is 3.5
};

// What an array subscript counts from: arr[1] is the first element or the
// second.
enum class ArraySubscripts : unsigned char {
  Unknown,     // not documented plainly enough to rely on, or no arrays
  FromZero,    // arr[0] is the first element
  FromOne,     // arr[1] is the first; below 1 no element
  FromOneOrEnd,  // arr[1] is the first, arr[-1] the last
};

// How a comma between FROM relations groups with the joins after it.
enum class CommaJoins : unsigned char {
  Unknown,     // not documented plainly enough to rely on
  Looser,      // a, b JOIN c is a, (b JOIN c): the SQL standard's reading
  LeftToRight, // a, b JOIN c is (a, b) JOIN c: the comma is one more join
};

// How a day of the week is numbered.
enum class WeekdayNumbers : unsigned char {
  Unknown,     // no such form, or not documented plainly enough
  SundayZero,  // Sunday 0 to Saturday 6
  SundayOne,   // Sunday 1 to Saturday 7
  MondayOne,   // ISO: Monday 1 to Sunday 7
};

// What LOG with one argument computes.
enum class SingleArgumentLog : unsigned char {
  Unknown,  // no such call, or not documented plainly enough
  Decimal,  // the logarithm to base 10
  Natural,  // the natural logarithm
};

// What a function of many arguments (CONCAT, GREATEST) gives for a NULL
// argument.
enum class NullArguments : unsigned char {
  Unknown,     // not documented plainly enough to rely on
  Skipped,     // the others' concatenation, as if it were ''
  Propagated,  // NULL
};

// Which matches REGEXP_REPLACE(s, pattern, replacement) replaces.
enum class RegexpReplaceMatches : unsigned char {
  Unknown,  // not documented plainly enough to rely on
  First,    // the first only (all with the 'g' flag)
  All,      // every match
};

// What a regular-expression match (REGEXP_LIKE, RLIKE, "~") must match.
enum class RegexpMatchSpan : unsigned char {
  Unknown,   // not documented plainly enough to rely on
  Whole,     // the whole text, as if the pattern were anchored at both ends
  Anywhere,  // any part of the text
};

// Whether LIKE tells upper from lower case.
enum class LikeCase : unsigned char {
  Unknown,           // not documented plainly enough, or a collation's choice
  Sensitive,         // 'a' LIKE 'A' is false
  AsciiInsensitive,  // 'a' LIKE 'A' is true, 'ä' LIKE 'Ä' false
};

// What "." matches in a regular expression without flags.
enum class RegexpDot : unsigned char {
  Unknown,       // not documented plainly enough to rely on
  AnyCharacter,  // a newline too
  NotNewline,    // any character but a newline ('s' makes it match one)
};

// What a cast of a number with a fraction to an integer type gives.
enum class FractionToInteger : unsigned char {
  Unknown,    // not documented plainly enough to rely on
  Rounded,    // the nearest integer, halves away from zero: 2.5 is 3
  Truncated,  // rounded toward zero: 2.5 is 2
};

struct QueryRules {
  // A CTE's column list must name exactly as many columns as its query
  // gives. Elsewhere a shorter list renames the first columns and the
  // others keep their names; a longer one is wrong everywhere.
  bool exact_cte_column_list = false;
  // An unqualified name in a SELECT may read an earlier item's alias of the
  // same SELECT (when no source has a column of that name).
  bool lateral_column_aliases = false;
  // SELECT * over a USING or NATURAL join lists the left side's columns in
  // their order, each merged column where the left side has it, then the
  // right side's others. Elsewhere the merged columns come first.
  bool join_keys_in_left_place = false;
  // A SELECT may filter its rows by window functions in QUALIFY.
  bool qualify_clause = false;
  // The name of a VALUES list's column its alias list does not name: this
  // prefix and the column's position counted from this number.
  std::string_view values_column_prefix = "column";
  unsigned first_values_column = 1;
  // VALUES rows where an expression holds a query.
  ValuesRowsStart values_in_expression = ValuesRowsStart::Parenthesis;
  // FROM reads the rows bare; elsewhere only in parentheses, as a derived
  // table.
  bool values_bare_in_from = false;
  // A set operation takes the bare rows as an operand, and FROM takes them
  // only in parentheses: an operand of rows is written as rows.
  bool values_bare_set_operand = false;
  ValuesRowsFrom values_in_from = ValuesRowsFrom::AsWritten;
  NullPlacement null_placement = NullPlacement::Unknown;
  SemiJoins semi_joins = SemiJoins::None;
  IntegerDivision integer_division = IntegerDivision::Unknown;
  ArraySubscripts array_subscripts = ArraySubscripts::Unknown;
  CommaJoins comma_joins = CommaJoins::Unknown;
  // The day of the week DAYOFWEEK(d) (DAY_OF_WEEK) gives, and the one the
  // date part of EXTRACT (DATE_PART, DATEPART) gives.
  WeekdayNumbers weekday_function = WeekdayNumbers::Unknown;
  WeekdayNumbers weekday_part = WeekdayNumbers::Unknown;
  SingleArgumentLog single_argument_log = SingleArgumentLog::Unknown;
  NullArguments concat_nulls = NullArguments::Unknown;
  NullArguments greatest_nulls = NullArguments::Unknown;  // GREATEST and LEAST
  RegexpReplaceMatches regexp_replace_matches = RegexpReplaceMatches::Unknown;
  // Of a decimal (exact) number; doubles round halves to even in some.
  FractionToInteger fraction_to_integer = FractionToInteger::Unknown;
  RegexpMatchSpan regexp_match_span = RegexpMatchSpan::Unknown;
  LikeCase like_case = LikeCase::Unknown;
  RegexpDot regexp_dot = RegexpDot::Unknown;

  friend constexpr bool operator==(const QueryRules&, const QueryRules&) = default;
};

// The record of `type`; the default one for Generic, kNoDialect and bytes
// outside the enumeration.
const QueryRules& query_rules(DialectType type);

}  // namespace varilex
