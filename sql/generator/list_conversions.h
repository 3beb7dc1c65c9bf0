// List conversions of the generator and the query analysis, element by
// element, keeping the input order.
#pragma once

#include <string>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/core/guard_options.h"
#include "sql/dialects/dialect_type.h"

namespace varilex {

// EXCLUDE entries as names: identifiers and columns' names. An entry that
// names no column cannot be excluded by name: it is left out and counted in
// `unnamed` for the caller to report.
std::vector<ast::Identifier> exclude_list_identifiers(const std::vector<Expression>& exclude, std::size_t& unnamed);
// ARRAY(x, ...) calls (any letter case) with at least `min_args` and at most
// `max_args` arguments become bracket array constructors; everything else is
// copied unchanged.
std::vector<Expression> array_call_to_constructor(const std::vector<Expression>& args, std::size_t min_args,
                                                  std::size_t max_args);
// Each field's name; an unnamed field gives the empty text.
std::vector<std::string> struct_field_names(const ast::Struct& s);
// Each identifier as the target writes it; a failure gives the empty text.
std::vector<std::string> render_identifiers_sql(const std::vector<ast::Identifier>& ids, DialectType dialect,
                                                const ComplexityGuardOptions& options);

}  // namespace varilex
