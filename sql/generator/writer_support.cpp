/*
 * Shared helpers for the node writers, in three groups: some render a node into a scratch
 * generator to learn its text or length, some append stored text or child nodes to the caller's
 * output, and some answer questions about a node or target before anything is written. A writer
 * that fails midway leaves what it already appended in the output, so callers must pass the error
 * on and not use the text.
 */
#include "sql/generator/writer_support.h"

#include <memory>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/support/ascii.h"

namespace varilex {

vantrel::Result<std::string, SqlError> render_standalone_sql(const Generator& g, const Expression& e) {
  Generator scratch = nested_generator(g);
  scratch.relation_names.start_from(g.relation_names);
  VANTREL_TRY(generate_subexpression(scratch, e));
  // `output` is a member of the scratch generator, so without the move the return would copy the
  // string.
  return std::move(scratch.output);
}

vantrel::Result<std::size_t, SqlError> standalone_length(const Generator& g, const Expression& e) {
  VANTREL_ASSIGN_OR_RETURN(auto text, render_standalone_sql(g, e));
  // Counts bytes, not characters, so text outside ASCII measures longer than it looks.
  return text.size();
}

vantrel::Result<std::size_t, SqlError> one_line_length(const Generator& g, const Expression& e) {
  // Works on a copy of the settings, so turning `pretty` off does not reach the run being
  // measured.
  auto config = std::make_shared<GeneratorConfig>(g.config());
  config->pretty = false;
  Generator scratch(std::move(config));
  // The scratch generator is built from the config alone, so these two flags are carried over by
  // hand; otherwise the measured text could differ from the one written later.
  scratch.keep_null_ordering = g.keep_null_ordering;
  scratch.snowflake_colon_paths = g.snowflake_colon_paths;
  // Measured, not written: the run's names are left untaken.
  scratch.relation_names.start_from(g.relation_names);
  VANTREL_TRY(generate_subexpression(scratch, e));
  return scratch.output.size();
}

bool targets_any(const Generator& g, std::initializer_list<DialectType> dialects) {
  for (DialectType d : dialects)
    if (g.targets(d)) return true;
  return false;
}

bool tsql_family(const Generator& g) { return g.targets(DialectType::TSQL) || g.targets(DialectType::Fabric); }

// Entries (a, x) and (no name, y) give {'a': x, '_1': y}, or OBJECT_CONSTRUCT('a', x, '_1', y).
// The number is the zero-based position among all entries, not a count of the unnamed ones. Each
// `value` pointer must be non-null, as it is dereferenced unchecked.
GenStatus write_keyed_entries(Generator& g, bool object, std::span<const KeyedEntry> entries) {
  if (object) {
    write_keyword(g, "OBJECT_CONSTRUCT");
    g.write('(');
  } else {
    g.write('{');
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i) g.write(", ");
    if (entries[i].name.has_value()) {
      write_string_literal(g, *entries[i].name);
    } else {
      write_string_literal(g, "_" + std::to_string(i));
    }
    g.write(object ? ", " : ": ");
    VANTREL_TRY(generate_subexpression(g, *entries[i].value));
  }
  g.write(object ? ')' : '}');
  return gen_ok();
}

// Compares against ASCII ranges, so the locale plays no part and any byte of a non-ASCII letter
// fails. A leading digit is accepted: "1a" is a word.
bool is_word(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

void write_stored_word(Generator& g, std::string_view word) {
  bool bare = !word.empty();
  // Once one character fails, `bare` stays false: "utf-8" is written as it stands, "utf 8" becomes
  // a string literal.
  for (char c : word) bare = bare && (is_word(std::string_view(&c, 1)) || c == '-');
  if (bare) {
    g.write(word);
  } else {
    write_string_literal(g, word);
  }
}

void write_stored_keyword(Generator& g, std::string_view unit) {
  if (is_word(unit)) {
    write_keyword(g, unit);
  } else {
    write_string_literal(g, unit);
  }
}

void write_stored_phrase(Generator& g, std::string_view phrase) {
  // Blanks are allowed only inside the phrase: "AS OF" is cased as keywords, while " AS" or an
  // empty text goes out as a string literal.
  bool words = !phrase.empty() && phrase.front() != ' ' && phrase.back() != ' ';
  for (char c : phrase) words = words && (c == ' ' || is_word(std::string_view(&c, 1)));
  if (words) {
    write_keyword(g, phrase);
  } else {
    write_string_literal(g, phrase);
  }
}

void write_unit_argument(CallWriter& call, std::string_view unit) {
  if (is_word(unit)) {
    call.keyword_arg(unit);
  } else {
    call.string_arg(unit);
  }
}

void write_stored_name(Generator& g, std::string_view name) {
  if (is_plain_identifier(name)) {
    g.write(name);
    return;
  }
  // The quote characters come from the config of the run, so a changed config changes them here
  // too.
  write_quoted_identifier(g, name, g.config().identifier_quote_start, g.config().identifier_quote_end);
}

GenStatus write_parenthesised_if(Generator& g, const Expression& e, bool parens) {
  if (parens) g.write('(');
  VANTREL_TRY(generate_subexpression(g, e));
  if (parens) g.write(')');
  return gen_ok();
}

GenStatus write_parenthesised_if_operator(Generator& g, const Expression& e) {
  // Annotations are looked through only for the test; `e` itself is written, with whatever wraps
  // it.
  return write_parenthesised_if(g, e, ast::unwrap_annotated(e).get_if<ast::BinaryOp>() != nullptr);
}

// Casts and negations recurse into their operand: CAST(-a AS INT) goes from cast to negation to
// column and is repeatable, while a cast of a function call is not. A kind not listed falls to the
// default and is written once.
bool repeatable_operand(const Expression& wrapped) {
  using K = ExpressionKind;
  const Expression& e = ast::unwrap_annotated(wrapped);
  switch (e.kind()) {
    case K::Literal:
    case K::Boolean:
    case K::Null:
    case K::Identifier:
    case K::Column:
    case K::Var:
    case K::SessionParameter:
    case K::CurrentDate:
      return true;
    // Each bare ? (or %s) is a parameter of its own, bound to the next
    // value: written twice it would ask for two. Only a numbered or named
    // marker names the same value again.
    case K::Placeholder:
      return e.as<ast::Placeholder>().index.has_value();
    case K::Parameter: {
      const auto& p = e.as<ast::Parameter>();
      return p.name.has_value() || p.index.has_value() || p.expression.has_value() ||
             (p.style != ast::ParameterMarkerStyle::Question && p.style != ast::ParameterMarkerStyle::Percent);
    }
    case K::Cast:
    case K::TryCast:
    case K::SafeCast:
      return repeatable_operand(e.as<ast::Cast>().this_);
    case K::Neg:
      return repeatable_operand(e.as<ast::UnaryOp>().this_);
    default:
      return false;
  }
}

bool is_word_predicate(const Expression& e) {
  using K = ExpressionKind;
  // Looks at the kind of the node as given, without unwrapping annotations.
  switch (e.kind()) {
    case K::Like:
    case K::ILike:
    case K::SimilarTo:
    case K::In:
    case K::Between:
    case K::IsNull:
    case K::IsTrue:
    case K::IsFalse:
    case K::IsJson:
    case K::Not:
      return true;
    default:
      return false;
  }
}

bool is_written_as_pipe_chain(const Generator& g, const Expression& wrapped) {
  const Expression& e = ast::unwrap_annotated(wrapped);
  // The kind is tested first because the `as` below needs a Function node.
  if (!e.is(ExpressionKind::Function) || !g.targets(DialectType::Redshift)) return false;
  const auto& f = e.as<ast::Function>();
  using vantrel::ascii::iequals;
  // CONCAT_WS is a SUBSTRING call there (it skips NULLs).
  return iequals(f.name, "CONCAT") && f.args.size() >= 2;
}

GenStatus write_parenthesized_list(Generator& g, std::span<const Expression> items) {
  g.write('(');
  VANTREL_TRY(generate_list(g, items));
  g.write(')');
  return gen_ok();
}

GenStatus write_identifiers(Generator& g, std::span<const ast::Identifier> ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, ids[i]));
  }
  return gen_ok();
}

GenStatus write_keyword_child(Generator& g, std::string_view keyword, const std::optional<Expression>& node) {
  // An absent node is a success that writes nothing, keyword included, so a caller can go through
  // its optional clauses without testing each one.
  if (!node.has_value()) return gen_ok();
  write_keyword(g, keyword);
  return generate_subexpression(g, *node);
}

}  // namespace varilex
