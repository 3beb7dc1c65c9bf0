// Hive- and Spark-style table properties of CREATE TABLE: ROW FORMAT,
// STORED AS / BY, USING, LOCATION, TBLPROPERTIES, DISTRIBUTED, CLUSTERED BY
// and PARTITIONED BY, in any order and repeated, one node per clause.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_storage_properties.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// A format name (name token, or a keyword that may be an alias) or a string;
// nothing (nothing consumed) for any other token.
std::optional<Expression> read_format_name(Parser& p) {
  const Token* t = p.current();
  if (!t) return std::nullopt;
  if (t->token_type == T::String) {
    ++p.cursor;
    return string_literal(token_text_string(p, *t));
  }
  if (!is_name_token(t->token_type) && !token_can_be_alias(p)) return std::nullopt;
  ++p.cursor;
  return identifier_node(token_identifier(p, *t));
}

Expression string_or_null(Parser& p) {
  if (auto s = take_string_literal(p)) return std::move(*s);
  return null_node();
}

Expression file_format(Expression format, bool hive) {
  ast::FileFormatProperty f;
  f.this_ = std::move(format);
  if (hive) f.hive_format = boolean_node(true);
  return Expression::make(K::FileFormatProperty, std::move(f));
}

// After STORED AS: INPUTFORMAT 'a' [OUTPUTFORMAT 'b'] or a format name.
std::optional<Expression> read_stored_as(Parser& p) {
  if (!p.eat(T::InputFormat)) return read_format_name(p);
  ast::InputOutputFormat io;
  io.input_format = take_string_literal(p);
  if (io.input_format && match_plain_word(p, Word::Outputformat)) io.output_format = take_string_literal(p);
  return Expression::make(K::InputOutputFormat, std::move(io));
}

// ( key [= value], ... ) of TBLPROPERTIES.
ParseResult<Expression> read_property_list(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(auto entries, parse_property_entries(p));
  return Expression::make(K::Properties, ast::Properties{std::move(entries)});
}

// ( expression, ... ) after OPTIONS: the list marked as data-source options,
// which are not table properties.
ParseResult<Expression> read_data_source_options(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(auto list, parse_parenthesized_expression_list(p));
  return Expression::make(K::Properties, ast::Properties{std::move(list), true});
}

// BY ( arguments ) of CLUSTERED and SORTED.
ParseResult<std::vector<Expression>> read_by_arguments(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::By));
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(auto args, parse_function_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return args;
}

// BY (...) [SORTED BY (...)] [INTO n BUCKETS] after CLUSTERED.
ParseResult<Expression> read_clustered_by(Parser& p) {
  ast::ClusteredByProperty clustered;
  VANTREL_ASSIGN_OR_RETURN(clustered.expressions, read_by_arguments(p));
  if (match_plain_word(p, Word::Sorted)) {
    VANTREL_ASSIGN_OR_RETURN(auto sorted, read_by_arguments(p));
    clustered.sorted_by = Expression::make(K::Tuple, ast::Tuple{std::move(sorted)});
  }
  if (p.eat(T::Into)) {
    VANTREL_ASSIGN_OR_RETURN(Expression buckets, parse_expression_guarded(p));
    if (!match_plain_word(p, Word::Buckets))
      return vantrel::make_err(make_parse_error(p, "Expected BUCKETS after INTO <n>"));
    clustered.buckets = std::move(buckets);
  }
  return Expression::make(K::ClusteredByProperty, std::move(clustered));
}

// The token kinds a partition column's name or its type may arrive as.
bool name_or_type_token(T t) {
  switch (t) {
    case T::Identifier: case T::Var: case T::Boolean: case T::TinyInt: case T::SmallInt: case T::Int:
    case T::BigInt: case T::Float: case T::Double: case T::Timestamp: case T::Date:
      return true;
    default:
      return false;
  }
}

bool partition_type_word(const Token& t) {
  for (Word w : {Word::Int, Word::Map, Word::Char, Word::Date, Word::Float, Word::Array, Word::Bigint, Word::Double,
                 Word::String, Word::Binary, Word::Struct, Word::Integer, Word::Tinyint, Word::Decimal, Word::Numeric,
                 Word::Varchar, Word::Boolean, Word::Smallint, Word::Datetime, Word::Timestamp})
    if (token_word(t) == w) return true;
  return false;
}

// One PARTITIONED BY item: bucket(...) / truncate(...), a typed column, or
// an expression.
ParseResult<Expression> read_partition_item(Parser& p) {
  const Token* t = p.current();
  if (t && is_word_type(t->token_type) &&
      (token_word(*t) == Word::Bucket || token_word(*t) == Word::Truncate)) {
    std::string name = token_text_string(p, *t);
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(auto args, parse_function_arguments(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return function_node(std::move(name), std::move(args));
  }
  const Token* type = p.peek(1);
  if (t && name_or_type_token(t->token_type) && type && name_or_type_token(type->token_type) &&
      partition_type_word(*type)) {
    ast::ColumnDef column;
    column.name = bare_identifier(token_text_string(p, *t));
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(column.data_type, parse_data_type(p));
    return Expression::make(K::ColumnDef, std::move(column));
  }
  return parse_expression_guarded(p);
}

// BY ( item, ... ) after PARTITIONED.
ParseResult<Expression> read_partitioned_by(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::By));
  VANTREL_TRY(expect_kind(p, T::LParen));
  ast::Tuple items;
  while (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(Expression item, read_partition_item(p));
    items.expressions.push_back(std::move(item));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::PartitionedByProperty,
                          ast::PartitionedByProperty{Expression::make(K::Tuple, std::move(items))});
}

// One clause at the cursor appended to `out`: true. False ends the list: no
// clause here (a STORED or DISTRIBUTED that gave no node stays consumed), or
// STORED AS / USING without a format.
ParseResult<bool> read_property_clause(Parser& p, std::vector<Expression>& out) {
  auto add = [&](ParseResult<Expression> r) -> ParseResult<bool> {
    if (!r.ok()) return std::move(r).take_error();
    out.push_back(std::move(r).value());
    return true;
  };
  if (p.check(T::Row) && p.check_next(T::Format)) {
    p.cursor += 2;
    return add(parse_row_format(p));
  }
  if (match_plain_word(p, Word::Stored)) {
    if (p.eat(T::As)) {
      auto format = read_stored_as(p);
      if (!format) return false;
      out.push_back(file_format(std::move(*format), true));
      return true;
    }
    if (p.eat(T::By)) {
      out.push_back(Expression::make(K::StorageHandlerProperty, ast::StorageHandlerProperty{string_or_null(p)}));
      return true;
    }
    // STORED alone: the clause after it is read in the same step.
  }
  if (p.eat(T::Using)) {
    auto format = read_format_name(p);
    if (!format) return false;
    out.push_back(file_format(std::move(*format), false));
    return true;
  }
  if (match_plain_word(p, Word::Location)) {
    out.push_back(Expression::make(K::LocationProperty, ast::LocationProperty{string_or_null(p)}));
    return true;
  }
  if (match_plain_word(p, Word::Tblproperties)) return add(read_property_list(p));
  // Spark writes the data source's OPTIONS among these clauses, in any order.
  if ((p.is(DialectType::Spark) || p.is(DialectType::Databricks)) && p.check_next(T::LParen) &&
      match_plain_word(p, Word::Options))
    return add(read_data_source_options(p));
  if (match_plain_word(p, Word::Distributed)) {
    VANTREL_ASSIGN_OR_RETURN(auto distributed, parse_distributed_by(p));
    if (distributed) {
      out.push_back(std::move(*distributed));
      return true;
    }
  }
  if (match_plain_word(p, Word::Clustered)) return add(read_clustered_by(p));
  if (match_plain_word(p, Word::Partitioned)) return add(read_partitioned_by(p));
  return false;
}

}  // namespace

ParseResult<std::vector<Expression>> parse_property_entries(Parser& p) {
  std::vector<Expression> entries;
  while (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(Expression key, guarded_primary(p));
    if (p.eat(T::Eq)) {
      VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
      key = binary_node(K::Eq, std::move(key), std::move(value));
    }
    entries.push_back(std::move(key));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return entries;
}

ParseResult<std::vector<Expression>> parse_table_property_clauses(Parser& p) {
  std::vector<Expression> out;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(bool read, read_property_clause(p, out));
    if (!read) return out;
  }
}

}  // namespace varilex
