// Arrays, structs, higher-order functions and the JSON extraction family:
// ARRAY/LIST constructors with the width test, STRUCT and NAMED_STRUCT,
// field access, TRANSFORM, the JSON_EXTRACT family with its operators and
// path functions, JSON aggregates and EMITS.
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;
using expr_detail::generate_call;

// A struct can also arrive as an ordinary function node rather than a Struct node, so the helpers
// below test for both. The name is compared without regard to case, so Struct(...) matches as
// well.
bool is_struct_call(const Expression& e) {
  return e.is(K::Function) && vantrel::ascii::iequals(e.as<ast::Function>().name, "struct");
}

// The field names that the first element of an array gives the others.
std::vector<std::string> struct_field_names(const Expression& first) {
  // The result is all or nothing. STRUCT(1 AS a, 2 AS b) gives {a, b}, but STRUCT(1 AS a, 2) gives
  // an empty list, which the caller takes to mean that there is nothing to inherit. An element
  // that is no struct also gives an empty list.
  std::vector<std::string> names;
  if (first.is(K::Struct)) {
    for (const auto& [name, value] : first.as<ast::Struct>().fields) {
      if (!name.has_value()) return {};
      names.push_back(*name);
    }
  } else if (is_struct_call(first)) {
    for (const Expression& a : first.as<ast::Function>().args) {
      if (!a.is(K::Alias)) return {};
      names.push_back(a.as<ast::Alias>().alias.name);
    }
  }
  return names;
}

// Fills in only the missing names and keeps those already present. With names {a, b}, STRUCT(3, 4)
// becomes STRUCT(3 AS a, 4 AS b), and STRUCT(3 AS x, 4) keeps x and gains b. An element with
// another field count, with no unnamed field or of another kind is returned as it was.
Expression with_inherited_names(const Expression& e, const std::vector<std::string>& names) {
  if (e.is(K::Struct)) {
    const auto& s = e.as<ast::Struct>();
    bool unnamed = false;
    for (const auto& field : s.fields) unnamed = unnamed || !field.first.has_value();
    // Equal sizes are required because names[k] is indexed by the position of the field below.
    if (s.fields.size() != names.size() || !unnamed) return e;
    ast::Struct out = s;
    for (std::size_t k = 0; k < out.fields.size(); ++k)
      if (!out.fields[k].first.has_value()) out.fields[k].first = names[k];
    return Expression::make(K::Struct, std::move(out));
  }
  if (is_struct_call(e)) {
    const auto& f = e.as<ast::Function>();
    // Set once at least one argument has no alias. It is the function-call counterpart of the
    // unnamed flag above.
    bool plain = false;
    for (const Expression& a : f.args) plain = plain || !a.is(K::Alias);
    if (f.args.size() != names.size() || !plain) return e;
    ast::Function out = f;
    for (std::size_t k = 0; k < out.args.size(); ++k) {
      if (out.args[k].is(K::Alias)) continue;
      ast::Alias alias;
      // The argument is moved into the alias first, and the finished alias then takes over the
      // same slot, so the argument order does not change.
      alias.this_ = std::move(out.args[k]);
      alias.alias = ast::Identifier{names[k], false, {}, std::nullopt};
      out.args[k] = Expression::make(K::Alias, std::move(alias));
    }
    return Expression::make(K::Function, std::move(out));
  }
  return e;
}

// Only the elements themselves are tested. A SELECT nested deeper inside an element does not
// count.
bool holds_query(std::span<const Expression> items) {
  for (const Expression& e : items)
    if (e.is(K::Select)) return true;
  return false;
}

// The one-line width of the elements: each written on its own with pretty
// layout off, its messages dropped with it.
vantrel::Result<std::size_t, SqlError> one_line_width(const Generator& g, std::span<const Expression> items) {
  std::size_t width = 0;
  for (const Expression& e : items) {
    Generator measure = generator_with_config(g.shared_config());
    measure.make_config_mut().pretty = false;
    VANTREL_TRY(generate_subexpression(measure, e));
    // Only the element texts are added up, without separators or brackets: two elements of 30 and
    // 45 give 75.
    width += measure.output.size();
  }
  return width;
}

// Writes what stands between the brackets; the caller writes the brackets themselves. Measuring
// renders the elements an extra time, so it happens only with pretty layout on and at least one
// element. The limit is exclusive: at a maximum of 80, a total of 80 stays on one line and 81 puts
// each element on a line of its own.
GenStatus write_array_elements(Generator& g, std::span<const Expression> items) {
  bool wide = false;
  if (g.config().pretty && !items.empty()) {
    VANTREL_ASSIGN_OR_RETURN(const std::size_t width, one_line_width(g, items));
    wide = width > g.config().max_text_width;
  }
  if (!wide) return generate_list(g, items);
  g.write('\n');
  {
    // The scope ends before the last write_indent, so the closing bracket lines up with the outer
    // level and not with the elements.
    IndentScope deeper(g, 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
      write_indent(g);
      VANTREL_TRY(generate_subexpression(g, items[i]));
      if (i + 1 < items.size()) g.write(',');
      g.write('\n');
    }
  }
  write_indent(g);
  return gen_ok();
}

}  // namespace

// Decides by dialect whether the later structs of an array take their field names from the first
// one. For the other dialects generate_array_func writes the elements as they were given.
bool inherits_struct_names(const Generator& g) {
  switch (g.dialect()) {
    case D::Snowflake:
    case D::DuckDB:
    case D::Hive:
    case D::Spark:
    case D::Trino:
    case D::Presto:
    case D::Databricks:
      return true;
    default:
      return false;
  }
}

// The result has the same length and order as the input. Element 0 is the source of the names and
// is never changed, so the loop starts at 1. The empty check must stay ahead of the access to
// elements[0].
std::vector<Expression> inherit_struct_field_names(std::span<const Expression> elements) {
  std::vector<Expression> out(elements.begin(), elements.end());
  if (elements.empty()) return out;
  const std::vector<std::string> names = struct_field_names(elements[0]);
  if (names.empty()) return out;
  for (std::size_t i = 1; i < out.size(); ++i) out[i] = with_inherited_names(elements[i], names);
  return out;
}

GenStatus generate_array_func(Generator& g, const ast::ArrayConstructor& a) {
  // Declared out here because items is a span that may come to point into this vector. Inside the
  // if block the vector would be destroyed before the elements are written.
  std::vector<Expression> inherited;
  std::span<const Expression> items = a.expressions;
  // With fewer than two elements there is no later struct that could inherit a name.
  if (inherits_struct_names(g) && items.size() >= 2) {
    inherited = inherit_struct_field_names(items);
    items = inherited;
  }
  const D d = g.dialect();
  const bool hive_family = d == D::Hive || d == D::Spark || d == D::Databricks;
  std::string_view keyword = a.use_list_keyword ? "LIST" : "ARRAY";
  // Applies to arrays written with a keyword. The Hive family uses the call form ARRAY(1, 2), and
  // BigQuery uses parentheses only when an element is a query, as in ARRAY(SELECT ...).
  bool parens = hive_family || (d == D::BigQuery && holds_query(items));
  // Bracket input overrides both the keyword and the parentheses chosen above. The array [1, 2]
  // becomes ARRAY[1, 2] for PostgreSQL, ARRAY(1, 2) for Spark and [1, 2] for DuckDB, which takes
  // the default branch with an empty keyword.
  if (a.bracket_notation) {
    switch (d) {
      case D::PostgreSQL:
      case D::Trino:
      case D::Presto:
      case D::Redshift:
      case D::Materialize:
      case D::RisingWave:
      case D::CockroachDB:
        keyword = "ARRAY";
        parens = false;
        break;
      case D::Generic:
      case D::Hive:
      case D::Spark:
      case D::Databricks:
        keyword = "ARRAY";
        parens = true;
        break;
      default:
        // Without a target the generic keyword form is written.
        keyword = d == kNoDialect ? "ARRAY" : std::string_view();
        parens = d == kNoDialect;
        break;
    }
  }
  write_keyword(g, keyword);
  g.write(parens ? '(' : '[');
  VANTREL_TRY(write_array_elements(g, items));
  g.write(parens ? ')' : ']');
  return gen_ok();
}

GenStatus generate_struct_func(Generator& g, const ast::StructConstructor& s) {
  write_keyword(g, "STRUCT");
  g.write('(');
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    if (i) g.write(", ");
    const auto& [name, value] = s.fields[i];
    if (name.has_value()) {
      VANTREL_TRY(generate_identifier(g, *name));
      write_keyword(g, " AS ");
    }
    VANTREL_TRY(generate_subexpression(g, value));
  }
  g.write(')');
  return gen_ok();
}

// Spark and Databricks take the value first with the name as its alias, the others take name and
// value as alternating arguments. The pair 'a' and 1 gives STRUCT(1 AS a) in the first case and
// NAMED_STRUCT('a', 1) in the second.
GenStatus generate_named_struct(Generator& g, const ast::NamedStructFunc& s) {
  const bool spark = g.targets(D::Spark) || g.targets(D::Databricks);
  write_keyword(g, spark ? "STRUCT" : "NAMED_STRUCT");
  g.write('(');
  for (std::size_t i = 0; i < s.pairs.size(); ++i) {
    if (i) g.write(", ");
    const auto& [name, value] = s.pairs[i];
    if (!spark) {
      VANTREL_TRY(generate_subexpression(g, name));
      g.write(", ");
      VANTREL_TRY(generate_subexpression(g, value));
      continue;
    }
    VANTREL_TRY(generate_subexpression(g, value));
    write_keyword(g, " AS ");
    // After AS a name is needed and not a string literal, so the text is taken out of its literal.
    // A name that is some other expression is written unchanged.
    if (const std::string* text = expr_detail::string_literal_text(name)) {
      // The name came from a string: quoted unless it is a plain name.
      expr_detail::write_stored_name(g, *text);
    } else {
      VANTREL_TRY(generate_subexpression(g, name));
    }
  }
  g.write(')');
  return gen_ok();
}

// DuckDB receives the field as a string argument, STRUCT_EXTRACT(s, 'a'), where the others get
// s.a. The string is built from the name text alone, so other properties of the identifier are not
// carried over.
GenStatus generate_struct_extract(Generator& g, const ast::StructExtractFunc& s) {
  if (g.targets(D::DuckDB)) {
    write_keyword(g, "STRUCT_EXTRACT");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, s.this_));
    g.write(", ");
    write_string_literal(g, s.field.name);
    g.write(')');
    return gen_ok();
  }
  VANTREL_TRY(generate_subexpression(g, s.this_));
  g.write('.');
  return generate_identifier(g, s.field);
}

GenStatus generate_transform_keys(Generator& g, const ast::TransformFunc& f) {
  return generate_call(g, "TRANSFORM_KEYS", {&f.this_, &f.transform});
}

GenStatus generate_transform_values(Generator& g, const ast::TransformFunc& f) {
  return generate_call(g, "TRANSFORM_VALUES", {&f.this_, &f.transform});
}

GenStatus generate_array_transform(Generator& g, const ast::ArrayTransformFunc& f) {
  return generate_call(g, "TRANSFORM", {&f.this_, &f.transform});
}

GenStatus generate_function_emits(Generator& g, const ast::FunctionEmits& f) {
  VANTREL_TRY(generate_subexpression(g, f.this_));
  write_keyword(g, " EMITS ");
  return generate_subexpression(g, f.emits);
}

// --- JSON extraction ----------------------------------------------------------

namespace {

// Dialects for which an extraction written with an arrow keeps its arrow. Elsewhere the same node
// falls through to the function form.
bool arrow_target(const Generator& g) {
  switch (g.dialect()) {
    case D::PostgreSQL:
    case D::MySQL:
    case D::DuckDB:
    case D::SQLite:
    case D::StarRocks:
    case D::CockroachDB:
      return true;
    default:
      return false;
  }
}

// The operator forms are tried first and return early, so the renaming and the trailing clauses
// below apply only to the function form.
GenStatus generate_json_extract_function(Generator& g, std::string_view name, const ast::JsonExtractFunc& f) {
  const bool pg = g.targets(D::PostgreSQL);
  const bool redshift = g.targets(D::Redshift);
  if (f.arrow_syntax && arrow_target(g)) {
    VANTREL_TRY(generate_subexpression(g, f.this_));
    // This relies on the name passed in by the caller, before the renaming further down.
    g.write(name == "JSON_EXTRACT_SCALAR" ? " ->> " : " -> ");
    return generate_subexpression(g, f.path);
  }
  if (f.hash_arrow_syntax && (pg || redshift)) {
    VANTREL_TRY(generate_subexpression(g, f.this_));
    g.write(" #>> ");
    return generate_subexpression(g, f.path);
  }
  // PostgreSQL keeps the plain and the scalar form apart, while Redshift maps both to the text
  // function. JSON_QUERY and JSON_VALUE match neither test and keep their names.
  if (pg && name == "JSON_EXTRACT") {
    name = "JSON_EXTRACT_PATH";
  } else if ((pg && name == "JSON_EXTRACT_SCALAR") || (redshift && (name == "JSON_EXTRACT" || name == "JSON_EXTRACT_SCALAR"))) {
    name = "JSON_EXTRACT_PATH_TEXT";
  }
  write_keyword(g, name);
  g.write('(');
  const Expression* document = &f.this_;
  // For Redshift a cast of the document to JSON is left out: CAST(x AS JSON) is written as x.
  // Casts to other types stay. The pointer refers into the node, so nothing is copied.
  if (redshift && f.this_.is(K::Cast)) {
    const auto& cast = f.this_.as<ast::Cast>();
    if (cast.to.tag() == ast::DataType::Tag::Json) document = &cast.this_;
  }
  VANTREL_TRY(generate_subexpression(g, *document));
  const std::string* path_text = expr_detail::string_literal_text(f.path);
  // Only a literal path can be split here. A literal holding the keys a and b gives two further
  // arguments, 'a' and 'b'. A path computed at run time is passed on as one argument.
  if ((pg || redshift) && name.starts_with("JSON_EXTRACT_PATH") && path_text != nullptr) {
    // One argument per key, each a string literal of its own.
    for (const std::string& key : split_json_path(*path_text)) {
      g.write(", ");
      write_string_literal(g, key);
    }
  } else {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, f.path));
  }
  // Writes an optional clause with its leading space, or nothing when it is unset. The order of
  // the calls below fixes the order of the clauses in the SQL.
  const auto clause = [&g](const std::optional<std::string>& words) {
    if (!words.has_value()) return;
    g.write(' ');
    expr_detail::write_stored_word(g, *words);
  };
  clause(f.wrapper_option);
  clause(f.quotes_option);
  if (f.on_scalar_string) write_keyword(g, " ON SCALAR STRING");
  clause(f.on_error);
  if (f.returning.has_value()) {
    write_keyword(g, " RETURNING ");
    VANTREL_TRY(generate_data_type(g, *f.returning));
  }
  g.write(')');
  return gen_ok();
}

// Shared by the two JSON aggregates. An unset value writes nothing.
void write_json_null_handling(Generator& g, const std::optional<ast::JsonNullHandling>& h) {
  if (!h.has_value()) return;
  write_keyword(g, *h == ast::JsonNullHandling::NullOnNull ? " NULL ON NULL" : " ABSENT ON NULL");
}

}  // namespace

GenStatus generate_json_extract_call(Generator& g, const ast::JsonExtractFunc& f) {
  return generate_json_extract_function(g, "JSON_EXTRACT", f);
}

GenStatus generate_json_extract_scalar_call(Generator& g, const ast::JsonExtractFunc& f) {
  return generate_json_extract_function(g, "JSON_EXTRACT_SCALAR", f);
}

GenStatus generate_json_query(Generator& g, const ast::JsonExtractFunc& f) {
  return generate_json_extract_function(g, "JSON_QUERY", f);
}

GenStatus generate_json_value(Generator& g, const ast::JsonExtractFunc& f) {
  return generate_json_extract_function(g, "JSON_VALUE", f);
}

// ORDER BY and the NULL handling belong inside the parentheses, in that order, while the FILTER
// clause follows the closing one.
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
  return expr_detail::generate_filter_clause(g, f.filter);
}

// Key and value are joined by a colon for every dialect, unlike generate_json_object, which may
// choose a comma.
GenStatus generate_json_object_agg(Generator& g, const ast::JsonObjectAggFunc& f) {
  write_keyword(g, "JSON_OBJECTAGG");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.key));
  g.write(": ");
  VANTREL_TRY(generate_subexpression(g, f.value));
  write_json_null_handling(g, f.null_handling);
  g.write(')');
  return expr_detail::generate_filter_clause(g, f.filter);
}

}  // namespace varilex
