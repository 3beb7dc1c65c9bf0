// Parses SQL through the real tokenizer for the parser tests, and renders
// trees as compact JSON (fields at the plain default of their type left out,
// see sql/ast/tests/compact_json.h) so that a case reads as the tree it
// expects.
#pragma once

#include <regex>
#include <string>

#include "sql/ast/records.h"
#include "sql/ast/tests/compact_json.h"
#include "sql/core/tokenize.h"
#include "sql/dialects/dialect_type.h"
#include "sql/parser/core/entries.h"
#include "sql/parser/core/parser.h"

namespace varilex::testing {

// A compact JSON rendering without its "span" objects, so that a case reads
// as the tree.
inline std::string without_spans(std::string json) {
  static const std::regex span(R"(,?"span":\{[^{}]*\})");
  json = std::regex_replace(json, span, "");
  static const std::regex leading_comma(R"(\{,)");
  return std::regex_replace(json, leading_comma, "{");
}

inline std::string compact_json(const Expression& e) { return compact_tree_json(e, Spans::Keep); }

inline DialectType dialect_named(std::string_view name) {
  auto d = parse_dialect_type(name);
  return d.ok() ? *d : DialectType::Generic;
}

// "ERR line:column [start,end) message" for a failure, else the compact JSON
// of each statement joined by " ; ".
inline std::string parse_outcome(std::string_view sql, std::string_view dialect = "",
                                 std::optional<ComplexityGuardOptions> limits = std::nullopt) {
  auto r = parse_sql_for_dialect_type(sql, dialect_named(dialect), limits);
  if (!r.ok()) {
    const SqlError& e = r.error();
    return "ERR " + std::to_string(e.line) + ":" + std::to_string(e.column) + " [" + std::to_string(e.start) + "," +
           std::to_string(e.end) + ") " + e.message;
  }
  std::string out;
  for (const auto& s : *r) {
    if (!out.empty()) out += " ; ";
    out += compact_json(s);
  }
  return out;
}

// A parser over the shared tokens of `sql`, as the guarded entries build it.
inline Parser parser_for(std::string_view sql, std::string_view dialect = "",
                         ComplexityGuardOptions limits = ComplexityGuardOptions{}) {
  DialectType d = dialect_named(dialect);
  auto tokens = tokenize_guarded(dialect_from_type(d), sql, ComplexityGuardOptions::unlimited());
  ParserOptions o;
  o.guard_limits = limits;
  o.dialect = d;
  if (!tokens.ok()) return new_parser({}, o);
  auto stats = std::make_shared<const TokenNestingStats>(tokens->output.nesting);
  return new_parser_from_shared_tokens(std::move(tokens->output.tokens), std::move(stats), o,
                                       std::move(tokens->source));
}

template <class R>
std::string error_of(const R& r) {
  if (r.ok()) return "ok";
  const SqlError& e = r.error();
  return "ERR " + std::to_string(e.line) + ":" + std::to_string(e.column) + " [" + std::to_string(e.start) + "," +
         std::to_string(e.end) + ") " + e.message;
}

}  // namespace varilex::testing
