// The borrow flag of a class instance whose native state may be read from
// threads without the interpreter lock: any number of shared borrows, or one
// exclusive borrow. A conflicting borrow fails at once with RuntimeError.
#pragma once

#include <atomic>

#include "native/bindings/python.h"

namespace vantrel::py {

class BorrowFlag {
 public:
  // false with RuntimeError "Already mutably borrowed" while an exclusive
  // borrow is held.
  bool take_shared();
  // false with RuntimeError "Already borrowed" while any borrow is held.
  bool take_exclusive();
  void give_back_shared() { count_.fetch_sub(1, std::memory_order_release); }
  void give_back_exclusive() { count_.store(0, std::memory_order_release); }

 private:
  // -1: exclusive; otherwise the number of shared borrows.
  std::atomic<long> count_{0};
};

// A borrow held for a scope, given back on every way out.
class Borrow {
 public:
  enum class Kind { Shared, Exclusive };
  Borrow(BorrowFlag& flag, Kind kind) : flag_(&flag), kind_(kind) {
    held_ = kind == Kind::Shared ? flag.take_shared() : flag.take_exclusive();
  }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;
  ~Borrow() {
    if (!held_) return;
    if (kind_ == Kind::Shared)
      flag_->give_back_shared();
    else
      flag_->give_back_exclusive();
  }
  explicit operator bool() const { return held_; }

 private:
  BorrowFlag* flag_;
  Kind kind_;
  bool held_ = false;
};

}  // namespace vantrel::py
