// Generator state, the entry `generate` and the unsupported-feature policy.
#include "sql/generator/generator.h"

#include <string>
#include <utility>

#include "sql/ast/expression.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/output.h"
#include "sql/support/stack_growth.h"
#include "sql/support/utf8.h"
#include "sql/traversal/ast_limits.h"

namespace varilex {

// Holds the state of a generation run and drives a tree through it. `generate` checks the tree's
// limits and hands over to generate_measured, which resets the state, writes the tree and applies
// the unsupported-feature level. Writers report features through the report functions, which fail
// at once at level 3 and otherwise collect messages in the Generator. The config is shared and
// const, and make_config_mut copies it before a change. Helper generators share the outer one's
// relation names but collect their own messages.
Generator::Generator(std::shared_ptr<const GeneratorConfig> config) : config_(std::move(config)) {
  nullable_wrapping = initial_nullable_wrapping();
}

void Generator::write_codepoint(char32_t c) { vantrel::utf8::append(output, c); }

GeneratorConfig& Generator::make_config_mut() {
  // A copied Generator shares the copy too: then it is copied again.
  if (own_config_ != config_.get() || config_.use_count() != 1) {
    auto copy = std::make_shared<GeneratorConfig>(*config_);
    // The raw pointer must be taken before the move, which leaves `copy` null.
    own_config_ = copy.get();
    config_ = std::move(copy);
  }
  return *own_config_;
}

Generator new_generator() { return Generator(std::make_shared<const GeneratorConfig>()); }

Generator generator_with_config(std::shared_ptr<const GeneratorConfig> config) {
  return Generator(std::move(config));
}

Generator nested_generator(const Generator& outer) {
  // Starts from default settings and takes over only the dialect, so options such as pretty do not
  // carry over from the outer config.
  auto config = std::make_shared<GeneratorConfig>();
  config->dialect = outer.dialect();
  Generator g(std::move(config));
  g.keep_null_ordering = outer.keep_null_ordering;
  g.snowflake_colon_paths = outer.snowflake_colon_paths;
  g.relation_names.share(outer.relation_names);
  g.query_depth = outer.query_depth;
  return g;
}

// Leaves keep_null_ordering and snowflake_colon_paths as the constructor set them;
// scratch_generator_like also copies those two.
Generator scratch_generator(const Generator& outer, std::shared_ptr<const GeneratorConfig> config) {
  Generator g(std::move(config));
  g.relation_names.share(outer.relation_names);
  g.query_depth = outer.query_depth;
  return g;
}

Generator scratch_generator_like(const Generator& outer) {
  Generator g = scratch_generator(outer, outer.shared_config());
  g.keep_null_ordering = outer.keep_null_ordering;
  g.snowflake_colon_paths = outer.snowflake_colon_paths;
  return g;
}

namespace {

// The level-2 failure: the first `max_unsupported` messages (at least one),
// then "... and N more" when some were left out.
SqlError collected_unsupported_error(const Generator& g) {
  const auto& messages = g.unsupported_messages;
  // A limit of 0 counts as 1, so the error names at least one feature. With a limit of 3 and five
  // messages the text is `a; b; c; ... and 2 more`.
  std::size_t limit = g.config().max_unsupported == 0 ? 1 : g.config().max_unsupported;
  std::string text;
  const std::size_t shown = messages.size() <= limit ? messages.size() : limit;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i) text += "; ";
    text += messages[i];
  }
  if (shown < messages.size()) {
    text += "; ... and ";
    text += std::to_string(messages.size() - shown);
    text += " more";
  }
  return SqlError::generate(std::move(text));
}

}  // namespace

vantrel::Result<std::string, SqlError> generate(Generator& g, const Expression& tree) {
  VANTREL_TRY(check_generator_ast_limits(tree, g.config()));
  g.statement = &tree;
  // The result is stored instead of returned early, so `statement` is reset on failure too and
  // does not outlive the caller's tree.
  auto written = generate_measured(g, tree);
  g.statement = nullptr;
  return written;
}

vantrel::Result<std::string, SqlError> generate_measured(Generator& g, const Expression& tree) {
  g.output.clear();
  g.unsupported_messages.clear();
  g.relation_names.restart();
  VANTREL_TRY(generate_subexpression(g, tree));
  // Level 2 is checked after the whole tree is written, so the error can cover every recorded
  // message. At other levels the messages stay in the Generator until the next run clears them.
  if (g.config().unsupported_level == 2 && !g.unsupported_messages.empty()) {
    return vantrel::make_err(collected_unsupported_error(g));
  }
  std::string text = std::move(g.output);
  // A moved-from string has unspecified content, so it is cleared explicitly.
  g.output.clear();
  return text;
}

GenStatus report_unsupported(Generator& g, std::string_view message) {
  if (g.config().unsupported_level == 3) return vantrel::make_err(SqlError::generate(std::string(message)));
  g.unsupported_messages.emplace_back(message);
  return gen_ok();
}

// Works like report_unsupported but also leaves the message in the SQL as a comment; at level 3 it
// returns before writing one.
GenStatus report_unsupported_inline(Generator& g, std::string_view message) {
  if (g.config().unsupported_level == 3) return vantrel::make_err(SqlError::generate(std::string(message)));
  g.unsupported_messages.emplace_back(message);
  // The message may quote source text: defused like any comment.
  write_defused_comment(g, message);
  return gen_ok();
}

}  // namespace varilex
