// The Word type without its enumerators (those are in sql/tokens/word.h), so
// that a header holding a Word, such as token.h, does not make everything
// recompile when the word list changes. Its zero value is Word::NoWord.
#pragma once

#include <cstdint>

namespace varilex {

enum class Word : std::uint16_t;

}  // namespace varilex
