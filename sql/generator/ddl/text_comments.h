// The comments in a part the tree keeps as its source text (a T-SQL drop
// guard's OBJECT_ID arguments, Teradata's table options): a writer that
// leaves the text out writes them in its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/dialects/dialect.h"

namespace varilex {

// Every comment in `text`, read as `dialect` reads it, in the order written;
// none when the text does not read.
std::vector<std::string> comments_in_text(std::string_view text, DialectType dialect);

}  // namespace varilex
