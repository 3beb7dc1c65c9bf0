/*
 * Reads a piece of SQL text with the dialect's own tokenizer settings and collects the comments
 * attached to its tokens.
 */
#include "sql/generator/ddl/text_comments.h"

#include "sql/tokens/token.h"
#include "sql/tokens/tokenizer.h"
#include "sql/tokens/tokenizer_settings.h"

namespace varilex {

std::vector<std::string> comments_in_text(std::string_view text, DialectType dialect) {
  std::vector<std::string> out;
  auto tokens = tokenize_owned(*dialect_settings(dialect).tokenizer_settings, text);
  if (!tokens.ok()) return out;
  for (const OwnedToken& t : tokens.value()) {
    // Leading comments go before trailing ones, token by token, which keeps the source order.
    out.insert(out.end(), t.comments.begin(), t.comments.end());
    out.insert(out.end(), t.trailing_comments.begin(), t.trailing_comments.end());
  }
  return out;
}

}  // namespace varilex
