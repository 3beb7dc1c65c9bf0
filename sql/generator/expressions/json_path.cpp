// Writers of the kinds described in sql/ast/nodes/json_path.toml that the
// generator core leaves to the node writers: the JSON type phrase, FORMAT
// JSON, PARSE_JSON, JSON casts and the key, type, value and exists
// functions.
#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

// Writes the JSON type phrase, the FORMAT JSON suffix, the typed path cast and a group of JSON
// function calls. The calls go through CallWriter, which receives the positional arguments first;
// keyword clauses are then written directly to the generator, and close() comes last so that they
// stay inside the parentheses.
GenStatus generate_json(Generator& g, const ast::JSON& j) {
  write_keyword(g, "JSON");
  if (j.this_.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *j.this_));
  }
  // Three outcomes: true writes WITH, false writes WITHOUT, and an absent value writes neither.
  // UNIQUE KEYS depends on its own flag, so true with that flag gives JSON WITH UNIQUE KEYS.
  if (j.with_.has_value() && j.with_->is(ExpressionKind::Boolean))
    write_keyword(g, j.with_->as<ast::BooleanLiteral>().value ? " WITH" : " WITHOUT");
  if (j.unique) write_keyword(g, " UNIQUE KEYS");
  return gen_ok();
}

GenStatus generate_json_format(Generator& g, const ast::JSONFormat& f) {
  // The blank belongs to the operand, so a bare FORMAT JSON starts without one.
  if (f.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *f.this_));
    g.write(' ');
  }
  write_keyword(g, "FORMAT JSON");
  return gen_ok();
}

GenStatus generate_parse_json_function(Generator& g, const ast::ParseJSON& p) {
  CallWriter call(g, "PARSE_JSON");
  VANTREL_TRY(call.arg(p.this_));
  VANTREL_TRY(call.arg(p.expression));
  return call.close();
}

GenStatus generate_json_cast(Generator& g, const ast::JSONCast& c) {
  VANTREL_TRY(generate_subexpression(g, c.this_));
  g.write(".:");
  using T = ast::DataType::Tag;
  // Array, struct and map types are put in double quotes, giving col.:"..." around the whole type
  // text; other types follow the operator bare, as in col.:INT.
  const bool compound = c.to.tag() == T::Array || c.to.tag() == T::Struct || c.to.tag() == T::Map;
  // A compound type stays one token after the operator.
  if (compound) g.write('"');
  VANTREL_TRY(generate_data_type(g, c.to));
  if (compound) g.write('"');
  return gen_ok();
}

GenStatus generate_json_keys(Generator& g, const ast::JSONKeys& k) {
  CallWriter call(g, "JSON_KEYS");
  VANTREL_TRY(call.arg(k.this_));
  VANTREL_TRY(call.arg(k.expression));
  // The list comes after the two single arguments, so its entries take the later positions in the
  // call.
  VANTREL_TRY(call.args(k.expressions));
  return call.close();
}

GenStatus generate_json_type(Generator& g, const ast::JSONType& t) {
  return generate_single_argument_call(g, "JSON_TYPE", t.this_);
}

GenStatus generate_json_value(Generator& g, const ast::JSONValue& v) {
  CallWriter call(g, "JSON_VALUE");
  VANTREL_TRY(call.arg(v.this_));
  VANTREL_TRY(call.arg(v.path));
  // RETURNING comes before the condition clause, and both follow the path without a comma.
  if (v.returning.has_value()) {
    write_keyword(g, " RETURNING ");
    VANTREL_TRY(generate_subexpression(g, *v.returning));
  }
  if (v.on_condition.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *v.on_condition));
  }
  return call.close();
}

GenStatus generate_json_exists(Generator& g, const ast::JSONExists& e) {
  CallWriter call(g, "JSON_EXISTS");
  VANTREL_TRY(call.arg(e.this_));
  VANTREL_TRY(call.arg(e.path));
  // PASSING takes the place that RETURNING has in JSON_VALUE: after the path and before the
  // condition clause.
  if (e.passing.has_value()) {
    write_keyword(g, " PASSING ");
    VANTREL_TRY(generate_subexpression(g, *e.passing));
  }
  if (e.on_condition.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *e.on_condition));
  }
  return call.close();
}

// Adds no text of its own; the selector's output is exactly that of its inner expression.
GenStatus generate_inner_expression(Generator& g, const ast::JSONPathSelector& s) {
  return generate_subexpression(g, s.this_);
}

}  // namespace varilex
