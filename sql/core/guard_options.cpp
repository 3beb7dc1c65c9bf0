/*
 * Builds the sets of limits that differ from the generic defaults and picks the set for a guarded
 * parse.
 */
#include "sql/core/guard_options.h"

#include "sql/support/input_limits.h"

namespace varilex {

// The guard's default input limit is the module's one input-size rule.
static_assert(*ComplexityGuardOptions().max_input_bytes == vantrel::kMaxInputBytes);

ComplexityGuardOptions ComplexityGuardOptions::defaults_for(DialectType dialect) {
  ComplexityGuardOptions o;
  if (dialect == DialectType::ClickHouse) {
    o.max_ast_depth = 4096;
    o.max_function_call_depth = 512;
  }
  return o;
}

ComplexityGuardOptions ComplexityGuardOptions::unlimited() {
  ComplexityGuardOptions o;
  // Each limit starts with a default value, so a limit added to the struct needs its own reset
  // here.
  o.max_parser_depth.reset();
  o.max_input_bytes.reset();
  o.max_tokens.reset();
  o.max_ast_nodes.reset();
  o.max_ast_depth.reset();
  o.max_parenthesis_depth.reset();
  o.max_function_call_depth.reset();
  return o;
}

ComplexityGuardOptions effective_guard_options(const std::optional<ComplexityGuardOptions>& given,
                                               DialectType dialect) {
  // The dialect is looked at only when no record was given.
  return given ? *given : ComplexityGuardOptions::defaults_for(dialect);
}

}  // namespace varilex
