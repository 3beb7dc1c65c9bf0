// Building and changing JSON: JSON_OBJECT and JSON_ARRAY, key-value pairs,
// JSON_ARRAYAGG and JSON_OBJECTAGG, JSON_SET, JSON_INSERT, JSON_REMOVE and the
// path-modifying calls, null stripping, and the JSON table functions with their
// column definitions.
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"
#include "sql/tokens/unicode.h"

namespace varilex {

namespace {

using expr_detail::generate_call;
using expr_detail::generate_call_with_list;
using expr_detail::opt;
using D = DialectType;

// Writes nothing when the clause is unset, which leaves the target's own default in force. The
// words bring their leading space, so callers must not add one.
void write_json_null_handling(Generator& g, const std::optional<ast::JsonNullHandling>& h) {
  if (!h.has_value()) return;
  write_keyword(g, *h == ast::JsonNullHandling::NullOnNull ? " NULL ON NULL" : " ABSENT ON NULL");
}

}  // namespace

// Writes the pair in its colon form. The MySQL family's JSON_OBJECTAGG bypasses this writer and
// takes the pair apart itself, so a change of separator here does not reach it.
GenStatus generate_json_key_value(Generator& g, const ast::JSONKeyValue& kv) {
  VANTREL_TRY(generate_subexpression(g, kv.this_));
  g.write(": ");
  return generate_subexpression(g, kv.expression);
}

GenStatus generate_jsonb_object_agg(Generator& g, const ast::JSONBObjectAgg& f) {
  return generate_call(g, "JSONB_OBJECT_AGG", {&f.this_, &f.expression});
}

GenStatus generate_json_object_agg(Generator& g, const ast::JSONObjectAgg& f) {
  // Three cases follow from this pointer: no clause, a clause that is a boolean literal (pointer
  // set), and a clause of some other shape (pointer null though the field has a value). The last
  // is the one reported below.
  const auto* unique = f.unique_keys.has_value() ? f.unique_keys->get_if<ast::BooleanLiteral>() : nullptr;
  // Neither clause has a form here: reported rather than lost in silence.
  VANTREL_TRY(expr_detail::report_dropped(g, "the ENCODING of JSON_OBJECTAGG", f.encoding.has_value()));
  // Both reports run before the first word of the call is written, so a report that ends
  // generation leaves no half-written call in the output.
  VANTREL_TRY(expr_detail::report_dropped(g, "a unique-keys clause of JSON_OBJECTAGG that is not WITH or WITHOUT",
                                          f.unique_keys.has_value() && unique == nullptr));
  write_keyword(g, "JSON_OBJECTAGG");
  g.write('(');
  // The MySQL family takes key and value as two arguments: k: v is no
  // syntax there.
  const bool two_arguments = targets_any(g, {D::MySQL, D::SingleStore, D::TiDB, D::Doris, D::StarRocks});
  for (std::size_t i = 0; i < f.expressions.size(); ++i) {
    if (i) g.write(", ");
    const Expression& item = f.expressions[i];
    // Only a key-value node is split; any other item keeps its own writer even for these targets.
    // The pair k: v gives JSON_OBJECTAGG(k, v) for MySQL and JSON_OBJECTAGG(k: v) for Oracle.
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
    if (unique != nullptr) write_keyword(g, unique->value ? "WITH UNIQUE KEYS" : "WITHOUT UNIQUE KEYS");
  }
  if (f.return_type.has_value()) {
    write_keyword(g, " RETURNING ");
    VANTREL_TRY(generate_subexpression(g, *f.return_type));
  }
  g.write(')');
  return gen_ok();
}

// The clauses follow the argument inside the parentheses in a fixed order: ordering, null
// handling, RETURNING, STRICT. They are separated by spaces, not commas, because they are not
// further arguments.
GenStatus generate_json_arrayagg(Generator& g, const ast::JSONArrayAgg& f) {
  write_keyword(g, "JSON_ARRAYAGG");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.order.has_value()) {
    g.write(' ');
    // An OrderBy node is taken apart: the keyword is written here and its items by the
    // ordered-items writer. Any other node is written whole by its own writer, with no ORDER BY
    // put before it.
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
  // The presence of the field alone decides; its value is not read.
  if (f.strict.has_value()) write_keyword(g, " STRICT");
  g.write(')');
  return gen_ok();
}

GenStatus generate_json_array_append(Generator& g, const ast::JSONArrayAppend& f) {
  // The document comes first and the list follows flat, so paths and values must already alternate
  // in the stored list; nothing here pairs them up.
  return generate_call_with_list(g, "JSON_ARRAY_APPEND", {&f.this_}, f.expressions);
}

GenStatus generate_json_array_insert(Generator& g, const ast::JSONArrayInsert& f) {
  return generate_call_with_list(g, "JSON_ARRAY_INSERT", {&f.this_}, f.expressions);
}

GenStatus generate_json_strip_nulls(Generator& g, const ast::JSONStripNulls& f) {
  VANTREL_TRY(expr_detail::report_dropped(g, "the array and empty-value options of JSON_STRIP_NULLS",
                                          f.include_arrays.has_value() || f.remove_empty.has_value()));
  return generate_call(g, "JSON_STRIP_NULLS", {&f.this_, opt(f.expression)});
}

namespace {

// The targets with the JSON_TABLE table function. DuckDB, Snowflake,
// BigQuery, T-SQL (OPENJSON), SQLite (json_each), Spark, ClickHouse and
// the engines of MySQL's grammar other than MySQL itself have none, and
// Teradata's takes other arguments.
bool has_json_table(const Generator& g) {
  switch (g.dialect()) {
    case D::Generic: case D::MySQL: case D::Oracle: case D::PostgreSQL: case D::Trino: return true;
    // A generator with no dialect set is treated like Generic: it accepts JSON_TABLE, so nothing
    // is reported for it.
    default: return g.dialect() == kNoDialect;
  }
}

// Column forms that only some of those take: EXISTS PATH (not Trino's),
// CHARACTER SET on the type (MySQL's alone) and FORMAT JSON (not MySQL's).
GenStatus report_json_column_forms(Generator& g, const ast::JSONColumnDef& c) {
  const D d = g.dialect();
  // Generic and unset dialects take every column form. A target without JSON_TABLE is passed over
  // too, since generate_json_table already reports the whole call and a report for each column
  // would only repeat it.
  if (d == D::Generic || d == kNoDialect || !has_json_table(g)) return gen_ok();
  if (c.exists && d == D::Trino) VANTREL_TRY(report_unsupported(g, "an EXISTS column of JSON_TABLE is not supported by this dialect"));
  if (c.character_set.has_value() && d != D::MySQL)
    VANTREL_TRY(report_unsupported(g, "CHARACTER SET on a JSON_TABLE column is not supported by this dialect"));
  if (c.format_json && d == D::MySQL)
    VANTREL_TRY(report_unsupported(g, "a FORMAT JSON column of JSON_TABLE is not supported by this dialect"));
  return gen_ok();
}

}  // namespace

GenStatus generate_json_column_def(Generator& g, const ast::JSONColumnDef& c) {
  VANTREL_TRY(report_json_column_forms(g, c));
  // A nested column has no name or type of its own, so this branch returns before those fields are
  // looked at. It gives NESTED PATH '$.items[*]' followed by the inner schema, whose writer may
  // come back here for deeper columns.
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
  if (c.character_set.has_value()) {
    write_keyword(g, " CHARACTER SET ");
    g.write(*c.character_set);
  }
  // The order of these parts is part of the syntax: type, CHARACTER SET, FORMAT JSON, EXISTS, then
  // PATH. An existence column comes out as found INT EXISTS PATH '$.a'.
  if (c.format_json) write_keyword(g, " FORMAT JSON");
  if (c.exists) write_keyword(g, " EXISTS");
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
  // A parsed type goes through the type writer for the target; the stored type words are used only
  // when no parsed type exists.
  if (c.data_type.has_value()) {
    VANTREL_TRY(generate_data_type(g, *c.data_type));
  } else {
    g.write(c.kind);
  }
  // Unlike a JSON_TABLE column, the path follows the type with no PATH keyword, as in name INT
  // '$.a'.
  if (c.path.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *c.path));
  }
  if (c.as_json.has_value()) write_keyword(g, " AS JSON");
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// JSON_SET, JSON_ARRAY, JSON_REMOVE and the JSON table functions with their
// column lists.

namespace varilex {

// This node keeps its paths and values in one flat list after the document. The JsonModifyFunc
// node, written by generate_json_set further down, keeps them as pairs instead.
GenStatus generate_json_set_function(Generator& g, const ast::JSONSet& f) { return write_head_and_list(g, "JSON_SET", f); }
GenStatus generate_json_remove_function(Generator& g, const ast::JSONRemove& f) {
  return write_head_and_list(g, "JSON_REMOVE", f);
}

GenStatus generate_json_array(Generator& g, const ast::JSONArray& a) {
  CallWriter call(g, "JSON_ARRAY");
  VANTREL_TRY(call.args(a.expressions));
  // From here the clauses are written straight to the generator while the call is still open. That
  // keeps them inside the parentheses and avoids the comma that another call argument would get,
  // as in JSON_ARRAY(a, b NULL ON NULL).
  if (a.null_handling.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *a.null_handling));
  }
  if (a.return_type.has_value()) {
    write_keyword(g, " RETURNING ");
    VANTREL_TRY(generate_subexpression(g, *a.return_type));
  }
  if (a.strict.has_value()) write_keyword(g, " STRICT");
  return call.close();
}

GenStatus generate_open_json(Generator& g, const ast::OpenJSON& o) {
  CallWriter call(g, "OPENJSON");
  VANTREL_TRY(call.arg(o.this_));
  VANTREL_TRY(call.arg(o.path));
  // The call is closed before the column list because WITH is a clause after OPENJSON(...), not
  // one of its arguments.
  VANTREL_TRY(call.close());
  // Without columns the clause is left out altogether; going on would write an empty WITH ().
  if (o.expressions.empty()) return gen_ok();
  write_keyword(g, " WITH");
  g.write(" (");
  if (!g.config().pretty) {
    VANTREL_TRY(generate_list(g, o.expressions));
    g.write(')');
    return gen_ok();
  }
  {
    IndentScope columns(g, 2);
    for (std::size_t i = 0; i < o.expressions.size(); ++i) {
      // The comma ends the line of the column before it, so it has to be written before the line
      // break.
      if (i) g.write(',');
      write_newline(g);
      VANTREL_TRY(generate_subexpression(g, o.expressions[i]));
    }
  }
  g.write("\n)");
  return gen_ok();
}

GenStatus generate_json_table(Generator& g, const ast::JSONTable& t) {
  // When the report lets generation go on, the call is still written as JSON_TABLE, so the output
  // keeps the whole construct.
  if (!has_json_table(g)) VANTREL_TRY(report_unsupported(g, "JSON_TABLE is not supported by this dialect"));
  CallWriter call(g, "JSON_TABLE");
  VANTREL_TRY(call.arg(t.this_));
  VANTREL_TRY(call.arg(t.path));
  // The list holds pointers so that the optional expressions are not copied. Its order is the
  // output order: error handling, empty handling, then the columns, each after a space, as in
  // JSON_TABLE(doc, '$' COLUMNS(...)).
  for (const auto* part : {&t.error_handling, &t.empty_handling, &t.schema}) {
    if (!part->has_value()) continue;
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, **part));
  }
  return call.close();
}

GenStatus generate_json_schema(Generator& g, const ast::JSONSchema& s) {
  write_keyword(g, "COLUMNS");
  g.write('(');
  // Compact output and an empty list need no measuring, so they take the one-line form; an empty
  // list gives COLUMNS().
  if (!g.config().pretty || s.expressions.empty()) {
    VANTREL_TRY(generate_list(g, s.expressions));
    g.write(')');
    return gen_ok();
  }
  // Each column is written once, apart, at the level it stands at when the
  // list breaks, so the lines of a column that breaks itself (a nested
  // COLUMNS list) line up under it. The list stays on its line only when
  // together the columns fit a line and none of them spans lines.
  std::vector<std::string> texts(s.expressions.size());
  std::size_t width = 0;
  bool spans_lines = false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    Generator scratch = scratch_generator_like(g);
    // This level must match the one the IndentScope below gives the columns. If the two differ,
    // the inner lines of a nested list no longer line up with the column that holds them.
    scratch.indent_level = g.indent_level + 1;
    VANTREL_TRY(generate_subexpression(scratch, s.expressions[i]));
    texts[i] = std::move(scratch.output);
    // The width counts the bytes of the column texts only, without the separators, the indent or
    // the word COLUMNS. Texts of 30 and 40 give 70, which stays on one line at a limit of 70.
    width += texts[i].size();
    spans_lines = spans_lines || texts[i].find('\n') != std::string::npos;
  }
  if (width <= g.config().max_text_width && !spans_lines) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i) g.write(", ");
      g.write(texts[i]);
    }
  } else {
    {
      IndentScope columns(g);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) g.write(',');
        write_newline(g);
        g.write(texts[i]);
      }
    }
    // The indent scope has ended by now, so the closing parenthesis stands at the outer level,
    // under the line that opened the list.
    write_newline(g);
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_json_object(Generator& g, const ast::JsonObjectFunc& f) {
  write_keyword(g, "JSON_OBJECT");
  g.write('(');
  // With a star the stored pairs are not read; the clauses after this block still apply.
  if (f.star) {
    g.write('*');
  } else {
    const D d = g.dialect();
    // A configured "," separator or one of the three named dialects selects the comma form. The
    // pair 'a' and 1 gives JSON_OBJECT('a', 1) with it and JSON_OBJECT('a': 1) otherwise.
    const bool comma = g.config().json_key_value_separator == "," || d == D::MySQL || d == D::BigQuery ||
                       d == D::SQLite;
    for (std::size_t i = 0; i < f.pairs.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_subexpression(g, f.pairs[i].first));
      g.write(comma ? ", " : ": ");
      VANTREL_TRY(generate_subexpression(g, f.pairs[i].second));
    }
  }
  if (f.null_handling.has_value())
    write_keyword(g, *f.null_handling == ast::JsonNullHandling::NullOnNull ? " NULL ON NULL" : " ABSENT ON NULL");
  if (f.with_unique_keys) write_keyword(g, " WITH UNIQUE KEYS");
  if (f.returning_type.has_value()) {
    write_keyword(g, " RETURNING ");
    // The type here is a DataType, not an expression as in the aggregates above, so it needs the
    // type writer.
    VANTREL_TRY(generate_data_type(g, *f.returning_type));
  }
  if (f.format_json) write_keyword(g, " FORMAT JSON");
  if (f.encoding.has_value()) {
    write_keyword(g, " ENCODING ");
    write_stored_word(g, *f.encoding);
  }
  g.write(')');
  return gen_ok();
}

namespace {

GenStatus write_json_path_call(Generator& g, std::string_view name, const ast::JsonPathFunc& f) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.args(f.paths));
  return call.close();
}

GenStatus write_json_modify_call(Generator& g, std::string_view name, const ast::JsonModifyFunc& f) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(f.this_));
  // Pairs are flattened into alternating arguments: (p1, v1) and (p2, v2) give JSON_SET(doc, p1,
  // v1, p2, v2). Keeping them paired in the tree means a path cannot lose its value.
  for (const auto& [path, value] : f.path_values) {
    VANTREL_TRY(call.arg(path));
    VANTREL_TRY(call.arg(value));
  }
  return call.close();
}

}  // namespace

GenStatus generate_json_extract_path(Generator& g, const ast::JsonPathFunc& f) {
  // Only PostgreSQL and Redshift get the operator form. written_as_json_arrow names the same two
  // targets for this node, so the two tests must change together. The flag passed with each
  // operand tells the left side (false) from the right (true).
  if (!(g.targets(D::PostgreSQL) || g.targets(D::Redshift))) return write_json_path_call(g, "JSON_EXTRACT_PATH", f);
  VANTREL_TRY(write_json_arrow_operand(g, f.this_, false));
  g.write(" #> ");
  // A single path is written as it stands, since it may already be a whole path such as '{a,b}'.
  // Several are gathered into one array operand: 'a' and 'b' give doc #> ARRAY['a', 'b'].
  if (f.paths.size() == 1) return write_json_arrow_operand(g, f.paths[0], true);
  write_keyword(g, "ARRAY");
  g.write('[');
  VANTREL_TRY(generate_list(g, f.paths));
  g.write(']');
  return gen_ok();
}

GenStatus generate_json_remove(Generator& g, const ast::JsonPathFunc& f) {
  return write_json_path_call(g, "JSON_REMOVE", f);
}

GenStatus generate_json_set(Generator& g, const ast::JsonModifyFunc& f) {
  return write_json_modify_call(g, "JSON_SET", f);
}

GenStatus generate_json_insert(Generator& g, const ast::JsonModifyFunc& f) {
  return write_json_modify_call(g, "JSON_INSERT", f);
}

// Writes a different node from generate_json_arrayagg: the ordering is a plain list of items, null
// handling is an enum and a filter is possible, while RETURNING and STRICT have no field here.
GenStatus generate_json_array_agg(Generator& g, const ast::JsonArrayAggFunc& f) {
  write_keyword(g, "JSON_ARRAYAGG");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  if (f.order_by.has_value()) {
    write_keyword(g, " ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, *f.order_by));
  }
  write_json_null_handling(g, f.null_handling);
  g.write(')');
  // The filter belongs to the aggregate as a whole, so it is written after the closing
  // parenthesis, and its status becomes the result of this writer.
  return expr_detail::generate_filter_clause(g, f.filter);
}

GenStatus generate_json_object_agg(Generator& g, const ast::JsonObjectAggFunc& f) {
  write_keyword(g, "JSON_OBJECTAGG");
  g.write('(');
  // Key and value are separate fields here, not a key-value node, so the colon is written in place
  // and generate_json_key_value is not involved.
  VANTREL_TRY(generate_subexpression(g, f.key));
  g.write(": ");
  VANTREL_TRY(generate_subexpression(g, f.value));
  write_json_null_handling(g, f.null_handling);
  g.write(')');
  return expr_detail::generate_filter_clause(g, f.filter);
}

}  // namespace varilex
