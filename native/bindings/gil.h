// Who holds the interpreter lock. Each module entry counts itself on a
// per-thread counter; Python objects may be touched only while it is above 0.
// References dropped by a thread without the lock wait in a shared pool until
// the next entry or re-acquisition on any thread.
#pragma once

#include "native/bindings/python.h"

namespace vantrel::py {

// Held for the whole of a module entry (or a deallocation slot).
class GilCount {
 public:
  GilCount();
  ~GilCount();
  GilCount(const GilCount&) = delete;
  GilCount& operator=(const GilCount&) = delete;
};

// Releases the interpreter lock for its lifetime (the counter is saved and
// zeroed); the lock is taken back on every way out. Taking it back may not
// return: a daemon thread that finds the interpreter finalizing is ended
// there by pthread_exit, whose unwinding must pass through this destructor
// (a noexcept one would turn it into std::terminate, aborting the exit).
class GilRelease {
 public:
  GilRelease();
  ~GilRelease() noexcept(false);
  GilRelease(const GilRelease&) = delete;
  GilRelease& operator=(const GilRelease&) = delete;

  // A short visit to the interpreter in the middle of the call: the lock is
  // held between the two.
  void reacquire();
  void release_again();

 private:
  PyThreadState* state_;
  long saved_;
};

// Ctrl-C during a call that runs without the lock. On the interpreter's main
// thread (the only one where it runs signal handlers, and one it never ends
// at exit) the call's interruption state asks, now and then, whether a
// signal waits for its handler: the lock is taken for a moment and the
// handlers run. What they raise (KeyboardInterrupt) is kept, the work stops
// at its next check, and the call raises it once the lock is back.
class SignalProbe {
 public:
  explicit SignalProbe(GilRelease& release) : release_(release) {}
  ~SignalProbe();
  SignalProbe(const SignalProbe&) = delete;
  SignalProbe& operator=(const SignalProbe&) = delete;

  // Whether calls on the current thread are probed.
  static bool probes_this_thread();
  // A CallInterruption probe; `self` is a SignalProbe.
  static bool probe(void* self);
  // With the lock held again: makes the kept exception the current one;
  // false when there is none.
  bool restore_kept();

 private:
  GilRelease& release_;
  PyObject* type_ = nullptr;
  PyObject* value_ = nullptr;
  PyObject* traceback_ = nullptr;
};

bool gil_held();
// Drops a reference now when the lock is held, else defers the drop.
void decref(PyObject* obj);
void apply_deferred_releases();

// An owning reference, released through `decref`.
class Ref {
 public:
  Ref() = default;
  explicit Ref(PyObject* o) : o_(o) {}  // steals
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& r) noexcept : o_(r.o_) { r.o_ = nullptr; }
  Ref& operator=(Ref&& r) noexcept {
    if (this != &r) {
      reset();
      o_ = r.o_;
      r.o_ = nullptr;
    }
    return *this;
  }
  ~Ref() { reset(); }
  PyObject* get() const { return o_; }
  PyObject* release() {
    PyObject* o = o_;
    o_ = nullptr;
    return o;
  }
  void reset() {
    if (o_) decref(o_);
    o_ = nullptr;
  }
  explicit operator bool() const { return o_ != nullptr; }

 private:
  PyObject* o_ = nullptr;
};

}  // namespace vantrel::py
