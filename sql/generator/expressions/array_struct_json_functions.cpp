// Writers of the kinds described in
// sql/ast/nodes/array_struct_json_functions.toml that the generator core
// leaves to the node writers: JSON_OBJECT, the JSON path and modify
// functions, series, FILTER, ARRAY_JOIN and ARRAY_SORT; and the splitting of
// a JSON path text into keys.
#include "sql/generator/expressions/routines.h"

#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using D = DialectType;

}  // namespace

// A star replaces the key and value pairs, so with star set the pairs are not read at all. The
// clauses after them are written in a fixed order inside the parentheses, and each brings its own
// leading space so that any subset of them joins correctly.
GenStatus generate_json_object(Generator& g, const ast::JsonObjectFunc& f) {
  write_keyword(g, "JSON_OBJECT");
  g.write('(');
  if (f.star) {
    g.write('*');
  } else {
    const D d = g.dialect();
    // The comma form is chosen by the configured separator or by the dialect. MySQL, BigQuery and
    // SQLite get it whatever the configuration says. The pair 'a' and 1 then becomes 'a', 1 and
    // otherwise 'a': 1.
    const bool comma = g.config().json_key_value_separator == "," || d == D::MySQL || d == D::BigQuery ||
                       d == D::SQLite;
    for (std::size_t i = 0; i < f.pairs.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_subexpression(g, f.pairs[i].first));
      g.write(comma ? ", " : ": ");
      VANTREL_TRY(generate_subexpression(g, f.pairs[i].second));
    }
  }
  // Unset handling writes no clause at all, which is different from writing either of the two
  // spelled-out forms.
  if (f.null_handling.has_value())
    write_keyword(g, *f.null_handling == ast::JsonNullHandling::NullOnNull ? " NULL ON NULL" : " ABSENT ON NULL");
  if (f.with_unique_keys) write_keyword(g, " WITH UNIQUE KEYS");
  if (f.returning_type.has_value()) {
    write_keyword(g, " RETURNING ");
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

// Shared by JSON_REMOVE and by JSON_EXTRACT_PATH outside PostgreSQL and Redshift. The document
// comes first, then the paths in their stored order.
GenStatus write_json_path_call(Generator& g, std::string_view name, const ast::JsonPathFunc& f) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.args(f.paths));
  return call.close();
}

// Flattens the pairs into one argument list: the pairs (p1, v1) and (p2, v2) become NAME(doc, p1,
// v1, p2, v2). A value must directly follow its path, because position is all that links them in
// the output.
GenStatus write_json_modify_call(Generator& g, std::string_view name, const ast::JsonModifyFunc& f) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(f.this_));
  for (const auto& [path, value] : f.path_values) {
    VANTREL_TRY(call.arg(path));
    VANTREL_TRY(call.arg(value));
  }
  return call.close();
}

}  // namespace

// PostgreSQL and Redshift get the #> operator instead of a call. A single path is written as it
// stands after the operator, while any other number, zero included, is wrapped in ARRAY[...]. Two
// paths 'a' and 'b' thus give doc #> ARRAY['a', 'b'].
GenStatus generate_json_extract_path(Generator& g, const ast::JsonPathFunc& f) {
  if (!(g.targets(D::PostgreSQL) || g.targets(D::Redshift))) return write_json_path_call(g, "JSON_EXTRACT_PATH", f);
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(" #> ");
  if (f.paths.size() == 1) return generate_subexpression(g, f.paths[0]);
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

namespace {

// SEQUENCE and GENERATE_SERIES differ only in the name passed in, so a change to the argument
// order here reaches both.
GenStatus write_series(Generator& g, std::string_view name, const ast::SequenceFunc& f) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(f.start));
  VANTREL_TRY(call.arg(f.stop));
  VANTREL_TRY(call.arg(f.step));
  return call.close();
}

// ARRAY_JOIN and ARRAY_TO_STRING share this writer. The arguments are positional, so the separator
// has to stay ahead of the NULL replacement.
GenStatus write_array_join(Generator& g, std::string_view name, const ast::ArrayJoinFunc& f) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.separator));
  VANTREL_TRY(call.arg(f.null_replacement));
  return call.close();
}

}  // namespace

GenStatus generate_sequence(Generator& g, const ast::SequenceFunc& f) { return write_series(g, "SEQUENCE", f); }
GenStatus generate_generate_series(Generator& g, const ast::SequenceFunc& f) {
  return write_series(g, "GENERATE_SERIES", f);
}

GenStatus generate_array_join(Generator& g, const ast::ArrayJoinFunc& f) { return write_array_join(g, "ARRAY_JOIN", f); }
GenStatus generate_array_to_string(Generator& g, const ast::ArrayJoinFunc& f) {
  return write_array_join(g, "ARRAY_TO_STRING", f);
}

GenStatus generate_array_filter(Generator& g, const ast::ArrayFilterFunc& f) {
  return generate_named_function_call(g, "FILTER", f.this_, f.filter);
}

GenStatus generate_array_sort(Generator& g, const ast::ArraySortFunc& f) {
  CallWriter call(g, "ARRAY_SORT");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.comparator));
  // Direction and NULL ordering never become arguments. They only trigger this report, and the
  // call text itself holds just the array and the comparator.
  if (f.desc || f.nulls_first.has_value())
    VANTREL_TRY(report_unsupported(g, "ARRAY_SORT: the sort direction and NULL ordering are not written"));
  return call.close();
}

}  // namespace varilex
