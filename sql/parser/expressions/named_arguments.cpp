// Named call arguments (name => value) and the lambda arguments of TRANSFORM.
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

using namespace expr_detail;

// key ":" value or key "=>" value. A key that is neither a name nor a
// string has no place in the entry's name, so the attempt declines and the
// element is read as a plain expression instead.
std::optional<Expression> try_parse_named_argument(Parser& p) {
  // Every way of declining puts the cursor back here, so the caller can read the same tokens again
  // as a plain expression.
  const std::size_t start = p.cursor;
  auto key = guarded_primary(p);
  if (!key.ok()) {
    p.cursor = start;
    return std::nullopt;
  }
  ast::Identifier name;
  // The pointers below look into k, so it must stay alive and unmoved until the name has been
  // copied out.
  const Expression k = std::move(key).value();
  const auto* id = k.is(K::Identifier) ? k.get_if<ast::Identifier>() : nullptr;
  const auto* col = k.is(K::Column) ? k.get_if<ast::Column>() : nullptr;
  const auto* lit = k.is(K::Literal) ? k.get_if<ast::Literal>() : nullptr;
  const auto* text = lit != nullptr ? lit->get_if<ast::Literal::String>() : nullptr;
  if (id != nullptr) {
    // A qualified column such as t.a cannot be a key, so it declines even with a separator after
    // it.
    name = *id;
  } else if (col != nullptr && !col->table) {
    name = col->name;
  } else if (text != nullptr) {
    name = bare_identifier(text->value);
  } else {
    p.cursor = start;
    return std::nullopt;
  }
  if (!p.eat(T::Colon) && !p.eat(T::FArrow)) {
    p.cursor = start;
    return std::nullopt;
  }
  auto value = grown_expression(p);
  if (!value.ok()) {
    p.cursor = start;
    return std::nullopt;
  }
  ast::NamedArgument n;
  n.name = std::move(name);
  n.value = std::move(value).value();
  // Both spellings give the same node: a: 1 and a => 1 each record DArrow.
  n.separator = ast::NamedArgumentSeparator::DArrow;
  return Expression::make(K::NamedArgument, std::move(n));
}

// Tries each argument as a one-parameter lambda, x -> body or x INT -> body, and rereads it from
// its first token as an ordinary expression when no arrow turns up.
ParseResult<std::vector<Expression>> parse_transform_arguments(Parser& p) {
  std::vector<Expression> args;
  while (true) {
    const std::size_t start = p.cursor;
    std::optional<Expression> arg;
    // Taken before advance_token moves the cursor, as the quoting of the parameter name depends on
    // it.
    const T t = kind_at(p);
    if (p.current() && !p.at_end() && (is_name_token(t) || token_can_be_alias(p))) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
      ast::LambdaExpr lambda;
      lambda.parameters.push_back(identifier_from_token(tok, t == T::QuotedIdentifier));
      std::size_t body_start = 0;
      if (p.eat(T::Arrow)) {
        body_start = p.cursor;
        VANTREL_ASSIGN_OR_RETURN(lambda.body, grown_expression(p));
        arg = Expression::make(K::Lambda, std::move(lambda));
      } else if (const bool type_word = is_type_word_token(p);
                 !p.at_end() && !p.check(T::ColonEq) && !p.check(T::FArrow) &&
                 (type_word || lambda_type_may_start(p))) {
        auto type = parse_data_type(p);
        // After a type word a failed type is a real error. After any other name it only means this
        // is no typed lambda, unless the depth limit was hit, which must not be hidden by a retry.
        if (!type.ok() && (type_word || depth_failure_error(*p.guard))) return std::move(type).take_error();
        if (type.ok() && p.eat(T::Arrow)) {
          body_start = p.cursor;
          VANTREL_ASSIGN_OR_RETURN(lambda.body, grown_expression(p));
          lambda.parameter_types.push_back(std::move(type).value());
          arg = Expression::make(K::Lambda, std::move(lambda));
        }
      }
      if (arg) {
        // The range stops at the body's first token, so comments inside the body are not collected
        // here.
        keep_lambda_head_comments(p, start, body_start, *arg);
      } else {
        // For x + 1 the name x was already consumed, so it is given back.
        p.cursor = start;
      }
    }
    if (!arg) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, grown_expression(p));
      arg = std::move(e);
    }
    args.push_back(std::move(*arg));
    // The token that ends the list is left for the caller.
    if (!p.eat(T::Comma)) return args;
  }
}

}  // namespace varilex
