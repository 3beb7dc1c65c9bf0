// JSON building functions: key-value pairs, JSON_ARRAYAGG and JSON_OBJECTAGG
// with their clauses, JSONB_OBJECT_AGG, array append/insert, null stripping,
// and the column definitions of JSON_TABLE and OPENJSON.
#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using expr_detail::generate_call;
using expr_detail::generate_call_with_list;
using expr_detail::opt;
using D = DialectType;

}  // namespace

// Writes JSON aggregates, array functions and column definitions into the generator strictly from
// left to right. Simple functions hand their arguments to the shared call helpers, while those
// with clauses write the name, the parentheses and the clauses themselves. An optional clause
// brings its own leading blank, so an absent one leaves no gap. Options with no written form go to
// report_dropped before the text of the call starts.
GenStatus generate_json_key_value(Generator& g, const ast::JSONKeyValue& kv) {
  VANTREL_TRY(generate_subexpression(g, kv.this_));
  g.write(": ");
  return generate_subexpression(g, kv.expression);
}

GenStatus generate_jsonb_object_agg(Generator& g, const ast::JSONBObjectAgg& f) {
  return generate_call(g, "JSONB_OBJECT_AGG", {&f.this_, &f.expression});
}

GenStatus generate_json_object_agg(Generator& g, const ast::JSONObjectAgg& f) {
  // Null both when the clause is absent and when it is something other than a boolean; the second
  // report below tells the two apart by also testing has_value().
  const auto* unique = f.unique_keys.has_value() ? f.unique_keys->get_if<ast::BooleanLiteral>() : nullptr;
  // Neither clause has a form here: reported rather than lost in silence.
  VANTREL_TRY(expr_detail::report_dropped(g, "the ENCODING of JSON_OBJECTAGG", f.encoding.has_value()));
  VANTREL_TRY(expr_detail::report_dropped(g, "a unique-keys clause of JSON_OBJECTAGG that is not WITH or WITHOUT",
                                          f.unique_keys.has_value() && unique == nullptr));
  write_keyword(g, "JSON_OBJECTAGG");
  g.write('(');
  // The MySQL family takes key and value as two arguments: k: v is no
  // syntax there.
  const bool two_arguments = targets_any(g, {D::MySQL, D::SingleStore, D::TiDB, D::Doris, D::StarRocks});
  // For the MySQL family the pair is taken apart here, because generate_json_key_value would put a
  // colon between its halves: key k and value v give k, v there and k: v elsewhere. Items that are
  // not pairs go through their own writer for every target.
  for (std::size_t i = 0; i < f.expressions.size(); ++i) {
    if (i) g.write(", ");
    const Expression& item = f.expressions[i];
    if (two_arguments && item.is(ExpressionKind::JSONKeyValue)) {
      const auto& kv = item.as<ast::JSONKeyValue>();
      VANTREL_TRY(generate_subexpression(g, kv.this_));
      g.write(", ");
      VANTREL_TRY(generate_subexpression(g, kv.expression));
    } else {
      VANTREL_TRY(generate_subexpression(g, item));
    }
  }
  if (f.null_handling.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *f.null_handling));
  }
  if (f.unique_keys.has_value()) {
    g.write(' ');
    // True gives WITH UNIQUE KEYS and false gives WITHOUT UNIQUE KEYS, so an explicit false is not
    // the same as an absent clause.
    if (unique != nullptr) write_keyword(g, unique->value ? "WITH UNIQUE KEYS" : "WITHOUT UNIQUE KEYS");
  }
  if (f.return_type.has_value()) {
    write_keyword(g, " RETURNING ");
    VANTREL_TRY(generate_subexpression(g, *f.return_type));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_json_arrayagg(Generator& g, const ast::JSONArrayAgg& f) {
  write_keyword(g, "JSON_ARRAYAGG");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.order.has_value()) {
    g.write(' ');
    // An OrderBy node is opened here: the keyword is written by hand and only its items are handed
    // on, which keeps the ordering inside the parentheses. Any other node is written whole by its
    // own writer.
    if (f.order->is(ExpressionKind::OrderBy)) {
      write_keyword(g, "ORDER BY ");
      VANTREL_TRY(generate_ordered_items(g, f.order->as<ast::OrderBy>().expressions));
    } else {
      VANTREL_TRY(generate_subexpression(g, *f.order));
    }
  }
  if (f.null_handling.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *f.null_handling));
  }
  if (f.return_type.has_value()) {
    write_keyword(g, " RETURNING ");
    VANTREL_TRY(generate_subexpression(g, *f.return_type));
  }
  // Only the presence of the field counts; its value is not looked at.
  if (f.strict.has_value()) write_keyword(g, " STRICT");
  g.write(')');
  return gen_ok();
}

// The document comes first and the list follows as further arguments of the same call, in the
// order of the node.
GenStatus generate_json_array_append(Generator& g, const ast::JSONArrayAppend& f) {
  return generate_call_with_list(g, "JSON_ARRAY_APPEND", {&f.this_}, f.expressions);
}

GenStatus generate_json_array_insert(Generator& g, const ast::JSONArrayInsert& f) {
  return generate_call_with_list(g, "JSON_ARRAY_INSERT", {&f.this_}, f.expressions);
}

// Both options share one report, made when either is set; the call is then written with the first
// argument and the optional second one.
GenStatus generate_json_strip_nulls(Generator& g, const ast::JSONStripNulls& f) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the array and empty-value options of JSON_STRIP_NULLS",
                                          f.include_arrays.has_value() || f.remove_empty.has_value()));
  return generate_call(g, "JSON_STRIP_NULLS", {&f.this_, opt(f.expression)});
}

GenStatus generate_json_column_def(Generator& g, const ast::JSONColumnDef& c) {
  // A nested column is only NESTED, an optional path and its inner column list, so the function
  // returns here and does not look at name, type or ordinality.
  if (c.nested_schema.has_value()) {
    write_keyword(g, "NESTED");
    if (c.path.has_value()) {
      write_keyword(g, " PATH ");
      VANTREL_TRY(generate_subexpression(g, *c.path));
    }
    g.write(' ');
    return generate_subexpression(g, *c.nested_schema);
  }
  if (c.this_.has_value()) VANTREL_TRY(generate_subexpression(g, *c.this_));
  if (c.kind.has_value()) {
    // The type words as the source wrote them.
    g.write(' ');
    g.write(*c.kind);
  }
  // The order is fixed: name, type words, FORMAT JSON, PATH, then FOR ORDINALITY. A column with
  // only a name and ordinality comes out as id FOR ORDINALITY.
  if (c.format_json) write_keyword(g, " FORMAT JSON");
  if (c.path.has_value()) {
    write_keyword(g, " PATH ");
    VANTREL_TRY(generate_subexpression(g, *c.path));
  }
  if (c.ordinality.has_value()) write_keyword(g, " FOR ORDINALITY");
  return gen_ok();
}

GenStatus generate_open_json_column_def(Generator& g, const ast::OpenJSONColumnDef& c) {
  VANTREL_TRY(generate_subexpression(g, c.this_));
  g.write(' ');
  // The parsed type wins when there is one; the raw words in kind are only the fallback, copied
  // unchanged.
  if (c.data_type.has_value()) {
    VANTREL_TRY(generate_data_type(g, *c.data_type));
  } else {
    g.write(c.kind);
  }
  if (c.path.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *c.path));
  }
  // Comes after the path, as in doc NVARCHAR(MAX) '$.doc' AS JSON; like ordinality above, it is
  // switched on by presence alone.
  if (c.as_json.has_value()) write_keyword(g, " AS JSON");
  return gen_ok();
}

}  // namespace varilex
