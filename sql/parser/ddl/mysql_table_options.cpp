// The MySQL table options after the column list (ENGINE=InnoDB, DEFAULT
// CHARSET=utf8mb4, COMMENT='...' ...), kept as key and value texts. Values
// are kept as written: a string or a quoted name keeps its quotes. In TiDB
// the TiDB options stand among them, plainly or in executable comments.
#include "sql/ast/builders.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_create_table.h"

namespace varilex {

namespace {

using T = TokenType;
using Pair = std::pair<std::string, std::string>;

constexpr Word kPlainWords[] = {
    Word::Engine,       Word::RowFormat,      Word::KeyBlockSize, Word::PackKeys,  Word::StatsAutoRecalc,
    Word::StatsPersistent, Word::StatsSamplePages, Word::MaxRows,    Word::MinRows,   Word::Checksum,
    Word::DelayKeyWrite,  Word::Compression,     Word::Connection,     Word::Tablespace, Word::Encryption,
};

bool at_plain_key(const Parser& p) {
  if (p.check(T::AutoIncrement) || p.check(T::Collate)) return true;
  for (Word w : kPlainWords)
    if (check_plain_word(p, w)) return true;
  return false;
}

// The value token as written; nothing (nothing consumed) when the token
// cannot be a value.
std::optional<std::string> read_value(Parser& p) {
  const Token* t = p.current();
  if (!t) return std::nullopt;
  switch (t->token_type) {
    case T::String: case T::QuotedIdentifier: case T::Number: case T::Identifier: case T::Var:
      break;
    default:
      if (!token_can_be_alias(p)) return std::nullopt;
  }
  ++p.cursor;
  return token_range_source_text(p, p.cursor - 1, p.cursor);
}

// One option at the cursor; nothing, with the cursor back on the option's
// first token, when none or an incomplete one stands here.
std::optional<Pair> read_option(Parser& p) {
  const std::size_t start = p.cursor;
  std::string key;
  if (at_plain_key(p)) {
    key = ascii_upper(token_text(p, p.tokens[p.cursor++]));
  } else if (p.check(T::Default) && (check_word_at(p, 1, Word::Charset) || check_word_at(p, 1, Word::Character))) {
    p.cursor += 2;
    p.eat(T::Set);
    key = "DEFAULT CHARACTER SET";
  } else if (check_plain_word(p, Word::Character) && p.check_next(T::Set)) {
    p.cursor += 2;
    key = "CHARACTER SET";
  } else if (match_plain_word(p, Word::Charset)) {
    key = "CHARACTER SET";
  } else if (p.eat(T::Comment)) {
    p.eat(T::Eq);
    if (p.check(T::String)) return Pair{"COMMENT", *read_value(p)};
    p.cursor = start;
    return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (p.eat(T::Eq)) {
    if (auto value = read_value(p)) return Pair{std::move(key), std::move(*value)};
  }
  p.cursor = start;
  return std::nullopt;
}

// The options of one executable comment's body: options one after the
// other, commas between them allowed but not after the last.
ParseStatus read_comment_body_options(Parser& p, std::string_view body, std::vector<ast::TiDBTableOption>& out) {
  VANTREL_ASSIGN_OR_RETURN(Parser nested, new_nested_parser(p, body));
  while (!nested.at_end()) {
    nested.eat(T::Comma);
    VANTREL_ASSIGN_OR_RETURN(auto option, parse_tidb_table_options(nested, true));
    if (!option)
      return vantrel::make_err(make_parse_error(nested, "Unsupported TiDB table option in executable comment"));
    out.push_back(std::move(*option));
  }
  return vantrel::ok_unit();
}

// TiDB options from the executable comments around the cursor, else one
// written plainly; false when neither stands here.
ParseResult<bool> read_tidb_options(Parser& p, std::vector<ast::TiDBTableOption>& out) {
  const std::size_t before = out.size();
  for (const std::string& body : take_executable_comments(p, ExecutableCommentKind::Table))
    VANTREL_TRY(read_comment_body_options(p, body, out));
  if (out.size() > before) return true;
  VANTREL_ASSIGN_OR_RETURN(auto option, parse_tidb_table_options(p, false));
  if (!option) return false;
  out.push_back(std::move(*option));
  return true;
}

}  // namespace

ParseResult<MysqlTableOptions> parse_mysql_table_options(Parser& p) {
  MysqlTableOptions out;
  while (true) {
    p.eat(T::Comma);
    if (p.is(DialectType::TiDB)) {
      VANTREL_ASSIGN_OR_RETURN(bool taken, read_tidb_options(p, out.tidb_options));
      if (taken) continue;
    }
    if (p.at_end()) break;
    auto option = read_option(p);
    if (!option) break;
    out.options.push_back(std::move(*option));
  }
  return out;
}

}  // namespace varilex
