// XML functions: XMLGET, XMLELEMENT with namespaces, XMLTABLE, CHECK_XML and the XML options.
#include <string>

#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"

namespace varilex {

namespace {

using K = ExpressionKind;

}  // namespace

// Turns XML function nodes into SQL text. Simple calls go through shared call helpers, while
// XMLELEMENT and XMLTABLE write keywords and separators by hand because their arguments are not a
// plain comma list. XMLTABLE puts namespaces, row expression, PASSING, BY REF and COLUMNS in a
// fixed order and skips the optional parts that are absent. An error from a sub-expression ends
// the writer at once.
GenStatus generate_check_xml(Generator& g, const ast::CheckXml& c) {
  return generate_single_argument_call(g, "CHECK_XML", c.this_);
}

GenStatus generate_xml_get(Generator& g, const ast::XMLGet& x) {
  CallWriter call(g, "XMLGET");
  VANTREL_TRY(call.arg(x.this_));
  VANTREL_TRY(call.arg(x.expression));
  VANTREL_TRY(call.arg(x.instance));
  return call.close();
}

GenStatus generate_xml_element(Generator& g, const ast::XMLElement& x) {
  write_keyword(g, "XMLELEMENT");
  g.write('(');
  // Only the presence of evalname matters here: it picks the keyword, and the name is written from
  // this_ in both cases.
  write_keyword(g, x.evalname.has_value() ? "EVALNAME " : "NAME ");
  VANTREL_TRY(generate_subexpression(g, x.this_));
  for (const auto& e : x.expressions) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, e));
  }
  g.write(')');
  return gen_ok();
}

namespace {

GenStatus write_namespaces(Generator& g, const Expression& namespaces) {
  write_keyword(g, "XMLNAMESPACES");
  g.write('(');
  const auto item = [&g](const Expression& e) -> GenStatus {
    // An item with a prefix is an alias; one without is the default namespace and needs the
    // keyword. The items `'u' AS p` and `'v'` give `XMLNAMESPACES('u' AS p, DEFAULT 'v')`.
    if (!e.is(K::Alias)) write_keyword(g, "DEFAULT ");
    return generate_subexpression(g, e);
  };
  if (namespaces.is(K::Tuple)) {
    const auto& items = namespaces.as<ast::Tuple>().expressions;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(item(items[i]));
    }
  } else {
    VANTREL_TRY(item(namespaces));
  }
  // The trailing comma is needed because generate_xml_table writes the row expression directly
  // after this.
  g.write("), ");
  return gen_ok();
}

}  // namespace

GenStatus generate_xml_table(Generator& g, const ast::XMLTable& x) {
  const bool pretty = g.config().pretty;
  // Commas are written before this break, so one code path serves both layouts: a new line in
  // pretty mode, a single space otherwise.
  const auto brk = [&g, pretty] { pretty ? write_newline(g) : g.write(' '); };
  write_keyword(g, "XMLTABLE");
  g.write('(');
  {
    // The enclosing block ends this scope before the closing parenthesis is written, so in pretty
    // mode the parenthesis returns to the outer indent.
    IndentScope level(g, pretty ? 1 : 0);
    if (pretty) write_newline(g);
    if (x.namespaces.has_value()) VANTREL_TRY(write_namespaces(g, *x.namespaces));
    VANTREL_TRY(generate_subexpression(g, x.this_));
    if (x.passing.has_value()) {
      brk();
      write_keyword(g, "PASSING");
      IndentScope argument(g, pretty ? 1 : 0);
      const bool tuple = x.passing->is(K::Tuple);
      // A lone argument is viewed as a span of length one, so the loop treats it like a tuple's
      // items. The span owns nothing and points into x.
      const std::span<const Expression> items =
          tuple ? std::span<const Expression>(x.passing->as<ast::Tuple>().expressions)
                : std::span<const Expression>(&*x.passing, 1);
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) g.write(',');
        brk();
        VANTREL_TRY(generate_subexpression(g, items[i]));
      }
    }
    if (x.by_ref.has_value()) {
      brk();
      write_keyword(g, "RETURNING SEQUENCE BY REF");
    }
    if (!x.columns.empty()) {
      brk();
      write_keyword(g, "COLUMNS");
      IndentScope columns(g, pretty ? 1 : 0);
      for (std::size_t i = 0; i < x.columns.size(); ++i) {
        if (i) g.write(',');
        brk();
        VANTREL_TRY(generate_subexpression(g, x.columns[i]));
        // Every XMLTABLE column but the ordinality one has a type: the
        // reader leaves the type of `name FOR ORDINALITY` unknown.
        const auto* column = x.columns[i].get_if<ast::ColumnDef>();
        // The suffix follows the column's own text, so `n` becomes `n FOR ORDINALITY`. A column of
        // unknown type that has constraints is left as it is, and get_if gives null for nodes that
        // are not column definitions.
        if (column != nullptr && column->data_type.tag() == ast::DataType::Tag::Unknown && column->constraints.empty())
          write_keyword(g, " FOR ORDINALITY");
      }
    }
  }
  if (pretty) write_newline(g);
  g.write(')');
  return gen_ok();
}

GenStatus generate_xml_key_value_option(Generator& g, const ast::XMLKeyValueOption& o) {
  VANTREL_TRY(generate_subexpression(g, o.this_));
  return expr_detail::generate_optional_parenthesized(g, o.expression);
}

}  // namespace varilex
