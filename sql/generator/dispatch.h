// The central dispatch: every node kind to its writer. The switch is
// generated from sql/generator/writers/*.toml (one line a kind) by
// tools/codegen/gen_generator_dispatch.py.
#pragma once

#include <cstddef>
#include <string_view>

#include "sql/ast/expression.h"
#include "sql/generator/generator.h"

namespace varilex {

// Writes one node of any kind; returns the first error of the node or a child.
GenStatus generate_expression(Generator& g, const Expression& e);

// The arm of a kind whose writer is still to be built: a Generate error
// "no writer yet for KIND", never silent output.
GenStatus no_writer_yet(Generator& g, ExpressionKind kind);
// The same for a piece written by a writer still to come (a clause, a
// sub-form): "no writer yet for WHAT".
GenStatus pending_writer(std::string_view what);
// The arm of kinds the generator cannot write on their own: reported inline
// as "unsupported expression".
GenStatus generate_unsupported_expression(Generator& g);

// Counts of the generated table.
extern const std::size_t kKindsWithWriter;
extern const std::size_t kKindsWithoutWriterYet;

// Whether the dispatch has an arm other than "no writer yet" for `kind`.
bool kind_has_writer(ExpressionKind kind);

}  // namespace varilex
