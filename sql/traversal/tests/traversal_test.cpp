// Pre-order traversal, the searches on it, the scope-building walks and the
// syntax-tree limits, including trees far deeper than any stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/core/guard.h"
#include "sql/traversal/ast_limits.h"
#include "sql/traversal/scope_walks.h"
#include "sql/traversal/tests/tree_builders.h"
#include "sql/traversal/walk.h"

namespace varilex {
namespace {

using namespace test_trees;
using K = ExpressionKind;

// Flattens a tree into one label per node so that visiting order can be compared as a list: a
// column gives its own name, and any other node gives the name of its kind. Bare names in an
// expected list are therefore columns.
std::vector<std::string> preorder_names(const Expression& root) {
  std::vector<std::string> out;
  DfsIter it(root);
  while (const Expression* n = it.next()) {
    if (const auto* c = n->get_if<ast::Column>())
      out.push_back(c->name.name);
    else
      out.push_back(std::string(kind_name(n->kind())));
  }
  // An iterator that has run out must keep answering null when asked again, not start over or read
  // past its end.
  EXPECT_EQ(it.next(), nullptr);
  return out;
}

// Fixes the order that DfsIter promises: a node first, then its left subtree completely, then its
// right one. For a + (b * c) that is Add, a, Mul, b, c.
TEST(Traversal, PreOrderVisitsRootThenChildrenInSlotOrder) {
  Expression e = bin(K::Add, col("a"), bin(K::Mul, col("b"), col("c")));
  EXPECT_EQ(preorder_names(e), (std::vector<std::string>{"Add", "a", "Mul", "b", "c"}));
  // A default-constructed expression is a node of kind Null and not an absence of nodes, so the
  // walk hands over exactly one entry for it.
  Expression null_node;
  EXPECT_EQ(preorder_names(null_node), std::vector<std::string>{"Null"});
}

// The search has to pass through windows, subqueries, parentheses and operators, and must judge by
// node kind, not by how function-like a node looks.
TEST(Traversal, ContainsAggregateSearchesTheWholeTree) {
  EXPECT_TRUE(contains_aggregate(Expression::make(ast::CountFunc{})));
  ast::WindowFunction w{};
  // The aggregate sits in the window's own function slot; being windowed does not hide it from
  // this search.
  w.this_ = agg(K::Sum, col("a"));
  EXPECT_TRUE(contains_aggregate(Expression::make(std::move(w))));
  ast::Subquery sq{};
  // The MAX is three levels below the comparison that is searched: subquery, parentheses,
  // aggregate. The search does not stop at the query boundary.
  sq.this_ = paren(agg(K::Max, col("x")));
  EXPECT_TRUE(contains_aggregate(bin(K::Eq, col("a"), Expression::make(std::move(sq)))));
  ast::Anonymous anon{};
  anon.this_ = col("f");
  // Neither a ranking function nor a call held as an anonymous function is an aggregate, so the
  // answer stays false although both operands are function nodes.
  EXPECT_FALSE(contains_aggregate(bin(K::Eq, Expression::empty(K::RowNumber), Expression::make(std::move(anon)))));
  // These two kinds have names that suggest counting or aggregate filtering, yet the
  // classification must leave them out.
  EXPECT_FALSE(is_aggregate_kind(K::BitwiseCount));
  EXPECT_FALSE(is_aggregate_kind(K::ArrayFilter));
}

Expression lambda_over(Expression body) {
  ast::LambdaExpr l{};
  l.parameters.push_back(id("x"));
  l.body = std::move(body);
  return Expression::make(std::move(l));
}

// Builds a generic function call whose arguments are ordinary child slots, which lets the tests
// bury a node one level down without an operator.
Expression call(std::string name, std::vector<Expression> args) {
  ast::Function f{};
  f.name = std::move(name);
  f.args = std::move(args);
  return Expression::make(std::move(f));
}

// Each row puts the wanted kind in a different position, because the root, operator operands, call
// arguments and subquery contents may be reached by different code. The rows expecting false guard
// against a search that reports any non-trivial tree.
TEST(Traversal, ContainsKindSearchesTheWholeTree) {
  auto in_subquery = [](Expression e) {
    ast::Subquery sq{};
    sq.this_ = paren(std::move(e));
    return Expression::make(std::move(sq));
  };
  struct Case {
    const char* what;
    Expression tree;
    ExpressionKind kind;
    bool expected;
  };
  std::vector<Case> cases;
  // The root itself counts as a match, not only the nodes below it.
  cases.push_back({"the root", lambda_over(col("x")), K::Lambda, true});
  cases.push_back({"a call's argument under an operator",
                   bin(K::Add, col("a"), call("transform", {col("xs"), lambda_over(col("x"))})), K::Lambda, true});
  cases.push_back({"a binary operator's left operand", bin(K::And, lambda_over(col("x")), col("b")), K::Lambda, true});
  // The lambda is reached through a subquery, parentheses, a call and that call's argument list,
  // so every link in between has to be followed.
  cases.push_back({"inside a subquery", bin(K::Eq, col("a"), in_subquery(call("f", {lambda_over(num("1"))}))),
                   K::Lambda, true});
  cases.push_back({"none", bin(K::Add, agg(K::Sum, col("a")), call("f", {col("b")})), K::Lambda, false});
  // Nodes without children are searched for too, not only passed over.
  cases.push_back({"a column under parentheses", bin(K::Add, num("1"), paren(col("a"))), K::Column, true});
  cases.push_back({"a column as an operand", bin(K::Add, num("1"), col("a")), K::Column, true});
  cases.push_back({"no column", bin(K::Add, num("1"), paren(num("2"))), K::Column, false});
  cases.push_back({"an operator below another", bin(K::And, col("a"), bin(K::Mul, col("b"), col("c"))), K::Mul, true});
  for (const Case& c : cases) EXPECT_EQ(contains_kind(c.tree, c.kind), c.expected) << c.what;
}

// One walk answers for two kinds at once and returns a mask: 1 for the first kind named, 2 for the
// second, 3 for both. The order of the arguments therefore decides the meaning of each bit.
TEST(Traversal, ContainsKindsTellsWhichOfTwoOccur) {
  struct Case {
    const char* what;
    Expression tree;
    unsigned expected;  // bit 1: a lambda, bit 2: a multiplication
  };
  std::vector<Case> cases;
  cases.push_back({"neither", bin(K::Add, col("a"), col("b")), 0});
  cases.push_back({"the first only", call("f", {lambda_over(col("x"))}), 1});
  cases.push_back({"the second only, below an operator", bin(K::And, col("a"), bin(K::Mul, col("b"), col("c"))), 2});
  // The root multiplication sets bit 2 and the lambda inside the call sets bit 1, giving 3.
  // Finding one kind at the root must not end the search for the other.
  cases.push_back({"both, the second at the root", bin(K::Mul, col("a"), call("f", {lambda_over(col("x"))})), 3});
  cases.push_back({"both, in separate operands", bin(K::Add, lambda_over(col("x")), bin(K::Mul, col("b"), col("c"))), 3});
  for (const Case& c : cases) EXPECT_EQ(contains_kinds(c.tree, K::Lambda, K::Mul), c.expected) << c.what;
}

Expression select_of(Expression item) {
  ast::Select s{};
  s.expressions.push_back(std::move(item));
  return Expression::make(K::Select, std::move(s));
}

Expression subquery_of(Expression query) {
  ast::Subquery sq{};
  sq.this_ = std::move(query);
  return Expression::make(K::Subquery, std::move(sq));
}

// A query here means a SELECT or a set operation, with or without a subquery node around it. The
// rows cover each of those as an operand, below other nodes and as the root, along with trees that
// hold none.
TEST(Traversal, ContainsQueryFindsQueriesAtAnyDepth) {
  struct Case {
    const char* what;
    Expression tree;
    bool expected;
  };
  auto union_of = [](Expression l, Expression r) {
    ast::Union u{};
    u.left = std::move(l);
    u.right = std::move(r);
    return Expression::make(K::Union, std::move(u));
  };
  std::vector<Case> cases;
  cases.push_back({"a column", col("a"), false});
  cases.push_back({"operators and calls only", bin(K::Add, agg(K::Sum, col("a")), paren(num("1"))), false});
  cases.push_back({"a subquery as an operand", bin(K::Gt, col("a"), subquery_of(select_of(col("b")))), true});
  cases.push_back({"a subquery under a call and parentheses", agg(K::Max, paren(subquery_of(select_of(num("1"))))),
                   true});
  // There is no subquery wrapper in this row, so the SELECT node has to be recognised by itself.
  cases.push_back({"a bare SELECT", bin(K::Eq, col("a"), select_of(col("b"))), true});
  cases.push_back({"a bare set operation", bin(K::Eq, col("a"), union_of(col("b"), col("c"))), true});
  cases.push_back({"the root a query", select_of(col("a")), true});
  // Builds either of the two remaining set operations; any kind other than Intersect gives an
  // Except. They need separate branches because each has its own record type.
  auto set_op = [](K kind, Expression l, Expression r) {
    if (kind == K::Intersect) {
      ast::Intersect i{};
      i.left = std::move(l);
      i.right = std::move(r);
      return Expression::make(K::Intersect, std::move(i));
    }
    ast::Except e{};
    e.left = std::move(l);
    e.right = std::move(r);
    return Expression::make(K::Except, std::move(e));
  };
  cases.push_back({"a bare INTERSECT", bin(K::Eq, col("a"), set_op(K::Intersect, col("b"), col("c"))), true});
  cases.push_back({"a bare EXCEPT", bin(K::Eq, col("a"), set_op(K::Except, col("b"), col("c"))), true});
  // Reached through the slots of a window, not a BinaryOp's operands.
  auto window_ordered_by = [](Expression key) {
    // The window's function is an empty ROW_NUMBER, so the sort key is the only place in this node
    // where a query can be found.
    ast::WindowFunction w{};
    w.this_ = Expression::empty(K::RowNumber);
    ast::Ordered o{};
    o.this_ = std::move(key);
    w.over.order_by.push_back(std::move(o));
    return Expression::make(std::move(w));
  };
  cases.push_back({"a subquery in a window's ORDER BY",
                   bin(K::Add, window_ordered_by(subquery_of(select_of(num("1")))), num("1")), true});
  // The counterpart to the row above it: a window with a sort key is not a query in itself, so
  // only the content of the key may decide.
  cases.push_back({"a window ordered by a column", window_ordered_by(col("a")), false});
  // One list serves every search, whatever the last one left in it.
  vantrel::TrivialArray<const Expression*, 64> pending;
  for (const Case& c : cases) EXPECT_EQ(contains_query(c.tree, pending), c.expected) << c.what;
  // The second pass starts with whatever the last search of the first pass left in the shared
  // list. Leftover entries that were not discarded could turn a false row true, since they point
  // into other trees of the table.
  for (const Case& c : cases) EXPECT_EQ(contains_query(c.tree, pending), c.expected) << c.what << " (again)";
  // With 200000 nested ANDs and no query to end the search early, the whole chain must be worked
  // off through the pending list and not by recursion.
  Expression deep = left_chain(K::And, 200000);
  EXPECT_FALSE(contains_query(deep, pending));
  dismantle(std::move(deep));
}

// A table matches when it has no schema and its key equals the name asked for. The caller supplies
// the normalising function, here lower-casing, and the wanted name has to be given in normalised
// form already.
TEST(Traversal, ReferencesTableNameMatchesUnqualifiedTablesByKey) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  ast::TableRef qualified{};
  qualified.name = id("cte");
  // The schema makes this s.cte, which must not be taken for a reference to a common table
  // expression called cte.
  qualified.schema = id("s");
  ast::TableRef quoted{};
  quoted.name = ast::Identifier{"Cte", true, {}, std::nullopt};
  Expression tree = bin(K::Eq, Expression::make(std::move(qualified)), table("other"));
  EXPECT_FALSE(references_table_name(tree, "cte", lower));
  // The earlier tree becomes the left operand, so the qualified table is still present. The only
  // thing that can turn the answer to true is the new unqualified CTE, whose key lower-cases to
  // cte.
  tree = bin(K::Eq, std::move(tree), table("CTE"));
  EXPECT_TRUE(references_table_name(tree, "cte", lower));
  // The quoted name keeps its quotes in the key.
  Expression q = Expression::make(std::move(quoted));
  EXPECT_FALSE(references_table_name(q, "cte", lower));
  EXPECT_TRUE(references_table_name(q, "\"Cte\"", lower));
}

// Fills a SELECT with one child in each of seven places, then checks two views of the same walk:
// which paths the scope builder leaves to the general scan, and which children lie inside a common
// table expression.
TEST(Traversal, ScopeBuilderSkipsWhatItTreatsItself) {
  ast::Select s{};
  s.expressions.push_back(col("a"));
  ast::From f{};
  f.expressions.push_back(table("t"));
  s.from = std::move(f);
  ast::Join j{};
  j.this_ = table("u");
  j.on = bin(K::Eq, col("a"), col("b"));
  s.joins.push_back(std::move(j));
  ast::Where w{};
  w.this_ = col("x");
  s.where_clause = std::move(w);
  ast::With with{};
  ast::Cte cte{};
  cte.alias = id("c");
  cte.this_ = col("q");
  with.ctes.push_back(std::move(cte));
  with.search = col("s");
  s.with = std::move(with);
  const Expression q = Expression::make(std::move(s));

  std::vector<std::string> scanned;
  ChildPath path;
  auto visit = [&](PathView p, const Expression&) {
    // The filter decides by path alone, so the FROM table, the joined table and everything under
    // WITH drop out here, while the join condition and the WHERE condition stay.
    if (!scope_builder_treats_itself(p)) scanned.push_back(expression_path_text("", p));
  };
  visit_children_with_path(q, path, visit);
  EXPECT_EQ(scanned, (std::vector<std::string>{"expressions[0]", "joins[0].on", "where_clause.this"}));
  // Children inside common table expressions, not the WITH search clause.
  EXPECT_EQ(cte_child_marks(q), (std::vector<bool>{false, false, false, false, false, true, false}));
}

// Replacement goes child by child and ends at the first error without undoing anything: a has
// become a2, b keeps its old value in its slot, and c is never offered to the callback.
TEST(Traversal, ReplaceChildrenStopsAtTheFirstFailure) {
  Expression e = bin(K::Add, col("a"), col("b"));
  e = Expression::make(K::Coalesce, ast::VarArgFunc{});
  auto& args = e.as<ast::VarArgFunc>().expressions;
  for (const char* n : {"a", "b", "c"}) args.push_back(col(n));
  int calls = 0;
  auto failure = replace_children_until_failure<std::string>(e, [&](Expression c) -> vantrel::Result<Expression> {
    ++calls;
    if (c == col("b")) return vantrel::make_err(std::string("bad b"));
    return col(c.as<ast::Column>().name.name + "2");
  });
  EXPECT_EQ(failure, std::optional<std::string>("bad b"));
  // Two calls, one for a and one for b, show that the walk really stopped and did not merely
  // discard later results.
  EXPECT_EQ(calls, 2);
  const auto& now = e.as<ast::VarArgFunc>().expressions;
  EXPECT_EQ(now[0], col("a2"));
  EXPECT_EQ(now[1], col("b"));
  EXPECT_EQ(now[2], col("c"));
}

// ---- Syntax-tree limits -------------------------------------------------------

ComplexityGuardOptions limits(std::optional<std::uint64_t> nodes, std::optional<std::uint64_t> depth) {
  // Starting from unlimited options keeps any other guard from interfering; an empty optional
  // passed in leaves that one limit switched off.
  ComplexityGuardOptions o = ComplexityGuardOptions::unlimited();
  o.max_ast_nodes = nodes;
  o.max_ast_depth = depth;
  return o;
}

// Measures one tree completely. Both limit flags are false, so the zeros after them do not act as
// limits.
SyntaxTreeMeasure measure(const Expression& e) {
  return measure_syntax_tree(std::span<const Expression>(&e, 1), false, 0, false, 0);
}

// Depth counts levels of meaning and not nesting of nodes for AND and OR: a run of the same
// connector is one level, however long it is.
TEST(AstLimits, BareAndChainCountsAsOneLevel) {
  // Fifty comparisons joined by AND: the chain is depth 0, comparisons 1,
  // their operands 2.
  Expression cond = bin(K::Eq, col("x0"), num("0"));
  for (int i = 1; i < 50; ++i) cond = bin(K::And, std::move(cond), bin(K::Eq, col("x" + std::to_string(i)), num("0")));
  // There are 49 ANDs and 50 comparisons of three nodes each, 199 nodes in all.
  EXPECT_EQ(measure(cond), (SyntaxTreeMeasure{49 + 50 * 3, 2}));

  // A comment on one AND node of the chain makes it a level of its own, and
  // the rest of the chain below it one more.
  ast::BinaryOp* op = &cond.as<ast::BinaryOp>();
  // Ten steps down the left side lead to the eleventh AND from the top. The levels then are: upper
  // chain 0, commented AND 1, lower chain 2, comparisons 3, operands 4.
  for (int i = 0; i < 10; ++i) op = &op->left.as<ast::BinaryOp>();
  op->operator_comments.push_back("/* c */");
  EXPECT_EQ(measure(cond).depth, 4u);

  // OR chains likewise, but an OR under an AND is a level of its own.
  EXPECT_EQ(measure(left_chain(K::Or, 20)).depth, 1u);
  // The AND is level 0, the OR chain below it level 1 and the OR operands level 2; a change of
  // connector ends the merging.
  EXPECT_EQ(measure(bin(K::And, left_chain(K::Or, 5), col("z"))).depth, 2u);
}

// Node counts add up over all roots while depth is taken per tree, and a limit is inclusive:
// exactly 6 nodes and depth 2 pass. When both limits are exceeded, the message names the one the
// walk meets first.
TEST(AstLimits, LimitsReportTheFirstExcess) {
  Expression e = bin(K::Add, col("a"), bin(K::Mul, col("b"), col("c")));  // 5 nodes, depth 2
  std::vector<Expression> roots;
  roots.push_back(e);
  roots.push_back(col("d"));  // 6 nodes
  struct Case {
    std::optional<std::uint64_t> nodes, depth;
    std::string message;  // empty: passes
  } cases[] = {
      {6, 2, ""},
      {std::nullopt, std::nullopt, ""},
      {5, std::nullopt, "E_GUARD_AST_BUDGET_EXCEEDED: value 6 exceeds configured limit 5"},
      {2, 5, "E_GUARD_AST_BUDGET_EXCEEDED: value 3 exceeds configured limit 2"},
      // The walk stops at the depth excess before the count passes its limit.
      {2, 0, "E_GUARD_AST_DEPTH_EXCEEDED: value 1 exceeds configured limit 0"},
      {100, 1, "E_GUARD_AST_DEPTH_EXCEEDED: value 2 exceeds configured limit 1"},
      {std::nullopt, 0, "E_GUARD_AST_DEPTH_EXCEEDED: value 1 exceeds configured limit 0"},
  };
  for (const auto& c : cases) {
    auto r = check_ast_limits(roots, limits(c.nodes, c.depth));
    if (c.message.empty()) {
      EXPECT_TRUE(r.ok()) << c.message;
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().kind, SqlErrorKind::Parse);
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().line, 0u);
  }
}

// Measures several forests without limits, then repeats each with limits just at and just below
// the result.
TEST(AstLimits, WholeMeasureAndStoppingWalkAgree) {
  // Within its limits a tree is measured whole; one step over a limit takes
  // the walk that stops there, which must see the same tree: a count just
  // over the limit and the first depth beyond it.
  Expression commented = left_chain(K::And, 6);
  commented.as<ast::BinaryOp>().left.as<ast::BinaryOp>().operator_comments.push_back("/* c */");
  std::vector<std::vector<Expression>> forests(5);
  forests[0].push_back(bin(K::Add, col("a"), bin(K::Mul, col("b"), col("c"))));
  forests[0].push_back(col("d"));
  forests[1].push_back(bin(K::And, left_chain(K::Or, 5), bin(K::And, col("z"), left_chain(K::And, 4))));
  forests[2].push_back(std::move(commented));
  forests[3].push_back(paren(paren(paren(col("p")))));
  forests[3].push_back(left_chain(K::Or, 3));
  forests[4].push_back(Expression());
  // The first forest has a five-node tree and a lone column, which gives 6 nodes and the depth of
  // the deeper tree, 2.
  EXPECT_EQ(measure_syntax_tree(forests[0], false, 0, false, 0), (SyntaxTreeMeasure{6, 2}));
  EXPECT_EQ(measure_syntax_tree(forests[3], false, 0, false, 0).depth, 3u);
  for (const auto& roots : forests) {
    const SyntaxTreeMeasure whole = measure_syntax_tree(roots, false, 0, false, 0);
    // Limits equal to the measured values must not stop the walk, so the full result comes back.
    EXPECT_EQ(measure_syntax_tree(roots, true, whole.nodes, true, whole.depth), whole);
    // With the limit one below the size, the walk stops at limit plus one, which is the full size
    // again. The same reasoning gives the depth in the next check.
    EXPECT_EQ(measure_syntax_tree(roots, true, whole.nodes - 1, false, 0).nodes, whole.nodes);
    // A tree of depth 0 has no smaller limit that it could exceed, so this check is skipped for
    // it.
    if (whole.depth > 0) { EXPECT_EQ(measure_syntax_tree(roots, false, 0, true, whole.depth - 1).depth, whole.depth); }
  }
}

TEST(AstLimits, MeasuresInSequenceDoNotCarryOver) {
  // The walk keeps its working lists between calls (up to a size); a wide
  // level, a walk stopped at a limit and a small tree in any order must each
  // be measured as if alone. COALESCE over n sums: the call, n sums and 2n
  // columns, three levels.
  constexpr std::uint64_t kWide = 5000;
  Expression wide = Expression::make(K::Coalesce, ast::VarArgFunc{});
  for (std::uint64_t i = 0; i < kWide; ++i)
    wide.as<ast::VarArgFunc>().expressions.push_back(bin(K::Add, col("a"), col("b")));
  Expression small = bin(K::Add, col("a"), bin(K::Mul, col("b"), col("c")));
  const std::span<const Expression> w(&wide, 1), s(&small, 1);
  // The wide tree has 1 + 3 * 5000 = 15001 nodes and the small one 5; both have depth 2, so a
  // state left over from the other tree shows up mainly in the node count.
  const SyntaxTreeMeasure wide_whole{1 + 3 * kWide, 2}, small_whole{5, 2};
  // The second round makes the first small measurement follow a wide one as well, an order that a
  // single round would not cover.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(measure_syntax_tree(s, false, 0, false, 0), small_whole);
    EXPECT_EQ(measure_syntax_tree(w, false, 0, false, 0), wide_whole);
    EXPECT_EQ(measure_syntax_tree(s, true, 5, true, 2), small_whole);
    // Stopped one node past 100: the call, then 33 sums with their columns.
    EXPECT_EQ(measure_syntax_tree(w, true, 100, false, 0), (SyntaxTreeMeasure{101, 2}));
    // The walk before this one was stopped with thousands of nodes still ahead of it; none of them
    // may be counted here.
    EXPECT_EQ(measure_syntax_tree(s, false, 0, false, 0), small_whole);
    EXPECT_EQ(measure_syntax_tree(w, false, 0, true, 1).depth, 2u);
    EXPECT_EQ(measure_syntax_tree(w, true, 1 + 3 * kWide, true, 2), wide_whole);
  }
}

// The generator's check applies the same limits and message texts to a single tree but labels the
// error Generate instead of Parse.
TEST(AstLimits, GeneratorCheckReportsGenerateErrors) {
  Expression e = bin(K::Add, col("a"), bin(K::Mul, col("b"), col("c")));
  EXPECT_TRUE(check_generator_ast_limits(e, limits(5, 2)).ok());
  auto r = check_generator_ast_limits(e, limits(4, 2));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, SqlErrorKind::Generate);
  EXPECT_EQ(r.error().message, "E_GUARD_AST_BUDGET_EXCEEDED: value 5 exceeds configured limit 4");
}

// The tree has 100 additions and 101 operands, yet the reported value is the limit plus one and
// not 201, because counting ends at the first node too many. Only for the limit of 200 do the two
// numbers coincide.
TEST(AstLimits, NodeLimitAlwaysReportsLimitPlusOne) {
  Expression e = left_chain(K::Add, 100);  // 201 nodes
  for (std::uint64_t n : {1u, 7u, 200u}) {
    auto r = check_ast_limits(std::span<const Expression>(&e, 1), limits(n, std::nullopt));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, guard_message(GuardCode::AstBudgetExceeded, n + 1, n));
  }
}

// Builds a field access, value.field, as a Dot node. The value is a child expression, so accesses
// can be nested, as in s.x.y.
Expression field_of(Expression value, std::string field) {
  ast::DotAccess d{};
  d.this_ = std::move(value);
  d.field = id(std::move(field));
  return Expression::make(K::Dot, std::move(d));
}

// While checking limits, the walk can also note whether two given kinds occur. The limits here are
// far above the tree sizes, so each walk is complete and its mask must equal that of a separate
// search.
TEST(AstLimits, WatchedKindsAreWhatASearchFinds) {
  struct Case {
    const char* what;
    std::vector<Expression> roots;
    unsigned expected;  // bit 1: a lambda, bit 2: a field access
  };
  std::vector<Case> cases(5);
  cases[0] = {"neither", {}, 0};
  cases[0].roots.push_back(bin(K::Add, col("a"), call("f", {col("b")})));
  cases[1] = {"a lambda inside an AND chain", {}, 1};
  cases[1].roots.push_back(
      bin(K::And, col("a"), bin(K::And, bin(K::Eq, call("f", {lambda_over(col("x"))}), num("1")), col("b"))));
  cases[2] = {"a field access at the root", {}, 2};
  cases[2].roots.push_back(field_of(col("s"), "x"));
  cases[3] = {"both, in different statements", {}, 3};
  cases[3].roots.push_back(call("f", {lambda_over(col("x"))}));
  // The lambda is in the first root and the field accesses in the second, so the mask has to be
  // gathered over all roots.
  cases[3].roots.push_back(bin(K::Add, num("1"), paren(field_of(field_of(col("s"), "x"), "y"))));
  cases[4] = {"a field access below a lambda", {}, 3};
  cases[4].roots.push_back(lambda_over(field_of(col("x"), "y")));
  for (const Case& c : cases) {
    WatchedKinds watched{K::Lambda, K::Dot};
    EXPECT_TRUE(check_ast_limits(c.roots, limits(1000, 100), watched).ok()) << c.what;
    EXPECT_EQ(watched.found, c.expected) << c.what;
    // A search takes a single tree, so the masks of the roots are combined to match the one mask
    // that the limit check gives for the whole list.
    unsigned searched = 0;
    for (const Expression& root : c.roots) searched |= contains_kinds(root, K::Lambda, K::Dot);
    EXPECT_EQ(watched.found, searched) << c.what;
  }
}

// A mask of 3 also serves as the answer when the walk cannot tell. The tree contains none of the
// lambda, field access or multiplication kinds asked about, so a 3 for those means unknown and not
// found; callers may rely only on a cleared bit.
TEST(AstLimits, WatchedKindsUnknownWithoutAWholeWalk) {
  std::vector<Expression> roots;
  roots.push_back(bin(K::Add, col("a"), col("b")));  // 3 nodes, depth 1, neither kind
  auto watch = [&](ExpressionKind a, ExpressionKind b, const ComplexityGuardOptions& options) {
    // The mask starts at 0, so every 3 below was set by the check itself.
    WatchedKinds watched{a, b, 0};
    auto status = check_ast_limits(roots, options, watched);
    // The limits are judged as without watching.
    auto plain = check_ast_limits(roots, options);
    EXPECT_EQ(status.ok(), plain.ok());
    if (!status.ok() && !plain.ok()) { EXPECT_EQ(status.error().message, plain.error().message); }
    return watched.found;
  };
  EXPECT_EQ(watch(K::Lambda, K::Dot, limits(10, 10)), 0u);
  // No limit set: nothing is walked.
  EXPECT_EQ(watch(K::Lambda, K::Dot, limits(std::nullopt, std::nullopt)), 3u);
  // A limit passed: the walk stops before seeing the whole tree.
  EXPECT_EQ(watch(K::Lambda, K::Dot, limits(2, std::nullopt)), 3u);
  // The tree has depth 1, so a depth limit of 0 stops the walk and the mask falls back to 3, just
  // as for a node limit.
  EXPECT_EQ(watch(K::Lambda, K::Dot, limits(std::nullopt, 0)), 3u);
  // Kinds the walk passes without looking: childless nodes, binary operators.
  EXPECT_EQ(watch(K::Column, K::Dot, limits(10, 10)), 3u);
  // One unsuitable kind is enough to make both bits unknown, even though the lambda alone could
  // have been answered.
  EXPECT_EQ(watch(K::Lambda, K::Mul, limits(10, 10)), 3u);
}

// ---- Trees deeper than any stack ------------------------------------------------

Expression union_chain(int n) {
  // Each round puts the tree so far on the left of a new union and adds one column on the right.
  // For n rounds that gives 2n + 1 nodes and a depth of n.
  Expression e = col("q0");
  for (int i = 1; i <= n; ++i) {
    ast::Union u{};
    u.left = std::move(e);
    u.right = col("q" + std::to_string(i));
    e = Expression::make(K::Union, std::move(u));
  }
  return e;
}

// Runs the measuring, iterating and searching walks over trees whose nesting would exhaust the
// call stack if a walk used one call per level.
TEST(DeepTrees, WalksUseNoStackDepth) {
  {
    Expression u = union_chain(100000);
    // Unions are not merged into one level as AND chains are, so all 100000 of them count towards
    // the depth.
    EXPECT_EQ(measure(u), (SyntaxTreeMeasure{200001, 100000}));
    std::size_t n = 0;
    DfsIter it(u);
    while (it.next()) ++n;
    EXPECT_EQ(n, 200001u);
    EXPECT_TRUE(contains_aggregate(u) == false);
    EXPECT_FALSE(contains_kind(u, K::Lambda));
    // The tree is handed over explicitly and not left to the end of the block; a recursive
    // teardown would need one stack frame per level.
    dismantle(std::move(u));
  }
  {
    Expression a = left_chain(K::And, 200000);
    // 200000 ANDs and 200001 operands, but only depth 1, since the chain is a single level. That
    // is why the default limits accept it below.
    EXPECT_EQ(measure(a), (SyntaxTreeMeasure{400001, 1}));
    EXPECT_FALSE(contains_kind(a, K::Lambda));
    auto r = check_ast_limits(std::span<const Expression>(&a, 1), ComplexityGuardOptions{});
    EXPECT_TRUE(r.ok());
    dismantle(std::move(a));
  }
  {
    Expression p = col("x");
    for (int i = 0; i < 10000; ++i) p = paren(std::move(p));
    EXPECT_EQ(measure(p).depth, 10000u);
    auto r = check_ast_limits(std::span<const Expression>(&p, 1), ComplexityGuardOptions{});
    ASSERT_FALSE(r.ok());
    // The default depth limit is 512, and the walk reports the first level beyond it, 513, and not
    // the real depth of 10000.
    EXPECT_EQ(r.error().message, "E_GUARD_AST_DEPTH_EXCEEDED: value 513 exceeds configured limit 512");
    dismantle(std::move(p));
  }
}

}  // namespace
}  // namespace varilex
