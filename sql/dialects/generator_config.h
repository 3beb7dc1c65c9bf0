// The generator settings record. Each dialect's record is built once and
// shared read-only behind a std::shared_ptr<const GeneratorConfig>; a caller
// that needs different options copies it.
#pragma once

#include <cstdint>
#include <string>

#include "sql/core/guard_options.h"
#include "sql/dialects/dialect_type.h"

namespace varilex {

// Case of the function names that the variadic call form and the aggregate
// writers write; keywords follow `upper_keywords` instead.
enum class FunctionNameCase : std::uint8_t { Upper = 0, Lower = 1, AsWritten = 2 };

// Default member values are those of the plain generator; the shared default
// dialect settings hold exactly these (target dialect none).
struct GeneratorConfig {
  // The generator applies max_ast_nodes and max_ast_depth before writing.
  ComplexityGuardOptions guard_limits;

  char32_t identifier_quote_start = U'"';
  char32_t identifier_quote_end = U'"';
  std::string indent = "  ";
  std::string sample_seed_keyword = "SEED";
  std::string sample_keyword = "TABLESAMPLE";
  // Exactly "," makes the JSON object constructor write "key, value".
  std::string json_key_value_separator = ":";
  std::string array_size_function = "ARRAY_LENGTH";
  std::string insert_overwrite_keyword = " OVERWRITE TABLE";
  std::string analyze_options_keyword = "WITH";
  // Between a STRUCT field's name and its type.
  std::string struct_field_separator = " ";
  // Pretty mode breaks a list whose one-line form is longer than this.
  std::uint64_t max_text_width = 80;
  // How many messages the failing unsupported level lists (0 counts as 1).
  std::uint64_t max_unsupported = 3;
  // Written on both sides of a quoted method name.
  char32_t identifier_quote = U'"';

  bool pretty = false;
  bool upper_keywords = true;
  bool lowercase_identifiers = false;
  // When false and a target is set, a name beginning with a digit is quoted.
  bool digit_leading_identifiers = false;
  bool quote_all_identifiers = false;
  // Negated IN written `x NOT IN (...)` for the generic and no target.
  bool infix_not_in = false;
  // When false on a T-SQL family target, NULLS FIRST/LAST is emulated.
  bool null_ordering_supported = true;
  // SELECT DISTINCT ON (...) is read; elsewhere it is reported.
  bool distinct_on_supported = true;
  // IGNORE/RESPECT NULLS inside the call's parentheses.
  bool null_treatment_inside_call = false;
  // Constant integer expressions in LIMIT, TOP and OFFSET are written folded.
  bool fold_limit_constants = false;
  // INTERVAL '<value> <unit>' as one quoted text.
  bool interval_unit_in_string = false;
  bool plural_interval_units = true;
  bool recursive_keyword = true;
  bool sample_size_parenthesized = true;
  bool sample_before_alias = false;
  // COUNT(DISTINCT a, b) kept as is; otherwise rewritten.
  bool multi_argument_count_distinct = true;
  bool quantified_operand_spacing = false;
  // A SELECT's locking clauses are written.
  bool select_trailing_clauses = true;
  bool table_alias_columns = true;
  bool join_hints = true;
  bool outer_join_marker = false;
  bool add_column_keyword = true;
  // A table copy in CREATE TABLE is written COPY; otherwise its clone forms.
  bool create_table_copy = true;
  bool long_time_zone_types = false;
  bool unnest_with_ordinality = true;
  bool lowercase_frame_units = false;
  // A frame with only a start bound is written BETWEEN start AND CURRENT ROW.
  bool explicit_frame_end = false;
  bool merge_by_source_target = true;
  bool function_body_as = true;
  // A routine parameter's default follows " = " instead of DEFAULT.
  bool parameter_default_equals = false;
  // When false, a column with a computed-column constraint is written
  // without its data type.
  bool computed_column_type = true;
  bool pivot_literal_aliases = true;
  bool struct_literal_braces = false;
  bool bracket_array_literals = false;
  // When false, EXCEPT ALL / INTERSECT ALL are reported as unsupported.
  bool set_operation_all_supported = true;
  bool comment_option_equals = true;
  FunctionNameCase function_name_case = FunctionNameCase::Upper;
  // 0 and 1: collect and succeed; 2: fail at the end listing the messages;
  // 3: fail at the first report.
  std::uint8_t unsupported_level = 1;
  DialectType dialect = kNoDialect;
  DialectType source_dialect = kNoDialect;

  bool operator==(const GeneratorConfig&) const = default;
};

}  // namespace varilex
