// CREATE TASK and CREATE SYNONYM.
#include "sql/ast/records.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/utf8.h"

namespace varilex {

GenStatus generate_create_task(Generator& g, const ast::CreateTask& t) {
  write_keyword(g, "CREATE");
  if (t.or_replace) write_keyword(g, " OR REPLACE");
  write_keyword(g, " TASK");
  if (t.if_not_exists) write_keyword(g, " IF NOT EXISTS");
  // The name and the options are the source's own text.
  g.write(' ');
  g.write(t.name);
  if (!t.properties.empty()) {
    // The options go out verbatim, so a separating space is added only when the text does not
    // bring its own: "WAREHOUSE = wh" gets one, while text starting with a newline keeps its
    // layout. Calling front() relies on the emptiness check above.
    if (t.properties.front() != '\n' && t.properties.front() != ' ') g.write(' ');
    g.write(t.properties);
  }
  write_keyword(g, " AS ");
  // The body is a tree node, not stored text, so it goes through the expression writer, whose
  // status becomes the result.
  return generate_subexpression(g, t.body);
}

GenStatus generate_create_synonym(Generator& g, const ast::CreateSynonym& s) {
  write_keyword(g, "CREATE SYNONYM");
  g.write(' ');
  VANTREL_TRY(generate_table_with_leading_comments(g, s.name));
  g.write(' ');
  write_keyword(g, "FOR");
  g.write(' ');
  return generate_table_with_leading_comments(g, s.target);
}

}  // namespace varilex
