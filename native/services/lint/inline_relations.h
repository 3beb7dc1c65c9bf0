// Subqueries standing where a relation is expected (FROM (SELECT ...),
// JOIN (SELECT ...), a FROM-list comma before one): VNTRSQL039.
#pragma once

#include <vector>

#include "native/services/lint/lint_tokens.h"

namespace vantrel::lint {

// The span of the token that opens each inline relation's query (SELECT,
// VALUES or WITH), in text order, over the code tokens.
std::vector<Site> inline_query_relation_spans(const LintText& text);

}  // namespace vantrel::lint
