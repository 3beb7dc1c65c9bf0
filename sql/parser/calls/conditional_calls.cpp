// IF (IIF, IFF), TRY_CAST, PI, LOG, NVL, CHR and COALESCE.
#include "sql/parser/calls/calls_internal.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_date_numeric_functions.h"
#include "sql/ast/generated/records_generic_functions.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_string_functions.h"

namespace varilex {

using namespace calls_detail;

namespace calls_detail {

// Shared reader for a character call with an optional USING charset. The two names serve different
// results: plain_name goes on the ordinary function, node_name on the CharFunc built when a
// charset was read. A null unkept means that no comments are gathered.
ParseResult<Expression> parse_char_call(Parser& p, std::string_view plain_name, std::optional<std::string> node_name,
                                        std::vector<std::string>* unkept) {
  auto take = [&] {
    if (unkept) append_unkept_comments(p, *unkept);
  };
  // Taken before the arguments are read, since the comma comments are looked up afterwards from
  // where the list began.
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
  if (unkept) append_list_comma_comments(p, start, *unkept);
  std::optional<std::string> charset;
  if (p.eat(T::Using)) {
    take();
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier id, parse_identifier(p));
    take();
    charset = quote_name_with_blanks(id);
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  // The charset is set only by USING: CHR(65) stays a plain function, CHR(65 USING utf8) becomes a
  // CharFunc with one argument and the charset.
  if (!charset) return plain_function_node(plain_name, std::move(args));
  ast::CharFunc c;
  c.args = std::move(args);
  c.charset = std::move(charset);
  c.name = std::move(node_name);
  return Expression::make(K::CharFunc, std::move(c));
}

}  // namespace calls_detail

namespace {

// Lifts a finished parse into the three-way outcome of the dispatch: an error, a node, or an empty
// optional for a name it does not take. A result passed through here is never the empty one.
SpecialOutcome node(ParseResult<Expression> r) {
  if (!r.ok()) return vantrel::make_err(std::move(r).error());
  return std::optional<Expression>(std::move(*r));
}

// An empty IF() is kept as a plain function. Otherwise two arguments leave the false value unset,
// three fill it, and one or more than three are an error, raised once the closing parenthesis has
// been read.
ParseResult<Expression> parse_if_call(Parser& p, const CallName& n) {
  if (p.eat(T::RParen)) return plain_function_node(n.name, {});
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (args.size() != 2 && args.size() != 3)
    return vantrel::make_err(make_parse_error(p, "IF function requires 2 or 3 arguments"));
  ast::IfFunc f;
  f.condition = std::move(args[0]);
  f.true_value = std::move(args[1]);
  if (args.size() == 3) f.false_value = std::move(args[2]);
  // The dispatch matches on the canonical name, so the name used in the call has to be recorded
  // here or it would be lost from the node.
  f.original_name = std::string(n.upper);
  return Expression::make(K::IfFunc, std::move(f));
}

// Fills the same record as an ordinary cast; only the kind TryCast tells the two apart.
ParseResult<Expression> parse_try_cast_call(Parser& p) {
  ast::Cast c;
  VANTREL_ASSIGN_OR_RETURN(c.this_, parse_expression_guarded(p));
  VANTREL_TRY(expect_kind(p, T::As));
  VANTREL_ASSIGN_OR_RETURN(c.to, parse_data_type(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return Expression::make(K::TryCast, std::move(c));
}

// The dialects that write LOG(value, base); parse_log_call reads two arguments as base, value in
// the others.
bool log_value_first(DialectType d) {
  return d == DialectType::BigQuery || d == DialectType::TSQL || d == DialectType::Tableau || d == DialectType::Fabric;
}

bool log_one_argument_is_natural(DialectType d) {
  switch (d) {
    case DialectType::MySQL: case DialectType::BigQuery: case DialectType::Hive: case DialectType::Spark:
    case DialectType::TSQL: case DialectType::ClickHouse: case DialectType::Databricks: case DialectType::Drill:
    case DialectType::Dremio:
      return true;
    default:
      return false;
  }
}

// Normalises the argument order, so that LOG(8, 2) in T-SQL and LOG(2, 8) in PostgreSQL both hold
// 8 as the value and 2 as the base. With one argument the dialect decides: MySQL's LOG(x) becomes
// Ln, PostgreSQL's a Log without a base.
ParseResult<Expression> parse_log_call(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression first, parse_expression_guarded(p));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression second, parse_expression_guarded(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    ast::LogFunc l;
    if (log_value_first(p.dialect())) {
      l.this_ = std::move(first);
      l.base = std::move(second);
    } else {
      l.this_ = std::move(second);
      l.base = std::move(first);
    }
    return Expression::make(K::Log, std::move(l));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (log_one_argument_is_natural(p.dialect())) {
    ast::UnaryFunc u;
    u.this_ = std::move(first);
    return Expression::make(K::Ln, std::move(u));
  }
  ast::LogFunc l;
  l.this_ = std::move(first);
  return Expression::make(K::Log, std::move(l));
}

// The Nvl node has room for exactly two operands. A single argument stays a plain function under
// its own name, and NVL(a, b, c) turns into COALESCE(a, b, c).
ParseResult<Expression> parse_nvl_call(Parser& p, const CallName& n) {
  VANTREL_ASSIGN_OR_RETURN(std::vector<Expression> args, parse_function_arguments(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (args.size() == 2) {
    ast::BinaryFunc b;
    b.this_ = std::move(args[0]);
    b.expression = std::move(args[1]);
    b.original_name = "NVL";
    return Expression::make(K::Nvl, std::move(b));
  }
  if (args.size() == 1) return plain_function_node(n.name, std::move(args));
  return plain_function_node("COALESCE", std::move(args));
}

ParseResult<Expression> parse_chr_call(Parser& p, const CallName& n) {
  return parse_char_call(p, n.name, "CHR");
}

// The argument reader is skipped on an immediate closing parenthesis, so COALESCE() gives a node
// with no expressions.
ParseResult<Expression> parse_coalesce_call(Parser& p, const CallName& n) {
  ast::VarArgFunc v;
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(v.expressions, parse_function_arguments(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  // Only ClickHouse calls carry their name along; in the other dialects the field stays unset.
  if (p.is(DialectType::ClickHouse)) v.original_name = std::string(n.name);
  return Expression::make(K::Coalesce, std::move(v));
}

}  // namespace

// Entered with the cursor just after the opening parenthesis. An empty optional means that the
// call is declined; no token has been consumed by then, so the caller can still read it another
// way.
SpecialOutcome parse_conditional_call(Parser& p, const CallName& n) {
  const std::string_view c = n.canonical;
  // T-SQL has no IF function: a quoted [IF] or "IF" names a function of
  // the database, called as written.
  if (c == "IF") {
    if (n.quoted && tsql_family(p)) return std::optional<Expression>{};
    return node(parse_if_call(p, n));
  }
  if (c == "TRY_CAST") return node(parse_try_cast_call(p));
  if (c == "PI") {
    // Nothing may stand between the parentheses: PI(1) is an error.
    VANTREL_TRY(expect_kind(p, T::RParen));
    return std::optional<Expression>(Expression::empty(K::Pi));
  }
  if (c == "LOG") return node(parse_log_call(p));
  if (c == "NVL") return node(parse_nvl_call(p, n));
  if (c == "CHR") return node(parse_chr_call(p, n));
  if (c == "COALESCE") return node(parse_coalesce_call(p, n));
  return std::optional<Expression>{};
}

}  // namespace varilex
