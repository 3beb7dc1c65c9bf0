// ALTER TABLE: the frame around the actions (IF EXISTS, ONLY, the name, ON
// CLUSTER, PARTITION ( ... ), the action list with its ADD COLUMN
// continuations, WITH [NO]CHECK, ALGORITHM, LOCK and ClickHouse SETTINGS),
// and the choice of the reader for one action by its first token.
#include <algorithm>
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/alter_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_alter_table.h"
#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using D = DialectType;
using Action = ast::AlterTableAction;


// Whether the element after a comma in an ADD COLUMN list starts an action
// of its own rather than naming one more column.
bool starts_new_action(const Parser& p) {
  switch (kind_at(p)) {
    case T::Add: case T::Alter: case T::Drop: case T::Rename: case T::Set: case T::Delete: case T::Update:
    case T::Comment: case T::Replace:
      return true;
    default:
      break;
  }
  // These are matched by word rather than by token kind. An action keyword missing from both lists
  // is read as the name of one more column when it follows ADD COLUMN and a comma.
  for (Word w : {Word::Modify, Word::Delete, Word::Attach, Word::Freeze, Word::Clear, Word::Materialize, Word::Move,
                 Word::Remove, Word::Apply})
    if (check_plain_word(p, w)) return true;
  return false;
}

// One more column of an ADD COLUMN list: [COLUMN] [IF NOT EXISTS] column
// [FIRST | AFTER name].
ParseResult<Action> read_continued_column(Parser& p) {
  p.eat(T::Column);
  Action::AddColumn add;
  add.if_not_exists = eat_if_not_exists(p);
  VANTREL_ASSIGN_OR_RETURN(add.column, parse_column_def(p));
  VANTREL_ASSIGN_OR_RETURN(add.position, read_column_position(p));
  return Action(std::move(add));
}

// Starts with the cursor on PARTITION. The "(" is read here, but its ")" is consumed by
// read_partition_pairs.
ParseStatus read_partition_spec(Parser& p, ast::AlterTable& t) {
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(t.partition, read_partition_pairs(p));
  return vantrel::ok_unit();
}

// Looks one token past WITH before moving, so a WITH followed by anything else leaves the cursor
// where it was. The field belongs to the statement, not to one action: if several actions carry
// the prefix, the last one read wins.
void read_with_check(Parser& p, ast::AlterTable& t) {
  if (!p.check(T::With)) return;
  if (check_plain_word_at(p, 1, Word::Nocheck)) {
    p.cursor += 2;
    t.with_check = "WITH NOCHECK";
  } else if (p.check_next(T::Check)) {
    p.cursor += 2;
    t.with_check = "WITH CHECK";
  }
}

bool algorithm_or_lock(const Parser& p) {
  return check_plain_word(p, Word::Algorithm) || check_plain_word(p, Word::Lock);
}

// Expects the cursor on the option's word, which is skipped unread; the "=" is required.
ParseResult<std::string> read_option_value(Parser& p) {
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::Eq));
  return expect_identifier(p);
}

// Changes a to z only, whatever the locale, so bytes outside ASCII pass through untouched.
std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// ALGORITHM = name, LOCK = name, in any order, with commas between.
ParseStatus read_trailing_options(Parser& p, ast::AlterTable& t) {
  while (true) {
    if (check_plain_word(p, Word::Algorithm)) {
      VANTREL_ASSIGN_OR_RETURN(t.algorithm, read_option_value(p));
      // Eating the comma here puts the next round directly on the following option: "ALGORITHM =
      // INPLACE, LOCK = NONE" takes one round for each and a third that finds neither and stops.
      p.eat(T::Comma);
    } else if (check_plain_word(p, Word::Lock)) {
      VANTREL_ASSIGN_OR_RETURN(t.lock, read_option_value(p));
      p.eat(T::Comma);
    } else if (p.check(T::Comma)) {
      ++p.cursor;
      if (check_plain_word(p, Word::Algorithm)) {
        VANTREL_ASSIGN_OR_RETURN(t.algorithm, read_option_value(p));
      } else if (check_plain_word(p, Word::Lock)) {
        VANTREL_ASSIGN_OR_RETURN(std::string lock, read_option_value(p));
        t.lock = upper_ascii(std::move(lock));
      } else {
        // The comma did not lead to an option, so it is given back for whoever reads next.
        --p.cursor;
        return vantrel::ok_unit();
      }
    } else {
      return vantrel::ok_unit();
    }
  }
}

// Reads actions until no comma follows one. In "ADD COLUMN a INT, b INT, DROP COLUMN c" the first
// goes through parse_alter_table_action and sets adding_columns, "b INT" is read as a continued
// column, and DROP is dispatched as an action again.
ParseStatus read_action_list(Parser& p, ast::AlterTable& t) {
  bool adding_columns = false;
  while (true) {
    // Tested before an action is read, so the options may follow the last action's comma, already
    // eaten by then, or stand with no action before them. read_trailing_options takes over from
    // this word.
    if (algorithm_or_lock(p)) return vantrel::ok_unit();
    read_with_check(p, t);
    // A continued column leaves adding_columns set, so a list of columns can be of any length;
    // only a newly dispatched action recomputes it.
    if (adding_columns && !starts_new_action(p)) {
      VANTREL_ASSIGN_OR_RETURN(Action column, read_continued_column(p));
      t.actions.push_back(std::move(column));
    } else {
      if (algorithm_or_lock(p)) {
        --p.cursor;
        return vantrel::ok_unit();
      }
      VANTREL_ASSIGN_OR_RETURN(Action action, parse_alter_table_action(p));
      adding_columns = action.tag() == Action::Tag::AddColumn;
      t.actions.push_back(std::move(action));
    }
    if (!p.eat(T::Comma)) return vantrel::ok_unit();
  }
}

bool word_in(const Parser& p, std::initializer_list<Word> words) {
  for (Word w : words)
    if (check_plain_word(p, w)) return true;
  return false;
}

}  // namespace

ParseResult<ast::Identifier> read_name_token(Parser& p) {
  // The position is kept because the name's text alone does not tell whether it was quoted; the
  // type of its token does.
  const std::size_t at = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
  ast::Identifier id = bare_identifier(std::move(name));
  id.quoted = is_quoted_token_type(p.tokens[at].token_type);
  return id;
}

// With neither FIRST nor AFTER the result is an empty optional, not an error, and the cursor has
// not moved.
ParseResult<std::optional<ast::ColumnPosition>> read_column_position(Parser& p) {
  using Out = std::optional<ast::ColumnPosition>;
  if (p.eat(T::First)) return Out{ast::ColumnPosition(ast::ColumnPosition::Tag::First)};
  if (!p.eat(T::After)) return Out{};
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, read_name_token(p));
  // A dotted name after AFTER becomes one identifier: n.b is stored as the single name "n.b".
  if (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(std::string second, expect_identifier_token(p));
    name.name += "." + second;
  }
  return Out{ast::ColumnPosition(ast::ColumnPosition::After{std::move(name)})};
}

// Starts just after the "(" and consumes the ")". At least one pair is needed, so empty
// parentheses fail; pairs keep their written order, and repeated keys are not merged.
ParseResult<std::vector<std::pair<ast::Identifier, Expression>>> read_partition_pairs(Parser& p) {
  std::vector<std::pair<ast::Identifier, Expression>> pairs;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier key, read_name_token(p));
    // The "=" is taken here, between key and value, so it separates the two and does not become a
    // comparison in the value's expression.
    VANTREL_TRY(expect_kind(p, T::Eq));
    VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
    pairs.emplace_back(std::move(key), std::move(value));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return pairs;
}

// Moves the cursor past the action and returns its source text. With commas_end, only a comma
// outside parentheses stops it: "x (a, b), y" yields "x (a, b)" and leaves the cursor on the
// second comma. Without it, the text runs to the statement's end.
std::string alter_action_text(Parser& p, bool commas_end) {
  const std::size_t first = p.cursor;
  int depth = 0;
  while (!p.at_statement_end()) {
    const T k = kind_at(p);
    if (k == T::Comma && depth == 0 && commas_end) break;
    if (k == T::LParen) ++depth;
    // An unmatched ")" leaves the depth at zero; below zero, later top-level commas would no
    // longer end the action.
    if (k == T::RParen && depth > 0) --depth;
    ++p.cursor;
  }
  return token_range_source_text(p, first, p.cursor);
}

Action raw_alter_action(Parser& p, std::size_t first, bool commas_end) {
  // Called only to move the cursor. Its text starts at the cursor, while `first` may lie earlier,
  // at tokens the caller has already read, so the text is taken again from `first`.
  alter_action_text(p, commas_end);
  return Action(Action::Raw{token_range_source_text(p, first, p.cursor)});
}

ParseResult<Action> parse_alter_table_action(Parser& p) {
  // Tried ahead of the keywords, as a TiDB option may come from an executable comment rather than
  // from the token at the cursor. An empty result means there was none, and the normal choice goes
  // on.
  if (p.is(DialectType::TiDB)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Action> tidb, parse_alter_table_tidb_option(p));
    if (tidb) return std::move(*tidb);
  }
  switch (kind_at(p)) {
    case T::Delete:
      return parse_alter_table_delete(p);
    case T::Add:
      return parse_alter_table_add(p);
    case T::Constraint:
      return parse_alter_table_named_constraint(p);
    case T::Alter:
      return parse_alter_table_alter(p);
    case T::Drop:
      return parse_alter_table_drop(p);
    case T::ForeignKey: case T::PrimaryKey: case T::Unique:
      return parse_alter_table_unnamed_constraint(p);
    case T::Rename:
      return parse_alter_table_rename(p);
    default:
      break;
  }
  if (check_plain_word(p, Word::Modify)) return parse_alter_table_modify(p);
  if (check_plain_word(p, Word::Change)) return parse_alter_table_change(p);
  if (check_plain_word(p, Word::Swap)) return parse_alter_table_swap(p);
  if (p.check(T::Set)) return parse_alter_table_set(p);
  if (check_word(p, Word::Unset)) return parse_alter_table_unset(p);
  if (check_word(p, Word::Cluster)) return parse_alter_table_cluster_by(p);
  if (p.check(T::AutoIncrement)) return parse_alter_table_auto_increment(p);
  if (p.check(T::Replace)) return parse_alter_table_replace_partition(p);
  if (!p.at_statement_end()) {
    // ClickHouse keeps any action without a reader as text; the other dialects do so only for the
    // words listed below and reject the rest. Each text ends at a top-level comma, so the actions
    // after it are still parsed one by one.
    if (p.is(D::ClickHouse)) return raw_alter_action(p, p.cursor, true);
    if (word_in(p, {Word::Reorganize, Word::Coalesce, Word::Exchange, Word::Analyze, Word::Optimize, Word::Rebuild,
                    Word::Repair, Word::Discard, Word::Import}))
      return raw_alter_action(p, p.cursor, true);
  }
  // The statement may have ended here with no current token, so the message falls back to the last
  // one.
  const Token& at = current_token_or_last(p);
  return vantrel::make_err(make_parse_error(
      p, "Expected ADD, DROP, RENAME, ALTER, SET, UNSET, SWAP, CLUSTER, or REPLACE in ALTER TABLE, got " +
             std::string(token_type_name(at.token_type))));
}

ParseResult<Expression> parse_alter_table(Parser& p, std::optional<std::string> table_modifier) {
  ++p.cursor;  // TABLE
  ast::AlterTable t;
  t.table_modifier = std::move(table_modifier);
  t.if_exists = eat_if_exists(p);
  // Those around ONLY (on the lines before it they follow the word before)
  // go with the name's own before it, which are written ahead of ONLY.
  std::vector<std::string> around_only;
  const bool only = p.check(T::Only);
  if (only) {
    // TABLE has been consumed, so there is a token before ONLY. The three steps collect in source
    // order: comments before ONLY, its own, then those between it and the name. ONLY must still be
    // the current token while they run.
    append_untaken_comments(p, p.cursor - 1, p.cursor, around_only);
    const CommentList& before = token_comments(p, *p.current());
    around_only.insert(around_only.end(), before.begin(), before.end());
    append_untaken_comments(p, p.cursor, p.cursor + 1, around_only);
    ++p.cursor;
  }
  VANTREL_ASSIGN_OR_RETURN(t.name, parse_qualified_name(p));
  t.name.only = only;
  if (!around_only.empty()) {
    auto& before = t.name.leading_comments.edit();
    // Inserted at the front because ONLY precedes the name: with "a" collected around ONLY and "b"
    // before the name, the list becomes a, b.
    before.insert(before.begin(), around_only.begin(), around_only.end());
  }
  // Index just past the name's last token, saved before the clauses below move the cursor; the
  // TiDB step needs that token again.
  const std::size_t name_end = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(t.on_cluster, parse_on_cluster(p));
  if (p.check(T::Partition)) VANTREL_TRY(read_partition_spec(p, t));
  VANTREL_TRY(read_action_list(p, t));
  if (p.is(D::TiDB) && name_end > 0) {
    // A TiDB executable comment after the name was taken from the name's last
    // token as an action: the name keeps it no longer, or it is written twice.
    const CommentList& left = token_trailing_comments(p, p.tokens[name_end - 1]);
    if (!t.name.trailing_comments.empty())
      std::erase_if(t.name.trailing_comments.edit(), [&](const std::string& c) {
        // Both conditions matter: an ordinary comment stays with the name, and so does an
        // executable one still on the token, since no action took it.
        return match_tidb_executable_comment(c, ExecutableCommentKind::Alter) &&
               std::find(left.begin(), left.end(), c) == left.end();
      });
  }
  VANTREL_TRY(read_trailing_options(p, t));
  if (p.is(D::ClickHouse) && p.eat(T::Settings)) {
    // Parsed only to move past the settings and report errors in them.
    VANTREL_ASSIGN_OR_RETURN(auto settings, parse_comma_separated_expressions(p));
    // The statement has no field for its settings (mutations_sync and the
    // like change what it does): it is kept as written.
    (void)settings;
    keep_statement_as_text(p);
  }
  return Expression::make(K::AlterTable, std::move(t));
}

}  // namespace varilex
