// Writer cases over syntax trees built by hand, for the node kinds that no
// parser produces (they come from rewrites, other readers or the API).
// Leaves are names (`id`) and bare words (`var`), whose writers are plain,
// so a case checks the writer of its top node. Each case names the target,
// the settings it changes, and the exact text or error; the messages that
// the writer reports are checked too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/generator_config.h"

namespace varilex::tree_cases {

Expression id(std::string name, bool quoted = false);
Expression var(std::string text);
Expression str(std::string text);
Expression num(std::string text);
Expression boolean(bool value);
ast::Identifier ident(std::string name, bool quoted = false);

template <class R>
Expression node(R record) {
  return Expression::make(std::move(record));
}
template <class R>
Expression node(ExpressionKind kind, R record) {
  return Expression::make(kind, std::move(record));
}

struct Case {
  std::string what;
  Expression tree;
  // The SQL text, or the error's display text when `error` is set.
  std::string expected;
  DialectType target = kNoDialect;
  bool lower = false;
  bool pretty = false;
  std::uint8_t level = 1;
  bool error = false;
  // The unsupported-feature messages, in order.
  std::vector<std::string> messages = {};
  std::function<void(GeneratorConfig&)> settings = nullptr;
};

// Runs the cases; a case that reaches a writer still to come is counted as
// pending (printed), like the case files.
void run(const std::vector<Case>& cases);

}  // namespace varilex::tree_cases
