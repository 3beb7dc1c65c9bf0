// Hashes, digests, fingerprints and UUIDs per target.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

using D = DialectType;
using expr_detail::generate_call;
using expr_detail::generate_call_with_list;
using expr_detail::opt;

// Shared by SHA2 and SHA2_DIGEST. The length is a plain integer in the tree, not an expression, so
// it is turned into decimal text and passed raw: a stored 256 gives SHA2(x, 256), and no stored
// length gives SHA2(x).
GenStatus write_two_with_optional_length(Generator& g, std::string_view name, const Expression& e,
                                         const std::optional<std::int64_t>& length) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(e));
  if (length.has_value()) call.raw_arg(std::to_string(*length));
  return call.close();
}

}  // namespace

GenStatus generate_farm_fingerprint(Generator& g, const ast::FarmFingerprint& f) {
  // The braces for fixed leading arguments are empty, so the list supplies the whole argument
  // list, in its stored order.
  return generate_call_with_list(g, "FARM_FINGERPRINT", {}, f.expressions);
}

GenStatus generate_sha2_digest(Generator& g, const ast::SHA2Digest& s) {
  return write_two_with_optional_length(g, "SHA2_DIGEST", s.this_, s.length);
}

GenStatus generate_md5_digest(Generator& g, const ast::MD5Digest& m) {
  // The digest node is written under the plain name MD5; further expressions follow the operand as
  // arguments of the same call.
  CallWriter call(g, "MD5");
  VANTREL_TRY(call.arg(m.this_));
  VANTREL_TRY(call.args(m.expressions));
  return call.close();
}

GenStatus generate_uuid(Generator& g, const ast::Uuid& u) {
  // This default can be replaced by a stored name only in the last branch below. The dialects with
  // a case of their own ignore the stored name, so a UUID() read elsewhere becomes GEN_RANDOM_UUID
  // for PostgreSQL.
  std::string_view name = "UUID";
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

GenStatus generate_standard_hash(Generator& g, const ast::StandardHash& f) {
  // The second argument may be absent, so it goes through opt to stand beside the first in a list
  // of pointers.
  return generate_call(g, "STANDARD_HASH", {&f.this_, opt(f.expression)});
}

GenStatus generate_sha2(Generator& g, const ast::SHA2& s) { return write_two_with_optional_length(g, "SHA2", s.this_, s.length); }

}  // namespace varilex
