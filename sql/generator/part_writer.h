// Many parts of one measured tree written one after another.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "sql/ast/expression.h"
#include "sql/dialects/dialect.h"

namespace varilex {

class Generator;
struct GeneratorConfig;

// Writes parts of a tree already measured within the tree limits of the
// dialect's settings, as generate_sql_of_measured_part does, with one
// generator for all of them: the settings are taken once and the output
// keeps its room from one part to the next.
class MeasuredPartWriter {
 public:
  explicit MeasuredPartWriter(const Dialect& dialect);
  ~MeasuredPartWriter();
  MeasuredPartWriter(const MeasuredPartWriter&) = delete;
  MeasuredPartWriter& operator=(const MeasuredPartWriter&) = delete;

  // The SQL of `part`, valid until the next call; nothing where
  // generate_sql_of_measured_part fails.
  std::optional<std::string_view> write(const Expression& part);

 private:
  std::shared_ptr<const GeneratorConfig> settings_;
  std::unique_ptr<Generator> generator_;
};

}  // namespace varilex
