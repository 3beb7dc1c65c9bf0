// The column attributes of the dialects: MySQL's UNSIGNED and ZEROFILL,
// BigQuery's OPTIONS, Redshift's ENCODE, the Teradata attributes, T-SQL's
// NOT FOR REPLICATION, Snowflake's TAG list and the ClickHouse column and
// dictionary clauses.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/columns_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using CT = ast::ConstraintType;
using CC = ast::ColumnConstraint;

// Guards words that are to be read differently, or not at all, as column attributes outside
// ClickHouse.
bool is_clickhouse(const Parser& p) { return p.is(DialectType::ClickHouse); }

// "(" ... ")" after CODEC, STATISTICS or SETTINGS: the inner tokens as text.
ParseResult<std::string> read_parenthesized_text(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  const std::size_t from = p.cursor;
  // Starts at 1 for the "(" just consumed. The loop stops on the matching ")" without consuming
  // it, so (a(b), c) yields the text of a(b), c with the inner pair intact.
  int depth = 1;
  while (!p.at_end()) {
    const T k = p.tokens[p.cursor].token_type;
    if (k == T::LParen) ++depth;
    if (k == T::RParen && --depth == 0) break;
    ++p.cursor;
  }
  std::string text = token_range_source_text(p, from, p.cursor);
  // Also the check for an unclosed list: if the loop ran to the end of input, this is where the
  // error is raised.
  VANTREL_TRY(expect_kind(p, T::RParen));
  return text;
}

// Where EPHEMERAL has no default: the column or its clauses go on.
bool ends_ephemeral(const Parser& p) {
  // CODEC and TTL are compared as words, the rest as token kinds. A column clause missing from
  // this test would be taken for the default value of EPHEMERAL.
  const T k = kind_at(p);
  return !p.current() || k == T::RParen || k == T::Comma || k == T::Eof || k == T::Comment ||
         check_plain_word(p, Word::Codec) || check_plain_word(p, Word::Ttl);
}

ParseStatus read_ephemeral(Parser& p, ast::ColumnDef& column) {
  if (ends_ephemeral(p)) {
    // Assigned explicitly, even though there is no value, so that EPHEMERAL without a default is
    // recorded and not just passed over.
    column.ephemeral = std::optional<Expression>{};
    return vantrel::ok_unit();
  }
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> value, parse_bitwise(p));
  column.ephemeral = std::move(value);
  // A column declared without a type may still name it after the default: in c EPHEMERAL 5 UInt32,
  // 5 is the default and UInt32 the type. no_type is cleared so that the type counts.
  if (column.no_type && !ends_ephemeral(p)) {
    VANTREL_ASSIGN_OR_RETURN(column.data_type, parse_data_type(p));
    column.no_type = false;
  }
  return vantrel::ok_unit();
}

// COMPRESS takes a parenthesized list, a single string or nothing. One string is stored as a list
// of one, and the bare word as an empty list, which differs from leaving the field unset.
ParseStatus read_compress(Parser& p, ast::ColumnDef& column) {
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> values, parse_function_arguments(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    column.compress = std::move(values);
  } else if (p.check(T::String)) {
    VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
    column.compress = std::vector<Expression>{};
    column.compress->push_back(std::move(value));
  } else {
    column.compress = std::vector<Expression>{};
  }
  return vantrel::ok_unit();
}

// The Teradata and generic word attributes (ENCODE to NOT CASESPECIFIC).
ParseResult<bool> read_word_attribute(Parser& p, ast::ColumnDef& column) {
  // ENCODE is the one attribute in this function that also notes its place in constraint_order;
  // the others only set their field.
  if (match_plain_word(p, Word::Encode)) {
    VANTREL_ASSIGN_OR_RETURN(column.encoding, expect_identifier(p));
    column.constraint_order.push_back(CT::Encode);
    return true;
  }
  // In ClickHouse the word is left unconsumed here.
  if (!is_clickhouse(p) && p.eat(T::Format)) {
    VANTREL_ASSIGN_OR_RETURN(column.format, expect_string(p));
    return true;
  }
  if (match_plain_word(p, Word::Title)) {
    VANTREL_ASSIGN_OR_RETURN(column.title, expect_string(p));
    return true;
  }
  if (match_plain_word(p, Word::Inline)) {
    // LENGTH is optional, so INLINE 5 and INLINE LENGTH 5 store the same number.
    match_plain_word(p, Word::Length);
    VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_number(p));
    column.inline_length = static_cast<std::uint64_t>(n);
    return true;
  }
  if (match_plain_word(p, Word::Compress)) {
    VANTREL_TRY(read_compress(p, column));
    return true;
  }
  if (match_plain_word(p, Word::Character)) {
    p.eat(T::Set);
    VANTREL_ASSIGN_OR_RETURN(column.character_set, expect_identifier(p));
    return true;
  }
  if (match_plain_word(p, Word::Uppercase)) {
    column.uppercase = true;
    return true;
  }
  if (match_plain_word(p, Word::Casespecific)) {
    column.casespecific = true;
    return true;
  }
  // Has to come before the bare NOT test below, which consumes NOT whatever follows and would
  // split this phrase.
  if (match_words(p, {Word::Not, Word::For, Word::Replication})) {
    column.not_for_replication = true;
    return true;
  }
  if (p.eat(T::Not)) {
    // NOT DEFERRABLE and the like go on to the ignorable attributes.
    if (match_plain_word(p, Word::Casespecific)) column.casespecific = false;
    return true;
  }
  return false;
}

// TAG ( ... ), WITH TAG ( ... ) and AS ( expression ).
ParseResult<bool> read_tag_or_computed(Parser& p, ast::ColumnDef& column) {
  // Looks at both tokens before moving, so a WITH that does not introduce TAG falls through to its
  // own test. The cursor then steps over two tokens for WITH TAG and one for TAG, ending at the
  // "(" that parse_tag_list expects.
  const bool with = p.check(T::With) && check_word_at(p, 1, Word::Tag);
  if (with || check_word(p, Word::Tag)) {
    p.cursor += with ? 2 : 1;
    VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> tags, parse_tag_list(p));
    column.constraints.push_back(CC(CC::Tags{ast::Tags{std::move(tags)}}));
    // The node goes into constraints and its place into constraint_order; both have to be updated
    // together.
    column.constraint_order.push_back(CT::Tags);
    return true;
  }
  if (p.eat(T::With)) return true;  // WITH without TAG: the tests go on after it
  if (p.eat(T::As)) {
    // The parenthesis is only checked, so it is still there for parse_computed_column.
    if (p.check(T::LParen)) VANTREL_TRY(parse_computed_column(p, column));
    return true;
  }
  return false;
}

// The ClickHouse column clauses (CODEC to SETTINGS; MATERIALIZED, ALIAS and
// TTL are read in every dialect).
ParseResult<bool> read_clickhouse_clause(Parser& p, ast::ColumnDef& column) {
  // The codec is kept as source text and not parsed, so nested calls such as CODEC(Delta(4), ZSTD)
  // pass through as written.
  if (match_plain_word(p, Word::Codec)) {
    VANTREL_ASSIGN_OR_RETURN(column.codec, read_parenthesized_text(p));
    return true;
  }
  if (match_plain_word(p, Word::Statistics)) {
    // Column statistics types only guide the server's planner.
    VANTREL_TRY(read_parenthesized_text(p));
    return true;
  }
  if (match_plain_word(p, Word::Ephemeral)) {
    VANTREL_TRY(read_ephemeral(p, column));
    return true;
  }
  // MATERIALIZED followed by VIEW is not a column clause, so neither token is consumed in that
  // case.
  if (p.check(T::Materialized) && !p.check_next(T::View)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(column.materialized_expr, parse_bare_condition(p));
    return true;
  }
  if (match_plain_word(p, Word::Alias)) {
    VANTREL_ASSIGN_OR_RETURN(column.alias_expr, parse_bare_condition(p));
    return true;
  }
  if (is_clickhouse(p) && match_plain_word(p, Word::Expression)) {
    // Shares its field with MATERIALIZED, so the field does not tell which word was written, and
    // the later of the two wins.
    VANTREL_ASSIGN_OR_RETURN(column.materialized_expr, parse_bare_condition(p));
    return true;
  }
  // These words are accepted and consumed, one per call, but leave nothing in the column.
  if (is_clickhouse(p) && (match_plain_word(p, Word::Hierarchical) || match_plain_word(p, Word::IsObjectId) ||
                           match_plain_word(p, Word::Injective) || match_plain_word(p, Word::Bidirectional)))
    return true;
  if (match_plain_word(p, Word::Ttl)) {
    VANTREL_ASSIGN_OR_RETURN(column.ttl_expr, parse_expression_guarded(p));
    return true;
  }
  // SETTINGS without a parenthesis is not touched, which leaves it to whoever reads the clause of
  // that name at table level.
  if (is_clickhouse(p) && p.check(T::Settings) && p.check_next(T::LParen)) {
    // Column-level settings (for example min_compress_block_size) are
    // storage tuning, not part of what the column holds.
    ++p.cursor;
    VANTREL_TRY(read_parenthesized_text(p));
    return true;
  }
  return false;
}

}  // namespace

// Reads the modifiers in any order and number until another word appears: UNSIGNED ZEROFILL sets
// both flags. SIGNED is consumed without being recorded. OPTIONS is looked for once, after the
// modifiers.
ParseStatus read_type_modifiers(Parser& p, ast::ColumnDef& column) {
  while (true) {
    if (match_plain_word(p, Word::Unsigned)) {
      column.unsigned_ = true;
    } else if (match_plain_word(p, Word::Zerofill)) {
      column.zerofill = true;
    } else if (!match_plain_word(p, Word::Signed)) {
      break;
    }
  }
  if (match_plain_word(p, Word::Options)) {
    VANTREL_ASSIGN_OR_RETURN(column.options, parse_parenthesized_expression_list(p));
  }
  return vantrel::ok_unit();
}

// Reads at most one attribute per call. True means that tokens were consumed and another attribute
// may follow; false means that none starts at the cursor. The groups are tried in a fixed order
// and the first match wins, so a word known to two of them is handled by the earlier one.
ParseResult<bool> read_column_attribute(Parser& p, ast::ColumnDef& column) {
  VANTREL_ASSIGN_OR_RETURN(bool word, read_word_attribute(p, column));
  if (word) return true;
  VANTREL_ASSIGN_OR_RETURN(bool tagged, read_tag_or_computed(p, column));
  if (tagged) return true;
  VANTREL_ASSIGN_OR_RETURN(bool clickhouse, read_clickhouse_clause(p, column));
  if (clickhouse) return true;
  return skip_ignored_column_attribute(p, column);
}

// Starts on "(" and makes one Property per name = value pair: (a = 'x', b = 'y') gives two. A name
// is required on each pass, so an empty list and a trailing comma are errors.
ParseResult<std::vector<Expression>> parse_tag_list(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  std::vector<Expression> tags;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
    VANTREL_TRY(expect_kind(p, T::Eq));
    VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
    ast::Property tag;
    tag.this_ = identifier_node(bare_identifier(std::move(name)));
    tag.value = std::move(value);
    tags.push_back(Expression::make(ExpressionKind::Property, std::move(tag)));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return tags;
}

// Returns false without consuming anything when no listed word is at the cursor, so it can be used
// as a test.
bool skip_ignored_column_attribute(Parser& p, ast::ColumnDef& column) {
  // The deferrability words carry nothing for a column definition; the
  // comparison attributes that reach here are kept.
  if (match_plain_word(p, Word::Deferrable) || match_plain_word(p, Word::Deferred) ||
      match_plain_word(p, Word::Immediate))
    return true;
  if (match_plain_word(p, Word::Uppercase)) {
    column.uppercase = true;
    return true;
  }
  if (match_plain_word(p, Word::Character)) {
    p.eat(T::Set);
    // A missing character set name is not an error here, unlike in read_word_attribute: the field
    // simply keeps its value.
    if (p.current() && is_word_type(p.current()->token_type))
      column.character_set = std::string(token_text(p, p.tokens[p.cursor++]));
    return true;
  }
  if (match_plain_word(p, Word::Casespecific)) {
    column.casespecific = true;
    return true;
  }
  // Both tokens are checked before either is consumed, so the NOT of a phrase such as NOT NULL
  // stays at the cursor.
  if (p.check(T::Not) && check_plain_word_at(p, 1, Word::Deferrable)) {
    p.cursor += 2;
    return true;
  }
  if (p.check(T::Not) && check_plain_word_at(p, 1, Word::Casespecific)) {
    p.cursor += 2;
    column.casespecific = false;
    return true;
  }
  return false;
}

}  // namespace varilex
