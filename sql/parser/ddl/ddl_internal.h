// Helpers shared by the DDL readers. Private to sql/parser/ddl.
#pragma once

#include "sql/parser/core/parser.h"
#include "sql/parser/grammar.h"

namespace varilex::ddl_detail {

using T = TokenType;
using K = ExpressionKind;

}  // namespace varilex::ddl_detail
