// The generator settings record. Each dialect's record is built once and
// shared read-only behind a std::shared_ptr<const GeneratorConfig>; a caller
// that needs different options copies it.
#pragma once

#include <cstdint>
#include <string>

#include "sql/dialects/dialect_type.h"
#include "sql/guard_options.h"

namespace varilex {

enum class FunctionNameCase : std::uint8_t { AsWritten = 0, Lower = 1, Upper = 2 };

// Default member values are those of the plain generator; the shared default
// dialect settings hold exactly these.
struct GeneratorConfig {
  // The generator reads max_ast_nodes and max_ast_depth before writing.
  ComplexityGuardOptions guard_options;

  char32_t identifier_quote_start = U'"';
  char32_t identifier_quote_end = U'"';
  std::string indent = "  ";
  std::string sample_seed_keyword = "SEED";
  std::string tablesample_keyword = "TABLESAMPLE";
  // "," makes JSON_OBJECT write "key, value"; otherwise the target decides.
  std::string json_object_separator = ":";
  std::string insert_overwrite_text = " OVERWRITE TABLE";
  // Keyword before ANALYZE's parenthesised option list.
  std::string options_keyword = "WITH";
  // Between a field name and its type in STRUCT<...> (Spark, Databricks).
  std::string struct_field_separator = " ";
  std::uint64_t max_text_width = 80;
  std::uint64_t max_unsupported = 3;
  // Quote character of a quoted method name in a method call.
  char32_t method_name_quote = U'"';

  bool pretty = false;
  bool uppercase_keywords = true;
  // When false and a target is set, a name beginning with a digit is quoted.
  bool identifiers_may_start_with_digit = false;
  // When false on a TSQL or Fabric target, NULLS FIRST/LAST becomes a sort key.
  bool null_ordering_supported = true;
  // IGNORE/RESPECT NULLS inside the call's parentheses (true) or after them.
  bool ignore_nulls_inside_call = false;
  // A constant integer expression in LIMIT, TOP or OFFSET is written folded.
  bool fold_limit_constants = false;
  // INTERVAL '<value> <unit>' as one quoted text.
  bool single_string_interval = false;
  bool interval_plural_units = true;
  bool recursive_keyword = true;
  // COUNT(DISTINCT a, b) kept as is; otherwise rewritten.
  bool multi_arg_count_distinct = true;
  bool locking_clauses = true;
  bool table_alias_columns = true;
  bool join_hints = true;
  // A table copy in CREATE TABLE is written COPY (true) or CLONE (false).
  bool table_copy_keyword = true;
  bool unnest_with_ordinality = true;
  // A frame with only a start bound is written BETWEEN start AND CURRENT ROW.
  bool frame_start_as_between = false;
  bool merge_by_source = true;
  // A routine parameter's default follows " = " (true) or " DEFAULT ".
  bool parameter_default_equals = false;
  // Column-definition writer switch for columns carrying a computed-column
  // constraint; cleared only for TSQL.
  bool computed_column_constraints = true;
  bool pivot_alias_as_identifier = true;
  bool brace_struct_literals = false;
  // An array literal written as bare brackets, without ARRAY.
  bool bare_array_brackets = false;
  // When false, EXCEPT ALL / INTERSECT ALL are reported as unsupported.
  bool set_op_all_supported = true;
  // A COMMENT table property written with "=" (true) or a blank.
  bool comment_property_equals = true;
  FunctionNameCase function_name_case = FunctionNameCase::AsWritten;
  // 1: collect and ignore; 2: fail with the collected messages; 3: fail at once.
  std::uint8_t unsupported_level = 1;
  DialectType target_dialect = kNoDialect;
  DialectType source_dialect = kNoDialect;

  bool operator==(const GeneratorConfig&) const = default;
};

}  // namespace varilex
