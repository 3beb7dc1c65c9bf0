// Throughput of the node-wide operations on a mid-sized query tree: copy,
// equality, JSON and release.
#include <benchmark/benchmark.h>

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_table_refs.h"

namespace {

using namespace varilex;
using namespace varilex::ast;
using K = ExpressionKind;

// Both strings are copied into the new node, so building a column costs string copies as well as
// the node itself.
Expression column(const std::string& name, const std::string& table) {
  Column c;
  c.name.name = name;
  c.table = Identifier{table, false, {}, std::nullopt};
  return Expression::make(std::move(c));
}

// The same BinaryOp record serves Add, Eq, And and Gt here, so the kind has to be passed beside
// it.
Expression binary(K kind, Expression l, Expression r) {
  BinaryOp op;
  op.left = std::move(l);
  op.right = std::move(r);
  return Expression::make(kind, std::move(op));
}

// SELECT with 100 projections (columns, calls, arithmetic) and a WHERE of 50
// ANDed comparisons: about 1,000 nodes.
Expression query() {
  Select s;
  // The remainder of i picks the shape: 0 gives t.c0, 1 gives coalesce(t.c1, 0) AS c1, 2 gives
  // t.c2 + 1. Over 100 rounds that makes 34, 33 and 33 of them.
  for (int i = 0; i < 100; ++i) {
    std::string n = "c" + std::to_string(i);
    if (i % 3 == 0) {
      s.expressions.push_back(column(n, "t"));
    } else if (i % 3 == 1) {
      Function f;
      f.name = "coalesce";
      f.args.push_back(column(n, "t"));
      f.args.push_back(Expression::make(Literal(Literal::Number{"0"})));
      Alias a;
      a.this_ = Expression::make(std::move(f));
      a.alias.name = n;
      s.expressions.push_back(Expression::make(std::move(a)));
    } else {
      s.expressions.push_back(binary(K::Add, column(n, "t"), Expression::make(Literal(Literal::Number{"1"}))));
    }
  }
  Expression cond = binary(K::Eq, column("k", "t"), Expression::make(Literal(Literal::String{"x"})));
  // Each round puts the whole condition so far under the left side of a new And, so the 49 Ands
  // form a left-deep chain over 50 comparisons, with the Eq at the bottom.
  for (int i = 0; i < 49; ++i)
    cond = binary(K::And, std::move(cond),
                  binary(K::Gt, column("v" + std::to_string(i), "t"), Expression::make(Literal(Literal::Number{"5"}))));
  Where w;
  w.this_ = std::move(cond);
  s.where_clause = std::move(w);
  From from;
  TableRef t;
  t.name.name = "events";
  from.expressions.push_back(Expression::make(K::Table, std::move(t)));
  s.from = std::move(from);
  return Expression::make(std::move(s));
}

void BM_Copy(benchmark::State& state) {
  Expression q = query();
  for (auto _ : state) {
    // The copy is destroyed at the end of each round, so its release is timed too.
    Expression c = q;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_Copy);

void BM_Equal(benchmark::State& state) {
  // Two separate builds of the same query, so no difference ends the comparison early.
  Expression a = query(), b = query();
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_Equal);

void BM_Json(benchmark::State& state) {
  Expression q = query();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string j = expression_json(q);
    // Summed over the rounds, so the total needs no multiplying by the iteration count.
    bytes += j.size();
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Json);

void BM_BuildAndRelease(benchmark::State& state) {
  for (auto _ : state) {
    Expression q = query();
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_BuildAndRelease);

}  // namespace
