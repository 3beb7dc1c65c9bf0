// libFuzzer target over the layers after the parse: query analysis (the
// one-statement entry, the one-call analysis and validation the module's
// batches use, and each parsed statement, full and projections),
// qualification, type annotation, validation and transpiling.
// Byte 0 picks the dialect (modulo the number of dialects), byte 1 the
// options: bits 0-1 the schema (none, TPC-DS, a small one of odd names and
// nested types), bit 2 the mode of the one-statement entries, bit 3 strict
// validation and CTE pruning, bit 4 the type checks of validation, bits 5-7
// the dialects written to. The rest is the SQL text.
// Every result must be a value or an error value: a crash, a hang, a
// sanitizer report or an escaping internal failure is a finding.
//
//   FUZZ_TARGETS=analysis make fuzz
//   build-fuzz/fuzz/analysis_fuzzer -max_total_time=600 build-fuzz/analysis-seeds
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/analysis/analysis.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/dialect_type.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/qualify/qualify_columns.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/schema/validation_schema.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/parser/core/entries.h"
#include "sql/validation/diagnostics.h"
#include "sql/validation/validate.h"
#include "tools/dev/dialect_handles.h"

#ifndef VANTREL_TPCDS_SCHEMA
#error "VANTREL_TPCDS_SCHEMA names the TPC-DS schema file"
#endif

namespace {

// Names that differ only by case or need quoting, a schema-qualified table,
// an alias, a foreign key, and nested types, which the TPC-DS schema lacks.
constexpr std::string_view kSmallSchema = R"json({"tables": [
 {"name": "t", "columns": [
   {"name": "a", "type": "INT", "nullable": false, "primaryKey": true},
   {"name": "b", "type": "VARCHAR(10)"},
   {"name": "B", "type": "DOUBLE"},
   {"name": "c d", "type": "DATE"},
   {"name": "s", "type": "STRUCT<x INT, y ARRAY<STRUCT<z TEXT>>>"},
   {"name": "m", "type": "MAP<VARCHAR, ARRAY<INT>>"},
   {"name": "j", "type": "JSON"},
   {"name": "ts", "type": "TIMESTAMP"}]},
 {"name": "u", "schema": "sch", "aliases": ["uu"], "columns": [
   {"name": "a", "type": "BIGINT", "references": {"table": "t", "column": "a"}},
   {"name": "e", "type": "DECIMAL(10, 2)"},
   {"name": "arr", "type": "ARRAY<INT>"}],
  "foreignKeys": [{"columns": ["a"], "references": {"table": "t", "columns": ["a"]}}]},
 {"name": "T", "columns": [{"name": "x", "type": "BOOLEAN"}, {"name": "t", "type": "INT"}]}
]})json";

varilex::optimizer::ValidationSchema read_schema(std::string_view json, const char* what) {
  auto schema = varilex::optimizer::read_validation_schema(json);
  if (!schema.ok()) {
    std::fprintf(stderr, "the fuzzer's %s schema does not read: %s\n", what, schema.error().c_str());
    std::abort();
  }
  return std::move(schema).value();
}

// 0: none, 1: TPC-DS, 2 and 3: the small one.
const varilex::optimizer::ValidationSchema& schema_for(std::uint8_t pick) {
  static const std::array<varilex::optimizer::ValidationSchema, 3> schemas = [] {
    std::ifstream in(VANTREL_TPCDS_SCHEMA);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", VANTREL_TPCDS_SCHEMA);
      std::abort();
    }
    std::stringstream text;
    text << in.rdbuf();
    return std::array<varilex::optimizer::ValidationSchema, 3>{
        varilex::optimizer::ValidationSchema{}, read_schema(text.str(), "TPC-DS"), read_schema(kSmallSchema, "small")};
  }();
  return schemas[pick >= 2 ? 2 : pick];
}

void run_one(const varilex::Dialect& dialect, std::uint8_t options, std::string_view sql) {
  using varilex::analysis::AnalysisMode;
  const varilex::DialectType type = dialect.dialect_type;
  const auto& schema = schema_for(options & 3);
  const bool has_schema = (options & 3) != 0;
  const auto lookup = varilex::optimizer::build_namespace_schema(schema, type);
  auto analysis_options = [&] {
    varilex::analysis::QueryAnalysisOptions o;
    o.dialect = type;
    if (has_schema) o.schema = schema;
    return o;
  };

  // The one-statement entry parses for itself (more than one statement is
  // an error value).
  auto whole = varilex::analysis::analyze_query_sql(sql, analysis_options(),
                                                    (options & 4) ? AnalysisMode::Projections : AnalysisMode::Full);
  (void)whole;
  varilex::validation::SchemaValidationOptions validation;
  validation.semantic = true;
  validation.check_references = true;
  if (options & 8) validation.strict = true;
  if (options & 16) validation.check_types = true;
  // Analysis with the validation of the scope it builds, the schema shared
  // read-only as a batch shares it.
  {
    varilex::analysis::QueryAnalysisOptions shared;
    shared.dialect = type;
    if (has_schema) shared.shared_schema = std::make_shared<const varilex::optimizer::ValidationSchema>(schema);
    auto compiled = varilex::analysis::compile_query(sql, shared, schema, validation, (options & 4) != 0,
                                                     (options & 8) != 0);
    (void)varilex::validation::result_json(compiled.validation);
  }

  auto statements = varilex::parse_sql_with_options(dialect, sql, std::nullopt);
  if (!statements.ok()) return;
  const std::size_t writers = options >> 5;
  for (const auto& statement : *statements) {
    for (AnalysisMode mode : {AnalysisMode::Full, AnalysisMode::Projections}) {
      auto analysed = varilex::analysis::analyze_query(statement, analysis_options(), mode, nullptr, false);
      if (analysed.ok()) {
        std::string json;
        varilex::analysis::write_query_analysis_json(json, *analysed);
      }
    }

    // Qualification as the tool's qualify command, written back.
    auto qualified = varilex::optimizer::rewrite_statement_for_analysis(statement, lookup, type, std::nullopt, false,
                                                                        /*list_repeated_names=*/false);
    if (qualified.ok()) {
      auto text = varilex::generate_sql(dialect, *qualified);
      (void)text;
    }

    // Annotation as the tool's annotate command: of the statement as
    // analysis qualifies it, or as written where it does not qualify.
    auto rewritten = varilex::optimizer::rewrite_statement_for_analysis(statement, lookup, type);
    varilex::Expression tree = rewritten.ok() ? std::move(rewritten).value() : statement;
    auto columns = varilex::optimizer::annotate_statement_types(tree, &lookup, type);
    for (const auto& column : columns) (void)varilex::optimizer::type_display_text(type, column.type);

    auto valid = varilex::validation::validate_statement_with_schema({statement}, type, schema, validation);
    (void)varilex::validation::result_json(valid);

    for (std::size_t offset : {std::size_t{1}, std::size_t{11}, std::size_t{23}}) {
      const varilex::Dialect& writer = vantrel_dev::dialect_handle(static_cast<std::size_t>(type) + writers + offset);
      auto text = varilex::transpile_tree(dialect, writer, statement);
      (void)text;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const varilex::Dialect& dialect = vantrel_dev::dialect_handle(data[0]);
  std::string_view sql(reinterpret_cast<const char*>(data + 2), size - 2);
  try {
    run_one(dialect, data[1], sql);
  } catch (const std::exception& e) {
    // Internal failures are never an answer to user input.
    std::fprintf(stderr, "escaped exception (dialect %s, options %u): %s\n",
                 std::string(varilex::dialect_type_debug_name(dialect.dialect_type)).c_str(),
                 static_cast<unsigned>(data[1]), e.what());
    std::abort();
  }
  return 0;
}
