// Where a text tokenized a piece at a time is cut (see TokenPieces).
#pragma once

#include <cstddef>

namespace varilex {

struct TokenPieceCuts {
  // Tokens of a piece before its cut is looked for: the first ";" outside
  // parentheses after them.
  std::size_t piece_tokens = 8192;
  // Tokens after the cut that the piece also holds, for readers that look
  // ahead past a statement's end.
  std::size_t margin = 64;
};

}  // namespace varilex
