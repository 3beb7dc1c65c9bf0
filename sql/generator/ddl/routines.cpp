// CREATE FUNCTION and CREATE PROCEDURE: head, parameters, RETURNS, the
// routine options in source or default order, and the body in each of its
// forms.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/ddl/ddl.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using F = ast::FunctionPropertyKind;

bool is_custom_named(const ast::DataType& type, std::string_view name) {
  // Only a type held as Custom can match. A built-in type never does, whatever its spelling, and
  // the comparison ignores ASCII case.
  const auto* custom = type.get_if<ast::DataType::Custom>();
  return custom != nullptr && vantrel::ascii::iequals(custom->name, name);
}

// A dollar-quote delimiter whose closing text first occurs where the body
// ends: the stored tag when it is safe, else the first free body tag.
std::string dollar_delimiter(std::string_view body, const std::optional<std::string>& stored) {
  // Searching the body alone would miss a match that straddles its end. Body "a$" with delimiter
  // "$$" gives "a$$$", where the first match is at 1 and not at the body's size of 2, so the
  // delimiter is refused.
  const auto fits = [body](const std::string& delimiter) {
    return (std::string(body) + delimiter).find(delimiter) == body.size();
  };
  // An empty stored tag is valid and stands for plain $$. A tag that is not a plain identifier
  // could not form a delimiter and is passed over.
  if (stored.has_value() && (stored->empty() || is_plain_identifier(*stored))) {
    const std::string delimiter = "$" + *stored + "$";
    if (fits(delimiter)) return delimiter;
  }
  // Plain $$ is tried only when no tag was stored. A stored tag that does not fit leads straight
  // to the $body$ series.
  if (!stored.has_value() && fits("$$")) return "$$";
  // Tries $body$, $body1$, $body2$ and so on. The loop ends because a body of finite length can
  // contain only so many of these delimiters.
  for (int n = 0;; ++n) {
    const std::string delimiter = n == 0 ? "$body$" : "$body" + std::to_string(n) + "$";
    if (fits(delimiter)) return delimiter;
  }
}

void write_dollar_quoted(Generator& g, std::string_view body, const std::optional<std::string>& tag) {
  const std::string delimiter = dollar_delimiter(body, tag);
  g.write(delimiter);
  // The body is written without escaping, as dollar quoting has no escapes. Its integrity rests
  // entirely on the delimiter chosen above.
  g.write(body);
  g.write(delimiter);
}

}  // namespace

// --- routine options -----------------------------------------------------------------

void generate_function_determinism(Generator& g, const std::optional<bool>& deterministic) {
  if (!deterministic.has_value()) return;
  g.write(' ');
  // The same flag maps to two vocabularies: false becomes NOT DETERMINISTIC for BigQuery and
  // VOLATILE for every other target.
  if (g.targets(D::BigQuery)) {
    write_keyword(g, *deterministic ? "DETERMINISTIC" : "NOT DETERMINISTIC");
  } else {
    write_keyword(g, *deterministic ? "IMMUTABLE" : "VOLATILE");
  }
}

void generate_function_null_input(Generator& g, const std::optional<bool>& returns_null_on_null_input, bool strict) {
  if (!returns_null_on_null_input.has_value()) return;
  g.write(' ');
  // `strict` only chooses between two spellings of the same behaviour, so it has no effect when
  // the function is called on null input.
  if (!*returns_null_on_null_input) {
    write_keyword(g, "CALLED ON NULL INPUT");
  } else {
    write_keyword(g, strict ? "STRICT" : "RETURNS NULL ON NULL INPUT");
  }
}

void generate_function_security(Generator& g, const std::optional<ast::FunctionSecurity>& security) {
  if (!security.has_value()) return;
  write_keyword(g, g.targets(D::MySQL) ? " SQL SECURITY " : " SECURITY ");
  // The enum value is used directly as an index, so the names must stay in the order of the
  // enumerators, and a new enumerator needs an entry here. generate_create_procedure keeps a table
  // of its own that must change with this one.
  static constexpr std::string_view kNames[] = {"DEFINER", "INVOKER", "NONE"};
  write_keyword(g, kNames[static_cast<int>(*security)]);
}

void generate_sql_data_access(Generator& g, const std::optional<ast::FunctionDataAccess>& access) {
  if (!access.has_value()) return;
  // Indexed by the enum value as well, so the phrases must follow the order of the
  // FunctionDataAccess enumerators.
  static constexpr std::string_view kPhrases[] = {"NO SQL", "CONTAINS SQL", "READS SQL DATA", "MODIFIES SQL DATA"};
  g.write(' ');
  write_keyword(g, kPhrases[static_cast<int>(*access)]);
}

GenStatus generate_function_using_resources(Generator& g, std::span<const ast::FunctionUsingResource> resources) {
  // Returning early avoids a bare USING and lets the property dispatch call this without a test.
  if (resources.empty()) return gen_ok();
  write_keyword(g, " USING");
  for (const auto& r : resources) {
    g.write(' ');
    expr_detail::write_stored_word(g, r.kind);
    g.write(' ');
    write_string_literal(g, r.uri);
  }
  return gen_ok();
}

GenStatus generate_function_return_type(Generator& g, const ast::DataType& type) {
  // The special case applies to a type the tree holds as Custom. An integer held as a built-in
  // type goes through generate_data_type like any other.
  if (g.targets(D::PostgreSQL) && is_custom_named(type, "integer")) {
    write_keyword(g, "INT");
    return gen_ok();
  }
  return generate_data_type(g, type);
}

GenStatus generate_function_environment(Generator& g, std::span<const Expression> items) {
  // An empty list would give "ENVIRONMENT ()", so write_function_property checks for items before
  // it calls this.
  write_keyword(g, "ENVIRONMENT");
  g.write(" (");
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) g.write(", ");
    // An equality is taken apart here so that its sides are always joined by " = ". Items of any
    // other kind go to the general expression writer whole.
    if (items[i].is(ExpressionKind::Eq)) {
      const auto& eq = items[i].as<ast::BinaryOp>();
      VANTREL_TRY(generate_subexpression(g, eq.left));
      g.write(" = ");
      VANTREL_TRY(generate_subexpression(g, eq.right));
    } else {
      VANTREL_TRY(generate_subexpression(g, items[i]));
    }
  }
  g.write(')');
  return gen_ok();
}

// --- the body -------------------------------------------------------------------------

namespace {

// Each statement followed by ";" (a label by nothing), a blank between them.
GenStatus write_body_statements(Generator& g, const ast::FunctionBody& body) {
  // The body must hold Statements, since the result of get_if is dereferenced without a check.
  // Both callers get here from their Statements case.
  const auto& statements = body.get_if<ast::FunctionBody::Statements>()->value;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (i) g.write(' ');
    VANTREL_TRY(generate_subexpression(g, statements[i]));
    if (!is_statement_label(statements[i])) g.write(';');
  }
  return gen_ok();
}

// The body forms that functions and procedures write alike: an expression,
// an external name, a dollar-quoted text and a block kept as written.
GenStatus write_shared_body(Generator& g, const ast::FunctionBody& body) {
  using B = ast::FunctionBody::Tag;
  const D d = g.dialect();
  // The caller has already written the blank before the body. A form without a case here writes
  // nothing and still succeeds, so a new body form needs a case here or in both callers.
  switch (body.tag()) {
    case B::Expression:
      write_keyword(g, "AS ");
      return generate_subexpression(g, body.get_if<ast::FunctionBody::Expression>()->value);
    case B::External:
      write_keyword(g, "EXTERNAL NAME ");
      write_string_literal(g, body.get_if<ast::FunctionBody::External>()->value);
      return gen_ok();
    case B::DollarQuoted: {
      const auto& q = *body.get_if<ast::FunctionBody::DollarQuoted>();
      write_keyword(g, "AS ");
      // These targets read dollar quotes, so the text stays verbatim and the stored tag is reused
      // if it fits. For the rest the same content becomes a string literal, with its quotes
      // escaped.
      if (d == D::PostgreSQL || d == D::DuckDB || d == D::Redshift || d == D::Databricks) {
        write_dollar_quoted(g, q.content, q.tag);
      } else {
        write_string_literal(g, q.content);
      }
      return gen_ok();
    }
    case B::RawBlock:
      // No AS is added: the stored block starts on a new line and has to bring its own keywords.
      g.write('\n');
      g.write(body.get_if<ast::FunctionBody::RawBlock>()->value);
      return gen_ok();
    default:
      return gen_ok();
  }
}

}  // namespace

GenStatus generate_function_body(Generator& g, const ast::CreateFunction& f) {
  using B = ast::FunctionBody::Tag;
  // A function without a body writes nothing at all, not even the leading blank.
  if (!f.body.has_value()) return gen_ok();
  const ast::FunctionBody& body = *f.body;
  const D d = g.dialect();
  // In pretty layout BigQuery's string body starts on the line after AS.
  const bool bigquery_break = g.config().pretty && d == D::BigQuery;
  g.write(' ');
  switch (body.tag()) {
    case B::Block: {
      const std::string& text = body.get_if<ast::FunctionBody::Block>()->value;
      // One stored block takes three shapes: dollar-quoted for PostgreSQL, code between BEGIN and
      // END for T-SQL, and a string literal elsewhere. No source tag exists for it, so nullopt is
      // passed and $$ is tried first.
      if (d == D::PostgreSQL) {
        write_keyword(g, "AS ");
        write_dollar_quoted(g, text, std::nullopt);
      } else if (d == D::TSQL) {
        write_keyword(g, "AS BEGIN ");
        g.write(text);
        write_keyword(g, " END");
      } else {
        write_keyword(g, "AS");
        g.write(bigquery_break ? '\n' : ' ');
        write_string_literal(g, text);
      }
      return gen_ok();
    }
    // A body that was a string literal stays one for every target, PostgreSQL included.
    case B::StringLiteral:
      write_keyword(g, "AS");
      g.write(bigquery_break ? '\n' : ' ');
      write_string_literal(g, body.get_if<ast::FunctionBody::StringLiteral>()->value);
      return gen_ok();
    case B::Return: {
      const Expression& value = body.get_if<ast::FunctionBody::Return>()->value;
      // DuckDB functions are macros: AS is followed directly by the expression, or by TABLE and a
      // query, and RETURN is not used. Either a table body or a return type named "table" marks
      // the table form.
      if (d == D::DuckDB) {
        write_keyword(g, "AS ");
        if (f.returns_table_body.has_value() || (f.return_type.has_value() && is_custom_named(*f.return_type, "table")))
          write_keyword(g, "TABLE ");
        return generate_subexpression(g, value);
      }
      // The setting decides between AS RETURN x and RETURN x. The line break after AS is only for
      // pretty T-SQL and Fabric.
      if (g.config().function_body_as) {
        write_keyword(g, "AS");
        g.write(g.config().pretty && (d == D::TSQL || d == D::Fabric) ? '\n' : ' ');
      }
      write_keyword(g, "RETURN ");
      return generate_subexpression(g, value);
    }
    case B::Statements:
      write_keyword(g, "AS BEGIN ");
      VANTREL_TRY(write_body_statements(g, body));
      write_keyword(g, " END");
      return gen_ok();
    default:
      return write_shared_body(g, body);
  }
}

// --- the statement -------------------------------------------------------------------

namespace {

// The language must be set, because it is dereferenced here; both callers test for it first.
void write_language(Generator& g, const ast::CreateFunction& f, bool separator_break) {
  g.write(separator_break ? '\n' : ' ');
  write_keyword(g, "LANGUAGE ");
  write_option_name(g, *f.language, false);
}

GenStatus write_parameters(Generator& g, const ast::CreateFunction& f) {
  // has_parens decides, not the number of parameters, so a function without parameters keeps its
  // empty pair.
  if (!f.has_parens) return gen_ok();
  g.write('(');
  // Pretty T-SQL puts the parameters on lines of their own between the parentheses. An empty list
  // is excluded so that it stays "()" and does not open over blank lines.
  if (g.config().pretty && tsql_family(g) && !f.parameters.empty()) {
    g.write('\n');
    {
      // The inner block limits the deeper indentation to the parameters.
      IndentScope deeper(g, 2);
      write_indent(g);
      VANTREL_TRY(generate_function_parameter(g, f.parameters));
    }
    g.write('\n');
  } else {
    VANTREL_TRY(generate_function_parameter(g, f.parameters));
  }
  g.write(')');
  return gen_ok();
}

GenStatus write_returns(Generator& g, const ast::CreateFunction& f, char separator) {
  // The stored table text wins over return_type. It is written verbatim after RETURNS, so it must
  // already be in the form the statement needs.
  if (f.returns_table_body.has_value()) {
    g.write(separator);
    write_keyword(g, "RETURNS ");
    g.write(*f.returns_table_body);
    return gen_ok();
  }
  if (!f.return_type.has_value()) return gen_ok();
  g.write(separator);
  write_keyword(g, "RETURNS ");
  return generate_function_return_type(g, *f.return_type);
}

// The separator is a parameter because the options differ: HANDLER = 'f', HANDLER 'f' and
// RUNTIME_VERSION='3.8' all pass through here.
GenStatus write_quoted_option(Generator& g, std::string_view keyword, std::string_view separator,
                              std::string_view value) {
  g.write(' ');
  write_keyword(g, keyword);
  g.write(separator);
  write_string_literal(g, value);
  return gen_ok();
}

// Writes one property with its leading blank, or nothing when the property is unset. That lets
// generate_create_function run it over any list of kinds without checking which ones hold a value.
// A new kind needs a case here, a row in unlisted_function_properties and a place in the default
// order.
GenStatus write_function_property(Generator& g, const ast::CreateFunction& f, F kind, bool language_break) {
  switch (kind) {
    case F::Set: return generate_function_set_options(g, f.set_options);
    case F::As: return generate_function_body(g, f);
    case F::Using: return generate_function_using_resources(g, f.using_resources);
    case F::Language:
      // With language_first the statement head has already written LANGUAGE, ahead of RETURNS.
      // Skipping it here keeps it from appearing twice even if the order list names it.
      if (f.language.has_value() && !f.language_first) write_language(g, f, language_break);
      return gen_ok();
    case F::Determinism: generate_function_determinism(g, f.deterministic); return gen_ok();
    case F::NullInput: generate_function_null_input(g, f.returns_null_on_null_input, f.strict); return gen_ok();
    case F::Security: generate_function_security(g, f.security); return gen_ok();
    case F::SqlDataAccess:
      // The data access phrase moves to the head together with the language, so the same test
      // applies.
      if (!f.language_first) generate_sql_data_access(g, f.sql_data_access);
      return gen_ok();
    case F::Options:
      // The blank belongs to the clause, so emptiness is tested before it is written.
      if (f.options.empty()) return gen_ok();
      g.write(' ');
      return generate_options_clause(g, f.options);
    case F::Environment:
      if (f.environment.empty()) return gen_ok();
      g.write(' ');
      return generate_function_environment(g, f.environment);
    case F::Handler:
      if (!f.handler.has_value()) return gen_ok();
      return write_quoted_option(g, "HANDLER", f.handler_uses_eq ? " = " : " ", *f.handler);
    case F::RuntimeVersion:
      if (!f.runtime_version.has_value()) return gen_ok();
      return write_quoted_option(g, "RUNTIME_VERSION", "=", *f.runtime_version);
    case F::Packages:
      if (!f.packages.has_value()) return gen_ok();
      g.write(' ');
      write_keyword(g, "PACKAGES");
      // Gives PACKAGES=('a', 'b'). A list that is present but empty is still written, as
      // PACKAGES=().
      g.write("=(");
      for (std::size_t i = 0; i < f.packages->size(); ++i) {
        if (i) g.write(", ");
        write_string_literal(g, (*f.packages)[i]);
      }
      g.write(')');
      return gen_ok();
    case F::ParameterStyle:
      if (!f.parameter_style.has_value()) return gen_ok();
      write_keyword(g, " PARAMETER STYLE ");
      write_option_name(g, *f.parameter_style, true);
      return gen_ok();
  }
  return gen_ok();
}

// The working order: PostgreSQL writes the body after every option, BigQuery
// writes OPTIONS right before the body.
std::vector<F> working_property_order(const Generator& g, const std::vector<F>& order) {
  const auto holds = [&order](F k) { return std::find(order.begin(), order.end(), k) != order.end(); };
  // Works on a copy, so the order kept in the syntax tree does not change.
  std::vector<F> out = order;
  const auto move_last = [&out](F k) {
    // Removes every occurrence before adding one at the end, so a kind listed twice is written
    // once after a move.
    out.erase(std::remove(out.begin(), out.end(), k), out.end());
    out.push_back(k);
  };
  // The move takes place only when a null-input option is listed too. As, Language, NullInput
  // becomes Language, NullInput, As, while As, Language keeps its order.
  if (g.targets(D::PostgreSQL) && holds(F::As) && holds(F::NullInput)) move_last(F::As);
  // Two moves in this sequence leave OPTIONS next to last and the body last: As, Options, Language
  // becomes Language, Options, As. Swapping the calls would put OPTIONS after the body.
  if (g.targets(D::BigQuery) && holds(F::As) && holds(F::Options)) {
    move_last(F::Options);
    move_last(F::As);
  }
  return out;
}

// The properties that hold a value but are missing from the order list:
// written after it (in the default order) so that none is lost.
std::vector<F> unlisted_function_properties(const ast::CreateFunction& f) {
  const auto& order = f.property_order;
  const auto listed = [&order](F k) { return std::find(order.begin(), order.end(), k) != order.end(); };
  // Each test mirrors the condition under which write_function_property produces text. Language
  // and data access are left out under language_first, because the head has written them by then.
  const std::pair<F, bool> present[] = {
      {F::Language, f.language.has_value() && !f.language_first},
      {F::SqlDataAccess, f.sql_data_access.has_value() && !f.language_first},
      {F::Determinism, f.deterministic.has_value()},
      {F::NullInput, f.returns_null_on_null_input.has_value()},
      {F::Security, f.security.has_value()},
      {F::Set, !f.set_options.empty()},
      {F::Options, !f.options.empty()},
      {F::Environment, !f.environment.empty()},
      {F::Handler, f.handler.has_value()},
      {F::RuntimeVersion, f.runtime_version.has_value()},
      {F::Packages, f.packages.has_value()},
      {F::ParameterStyle, f.parameter_style.has_value()},
      {F::As, f.body.has_value()},
      {F::Using, !f.using_resources.empty()},
  };
  std::vector<F> out;
  // The table's order is the output order. If the source order lists only Language and the
  // function also has a handler and a body, this returns Handler, As.
  for (const auto& [kind, has] : present)
    if (has && !listed(kind)) out.push_back(kind);
  return out;
}

}  // namespace

GenStatus generate_create_function(Generator& g, const ast::CreateFunction& f) {
  const D d = g.dialect();
  write_keyword(g, "CREATE");
  // OR ALTER wins when both flags are set, so the two phrases never appear together.
  if (f.or_alter) {
    write_keyword(g, " OR ALTER");
  } else if (f.or_replace) {
    write_keyword(g, " OR REPLACE");
  }
  if (f.temporary) write_keyword(g, " TEMPORARY");
  write_keyword(g, f.is_table_function ? " TABLE FUNCTION" : " FUNCTION");
  if (f.if_not_exists) write_keyword(g, " IF NOT EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_table_with_leading_comments(g, f.name));
  VANTREL_TRY(write_parameters(g, f));
  const bool pretty = g.config().pretty;
  // The break before RETURNS applies to three targets, but only BigQuery also breaks before
  // LANGUAGE, hence the two separate values.
  const char separator = pretty && (d == D::BigQuery || d == D::TSQL || d == D::Fabric) ? '\n' : ' ';
  const bool language_break = pretty && d == D::BigQuery;
  // In this layout LANGUAGE and the data access phrase come before RETURNS. The later steps all
  // test language_first again to leave them out.
  if (f.language_first) {
    if (f.language.has_value()) {
      g.write(separator);
      write_keyword(g, "LANGUAGE ");
      write_option_name(g, *f.language, false);
    }
    generate_sql_data_access(g, f.sql_data_access);
    VANTREL_TRY(write_returns(g, f, separator));
  } else if (d == D::DuckDB) {
    // A DuckDB macro declares no return type, so a scalar one is reported as dropped. It is not
    // counted when a table body is present, since that is written below.
    VANTREL_TRY(expr_detail::report_dropped(g, "the return type of a DuckDB macro",
                                            f.return_type.has_value() && !f.returns_table_body.has_value()));
    if (f.returns_table_body.has_value() && !f.returns_table_body->empty()) {
      g.write(separator);
      write_keyword(g, "RETURNS ");
      g.write(*f.returns_table_body);
    }
  } else if (!f.returns_table_body.has_value() && f.return_type.has_value() &&
             is_custom_named(*f.return_type, "table")) {
    // A return type merely named "table" is written as a keyword. Passed to the type writer, it
    // would be handled like a user-defined type name.
    g.write(separator);
    write_keyword(g, "RETURNS TABLE");
  } else {
    VANTREL_TRY(write_returns(g, f, separator));
  }
  // An empty list means that no source order was recorded, so a default order is used. BigQuery
  // takes determinism before LANGUAGE and other targets after it, which is why the call appears
  // twice under opposite tests.
  if (f.property_order.empty()) {
    if (d == D::BigQuery) generate_function_determinism(g, f.deterministic);
    if (!f.language_first) {
      if (f.language.has_value()) write_language(g, f, language_break);
      generate_sql_data_access(g, f.sql_data_access);
    }
    if (d != D::BigQuery) generate_function_determinism(g, f.deterministic);
    // PARAMETER STYLE has no place of its own in the default order: it goes
    // before the body rather than being lost.
    for (F kind : {F::NullInput, F::Security, F::Set, F::Options, F::Environment, F::Handler, F::RuntimeVersion,
                   F::Packages, F::ParameterStyle, F::As, F::Using}) {
      // The body comes next to last and USING after it. Kinds without a value write nothing, so
      // the list can name them all.
      VANTREL_TRY(write_function_property(g, f, kind, language_break));
    }
    return gen_ok();
  }
  // The recorded order runs first, adjusted for the target. The loop after it adds only kinds
  // missing from that record, so no property is written by both.
  for (F kind : working_property_order(g, f.property_order))
    VANTREL_TRY(write_function_property(g, f, kind, language_break));
  for (F kind : unlisted_function_properties(f)) VANTREL_TRY(write_function_property(g, f, kind, language_break));
  return gen_ok();
}

// --- CREATE PROCEDURE ------------------------------------------------------------------

namespace {

// Expects the caller to have checked that a body exists and to have written the blank before it.
// Forms without a case of their own go to write_shared_body, as they do for functions.
GenStatus generate_procedure_body(Generator& g, const ast::FunctionBody& body) {
  using B = ast::FunctionBody::Tag;
  const D d = g.dialect();
  // A body held as text goes back in the target's own string form, or
  // between dollar quotes whose tag the body does not contain.
  switch (body.tag()) {
    case B::Block: {
      const std::string& text = body.get_if<ast::FunctionBody::Block>()->value;
      write_keyword(g, "AS");
      // The choice of form matches generate_function_body, but with no line break for pretty
      // BigQuery.
      if (d == D::PostgreSQL) {
        g.write(' ');
        write_dollar_quoted(g, text, std::nullopt);
      } else if (d == D::TSQL) {
        g.write(" BEGIN ");
        g.write(text);
        g.write(" END");
      } else {
        g.write(' ');
        write_string_literal(g, text);
      }
      return gen_ok();
    }
    case B::StringLiteral:
      write_keyword(g, "AS ");
      write_string_literal(g, body.get_if<ast::FunctionBody::StringLiteral>()->value);
      return gen_ok();
    // RETURN is written without AS, and the function_body_as setting is not consulted for
    // procedures.
    case B::Return:
      write_keyword(g, "RETURN ");
      return generate_subexpression(g, body.get_if<ast::FunctionBody::Return>()->value);
    case B::Statements:
      // BEGIN and END stay upper case in either keyword case.
      write_keyword(g, "AS");
      g.write(" BEGIN ");
      VANTREL_TRY(write_body_statements(g, body));
      g.write(" END");
      return gen_ok();
    default:
      return write_shared_body(g, body);
  }
}

}  // namespace

GenStatus generate_create_procedure(Generator& g, const ast::CreateProcedure& p) {
  write_keyword(g, "CREATE");
  // As for functions, OR ALTER takes precedence over OR REPLACE.
  if (p.or_alter) {
    write_keyword(g, " OR ALTER");
  } else if (p.or_replace) {
    write_keyword(g, " OR REPLACE");
  }
  // The short T-SQL spelling is kept when the flag asks for it.
  write_keyword(g, p.use_proc_keyword ? " PROC" : " PROCEDURE");
  if (p.if_not_exists) write_keyword(g, " IF NOT EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_table_with_leading_comments(g, p.name));
  // There are three cases: parentheses, even empty ones, are kept; parameters without them follow
  // after a blank, as in T-SQL's CREATE PROC p @a INT; with neither, nothing is written.
  if (p.has_parens) {
    g.write('(');
    VANTREL_TRY(generate_function_parameter(g, p.parameters));
    g.write(')');
  } else if (!p.parameters.empty()) {
    g.write(' ');
    VANTREL_TRY(generate_function_parameter(g, p.parameters));
  }
  if (p.return_type.has_value()) {
    write_keyword(g, " RETURNS ");
    // Calls the type writer directly, so the PostgreSQL rule for a custom type named integer
    // applies to functions only.
    VANTREL_TRY(generate_data_type(g, *p.return_type));
  }
  if (p.execute_as.has_value()) {
    write_keyword(g, " EXECUTE AS ");
    write_stored_keyword(g, *p.execute_as);
  }
  if (p.language.has_value()) {
    write_keyword(g, " LANGUAGE ");
    write_option_name(g, *p.language, false);
  }
  if (p.security.has_value()) {
    // Indexed by the enum value, so the names must follow the enumerators' order, as in
    // generate_function_security.
    static constexpr std::string_view kNames[] = {"DEFINER", "INVOKER", "NONE"};
    write_keyword(g, " SECURITY ");
    write_keyword(g, kNames[static_cast<int>(*p.security)]);
  }
  if (!p.with_options.empty()) {
    // The options as the parser keeps them (EXECUTE AS 'x', RECOMPILE).
    write_keyword(g, " WITH ");
    for (std::size_t i = 0; i < p.with_options.size(); ++i) {
      if (i) g.write(", ");
      // Each option is written as stored, with neither quoting nor a change of keyword case.
      g.write(p.with_options[i]);
    }
  }
  // Without a body the statement ends here, before the separating blank is written.
  if (!p.body.has_value()) return gen_ok();
  g.write(' ');
  return generate_procedure_body(g, *p.body);
}

}  // namespace varilex
