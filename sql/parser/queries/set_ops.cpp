// Set-operation chains (UNION, INTERSECT, EXCEPT/MINUS) and the WITH clause.
// Both are read by iteration: a chain of thousands of operators or a list of
// thousands of CTEs nests no calls.
#include <string>

#include "sql/ast/builders.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/core/names.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/query_readers.h"
#include "sql/parser/core/statements.h"

#include "sql/ast/generated/fields.h"
#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_dml.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/traversal/walk.h"

namespace varilex {

namespace queries {

namespace {

// The fields the three set-operation records share.
struct SetOpFields {
  Expression* left;
  Expression* right;
  std::optional<ast::OrderBy>* order_by;
  std::optional<Expression>* limit;
  std::optional<Expression>* offset;
  std::optional<ast::With>* with;
};

template <class R>
SetOpFields fields_of(R& r) {
  return {&r.left, &r.right, &r.order_by, &r.limit, &r.offset, &r.with};
}

SetOpFields set_op_fields(Expression& e) {
  switch (e.kind()) {
    case K::Union: return fields_of(e.as<ast::Union>());
    case K::Intersect: return fields_of(e.as<ast::Intersect>());
    default: return fields_of(e.as<ast::Except>());
  }
}

struct SetOpParts {
  bool all = false;
  bool distinct = false;
  bool by_name = false;
  bool strict = false;
  bool corresponding = false;
  std::vector<Expression> on_columns;
  std::optional<std::string> side;
  std::optional<std::string> kind;
};

template <class R>
Expression build_set_op(K k, Expression left, Expression right, SetOpParts parts, SetOperationTail tail) {
  R r;
  r.left = std::move(left);
  r.right = std::move(right);
  r.all = parts.all;
  r.distinct = parts.distinct;
  r.by_name = parts.by_name;
  r.strict = parts.strict;
  r.corresponding = parts.corresponding;
  r.on_columns = std::move(parts.on_columns);
  r.side = std::move(parts.side);
  r.kind = std::move(parts.kind);
  r.order_by = std::move(tail.order_by);
  r.limit = std::move(tail.limit);
  r.offset = std::move(tail.offset);
  return Expression::make(k, std::move(r));
}

// A VALUES operand becomes SELECT * FROM (VALUES ...) AS _values.
Expression values_operand_as_select(Expression operand) {
  Expression* slot = &ast::unwrap_annotated(operand);
  if (!slot->is(K::Values)) return operand;
  *slot = select_all_from_rows(std::move(*slot));
  return operand;
}

// INTERSECT binds tighter than UNION and EXCEPT (but for SQLite and Oracle,
// which read them alike from left to right): Intersect(X(A, B), C)
// becomes X(A, Intersect(B, C)), walking down X's right spine.
Expression rebalance_intersect(Expression node) {
  Expression result;
  Expression* out = &result;
  while (true) {
    SetOpFields f = set_op_fields(node);
    Expression& l = *f.left;
    if (l.is(K::Annotated)) {
      Expression wrapper = std::move(l);
      Expression* inner = &wrapper.as<ast::Annotated>().this_;
      *f.left = std::move(*inner);
      *out = std::move(wrapper);
      out = &out->as<ast::Annotated>().this_;
      continue;
    }
    if (l.is(K::Union) || l.is(K::Except)) {
      Expression x = std::move(l);
      SetOpFields xf = set_op_fields(x);
      *f.left = std::move(*xf.right);
      *xf.order_by = std::move(*f.order_by);
      *xf.limit = std::move(*f.limit);
      *xf.offset = std::move(*f.offset);
      f.order_by->reset();
      f.limit->reset();
      f.offset->reset();
      *xf.right = Expression::empty(K::Null);
      *out = std::move(x);
      out = set_op_fields(*out).right;
      continue;
    }
    *out = std::move(node);
    return result;
  }
}

bool side_word_at(const Parser& p, std::size_t ahead) {
  const Token* t = p.peek(ahead);
  return t && (t->token_type == T::Left || t->token_type == T::Right || t->token_type == T::Full);
}

bool set_operator_stands(const Parser& p) {
  if (p.check(T::Union)) return true;
  if (!p.check(T::Intersect) && !p.check(T::Except)) return false;
  if (!p.is(DialectType::ClickHouse) || !p.check_next(T::LParen)) return true;
  std::size_t i = p.cursor + 1;
  while (i < p.tokens.size() && p.tokens[i].token_type == T::LParen) ++i;
  if (i >= p.tokens.size()) return false;
  T k = p.tokens[i].token_type;
  return k == T::Select || k == T::Values || k == T::With || k == T::From;
}

ParseStatus parse_set_operation_modifiers(Parser& p, SetOpParts& parts) {
  auto column_list = [&](std::vector<Expression>& out) -> ParseStatus {
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(auto ids, parse_dotted_name(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    for (auto& id : ids) out.push_back(identifier_node(std::move(id)));
    return vantrel::Unit{};
  };
  if (p.check(T::By)) {
    ++p.cursor;
    if (match_plain_word(p, Word::Name)) {
      parts.by_name = true;
      if (p.eat(T::On)) VANTREL_TRY(column_list(parts.on_columns));
    }
    return vantrel::Unit{};
  }
  if (check_plain_word(p, Word::Strict) && check_word_at(p, 1, Word::Corresponding)) {
    p.cursor += 2;
    parts.strict = true;
    parts.corresponding = true;
  } else if (match_plain_word(p, Word::Corresponding)) {
    parts.corresponding = true;
  } else {
    return vantrel::Unit{};
  }
  if (p.eat(T::By)) VANTREL_TRY(column_list(parts.on_columns));
  return vantrel::Unit{};
}

ParseResult<Expression> parse_set_operation_operand(Parser& p) {
  return parse_query_operand(p, QueryOperandForm{false, parse_identifier});
}

// The CTE name of the ClickHouse expression form written without a name.
std::string cte_display_name(const Expression& e) { return render_expression_text(e); }

bool name_like(const Parser& p) {
  const Token* t = p.current();
  if (!t) return false;
  return t->token_type == T::Identifier || t->token_type == T::QuotedIdentifier || t->token_type == T::Var ||
         token_can_be_identifier(p);
}

// ClickHouse: does the standard CTE form start here?
bool clickhouse_standard_cte_ahead(const Parser& p) {
  if (!name_like(p) || !p.check_next(T::As)) return false;
  std::size_t i = p.cursor + 2;
  auto at = [&](std::size_t j, T k) { return j < p.tokens.size() && p.tokens[j].token_type == k; };
  if (at(i, T::Materialized)) ++i;
  else if (at(i, T::Not) && at(i + 1, T::Materialized)) i += 2;
  if (!at(i, T::LParen)) return false;
  return at(i + 1, T::Select) || at(i + 1, T::With);
}

// One CTE of the ClickHouse expression form; nothing (cursor restored) when
// the tokens do not read as one.
ParseResult<std::optional<ast::Cte>> parse_clickhouse_expression_cte(Parser& p) {
  using Out = std::optional<ast::Cte>;
  const std::size_t start = p.cursor;
  auto expr = parse_expression_guarded(p);
  if (!expr.ok()) {
    if (depth_failure_error(*p.guard)) return vantrel::make_err(std::move(expr).error());
    p.cursor = start;
    return Out{};
  }
  ast::Cte cte;
  if (expr->is(K::Alias)) {
    auto& a = expr->as<ast::Alias>();
    cte.alias = std::move(a.alias);
    cte.this_ = std::move(a.this_);
    return Out{std::move(cte)};
  }
  p.eat(T::As);
  if (name_like(p)) {
    VANTREL_ASSIGN_OR_RETURN(cte.alias, parse_identifier(p));
    cte.this_ = std::move(*expr);
    return Out{std::move(cte)};
  }
  if (p.check(T::Comma) || p.check(T::Select)) {
    cte.alias = bare_identifier(cte_display_name(*expr));
    cte.this_ = std::move(*expr);
    return Out{std::move(cte)};
  }
  p.cursor = start;
  return Out{};
}

ParseResult<ast::Cte> parse_standard_cte(Parser& p) {
  ast::Cte cte;
  // After WITH, RECURSIVE or the comma before the name no other reader
  // takes them: they go with the CTE's own.
  std::vector<std::string> comments;
  if (p.cursor > 0) append_untaken_comments(p, p.cursor - 1, p.cursor, comments);
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_function_name(p));
  std::vector<ast::Identifier> columns, keys;
  if (p.check(T::LParen) && !p.check_next(T::Select)) {
    // Those after the name and inside the column list, which keeps none.
    const std::size_t name_at = p.cursor - 1;
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(columns, parse_identifier_list(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    append_untaken_comments(p, name_at, p.cursor - 1, comments);
  }
  if (p.check(T::Using) && p.check_next(T::Key)) {
    p.cursor += 2;
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(keys, parse_identifier_list(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  if (p.is(DialectType::ClickHouse) && p.check(T::Arrow)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(Expression body, parse_expression_guarded(p));
    ast::LambdaExpr lambda;
    lambda.parameters.push_back(name);
    lambda.body = std::move(body);
    cte.this_ = Expression::make(K::Lambda, std::move(lambda));
    cte.alias = std::move(name);
    if (p.eat(T::As) && name_like(p)) {
      VANTREL_ASSIGN_OR_RETURN(cte.alias, parse_identifier(p));
    }
    if (!columns.empty() || !keys.empty())
      return vantrel::make_err(unsupported_syntax_error(p, "column list on a lambda CTE"));
    if (!comments.empty()) cte.comments = std::move(comments);
    return cte;
  }
  // The comments after the name (or its column list), after AS and after the
  // closing parenthesis are all written after the name.
  for (const auto& c : previous_token_trailing_comments(p)) comments.push_back(c);
  if (p.eat(T::As))
    for (const auto& c : previous_token_trailing_comments(p)) comments.push_back(c);
  if (p.eat(T::Not)) {
    VANTREL_TRY(expect_kind(p, T::Materialized));
    cte.materialized = false;
  } else if (p.eat(T::Materialized)) {
    cte.materialized = true;
  }
  const std::size_t open = p.cursor;
  VANTREL_TRY(expect_kind(p, T::LParen));
  VANTREL_ASSIGN_OR_RETURN(cte.this_, parse_statement(p));
  // Before a query in parentheses of its own no reader takes them.
  queries::keep_opening_comments(p, open, cte.this_);
  VANTREL_TRY(expect_kind(p, T::RParen));
  for (const auto& c : previous_token_trailing_comments(p)) comments.push_back(c);
  if (!comments.empty()) cte.comments = std::move(comments);
  cte.alias = std::move(name);
  cte.columns = std::move(columns);
  cte.key_expressions = std::move(keys);
  cte.alias_first = true;
  return cte;
}

ParseResult<std::optional<Expression>> parse_search_cycle_clause(Parser& p) {
  using Out = std::optional<Expression>;
  ast::RecursiveWithSearch s;
  if (match_word(p, Word::Search)) {
    if (match_word(p, Word::Breadth))
      s.kind = "BREADTH";
    else if (match_word(p, Word::Depth))
      s.kind = "DEPTH";
    else
      return vantrel::make_err(unsupported_syntax_error(p, "SEARCH without BREADTH or DEPTH"));
    match_word(p, Word::First);
    match_word(p, Word::By);
  } else if (p.eat(T::Cycle)) {
    s.kind = "CYCLE";
  } else {
    return Out{};
  }
  VANTREL_ASSIGN_OR_RETURN(std::string col, expect_identifier_token(p));
  s.this_ = identifier_node(bare_identifier(std::move(col)));
  if (!match_word(p, Word::Set)) return vantrel::make_err(make_parse_error(p, "Expected SET in CYCLE/SEARCH clause"));
  VANTREL_ASSIGN_OR_RETURN(std::string set, expect_identifier_token(p));
  s.expression = identifier_node(bare_identifier(std::move(set)));
  if (p.eat(T::Using)) {
    VANTREL_ASSIGN_OR_RETURN(std::string u, expect_identifier_token(p));
    s.using_ = identifier_node(bare_identifier(std::move(u)));
  }
  return Out{Expression::make(K::RecursiveWithSearch, std::move(s))};
}

bool fold_modifiers_into_query(ast::Subquery& s, bool keys_read_inside);

bool has_clauses_after(const ast::Subquery& s) {
  return s.order_by || s.limit || s.offset || s.fetch || s.distribute_by || s.sort_by || s.cluster_by;
}

// Whether the dialect reads the clauses after a query in parentheses as
// that query's own, so that their keys name what they would name in it.
// Elsewhere they read the query's output columns only.
bool clauses_after_belong_inside(const Parser& p) {
  return p.is(DialectType::PostgreSQL) || p.is(DialectType::Redshift) || p.is(DialectType::Materialize) ||
         p.is(DialectType::RisingWave) || p.is(DialectType::CockroachDB);
}

// Whether a clause after the parentheses of `subquery` holds a query: with
// the CTEs moved inside the parentheses, it could no longer read them.
bool clauses_after_hold_query(const Expression& subquery) {
  const Expression* inside = &subquery.as<ast::Subquery>().this_;
  for (const Expression* clause : direct_children(subquery)) {
    if (clause == inside) continue;
    DfsIter walk(*clause);
    while (const Expression* n = walk.next())
      if (n->is(K::Select) || is_set_operation(*n)) return true;
  }
  return false;
}

// Puts the CTE list on the statement that follows it; a statement with no
// place for it is an error, so no CTE is ever lost.
ParseResult<Expression> attach_with(Parser& p, Expression body, ast::With with) {
  while (true) {
    if (body.is(K::Paren)) {
      Expression inner = std::move(body.as<ast::Paren>().this_);
      body = std::move(inner);
      continue;
    }
    if (body.is(K::Subquery)) {
      auto& s = body.as<ast::Subquery>();
      const bool bare = !s.alias && s.column_aliases.empty() && !s.lateral;
      if (bare && fold_modifiers_into_query(s, clauses_after_belong_inside(p))) {
        Expression inner = std::move(s.this_);
        body = std::move(inner);
        continue;
      }
      // Only comments after the pair: they follow the pair inside it.
      if (bare && s.this_.is(K::Subquery) && !has_clauses_after(s)) {
        auto& after = s.this_.as<ast::Subquery>().trailing_comments.edit();
        std::vector<std::string> taken = s.trailing_comments.take();
        after.insert(after.end(), taken.begin(), taken.end());
        Expression inner = std::move(s.this_);
        body = std::move(inner);
        continue;
      }
      // Clauses after ")" that the query inside already decides (a second
      // LIMIT, an ORDER BY over a limited query), or comments that only the
      // pair can hold: the CTEs go inside the parentheses, where every query
      // that reads them is, unless a query in those clauses reads them too.
      if (bare && !clauses_after_hold_query(body)) {
        if (s.this_.is(K::Select) && !s.this_.as<ast::Select>().with) {
          s.this_.as<ast::Select>().with = std::move(with);
          return body;
        }
        if (is_set_operation(s.this_) && !has_clauses_after(s)) {
          if (std::optional<ast::With>& slot = *set_op_fields(s.this_).with; !slot) {
            slot = std::move(with);
            return body;
          }
        }
      }
    }
    break;
  }
  switch (body.kind()) {
    case K::Select: body.as<ast::Select>().with = std::move(with); return body;
    case K::Union: body.as<ast::Union>().with = std::move(with); return body;
    case K::Intersect: body.as<ast::Intersect>().with = std::move(with); return body;
    case K::Except: body.as<ast::Except>().with = std::move(with); return body;
    case K::Pivot: body.as<ast::Pivot>().with = std::move(with); return body;
    case K::Insert: body.as<ast::Insert>().with = std::move(with); return body;
    case K::Update: body.as<ast::Update>().with = std::move(with); return body;
    case K::Delete: body.as<ast::Delete>().with = std::move(with); return body;
    case K::CreateTable: body.as<ast::CreateTable>().with_cte = std::move(with); return body;
    case K::Merge: body.as<ast::Merge>().with_ = Expression::make(K::With, std::move(with)); return body;
    case K::PipeOperator: {
      // The CTEs go on the query the stages start from: BigQuery writes
      // them before it, and every stage sees them.
      Expression* base = &body.as<ast::PipeOperator>().this_;
      while (base->is(K::PipeOperator)) base = &base->as<ast::PipeOperator>().this_;
      VANTREL_ASSIGN_OR_RETURN(Expression attached, attach_with(p, std::move(*base), std::move(with)));
      *base = std::move(attached);
      return body;
    }
    default: break;
  }
  std::string what = "WITH before ";
  what += kind_name(body.kind());
  return vantrel::make_err(unsupported_syntax_error(p, std::move(what)));
}

// The ORDER BY clause's own comments (before or between its words) go with
// its first key, as those after BY do: a set operation writes none of the
// clause's.
void comments_onto_first_key(ast::OrderBy& ob, std::vector<std::string> comments) {
  if (comments.empty() || ob.expressions.empty()) return;
  Expression& key = ob.expressions.front().this_;
  auto& kept = ast::wrapper_comments(key).edit();
  kept.insert(kept.begin(), comments.begin(), comments.end());
}

// A count in a set operation's slot: bare unless the clause has more to say
// (PERCENT, ROWS, comments).
Expression set_operation_limit(ast::Limit l) {
  if (l.percent || !l.comments.empty()) return Expression::make(K::Limit, std::move(l));
  return std::move(l.this_);
}

Expression set_operation_offset(ast::Offset o) {
  if (o.rows.has_value() || !o.comments.empty()) return Expression::make(K::Offset, std::move(o));
  return std::move(o.this_);
}

// Comments written after ")" go before the clauses that follow it: onto the
// ORDER BY, else after the LIMIT value. False when neither is there.
bool keep_closing_comments(ast::Subquery& s) {
  if (s.trailing_comments.vec().empty()) return true;
  std::vector<std::string> comments = s.trailing_comments.take();
  if (s.order_by) {
    auto& kept = s.order_by->comments.edit();
    kept.insert(kept.begin(), comments.begin(), comments.end());
    return true;
  }
  if (s.limit) {
    auto& kept = s.limit->comments.edit();
    kept.insert(kept.begin(), comments.begin(), comments.end());
    return true;
  }
  s.trailing_comments = std::move(comments);
  return false;
}

// Whether a sort key reads the same in a SELECT as after its parentheses: a
// position, or a bare name, which reads an output column first in both.
bool reads_outputs_alike(const ast::Ordered& item) {
  const Expression& key = ast::unwrap_annotated(item.this_);
  if (key.is(K::Identifier)) return true;
  if (key.is(K::Column)) return !key.as<ast::Column>().table.has_value();
  if (!key.is(K::Literal)) return false;
  const auto* number = key.as<ast::Literal>().get_if<ast::Literal::Number>();
  return number != nullptr && !number->value.empty() &&
         number->value.find_first_not_of("0123456789") == std::string::npos;
}

bool keys_read_alike(const std::vector<ast::Ordered>& items) {
  for (const auto& item : items)
    if (!reads_outputs_alike(item)) return false;
  return true;
}

// `keys_read_inside`: the dialect reads the clauses after ")" as the
// query's own; else a key that is an expression would read the input
// columns once folded, where after ")" it reads the output ones.
bool fold_into_select(ast::Subquery& s, ast::Select& q, bool keys_read_inside) {
  const bool outer_order = s.order_by.has_value();
  const bool outer_limit = s.limit || s.offset || s.fetch;
  const bool outer_grouping = s.distribute_by || s.sort_by || s.cluster_by;
  const bool inner_limit = q.limit || q.offset || q.fetch || q.top || q.limit_by;
  const bool inner_sorted = q.order_by || q.sort_by || q.cluster_by;
  // LIMIT over a sorted query is the same query sorted and limited; an
  // ORDER BY over a limited or deduplicated-by-key one is not.
  if (q.with || (outer_limit && inner_limit)) return false;
  if (outer_order && (inner_sorted || inner_limit || q.distinct_on || q.distribute_by)) return false;
  if (outer_grouping && (inner_sorted || inner_limit || q.distribute_by)) return false;
  if (!keys_read_inside && ((s.order_by && !keys_read_alike(s.order_by->expressions)) ||
                            (s.sort_by && !keys_read_alike(s.sort_by->expressions)) ||
                            (s.cluster_by && !keys_read_alike(s.cluster_by->expressions))))
    return false;
  if (!keep_closing_comments(s)) return false;
  if (s.order_by) q.order_by = std::move(*s.order_by);
  if (s.limit) q.limit = std::move(*s.limit);
  if (s.offset) q.offset = std::move(*s.offset);
  if (s.fetch) q.fetch = std::move(*s.fetch);
  if (s.distribute_by) q.distribute_by = std::move(*s.distribute_by);
  if (s.sort_by) q.sort_by = std::move(*s.sort_by);
  if (s.cluster_by) q.cluster_by = std::move(*s.cluster_by);
  return true;
}

bool fold_into_set_operation(ast::Subquery& s, Expression& query) {
  SetOpFields f = set_op_fields(query);
  const bool inner_limit = f.limit->has_value() || f.offset->has_value();
  if (f.with->has_value() || s.distribute_by || s.sort_by || s.cluster_by || (s.limit && s.fetch)) return false;
  if ((s.limit || s.offset || s.fetch) && inner_limit) return false;
  if (s.order_by && (f.order_by->has_value() || inner_limit)) return false;
  if (!keep_closing_comments(s)) return false;
  if (s.order_by) {
    comments_onto_first_key(*s.order_by, s.order_by->comments.take());
    *f.order_by = std::move(*s.order_by);
  }
  if (s.limit) *f.limit = set_operation_limit(std::move(*s.limit));
  if (s.fetch) *f.limit = Expression::make(K::Fetch, std::move(*s.fetch));
  if (s.offset) *f.offset = set_operation_offset(std::move(*s.offset));
  return true;
}

// A query in parentheses with clauses after it, such as the body of
// `WITH c AS (...) (SELECT a FROM c) LIMIT 1`: the clauses join the query
// inside when that reads the same, so that the CTEs can go on the whole
// query. True when the subquery holds nothing more than its query.
bool fold_modifiers_into_query(ast::Subquery& s, bool keys_read_inside) {
  // Comments after the pair and nothing else have no place in the query.
  if (!has_clauses_after(s)) return s.trailing_comments.vec().empty();
  Expression& q = s.this_;
  if (q.is(K::Select)) return fold_into_select(s, q.as<ast::Select>(), keys_read_inside);
  if (is_set_operation(q)) return fold_into_set_operation(s, q);
  return false;
}

}  // namespace

ParseResult<std::optional<ast::OrderBy>> read_query_order_by(Parser& p) {
  using Out = std::optional<ast::OrderBy>;
  if (p.check(T::OrderBy) || (p.check(T::Order) && p.check_next(T::By))) {
    const std::size_t order_at = p.cursor;
    p.cursor += p.check(T::OrderBy) ? 1 : 2;
    ast::OrderBy ob;
    std::vector<std::string> between;
    append_comments_between(p, order_at, p.cursor - 1, between);
    VANTREL_ASSIGN_OR_RETURN(ob.expressions, parse_ordered_list(p));
    comments_onto_first_key(ob, std::move(between));
    return Out{std::move(ob)};
  }
  // ORDER without BY is an error here, not a word left over.
  if (p.check(T::Order)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::By));
  }
  return Out{};
}

}  // namespace queries

using namespace queries;

namespace {
ParseResult<Expression> parse_set_operation_chain(Parser& p, Expression query);
}  // namespace

ParseResult<Expression> parse_set_operations(Parser& p, Expression query) {
  VANTREL_ASSIGN_OR_RETURN(Expression chain, parse_set_operation_chain(p, std::move(query)));
  // Pipe stages apply to the whole query before them, its set operations,
  // ORDER BY and LIMIT included.
  if (p.check(T::PipeGt) && p.is(DialectType::BigQuery)) [[unlikely]]
    return parse_pipe_operators(p, std::move(chain));
  return chain;
}

namespace {
ParseResult<Expression> parse_set_operation_chain(Parser& p, Expression query) {
  // Nearly every query stands alone: when the token after it is neither a
  // set operator nor a side or kind word that may stand before one, the loop
  // below would find nothing, and the query is handed back as it is.
  switch (const Token* t = p.current(); t ? t->token_type : T::Eof) {
    case T::Union: case T::Intersect: case T::Except: case T::Left: case T::Right: case T::Full: case T::Inner:
    case T::Outer:
      break;
    default:
      return query;
  }
  Expression left = std::move(query);
  bool built = false;
  while (true) {
    const std::size_t save = p.cursor;
    SetOpParts parts;
    if (side_word_at(p, 0)) {
      parts.side = ascii_upper(token_text(p, p.tokens[p.cursor]));
      ++p.cursor;
      if (p.check(T::Inner) || p.check(T::Outer)) {
        parts.kind = ascii_upper(token_text(p, p.tokens[p.cursor]));
        ++p.cursor;
      }
    } else if (p.check(T::Inner) || p.check(T::Outer)) {
      parts.kind = ascii_upper(token_text(p, p.tokens[p.cursor]));
      ++p.cursor;
    }
    if (!set_operator_stands(p)) {
      p.cursor = save;
      break;
    }
    const std::size_t op_index = p.cursor;
    const T op = p.tokens[op_index].token_type;
    ++p.cursor;
    if (p.eat(T::All))
      parts.all = true;
    else if (p.eat(T::Distinct))
      // BigQuery cannot leave the word out, so there it says nothing the
      // bare form does not: other targets write their bare form.
      parts.distinct = !p.is(DialectType::BigQuery);
    else if (op != T::Union && p.is(DialectType::ClickHouse))
      // ClickHouse's bare INTERSECT and EXCEPT keep duplicates (its default
      // modes): the tree says so, for every writer.
      parts.all = true;
    VANTREL_TRY(parse_set_operation_modifiers(p, parts));
    // The comments before the operator and those after its words go with
    // the left operand; the operation node has no place for them.
    std::vector<std::string> op_comments = token_comments(p, p.tokens[op_index]).vec();
    for (std::size_t i = op_index; i < p.cursor; ++i)
      for (const auto& c : token_trailing_comments(p, p.tokens[i])) op_comments.push_back(c);
    if (!op_comments.empty()) {
      ast::Annotated an;
      an.this_ = std::move(left);
      an.trailing_comments = std::move(op_comments);
      left = Expression::make(K::Annotated, std::move(an));
    }
    if (!parts.side && !parts.kind && parts.corresponding && !parts.strict) parts.kind = "INNER";
    VANTREL_ASSIGN_OR_RETURN(Expression right, parse_set_operation_operand(p));
    // After the ")" of a parenthesized operand no reader takes them: the
    // operand's node keeps them.
    if (p.cursor > 0 && p.tokens[p.cursor - 1].token_type == T::RParen && p.tokens[p.cursor - 1].comment_entry != 0)
      [[unlikely]] {
      if (vantrel::CommentList* held = ast_detail::field_trailing_comments(right.kind(), right.payload())) {
        std::vector<std::string> after;
        append_untaken_comments(p, p.cursor - 1, p.cursor, after);
        held->insert(held->end(), after.begin(), after.end());
      }
    }
    SetOperationTail tail = take_set_operation_tail(right);
    if (auto* sel = right.get_if<ast::Select>(); sel && right.is(K::Select) && sel->fetch) {
      // A FETCH read by the last SELECT ends the whole chain, like its
      // LIMIT; the operation keeps it in its limit slot.
      if (tail.limit) return vantrel::make_err(unsupported_syntax_error(p, "FETCH after LIMIT"));
      tail.limit = Expression::make(K::Fetch, std::move(*sel->fetch));
      sel->fetch.reset();
    }
    left = values_operand_as_select(std::move(left));
    right = values_operand_as_select(std::move(right));
    if (op == T::Union) {
      left = build_set_op<ast::Union>(K::Union, std::move(left), std::move(right), std::move(parts), std::move(tail));
    } else if (op == T::Except) {
      left = build_set_op<ast::Except>(K::Except, std::move(left), std::move(right), std::move(parts), std::move(tail));
    } else if (p.is(DialectType::SQLite) || p.is(DialectType::Oracle)) {
      // SQLite and Oracle group compound queries from left to right,
      // INTERSECT no tighter than the others.
      left = build_set_op<ast::Intersect>(K::Intersect, std::move(left), std::move(right), std::move(parts),
                                          std::move(tail));
    } else {
      // Rebinding INTERSECT under a UNION or EXCEPT would move that
      // operation's ORDER BY, LIMIT or OFFSET off it and lose them.
      const Expression* inner = &ast::unwrap_annotated(left);
      if (inner->is(K::Union) || inner->is(K::Except)) {
        SetOpFields lf = set_op_fields(const_cast<Expression&>(*inner));
        if (*lf.order_by || *lf.limit || *lf.offset)
          return vantrel::make_err(unsupported_syntax_error(p, "ORDER BY, LIMIT or OFFSET before INTERSECT"));
      }
      left = rebalance_intersect(build_set_op<ast::Intersect>(K::Intersect, std::move(left), std::move(right),
                                                              std::move(parts), std::move(tail)));
    }
    built = true;
  }
  if (!built) return left;
  // Clauses after the chain belong to the whole operation; an Annotated
  // wrapper from the rebalancing is looked through so that none is lost.
  Expression* target = &ast::unwrap_annotated(left);
  if (!is_set_operation(*target))
    return vantrel::make_err(make_parse_error(p, "Expected a set operation"));
  SetOpFields f = set_op_fields(*target);
  VANTREL_ASSIGN_OR_RETURN(std::optional<ast::OrderBy> order_by, read_query_order_by(p));
  if (order_by) *f.order_by = std::move(*order_by);
  RowLimits limits;
  VANTREL_TRY(read_row_limit_clauses(p, limits, RowLimitPlace::AfterQuery));
  // The operation's slots hold a bare count; a Limit or Offset node only
  // where it has more to say (PERCENT, ROWS, comments).
  if (limits.limit) {
    ast::Limit& l = *limits.limit;
    if (l.percent || !l.comments.empty())
      *f.limit = Expression::make(K::Limit, std::move(l));
    else
      *f.limit = std::move(l.this_);
  }
  if (limits.offset) {
    ast::Offset& o = *limits.offset;
    if (o.rows.has_value() || !o.comments.empty())
      *f.offset = Expression::make(K::Offset, std::move(o));
    else
      *f.offset = std::move(o.this_);
  }
  if (limits.fetch) {
    // The operation has no FETCH field: the clause goes into its limit
    // slot whole, unless a LIMIT is already there.
    if (*f.limit) return vantrel::make_err(unsupported_syntax_error(p, "FETCH after LIMIT"));
    *f.limit = Expression::make(K::Fetch, std::move(*limits.fetch));
  }
  return left;
}
}  // namespace

ParseResult<Expression> parse_with_clause(Parser& p) {
  const std::size_t with_token = p.cursor;
  VANTREL_TRY(expect_kind(p, T::With));
  ast::With with;
  // The comments before WITH lead the statement; those after it go with the
  // first CTE's name.
  with.leading_comments = token_comments(p, p.tokens[with_token]);
  if (p.eat(T::Recursive)) with.recursive = true;
  const bool clickhouse = p.is(DialectType::ClickHouse);
  while (true) {
    std::optional<ast::Cte> cte;
    if (clickhouse && !clickhouse_standard_cte_ahead(p)) {
      VANTREL_ASSIGN_OR_RETURN(cte, parse_clickhouse_expression_cte(p));
    }
    if (!cte) {
      VANTREL_ASSIGN_OR_RETURN(ast::Cte c, parse_standard_cte(p));
      cte = std::move(c);
    }
    with.ctes.push_back(std::move(*cte));
    if (p.check(T::With)) {
      ++p.cursor;
      p.eat(T::Recursive);
      continue;
    }
    if (!p.eat(T::Comma)) break;
    if (clickhouse && p.check(T::Select)) break;
    p.eat(T::With);
  }
  VANTREL_ASSIGN_OR_RETURN(with.search, parse_search_cycle_clause(p));
  VANTREL_ASSIGN_OR_RETURN(Expression body, parse_statement(p));
  return attach_with(p, std::move(body), std::move(with));
}

SetOperationTail take_set_operation_tail(Expression& query) {
  SetOperationTail tail;
  auto* select = query.get_if<ast::Select>();
  if (!select || !query.is(K::Select)) return tail;
  tail.order_by = std::move(select->order_by);
  select->order_by.reset();
  if (tail.order_by) comments_onto_first_key(*tail.order_by, tail.order_by->comments.take());
  if (select->limit) {
    ast::Limit& l = *select->limit;
    if (l.percent || !l.comments.empty())
      tail.limit = Expression::make(K::Limit, std::move(l));
    else
      tail.limit = std::move(l.this_);
    select->limit.reset();
  }
  if (select->offset) {
    ast::Offset& o = *select->offset;
    if (o.rows.has_value() || !o.comments.empty())
      tail.offset = Expression::make(K::Offset, std::move(o));
    else
      tail.offset = std::move(o.this_);
    select->offset.reset();
  }
  return tail;
}

}  // namespace varilex
