// FIRST_VALUE and LAST_VALUE with their null treatment and the Hive form.
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

// Hive reads IGNORE NULLS as a TRUE second argument.
GenStatus generate_first_last_value(Generator& g, std::string_view name, const ast::ValueFunc& f) {
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // Comparing the optional with true matches a set IGNORE NULLS only, so an absent treatment and
  // RESPECT NULLS both fall through to the general form. On Hive, FIRST_VALUE(x IGNORE NULLS)
  // becomes FIRST_VALUE(x, TRUE).
  if (g.targets(DialectType::Hive) && f.ignore_nulls == true) {
    g.write(", ");
    write_keyword(g, "TRUE");
    g.write(')');
    return gen_ok();
  }
  if (!f.order_by.empty()) {
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, f.order_by));
  }
  // One config flag picks the side of the closing parenthesis. The two tests below use it in
  // opposite senses, so the treatment is written at most once: FIRST_VALUE(x IGNORE NULLS) when
  // set, FIRST_VALUE(x) IGNORE NULLS when not.
  const bool inside = g.config().null_treatment_inside_call;
  if (f.ignore_nulls.has_value() && inside) {
    g.write(' ');
    write_keyword(g, *f.ignore_nulls ? "IGNORE NULLS" : "RESPECT NULLS");
  }
  g.write(')');
  if (f.ignore_nulls.has_value() && !inside) {
    g.write(' ');
    write_keyword(g, *f.ignore_nulls ? "IGNORE NULLS" : "RESPECT NULLS");
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_first_value(Generator& g, const ast::ValueFunc& f) {
  return generate_first_last_value(g, "FIRST_VALUE", f);
}

GenStatus generate_last_value(Generator& g, const ast::ValueFunc& f) {
  return generate_first_last_value(g, "LAST_VALUE", f);
}

}  // namespace varilex
