// Statements that begin with ALTER: the object kind after ALTER picks the
// reader (TABLE, INDEX, SEQUENCE, VIEW with its MySQL prefixes); the forms
// without a reader of their own are kept as their source text.
#include <charconv>
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/alter_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_index_view_schema_ddl.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_sequence_type_ddl.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using AIA = ast::AlterIndexAction;


// The statement from token `first` to its end (the ";" left), as written.
ParseResult<Expression> statement_as_raw(Parser& p, std::size_t first) {
  VANTREL_TRY(skip_to_raw_statement_end(p, first));
  return Expression::make(K::Raw, ast::Raw{token_range_source_text(p, first, p.cursor)});
}

ParseResult<Expression> parse_alter_index(Parser& p, std::size_t first) {
  ++p.cursor;
  ast::AlterIndex index;
  VANTREL_ASSIGN_OR_RETURN(index.name, parse_identifier(p));
  if (p.eat(T::On)) {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef table, parse_qualified_name(p));
    index.table = std::move(table);
  }
  if (match_plain_word(p, Word::Visible)) {
    index.actions.push_back(AIA(AIA::Visible{true}));
  } else if (match_plain_word(p, Word::Invisible)) {
    index.actions.push_back(AIA(AIA::Visible{false}));
  } else if (p.eat(T::Rename)) {
    VANTREL_TRY(expect_kind(p, T::To));
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
    index.actions.push_back(AIA(AIA::Rename{std::move(name)}));
  } else if (p.check(T::Set) && p.check_next(T::LParen)) {
    // SET (storage parameters) has no action of its own: kept as written.
    return statement_as_raw(p, first);
  } else if (p.eat(T::Set)) {
    match_plain_word(p, Word::Tablespace);
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
    index.actions.push_back(AIA(AIA::SetTablespace{std::move(name)}));
  }
  return Expression::make(K::AlterIndex, std::move(index));
}

// [-] number as a signed 64-bit integer.
ParseResult<std::int64_t> read_signed_integer(Parser& p) {
  const bool negative = p.eat(T::Dash);
  VANTREL_TRY(expect_kind(p, T::Number));
  // The number's text, read where the token list keeps it (no copy).
  const std::string_view written = token_text(p, previous_token(p));
  std::string_view text = written;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  bool valid = !text.empty() && text.front() != '-';
  if (valid) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    valid = ec == std::errc() && end == text.data() + text.size();
  }
  if (!valid) return vantrel::make_err(make_parse_error(p, "Invalid integer: " + std::string(written)));
  return negative ? -value : value;
}

ParseResult<ast::SequenceBound> read_bound(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(std::int64_t v, read_signed_integer(p));
  return ast::SequenceBound(ast::SequenceBound::Value{v});
}

ParseResult<Expression> parse_alter_sequence(Parser& p, std::size_t first) {
  ++p.cursor;
  ast::AlterSequence s;
  s.if_exists = eat_if_exists(p);
  VANTREL_ASSIGN_OR_RETURN(s.name, parse_qualified_name(p));
  while (!p.at_statement_end()) {
    const T k = kind_at(p);
    if (k == T::Increment || check_plain_word(p, Word::Increment)) {
      ++p.cursor;
      p.eat(T::By);
      VANTREL_ASSIGN_OR_RETURN(s.increment, read_signed_integer(p));
    } else if (k == T::Minvalue) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(s.minvalue, read_bound(p));
    } else if (k == T::Maxvalue) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(s.maxvalue, read_bound(p));
    } else if (k == T::No && p.check_next(T::Minvalue)) {
      p.cursor += 2;
      s.minvalue = ast::SequenceBound(ast::SequenceBound::Tag::None);
    } else if (k == T::No && p.check_next(T::Maxvalue)) {
      p.cursor += 2;
      s.maxvalue = ast::SequenceBound(ast::SequenceBound::Tag::None);
    } else if (k == T::No && p.check_next(T::Cycle)) {
      // NO CYCLE, as the sequence writer spells it, means NOCYCLE.
      p.cursor += 2;
      s.cycle = false;
    } else if (k == T::Cache) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(s.cache, read_signed_integer(p));
    } else if (k == T::Start) {
      ++p.cursor;
      p.eat(T::With);
      VANTREL_ASSIGN_OR_RETURN(s.start, read_signed_integer(p));
    } else if (k == T::Cycle) {
      ++p.cursor;
      s.cycle = true;
    } else if (k == T::NoCycle) {
      ++p.cursor;
      s.cycle = false;
    } else if (k == T::Owned) {
      ++p.cursor;
      VANTREL_TRY(expect_kind(p, T::By));
      if (match_plain_word(p, Word::None)) {
        // OWNED BY NONE has no place in the record (an absent owner reads
        // as no clause): the statement is kept as written.
        s.owned_by.reset();
        keep_statement_as_text(p);
      } else {
        VANTREL_ASSIGN_OR_RETURN(ast::TableRef owner, parse_qualified_name(p));
        s.owned_by = std::move(owner);
      }
    } else if (k == T::Restart) {
      ++p.cursor;
      if (p.eat(T::With) || p.check(T::Dash) || p.check(T::Number)) {
        VANTREL_ASSIGN_OR_RETURN(s.restart, read_signed_integer(p));
      } else {
        // RESTART without a value has no place in the record either.
        keep_statement_as_text(p);
      }
    } else if (k == T::Rename || k == T::Set || check_plain_word(p, Word::Unset)) {
      // RENAME TO, SET and UNSET (Snowflake, PostgreSQL) change what the
      // record has no field for: kept as written.
      return statement_as_raw(p, first);
    } else {
      break;
    }
  }
  return Expression::make(K::AlterSequence, std::move(s));
}

// ALGORITHM = name, DEFINER = user[@host] and SQL SECURITY name before VIEW.
struct ViewPrefixes {
  std::optional<std::string> algorithm;
  std::optional<std::string> definer;
  std::optional<std::string> sql_security;
};

// A definer part: a string in its quotes (inner quotes doubled), else the
// token as written.
ParseResult<std::string> read_definer_part(Parser& p) {
  if (p.check(T::String)) {
    VANTREL_ASSIGN_OR_RETURN(std::string text, advance_token_text(p));
    return quoted(text, '\'');
  }
  return advance_token_text(p);
}

ParseResult<std::string> read_definer(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Eq));
  std::string definer;
  if (p.check(T::String)) {
    VANTREL_ASSIGN_OR_RETURN(definer, read_definer_part(p));
  } else {
    VANTREL_ASSIGN_OR_RETURN(definer, expect_identifier(p));
  }
  if (!p.at_end() && current_token_text(p) == "@") {
    ++p.cursor;
    definer += "@";
    if (!p.at_end()) {
      VANTREL_ASSIGN_OR_RETURN(std::string host, read_definer_part(p));
      definer += host;
    }
  }
  return definer;
}

// The prefixes up to VIEW; false when no VIEW follows them (the statement is
// then kept as text).
ParseResult<bool> read_view_prefixes(Parser& p, ViewPrefixes& prefixes) {
  while (!p.check(T::View)) {
    if (match_plain_word(p, Word::Algorithm)) {
      VANTREL_TRY(expect_kind(p, T::Eq));
      VANTREL_ASSIGN_OR_RETURN(prefixes.algorithm, expect_identifier(p));
    } else if (match_plain_word(p, Word::Definer)) {
      VANTREL_ASSIGN_OR_RETURN(prefixes.definer, read_definer(p));
    } else if (match_word(p, Word::Sql) && match_plain_word(p, Word::Security)) {
      p.eat(T::Eq);
      VANTREL_ASSIGN_OR_RETURN(prefixes.sql_security, expect_identifier(p));
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

ParseResult<Expression> parse_alter_statement(Parser& p) {
  const std::size_t first = p.cursor;
  VANTREL_TRY(expect_kind(p, T::Alter));
  std::optional<std::string> modifier;
  if (match_plain_word(p, Word::Iceberg)) modifier = "ICEBERG";
  switch (kind_at(p)) {
    case T::Table:
      if (p.current()) return parse_alter_table(p, std::move(modifier));
      break;
    case T::Index:
      if (p.current()) return parse_alter_index(p, first);
      break;
    case T::Sequence:
      if (p.current()) return parse_alter_sequence(p, first);
      break;
    default:
      break;
  }
  if (!modifier && (p.check(T::Session) || check_plain_word(p, Word::Session))) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> session, parse_alter_session_body(p));
    if (session) return std::move(*session);
    // Other ALTER SESSION forms (Oracle's ENABLE PARALLEL DML ...) have no node.
    return statement_as_raw(p, first);
  }
  const std::size_t after_alter = p.cursor;
  ViewPrefixes prefixes;
  VANTREL_ASSIGN_OR_RETURN(bool view, read_view_prefixes(p, prefixes));
  if (view)
    return parse_alter_view(p, std::move(prefixes.algorithm), std::move(prefixes.definer),
                            std::move(prefixes.sql_security));
  p.cursor = after_alter;
  // Every other ALTER form is kept as the statement's text.
  return statement_as_raw(p, first);
}

}  // namespace varilex
