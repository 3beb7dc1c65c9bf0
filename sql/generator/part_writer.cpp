#include "sql/generator/part_writer.h"

#include <string>
#include <utility>

#include "sql/dialects/generator_config.h"
#include "sql/generator/entries.h"
#include "sql/generator/generator.h"
#include "sql/generator/output.h"

namespace varilex {

MeasuredPartWriter::MeasuredPartWriter(const Dialect& dialect)
    : settings_(generator_settings_of(dialect)), generator_(std::make_unique<Generator>(settings_)) {}

MeasuredPartWriter::~MeasuredPartWriter() = default;

std::optional<std::string_view> MeasuredPartWriter::write(const Expression& part) {
  Generator& g = *generator_;
  // Every part starts from the state a fresh generator has.
  g.start_run();
  const bool written = generate_subexpression(g, part).ok() &&
                       !(g.config().unsupported_level == 2 && !g.unsupported_messages.empty());
  if (!written) {
    generator_ = std::make_unique<Generator>(settings_);
    return std::nullopt;
  }
  // Settings a writer changed for itself are not carried to the next part.
  if (&generator_->config() != settings_.get()) {
    std::string text = std::move(generator_->output);
    generator_ = std::make_unique<Generator>(settings_);
    generator_->output = std::move(text);
  }
  return std::string_view(generator_->output);
}

}  // namespace varilex
