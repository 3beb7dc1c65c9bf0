// The clause-aware column-use walk on hand-built query shapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/records.h"
#include "sql/traversal/column_uses.h"
#include "sql/traversal/tests/tree_builders.h"

namespace varilex {
namespace {

using namespace test_trees;
using K = ExpressionKind;

// One reported clause, kept after the callback returns. The texts are owned copies, but
// `expression` still points at the reported node, so it may be read only while the walked query is
// alive.
struct Fact {
  std::string context;
  std::string path;
  const Expression* expression;
  std::optional<ColumnUseSpan> span;
  bool restricted;
  std::vector<std::string> later;
};

// The names of the sources joined after a join condition's join, in join
// order (none for a clause that is no join condition).
std::vector<std::string_view> later_join_names(const ClauseExpression& clause) {
  // The names are views, not copies; the recorder turns them into strings before it stores them.
  std::vector<std::string_view> names;
  // `join_select` and `join_position` are read only past this test, for they matter only to a join
  // condition.
  if (!clause.join_restricted()) return names;
  const auto& joins = clause.join_select->joins;
  // Starts one past the condition's own join. With joins t2 and t3 AS x, the condition at position
  // 0 gets {"x"} and the one at position 1 gets nothing. A source without a name is skipped.
  for (std::size_t k = clause.join_position + 1; k < joins.size(); ++k)
    if (auto name = join_source_name(joins[k].this_)) names.push_back(*name);
  return names;
}

// Keeps the facts in the order the walk reports them, so the tests check that order along with the
// contents. It leaves the question of entering a clause to the base class; a test below overrides
// it.
struct Recorder : ColumnUseSink {
  std::vector<Fact> facts;
  void on_clause_expression(const ClauseExpression& c) override {
    const std::vector<std::string_view> names = later_join_names(c);
    std::vector<std::string> later(names.begin(), names.end());
    facts.push_back({std::string(column_use_context_text(c.context)), std::string(c.path), c.expression, c.span,
                     c.join_restricted(), later});
  }
  // One line per fact, the context and the path with a space between, such as "filter
  // where_clause.this".
  std::vector<std::string> summary() const {
    std::vector<std::string> out;
    for (const auto& f : facts) out.push_back(f.context + " " + f.path);
    return out;
  }
};

// Runs the walk with a fresh recorder and returns its summary. Pass `keep` to look at spans,
// expressions or later joins too; the query must then outlive the recorder's use, so those tests
// hold it in a variable, while the others may pass a temporary.
std::vector<std::string> collect(const Expression& q, bool set_op = false, Recorder* keep = nullptr) {
  Recorder r;
  collect_clause_expressions(q, set_op, r);
  if (keep) *keep = r;
  return r.summary();
}

// Returns the record rather than a finished node, so that a test can still add GROUP BY, joins or
// a WITH clause before it is wrapped.
ast::Select select_from(std::vector<Expression> projections, Expression from) {
  ast::Select s{};
  s.expressions = std::move(projections);
  ast::From f{};
  f.expressions.push_back(std::move(from));
  s.from = std::move(f);
  return s;
}

// Built by a move, since a braced list would copy the expression into the vector.
std::vector<Expression> one(Expression e) {
  std::vector<Expression> v;
  v.push_back(std::move(e));
  return v;
}

// Adds the WHERE last and closes the select into a node, so every other clause must already be in
// `s`.
Expression where_of(ast::Select s, Expression cond) {
  ast::Where w{};
  w.this_ = std::move(cond);
  s.where_clause = std::move(w);
  return Expression::make(std::move(s));
}

// WHERE b = 1 AND c > 2 is reported once, at the And. The two comparisons below it are parts of
// that clause and get no facts of their own.
TEST(ColumnUses, WhereConditionIsOneFactAndItsOperandsNone) {
  Expression cond = bin(K::And, bin(K::Eq, col("b"), num("1")), bin(K::Gt, col("c"), num("2")));
  // Copied before the condition is moved into the query, to compare with the node that the fact
  // points at.
  const Expression expected = cond;
  Expression q = where_of(select_from(one(col("a")), table("t")), std::move(cond));
  Recorder r;
  EXPECT_EQ(collect(q, false, &r), std::vector<std::string>{"filter where_clause.this"});
  EXPECT_EQ(*r.facts[0].expression, expected);
  // A span belongs to a clause that is just a column; an And has none.
  EXPECT_FALSE(r.facts[0].span.has_value());
}

// GROUP BY a, b + 1 ORDER BY x DESC: each element of a list is a fact of its own, and the facts of
// GROUP BY come before those of ORDER BY.
TEST(ColumnUses, GroupAndOrderElements) {
  ast::Select s = select_from(one(col("a")), table("t"));
  ast::GroupBy g{};
  g.expressions.push_back(col("a", 10));
  g.expressions.push_back(bin(K::Add, col("b"), num("1")));
  s.group_by = std::move(g);
  ast::OrderBy o{};
  ast::Ordered x = ordered(col("x"));
  x.desc = true;
  // The fact is for the sorted expression inside the Ordered node, hence the closing `this` in the
  // expected path and the plain column x as its expression.
  o.expressions.push_back(std::move(x));
  s.order_by = std::move(o);
  Recorder r;
  const Expression q = Expression::make(std::move(s));
  EXPECT_EQ(collect(q, false, &r),
            (std::vector<std::string>{"group group_by.expressions[0]", "group group_by.expressions[1]",
                                      "order order_by.expressions[0].this"}));
  // The one-letter column built at 10 covers 10 up to, but not including, 11. The sum b + 1 is no
  // plain column, so its fact has no span although it holds one.
  EXPECT_EQ(r.facts[0].span, (ColumnUseSpan{10, 11}));
  EXPECT_FALSE(r.facts[1].span.has_value());
  EXPECT_EQ(*r.facts[2].expression, col("x"));
}

// SELECT a FROM t GROUP BY /* c */ a: the comment wraps the column, whose
// span the fact still carries.
TEST(ColumnUses, CommentedColumnKeepsItsSpan) {
  ast::Select s = select_from(one(col("a")), table("t"));
  ast::GroupBy g{};
  ast::Annotated wrapped{col("a", 34), {}, {}};
  wrapped.trailing_comments.push_back(" c ");
  g.expressions.push_back(Expression::make(ExpressionKind::Annotated, std::move(wrapped)));
  s.group_by = std::move(g);
  Recorder r;
  const Expression q = Expression::make(std::move(s));
  // The fact stands at the wrapper's place in the list, so the path is the one a bare column would
  // have; the span 34 to 35 comes from the column inside.
  EXPECT_EQ(collect(q, false, &r), std::vector<std::string>{"group group_by.expressions[0]"});
  EXPECT_EQ(r.facts[0].span, (ColumnUseSpan{34, 35}));
}

// SELECT a FROM t1 JOIN t2 ON a = b JOIN t3 AS x ON a = b.
Expression two_joins() {
  ast::Select s = select_from(one(col("a")), table("t1"));
  // Only the second join has an alias, and it is that alias, not t3, that the test below expects
  // as the name of the later source.
  for (auto [t, alias] : {std::pair{"t2", ""}, std::pair{"t3", "x"}}) {
    ast::Join j{};
    j.this_ = table(t, alias);
    j.on = bin(K::Eq, col("a"), col("b"));
    s.joins.push_back(std::move(j));
  }
  return Expression::make(std::move(s));
}

// Each ON is checked with the sources joined after it, which it cannot refer to. The first has x
// after it. The second is still restricted, but as the last join it has no later names, so
// `restricted` must not be read as "the list is not empty".
TEST(ColumnUses, JoinConditionsSeeOnlyEarlierSources) {
  Recorder r;
  EXPECT_EQ(collect(two_joins(), false, &r),
            (std::vector<std::string>{"join joins[0].on", "join joins[1].on"}));
  EXPECT_TRUE(r.facts[0].restricted);
  EXPECT_EQ(r.facts[0].later, std::vector<std::string>{"x"});
  EXPECT_TRUE(r.facts[1].restricted);
  EXPECT_TRUE(r.facts[1].later.empty());
}

// Two node types here have a slot called `filter`. In the aggregate it is a clause, found directly
// in the select list and under an alias. In the array function it holds what is applied to the
// elements, so the third projection adds no line.
TEST(ColumnUses, AggregateFilterIsAFilterButArrayFilterLambdaIsNot) {
  ast::AggFunc sum{};
  sum.this_ = col("x");
  sum.filter = bin(K::Gt, col("y"), num("0"));
  // Passed without a move, and the node is used twice below: inside the alias and as a projection
  // of its own.
  Expression agg_node = Expression::make(K::Sum, sum);

  ast::Alias aliased{};
  aliased.this_ = agg_node;
  aliased.alias = id("s");

  ast::ArrayFilterFunc af{};
  af.this_ = col("arr");
  af.filter = bin(K::Gt, col("v"), num("0"));  // stands for the lambda

  std::vector<Expression> projections;
  projections.push_back(agg_node);
  projections.push_back(Expression::make(std::move(aliased)));
  projections.push_back(Expression::make(std::move(af)));
  EXPECT_EQ(collect(Expression::make(select_from(std::move(projections), table("t")))),
            (std::vector<std::string>{"filter expressions[0].filter", "filter expressions[1].this.filter"}));

  // A FILTER node holds its condition in `expression`.
  ast::Filter f{};
  f.this_ = agg(K::Sum, col("x"));
  f.expression = bin(K::Gt, col("y"), num("0"));
  // The same clause in its other shape: the path ends in `expression`, not in `filter`, yet the
  // context is the same.
  EXPECT_EQ(collect(Expression::make(select_from(one(Expression::make(std::move(f))), table("t")))),
            std::vector<std::string>{"filter expressions[0].expression"});
}

// A sink that has read a clause whole may keep the walk out of it: the
// clauses nested there are then not reported.
TEST(ColumnUses, SinkKeepsTheWalkOutOfAClause) {
  // Refuses entry to every clause but inherits the recording, so a clause still gets its own fact
  // before the walk turns away.
  struct Declining : Recorder {
    bool enter_clause_expression() override { return false; }
  };
  // Builds WHERE SUM(x) FILTER (WHERE y > 0) > 1, a clause with another clause inside it. Each
  // call makes a new tree.
  auto query = [] {
    ast::AggFunc sum{};
    sum.this_ = col("x");
    sum.filter = bin(K::Gt, col("y"), num("0"));
    return where_of(select_from(one(col("a")), table("t")),
                    bin(K::Gt, Expression::make(K::Sum, std::move(sum)), num("1")));
  };
  // With the plain recorder the walk goes on into the condition, and the outer clause is reported
  // before the one nested in it.
  EXPECT_EQ(collect(query()),
            (std::vector<std::string>{"filter where_clause.this", "filter where_clause.this.left.filter"}));
  Declining declining;
  // The query is a temporary that ends with this statement, so only the summary, which is text, is
  // read afterwards.
  collect_clause_expressions(query(), false, declining);
  EXPECT_EQ(declining.summary(), std::vector<std::string>{"filter where_clause.this"});
}

// A room kept across walks serves each as a fresh one: what an earlier walk
// (or one cut short) left in it is not read.
TEST(ColumnUses, OneRoomServesWalkAfterWalk) {
  // The three shapes use different parts of the walk: join conditions, a window below an operator
  // in a select item, and the top-level WHERE and GROUP BY.
  auto joined = two_joins;
  auto windowed = [] {
    ast::WindowFunction w{};
    w.this_ = agg(K::Sum, col("a"));
    w.over.partition_by.push_back(col("p"));
    return Expression::make(select_from(one(bin(K::Mul, Expression::make(std::move(w)), num("2"))), table("t")));
  };
  auto grouped = [] {
    ast::Select s = select_from(one(col("a")), table("t"));
    ast::GroupBy g{};
    g.expressions.push_back(col("a"));
    s.group_by = std::move(g);
    return where_of(std::move(s), bin(K::Eq, col("b"), num("1")));
  };
  const std::vector<std::string> joined_paths{"join joins[0].on", "join joins[1].on"};
  const std::vector<std::string> windowed_paths{"window_partition expressions[0].left.over.partition_by[0]"};
  // WHERE is expected before GROUP BY although the lambda fills `group_by` first: the order is the
  // walk's, not that of building.
  const std::vector<std::string> grouped_paths{"filter where_clause.this", "group group_by.expressions[0]"};

  ClauseWalkRoom room;
  // Left over from a walk cut short.
  room.path.push_field("stale");
  room.text = "stale.path";
  // Together with the stale path and text above, this fills each of the three members with
  // something that belongs to no query here.
  room.scan.push_back(nullptr);
  // Two rounds make the first shape run after two different leftovers: the stale entries in round
  // 0 and the grouped query in round 1. The other shapes follow their neighbour in the list.
  for (int round = 0; round < 2; ++round) {
    // The unary plus turns each lambda into a plain function pointer; without it the pairs would
    // have different types and could not share one list.
    for (const auto& [make, expected] :
         {std::pair{+joined, &joined_paths}, std::pair{+windowed, &windowed_paths}, std::pair{+grouped, &grouped_paths}}) {
      const Expression q = make();
      Recorder r;
      collect_clause_expressions(q, false, r, room);
      EXPECT_EQ(r.summary(), *expected) << "round " << round;
      // The same query walked without a room passed in must give the same facts, so the kept room
      // changes nothing.
      EXPECT_EQ(r.summary(), collect(q)) << "round " << round;
    }
  }
}

// The question is put to the kind alone, with no node at hand. A kind that can hold a clause must
// therefore answer false even for a node whose clause slots are empty, such as a plain SUM(a).
TEST(ColumnUses, KindsThatHostNoClause) {
  struct Row {
    ExpressionKind kind;
    bool hosts_none;
  };
  const Row rows[] = {
      {K::Column, true},          {K::Literal, true},         {K::Eq, true},
      {K::And, true},             {K::Paren, true},           {K::Cast, true},
      {K::Case, true},            {K::In, true},              {K::Anonymous, true},
      {K::IsNull, true},          {K::Function, true},        {K::Exists, true},
      // A table's slots are names, hints, a sample and time travel.
      {K::Table, true},
      // An aggregate has FILTER and ORDER BY slots, a window its PARTITION,
      // ORDER and frame slots, a FILTER node its condition; queries are left
      // to the walk.
      {K::Sum, false},            {K::Count, false},          {K::ArrayAgg, false},
      {K::WindowFunction, false}, {K::WithinGroup, false},    {K::Filter, false},
      {K::Select, false},         {K::Subquery, false},
  };
  // The kind is printed as its number, which tells the rows apart when one fails.
  for (const Row& r : rows) EXPECT_EQ(hosts_no_clause(r.kind), r.hosts_none) << static_cast<int>(r.kind);
}

// SUM(a) OVER (PARTITION BY p ORDER BY o ROWS BETWEEN 1 PRECEDING AND CURRENT ROW): three clauses
// of one window, each with its own context.
TEST(ColumnUses, WindowPartitionOrderAndFrame) {
  ast::WindowFunction w{};
  w.this_ = agg(K::Sum, col("a"));
  w.over.partition_by.push_back(col("p"));
  w.over.order_by.push_back(ordered(col("o")));
  ast::WindowFrame frame{};
  frame.kind = ast::WindowFrameKind::Rows;
  frame.start = ast::WindowFrameBound(ast::WindowFrameBound::Preceding{num("1")});
  // CURRENT ROW is a bare tag with no expression in it, so the end of the frame adds no fact; only
  // the 1 of the start does, at `frame.start[0]`.
  frame.end = ast::WindowFrameBound(ast::WindowFrameBound::Tag::CurrentRow);
  w.over.frame = std::move(frame);
  EXPECT_EQ(collect(Expression::make(select_from(one(Expression::make(std::move(w))), table("t")))),
            (std::vector<std::string>{"window_partition expressions[0].over.partition_by[0]",
                                      "window_order expressions[0].over.order_by[0].this",
                                      "window_frame expressions[0].over.frame.start[0]"}));
}

// An `order_by` that belongs to an aggregate gives `aggregate_order`, both for WITHIN GROUP and
// for an ordering inside the call. The select's own ORDER BY gives `order`, and a window's gives
// `window_order`.
TEST(ColumnUses, AggregateOrderingBelowTheTop) {
  ast::WithinGroup wg{};
  wg.this_ = agg(K::Sum, col("a"));
  wg.order_by.push_back(ordered(col("x")));
  ast::AggFunc arr{};
  arr.this_ = col("y");
  arr.order_by.push_back(ordered(col("z")));
  std::vector<Expression> projections;
  projections.push_back(Expression::make(std::move(wg)));
  projections.push_back(Expression::make(K::ArrayAgg, std::move(arr)));
  EXPECT_EQ(collect(Expression::make(select_from(std::move(projections), table("t")))),
            (std::vector<std::string>{"aggregate_order expressions[0].order_by[0].this",
                                      "aggregate_order expressions[1].order_by[0].this"}));
}

// A select item is looked through by the kinds of its nodes before it is
// walked with paths: a clause nested under plain aggregates and operators is
// still found, and an item holding none yields nothing.
TEST(ColumnUses, ClausesNestedInSelectItems) {
  auto count_filtered = [] {
    ast::CountFunc c{};
    c.this_ = col("b");
    c.filter = bin(K::Gt, col("y"), num("0"));
    return Expression::make(K::Count, std::move(c));
  };
  auto ordered_agg = [] {
    ast::AggFunc a{};
    a.this_ = col("y");
    a.order_by.push_back(ordered(col("z")));
    return Expression::make(K::ArrayAgg, std::move(a));
  };
  auto ranked_by = [] {
    ast::AggFunc a{};
    a.this_ = col("v");
    // Only the first half of the pair, the column ts, is an expression; the flag beside it is no
    // child. The expected path therefore ends in `having_max[0]`.
    a.having_max = std::make_pair(col("ts"), true);
    return Expression::make(K::AnyValue, std::move(a));
  };
  auto window = [] {
    ast::WindowFunction w{};
    w.this_ = agg(K::Sum, col("a"));
    w.over.partition_by.push_back(col("p"));
    return Expression::make(std::move(w));
  };
  // A select item with the facts it must yield; `name` appears in the message when the case fails.
  struct Case {
    const char* name;
    Expression item;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases;
  // Each builder's clause is put one level down, under an operator, a plain aggregate or
  // parentheses, so that looking at the top node of the item is not enough to find it.
  cases.push_back({"count filter under an operator", bin(K::Add, col("a"), count_filtered()),
                   {"filter expressions[0].right.filter"}});
  cases.push_back({"ordered aggregate under a plain one", agg(K::Sum, ordered_agg()),
                   {"aggregate_order expressions[0].this.order_by[0].this"}});
  cases.push_back({"HAVING MAX under parentheses", paren(ranked_by()),
                   {"aggregate_order expressions[0].this.having_max[0]"}});
  cases.push_back({"window under an operator", bin(K::Mul, window(), num("2")),
                   {"window_partition expressions[0].left.over.partition_by[0]"}});
  // The opposite case: the same kinds, Sum and Count, with their clause slots left empty. Kinds
  // that may host a clause must not produce a fact by themselves.
  ast::CountFunc count{};
  count.this_ = col("b");
  cases.push_back({"plain aggregates and operators",
                   bin(K::Add, agg(K::Sum, col("a")), Expression::make(K::Count, std::move(count))), {}});
  // The item is moved out of its case, so each case can run only once.
  for (Case& c : cases)
    EXPECT_EQ(collect(Expression::make(select_from(one(std::move(c.item)), table("t")))), c.expected) << c.name;
}

TEST(ColumnUses, NestedQueriesAreScopesOfTheirOwn) {
  // WHERE a IN (SELECT b FROM u WHERE c = 1): the condition gets its fact,
  // nothing inside the subquery does.
  Expression inner = where_of(select_from(one(col("b")), table("u")), bin(K::Eq, col("c"), num("1")));
  ast::Subquery sq{};
  sq.this_ = std::move(inner);
  ast::In in{};
  in.this_ = col("a");
  in.query = Expression::make(std::move(sq));
  ast::Select outer = select_from(one(col("a")), table("t"));
  // A CTE with a WHERE of its own, e = 2, gives the walk a second way out of the scope beside the
  // IN subquery.
  ast::With with{};
  ast::Cte cte{};
  cte.alias = id("c");
  cte.this_ = where_of(select_from(one(col("d")), table("v")), bin(K::Eq, col("e"), num("2")));
  with.ctes.push_back(std::move(cte));
  outer.with = std::move(with);
  Expression q = where_of(std::move(outer), Expression::make(std::move(in)));
  // One fact, for the whole IN condition. Had the walk entered the subquery or the CTE, c = 1 or e
  // = 2 would appear as further filters.
  EXPECT_EQ(collect(q), std::vector<std::string>{"filter where_clause.this"});
}

// The same tree is walked twice and only the flag differs: with it each select item is a fact,
// without it the query has none.
TEST(ColumnUses, SetOperationBranchProjections) {
  std::vector<Expression> projections;
  projections.push_back(col("a"));
  projections.push_back(col("b"));
  Expression q = Expression::make(select_from(std::move(projections), table("t")));
  EXPECT_EQ(collect(q, true), (std::vector<std::string>{"set_operation_filter expressions[0]",
                                                        "set_operation_filter expressions[1]"}));
  EXPECT_TRUE(collect(q, false).empty());
}

TEST(ColumnUses, WhereBelowTheTopIsNoFact) {
  // A WHERE node reached below the scope's top (here through a Paren) is not
  // the scope's filter.
  ast::Where w{};
  w.this_ = col("x");
  // The path to x starts at `expressions[0]` and goes through the parentheses; it never has the
  // `where_clause` segment that marks the scope's own filter.
  Expression q = Expression::make(select_from(one(paren(Expression::make(std::move(w)))), table("t")));
  EXPECT_TRUE(collect(q).empty());
}

// Asks the rule directly, with hand-made paths and empty nodes. The path `filter` alone does not
// decide: below a Count it is a clause, below the array function it is not.
TEST(ColumnUses, ContextRulesOnPaths) {
  Expression select = Expression::make(ast::Select{});
  Expression count = Expression::make(ast::CountFunc{});
  Expression array_filter = Expression::make(ast::ArrayFilterFunc{});
  ChildPath p;
  p.push_field("filter");
  EXPECT_EQ(column_use_context(p.view(), false, false, count), ColumnUseContext::Filter);
  EXPECT_EQ(column_use_context(p.view(), false, false, array_filter), std::nullopt);
  // Spells windows[0].spec.order_by[0].this, an ordering in a named window of the select. It must
  // count as a window's ordering although the path starts at the SELECT, whose own ORDER BY has
  // another context.
  ChildPath w;
  w.push_field("windows");
  w.push_position(SegmentKind::Index, 0);
  w.push_field("spec");
  w.push_field("order_by");
  w.push_position(SegmentKind::Index, 0);
  w.push_field("this");
  EXPECT_EQ(column_use_context(w.view(), true, false, select), ColumnUseContext::WindowOrder);
  // A position never matches a name, and the empty path has no clause.
  EXPECT_EQ(column_use_context(PathView{}, true, false, select), std::nullopt);
}

TEST(ColumnUses, TopLevelItemsAndSourcesAreNoClause) {
  // The children of a SELECT: a select item is a clause only for a branch
  // that filters a set operation; a joined source never is, its condition
  // always is.
  Expression select = Expression::make(ast::Select{});
  // `expected` is empty where the path leads to no clause. The paired rows that differ only in
  // `set_op` show that the flag changes select items but not FROM sources.
  struct Case {
    std::vector<std::string> fields;  // "#" stands for a position
    bool set_op;
    std::optional<ColumnUseContext> expected;
  };
  const std::vector<Case> cases = {
      {{"expressions", "#"}, false, std::nullopt},
      {{"expressions", "#"}, true, ColumnUseContext::SetOperationFilter},
      {{"from", "expressions", "#"}, false, std::nullopt},
      {{"from", "expressions", "#"}, true, std::nullopt},
      {{"joins", "#", "this"}, false, std::nullopt},
      {{"joins", "#", "on"}, false, ColumnUseContext::Join},
      {{"joins", "#", "match_condition"}, true, ColumnUseContext::Join},
      {{"group_by", "expressions", "#"}, false, ColumnUseContext::Group},
  };
  for (const Case& c : cases) {
    ChildPath p;
    for (const std::string& f : c.fields) {
      // Each "#" becomes index 1, so the row for a join condition asks about joins[1].on.
      if (f == "#") p.push_position(SegmentKind::Index, 1);
      else p.push_field(f);
    }
    EXPECT_EQ(column_use_context(p.view(), true, c.set_op, select), c.expected) << path_template_text(p.view());
  }
}

// The clauses of a MATCH_RECOGNIZE, by the path below it; the same ORDER BY
// path below an aggregate orders the aggregate's rows instead.
TEST(ColumnUses, MatchRecognizeClausesOnPaths) {
  // Both nodes are left empty: the answers rest on the path and on the kind of the node it starts
  // from, not on what its slots hold.
  const Expression match = Expression::make(ast::MatchRecognize{});
  const Expression count = Expression::make(ast::CountFunc{});
  // `field` is read only for a Field segment and `position` only for the other kinds, so each row
  // fills the unused one with "" or 0.
  struct Segment {
    SegmentKind kind;
    std::string_view field;
    std::uint64_t position;
  };
  struct Row {
    std::vector<Segment> path;
    const Expression* parent;
    std::optional<ColumnUseContext> expected;
  };
  using C = ColumnUseContext;
  constexpr SegmentKind F = SegmentKind::Field, I = SegmentKind::Index, M = SegmentKind::Member;
  const std::vector<Row> rows = {
      {{{F, "partition_by", 0}, {I, "", 0}}, &match, C::WindowPartition},
      {{{F, "order_by", 0}, {I, "", 1}, {F, "this", 0}}, &match, C::WindowOrder},
      {{{F, "order_by", 0}, {I, "", 1}, {F, "this", 0}}, &count, C::AggregateOrder},
      {{{F, "measures", 0}, {I, "", 0}, {F, "this", 0}}, &match, C::WindowFrame},
      {{{F, "define", 0}, {I, "", 2}, {M, "", 1}}, &match, C::Filter},
      // The input is no clause, nor is a path that stops short of one.
      {{{F, "this", 0}}, &match, std::nullopt},
      {{{F, "measures", 0}}, &match, std::nullopt},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ChildPath p;
    for (const Segment& s : rows[i].path) {
      // The segment's own kind is passed on, which keeps an Index and a Member with the same
      // number apart, as in the `define` row.
      if (s.kind == F) p.push_field(s.field);
      else p.push_position(s.kind, s.position);
    }
    EXPECT_EQ(column_use_context(p.view(), false, false, *rows[i].parent), rows[i].expected) << "row " << i;
  }
}

// One fact for a chain of 200000 nested Ands. A walk that called itself once per level would need
// as many stack frames.
TEST(ColumnUses, DeepConditionDoesNotOverflow) {
  Expression q = where_of(select_from(one(col("a")), table("t")), left_chain(K::And, 200000));
  EXPECT_EQ(collect(q), std::vector<std::string>{"filter where_clause.this"});
  // A tree this deep is handed over to be taken apart instead of being left to the end of the
  // scope.
  dismantle(std::move(q));
}

}  // namespace
}  // namespace varilex
