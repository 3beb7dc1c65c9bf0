// Writers of the kinds described in sql/ast/nodes/encoding_functions.toml
// that the generator core leaves to the node writers: DECRYPT, COMPRESS,
// HEX_ENCODE, TO_BINARY and DECRYPT_RAW.
#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

// The optional operands go out in positional order: passphrase, aad, then encryption method. The
// order of this list is the order of the SQL arguments.
GenStatus generate_decrypt(Generator& g, const ast::Decrypt& d) {
  CallWriter call(g, "DECRYPT");
  VANTREL_TRY(call.arg(d.this_));
  VANTREL_TRY(call.optional_args({&d.passphrase, &d.aad, &d.encryption_method}));
  return call.close();
}

// Takes key and iv where DECRYPT takes one passphrase; aad and the method follow them in the same
// order as there.
GenStatus generate_decrypt_raw(Generator& g, const ast::DecryptRaw& d) {
  CallWriter call(g, "DECRYPT_RAW");
  VANTREL_TRY(call.arg(d.this_));
  VANTREL_TRY(call.optional_args({&d.key, &d.iv, &d.aad, &d.encryption_method}));
  return call.close();
}

// The method is held as text, not as an expression, so it goes through string_arg.
GenStatus generate_compress(Generator& g, const ast::Compress& c) {
  CallWriter call(g, "COMPRESS");
  VANTREL_TRY(call.arg(c.this_));
  if (c.method.has_value()) call.string_arg(*c.method);
  return call.close();
}

GenStatus generate_hex_encode(Generator& g, const ast::HexEncode& h) {
  VANTREL_TRY(generate_single_argument_call(g, "HEX_ENCODE", h.this_));
  // By this point the call is complete in the output, as HEX_ENCODE(x); the report comes after it
  // and decides only the returned status.
  if (h.case_.has_value()) return report_unsupported(g, "HEX_ENCODE: the letter case argument is not written");
  return gen_ok();
}

GenStatus generate_to_binary(Generator& g, const ast::ToBinary& t) {
  CallWriter call(g, "TO_BINARY");
  VANTREL_TRY(call.arg(t.this_));
  if (t.format.has_value()) call.string_arg(*t.format);
  return call.close();
}

}  // namespace varilex
