// Arrays, structs and maps: ARRAY/LIST constructors with the width test, STRUCT
// and NAMED_STRUCT, field access, TRANSFORM and the higher-order functions,
// series generation, ARRAY_JOIN and the array functions, map constructors and
// map functions, OBJECT_INSERT and the SQL type of a ROW field.
#include <string>
#include <string_view>
#include <vector>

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

namespace varilex {

namespace {

using K = ExpressionKind;
using expr_detail::generate_call_with_list;
using expr_detail::opt;
using D = DialectType;
using expr_detail::generate_call;

// (n * INTERVAL '7' DAY): Trino has no week unit in interval arithmetic.
Expression week_step_as_days(std::string count) {
  // The amount goes in as the text 7 and the count as a number, so a count of 2 becomes (2 *
  // INTERVAL '7' DAY). The parentheses keep the product one operand wherever the caller places the
  // step.
  ast::Interval days;
  days.this_ = expr_detail::make_string_literal("7");
  days.unit = ast::IntervalUnitSpec(ast::IntervalUnitSpec::Simple{ast::IntervalUnit::Day, false});
  ast::BinaryOp product;
  product.left = expr_detail::make_number_literal(std::move(count));
  product.right = Expression::make(K::Interval, std::move(days));
  ast::Paren paren;
  paren.this_ = Expression::make(K::Mul, std::move(product));
  return Expression::make(K::Paren, std::move(paren));
}

// The week count of a step such as INTERVAL '2' WEEK or INTERVAL '2 week',
// when it is a plain number.
std::optional<std::string> week_step_count(const Expression& step) {
  // Two shapes are read: a separate WEEK unit with the count as a string or number literal, and no
  // unit at all with both count and unit in one string. Any other step gives nullopt, which leaves
  // the caller to write the step as it stands.
  if (!step.is(K::Interval)) return std::nullopt;
  const auto& interval = step.as<ast::Interval>();
  if (!interval.this_.has_value()) return std::nullopt;
  const Expression& value = *interval.this_;
  std::optional<std::string> count;
  if (interval.unit.has_value()) {
    const auto* simple = interval.unit->get_if<ast::IntervalUnitSpec::Simple>();
    // A step in days, months or a compound unit is no week step, whatever its value holds.
    if (simple == nullptr || simple->unit != ast::IntervalUnit::Week) return std::nullopt;
    if (const std::string* s = expr_detail::string_literal_text(value)) count = *s;
    if (const std::string* n = expr_detail::number_literal_text(value)) count = *n;
  } else if (const std::string* s = expr_detail::string_literal_text(value)) {
    const std::string_view text = vantrel::utf8::trim_white_space(*s);
    std::size_t i = 0;
    while (i < text.size()) {
      // Here at marks where the character begins and i moves past it while decoding. For '2 week'
      // the white space has at = 1 and i = 2, so the text from i is "week" and the text before at
      // is the count "2". The loop ends at the first white space either way, and a text without
      // one leaves the count empty.
      const std::size_t at = i;
      if (vantrel::utf8::is_white_space(vantrel::utf8::decode_at(text, i))) {
        if (vantrel::ascii::iequals(text.substr(i), "week")) count = std::string(text.substr(0, at));
        break;
      }
    }
  }
  // A count that is not a plain number would be written as SQL of its own.
  if (!count.has_value() || !expr_detail::is_plain_number(*count)) return std::nullopt;
  return count;
}

// A struct can reach the writers as a Struct node or as a plain call named struct. The name
// inheritance below has to handle both, because they keep field names in different places: the
// fields of the node, or Alias nodes around the arguments.
bool is_struct_call(const Expression& e) {
  return e.is(K::Function) && vantrel::ascii::iequals(e.as<ast::Function>().name, "struct");
}

// The field names that the first element of an array gives the others.
std::vector<std::string> struct_field_names(const Expression& first) {
  // The result is all or nothing: STRUCT(1 AS a, 2 AS b) gives a and b, while STRUCT(1 AS a, 2)
  // gives an empty list, as does an element that is no struct. The caller takes an empty list to
  // mean that there is nothing to inherit.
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

// Names are matched by position and fill only the gaps. With the names a and b, STRUCT(3, 4 AS c)
// becomes STRUCT(3 AS a, 4 AS c). An element that has a different number of fields, has all its
// names already or is no struct comes back unchanged.
Expression with_inherited_names(const Expression& e, const std::vector<std::string>& names) {
  if (e.is(K::Struct)) {
    const auto& s = e.as<ast::Struct>();
    bool unnamed = false;
    for (const auto& field : s.fields) unnamed = unnamed || !field.first.has_value();
    if (s.fields.size() != names.size() || !unnamed) return e;
    // The element belongs to a tree that is only being read, so the names go into a copy.
    ast::Struct out = s;
    for (std::size_t k = 0; k < out.fields.size(); ++k)
      if (!out.fields[k].first.has_value()) out.fields[k].first = names[k];
    return Expression::make(K::Struct, std::move(out));
  }
  if (is_struct_call(e)) {
    const auto& f = e.as<ast::Function>();
    // In the call form an argument without an Alias around it is an unnamed field.
    bool plain = false;
    for (const Expression& a : f.args) plain = plain || !a.is(K::Alias);
    if (f.args.size() != names.size() || !plain) return e;
    ast::Function out = f;
    for (std::size_t k = 0; k < out.args.size(); ++k) {
      if (out.args[k].is(K::Alias)) continue;
      ast::Alias alias;
      // The argument is moved into its new alias, and the emptied slot is filled again by the
      // assignment that ends this step. Nothing may read the slot in between.
      alias.this_ = std::move(out.args[k]);
      alias.alias = ast::Identifier{names[k], false, {}, std::nullopt};
      out.args[k] = Expression::make(K::Alias, std::move(alias));
    }
    return Expression::make(K::Function, std::move(out));
  }
  return e;
}

// Only an element that is itself a Select counts; a query inside another node is not searched for.
bool holds_query(std::span<const Expression> items) {
  for (const Expression& e : items)
    if (e.is(K::Select)) return true;
  return false;
}

// The one-line width of the elements: each written on its own with pretty
// layout off, its messages dropped with it.
vantrel::Result<std::size_t, SqlError> one_line_width(const Generator& g, std::span<const Expression> items) {
  // The sum covers the elements alone; commas, spaces and the enclosing brackets are not counted.
  // An element that cannot be written ends the measurement with its error.
  std::size_t width = 0;
  // One settings copy, pretty layout off, for every element.
  auto one_line = std::make_shared<GeneratorConfig>(g.config());
  one_line->pretty = false;
  const std::shared_ptr<const GeneratorConfig> shared = std::move(one_line);
  for (const Expression& e : items) {
    // A new generator for each element starts with empty output, so the size read below is the
    // width of that element alone.
    Generator measure = generator_with_config(shared);
    // The measuring generator takes over the relation names g has at this point, so that it starts
    // from the same state as the real writing.
    measure.relation_names.start_from(g.relation_names);
    VANTREL_TRY(generate_subexpression(measure, e));
    width += measure.output.size();
  }
  return width;
}

// Writes what stands between the brackets; the caller writes the brackets themselves. The list
// stays on one line unless pretty layout is on and the elements are too wide for it.
GenStatus write_array_elements(Generator& g, std::span<const Expression> items) {
  bool wide = false;
  if (g.config().pretty && !items.empty()) {
    VANTREL_ASSIGN_OR_RETURN(const std::size_t width, one_line_width(g, items));
    // The comparison is strict: with a limit of 80, elements of 30 and 50 stay on one line, while
    // 30 and 51 are broken up. The elements are then written a second time, into the real output.
    wide = width > g.config().max_text_width;
  }
  if (!wide) return generate_list(g, items);
  g.write('\n');
  {
    // The block limits the deeper indent to the elements. It has to end before the last
    // write_indent, so that the closing bracket lines up with the line that opened the array.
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

// For these targets the names that only the first struct of an array carries are repeated on the
// others. For any other dialect the elements are written as they came.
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

// The result has the same length and order as the input, and the first element is never changed,
// since it is the source of the names. Without usable names it is a plain copy.
std::vector<Expression> inherit_struct_field_names(std::span<const Expression> elements) {
  std::vector<Expression> out(elements.begin(), elements.end());
  if (elements.empty()) return out;
  const std::vector<std::string> names = struct_field_names(elements[0]);
  if (names.empty()) return out;
  for (std::size_t i = 1; i < out.size(); ++i) out[i] = with_inherited_names(elements[i], names);
  return out;
}

// Two choices are made before anything is written: the keyword, which may be empty, and
// parentheses or square brackets. The constructor's own form sets them first, and bracket notation
// then replaces both.
GenStatus generate_array_func(Generator& g, const ast::ArrayConstructor& a) {
  // The message does not replace the array: unless the report itself returns an error, the
  // constructor is still written below.
  if (tsql_family(g))
    VANTREL_TRY(report_unsupported(g, "arrays are not supported by T-SQL"));
  // This vector owns the rewritten elements that the span below may point to, so it has to live
  // until write_array_elements is done.
  std::vector<Expression> inherited;
  std::span<const Expression> items = a.expressions;
  // A single element has no others to pass its names on to, so the copy is skipped.
  if (inherits_struct_names(g) && items.size() >= 2) {
    inherited = inherit_struct_field_names(items);
    items = inherited;
  }
  const D d = g.dialect();
  const bool hive_family = d == D::Hive || d == D::Spark || d == D::Databricks;
  std::string_view keyword = a.use_list_keyword ? "LIST" : "ARRAY";
  // BigQuery takes parentheses only around a query, as in ARRAY(SELECT ...); its lists of values
  // keep ARRAY[1, 2].
  bool parens = hive_family || (d == D::BigQuery && holds_query(items));
  // An array written as [1, 2] becomes ARRAY[1, 2] for PostgreSQL and Trino, ARRAY(1, 2) for
  // Spark, and stays [1, 2] for targets not named here, such as DuckDB.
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

// Spark and Databricks get the value first, STRUCT(1 AS a); other targets get the name first as an
// ordinary argument, NAMED_STRUCT('a', 1). The pairs hold the name first, so the Spark form swaps
// them.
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

// DuckDB gets the field as a string, STRUCT_EXTRACT(s, 'a'), made from the bare name; elsewhere it
// is an identifier after a dot, s.a, and goes through the identifier writer.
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

}  // namespace varilex

// ----------------------------------------------------------------------------
// JSON_OBJECT, the JSON path and modify functions, series, FILTER, ARRAY_JOIN
// and ARRAY_SORT; and the splitting of a JSON path text into keys.

namespace varilex {

namespace {

// The name comes from the caller and does not depend on the target. The step is written as given:
// the change of weeks into days belongs to the GenerateSeries node further down, not to this one.
GenStatus write_series(Generator& g, std::string_view name, const ast::SequenceFunc& f) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(f.start));
  VANTREL_TRY(call.arg(f.stop));
  VANTREL_TRY(call.arg(f.step));
  return call.close();
}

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

// Only the array and the comparator become arguments. A descending order or any explicit NULL
// ordering, even one set to false, has no place in the call, so it is reported instead of being
// dropped without a word.
GenStatus generate_array_sort(Generator& g, const ast::ArraySortFunc& f) {
  CallWriter call(g, "ARRAY_SORT");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.comparator));
  if (f.desc || f.nulls_first.has_value())
    VANTREL_TRY(report_unsupported(g, "ARRAY_SORT: the sort direction and NULL ordering are not written"));
  return call.close();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// NULLIF, XOR, slices, map constructors and map functions, and the small
// functions of that family, and MATCH ... AGAINST.

namespace varilex {

namespace {

// Serves both map nodes, which only need keys and values as two parallel lists. They are
// interleaved: keys a, b with values 1, 2 give MAP(a, 1, b, 2).
template <class R>
GenStatus write_map_pairs(Generator& g, const R& m) {
  write_keyword(g, "MAP");
  g.write('(');
  // The shorter list sets the number of pairs, so neither list is read past its end. Three keys
  // with two values write two pairs.
  const std::size_t pairs = std::min(m.keys.size(), m.values.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_subexpression(g, m.keys[i]));
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, m.values[i]));
  }
  g.write(')');
  // The report comes after the closing parenthesis, so the text is a complete call even when keys
  // or values were left over.
  if (m.keys.size() != m.values.size())
    return report_unsupported(g, "MAP with unequal numbers of keys and values: the unpaired ones are not written");
  return gen_ok();
}

}  // namespace

GenStatus generate_map(Generator& g, const ast::Map& m) { return write_map_pairs(g, m); }
GenStatus generate_var_map(Generator& g, const ast::VarMap& m) { return write_map_pairs(g, m); }

// The operand decides the form. A query becomes the argument of MAP(...), and a struct becomes a
// literal, MAP {'a': 1} for DuckDB and MAP['a' => 1] elsewhere.
GenStatus generate_to_map(Generator& g, const ast::ToMap& m) {
  if (m.this_.is(ExpressionKind::Select)) return generate_single_argument_call(g, "MAP", m.this_);
  const bool duckdb = g.targets(DialectType::DuckDB);
  write_keyword(g, "MAP");
  g.write(duckdb ? " {" : "[");
  const std::string_view separator = duckdb ? ": " : " => ";
  if (m.this_.is(ExpressionKind::Struct)) {
    const auto& fields = m.this_.as<ast::Struct>().fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) g.write(", ");
      const Expression& value = fields[i].second;
      // The key is the left side of the pair, an expression of its own, and not the field's name.
      if (value.is(ExpressionKind::PropertyEQ)) {
        const auto& pair = value.as<ast::BinaryOp>();
        VANTREL_TRY(generate_subexpression(g, pair.left));
        g.write(separator);
        VANTREL_TRY(generate_subexpression(g, pair.right));
      } else {
        VANTREL_TRY(generate_subexpression(g, value));
      }
    }
  }
  g.write(duckdb ? '}' : ']');
  // Any other operand has left the brackets empty by now, so the loss is reported.
  if (!m.this_.is(ExpressionKind::Struct))
    return report_unsupported(g, "MAP literal over an operand that is neither a query nor a struct");
  return gen_ok();
}

GenStatus generate_map_cat(Generator& g, const ast::MapCat& m) {
  return generate_named_function_call(g, "MAP_CAT", m.this_, m.expression);
}

GenStatus generate_map_pick(Generator& g, const ast::MapPick& m) { return write_head_and_list(g, "MAP_PICK", m); }
GenStatus generate_map_delete(Generator& g, const ast::MapDelete& m) { return write_head_and_list(g, "MAP_DELETE", m); }
GenStatus generate_format(Generator& g, const ast::Format& f) { return write_head_and_list(g, "FORMAT", f); }

GenStatus generate_map_insert(Generator& g, const ast::MapInsert& m) {
  CallWriter call(g, "MAP_INSERT");
  VANTREL_TRY(call.arg(m.this_));
  VANTREL_TRY(call.optional_args({&m.key, &m.value, &m.update_flag}));
  return call.close();
}

GenStatus generate_get_extract(Generator& g, const ast::GetExtract& e) {
  VANTREL_TRY(generate_subexpression(g, e.this_));
  g.write('[');
  VANTREL_TRY(generate_subexpression(g, e.expression));
  g.write(']');
  return gen_ok();
}

}  // namespace varilex

// ---- full-text match ---------------------------------------------------------

namespace varilex {

GenStatus generate_object_insert(Generator& g, const ast::ObjectInsert& f) {
  using expr_detail::opt;
  return expr_detail::generate_call(g, "OBJECT_INSERT", {&f.this_, opt(f.key), opt(f.value), opt(f.update_flag)});
}

GenStatus generate_generate_series(Generator& g, const ast::GenerateSeries& s) {
  const D d = g.dialect();
  // The name follows the target here, unlike for the SequenceFunc writers above: the Hive and
  // Trino families get SEQUENCE, all others GENERATE_SERIES.
  const bool sequence =
      d == D::Hive || d == D::Spark || d == D::Trino || d == D::Presto || d == D::Databricks || d == D::Athena;
  // Holds the rewritten step, if there is one. The pointer passed to generate_call may point into
  // it, so it must stay in scope until that call returns.
  std::optional<Expression> step;
  // Only the Trino family has its week steps rewritten: INTERVAL '2' WEEK is written there as (2 *
  // INTERVAL '7' DAY). Spark also gets SEQUENCE but keeps the step as it is, and so does Trino
  // when the step is no plain week count.
  if (s.step.has_value() && (d == D::Trino || d == D::Presto || d == D::Athena)) {
    if (auto count = week_step_count(*s.step)) step = week_step_as_days(std::move(*count));
  }
  const Expression* written_step = step.has_value() ? &*step : opt(s.step);
  return generate_call(g, sequence ? "SEQUENCE" : "GENERATE_SERIES", {opt(s.start), opt(s.end), written_step});
}

GenStatus generate_array_construct_compact(Generator& g, const ast::ArrayConstructCompact& f) {
  return generate_call_with_list(g, "ARRAY_CONSTRUCT_COMPACT", {}, f.expressions);
}

GenStatus generate_list(Generator& g, const ast::List& l) {
  const auto& items = l.expressions;
  // A lone query is tested for before the target, so it gets LIST(...) with parentheses for
  // Materialize too; only a list of values gets LIST[1, 2] there.
  if (items.size() == 1 && items[0].is(K::Select)) return generate_single_argument_call(g, "LIST", items[0]);
  const bool brackets = g.targets(D::Materialize);
  write_keyword(g, "LIST");
  g.write(brackets ? '[' : '(');
  // This is the overload that writes a sequence of expressions, not a recursive call on the List
  // node.
  VANTREL_TRY(generate_list(g, items));
  g.write(brackets ? ']' : ')');
  return gen_ok();
}

GenStatus generate_at_index(Generator& g, const ast::AtIndex& a) {
  VANTREL_TRY(generate_subexpression(g, a.this_));
  write_keyword(g, " AT ");
  return generate_subexpression(g, a.expression);
}

GenStatus generate_apply(Generator& g, const ast::Apply& a) {
  VANTREL_TRY(generate_subexpression(g, a.this_));
  g.write(' ');
  write_keyword(g, "APPLY");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, a.expression));
  g.write(')');
  return gen_ok();
}

GenStatus generate_columns(Generator& g, const ast::Columns& c) {
  // The star is written only for an unpack value that is the literal TRUE, giving *COLUMNS(c). An
  // absent value, FALSE or any other expression gives plain COLUMNS(c).
  const auto* flag = c.unpack.has_value() ? c.unpack->get_if<ast::BooleanLiteral>() : nullptr;
  if (flag != nullptr && c.unpack->is(K::Boolean) && flag->value) g.write('*');
  return generate_single_argument_call(g, "COLUMNS", c.this_);
}

GenStatus generate_array_sum(Generator& g, const ast::ArraySum& f) {
  // ClickHouse names are case-sensitive.
  if (g.targets(D::ClickHouse)) {
    g.write("arraySum");
  } else {
    write_keyword(g, "ARRAY_SUM");
  }
  // The name is already in the output, in one spelling or the other, and NameWritten tells the
  // call writer not to write it again.
  CallWriter call(g, "ARRAY_SUM", CallWriter::NameWritten{});
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  return call.close();
}

// Judges by the kind of node alone, without looking up columns or the target. What it cannot tell,
// such as a column reference, counts as VARCHAR.
std::string infer_row_field_type(const Expression& e) {
  using K = ExpressionKind;
  using L = ast::Literal::Tag;
  switch (e.kind()) {
    case K::Literal: {
      const auto& lit = e.as<ast::Literal>();
      switch (lit.tag()) {
        case L::Number:
          // The text of the number decides: 7 gives INTEGER and 7.5 gives DOUBLE.
          return lit.get_if<ast::Literal::Number>()->value.find('.') != std::string::npos ? "DOUBLE" : "INTEGER";
        case L::Date: return "DATE";
        case L::Timestamp:
        case L::Datetime: return "TIMESTAMP";
        default: return "VARCHAR";
      }
    }
    case K::Boolean: return "BOOLEAN";
    // Only these few names, compared without regard to case, have a type of their own; UPPER(x)
    // falls through to VARCHAR.
    case K::Function: {
      const std::string& name = e.as<ast::Function>().name;
      using vantrel::ascii::iequals;
      if (iequals(name, "now") || iequals(name, "current_timestamp")) return "TIMESTAMP";
      if (iequals(name, "current_date")) return "DATE";
      if (iequals(name, "struct")) return "ROW";
      return "VARCHAR";
    }
    case K::Array:
    case K::ArrayFunc: return "ARRAY(VARCHAR)";
    case K::Struct:
    case K::StructFunc: return "ROW";
    default: return "VARCHAR";
  }
}

}  // namespace varilex
