// Writers of the kinds described in sql/ast/nodes/aggregate_functions.toml
// that the generator core leaves to the node writers: LISTAGG, SUM_IF,
// NTILE and NTH_VALUE.
#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using D = DialectType;

// An absent filter writes nothing, so a caller can end with this call whatever the node holds. The
// keyword text brings its own leading blank, because it follows straight after a closing
// parenthesis: SUM_IF(a, b) FILTER(WHERE c).
GenStatus write_filter_clause(Generator& g, const std::optional<Expression>& filter) {
  if (!filter.has_value()) return gen_ok();
  write_keyword(g, " FILTER(WHERE ");
  VANTREL_TRY(generate_subexpression(g, *filter));
  g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus generate_list_agg(Generator& g, const ast::ListAggFunc& f) {
  write_keyword(g, "LISTAGG");
  g.write('(');
  if (f.distinct) write_keyword(g, "DISTINCT ");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.separator.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.separator));
  } else if (g.targets(D::Trino) || g.targets(D::Presto)) {
    // Their LISTAGG takes no default separator.
    g.write(", ','");
  }
  if (f.on_overflow.has_value()) {
    write_keyword(g, " ON OVERFLOW ");
    // get_if gives null for every other alternative, so whatever is not Truncate is written as
    // ERROR.
    if (const auto* t = f.on_overflow->get_if<ast::ListAggOverflow::Truncate>()) {
      write_keyword(g, "TRUNCATE");
      if (t->filler.has_value()) {
        g.write(' ');
        VANTREL_TRY(generate_subexpression(g, *t->filler));
      }
      // After TRUNCATE the count phrase is written for both values of with_count. A filler '...'
      // with with_count false gives ON OVERFLOW TRUNCATE '...' WITHOUT COUNT.
      write_keyword(g, t->with_count ? " WITH COUNT" : " WITHOUT COUNT");
    } else {
      write_keyword(g, "ERROR");
    }
  }
  // The two branches differ in where the call is closed. DuckDB gets the order inside the
  // parentheses, LISTAGG(x, ',' ORDER BY y); the others get LISTAGG(x, ',') WITHIN GROUP (ORDER BY
  // y). Each branch must therefore write its own closing parenthesis.
  if (g.targets(D::DuckDB)) {
    if (f.order_by.has_value()) {
      write_keyword(g, " ORDER BY ");
      VANTREL_TRY(generate_ordered_items(g, *f.order_by));
    }
    g.write(')');
  } else {
    g.write(')');
    if (f.order_by.has_value()) {
      write_keyword(g, " WITHIN GROUP (ORDER BY ");
      VANTREL_TRY(generate_ordered_items(g, *f.order_by));
      g.write(')');
    }
  }
  return write_filter_clause(g, f.filter);
}

GenStatus generate_sum_if(Generator& g, const ast::SumIfFunc& f) {
  VANTREL_TRY(generate_named_function_call(g, "SUM_IF", f.this_, f.condition));
  return write_filter_clause(g, f.filter);
}

GenStatus generate_ntile(Generator& g, const ast::NTileFunc& f) {
  write_keyword(g, "NTILE");
  g.write('(');
  // Without a bucket count nothing is written here, which leaves NTILE() when there is no order
  // either.
  if (f.num_buckets.has_value()) VANTREL_TRY(generate_subexpression(g, *f.num_buckets));
  if (f.order_by.has_value()) {
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, *f.order_by));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_nth_value(Generator& g, const ast::NthValueFunc& f) {
  const bool inside = g.config().null_treatment_inside_call;
  // Dereferences ignore_nulls unchecked, so both calls below test has_value() first.
  const auto treatment = [&g, &f] {
    write_keyword(g, *f.ignore_nulls ? " IGNORE NULLS" : " RESPECT NULLS");
  };
  write_keyword(g, "NTH_VALUE");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, f.offset));
  // Exactly one of the two places writes the treatment: here it gives NTH_VALUE(x, 2 IGNORE
  // NULLS), after the call NTH_VALUE(x, 2) IGNORE NULLS.
  if (inside && f.ignore_nulls.has_value()) treatment();
  g.write(')');
  if (f.from_first.has_value()) {
    if (g.targets(D::Snowflake)) {
      write_keyword(g, *f.from_first ? " FROM FIRST" : " FROM LAST");
    } else if (!*f.from_first) {
      // FROM FIRST is what every target does anyway; FROM LAST is lost.
      VANTREL_TRY(report_unsupported(g, "NTH_VALUE ... FROM LAST is not supported by this dialect"));
    }
  }
  if (!inside && f.ignore_nulls.has_value()) treatment();
  return gen_ok();
}

}  // namespace varilex
