#include "sql/tokens/source_loan.h"

namespace varilex {

namespace {
thread_local const SourceLoan* current_loan = nullptr;
}  // namespace

SourceLoan::SourceLoan(const SharedSource& source) : source_(source), outer_(current_loan) { current_loan = this; }

SourceLoan::~SourceLoan() { current_loan = outer_; }

SharedSource share_or_copy(std::string_view text) {
  if (const SourceLoan* loan = current_loan) {
    // An empty lent text has no bytes to share; its copy costs nothing.
    const std::string_view lent = loan->source_.view();
    if (!lent.empty() && lent.data() == text.data() && lent.size() == text.size()) return loan->source_;
  }
  return SharedSource::copy_of(text);
}

}  // namespace varilex
