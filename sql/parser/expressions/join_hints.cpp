// The T-SQL join hint words (LOOP, HASH, MERGE, REMOTE).
#include "sql/parser/expressions/expr_internal.h"

namespace varilex {

using namespace expr_detail;

std::optional<std::string> parse_join_hint(Parser& p) {
  for (std::string_view hint : {"LOOP", "HASH", "REMOTE"}) {
    if (check_identifier_keyword_at(p, 0, hint)) {
      ++p.cursor;
      return std::string(hint);
    }
  }
  if (p.check(T::Merge) && next_is(p, 1, T::Join)) {
    ++p.cursor;
    return std::string("MERGE");
  }
  return std::nullopt;
}

}  // namespace varilex
