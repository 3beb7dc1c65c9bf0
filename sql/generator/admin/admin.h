// Routines of the statement writers of sql/generator/admin/ that other
// writers call directly, beside the dispatch.
#pragma once

#include "sql/ast/expression.h"
#include "sql/generator/generator.h"

namespace varilex {

// The value of a SET item: DEFAULT, ON and OFF as keywords.
GenStatus generate_set_value(Generator& g, const Expression& value);

}  // namespace varilex
