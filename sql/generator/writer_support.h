// Small routines the node writers of this folder share (not seen outside).
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/generator.h"
#include "sql/generator/output.h"

namespace varilex {

// The SQL of `e` alone, written by a fresh generator on the default settings
// that keeps only the target dialect and the two mode flags of `g`; its
// unsupported messages are dropped, and the names it generates are not taken
// from the run of `g`: a text to measure, not to write.
vantrel::Result<std::string, SqlError> render_standalone_sql(const Generator& g, const Expression& e);
// The length of that text.
vantrel::Result<std::size_t, SqlError> standalone_length(const Generator& g, const Expression& e);
// The length of `e` written with the settings of `g` on one line (pretty off).
vantrel::Result<std::size_t, SqlError> one_line_length(const Generator& g, const Expression& e);

// A stored name written bare when it is a plain word, else in the target's
// identifier quotes.
void write_stored_name(Generator& g, std::string_view name);

// A stored word (a charset, an encoding) bare while it holds only letters,
// digits, "_" and "-"; anything else as an escaped string literal.
void write_stored_word(Generator& g, std::string_view word);

// A word the parser stored (a unit such as DAY or day, GLOBAL, TABLE) in
// keyword case; a text that is no word goes through the string writer.
void write_stored_keyword(Generator& g, std::string_view word);
// Stored words separated by blanks (AS OF, MATERIALIZED VIEW) in keyword
// case; a text holding anything else goes through the string writer.
void write_stored_phrase(Generator& g, std::string_view phrase);
// The same as the next argument of a call.
void write_unit_argument(CallWriter& call, std::string_view unit);

// The keyword (with the blanks it brings) and the node, for a present
// node; nothing otherwise.
GenStatus write_keyword_child(Generator& g, std::string_view keyword, const std::optional<Expression>& node);

// "(a, b)": the items through generate_subexpression inside parentheses.
GenStatus write_parenthesized_list(Generator& g, std::span<const Expression> items);

// The node through generate_subexpression, inside parentheses when `parens`.
GenStatus write_parenthesised_if(Generator& g, const Expression& e, bool parens);
// `e`, in parentheses when it is a binary operator whatever its rank (the
// rewrites that place a value beside their own operators).
GenStatus write_parenthesised_if_operator(Generator& g, const Expression& e);

// Whether a rewrite may write the node more than once: a column, a literal,
// a parameter, or a cast or negation of one. Anything else is written once,
// or nesting the rewrite would grow its output exponentially.
bool repeatable_operand(const Expression& e);

// Whether a node is a predicate of words (LIKE, ILIKE, SIMILAR TO, IN,
// BETWEEN, IS ..., NOT): an operand of an operator that binds tighter than
// comparisons needs parentheses around it.
bool is_word_predicate(const Expression& e);

// Whether a call is written as a chain of || for the target (Redshift's
// CONCAT and CONCAT_WS of two items or more): an operand of an operator that
// binds tighter than || (a sign, arithmetic, COLLATE, a subscript) needs
// parentheses around it, as the chain itself would.
bool is_written_as_pipe_chain(const Generator& g, const Expression& e);

// Names separated by ", ", each through generate_identifier; no brackets.
GenStatus write_identifiers(Generator& g, std::span<const ast::Identifier> ids);

// Whether a text is a plain word: letters, digits and "_", not empty.
bool is_word(std::string_view text);

// Whether the target is one of `dialects`.
bool targets_any(const Generator& g, std::initializer_list<DialectType> dialects);

// Whether the target is T-SQL or Fabric, which share its row limits and
// date arithmetic.
bool tsql_family(const Generator& g);

// NAME(this, items...) for the records with a head and a list.
template <class R>
GenStatus write_head_and_list(Generator& g, std::string_view name, const R& f) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.args(f.expressions));
  return call.close();
}

// NAME(this, expression[, unit]) with the unit word as stored.
template <class R>
GenStatus write_unit_arithmetic(Generator& g, std::string_view name, const R& f) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  if (f.unit.has_value()) write_unit_argument(call, *f.unit);
  return call.close();
}

// One entry of a struct written with keys: its name, or none.
struct KeyedEntry {
  std::optional<std::string_view> name;
  const Expression* value;
};
// OBJECT_CONSTRUCT('key', value, ...) when `object`, else the brace literal
// {'key': value, ...}; an entry without a name is keyed "_" and its
// position. Keys are stored text, written through the string writer.
GenStatus write_keyed_entries(Generator& g, bool object, std::span<const KeyedEntry> entries);

// Raises the indent level for the life of the guard, lowered again on every
// path out.
class IndentScope {
 public:
  explicit IndentScope(Generator& g, std::size_t steps = 1) : g_(g), steps_(steps) { g_.indent_level += steps_; }
  ~IndentScope() { g_.indent_level -= steps_; }
  IndentScope(const IndentScope&) = delete;
  IndentScope& operator=(const IndentScope&) = delete;

 private:
  Generator& g_;
  std::size_t steps_;
};

// Sets the Athena DDL flag (backquoted names, backslash-escaped strings)
// for the life of the guard and puts the previous value back on every path
// out.
class AthenaDdlScope {
 public:
  AthenaDdlScope(Generator& g, bool on) : g_(g), saved_(g.athena_ddl) { g_.athena_ddl = on; }
  ~AthenaDdlScope() { g_.athena_ddl = saved_; }
  AthenaDdlScope(const AthenaDdlScope&) = delete;
  AthenaDdlScope& operator=(const AthenaDdlScope&) = delete;

 private:
  Generator& g_;
  bool saved_;
};

// CAST(inner AS type) around what `inner` writes, the type as `type`
// writes it.
template <class Inner, class Type>
  requires std::invocable<Inner&> && std::invocable<Type&>
GenStatus write_cast_with(Generator& g, Inner inner, Type type) {
  write_keyword(g, "CAST");
  g.write('(');
  VANTREL_TRY(inner());
  g.write(' ');
  write_keyword(g, "AS");
  g.write(' ');
  VANTREL_TRY(type());
  g.write(')');
  return gen_ok();
}
// The same with a named type, in keyword case unless `type_keyword_case` is
// false (a name whose letter case is its own, as ClickHouse's Nullable(...)).
template <class Inner>
  requires std::invocable<Inner&>
GenStatus write_cast_of(Generator& g, std::string_view type, Inner inner, bool type_keyword_case = true) {
  return write_cast_with(g, inner, [&]() -> GenStatus {
    if (type_keyword_case) write_keyword(g, type);
    else g.write(type);
    return gen_ok();
  });
}
// CAST(operand AS type).
inline GenStatus write_cast_of(Generator& g, std::string_view type, const Expression& operand,
                               bool type_keyword_case = true) {
  return write_cast_of(g, type, [&] { return generate_subexpression(g, operand); }, type_keyword_case);
}

}  // namespace varilex
