// Every payload record and enumeration of the syntax tree, generated from
// sql/ast/nodes/*.toml. Code that reads a few families includes their headers
// instead, "sql/ast/generated/records_<family>.h" (one per description file),
// or "sql/ast/generated/records_fwd.h" to only name the records.
#pragma once

#include <string>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records.h"

namespace varilex::ast {

// The JSON form (an object, or a string for unit variants) and the debug form
// of any record or enumeration value.
template <class T>
  requires requires(vantrel::json::Writer& w, const T& v) { T::ast_write_json(w, v); }
void write_json(vantrel::json::Writer& w, const T& v) {
  T::ast_write_json(w, v);
}
template <class T>
  requires requires(std::string& out, const T& v) { T::ast_write_debug(out, v); }
void write_debug(std::string& out, const T& v) {
  T::ast_write_debug(out, v);
}

}  // namespace varilex::ast
