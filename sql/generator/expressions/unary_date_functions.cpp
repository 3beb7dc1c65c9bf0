// Unary date functions held in the generic function records: TIME_STR_TO_DATE
// and the Unix-time conversion of a timestamp.
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"

namespace varilex {

namespace {

using D = DialectType;

}  // namespace

GenStatus generate_time_str_to_date(Generator& g, const ast::UnaryFunc& f) {
  return generate_single_argument_call(g, g.targets(D::Hive) ? "TO_DATE" : "TIME_STR_TO_DATE", f.this_);
}

GenStatus generate_time_to_unix(Generator& g, const ast::UnaryFunc& f) {
  std::string_view name = "TIME_TO_UNIX";
  switch (g.dialect()) {
    case D::Hive:
    case D::Spark:
    case D::Databricks:
    case D::Doris:
    case D::StarRocks:
    case D::Drill:
      name = "UNIX_TIMESTAMP";
      break;
    case D::Trino:
    case D::Presto:
      name = "TO_UNIXTIME";
      break;
    case D::DuckDB:
      name = "EPOCH";
      break;
    default:
      break;
  }
  return generate_single_argument_call(g, name, f.this_);
}

}  // namespace varilex
