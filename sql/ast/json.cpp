#include "sql/ast/json.h"

#include "sql/ast/value_io.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/writer.h"

namespace varilex {

void write_expression_json(vantrel::json::Writer& w, const Expression& e) { ast_detail::write_expression_json(w, e); }

vantrel::Result<vantrel::json::Value, std::string> serialize_expression(const Expression& e) {
  // Written as text first: one pass through the generated writers serves both
  // forms, and the text is what the reader's value keeps in order.
  return vantrel::json::parse(expression_json(e));
}

}  // namespace varilex
