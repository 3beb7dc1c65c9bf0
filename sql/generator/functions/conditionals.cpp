// Conditional functions: IF, DECODE in both its forms and NULLIF.
#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"

namespace varilex {

namespace {

using D = DialectType;
using expr_detail::generate_call_with_list;

}  // namespace

// Writes one of three forms: a CASE expression, Exasol's IF ... ENDIF, or a call whose name
// depends on the target.
GenStatus generate_if_func(Generator& g, const ast::IfFunc& f) {
  const D d = g.dialect();
  // These engines have no IF function: the call would not run there.
  const bool no_if_function = d == D::PostgreSQL || d == D::Redshift || d == D::Materialize ||
                              d == D::RisingWave || d == D::Oracle || d == D::Teradata;
  // With condition c this gives CASE WHEN c THEN 1 ELSE 2 END, or IF c THEN 1 ELSE 2 ENDIF for
  // Exasol.
  if (d == D::Generic || d == kNoDialect || d == D::Exasol || no_if_function) {
    const bool exasol = d == D::Exasol;
    write_keyword(g, exasol ? "IF " : "CASE WHEN ");
    VANTREL_TRY(generate_subexpression(g, f.condition));
    write_keyword(g, " THEN ");
    VANTREL_TRY(generate_subexpression(g, f.true_value));
    // Without a false value there is no ELSE, and a CASE that matches nothing then yields NULL.
    if (f.false_value.has_value()) {
      write_keyword(g, " ELSE ");
      VANTREL_TRY(generate_subexpression(g, *f.false_value));
    }
    write_keyword(g, exasol ? " ENDIF" : " END");
    return gen_ok();
  }
  std::string_view name = "IF";
  if (d == D::Snowflake) name = "IFF";
  if (d == D::SQLite || d == D::TSQL || d == D::Fabric) name = "IIF";
  if (d == D::Drill) name = "`IF`";
  // The spelling from the source is written as it is, with no quoting, so it is taken over only
  // when it is a plain identifier; otherwise the name stays IF.
  if (d == D::ClickHouse && f.original_name.has_value() && is_plain_identifier(*f.original_name))
    name = *f.original_name;
  // These names keep their spelling in every keyword case.
  g.write(name);
  CallWriter call(g, name, CallWriter::NameWritten{});
  VANTREL_TRY(call.arg(f.condition));
  VANTREL_TRY(call.arg(f.true_value));
  VANTREL_TRY(call.arg(f.false_value));
  return call.close();
}

// The pairs are flattened in order, with the default last: DECODE(x, 1, 'a', 2, 'b', 'other'). The
// engine tells the arguments apart by position alone, so this order must stay.
GenStatus generate_decode(Generator& g, const ast::DecodeFunc& f) {
  CallWriter call(g, "DECODE");
  VANTREL_TRY(call.arg(f.this_));
  for (const auto& [search, result] : f.search_results) {
    VANTREL_TRY(call.arg(search));
    VANTREL_TRY(call.arg(result));
  }
  VANTREL_TRY(call.arg(f.default_));
  return call.close();
}

GenStatus generate_nullif(Generator& g, const ast::Nullif& f) {
  return generate_named_function_call(g, "NULLIF", f.this_, f.expression);
}

// This node holds its arguments as one flat list already, so they are written in the order they
// stand.
GenStatus generate_decode_case(Generator& g, const ast::DecodeCase& d) {
  CallWriter call(g, "DECODE");
  VANTREL_TRY(call.args(d.expressions));
  return call.close();
}

}  // namespace varilex
