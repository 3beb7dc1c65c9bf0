// ALTER TABLE actions led by SET and SWAP: SWAP WITH, SET ( options ), SET
// TAG, the table attributes (LOGGED, TABLESPACE ...), stage options,
// properties, LOCATION, FILE FORMAT, and the SET clauses kept as written.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/alter_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_alter_table.h"
#include "sql/ast/generated/records_table_properties.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using Action = ast::AlterTableAction;

// A dotted name such as db.schema.tag as one text.
ParseResult<std::string> read_dotted_text(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
  // The parts are joined with dots into plain text, so the result no longer shows where one part
  // ended if a part held a dot itself.
  while (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(std::string part, expect_identifier(p));
    name += "." + part;
  }
  return name;
}

// SYSTEM_VERSIONING = ON [( options )] | OFF (cursor on the word).
ParseResult<Expression> read_system_versioning(Parser& p) {
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::Eq));
  ast::WithSystemVersioningProperty v;
  // OFF returns with `on` unset, so an unset `on` is what stands for OFF in the tree.
  if (match_plain_word(p, Word::Off)) return Expression::make(K::WithSystemVersioningProperty, std::move(v));
  // ON may come as its own token or as a plain word, so both are tried.
  if (p.eat(T::On) || match_plain_word(p, Word::On)) v.on = boolean_node(true);
  if (!p.eat(T::LParen)) return Expression::make(K::WithSystemVersioningProperty, std::move(v));
  VANTREL_TRY(parse_system_versioning_options(p, v));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::WithSystemVersioningProperty, std::move(v));
}

// ( item, ... ) after SET (cursor after "(").
ParseResult<Action> read_set_options(Parser& p) {
  Action::SetOptions set;
  // The test at the top lets SET () through as an empty list and also accepts a comma right before
  // the ")".
  while (!p.check(T::RParen)) {
    if (check_plain_word(p, Word::SystemVersioning)) {
      VANTREL_ASSIGN_OR_RETURN(Expression item, read_system_versioning(p));
      set.expressions.push_back(std::move(item));
    } else if (check_plain_word(p, Word::DataDeletion) && p.check_next(T::Eq)) {
      VANTREL_ASSIGN_OR_RETURN(Expression item, parse_data_deletion_option(p));
      set.expressions.push_back(std::move(item));
    } else {
      VANTREL_ASSIGN_OR_RETURN(Expression item, parse_expression_guarded(p));
      set.expressions.push_back(std::move(item));
    }
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Action(std::move(set));
}

// Reads name = value pairs, the names as dotted text: a.b = 'x', c = 'y' gives two entries. Every
// comma is taken as leading to another tag, so no other ALTER action can follow in the same
// statement.
ParseResult<Action> read_set_tags(Parser& p) {
  Action::SetTag set;
  do {
    VANTREL_ASSIGN_OR_RETURN(std::string name, read_dotted_text(p));
    VANTREL_TRY(expect_kind(p, T::Eq));
    VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
    set.expressions.emplace_back(std::move(name), std::move(value));
  } while (p.eat(T::Comma));
  return Action(std::move(set));
}

// Reads key = value pairs without parentheses. A key may be a string or an identifier, and both
// are stored as bare text, so the tree does not show which was written.
ParseResult<Action> read_properties(Parser& p) {
  Action::SetProperty set;
  do {
    std::string key;
    if (p.check(T::String)) {
      VANTREL_ASSIGN_OR_RETURN(key, expect_string(p));
    } else {
      VANTREL_ASSIGN_OR_RETURN(key, expect_identifier(p));
    }
    VANTREL_TRY(expect_kind(p, T::Eq));
    // DEFAULT is caught before the expression reader and kept as a bare word node, so it is
    // written back as a keyword and not as a string.
    if (p.eat(T::Default)) {
      set.properties.emplace_back(std::move(key), var_node("DEFAULT"));
    } else {
      VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
      set.properties.emplace_back(std::move(key), std::move(value));
    }
  } while (p.eat(T::Comma));
  return Action(std::move(set));
}

// Unlike read_properties, this form needs parentheses and keeps its keys as expressions, so a
// quoted key stays a string node.
ParseResult<Action> read_table_properties(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  Action::SetTableProperties set;
  // The test for the end of input leaves the loop when ")" is missing, so that the error comes
  // from expect_kind below. An empty list is accepted.
  while (!p.check(T::RParen) && !p.at_end()) {
    VANTREL_ASSIGN_OR_RETURN(Expression key, guarded_primary(p));
    VANTREL_TRY(expect_kind(p, T::Eq));
    VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
    set.properties.emplace_back(std::move(key), std::move(value));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Action(std::move(set));
}

// Joins a fixed head and the name that follows into one text. The head must bring its own trailing
// space: "TABLESPACE " and ts give "TABLESPACE ts".
ParseResult<Action> attribute(Parser& p, std::string head) {
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
  return Action(Action::SetAttribute{head + name});
}

// The SET forms after SET ( and SET TAG (cursor after SET).
ParseResult<Action> read_later_set_forms(Parser& p, std::size_t first) {
  // From here on each match consumes its words, so a branch once entered has to finish or fail.
  // `first` is used only by the raw fallback near the end, which needs the position of SET.
  if (match_plain_word(p, Word::Logged)) return Action(Action::SetAttribute{"LOGGED"});
  if (match_plain_word(p, Word::Unlogged)) return Action(Action::SetAttribute{"UNLOGGED"});
  if (match_plain_word(p, Word::Without)) return attribute(p, "WITHOUT ");
  // After ACCESS there is no way back to the raw form: without METHOD the statement is an error.
  if (match_plain_word(p, Word::Access)) {
    if (!match_plain_word(p, Word::Method))
      return vantrel::make_err(make_parse_error(p, "Expected METHOD after ACCESS"));
    return attribute(p, "ACCESS METHOD ");
  }
  if (match_plain_word(p, Word::Tablespace)) return attribute(p, "TABLESPACE ");
  if (match_plain_word(p, Word::StageFileFormat)) {
    VANTREL_ASSIGN_OR_RETURN(auto options, parse_stage_option_list(p));
    return Action(Action::SetStageFileFormat{std::move(options)});
  }
  if (match_plain_word(p, Word::StageCopyOptions)) {
    VANTREL_ASSIGN_OR_RETURN(auto options, parse_stage_option_list(p));
    return Action(Action::SetStageCopyOptions{std::move(options)});
  }
  // ROLE is consumed while the head is being chosen, before attribute reads the name.
  // AUTHORIZATION ROLE r gives "AUTHORIZATION ROLE r", and without ROLE the next word is the name
  // itself.
  if (p.eat(T::Authorization)) return attribute(p, match_any_word(p, {Word::Role}) ? "AUTHORIZATION ROLE " : "AUTHORIZATION ");
  if (match_plain_word(p, Word::Properties)) return read_properties(p);
  if (match_words(p, {Word::Table, Word::Properties})) return read_table_properties(p);
  if (match_plain_word(p, Word::Location)) {
    VANTREL_ASSIGN_OR_RETURN(std::string location, expect_string(p));
    return Action(Action::SetLocation{std::move(location)});
  }
  if (match_words(p, {Word::File, Word::Format})) {
    VANTREL_ASSIGN_OR_RETURN(std::string format, expect_identifier(p));
    return Action(Action::SetFileFormat{std::move(format)});
  }
  // The token after the current one separates name = value from everything else. With no "="
  // there, the clause is kept as written from SET up to the next outer comma, so an unfamiliar SET
  // form is preserved and not rejected.
  if (!p.check_next(T::Eq)) return raw_alter_action(p, first, true);
  Action::SetProperty set;
  // Here the names must be identifiers, unlike after PROPERTIES, where strings are allowed as
  // well. A comma always leads to another pair.
  do {
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
    VANTREL_TRY(expect_kind(p, T::Eq));
    VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
    set.properties.emplace_back(std::move(name), std::move(value));
  } while (p.eat(T::Comma));
  return Action(std::move(set));
}

}  // namespace

// WITH is required after SWAP, and the other table may have a qualified name.
ParseResult<Action> parse_alter_table_swap(Parser& p) {
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::With));
  VANTREL_ASSIGN_OR_RETURN(ast::TableRef table, parse_qualified_name(p));
  return Action(Action::SwapWith{std::move(table)});
}

// Handles the two forms with a clear opening, "(" and TAG, and leaves the rest to
// read_later_set_forms. The index of SET is saved before the cursor moves so that the raw fallback
// can include the word.
ParseResult<Action> parse_alter_table_set(Parser& p) {
  const std::size_t first = p.cursor++;
  if (p.eat(T::LParen)) return read_set_options(p);
  if (match_word(p, Word::Tag)) return read_set_tags(p);
  return read_later_set_forms(p, first);
}

}  // namespace varilex
