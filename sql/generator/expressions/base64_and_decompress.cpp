// Base64 encoding and decoding and DECOMPRESS.
#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using expr_detail::generate_call;
using expr_detail::opt;

// Serves both DECOMPRESS nodes, so R needs a this_ expression and a method text. The method is
// plain text and not an expression, so it goes through the string literal writer. The output has
// the form DECOMPRESS(x, 'm') and does not show which of the two nodes it came from.
template <class R>
GenStatus write_decompress(Generator& g, const R& f) {
  write_keyword(g, "DECOMPRESS");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  write_string_literal(g, f.method);
  g.write(')');
  return gen_ok();
}

}  // namespace

// The arguments are positional: the line length comes before the alphabet. The list holds pointers
// into the node, so the expressions are not copied.
GenStatus generate_base64_encode(Generator& g, const ast::Base64Encode& f) {
  return generate_call(g, "BASE64_ENCODE", {&f.this_, opt(f.max_line_length), opt(f.alphabet)});
}

// Unlike the encoder, the decoders have no line length, so the alphabet is their second argument.
GenStatus generate_base64_decode_binary(Generator& g, const ast::Base64DecodeBinary& f) {
  return generate_call(g, "BASE64_DECODE_BINARY", {&f.this_, opt(f.alphabet)});
}

GenStatus generate_base64_decode_string(Generator& g, const ast::Base64DecodeString& f) {
  return generate_call(g, "BASE64_DECODE_STRING", {&f.this_, opt(f.alphabet)});
}

GenStatus generate_try_base64_decode_binary(Generator& g, const ast::TryBase64DecodeBinary& f) {
  return generate_call(g, "TRY_BASE64_DECODE_BINARY", {&f.this_, opt(f.alphabet)});
}

GenStatus generate_try_base64_decode_string(Generator& g, const ast::TryBase64DecodeString& f) {
  return generate_call(g, "TRY_BASE64_DECODE_STRING", {&f.this_, opt(f.alphabet)});
}

// The node type selects the overload, and both overloads end in the same writer.
GenStatus generate_decompress(Generator& g, const ast::DecompressBinary& f) { return write_decompress(g, f); }
GenStatus generate_decompress(Generator& g, const ast::DecompressString& f) { return write_decompress(g, f); }

}  // namespace varilex
