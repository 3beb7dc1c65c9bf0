// The T-SQL join hint words (LOOP, HASH, MERGE, REMOTE).
#include "sql/parser/expressions/expr_internal.h"

namespace varilex {

using namespace expr_detail;

std::optional<std::string> parse_join_hint(Parser& p) {
  for (Word hint : {Word::Loop, Word::Hash, Word::Remote}) {
    if (check_plain_word_at(p, 0, hint)) {
      ++p.cursor;
      return std::string(word_spelling(hint));
    }
  }
  if (p.check(T::Merge) && next_is(p, 1, T::Join)) {
    ++p.cursor;
    return std::string("MERGE");
  }
  return std::nullopt;
}

}  // namespace varilex
