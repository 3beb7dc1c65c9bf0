// Pieces of DML statements: one branch of a multi-table INSERT, a COPY
// parameter and the ON EMPTY / ON ERROR / ON NULL behaviour clause.
#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"

namespace varilex {

GenStatus generate_conditional_insert(Generator& g, const ast::ConditionalInsert& c) {
  if (c.else_.has_value()) {
    write_keyword(g, "ELSE ");
  } else if (c.expression.has_value()) {
    write_keyword(g, "WHEN ");
    VANTREL_TRY(generate_subexpression(g, *c.expression));
    write_keyword(g, " THEN ");
  }
  if (!c.this_.is(ExpressionKind::Insert)) return generate_subexpression(g, c.this_);
  // A branch names its target and rows; the rest of an INSERT has no place
  // in it.
  const auto& insert = c.this_.as<ast::Insert>();
  write_keyword(g, "INTO ");
  VANTREL_TRY(generate_table_reference(g, insert.table));
  if (!insert.columns.empty()) {
    g.write(' ');
    VANTREL_TRY(generate_identifier_list(g, insert.columns));
  }
  if (!insert.values.empty()) {
    write_keyword(g, " VALUES");
    for (std::size_t i = 0; i < insert.values.size(); ++i) {
      if (i) g.write(", ");
      g.write(" (");
      VANTREL_TRY(generate_list(g, insert.values[i]));
      g.write(')');
    }
  }
  return gen_ok();
}

GenStatus generate_copy_parameter(Generator& g, const ast::CopyParameter& p) {
  expr_detail::write_stored_word(g, p.name);
  const std::string_view separator = p.eq ? " = " : " ";
  if (p.value.has_value()) {
    g.write(separator);
    VANTREL_TRY(generate_subexpression(g, *p.value));
  }
  if (!p.values.empty()) {
    g.write(separator);
    g.write('(');
    VANTREL_TRY(generate_list(g, p.values));
    g.write(')');
  }
  return gen_ok();
}

GenStatus generate_on_condition(Generator& g, const ast::OnCondition& c) {
  const std::pair<const std::optional<Expression>*, std::string_view> parts[] = {
      {&c.empty, " ON EMPTY"}, {&c.error, " ON ERROR"}, {&c.null, " ON NULL"}};
  bool first = true;
  for (const auto& [value, words] : parts) {
    if (!value->has_value()) continue;
    if (!first) g.write(' ');
    first = false;
    VANTREL_TRY(generate_subexpression(g, **value));
    write_keyword(g, words);
  }
  return gen_ok();
}

}  // namespace varilex
