// The JSON form of syntax trees: {"kind_key": payload}, record fields in
// declaration order, written per the rules of each record's description.
#pragma once

#include <string>

#include "sql/ast/expression.h"
#include "sql/support/json/value.h"
#include "sql/support/result.h"

namespace vantrel::json {
class Writer;
}

namespace varilex {

// Appends the node's JSON form to a streaming writer.
void write_expression_json(vantrel::json::Writer& w, const Expression& e);

// The node's JSON form as an in-memory value whose objects keep their key
// order. A failure (a tree nested beyond what the JSON reader accepts) comes
// back as a message; callers then do without the JSON form.
vantrel::Result<vantrel::json::Value, std::string> serialize_expression(const Expression& e);

}  // namespace varilex
