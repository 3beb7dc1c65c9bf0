// Writers of the kinds described in sql/ast/nodes/json_construction.toml:
// JSON_SET, JSON_ARRAY, JSON_REMOVE and the JSON table functions with their
// column lists.
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {


}  // namespace

// Writes JSON_SET, JSON_REMOVE and JSON_ARRAY calls and the two table functions with their column
// lists. CallWriter handles the arguments, and clauses written straight to the generator before
// close() land inside the parentheses. In pretty mode column lists may be broken over lines, with
// an IndentScope holding the deeper indent only while the columns are written.
GenStatus generate_json_set_function(Generator& g, const ast::JSONSet& f) { return write_head_and_list(g, "JSON_SET", f); }
GenStatus generate_json_remove_function(Generator& g, const ast::JSONRemove& f) {
  return write_head_and_list(g, "JSON_REMOVE", f);
}

GenStatus generate_json_array(Generator& g, const ast::JSONArray& a) {
  CallWriter call(g, "JSON_ARRAY");
  VANTREL_TRY(call.args(a.expressions));
  // These clauses bypass the call writer on purpose: they follow the last argument after a blank,
  // not a comma.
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
  // Closed before the column list, because WITH (...) stands after the call, not among its
  // arguments. Without columns there is no WITH at all.
  VANTREL_TRY(call.close());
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
      if (i) g.write(',');
      write_newline(g);
      VANTREL_TRY(generate_subexpression(g, o.expressions[i]));
    }
  }
  // Written as a plain newline, so the parenthesis adds no indentation of its own, unlike
  // write_newline above.
  g.write("\n)");
  return gen_ok();
}

GenStatus generate_json_table(Generator& g, const ast::JSONTable& t) {
  CallWriter call(g, "JSON_TABLE");
  VANTREL_TRY(call.arg(t.this_));
  VANTREL_TRY(call.arg(t.path));
  // The order of this array is the order of the output: error handling, empty handling, then the
  // columns. The loop holds pointers to optionals, hence the double dereference.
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
  if (!g.config().pretty || s.expressions.empty()) {
    VANTREL_TRY(generate_list(g, s.expressions));
    g.write(')');
    return gen_ok();
  }
  // Each column measured alone on the same settings; the list breaks only
  // when together they are wider than a line.
  std::vector<std::string> texts;
  std::size_t width = 0;
  for (const auto& column : s.expressions) {
    // A fresh generator starts with its own state, so the two flags that are not part of the
    // shared configuration are copied by hand; otherwise a column could come out differently here
    // than in the main output.
    Generator scratch(g.shared_config());
    scratch.keep_null_ordering = g.keep_null_ordering;
    scratch.snowflake_colon_paths = g.snowflake_colon_paths;
    VANTREL_TRY(generate_subexpression(scratch, column));
    width += scratch.output.size();
    texts.push_back(std::move(scratch.output));
  }
  // The width is the sum of the column texts in bytes, without separators: columns of 25, 30 and
  // 20 give 75 and stay on one line under a limit of 80. The measured texts are reused, not
  // generated again.
  if (width <= g.config().max_text_width) {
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
    // Runs after the scope has ended, so the closing parenthesis returns to the outer indent.
    write_newline(g);
  }
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
