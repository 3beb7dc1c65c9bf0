// Every node kind through the central dispatch: the generated sample of each
// kind (every field set) is written for every dialect (Generic with no
// target). No kind may reach a writer still to come: every kind has
// its writer, and none of them leaves a part to a writer not yet written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/generator.h"

namespace varilex::ast_samples {
Expression sample_node(ExpressionKind kind);
}

namespace varilex {
namespace {

bool is_pending(const SqlError& e) { return e.message.rfind("no writer yet for ", 0) == 0; }

TEST(GeneratorDispatch, EveryKindWithAWriterWritesItsSample) {
  std::vector<DialectType> targets;
  for (std::size_t i = 0; i < kDialectTypeCount; ++i) targets.push_back(static_cast<DialectType>(i));
  std::vector<std::string> without_writer;
  for (std::size_t i = 0; i < kExpressionKindCount; ++i) {
    const auto kind = static_cast<ExpressionKind>(i);
    const Expression sample = ast_samples::sample_node(kind);
    for (DialectType d : targets) {
      Generator g(dialect_from_type(d).generator_settings);
      auto text = generate(g, sample);
      if (text.ok() || !is_pending(text.error())) continue;
      if (kind_has_writer(kind)) {
        ADD_FAILURE() << kind_name(kind) << " for " << dialect_type_name(d) << ": " << text.error().message;
      } else if (without_writer.empty() || without_writer.back() != kind_name(kind)) {
        without_writer.emplace_back(kind_name(kind));
      }
    }
  }
  for (const auto& name : without_writer) ADD_FAILURE() << name << " has no writer";
  EXPECT_EQ(kKindsWithoutWriterYet, 0u);
}

}  // namespace
}  // namespace varilex
