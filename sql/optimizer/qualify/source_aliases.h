// The source aliasing rewrite: gives unaliased derived tables fresh names
// (_0, _1, ... skipping every name the statement already uses), and on
// request aliases tables by their own name, renames every source, adds a
// default schema or catalog, or unwraps SELECT * over a bare set operation.
#pragma once

#include <optional>
#include <string>

#include "sql/ast/expression.h"
#include "sql/dialects/dialect_type.h"

namespace varilex::optimizer {

struct SourceAliasOptions {
  std::string prefix;  // empty means "_"
  std::optional<std::string> default_schema;
  std::optional<std::string> default_catalog;
  bool rename_sources = false;
  bool alias_tables = false;
  bool alias_subqueries = false;
  bool unwrap_star_set_operations = false;
  DialectType dialect = kNoDialect;
};

Expression alias_query_sources(Expression statement, const SourceAliasOptions& options);

// For SELECT * (a plain star) over exactly one FROM item that is a set
// operation (directly, in parentheses, or in a bare unaliased subquery) and
// nothing else: a copy of that set operation.
std::optional<Expression> unwrap_star_over_set_operation(const Expression& select);

}  // namespace varilex::optimizer
