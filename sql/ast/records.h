// Every payload record and enumeration of the syntax tree, generated from
// sql/ast/nodes/*.toml. Code that reads a few families includes their headers
// instead, "sql/ast/generated/records_<family>.h" (one per description file),
// or "sql/ast/generated/records_fwd.h" to only name the records.
#pragma once

#include "sql/ast/expression.h"
#include "sql/ast/generated/records.h"
#include "sql/ast/record_forms.h"
