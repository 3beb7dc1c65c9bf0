// The JSON form and the debug form of any record or enumeration value, for
// code that includes only the record families it reads.
#pragma once

#include <string>

namespace vantrel::json {
class Writer;
}  // namespace vantrel::json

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
