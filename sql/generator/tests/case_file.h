// Generator cases as data. A case file (tests/cases/*.cases) holds one case
// a line:
//
//   READ>WRITE [OPTION ...]: SQL ==> EXPECTED SQL
//   READ>WRITE [OPTION ...]: SQL ==! EXPECTED ERROR (its display text)
//
// READ is the dialect the SQL is parsed with, WRITE the dialect whose
// generator settings write it back; "none" as WRITE means the default
// settings with no target dialect. Blank lines and lines starting with "#"
// are ignored. Options change the settings of the run:
//   level=N      unsupported level (0..3)    max=N    max_unsupported
//   lower        keywords in lower case      pretty   pretty layout
//   flags        both mode flags (generate_sql_with_mode_flags)
//   source=D     source dialect              target=D target dialect only
//   lowercase_ids, quote_all, long_tz, digits  the settings of those names
//   nodes=N, depth=N                          guard limits
//   readback     the written SQL must read back in the target dialect (the
//                WRITE dialect, or the one of target=) and be written again
//                as the same text
//   transpile    written by transpile_tree from READ to WRITE, as the tool
//                does: READ is the source dialect. Only flags, nodes= and
//                depth= go with it.
//   lines        "\n" in the SQL and the expected text stands for a line
//                break (for comments on a line of their own)
// Every statement of SQL is written; several are joined with "; ". A case
// that reaches a writer still to come (another part of the generator not
// built yet) is counted apart as pending, as in the corpus round trip. In a
// case with the option `pretty`, "\n" in the expected text stands for a line
// break.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/dialects/dialect.h"
#include "sql/dialects/generator_config.h"

namespace varilex::generator_tests {

struct Case {
  std::string file;
  std::size_t line = 0;
  std::string head;  // READ>WRITE and the options, as written
  Dialect read;
  Dialect write;
  GeneratorConfig settings;
  bool mode_flags = false;
  bool readback = false;
  bool transpile = false;
  bool lines = false;
  std::string sql;
  std::string expected;
  bool expects_error = false;
};

// The cases of one file; a malformed line is reported in `problems` as
// "file:line: why".
std::vector<Case> read_case_file(const std::string& path, std::vector<std::string>& problems);

// Runs one case: the text it produced (or the error's display text), or the
// parse failure when SQL does not parse with READ.
struct Outcome {
  bool parsed = false;
  bool failed = false;   // generation failed
  bool pending = false;  // failed in a writer still to come ("no writer yet for ...")
  std::string text;
  // With `readback`: why the written SQL does not read back as itself, or
  // empty when it does.
  std::string readback_fault;
};
Outcome run_case(const Case& c);

// The known list of the generator's tests (tests/known_faults.txt): cases
// known to fail, one a line as "KIND | FIELD | ... | REASON". A failure that
// is not listed fails its test; so does a listed case that no longer fails,
// so the list shrinks as the mends land. The kinds and their fields:
//   unparsed | FILE | REASON               a corpus source the reader refuses
//   unreadable | FILE:N | TARGET | REASON  statement N of FILE written for
//                                          TARGET does not read back there,
//                                          with no loss reported
//   case | FILE | HEAD: SQL | REASON        a case row whose expectation (from
//                                          the SQL's meaning) does not hold
//   misread | DIALECT | SQL | REASON        SQL that DIALECT refuses (or reads
//                                          otherwise) but the reader accepts
struct KnownCase {
  std::vector<std::string> fields;  // the fields between the kind and the reason
  std::string reason;
  std::size_t line = 0;
  std::size_t seen = 0;
};
std::vector<KnownCase> read_known_cases(std::string_view kind, std::vector<std::string>& problems);
// The listed case of these fields, or null.
KnownCase* known_case(std::vector<KnownCase>& known, const std::vector<std::string>& fields);
// A line for each listed case that no longer fails ("known_faults.txt:N: ...").
std::vector<std::string> stale_known_cases(const std::vector<KnownCase>& known);

}  // namespace varilex::generator_tests
