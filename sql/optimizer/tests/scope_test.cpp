// Scope cases (cases/scopes.cases): the scope tree of each statement written
// as text, or with walk=df / walk=bf the node kinds an ExpressionWalk of the
// statement yields.
//
// A scope is written KIND(name:SOURCEKIND, ...) followed by its non-empty
// child lists, each as " list[child; child]" in the order cte, derived,
// lateral, sub, set. KIND is root, sub, derived, cte, set or lateral;
// SOURCEKIND is T (table), Q (query), C (CTE) or F (table function). A
// correlated scope has "*" after its kind; outer columns follow the kind as
// "<a,b>".
#include <gtest/gtest.h>

#include "sql/ast/expression.h"
#include "sql/ast/generated/kinds.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/tests/case_lines.h"
#include "sql/parser/core/entries.h"

namespace varilex::optimizer::tests {
namespace {

const char* kind_text(ScopeKind k) {
  switch (k) {
    case ScopeKind::Root: return "root";
    case ScopeKind::Subquery: return "sub";
    case ScopeKind::DerivedTable: return "derived";
    case ScopeKind::Cte: return "cte";
    case ScopeKind::SetOperand: return "set";
    case ScopeKind::LateralSubquery: return "lateral";
  }
  return "?";
}

const char* source_text(SourceKind k) {
  switch (k) {
    case SourceKind::Table: return "T";
    case SourceKind::Query: return "Q";
    case SourceKind::Cte: return "C";
    case SourceKind::TableFunction: return "F";
  }
  return "?";
}

std::string render(const QueryScope& s) {
  std::string out = kind_text(s.kind);
  if (s.can_be_correlated) out += "*";
  if (!s.outer_columns.empty()) {
    out += "<";
    for (std::size_t i = 0; i < s.outer_columns.size(); ++i) out += (i ? "," : "") + s.outer_columns[i];
    out += ">";
  }
  out += "(";
  bool first = true;
  for (const auto& [name, src] : s.sources) {
    if (!first) out += ", ";
    first = false;
    out += name + ":" + source_text(src.kind);
    if (s.lateral_sources.contains(name)) out += "L";
  }
  out += ")";
  auto list = [&](const char* label, const std::vector<QueryScope>& children) {
    if (children.empty()) return;
    out += std::string(" ") + label + "[";
    for (std::size_t i = 0; i < children.size(); ++i) out += (i ? "; " : "") + render(children[i]);
    out += "]";
  };
  list("cte", s.cte_scopes);
  list("derived", s.derived_table_scopes);
  list("lateral", s.lateral_scopes);
  list("sub", s.subquery_scopes);
  list("set", s.set_operand_scopes);
  return out;
}

std::string run(const Case& c) {
  auto parsed = parse_sql(dialect_from_type(c.dialect), c.sql);
  if (!parsed.ok()) return "parse error: " + parsed.error().message;
  std::string out;
  for (const Expression& statement : *parsed) {
    if (!out.empty()) out += " | ";
    auto walk = c.options.find("walk");
    if (walk != c.options.end()) {
      ExpressionWalk w(statement, walk->second == "bf");
      std::string kinds;
      while (const Expression* n = w.next()) kinds += (kinds.empty() ? "" : " ") + std::string(kind_name(n->kind()));
      out += kinds;
      continue;
    }
    if (c.options.contains("derive")) {
      QueryScope full = build_query_scope_no_schema(statement);
      out += render(build_query_scope(full));
      continue;
    }
    out += render(build_query_scope_no_schema(statement));
  }
  return out;
}

TEST(ScopeCases, File) {
  std::vector<std::string> problems;
  auto cases = read_cases(case_dir() + "/scopes.cases", problems);
  for (const auto& p : problems) ADD_FAILURE() << p;
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.where << ": " << c.sql;
}

}  // namespace
}  // namespace varilex::optimizer::tests
