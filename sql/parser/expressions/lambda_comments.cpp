// The comments inside a lambda's head (its parameters, their types, the
// parentheses and the arrow), which no reader of a name keeps.
#include "sql/parser/expressions/expressions.h"

#include "sql/ast/generated/records_operators.h"

namespace varilex {

void keep_lambda_head_comments(const Parser& p, std::size_t from, std::size_t to, Expression& lambda) {
  auto* l = lambda.get_if<ast::LambdaExpr>();
  if (l == nullptr || !lambda.is(ExpressionKind::Lambda) || l->parameters.empty()) return;
  bool any = false;
  for (std::size_t i = from; i < to && i < p.tokens.size(); ++i) any = any || p.tokens[i].comment_entry != 0;
  if (!any) return;
  // Read from the tokens alone, so a name read as a column first (and its
  // comments with it) gives each comment once.
  for (auto& param : l->parameters) param.trailing_comments = std::vector<std::string>{};
  std::size_t owner = 0;
  for (std::size_t i = from; i < to && i < p.tokens.size(); ++i) {
    const Token& t = p.tokens[i];
    if (t.comment_entry == 0) continue;
    // Each comment goes with the parameter it follows; those before the
    // first parameter with the first.
    while (owner + 1 < l->parameters.size() && l->parameters[owner + 1].span.has_value() &&
           l->parameters[owner + 1].span->start() <= t.span.start())
      ++owner;
    for (const auto& c : token_trailing_comments(p, t)) l->parameters[owner].trailing_comments.push_back(c);
  }
}

}  // namespace varilex
