// KEY = value options of tables created with a kind word (DYNAMIC, ICEBERG,
// EXTERNAL ...): target lag, warehouse, catalog, stage locations and file
// formats, kept as the texts of key and value; and the STAGE_FILE_FORMAT /
// STAGE_COPY_OPTIONS groups, kept as Raw properties.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/create_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

bool option_key(const Parser& p, bool second_place) {
  if (p.check(T::Warehouse)) return true;
  for (Word w : {Word::TargetLag, Word::Catalog, Word::ExternalVolume, Word::BaseLocation, Word::RefreshMode,
                             Word::Initialize, Word::DataRetentionTimeInDays, Word::Location})
    if (check_plain_word(p, w)) return true;
  if (check_plain_word(p, second_place ? Word::PartitionType : Word::Partition)) return true;
  return check_plain_word(p, Word::FileFormat) || check_plain_word(p, Word::AutoRefresh);
}

bool value_word(const Parser& p) {
  return p.current() && !p.at_end() &&
         (is_name_token(p.current()->token_type) || p.check(T::Warehouse) || token_can_be_alias(p));
}

// A word that starts the next option and so ends a stage path.
bool path_ending_word(const Parser& p) {
  for (Word w : {Word::FileFormat, Word::PartitionType, Word::AutoRefresh, Word::Location, Word::Partition, Word::Warehouse})
    if (check_word_at(p, 1, w)) return true;
  return false;
}

// @stage/dir/...: the "/"-separated parts after the stage name.
void skip_stage_path(Parser& p) {
  while (p.check(T::Slash)) {
    if (path_ending_word(p)) {
      ++p.cursor;
      return;
    }
    ++p.cursor;
    if (value_word(p)) ++p.cursor;
  }
}

// The value after KEY [=]; false (cursor back on the key) when none.
bool skip_option_value(Parser& p) {
  if (!p.check(T::Eq)) {
    if (!value_word(p)) return false;
    ++p.cursor;
    return true;
  }
  ++p.cursor;
  const Token* t = p.current();
  if (!t || p.at_end()) return false;
  if (t->token_type == T::LParen) {
    skip_parenthesized(p);
  } else if (t->token_type == T::DAt) {
    ++p.cursor;
    if (value_word(p)) ++p.cursor;
    skip_stage_path(p);
  } else if (t->token_type == T::Var && token_text(p, *t).starts_with('@')) {
    ++p.cursor;
    skip_stage_path(p);
  } else if (t->token_type == T::String || value_word(p)) {
    ++p.cursor;
  } else {
    return false;
  }
  return true;
}

}  // namespace

ParseStatus read_raw_table_options(Parser& p, CreateTableParts& parts, bool second_place) {
  while (!p.at_end() && !p.check(T::Semicolon) && !p.check(T::As) && option_key(p, second_place)) {
    const std::size_t key_at = p.cursor++;
    const bool eq = p.check(T::Eq);
    if (!skip_option_value(p)) {
      p.cursor = key_at;
      return vantrel::ok_unit();
    }
    // The value keeps its written form: quotes, stage paths and lists.
    const std::size_t value_at = key_at + (eq ? 2 : 1);
    parts.table.with_properties.emplace_back(std::string(token_text(p, p.tokens[key_at])),
                                             token_range_source_text(p, value_at, p.cursor));
  }
  return vantrel::ok_unit();
}

ParseStatus read_stage_option_groups(Parser& p, CreateTableParts& parts) {
  while (check_plain_word(p, Word::StageFileFormat) || check_plain_word(p, Word::StageCopyOptions)) {
    const std::size_t from = p.cursor++;
    p.eat(T::Eq);
    if (!p.check(T::LParen)) {
      // A group name without its list says nothing to keep.
      continue;
    }
    skip_parenthesized(p);
    parts.table.properties.push_back(
        Expression::make(K::Raw, ast::Raw{token_range_source_text(p, from, p.cursor)}));
  }
  return vantrel::ok_unit();
}

}  // namespace varilex
