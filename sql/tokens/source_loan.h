// A caller that already holds its SQL text as a SharedSource can lend it to
// the entries that take a plain view of it, so that the guarded tokenizer
// shares those bytes instead of keeping a second copy of the whole text.
#pragma once

#include <string_view>

#include "sql/tokens/shared_source.h"

namespace varilex {

// While a loan lives, share_or_copy on this thread hands out a new reference
// to the lent text for a view of exactly its bytes (same start, same length).
// Loans nest; the innermost is the one looked at.
class SourceLoan {
 public:
  explicit SourceLoan(const SharedSource& source);
  ~SourceLoan();
  SourceLoan(const SourceLoan&) = delete;
  SourceLoan& operator=(const SourceLoan&) = delete;

 private:
  friend SharedSource share_or_copy(std::string_view text);
  const SharedSource& source_;
  const SourceLoan* outer_;
};

// The lent text when `text` is a view of all of it, else a copy of `text`.
// A part of the lent text is copied: a shared text's offsets start at zero.
SharedSource share_or_copy(std::string_view text);

}  // namespace varilex
