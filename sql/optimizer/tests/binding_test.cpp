// Lambda binding and DML as SELECT (cases/binding.cases).
//   DIALECT: SQL ==> NODES    with the option `lambda`: the column, identifier,
//                             field-access and cast nodes of the statement
//                             after binding, in pre-order: col:t.a, id:x,
//                             dot:x.f (its base follows), cast:TYPE
//   DIALECT dml: SQL ==> SQL  the SELECT of a DML statement, written back
//                             ("none" for any other statement)
#include <gtest/gtest.h>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/resolve/lambda_binding.h"
#include "sql/optimizer/tests/case_lines.h"
#include "sql/parser/core/entries.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer::tests {
namespace {

using K = ExpressionKind;

std::string nodes_of(const Expression& root, const Dialect& dialect) {
  std::string out;
  auto add = [&](const std::string& t) { out += (out.empty() ? "" : " ") + t; };
  DfsIter it(root);
  while (const Expression* n = it.next()) {
    switch (n->kind()) {
      case K::Column: {
        const auto& c = n->as<ast::Column>();
        add("col:" + (c.table ? c.table->name + "." : std::string()) + c.name.name);
        break;
      }
      case K::Identifier:
        add("id:" + n->as<ast::Identifier>().name);
        break;
      case K::Dot:
        add("dot:" + n->as<ast::DotAccess>().field.name);
        break;
      case K::Cast: {
        auto text = generate_sql(dialect, Expression::make(K::DataType, n->as<ast::Cast>().to));
        add("cast:" + (text.ok() ? *text : std::string("?")));
        break;
      }
      default:
        break;
    }
  }
  return out;
}

std::string run(const Case& c) {
  const Dialect dialect = dialect_from_type(c.dialect);
  auto parsed = parse_sql(dialect, c.sql);
  if (!parsed.ok()) return "parse error: " + parsed.error().message;
  Expression& statement = (*parsed)[0];
  if (c.options.contains("dml")) {
    auto select = dml_as_select(statement);
    if (!select) return "none";
    auto text = generate_sql(dialect, *select);
    return text.ok() ? *text : "generate error: " + text.error().message;
  }
  return nodes_of(bind_lambda_parameters(std::move(statement), c.dialect), dialect);
}

TEST(BindingCases, File) {
  std::vector<std::string> problems;
  auto cases = read_cases(case_dir() + "/binding.cases", problems);
  for (const auto& p : problems) ADD_FAILURE() << p;
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) EXPECT_EQ(run(c), c.expected) << c.where << ": " << c.sql;
}

}  // namespace
}  // namespace varilex::optimizer::tests
