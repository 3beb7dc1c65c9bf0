// Where the items of a SELECT list lie, cut from the tokens: the lint rules
// place their findings on them and the validation service its type
// locations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "native/services/text_scan/token_texts.h"

namespace vantrel::text_scan {

// (start, end) of each projection item after the SELECT token at `select`:
// the items are cut at the commas of its depth and end at the first clause
// keyword or closing parenthesis of that depth; a leading ALL or DISTINCT and
// blanks and comments belong to no item.
std::vector<std::pair<std::uint64_t, std::uint64_t>> projection_item_spans(TokenSpan tokens, std::size_t select);

}  // namespace vantrel::text_scan
