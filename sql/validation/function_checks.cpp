// Function calls against the run's function catalogue: unknown names (E202)
// and argument counts no signature accepts (E203).
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/schema/names.h"
#include "sql/parser/calls/function_names.h"
#include "sql/traversal/walk.h"
#include "sql/validation/function_checks.h"

namespace varilex::validation {

namespace {

// Checks function calls by walking a statement's tree with an explicit stack and appending a
// diagnostic to the caller's list for each failed check. Each call not listed as known may first
// go to the built-in arity table, then through the DuckDB keyword rule to the catalogue lookup,
// which matches the argument count against the registered signatures. Without a catalogue only the
// built-in arity check can report anything. The string helpers return views into the caller's
// text, so that text must outlive them.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A name without a dot is taken whole, and one ending in a dot gives an empty view. For example,
// "main. foo" is cut after the dot to " foo" and trimmed to "foo".
std::string_view last_part(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return trim(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

// DuckDB's file readers are registered with one count: the file argument
// and every named option it takes. A call passes the file and any number of
// those options, so any count from one up to that one is accepted.
bool reads_files_with_options(DialectType dialect, std::string_view lowered) {
  if (dialect != DialectType::DuckDB) return false;
  for (std::string_view reader : {"read_csv", "read_csv_auto", "read_json", "read_json_auto", "read_ndjson",
                                  "read_ndjson_auto", "read_json_objects", "read_json_objects_auto",
                                  "read_ndjson_objects", "read_parquet", "parquet_scan", "sniff_csv"})
    if (lowered == reader) return true;
  return false;
}

}  // namespace

std::string canonical_function_name(std::string_view name) {
  // The alias lookup is given the upper-case spelling; lower case is applied only to its result.
  const std::string upper = optimizer::ascii_upper(last_part(name));
  return optimizer::unicode_lower(function_alias_target(upper));
}

void check_function_call(std::string_view name, std::size_t argument_count, DialectType dialect,
                         const FunctionArityLookup* catalogue, bool strict, Diagnostics& out) {
  if (!catalogue) return;
  // The catalogue knows the dialect's own spellings: its name is not
  // resolved through the alias table.
  const std::string lowered = optimizer::unicode_lower(last_part(name));
  auto arities = catalogue->function_arities(dialect, last_part(name), lowered);
  // A missing result means the name is unknown. An empty list would instead pass the loop below
  // and be reported as an arity mismatch.
  if (!arities) {
    out.push_back(make_diagnostic(MessageId::unknown_function, strict, std::nullopt,
                                  {name, dialect_type_debug_name(dialect)}));
    return;
  }
  // One accepting signature is enough, so the mismatch is reported only after all have failed.
  for (const FunctionArity& arity : *arities) {
    if (arity.accepts(argument_count)) return;
    // With a registered maximum of 5, a reader call with 3 arguments passes here, while 0 or 6 do
    // not. A signature without a maximum gets no such allowance.
    if (reads_files_with_options(dialect, lowered) && argument_count >= 1 && arity.max_args &&
        argument_count <= *arity.max_args)
      return;
  }
  out.push_back(make_diagnostic(MessageId::function_arity, strict, std::nullopt,
                                {name, std::to_string(argument_count), arities_text(*arities)}));
}

void check_dialect_function(const ast::Function& call, DialectType dialect, const FunctionArityLookup* catalogue,
                            bool strict, Diagnostics& out) {
  // These words are reported before the catalogue is consulted, so an entry there cannot make the
  // parenthesised form pass. The return prevents a second finding for the same call.
  if (dialect == DialectType::DuckDB && catalogue && !call.no_parens) {
    const std::string_view part = last_part(call.name);
    for (std::string_view word : {"current_time", "current_timestamp", "localtime", "localtimestamp"})
      if (optimizer::ascii_iequals(part, word)) {
        out.push_back(make_diagnostic(MessageId::unknown_function, strict, std::nullopt,
                                      {call.name, dialect_type_debug_name(dialect)}));
        return;
      }
  }
  check_function_call(call.name, call.args.size(), dialect, catalogue, strict, out);
}

void check_statement_functions(const Expression& statement, DialectType dialect,
                               const std::vector<std::string>& known_functions, const FunctionArityLookup* catalogue,
                               bool strict, bool arity, Diagnostics& out) {
  std::vector<const Expression*> stack{&statement};
  while (!stack.empty()) {
    const Expression* node = stack.back();
    stack.pop_back();
    if (const auto* call = node->get_if<ast::Function>()) {
      bool known = false;
      // The whole name is compared, qualifier included, so an entry "f" does not exempt a call to
      // "s.f".
      for (const auto& name : known_functions) known = known || optimizer::ascii_iequals(name, call->name);
      if (!known && arity) check_builtin_arity(optimizer::ascii_lower(call->name), call->args.size(), dialect, strict, out);
      // Array constructor queries skip only the catalogue; the arity check above still applies to
      // them.
      if (!known && !ast::array_constructor_query(*call)) check_dialect_function(*call, dialect, catalogue, strict, out);
    }
    auto children = direct_children(*node);
    // Pushing in reverse makes the leftmost child pop first, so f(g(), h()) is checked as f, g, h.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
}

}  // namespace varilex::validation
