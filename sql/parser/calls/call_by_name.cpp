// The dispatch of a call by its name: the ClickHouse bitwise names and the
// BigQuery ROUND, SAFE_DIVIDE and TIMESTAMP forms, the alias spellings, the
// typed one-argument functions, the special-function parser, the category
// readers, and the generic call for every other name.
#include <utility>

#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/calls/function_names.h"
#include "sql/parser/queries/query_readers.h"
#include "sql/parser/core/type_builders.h"

#include "sql/ast/generated/records_conversion_functions.h"
#include "sql/ast/generated/records_date_numeric_functions.h"
#include "sql/ast/generated/records_json_path.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_statistics_functions.h"

namespace varilex {

using namespace calls_detail;

namespace {

[[gnu::noinline]] ParseResult<Expression> parse_bigquery_special(Parser& p, std::string name, std::string_view written) {
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_table_function_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  const std::size_t n = args.size();
  if (ascii_iequals(written, "ROUND") && (n == 1 || n == 2)) {
    ast::RoundFunc r;
    r.this_ = std::move(args[0]);
    if (n == 2) r.decimals = std::move(args[1]);
    return Expression::make(K::Round, std::move(r));
  }
  if (ascii_iequals(written, "SAFE_DIVIDE") && n == 2) {
    return Expression::make(K::SafeDivide, ast::SafeDivide{std::move(args[0]), std::move(args[1])});
  }
  if (ascii_iequals(written, "TIMESTAMP") && (n == 1 || n == 2)) {
    ast::TimestampFunc t;
    t.this_ = std::move(args[0]);
    if (n == 2) t.zone = std::move(args[1]);
    t.with_tz = true;
    return Expression::make(K::Timestamp, std::move(t));
  }
  return plain_function_node(name, std::move(args));
}

// The readers of the names the special-function parser declines, by the
// category of the name.
[[gnu::noinline]] ParseResult<Expression> parse_by_category(Parser& p, std::string name, std::string_view canonical,
                                                            std::uint8_t category, bool quoted) {
  std::vector<Expression> args;
  auto read_args = [&]() -> ParseStatus {
    VANTREL_ASSIGN_OR_RETURN(args, parse_plain_call_arguments(p));
    return vantrel::Unit{};
  };
  auto aggregate = [&](bool distinct, std::optional<Expression> filter) {
    return aggregate_function_node(std::string(name), std::move(args), distinct, std::move(filter));
  };
  switch (category) {
    case 0:
      VANTREL_TRY(read_args());
      break;
    case 1:
      if (!p.check(T::RParen)) VANTREL_TRY(read_args());
      break;
    case 2: {
      VANTREL_ASSIGN_OR_RETURN(args, parse_call_argument_items(p));
      break;
    }
    case 3:
      break;
    case 4:
    case 5:
    case 6: {
      if (category != 4 || !p.check(T::RParen)) VANTREL_TRY(read_args());
      VANTREL_TRY(expect_kind(p, T::RParen));
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> filter, parse_filter_clause(p));
      const bool by_name = (category == 5 && canonical.size() >= 4 && canonical.ends_with("_AGG")) ||
                           (category == 6 && canonical == "HASH_AGG");
      if (filter || by_name) return aggregate(false, std::move(filter));
      // Snowflake's GET_PATH(v, path) is how its writer spells the colon
      // path v:path: both read as the one variant extraction.
      if (canonical == "GET_PATH" && args.size() == 2 && p.is(DialectType::Snowflake)) {
        ast::JSONExtract j;
        j.this_ = std::move(args[0]);
        j.expression = std::move(args[1]);
        j.variant_extract = Expression::make(K::Boolean, ast::BooleanLiteral{true});
        return Expression::make(K::JSONExtract, std::move(j));
      }
      return plain_function_node(name, std::move(args));
    }
    case 7:
    case 8:
    case 9:
    case 10: {
      bool distinct = false;
      if (category == 7) {
        distinct = p.eat(T::Distinct);
        if (p.eat(T::Star)) {
          args.push_back(Expression::make(K::Star, ast::Star{}));
        } else if (!p.check(T::RParen)) {
          VANTREL_TRY(read_args());
        }
      } else if (category == 8) {
        if (!p.eat(T::All)) distinct = p.eat(T::Distinct);
        VANTREL_TRY(read_args());
      } else if (category == 9) {
        VANTREL_TRY(read_args());
      } else {
        VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
        args.push_back(std::move(e));
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> filter, parse_filter_clause(p));
      return aggregate(distinct, std::move(filter));
    }
    case 11:
      if (p.is(DialectType::Teradata)) return parse_generic_function_call(p, std::move(name), quoted);
      VANTREL_TRY(read_args());
      break;
    default:
      vantrel::internal_failure("function category out of range");
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return plain_function_node(name, std::move(args));
}

// TIME_TO_TIME_STR(x): a cast of x to text.
[[gnu::noinline]] ParseResult<Expression> parse_time_to_time_str(Parser& p) {
  ast::Cast c;
  VANTREL_ASSIGN_OR_RETURN(c.this_, parse_expression_guarded(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  c.to = tb::text();
  return Expression::make(K::Cast, std::move(c));
}

}  // namespace

bool calls_detail::reads_as_generic_call(const Parser& p, std::string_view written, const FunctionNameInfo& info) {
  return info.spelling.empty() && !p.is(DialectType::ClickHouse) && !p.is(DialectType::BigQuery) &&
         !ascii_iequals(written, "TIME_TO_TIME_STR");
}

ParseResult<Expression> calls_detail::parse_call_by_name(Parser& p, std::string name, std::string_view written,
                                                         const FunctionNameInfo& info, bool quoted) {
  if (p.is(DialectType::ClickHouse) &&
      (ascii_iequals(written, "BITOR") || ascii_iequals(written, "BITAND") || ascii_iequals(written, "BITXOR") ||
       ascii_iequals(written, "BITSHIFTLEFT") || ascii_iequals(written, "BITSHIFTRIGHT")))
    return parse_generic_function_call(p, std::move(name), quoted);
  if (p.is(DialectType::BigQuery) && !quoted &&
      (ascii_iequals(written, "ROUND") || ascii_iequals(written, "SAFE_DIVIDE") || ascii_iequals(written, "TIMESTAMP")))
    return parse_bigquery_special(p, std::move(name), written);
  if (ascii_iequals(info.spelling.empty() ? written : info.canonical, "TIME_TO_TIME_STR"))
    return parse_time_to_time_str(p);
  // Any other name the table does not know is read as a plain call.
  if (info.spelling.empty()) return parse_generic_call(p, name, quoted, false);
  const std::string_view canonical = info.canonical;
  const CallName n{name, info.spelling, canonical, quoted, &info};
  // The common one-argument functions skip the special-function frame.
  if (const TypedUnaryRow* row = typed_unary_row_of(info);
      row && (row->form == UnaryForm::Plain || row->form == UnaryForm::Alias))
    return parse_typed_unary(p, n, *row);
  // An aggregate of the family (parse class 0, COUNT_IF apart) is what the
  // special-function frame would hand to its family reader, which always
  // reads a node or fails: it is read from here, without the optional
  // result that frame wraps it in.
  if (info.parse_class == 0 && info.family == static_cast<std::int8_t>(FunctionFamily::Aggregate) &&
      canonical != "COUNT_IF") {
    if (!p.check(T::RParen)) return parse_aggregate_family(p, n);
    // No reader of the family keeps the comments inside empty parentheses:
    // they go after the call, as a plain call's do.
    std::vector<std::string> inside = previous_token_trailing_comments(p);
    VANTREL_ASSIGN_OR_RETURN(Expression call, parse_aggregate_family(p, n));
    if (inside.empty()) return call;
    ast::Annotated a;
    a.this_ = std::move(call);
    a.trailing_comments = std::move(inside);
    return Expression::make(K::Annotated, std::move(a));
  }
  if (info.parse_class >= 0) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> special, parse_special_function(p, n));
    if (special) return std::move(*special);
  }
  if (info.category >= 0)
    return parse_by_category(p, std::move(name), canonical, static_cast<std::uint8_t>(info.category), quoted);
  const bool aggregate = info.aggregate || (info.duckdb_aggregate && p.is(DialectType::DuckDB));
  return parse_generic_call(p, name, quoted, aggregate);
}

ParseResult<Expression> parse_function_by_name(Parser& p, std::string name, std::string upper, bool quoted) {
  return parse_call_by_name(p, std::move(name), upper, function_name_info(upper), quoted);
}

ParseResult<Expression> parse_call_body(Parser& p, std::string name, std::string upper_name) {
  return parse_function_by_name(p, std::move(name), std::move(upper_name), false);
}

}  // namespace varilex
