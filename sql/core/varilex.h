// The public entries of varilex in one header: tokenize (sql/core), parse
// (sql/parser) and generate (sql/generator). A caller that includes it links
// varilex_parser and varilex_generator; code inside the library includes the
// header of the one layer it uses instead.
#pragma once

#include "sql/core/tokenize.h"
#include "sql/generator/entries.h"
#include "sql/parser/core/entries.h"
