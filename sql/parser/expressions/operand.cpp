// The operand below the prefix operators: the absolute-value and PRIOR forms,
// typed literals (a type word and a literal), and otherwise a primary; then
// the suffixes that follow every operand (outer-join mark, model attributes,
// colon path, "::" and the Teradata FORMAT phrase).
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_conversion_functions.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_generic_functions.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_statistics_functions.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

using namespace expr_detail;

namespace {

constexpr std::string_view kTypedLiteralWords[] = {
    "BOX",  "XML",  "BIT",    "LINE",   "LSEG",    "PATH",    "INET",     "CIDR",
    "UUID", "JSON", "POINT",  "JSONB",  "CIRCLE",  "VARBIT",  "POLYGON",  "MACADDR",
    "TSRANGE", "MACADDR8", "NUMRANGE", "INT4RANGE", "INT8RANGE", "TSTZRANGE", "DATERANGE",
};

bool is_typed_literal_word(std::string_view upper) {
  for (auto w : kTypedLiteralWords)
    if (w == upper) return true;
  return false;
}

// The data type of a generic-dialect literal type word, if it has one.
std::optional<ast::DataType> generic_literal_type(std::string_view w) {
  if (w == "INT") return tb::int_(std::nullopt, false);
  if (w == "INTEGER") return tb::int_(std::nullopt, true);
  if (w == "TINYINT") return tb::tiny_int(std::nullopt);
  if (w == "SMALLINT") return tb::small_int(std::nullopt);
  if (w == "BIGINT") return tb::big_int(std::nullopt);
  if (w == "DECIMAL" || w == "NUMERIC") return tb::decimal(std::nullopt, std::nullopt);
  if (w == "FLOAT") return tb::float_(std::nullopt, std::nullopt, false);
  if (w == "REAL") return tb::float_(std::nullopt, std::nullopt, true);
  if (w == "DOUBLE") return tb::double_(std::nullopt, std::nullopt);
  if (w == "CHAR") return tb::char_(std::nullopt);
  if (w == "VARCHAR") return tb::varchar(std::nullopt, false);
  if (w == "TEXT" || w == "STRING") return tb::text();
  if (w == "BOOL" || w == "BOOLEAN") return tb::boolean();
  if (w == "BINARY") return tb::binary(std::nullopt);
  if (w == "VARBINARY") return tb::varbinary(std::nullopt);
  return std::nullopt;
}

}  // namespace

namespace expr_detail {

bool lambda_type_may_start(const Parser& p) {
  return !p.at_end() && p.is(DialectType::Snowflake) && is_name_token(p.tokens[p.cursor].token_type);
}

// The type words a generic-dialect literal may start with, in any letter
// case (a token's text needs no upper-cased copy).
bool is_type_name_word(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      "INT",     "INTEGER", "TINYINT",  "SMALLINT", "BIGINT",    "FLOAT",  "DOUBLE", "REAL",     "DECIMAL",
      "NUMERIC", "NUMBER",  "CHAR",     "NCHAR",    "VARCHAR",   "VARCHAR2", "NVARCHAR", "TEXT", "STRING",
      "BOOL",    "BOOLEAN", "BINARY",   "VARBINARY", "BLOB",     "DATE",   "TIME",   "DATETIME", "TIMESTAMP",
      "INTERVAL", "JSON",   "ARRAY",    "STRUCT",   "MAP",       "OBJECT", "VARIANT"};
  for (auto w : kWords)
    if (ascii_iequals(w, word)) return true;
  return false;
}

}  // namespace expr_detail

namespace {

Expression abs_node(Expression inner) {
  return Expression::make(K::Abs, ast::UnaryFunc{std::move(inner), std::nullopt, std::nullopt});
}

ParseResult<Expression> guarded_bitwise_operand(Parser& p) {
  return guarded_step(p, [&] { return parse_bitwise_operand(p); });
}

// A type word followed by a string: INET '10.0.0.1', JSON '{}' and, in
// DuckDB, the unsigned integer names. Nothing (cursor unchanged) otherwise.
ParseResult<std::optional<Expression>> parse_typed_literal(Parser& p) {
  using Out = std::optional<Expression>;
  // Look at the next token first: most names are not followed by a string.
  if (!next_is(p, 1, T::String)) return Out{};
  const std::string upper = ascii_upper(text_at(p));
  const bool qualifies =
      is_typed_literal_word(upper) || (p.is(DialectType::DuckDB) && tb::unsigned_int_type(upper).has_value());
  if (!qualifies) return Out{};
  const std::size_t at_word = p.cursor;
  ++p.cursor;
  auto type = parse_named_complex_type(p, upper);
  if (!type.ok() || !p.check(T::String)) {
    p.cursor = at_word;
    return Out{};
  }
  Expression literal = string_literal_of(text_at(p));
  ++p.cursor;
  if (tb::is_json_or_jsonb(*type) || upper == "JSON" || upper == "JSONB")
    return Out{Expression::make(K::ParseJson, ast::UnaryFunc{std::move(literal), std::nullopt, std::nullopt})};
  return Out{cast_node(K::Cast, std::move(literal), std::move(type).value(), false)};
}

// Generic dialect: INT 5, REAL '1.5', STRING 'a' as casts of the literal.
std::optional<Expression> parse_generic_typed_literal(Parser& p) {
  if (!p.is(DialectType::Generic) && p.dialect() != kNoDialect) return std::nullopt;
  if (p.at_end()) return std::nullopt;
  const T next = kind_at(p, 1);
  if (next != T::Number && next != T::String) return std::nullopt;
  const std::string upper = ascii_upper(text_at(p));
  if (!is_type_name_word(upper)) return std::nullopt;
  std::optional<ast::DataType> type = tb::unsigned_int_type(upper);
  if (!type && lookup_type_keyword(p.dialect(), upper)) type = tb::int128();
  if (!type) type = generic_literal_type(upper);
  if (!type) return std::nullopt;
  std::string text(text_at(p, 1));
  Expression literal = next == T::Number ? number_literal(std::move(text)) : string_literal(std::move(text));
  p.cursor += 2;
  return cast_node(K::Cast, std::move(literal), std::move(*type), false);
}

bool continues_duckdb_absolute(T t) {
  switch (t) {
    case T::Dash: case T::Plus: case T::Star: case T::Slash: case T::Amp: case T::Pipe: case T::Caret:
    case T::LtLt: case T::GtGt: case T::Percent:
      return true;
    default:
      return false;
  }
}

// The operands that do not start with a plain primary: "@" and "@@"
// absolute values, Oracle's PRIOR and typed literals; nothing otherwise.
// In a frame of its own, off the path of every nested operand.
[[gnu::noinline]] ParseResult<std::optional<Expression>> parse_special_operand(Parser& p, T t) {
  using Out = std::optional<Expression>;
  const bool postgres = p.is(DialectType::PostgreSQL), duckdb = p.is(DialectType::DuckDB);
  // "@" ranks with the symbolic operators there: @ a + b is @(a + b),
  // @ j -> 'k' is (@ j) -> 'k'.
  if (t == T::DAt && (postgres || duckdb)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression e, guarded_step(p, [&] { return parse_symbolic_prefix_operand(p); }));
    return Out{abs_node(std::move(e))};
  }
  if (t == T::Var && (postgres || duckdb)) {
    std::string_view text = text_at(p);
    if (!text.empty() && text[0] == '@') {
      ++p.cursor;
      Expression column = column_node(bare_identifier(std::string(text.substr(1))));
      if (duckdb && continues_duckdb_absolute(kind_at(p))) {
        VANTREL_ASSIGN_OR_RETURN(column,
                                 guarded_step(p, [&] { return parse_absolute_value_rest(p, std::move(column)); }));
      }
      return Out{abs_node(std::move(column))};
    }
  }
  if (t == T::DAt && (next_is(p, 1, T::LParen) || next_is(p, 1, T::Dash))) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression e, guarded_bitwise_operand(p));
    return Out{abs_node(std::move(e))};
  }
  if (p.is(DialectType::Oracle) && t == T::Prior) {
    const T next = kind_at(p, 1);
    if (p.peek(1) && next != T::RParen && next != T::Comma && next != T::Semicolon && next != T::As) {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(Expression e, guarded_bitwise_operand(p));
      return Out{Expression::make(K::Prior, ast::Prior{std::move(e)})};
    }
  }
  if (t == T::Identifier || t == T::Var) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> typed, parse_typed_literal(p));
    if (typed) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_operand_suffixes(p, std::move(*typed)));
      return Out{std::move(e)};
    }
  }
  if (auto typed = parse_generic_typed_literal(p)) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_operand_suffixes(p, std::move(*typed)));
    return Out{std::move(e)};
  }
  return Out{};
}

// A number or string that nothing continues, read by its reader without
// the primary's frames. In a frame of its own, off the nesting path.
[[gnu::noinline]] ParseResult<Expression> simple_literal_operand(Parser& p) { return literal_under_unit(p); }

}  // namespace

// The operand that is a primary with its suffixes, read into the caller's
// slot under the depth unit and the stack-growth rule of guarded_primary.
[[gnu::noinline]] ParseResult<Expression> expr_detail::parse_primary_operand(Parser& p) {
  // A column that nothing continues, the most common operand, is taken at
  // once, with the steps of the primary's unit and of the absent suffixes.
  if (const std::size_t width = simple_column_width(p); width != 0 && primary_unit_free(p)) {
    p.steps += 2;
    return take_simple_column(p, width);
  }
  if (simple_literal_at(p) && primary_unit_free(p)) return simple_literal_operand(p);
  return primary_under_unit<true>(p, [&p](ParseResult<Expression>& e) {
    // Without a suffix the colon path's step is only counted: its depth
    // unit, at the depth the primary's own unit was just taken at, cannot
    // pass the limit, and any failure recorded meanwhile has been returned.
    if (!operand_suffix_may_follow(p)) {
      ++p.steps;
      return;
    }
    e = read_operand_suffixes(p, std::move(e.value()));
  });
}

ParseResult<Expression> parse_operand(Parser& p) {
  const T t = kind_at(p);
  // The special forms are tried only where one may start.
  if (t != T::If && !p.at_end() && may_start_special_operand(p, t)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> special, parse_special_operand(p, t));
    if (special) return std::move(*special);
  }
  return parse_primary_operand(p);
}

// The suffixes, once one may follow. Out of line: the common early return
// of parse_operand_suffixes then needs none of this frame.
[[gnu::noinline]] ParseResult<Expression> read_operand_suffixes(Parser& p, Expression operand) {
  // The outer-join mark belongs to columns only; after anything else the
  // three tokens stay for the caller, which then reports them.
  if (operand.is(K::Column) && p.check(T::LParen) && next_is(p, 1, T::Plus) && next_is(p, 2, T::RParen)) {
    p.cursor += 3;
    operand.as<ast::Column>().join_mark = true;
  }
  while (p.check(T::Exclamation)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression attribute, guarded_primary(p));
    ast::ModelAttribute m;
    m.this_ = std::move(operand);
    m.expression = std::move(attribute);
    operand = Expression::make(K::ModelAttribute, std::move(m));
  }
  VANTREL_ASSIGN_OR_RETURN(operand, parse_colon_json_path(p, std::move(operand)));
  if (p.is(DialectType::SingleStore)) {
    while (p.current() && is_double_colon_token(p.current()->token_type)) {
      VANTREL_ASSIGN_OR_RETURN(operand, parse_singlestore_json_extraction(p, std::move(operand)));
    }
  } else {
    while (p.eat(T::DColon)) {
      VANTREL_ASSIGN_OR_RETURN(ast::DataType to, parse_cast_target_type(p));
      operand = cast_node(K::Cast, std::move(operand), std::move(to), true);
    }
  }
  if (p.is(DialectType::Teradata) && p.check(T::LParen) && next_is(p, 1, T::Format)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(std::string format, expect_string(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::FormatPhrase f;
    f.this_ = std::move(operand);
    f.format = std::move(format);
    operand = Expression::make(K::FormatPhrase, std::move(f));
  }
  return operand;
}

ParseResult<Expression> parse_operand_suffixes(Parser& p, Expression operand) {
  // Nearly every operand is followed by no suffix at all: one look at the
  // next token, and the colon path's step counted and guarded as it would
  // be, instead of passing the operand through each reader in turn.
  if (!operand_suffix_may_follow(p)) {
    VANTREL_TRY(absent_colon_path_step(p));
    return operand;
  }
  return read_operand_suffixes(p, std::move(operand));
}

// ---- Typed and complex type words ----------------------------------------------------

ParseResult<ast::DataType> parse_named_complex_type(Parser& p, std::string_view word) {
  if (auto u = tb::unsigned_int_type(word)) return std::move(*u);
  if (lookup_type_keyword(p.dialect(), word)) return tb::int128();
  if (word == "MAP") {
    if (!p.eat(T::Lt)) return tb::custom("MAP");
    VANTREL_ASSIGN_OR_RETURN(ast::DataType key, parse_data_type(p));
    VANTREL_TRY(expect_kind(p, T::Comma));
    VANTREL_ASSIGN_OR_RETURN(ast::DataType value, parse_data_type(p));
    VANTREL_TRY(expect_gt(p));
    return tb::map(std::move(key), std::move(value));
  }
  if (word == "ROW" || word == "STRUCT") {
    const bool paren = p.check(T::LParen);
    if (!paren && !(word == "STRUCT" && p.check(T::Lt))) return tb::custom(std::string(word));
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(auto fields, parse_nested_type_arguments(p, paren));
    if (paren) {
      VANTREL_TRY(expect_kind(p, T::RParen));
    } else {
      VANTREL_TRY(expect_gt(p));
    }
    return tb::struct_(std::move(fields), paren);
  }
  if (word == "ARRAY") {
    if (!p.eat(T::Lt)) return tb::custom("ARRAY");
    VANTREL_ASSIGN_OR_RETURN(ast::DataType element, parse_data_type(p));
    VANTREL_TRY(expect_gt(p));
    return tb::array(std::move(element), std::nullopt);
  }
  return tb::custom(std::string(word));
}

}  // namespace varilex
