// REGEXP_EXTRACT and REGEXP_REPLACE with their arguments in field order.
#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"

namespace varilex {

// Both writers pass a function name and pointers to the operands to the shared call helper, so the
// list order is the SQL argument order; opt covers the group and flags, which a node may lack.
GenStatus generate_regexp_extract(Generator& g, const ast::RegexpExtractFunc& r) {
  return expr_detail::generate_call(g, "REGEXP_EXTRACT", {&r.this_, &r.pattern, expr_detail::opt(r.group)});
}

GenStatus generate_regexp_replace(Generator& g, const ast::RegexpReplaceFunc& r) {
  return expr_detail::generate_call(g, "REGEXP_REPLACE",
                                    {&r.this_, &r.pattern, &r.replacement, expr_detail::opt(r.flags)});
}

}  // namespace varilex
