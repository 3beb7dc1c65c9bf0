// INSERT OVERWRITE [LOCAL] DIRECTORY 'path' [ROW FORMAT ...] [STORED AS f]
// query: the query's result written to files instead of a table.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/dml/dml.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_dml.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// [words ...] [BY] 'text': the optional words of one delimiter clause, then
// its string.
ParseResult<std::string> parse_delimiter(Parser& p, std::initializer_list<Word> optional_words,
                                         TokenType optional_keyword) {
  for (Word w : optional_words) match_plain_word(p, w);
  p.eat(optional_keyword);
  return expect_string(p);
}

// The clauses after ROW FORMAT [DELIMITED], in any order; a repeated clause
// replaces the earlier one.
ParseResult<ast::RowFormat> parse_directory_row_format(Parser& p) {
  ast::RowFormat rf;
  rf.delimited = match_plain_word(p, Word::Delimited);
  while (true) {
    if (check_plain_word(p, Word::Fields) || check_plain_word(p, Word::Field)) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(rf.fields_terminated_by, parse_delimiter(p, {Word::Terminated}, T::By));
    } else if (check_plain_word(p, Word::Collection)) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(rf.collection_items_terminated_by, parse_delimiter(p, {Word::Items, Word::Terminated}, T::By));
    } else if (check_plain_word(p, Word::Map)) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(rf.map_keys_terminated_by, parse_delimiter(p, {Word::Keys, Word::Terminated}, T::By));
    } else if (match_plain_word(p, Word::Lines)) {
      VANTREL_ASSIGN_OR_RETURN(rf.lines_terminated_by, parse_delimiter(p, {Word::Terminated}, T::By));
    } else if (p.eat(T::Null)) {
      VANTREL_ASSIGN_OR_RETURN(rf.null_defined_as, parse_delimiter(p, {Word::Defined}, T::As));
    } else {
      return rf;
    }
  }
}

}  // namespace

ParseResult<Expression> parse_insert_directory(Parser& p, ast::Insert head, bool local) {
  ++p.cursor;  // DIRECTORY
  ast::DirectoryInsert dir;
  dir.local = local;
  VANTREL_ASSIGN_OR_RETURN(dir.path, expect_string(p));
  if (p.check(T::Row) && p.check_next(T::Format)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(dir.row_format, parse_directory_row_format(p));
  }
  if (match_plain_word(p, Word::Stored)) {
    VANTREL_TRY(expect_kind(p, T::As));
    VANTREL_ASSIGN_OR_RETURN(dir.stored_as, expect_identifier_token(p));
  }
  VANTREL_ASSIGN_OR_RETURN(Expression query, parse_statement(p));
  ast::Insert ins;
  ins.leading_comments = std::move(head.leading_comments);
  ins.hint = std::move(head.hint);
  ins.conflict_action = std::move(head.conflict_action);
  ins.ignore = head.ignore;
  ins.overwrite = true;
  ins.directory = std::move(dir);
  ins.query = std::move(query);
  return Expression::make(K::Insert, std::move(ins));
}

}  // namespace varilex
