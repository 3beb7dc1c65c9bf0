// libFuzzer target over the guarded parse entries (default and unlimited
// guard), the tokenizer and the generator's round trip.
// Byte 0 picks the dialect (modulo the number of dialects); the rest is the
// SQL text. Every input must come back as statements or an error value: a
// crash, a hang, a sanitizer report or an escaping internal failure is a
// finding. Every statement that parses is written back for its dialect; SQL
// the generator wrote that does not parse again is a finding too.
//
//   make fuzz                      (builds build-fuzz, runs 60 s over the seeds)
//   build-fuzz/fuzz/parse_fuzzer -max_total_time=600 build-fuzz/seeds
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

#include "sql/dialects/dialect.h"
#include "sql/dialects/dialect_type.h"
#include "sql/dialects/generator_config.h"
#include "sql/generator/entries.h"
#include "sql/generator/generator.h"
#include "sql/parser/core/entries.h"
#include "sql/tokens/tokenizer.h"
#include "tools/dev/dialect_handles.h"

namespace {

void run_one(const varilex::Dialect& dialect, std::string_view sql) {
  // Default guard of the dialect, as callers get it without options.
  auto statements = varilex::parse_sql_with_options(dialect, sql, std::nullopt);
  if (statements.ok()) {
    for (const auto& statement : *statements) {
      varilex::Generator g(dialect.generator_settings);
      auto written = varilex::generate(g, statement);
      if (!written.ok()) continue;  // an error value (a writer still to come, a policy failure)
      // A form the target cannot express is reported and written as a note;
      // what is left need not read back.
      if (!g.unsupported_messages.empty()) continue;
      // Every dialect writes for itself (Generic as generic SQL), so what it
      // wrote must read back in it.
      // Read back without limits: the writer may spell a form with more
      // nesting than the reader's default guard allows (a bracket array
      // written as ARRAY(...) counts as a call), which is no fault of either.
      auto again = varilex::parse_sql_with_options(dialect, *written, varilex::ComplexityGuardOptions::unlimited());
      if (!again.ok()) {
        std::fprintf(stderr, "written SQL does not parse again (dialect %s): %s\n  %s\n",
                     std::string(varilex::dialect_type_debug_name(dialect.dialect_type)).c_str(), written->c_str(),
                     varilex::to_string(again.error()).c_str());
        std::abort();
      }
    }
  }
  // Without limits (a caller may switch each one off): deeper nesting than
  // the guard lets through, where a cost that grows faster than the text
  // shows within the per-input time limit.
  auto unguarded = varilex::parse_sql_with_options(dialect, sql, varilex::ComplexityGuardOptions::unlimited());
  (void)unguarded;
  auto tokens = varilex::tokenize_owned(*dialect.tokenizer_settings, sql);
  (void)tokens;
  auto type = varilex::parse_data_type_guarded(dialect, sql, std::nullopt);
  (void)type;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const varilex::Dialect& dialect = vantrel_dev::dialect_handle(data[0]);
  std::string_view sql(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    run_one(dialect, sql);
  } catch (const std::exception& e) {
    // Internal failures are never an answer to user input.
    std::fprintf(stderr, "escaped exception (dialect %s): %s\n",
                 std::string(varilex::dialect_type_debug_name(dialect.dialect_type)).c_str(), e.what());
    std::abort();
  }
  return 0;
}
