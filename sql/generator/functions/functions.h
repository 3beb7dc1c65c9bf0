// Routines of the function writers (sql/generator/functions/) that other
// writers call directly, beside the dispatch.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct WindowFrame;
}  // namespace ast

// ROWS/RANGE/GROUPS, one bound or BETWEEN two, and EXCLUDE; no blank around.
GenStatus generate_window_frame(Generator& g, const ast::WindowFrame& frame);
// The elements of an array where later STRUCTs take the field names of the
// first one (an unnamed field at position k takes the k-th name).
std::vector<Expression> inherit_struct_field_names(std::span<const Expression> elements);
// Whether the target gives later STRUCT elements of an array the first
// one's field names.
bool inherits_struct_names(const Generator& g);
// The SQL type of a ROW field by the kind of its value alone (INTEGER,
// DOUBLE, DATE, TIMESTAMP, BOOLEAN, ROW, ARRAY(VARCHAR) or VARCHAR).
std::string infer_row_field_type(const Expression& e);

// DuckDB has no REGEXP_LIKE or REGEXP_COUNT; the writers of the parsed
// records and of the calls kept by name write these. Snowflake's and Exasol's
// REGEXP_LIKE match the whole string, every other source's any part of it.
std::string_view duckdb_regexp_like_name(const Generator& g);

// Whether the target is ClickHouse and the source is not: its text
// functions count bytes, characters are their UTF-8 variants.
bool clickhouse_characters(const Generator& g);
// ROUND(value, digits) for SQLite, whose ROUND takes a negative number of
// decimals as none: `written` says whether it was written here.
GenStatus write_sqlite_round(Generator& g, const Expression& value, const Expression& digits, bool& written);
// NAME(args...) with NAME written as given (ClickHouse's case-sensitive
// names); null arguments are left out.
GenStatus write_case_sensitive_call(Generator& g, std::string_view name, std::initializer_list<const Expression*> args);
// The number of (non-overlapping) matches: the length of the list of them.
GenStatus write_duckdb_match_count(Generator& g, const Expression& value, const Expression& pattern,
                                   const Expression* options);

}  // namespace varilex
