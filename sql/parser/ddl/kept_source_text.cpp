// Statement parts kept as text: the source between the first token's start
// and the last token's end, so that quotes and gaps stay as written.
#include "sql/parser/ddl/ddl.h"

namespace varilex {

std::string kept_source_text(const Parser& p, std::size_t first, std::size_t end) {
  if (end > p.tokens.size()) end = p.tokens.size();
  if (first >= end) return {};
  if (p.source) {
    const Span& a = p.tokens[first].span;
    std::string text = source_text_slice(p.source, a.start, p.tokens[end - 1].span.end, a.unit);
    if (!text.empty()) return text;
  }
  return format_token_context(p.tokens, first, end);
}

}  // namespace varilex
