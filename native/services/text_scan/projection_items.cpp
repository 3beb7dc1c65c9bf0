/*
 * Cuts a SELECT list into source spans in one walk over the tokens that follow the SELECT. An item
 * opens at its first code token and its end moves along with each later one, so comments at its
 * edges stay outside. Commas cut and clause keywords stop the walk at depth 0 only; within
 * parentheses they belong to the item.
 */
#include "native/services/text_scan/projection_items.h"

#include <optional>

#include "sql/tokens/token_classes.h"

namespace vantrel::text_scan {

using T = varilex::TokenType;

std::vector<std::pair<std::uint64_t, std::uint64_t>> projection_item_spans(TokenSpan tokens, std::size_t select) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> current;
  std::uint32_t depth = 0;
  bool leading = true;
  for (std::size_t i = select + 1; i < tokens.size(); ++i) {
    const varilex::OwnedToken& t = tokens[i];
    if (varilex::is_non_code_token(t.token_type)) continue;
    if (leading && (t.token_type == T::All || t.token_type == T::Distinct)) continue;
    leading = false;
    if (depth == 0) {
      bool ends = false;
      switch (t.token_type) {
        case T::RParen:
        case T::Except:
        case T::From:
        case T::GroupBy:
        case T::Group:
        case T::Having:
        case T::Intersect:
        case T::Limit:
        case T::OrderBy:
        case T::Order:
        case T::Qualify:
        case T::Union:
        case T::Where:
        case T::Window:
          ends = true;
          break;
        default:
          break;
      }
      // Leaves the token loop; a break inside the switch would leave only the switch.
      if (ends) break;
      if (t.token_type == T::Comma) {
        // Two commas in a row, or a comma before FROM, add no empty item.
        if (current) out.push_back(*current);
        current.reset();
        continue;
      }
    }
    if (t.token_type == T::LParen) ++depth;
    if (t.token_type == T::RParen && depth > 0) --depth;
    if (!current)
      current.emplace(t.span.start(), t.span.end());
    else
      current->second = t.span.end();
  }
  if (current) out.push_back(*current);
  return out;
}

}  // namespace vantrel::text_scan
