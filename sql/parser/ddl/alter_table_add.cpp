// ALTER TABLE actions led by ADD: one column or a list of columns, table
// constraints, MySQL-style indexes, partitions, and the dialect forms kept
// as written (ClickHouse projections, indexes and statistics, search
// optimization, row access policies).
#include <string>

#include "sql/ast/builders.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/alter_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_alter_table.h"
#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_storage_properties.h"
#include "sql/ast/generated/records_table_constraints.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using D = DialectType;
using Action = ast::AlterTableAction;

// Reads definitions separated by commas and takes the closing ")". The caller must already have
// taken the opening one. At least one definition is read, and after a comma another is read before
// the ")" is looked for.
ParseResult<std::vector<ast::ColumnDef>> read_column_list(Parser& p) {
  std::vector<ast::ColumnDef> columns;
  do {
    VANTREL_ASSIGN_OR_RETURN(ast::ColumnDef c, guarded_step(p, [&] { return parse_column_def(p); }));
    columns.push_back(std::move(c));
  } while (p.eat(T::Comma));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return columns;
}

// ( expressions ) [LOCATION value] after PARTITION.
ParseResult<Action> read_added_partition(Parser& p, bool if_not_exists) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  ast::Partition partition;
  // Each pass must yield a value, so empty parentheses or a comma right before ")" end in the
  // "Expected a partition value" error and not in a shorter list.
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, guarded_step(p, [&]() -> ParseResult<Expression> {
                               auto value = parse_conjunction(p);
                               if (!value) return vantrel::make_err(make_parse_error(p, "Expected a partition value"));
                               return std::move(*value);
                             }));
    partition.expressions.push_back(std::move(e));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  Action::AddPartition add;
  add.partition = Expression::make(K::Partition, std::move(partition));
  add.if_not_exists = if_not_exists;
  // LOCATION is optional. Without it add.location keeps its default and the cursor stays on
  // whatever follows the ")".
  if (match_words(p, {Word::Location})) {
    VANTREL_ASSIGN_OR_RETURN(add.location, primary_with_comments_before(p));
  }
  return Action(std::move(add));
}

// Reads [IF NOT EXISTS] definition [FIRST | AFTER name]. It serves both ADD COLUMN and a bare ADD.
// On the bare path the caller has already looked for IF NOT EXISTS and found none, so the check
// here matters for ADD COLUMN IF NOT EXISTS.
ParseResult<Action> read_added_column(Parser& p) {
  Action::AddColumn add;
  add.if_not_exists = eat_if_not_exists(p);
  VANTREL_ASSIGN_OR_RETURN(add.column, guarded_step(p, [&] { return parse_column_def(p); }));
  VANTREL_ASSIGN_OR_RETURN(add.position, read_column_position(p));
  return Action(std::move(add));
}

// Only looks at the current token and leaves the cursor alone, because read_added_index reads the
// same word again to set the kind.
bool starts_index_form(const Parser& p) {
  return check_plain_word(p, Word::Fulltext) || check_plain_word(p, Word::Spatial) || p.check(T::Index) ||
         p.check(T::Key) || p.check(T::Unique);
}

// [FULLTEXT | UNIQUE | SPATIAL] [INDEX | KEY] [name] (key parts) [options]:
// the MySQL-family index, held as an index constraint.
ParseResult<Action> read_added_index(Parser& p) {
  ast::TableConstraint::Index index;
  // At most one of the three kinds is taken. A plain ADD INDEX or ADD KEY leaves kind at its
  // default.
  if (match_plain_word(p, Word::Fulltext)) index.kind = "FULLTEXT";
  else if (p.eat(T::Unique)) index.kind = "UNIQUE";
  else if (match_plain_word(p, Word::Spatial)) index.kind = "SPATIAL";
  // KEY is remembered in a flag, while INDEX is merely passed over. Neither word is required, so
  // ADD UNIQUE (a) is accepted too.
  if (p.eat(T::Key)) index.use_key_keyword = true;
  else p.eat(T::Index);
  // A "(" or USING here means that the index has no name. For ADD UNIQUE KEY uk (a) the kind is
  // "UNIQUE", use_key_keyword is true and the name is uk; for ADD UNIQUE (a) the name stays unset
  // and the key parts are read at once.
  if (!p.check(T::LParen) && !p.check(T::Using)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_identifier_or_number(p));
    index.name = std::move(name);
  }
  VANTREL_TRY(read_index_keys_and_options(p, index));
  return Action(Action::AddConstraint{ast::TableConstraint(std::move(index))});
}

}  // namespace

// CONSTRAINT name <table constraint> (cursor on CONSTRAINT).
ParseResult<Action> parse_alter_table_named_constraint(Parser& p) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_identifier_or_number(p));
  VANTREL_ASSIGN_OR_RETURN(ast::TableConstraint constraint, parse_table_constraint(p, std::move(name)));
  return Action(Action::AddConstraint{std::move(constraint)});
}

// A table constraint with no name (cursor on its first word).
ParseResult<Action> parse_alter_table_unnamed_constraint(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(ast::TableConstraint constraint, parse_table_constraint(p, std::nullopt));
  return Action(Action::AddConstraint{std::move(constraint)});
}

// Chooses the reader from the words after ADD. The tests go from special forms to general ones,
// and a bare column definition is what remains when nothing else fits, so a new form has to be
// tested before that last return. The index of ADD is kept in `first` so that the forms held as
// raw text can begin with it.
ParseResult<Action> parse_alter_table_add(Parser& p) {
  const std::size_t first = p.cursor++;
  // This has to come before starts_index_form, which also accepts INDEX. Otherwise a ClickHouse
  // ADD INDEX would be read as a MySQL-style index.
  if (p.is(D::ClickHouse) &&
      (check_plain_word(p, Word::Projection) || p.check(T::Index) || check_plain_word(p, Word::Statistics))) {
    // STATISTICS text runs to the end of the statement, commas included. PROJECTION and INDEX stop
    // at the next comma outside parentheses, where another action may start.
    const bool statistics = check_plain_word(p, Word::Statistics);
    return raw_alter_action(p, first, !statistics);
  }
  // Both words are needed for a match, so a column that is merely named search, as in ADD search
  // INT, still reaches the column reader.
  if ((check_plain_word(p, Word::Search) && check_word_at(p, 1, Word::Optimization)) ||
      (p.check(T::Row) && check_word_at(p, 1, Word::Access)))
    return raw_alter_action(p, first, true);
  const T k = kind_at(p);
  if (k == T::Constraint) return parse_alter_table_named_constraint(p);
  if (k == T::ForeignKey || k == T::PrimaryKey || k == T::Check) return parse_alter_table_unnamed_constraint(p);
  // UNIQUE without CONSTRAINT is taken here, so it becomes an index of kind "UNIQUE" and does not
  // pass through parse_table_constraint.
  if (starts_index_form(p)) return read_added_index(p);
  // The parenthesis is required after COLUMNS, and CASCADE is read for this form alone; the plain
  // ADD ( ... ) below leaves such a word unread.
  if (check_plain_word(p, Word::Columns)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::LParen));
    Action::AddColumns add;
    VANTREL_ASSIGN_OR_RETURN(add.columns, read_column_list(p));
    add.cascade = p.eat(T::Cascade);
    return Action(std::move(add));
  }
  if (p.eat(T::LParen)) {
    Action::AddColumns add;
    VANTREL_ASSIGN_OR_RETURN(add.columns, read_column_list(p));
    return Action(std::move(add));
  }
  if (p.eat(T::Column)) return read_added_column(p);
  if (p.eat(T::Partition)) return read_added_partition(p, false);
  // IF NOT EXISTS may stand before PARTITION or before a bare column. It is consumed by this test,
  // so the result is handed on as a fixed true.
  if (eat_if_not_exists(p)) {
    if (p.eat(T::Partition)) return read_added_partition(p, true);
    // FIRST and AFTER are not read on this path.
    Action::AddColumn add;
    add.if_not_exists = true;
    VANTREL_ASSIGN_OR_RETURN(add.column, guarded_step(p, [&] { return parse_column_def(p); }));
    return Action(std::move(add));
  }
  return read_added_column(p);
}

}  // namespace varilex
