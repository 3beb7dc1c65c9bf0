// The hand-written arms around the generated dispatch.
#include "sql/generator/dispatch.h"

#include <string>

namespace varilex {

// Returns the error without touching any output; callers pass the name of the missing piece.
GenStatus pending_writer(std::string_view what) {
  std::string message = "no writer yet for ";
  message += what;
  return vantrel::make_err(SqlError::generate(std::move(message)));
}

GenStatus no_writer_yet(Generator&, ExpressionKind kind) { return pending_writer(kind_name(kind)); }

GenStatus generate_unsupported_expression(Generator& g) {
  return report_unsupported_inline(g, "unsupported expression");
}

// The included list expands X once per entry, each becoming a case that returns true. A kind
// absent from it reaches the default.
bool kind_has_writer(ExpressionKind kind) {
  switch (kind) {
#define X(K)                \
  case ExpressionKind::K: \
    return true;
#include "sql/generator/generated/coverage.inc"
#undef X
    default:
      return false;
  }
}

}  // namespace varilex
