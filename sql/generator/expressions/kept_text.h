// Statements kept as their words, written for a dialect other than the one
// that read them: their strings and comments in the target's form, and a
// report when the target has no such statement.
#pragma once

#include <string_view>

#include "sql/generator/generator.h"

namespace varilex {

// The text as read, but for a target other than the reading dialect each
// plain string goes through the target's escaping and each comment the
// target would not read as written takes its safe form. Another quoted form
// (a prefixed or dollar-quoted string, a quoted name) is copied, and
// reported unless it is the target's own form (a name in its quotes). Blanks
// between the words are kept; text that needs no change is written unchanged.
GenStatus write_kept_text(Generator& g, std::string_view text);
// Reports a statement kept as text (whole `text`) that the target has no
// statement for.
GenStatus report_kept_statement_target(Generator& g, std::string_view text);
// report_kept_statement_target then write_kept_text, the text tokenized once.
GenStatus write_kept_statement(Generator& g, std::string_view text);

}  // namespace varilex
