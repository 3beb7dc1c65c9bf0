// Set-operation nodes with their operator word, pipe stages, recursive
// WITH search clauses, query options, projections and SELECT TRANSFORM.
#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"

namespace varilex {

// Writes query-level nodes by printing keywords and operators between their parts and sending each
// part back through generate_subexpression, so nested queries and pipe stages recurse naturally.
// Optional parts bring their own leading space and keyword, and vanish together with them. Here a
// set operation first reports the fields it cannot place, then writes WITH, the left query, the
// operator and the right query.
GenStatus generate_set_operation(Generator& g, const ast::SetOperation& s) {
  // The side and ON of a positional set operation have no place here.
  VANTREL_TRY(expr_detail::report_dropped(g, "the side and ON condition of a set operation",
                                          s.side.has_value() || s.on.has_value()));
  if (s.with_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *s.with_));
    g.write(' ');
  }
  VANTREL_TRY(generate_subexpression(g, s.this_));
  g.write(' ');
  if (s.kind.has_value()) expr_detail::write_stored_word(g, *s.kind);
  // The quantifier is written in both cases, so a UNION with distinct false reads UNION ALL and
  // never relies on the default of a dialect.
  write_keyword(g, s.distinct ? " DISTINCT" : " ALL");
  if (s.by_name.has_value()) write_keyword(g, " BY NAME");
  g.write(' ');
  return generate_subexpression(g, s.expression);
}

GenStatus generate_pipe_operator(Generator& g, const ast::PipeOperator& p) {
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write(" |> ");
  return generate_subexpression(g, p.expression);
}

GenStatus generate_recursive_with_search(Generator& g, const ast::RecursiveWithSearch& s) {
  // The comparison is exact, so only upper-case "CYCLE" takes this branch; every other kind is
  // taken as a search order word, as in SEARCH BREADTH FIRST BY.
  if (s.kind == "CYCLE") {
    write_keyword(g, "CYCLE ");
  } else {
    write_keyword(g, "SEARCH ");
    // The search order word keeps the case it was written in.
    if (is_plain_identifier(s.kind)) {
      g.write(s.kind);
    } else {
      expr_detail::write_stored_word(g, s.kind);
    }
    write_keyword(g, " FIRST BY ");
  }
  VANTREL_TRY(generate_subexpression(g, s.this_));
  write_keyword(g, " SET ");
  VANTREL_TRY(generate_subexpression(g, s.expression));
  if (s.using_.has_value()) {
    write_keyword(g, " USING ");
    VANTREL_TRY(generate_subexpression(g, *s.using_));
  }
  return gen_ok();
}

GenStatus generate_query_option(Generator& g, const ast::QueryOption& o) {
  VANTREL_TRY(generate_subexpression(g, o.this_));
  if (!o.expression.has_value()) return gen_ok();
  g.write(" = ");
  return generate_subexpression(g, *o.expression);
}

GenStatus generate_projection_def(Generator& g, const ast::ProjectionDef& p) {
  write_keyword(g, "PROJECTION ");
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, p.expression));
  g.write(')');
  return gen_ok();
}

GenStatus generate_query_transform(Generator& g, const ast::QueryTransform& t) {
  write_keyword(g, "TRANSFORM");
  g.write('(');
  VANTREL_TRY(generate_list(g, t.expressions));
  g.write(')');
  // The order of this table is the order of the SQL clauses. The two row formats surround the
  // USING script and its schema, and swapping them would exchange the input and output formats.
  // Their prefix is just a space, so their own expressions must supply the keywords.
  const std::pair<const std::optional<Expression>*, std::string_view> clauses[] = {
      {&t.row_format_before, " "}, {&t.record_writer, " RECORDWRITER "}, {&t.command_script, " USING "},
      {&t.schema, " AS "},         {&t.row_format_after, " "},         {&t.record_reader, " RECORDREADER "},
  };
  for (const auto& [field, prefix] : clauses) {
    if (!field->has_value()) continue;
    write_keyword(g, prefix);
    VANTREL_TRY(generate_subexpression(g, **field));
  }
  return gen_ok();
}

}  // namespace varilex
