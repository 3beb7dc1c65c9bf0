// The CREATE TABLE forms that end right after the head: PARTITION OF a
// parent, CLONE and COPY of a source with its time-travel clause, and
// BigQuery's CREATE EXTERNAL TABLE.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/create_table_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_storage_properties.h"
#include "sql/ast/generated/records_table_constraints.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// The partition form keeps none of the head's ClickHouse or Teradata parts.
void drop_head_extras(ast::CreateTable& t) {
  t.uuid.reset();
  t.on_cluster.reset();
  t.teradata_post_name_options.clear();
}

// AT ( ... ) / BEFORE ( ... ) as written (cursor after the keyword).
ParseResult<Expression> read_at_clause(Parser& p, std::size_t keyword_at) {
  // skip_parenthesized passes over a "( ... )" only if one stands there, so a missing "(" is
  // turned into a parse error first.
  if (!p.check(T::LParen)) VANTREL_TRY(expect_kind(p, T::LParen));
  skip_parenthesized(p);
  // The range starts at the keyword, so the Raw text of AT (OFFSET => -60) includes AT itself.
  return Expression::make(K::Raw, ast::Raw{token_range_source_text(p, keyword_at, p.cursor)});
}

// The clause comes either as one token for the whole phrase or as separate words, where all three
// must match. Nothing is consumed, so read_version_clause starts at the same token.
bool version_clause_follows(const Parser& p) {
  if (p.check(T::VersionSnapshot) || p.check(T::TimestampSnapshot)) return true;
  return (check_word(p, Word::Version) || check_word(p, Word::Timestamp)) && p.check_next(T::As) &&
         p.peek(2) && token_word(*p.peek(2)) == Word::Of;
}

ParseResult<Expression> read_version_clause(Parser& p) {
  std::string kind;
  // A snapshot token stands for the whole phrase, so the value follows at once; in the spelled-out
  // form AS and OF still have to be read.
  if (p.eat(T::VersionSnapshot)) {
    kind = "VERSION";
  } else if (p.eat(T::TimestampSnapshot)) {
    kind = "TIMESTAMP";
  } else {
    VANTREL_ASSIGN_OR_RETURN(kind, advance_token_text(p));
    VANTREL_TRY(expect_kind(p, T::As));
    if (!match_word(p, Word::Of)) return vantrel::make_err(make_parse_error(p, "Expected OF after AS"));
  }
  VANTREL_ASSIGN_OR_RETURN(auto value, parse_bitwise(p));
  // parse_bitwise may succeed with no expression, so the empty case needs its own error. It uses
  // kind, which is moved away just below.
  if (!value) return vantrel::make_err(make_parse_error_owned(p, "Expected expression after " + kind + " AS OF"));
  ast::Version version;
  // VERSION AS OF 3 becomes a Version with VERSION as this_, AS OF as kind and 3 as expression.
  version.this_ = identifier_node(bare_identifier(std::move(kind)));
  version.kind = "AS OF";
  version.expression = std::move(*value);
  return Expression::make(K::Version, std::move(version));
}

}  // namespace

// The caller must have seen PARTITION OF at the cursor: both tokens are skipped without a check. t
// refers into parts, so all fields have to be set before parts is given to finish_create_table.
ParseResult<Expression> parse_create_table_partition_of(Parser& p, CreateTableParts&& parts) {
  ast::CreateTable& t = parts.table;
  drop_head_extras(t);
  p.cursor += 2;  // PARTITION OF
  VANTREL_ASSIGN_OR_RETURN(ast::TableRef parent, parse_qualified_name(p));
  // The "(" is taken as an element list when it opens with a name followed by DEFAULT, as in (a
  // DEFAULT 0), or with CONSTRAINT. The test looks up to two tokens past the "(" and moves
  // nothing.
  const bool elements = p.check(T::LParen) && ((is_name_token(kind_at(p, 1)) && kind_at(p, 2) == T::Default) ||
                                               kind_at(p, 1) == T::Constraint);
  if (elements) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(UntypedColumns list, parse_untyped_column_list(p));
    t.columns = std::move(list.columns);
    // The record keeps table constraints as such, not as nodes: until the
    // two meet, a list holding one is kept as the statement's text.
    if (!list.constraints.empty()) keep_statement_as_text(p);
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  // Starts as DEFAULT, and a FOR VALUES clause replaces it with the parsed bound.
  Expression bound = var_node("DEFAULT");
  if (p.eat(T::Default)) {
    // DEFAULT partition: the bound stays "DEFAULT".
  } else if (p.eat(T::For)) {
    VANTREL_TRY(expect_kind(p, T::Values));
    VANTREL_ASSIGN_OR_RETURN(bound, parse_partition_bound_spec(p));
  }
  t.partition_of = Expression::make(
      K::PartitionedOfProperty, ast::PartitionedOfProperty{Expression::make(K::Table, std::move(parent)), std::move(bound)});
  if (p.check(T::Partition) || p.check(T::PartitionBy)) {
    // A partition may be partitioned further. That clause is kept as text, so its start is noted
    // before PARTITION BY is consumed, whether it comes as one token or two.
    const std::size_t from = p.cursor;
    if (p.eat(T::Partition)) {
      VANTREL_TRY(expect_kind(p, T::By));
    } else {
      ++p.cursor;
    }
    // The strategy word and the list are both passed over for the text: PARTITION BY RANGE (d)
    // runs from PARTITION to just after the ")".
    if (p.check(T::List) || p.check(T::Range) || (p.current() && is_word_type(p.current()->token_type))) ++p.cursor;
    if (p.check(T::LParen)) skip_parenthesized(p);
    t.properties.push_back(Expression::make(K::Raw, ast::Raw{token_range_source_text(p, from, p.cursor)}));
  }
  return finish_create_table(std::move(parts));
}

// Expects the cursor on SHALLOW, DEEP, CLONE or COPY. At most one of the two depth flags is set.
ParseResult<Expression> parse_create_table_clone(Parser& p, CreateTableParts&& parts) {
  ast::CreateTable& t = parts.table;
  if (match_plain_word(p, Word::Shallow)) t.shallow_clone = true;
  else if (match_plain_word(p, Word::Deep)) t.deep_clone = true;
  // Whatever is not CLONE counts as COPY and is stepped over unchecked, so the caller must have
  // made sure that one of the two words stands here.
  t.is_copy = !match_word(p, Word::Clone);
  if (t.is_copy) ++p.cursor;  // COPY
  // ClickHouse writes CLONE AS src; the AS is optional here and leaves no mark in the record.
  if (p.is(DialectType::ClickHouse)) p.eat(T::As);
  VANTREL_ASSIGN_OR_RETURN(t.clone_source, parse_qualified_name(p));
  // Noted before AT or BEFORE is consumed, because read_at_clause keeps the text from the keyword
  // on.
  const std::size_t keyword_at = p.cursor;
  if (match_plain_word(p, Word::At) || p.eat(T::Before)) {
    VANTREL_ASSIGN_OR_RETURN(t.clone_at_clause, read_at_clause(p, keyword_at));
  } else if (version_clause_follows(p)) {
    VANTREL_ASSIGN_OR_RETURN(t.clone_at_clause, read_version_clause(p));
  }
  return finish_create_table(std::move(parts));
}

ParseResult<Expression> parse_bigquery_external_table(Parser& p, CreateTableParts&& parts) {
  ast::CreateTable& t = parts.table;
  t.uuid.reset();
  if (p.eat(T::LParen)) {
    VANTREL_TRY(parse_table_element_list(p, t.columns, t.constraints));
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  // WITH CONNECTION and WITH PARTITION COLUMNS may come in either order, one per turn. If one is
  // repeated, the later value replaces the earlier.
  while (p.check(T::With)) {
    // The position of WITH is remembered because the word after it decides whether the clause
    // belongs here; if not, the cursor goes back to WITH and the loop ends.
    const std::size_t with_at = p.cursor++;
    if (match_plain_word(p, Word::Connection)) {
      VANTREL_ASSIGN_OR_RETURN(t.with_connection, parse_qualified_name(p));
    } else if (p.eat(T::Partition)) {
      if (!match_plain_word(p, Word::Columns))
        return vantrel::make_err(make_parse_error(p, "Expected COLUMNS after WITH PARTITION"));
      if (p.eat(T::LParen)) {
        std::vector<ast::ColumnDef> columns;
        std::vector<ast::TableConstraint> dropped;
        VANTREL_TRY(parse_table_element_list(p, columns, dropped));
        t.with_partition_columns = std::move(columns);
        VANTREL_TRY(expect_kind(p, T::RParen));
      }
    } else {
      p.cursor = with_at;
      break;
    }
  }
  // OPTIONS is read after the WITH clauses and may be absent, in which case no property is added.
  VANTREL_ASSIGN_OR_RETURN(auto options, parse_options_property(p));
  if (options) t.properties.push_back(std::move(*options));
  return finish_create_table(std::move(parts));
}

}  // namespace varilex
