// ALTER TABLE actions led by DROP: columns (one, a list, ClickHouse nested
// names), constraints, foreign keys, the primary key, indexes, partitions,
// and the dialect clauses kept as written.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/alter_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_alter_table.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using D = DialectType;
using Action = ast::AlterTableAction;
using PartitionSpec = std::vector<std::pair<ast::Identifier, Expression>>;

// A word of the partition list: any unquoted word token.
bool partition_word(const Parser& p, Word word) {
  const Token* t = p.current();
  // Strings and quoted names are ruled out so that 'ALL' or "ID" is read as a value and not as a
  // keyword.
  return t && !is_quoted_token_type(t->token_type) && t->token_type != T::String && t->token_type != T::Eof &&
         token_word(*t) == word;
}

// A fixed key of the partition pairs: never quoted, no span.
ast::Identifier fixed_key(std::string_view text) { return bare_identifier(std::string(text)); }

// In ClickHouse a name may be followed by ".part" of a nested column; the
// two are kept as one name.
ParseStatus join_nested_part(Parser& p, ast::Identifier& name) {
  // Only one dot is followed. For a.b the name becomes "a.b", and it keeps the quoted flag of a,
  // whatever the second part had.
  if (!p.is(D::ClickHouse) || !p.eat(T::Dot)) return vantrel::ok_unit();
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier part, expect_identifier_or_number(p));
  name.name += "." + part.name;
  return vantrel::ok_unit();
}

// Decides, with the cursor on "(" and without moving it, whether the parentheses hold an
// expression or name = value pairs. A nested "(", a string or a number cannot be a key, so these
// mean an expression. Otherwise the second token inside decides: (d = 1) is a pair list, while
// (f(x), 1) has "(" after f and is an expression.
bool clickhouse_parenthesised_expression(const Parser& p) {
  if (!p.is(D::ClickHouse)) return false;
  const Token* inner = p.peek(1);
  if (!inner) return false;
  if (inner->token_type == T::LParen || inner->token_type == T::String || inner->token_type == T::Number) return true;
  const Token* after = p.peek(2);
  return after && after->token_type != T::Eq;
}

// Reads one partition in any of its spellings into a single shape, a list of key and value pairs.
// Real pairs keep their own keys; ALL becomes ("ALL", true), ID x becomes ("ID", x), and any other
// expression is stored under "__expr__". Code that reads the list has to know these fixed keys.
ParseResult<PartitionSpec> read_partition_spec(Parser& p) {
  PartitionSpec spec;
  if (p.check(T::LParen)) {
    if (clickhouse_parenthesised_expression(p)) {
      // The cursor is still on "(" here, so the expression reader sees the whole parenthesised
      // value. The pair reader below expects to start after the "(", which is why only that path
      // steps over it.
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      spec.emplace_back(fixed_key("__expr__"), std::move(e));
      return spec;
    }
    ++p.cursor;
    return read_partition_pairs(p);
  }
  // ALL and ID are tested before the general case, which would otherwise take them as the start of
  // an expression.
  if (partition_word(p, Word::All)) {
    ++p.cursor;
    spec.emplace_back(fixed_key("ALL"), boolean_node(true));
    return spec;
  }
  if (partition_word(p, Word::Id)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
    spec.emplace_back(fixed_key("ID"), std::move(e));
    return spec;
  }
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
  spec.emplace_back(fixed_key("__expr__"), std::move(e));
  return spec;
}

// Starts after the first PARTITION, which the caller has taken, and gathers the following ones
// into the same action.
ParseResult<Action> read_dropped_partitions(Parser& p, bool if_exists) {
  Action::DropPartition drop;
  drop.if_exists = if_exists;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(PartitionSpec spec, read_partition_spec(p));
    drop.partitions.push_back(std::move(spec));
    // A comma continues the list only when PARTITION follows it. DROP PARTITION (d = 1), PARTITION
    // (d = 2) gives one action with two entries; in DROP PARTITION (d = 1), DROP COLUMN c the
    // cursor stays on the comma, and the second DROP is left for the caller.
    if (!(p.check(T::Comma) && p.check_next(T::Partition))) break;
    // Steps over both the comma and PARTITION, which have just been checked.
    p.cursor += 2;
  }
  return Action(std::move(drop));
}

// The last argument picks the name reader. It is true only for DROP COLUMN in ClickHouse; the
// short DROP name passes false in every dialect. The nested part after a dot is handled the same
// way for both.
ParseResult<Action> read_dropped_column(Parser& p, bool if_exists, bool clickhouse_alias_name) {
  Action::DropColumn drop;
  drop.if_exists = if_exists;
  if (clickhouse_alias_name) {
    VANTREL_ASSIGN_OR_RETURN(drop.name, expect_alias_name(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(drop.name, expect_identifier_or_number(p));
  }
  VANTREL_TRY(join_nested_part(p, drop.name));
  drop.cascade = p.eat(T::Cascade);
  return Action(std::move(drop));
}

// An index name as DROP INDEX writes it: as read, or in backticks when it
// was quoted or holds white space (a backtick inside doubled).
std::string index_name_text(const ast::Identifier& name) {
  bool blank = false;
  for (char c : name.name) blank = blank || c == ' ' || c == '\t' || c == '\n' || c == '\r';
  if (!name.quoted && !blank) return name.name;
  std::string out = "`";
  // Doubling keeps an inner backtick from closing the name early: a quoted a`b comes out as
  // `a``b`.
  for (char c : name.name) {
    if (c == '`') out += '`';
    out += c;
  }
  return out + "`";
}

}  // namespace

// Tries the dialect clauses first, then the primary key, then the kind word after DROP, and takes
// what is left as a bare column name. IF EXISTS may stand before or after the kind word, so the
// flag read early is passed on or joined with a later one in several branches.
ParseResult<Action> parse_alter_table_drop(Parser& p) {
  const std::size_t first = p.cursor++;
  // Has to precede the INDEX case of the switch, which would keep only the name and leave the rest
  // of a ClickHouse clause unread. As with ADD, STATISTICS takes the text up to the end of the
  // statement.
  if (p.is(D::ClickHouse) && (p.check(T::Index) || check_plain_word(p, Word::Projection) ||
                              check_plain_word(p, Word::Statistics) || check_plain_word(p, Word::Detached) ||
                              check_plain_word(p, Word::Part)))
    return raw_alter_action(p, first, !check_plain_word(p, Word::Statistics));
  // Needs both words, so a column called clustering can still be dropped by its bare name.
  if (check_plain_word(p, Word::Clustering) && check_word_at(p, 1, Word::Key)) {
    p.cursor += 2;
    return Action(Action::Raw{"DROP CLUSTERING KEY"});
  }
  if ((check_plain_word(p, Word::Search) && check_word_at(p, 1, Word::Optimization)) ||
      (p.check(T::Row) && check_word_at(p, 1, Word::Access)) ||
      (check_plain_word(p, Word::All) && check_word_at(p, 1, Word::Row)))
    return raw_alter_action(p, first, true);
  bool if_exists = eat_if_exists(p);
  // The tokenizer may give PRIMARY KEY as one token or as two words. In the first case one step
  // passes it, and a separate KEY token is taken if there is one; in the second case two steps are
  // needed.
  const bool primary_key_token = p.check(T::PrimaryKey);
  if (primary_key_token || (check_plain_word(p, Word::Primary) && p.check_next(T::Key))) {
    ++p.cursor;
    if (primary_key_token) p.eat(T::Key);
    else ++p.cursor;
    // A second IF EXISTS is looked for only when none came before. Wherever it stood, the text
    // puts it last: DROP IF EXISTS PRIMARY KEY becomes "DROP PRIMARY KEY IF EXISTS".
    if (!if_exists) if_exists = eat_if_exists(p);
    return Action(Action::Raw{if_exists ? "DROP PRIMARY KEY IF EXISTS" : "DROP PRIMARY KEY"});
  }
  // PRIMARY without KEY is passed over; the action goes on after it.
  match_plain_word(p, Word::Primary);
  switch (kind_at(p)) {
    case T::Column:
      if (p.current()) {
        ++p.cursor;
        if (eat_if_exists(p)) if_exists = true;
        return read_dropped_column(p, if_exists, p.is(D::ClickHouse));
      }
      break;
    case T::Constraint: {
      ++p.cursor;
      // The next statement looks for IF EXISTS before it consults the earlier flag. With the
      // operands swapped, a flag already set would short-circuit the call and leave the words
      // unread, and the name reader would then meet IF.
      Action::DropConstraint drop;
      // DROP CONSTRAINT IF EXISTS c is how PostgreSQL (and the writer) put it.
      drop.if_exists = eat_if_exists(p) || if_exists;
      VANTREL_ASSIGN_OR_RETURN(drop.name, expect_identifier_or_number(p));
      return Action(std::move(drop));
    }
    case T::ForeignKey:
      // Without a KEY token right after it, the word is not consumed and falls through to the
      // column reader at the end.
      if (p.check_next(T::Key)) {
        p.cursor += 2;
        Action::DropForeignKey drop;
        VANTREL_ASSIGN_OR_RETURN(drop.name, expect_identifier_or_number(p));
        return Action(std::move(drop));
      }
      break;
    // The text is rebuilt from the name alone, so DROP KEY k and DROP INDEX k both give "DROP
    // INDEX k".
    case T::Index: case T::Key: {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_identifier_or_number(p));
      return Action(Action::Raw{"DROP INDEX " + index_name_text(name)});
    }
    case T::Partition:
      ++p.cursor;
      return read_dropped_partitions(p, if_exists);
    default:
      break;
  }
  // At least one name is required, since the loop reads before it tests for a comma.
  if (check_plain_word(p, Word::Columns)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::LParen));
    Action::DropColumns drop;
    do {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_identifier_or_number(p));
      drop.names.push_back(std::move(name));
    } while (p.eat(T::Comma));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return Action(std::move(drop));
  }
  // No kind word was recognised, so DROP c is taken as dropping column c.
  return read_dropped_column(p, if_exists, false);
}

}  // namespace varilex
