// Writers of the kinds described in sql/ast/nodes/index_view_schema_ddl.toml
// that stand as clause fragments: a name with its parenthesised list.
#include "sql/ast/records.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

GenStatus generate_schema(Generator& g, const ast::Schema& s) {
  if (s.this_.has_value()) VANTREL_TRY(generate_subexpression(g, *s.this_));
  if (s.expressions.empty()) return gen_ok();
  if (s.this_.has_value()) g.write(' ');
  g.write('(');
  VANTREL_TRY(generate_list(g, s.expressions));
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
