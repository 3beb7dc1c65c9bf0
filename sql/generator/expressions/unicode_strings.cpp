// Unicode-escape strings: U&'...' with an optional UESCAPE.
#include "sql/ast/records.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

GenStatus generate_unicode_string(Generator& g, const ast::UnicodeString& s) {
  g.write("U&");
  VANTREL_TRY(generate_subexpression(g, s.this_));
  if (!s.escape.has_value()) return gen_ok();
  write_keyword(g, " UESCAPE ");
  return generate_subexpression(g, *s.escape);
}

}  // namespace varilex
