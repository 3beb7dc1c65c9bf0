// ClickHouse ON CLUSTER name, shared by the DDL statements and DELETE.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_properties.h"

namespace varilex {

ParseResult<std::optional<ast::OnCluster>> parse_on_cluster(Parser& p) {
  using T = TokenType;
  if (!p.is(DialectType::ClickHouse) || !p.check(T::On) || !p.check_next(T::Cluster)) return std::optional<ast::OnCluster>{};
  p.cursor += 2;
  const Token* t = p.current();
  if (t && t->token_type == T::String) {
    ++p.cursor;
    return std::optional<ast::OnCluster>{ast::OnCluster{string_literal_of(token_text(p, *t))}};
  }
  // A cluster may be named by a keyword: ON CLUSTER cluster.
  if (t && (is_name_token(t->token_type) || token_can_be_alias(p) || token_can_be_identifier(p) ||
            t->token_type == T::Cluster || is_word_type(t->token_type))) {
    ++p.cursor;
    ast::Identifier name = token_identifier(p, *t);
    name.trailing_comments = token_trailing_comments(p, *t).vec();
    return std::optional<ast::OnCluster>{ast::OnCluster{identifier_node(std::move(name))}};
  }
  return vantrel::make_err(make_parse_error(p, "Expected cluster name after ON CLUSTER"));
}

}  // namespace varilex
