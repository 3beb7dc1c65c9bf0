#include "native/services/lint/tree_change.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "native/services/lint/computed_join.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/traversal/walk.h"

namespace vantrel::lint {
namespace {

using varilex::Expression;
using varilex::ExpressionKind;
namespace ast = varilex::ast;

bool is_boolean(const Expression& e, bool value) {
  // Compared with a node of that value: the literal's bit is read where the
  // tree's equality lives.
  return e.is(ExpressionKind::Boolean) && e == Expression::make(ExpressionKind::Boolean, ast::BooleanLiteral{value});
}

// An expression whose value is a truth value whatever its operands' types:
// a comparison, a test or a logical operator. A bare column or a call may be
// of any type; COALESCE over it would keep that type.
bool is_truth_valued(const Expression& e) {
  switch (without_parens(e).kind()) {
    case ExpressionKind::Eq:
    case ExpressionKind::Neq:
    case ExpressionKind::Lt:
    case ExpressionKind::Lte:
    case ExpressionKind::Gt:
    case ExpressionKind::Gte:
    case ExpressionKind::NullSafeEq:
    case ExpressionKind::NullSafeNeq:
    case ExpressionKind::Is:
    case ExpressionKind::IsNull:
    case ExpressionKind::IsTrue:
    case ExpressionKind::IsFalse:
    case ExpressionKind::Like:
    case ExpressionKind::ILike:
    case ExpressionKind::Glob:
    case ExpressionKind::SimilarTo:
    case ExpressionKind::In:
    case ExpressionKind::Between:
    case ExpressionKind::Exists:
    case ExpressionKind::Not:
    case ExpressionKind::And:
    case ExpressionKind::Or:
    case ExpressionKind::Boolean:
      return true;
    default:
      return false;
  }
}

bool same(const Expression& a, const Expression& b) { return varilex::ast::same_ignoring_comments(a, b); }

// Unquoted column and table names in ASCII lower case: the case they are
// written in does not change what they name.
void lower_unquoted_names(Expression& root) {
  std::vector<Expression*> stack{&root};
  auto push = [&](Expression& child) { stack.push_back(&child); };
  while (!stack.empty()) {
    Expression* e = stack.back();
    stack.pop_back();
    if (auto* c = e->get_if<ast::Column>(); c && e->is(ExpressionKind::Column)) {
      if (!c->name.quoted) c->name.name = ascii_lower(c->name.name);
      if (c->table && !c->table->quoted) c->table->name = ascii_lower(c->table->name);
    }
    varilex::for_each_child(*e, push);
  }
}

bool same_up_to_name_case(const Expression& a, const Expression& b) {
  if (same(a, b)) return true;
  Expression x = a, y = b;
  lower_unquoted_names(x);
  lower_unquoted_names(y);
  return same(x, y);
}

std::string lower_name(const ast::Identifier& id) { return ascii_lower(id.name); }

bool holds_statement_that_writes(const Expression& body) {
  varilex::DfsIter it(body);
  while (const Expression* node = it.next())
    switch (node->kind()) {
      case ExpressionKind::Insert:
      case ExpressionKind::Update:
      case ExpressionKind::Delete:
      case ExpressionKind::Merge:
        return true;
      default:
        break;
    }
  return false;
}

struct Pair {
  Expression before;
  Expression after;
  bool cte_body = false;
};

class Comparison {
 public:
  Comparison(const AllowedChanges& allowed, const LintSyntaxContext& context) : allowed_(allowed), context_(context) {}

  bool run(varilex::Statements before, varilex::Statements after) {
    drop_empty(before);
    drop_empty(after);
    if (before.size() != after.size()) return false;
    for (std::size_t i = 0; i < before.size(); ++i) work_.push_back({std::move(before[i]), std::move(after[i]), false});
    while (!work_.empty()) {
      Pair p = std::move(work_.back());
      work_.pop_back();
      if (!step(p)) return false;
    }
    return true;
  }

 private:
  static void drop_empty(varilex::Statements& statements) {
    std::erase_if(statements, [](const Expression& e) { return e.is(ExpressionKind::Null); });
  }

  // One pair: an allowed rewrite across kinds, or the same kind whose
  // children are compared next.
  bool step(Pair& p) {
    Expression& a = p.before;
    Expression& b = p.after;
    if (allowed_.distinct_parens && a.is(ExpressionKind::Paren) && !b.is(ExpressionKind::Paren)) {
      work_.push_back({std::move(a.as<ast::Paren>().this_), std::move(b), p.cte_body});
      return true;
    }
    if (allowed_.null_test && (a.is(ExpressionKind::Eq) || a.is(ExpressionKind::Neq)))
      if (auto tested = null_test_operands(a, b)) {
        work_.push_back({std::move(*tested->first), std::move(*tested->second), false});
        return true;
      }
    if (allowed_.boolean_case && a.is(ExpressionKind::Case) && b.is(ExpressionKind::Coalesce))
      return boolean_case(a, b);
    if (a.kind() != b.kind()) return false;
    if (auto* s = a.get_if<ast::Select>(); s && a.is(ExpressionKind::Select)) adjust_select(a, *s, b.as<ast::Select>(), p.cte_body);
    adjust_set_operation(a, b);
    if (allowed_.else_null && a.is(ExpressionKind::Case)) {
      auto& x = a.as<ast::Case>();
      if (x.else_ && x.else_->is(ExpressionKind::Null) && !b.as<ast::Case>().else_) x.else_.reset();
    }
    if (allowed_.count_star && a.is(ExpressionKind::Count)) {
      auto& x = a.as<ast::CountFunc>();
      const auto& y = b.as<ast::CountFunc>();
      if (x.this_ && x.this_->is(ExpressionKind::Literal) && !x.star && y.star != x.star && !y.this_ &&
          varilex::ast::literal_text(x.this_->as<ast::Literal>()) == "1") {
        x.this_.reset();
        x.star = y.star;
      } else if (x.this_ && x.this_->is(ExpressionKind::Literal) && y.this_ && y.this_->is(ExpressionKind::Star) &&
                 varilex::ast::literal_text(x.this_->as<ast::Literal>()) == "1") {
        x.this_ = *y.this_;
      }
    }
    if (allowed_.table_alias && a.is(ExpressionKind::Table)) {
      auto& x = a.as<ast::TableRef>();
      if (x.alias && !b.as<ast::TableRef>().alias && removable_aliases_.erase(a.payload()) > 0) {
        x.alias.reset();
        x.alias_explicit_as = false;
      }
    }
    std::vector<Expression> ca, cb;
    varilex::take_children(a, ca);
    varilex::take_children(b, cb);
    if (ca.size() != cb.size() || !same(a, b)) return false;
    for (std::size_t i = 0; i < ca.size(); ++i) {
      bool body = !cte_bodies_.empty() && cte_bodies_.erase(ca[i].payload()) > 0;
      work_.push_back({std::move(ca[i]), std::move(cb[i]), body});
    }
    return true;
  }

  // x = NULL against x IS NULL, x <> NULL against x IS NOT NULL: the two x.
  std::optional<std::pair<Expression*, Expression*>> null_test_operands(Expression& a, Expression& b) {
    auto& op = a.as<ast::BinaryOp>();
    if (!without_parens(op.right).is(ExpressionKind::Null) || !b.is(ExpressionKind::IsNull)) return std::nullopt;
    auto& test = b.as<ast::IsNull>();
    if (test.not_ != a.is(ExpressionKind::Neq) || test.postfix_form) return std::nullopt;
    return std::make_pair(&op.left, &test.this_);
  }

  // CASE WHEN c THEN TRUE ELSE FALSE END against COALESCE(c, FALSE), for a
  // c that is a truth value.
  bool boolean_case(Expression& a, Expression& b) {
    auto& x = a.as<ast::Case>();
    auto& y = b.as<ast::VarArgFunc>();
    if (x.operand || x.whens.size() != 1 || !x.else_ || !is_boolean(x.whens[0].second, true) ||
        !is_boolean(*x.else_, false))
      return false;
    if (y.expressions.size() != 2 || !is_boolean(y.expressions[1], false)) return false;
    if (!is_truth_valued(x.whens[0].first)) return false;
    work_.push_back({std::move(x.whens[0].first), std::move(y.expressions[0]), false});
    return true;
  }

  void adjust_select(Expression& node, ast::Select& a, ast::Select& b, bool cte_body) {
    if (allowed_.cte_output && cte_body && a.expressions.size() > b.expressions.size() && !b.expressions.empty()) {
      // The fixed outputs are the original ones with some left out, in order.
      std::vector<Expression> kept;
      std::size_t j = 0;
      for (Expression& e : a.expressions)
        if (j < b.expressions.size() && same(e, b.expressions[j])) {
          kept.push_back(std::move(e));
          ++j;
        }
      if (j == b.expressions.size()) a.expressions = std::move(kept);
    }
    if (allowed_.comma_join) {
      cross_joins_for_commas(a);
      cross_joins_for_commas(b);
    }
    if (a.joins.size() == b.joins.size())
      for (std::size_t k = 0; k < a.joins.size(); ++k) {
        ast::Join& x = a.joins[k];
        const ast::Join& y = b.joins[k];
        bool plain = x.kind == ast::JoinKind::Inner && !x.use_inner_keyword;
        if (allowed_.cross_join && plain && !x.on && x.using_.empty() && y.kind == ast::JoinKind::Cross) {
          x.kind = ast::JoinKind::Cross;
          x.use_outer_keyword = y.use_outer_keyword;
        }
        if (allowed_.inner_keyword && plain && y.kind == ast::JoinKind::Inner && y.use_inner_keyword)
          x.use_inner_keyword = true;
      }
    if (allowed_.grouped_distinct && a.distinct && !b.distinct && !a.distinct_on && keys_are_outputs(a))
      a.distinct = false;
    if (allowed_.unreachable_cte && a.with) {
      drop_unreachable(node, *a.with, b.with ? &*b.with : nullptr);
      if (a.with->ctes.empty() && !b.with) a.with.reset();
    }
    if (allowed_.table_alias) mark_removable_aliases(node, a);
    if (allowed_.cte_output && a.with)
      for (const ast::Cte& cte : a.with->ctes)
        if (cte.this_.is(ExpressionKind::Select)) cte_bodies_.insert(cte.this_.payload());
  }

  template <class R>
  void adjust_set_operation_of(Expression& a, Expression& b, ExpressionKind kind) {
    if (!a.is(kind)) return;
    auto& x = a.as<R>();
    auto& y = b.as<R>();
    if (allowed_.union_distinct && !x.all && !y.all) x.distinct = y.distinct;
    if (allowed_.unreachable_cte && x.with) {
      drop_unreachable(a, *x.with, y.with ? &*y.with : nullptr);
      if (x.with->ctes.empty() && !y.with) x.with.reset();
    }
  }

  void adjust_set_operation(Expression& a, Expression& b) {
    adjust_set_operation_of<ast::Union>(a, b, ExpressionKind::Union);
    adjust_set_operation_of<ast::Intersect>(a, b, ExpressionKind::Intersect);
    adjust_set_operation_of<ast::Except>(a, b, ExpressionKind::Except);
  }

  // The CTEs of `with` that the final query can never read, that write
  // nothing and that the fixed list no longer holds.
  void drop_unreachable(const Expression& query, ast::With& with, const ast::With* kept) {
    NameSet unreachable;
    for (const UnreachableCte& u : unreachable_ctes(query, context_)) unreachable.insert(ascii_lower(u.name));
    NameSet still;
    if (kept != nullptr)
      for (const ast::Cte& cte : kept->ctes) still.insert(lower_name(cte.alias));
    std::erase_if(with.ctes, [&](const ast::Cte& cte) {
      std::string name = lower_name(cte.alias);
      return unreachable.contains(name) && !still.contains(name) && !holds_statement_that_writes(cte.this_);
    });
  }

  // A FROM list of commas and CROSS JOINs only, written as the first item
  // and CROSS JOINs: a, b CROSS JOIN c and a CROSS JOIN b CROSS JOIN c are
  // one product.
  static void cross_joins_for_commas(ast::Select& s) {
    if (!s.from || s.from->expressions.empty()) return;
    for (const ast::Join& j : s.joins) {
      bool product = j.kind == ast::JoinKind::Implicit ||
                     (j.kind == ast::JoinKind::Cross && !j.on && j.using_.empty());
      if (!product || j.nesting_group != 0 || j.match_condition || j.join_hint || !j.pivots.empty()) return;
    }
    std::vector<ast::Join> joins;
    joins.reserve(s.from->expressions.size() - 1 + s.joins.size());
    for (std::size_t i = 1; i < s.from->expressions.size(); ++i) {
      ast::Join j;
      j.this_ = std::move(s.from->expressions[i]);
      joins.push_back(std::move(j));
    }
    s.from->expressions.resize(1);
    for (ast::Join& j : s.joins) joins.push_back(std::move(j));
    for (ast::Join& j : joins) {
      j.kind = ast::JoinKind::Cross;
      j.use_inner_keyword = j.use_outer_keyword = j.deferred_condition = j.directed = false;
    }
    s.joins = std::move(joins);
  }

  // Every GROUP BY key is also an output (its plain grouping, no ROLLUP,
  // CUBE, GROUPING SETS or ALL): each group then gives a row no other group
  // gives, and DISTINCT removes nothing.
  static bool keys_are_outputs(const ast::Select& s) {
    if (!s.group_by || s.group_by->all.value_or(false) || s.group_by->totals || s.group_by->expressions.empty())
      return false;
    for (const Expression& key : s.group_by->expressions) {
      switch (key.kind()) {
        case ExpressionKind::Rollup:
        case ExpressionKind::Cube:
        case ExpressionKind::GroupingSets:
        case ExpressionKind::Literal:
          return false;
        default:
          break;
      }
      bool output = false;
      for (const Expression& item : s.expressions) {
        const Expression& value = item.is(ExpressionKind::Alias) ? item.as<ast::Alias>().this_ : item;
        if (same_up_to_name_case(value, key)) output = true;
      }
      if (!output) return false;
    }
    return true;
  }

  // The aliased tables of a SELECT whose alias may go: a plain table, no
  // column list, whose own name no other relation of the SELECT takes, and
  // whose name and alias qualify nothing anywhere inside the SELECT (so no
  // reference changes what it reads, here or in a nested query).
  void mark_removable_aliases(const Expression& node, const ast::Select& s) {
    std::vector<const Expression*> sources;
    if (s.from)
      for (const Expression& e : s.from->expressions) sources.push_back(&e);
    for (const ast::Join& j : s.joins) sources.push_back(&j.this_);
    std::vector<std::optional<std::string>> names;  // the name each source is known by, when one is read
    bool any_candidate = false;
    for (const Expression* e : sources) {
      if (const auto* t = e->get_if<ast::TableRef>(); t && e->is(ExpressionKind::Table)) {
        names.push_back(lower_name(t->alias ? *t->alias : t->name));
        any_candidate = any_candidate || (t->alias && t->column_aliases.empty());
      } else if (const auto* q = e->get_if<ast::Subquery>(); q && e->is(ExpressionKind::Subquery)) {
        names.push_back(q->alias ? std::optional<std::string>(lower_name(*q->alias)) : std::nullopt);
      } else {
        return;  // a relation whose name is not read here: nothing is judged
      }
    }
    if (!any_candidate) return;
    NameSet qualifiers;
    varilex::DfsIter it(node);
    while (const Expression* n = it.next()) {
      if (const auto* c = n->get_if<ast::Column>(); c && n->is(ExpressionKind::Column) && c->table)
        qualifiers.insert(lower_name(*c->table));
      if (const auto* st = n->get_if<ast::Star>(); st && n->is(ExpressionKind::Star) && st->table)
        qualifiers.insert(lower_name(*st->table));
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const Expression* e = sources[i];
      if (!e->is(ExpressionKind::Table)) continue;
      const auto& t = e->as<ast::TableRef>();
      if (!t.alias || !t.column_aliases.empty()) continue;
      std::string name = lower_name(t.name);
      if (qualifiers.contains(name) || qualifiers.contains(lower_name(*t.alias))) continue;
      bool taken = false;
      for (std::size_t k = 0; k < names.size(); ++k)
        if (k != i && names[k] && *names[k] == name) taken = true;
      if (!taken) removable_aliases_.insert(e->payload());
    }
  }

  const AllowedChanges& allowed_;
  const LintSyntaxContext& context_;
  std::vector<Pair> work_;
  std::unordered_set<const void*> removable_aliases_;  // TableRef payloads
  std::unordered_set<const void*> cte_bodies_;         // Select payloads
};

}  // namespace

bool AllowedChanges::allow(SqlRule rule) {
  switch (rule) {
    case SqlRule::NullComparison:
      return null_test = true;
    case SqlRule::CommaJoin:
      return comma_join = true;
    case SqlRule::JoinWithoutCondition:
      return cross_join = true;
    case SqlRule::UnreachableCte:
      return unreachable_cte = true;
    case SqlRule::DistinctOverGroupBy:
      return grouped_distinct = true;
    case SqlRule::BareUnion:
      return union_distinct = true;
    case SqlRule::ElseNull:
      return else_null = true;
    case SqlRule::DistinctParentheses:
      return distinct_parens = true;
    case SqlRule::EmptyStatement:
      return true;  // a stray semicolon leaves no statement behind
    case SqlRule::ConstantRowCount:
      return count_star = true;
    case SqlRule::UnusedTableAlias:
      return table_alias = true;
    case SqlRule::ImplicitJoinType:
      return inner_keyword = true;
    case SqlRule::BooleanCase:
      return boolean_case = true;
    case SqlRule::UnusedCteColumn:
      return cte_output = true;
    default:
      return false;
  }
}

bool differs_only_as_allowed(varilex::Statements before, varilex::Statements after, const AllowedChanges& allowed,
                             const LintSyntaxContext& context) {
  return Comparison(allowed, context).run(std::move(before), std::move(after));
}

}  // namespace vantrel::lint
