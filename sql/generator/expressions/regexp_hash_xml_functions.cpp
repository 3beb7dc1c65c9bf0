// Writers of the kinds described in
// sql/ast/nodes/regexp_hash_xml_functions.toml: SEARCH, the XML functions,
// hashes and UUIDs, and the string functions of that family.
#include <string>

#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

// Turns each node into one function call, mostly by opening a CallWriter with the name, handing it
// the operands in SQL order and returning what close gives. Expressions go in through arg, while
// stored integers and ready text go in through raw_arg. XMLELEMENT and XMLTABLE have keywords
// between their operands, so their writers print the parentheses and commas themselves. Dialect
// matters for the UUID name and the STR_TO_MAP delimiters. The two SHA2 writers share this helper,
// which leaves an absent length out: a length of 256 gives SHA2(x, 256).
GenStatus write_two_with_optional_length(Generator& g, std::string_view name, const Expression& e,
                                         const std::optional<std::int64_t>& length) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(e));
  if (length.has_value()) call.raw_arg(std::to_string(*length));
  return call.close();
}

}  // namespace

GenStatus generate_search(Generator& g, const ast::Search& s) {
  CallWriter call(g, "SEARCH");
  VANTREL_TRY(call.arg(s.this_));
  VANTREL_TRY(call.arg(s.expression));
  // The options take no place of their own: each goes by its name.
  const std::pair<std::string_view, const std::optional<Expression>*> options[] = {
      {"json_scope", &s.json_scope},
      {"analyzer", &s.analyzer},
      {"analyzer_options", &s.analyzer_options},
      {"search_mode", &s.search_mode}};
  for (const auto& [name, value] : options) {
    // An absent option leaves no placeholder, because the names, not the positions, tell the later
    // options apart.
    if (!value->has_value()) continue;
    std::string named(name);
    named += " => ";
    // This starts the argument with its name and arrow, and the value is then written straight to
    // the generator to finish the same argument, as in analyzer => 'x'. Passing the value through
    // call.arg would make it an argument of its own.
    call.raw_arg(named);
    VANTREL_TRY(generate_subexpression(g, **value));
  }
  return call.close();
}

GenStatus generate_xml_get(Generator& g, const ast::XMLGet& x) {
  CallWriter call(g, "XMLGET");
  VANTREL_TRY(call.arg(x.this_));
  VANTREL_TRY(call.arg(x.expression));
  VANTREL_TRY(call.arg(x.instance));
  return call.close();
}

GenStatus generate_unhex(Generator& g, const ast::Unhex& u) {
  CallWriter call(g, "UNHEX");
  VANTREL_TRY(call.arg(u.this_));
  VANTREL_TRY(call.arg(u.expression));
  return call.close();
}

GenStatus generate_sha2(Generator& g, const ast::SHA2& s) { return write_two_with_optional_length(g, "SHA2", s.this_, s.length); }

GenStatus generate_sha2_digest(Generator& g, const ast::SHA2Digest& s) {
  return write_two_with_optional_length(g, "SHA2_DIGEST", s.this_, s.length);
}

GenStatus generate_uuid(Generator& g, const ast::Uuid& u) {
  std::string_view name = "UUID";
  // The dialects listed here have a fixed name and ignore the stored one; only the default branch
  // looks at it, and it falls back to UUID when the stored name is missing or is not a plain
  // identifier.
  switch (g.dialect()) {
    case D::PostgreSQL: case D::Redshift: name = "GEN_RANDOM_UUID"; break;
    case D::BigQuery: name = "GENERATE_UUID"; break;
    case D::Snowflake: name = "UUID_STRING"; break;
    default:
      // A stored name stands only while it is one word.
      if (u.name.has_value() && is_plain_identifier(*u.name)) name = *u.name;
      break;
  }
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(u.this_));
  return call.close();
}

GenStatus generate_stuff(Generator& g, const ast::Stuff& s) {
  CallWriter call(g, "STUFF");
  VANTREL_TRY(call.arg(s.this_));
  VANTREL_TRY(call.arg(s.start));
  if (s.length.has_value()) call.raw_arg(std::to_string(*s.length));
  // Arguments are told apart by place alone. With no start and a length of 3 the call would read
  // STUFF(x, 3, y), where 3 sits in the place of the start, so this case is reported.
  if (!s.start.has_value() && s.length.has_value())
    VANTREL_TRY(report_unsupported(g, "STUFF: an absent optional argument moves the later arguments up a place"));
  VANTREL_TRY(call.arg(s.expression));
  return call.close();
}

GenStatus generate_normalize(Generator& g, const ast::Normalize& n) {
  // The presence of is_casefold picks the function name; its value is not read.
  CallWriter call(g, n.is_casefold.has_value() ? "NORMALIZE_AND_CASEFOLD" : "NORMALIZE");
  VANTREL_TRY(call.arg(n.this_));
  VANTREL_TRY(call.arg(n.form));
  return call.close();
}

GenStatus generate_search_ip(Generator& g, const ast::SearchIp& s) {
  return generate_named_function_call(g, "SEARCH_IP", s.this_, s.expression);
}

GenStatus generate_split_part(Generator& g, const ast::SplitPart& s) {
  CallWriter call(g, "SPLIT_PART");
  VANTREL_TRY(call.arg(s.this_));
  VANTREL_TRY(call.optional_args({&s.delimiter, &s.part_index}));
  return call.close();
}

GenStatus generate_str_to_map(Generator& g, const ast::StrToMap& s) {
  CallWriter call(g, "STR_TO_MAP");
  VANTREL_TRY(call.arg(s.this_));
  // These targets get both delimiters every time. If only the key-value delimiter '=' is set, the
  // call becomes STR_TO_MAP(x, ',', '='); without the filled-in ',' the '=' would move into the
  // place of the pair delimiter.
  if (g.targets(D::Hive) || g.targets(D::Spark) || g.targets(D::Databricks)) {
    // Both delimiters stand, with the defaults written out.
    if (s.pair_delim.has_value()) {
      VANTREL_TRY(call.arg(*s.pair_delim));
    } else {
      call.raw_arg("','");
    }
    if (s.key_value_delim.has_value()) {
      VANTREL_TRY(call.arg(*s.key_value_delim));
    } else {
      call.raw_arg("':'");
    }
  } else {
    VANTREL_TRY(call.optional_args({&s.pair_delim, &s.key_value_delim}));
  }
  // The callback has no place in the written call, so its loss is reported instead of passing
  // silently.
  if (s.duplicate_resolution_callback.has_value())
    VANTREL_TRY(report_unsupported(g, "STR_TO_MAP: the duplicate resolution callback is not written"));
  return call.close();
}

GenStatus generate_md5_digest(Generator& g, const ast::MD5Digest& m) {
  CallWriter call(g, "MD5");
  VANTREL_TRY(call.arg(m.this_));
  VANTREL_TRY(call.args(m.expressions));
  return call.close();
}

GenStatus generate_from_base(Generator& g, const ast::FromBase& f) {
  return generate_named_function_call(g, "FROM_BASE", f.this_, f.expression);
}

GenStatus generate_xml_element(Generator& g, const ast::XMLElement& x) {
  write_keyword(g, "XMLELEMENT");
  g.write('(');
  // The keyword belongs to the first operand and takes no comma after it, which is why this call
  // is not built with CallWriter.
  write_keyword(g, x.evalname.has_value() ? "EVALNAME " : "NAME ");
  VANTREL_TRY(generate_subexpression(g, x.this_));
  // The element name has already been written, so each content item can take a leading comma
  // without a test for the first one.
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
    // An aliased item carries its own prefix; an item without an alias is the default namespace.
    // The tuple ('a' AS p, 'b') gives XMLNAMESPACES('a' AS p, DEFAULT 'b').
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
  // The comma after the closing parenthesis separates the clause from the row expression, which
  // generate_xml_table writes next in every case.
  g.write("), ");
  return gen_ok();
}

}  // namespace

GenStatus generate_xml_table(Generator& g, const ast::XMLTable& x) {
  const bool pretty = g.config().pretty;
  // One separator serves both layouts: a line break when pretty, a single space otherwise.
  const auto brk = [&g, pretty] { pretty ? write_newline(g) : g.write(' '); };
  write_keyword(g, "XMLTABLE");
  g.write('(');
  {
    // The inner block ends this indent before the last line break is written, so the closing
    // parenthesis lands at the outer level and not under the clauses.
    IndentScope level(g, pretty ? 1 : 0);
    if (pretty) write_newline(g);
    if (x.namespaces.has_value()) VANTREL_TRY(write_namespaces(g, *x.namespaces));
    VANTREL_TRY(generate_subexpression(g, x.this_));
    if (x.passing.has_value()) {
      brk();
      write_keyword(g, "PASSING");
      // This deeper indent lasts until the end of the if block, so RETURNING and COLUMNS return to
      // the level of PASSING.
      IndentScope argument(g, pretty ? 1 : 0);
      const bool tuple = x.passing->is(K::Tuple);
      // A single expression is viewed as a span of one element, so the loop below serves both
      // shapes and nothing is copied.
      const std::span<const Expression> items =
          tuple ? std::span<const Expression>(x.passing->as<ast::Tuple>().expressions)
                : std::span<const Expression>(&*x.passing, 1);
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) g.write(',');
        // The break comes before every item, the first included, where it separates the item from
        // PASSING; later items get it after their comma.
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
      }
    }
  }
  if (pretty) write_newline(g);
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
