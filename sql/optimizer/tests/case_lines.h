// Optimizer cases as data. A case file holds one case a line:
//
//   DIALECT [OPTION ...]: SQL ==> EXPECTED
//   DIALECT [OPTION ...]: SQL ==! EXPECTED ERROR
//
// and named schemas that later cases select with the option schema=NAME:
//
//   schema NAME = table(col TYPE, col TYPE); db.table(col TYPE)
//
// A schema's column types are read with the dialect of the case that uses
// it. Blank lines and lines starting with "#" are ignored; a malformed line
// is a failure of the runner, never skipped.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/schema/namespace_schema.h"

namespace varilex::optimizer::tests {

struct SchemaTableSpec {
  std::string path;
  std::vector<std::pair<std::string, std::string>> columns;  // name, type text
};

struct Case {
  std::string where;  // file:line
  DialectType dialect = DialectType::Generic;
  std::map<std::string, std::string> options;  // key -> value ("" for a flag)
  std::string sql;
  std::string expected;
  bool expects_error = false;
  std::vector<SchemaTableSpec> schema;  // from schema=NAME
  bool has_schema = false;
};

std::vector<Case> read_cases(const std::string& path, std::vector<std::string>& problems);

// The NamespaceSchema of a case (empty when it names none).
NamespaceSchema case_schema(const Case& c);

// The case folder.
std::string case_dir();

}  // namespace varilex::optimizer::tests
