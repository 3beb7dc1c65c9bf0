// Stopping a call early at its caller's request. The embedding program gives
// the thread that makes a call a probe that says whether the caller wants it
// to stop (the Python binding: a signal such as Ctrl-C waits for its
// handler). Long work asks `interruption_requested()` between its steps and,
// when it answers yes, ends with an error; the embedding program then
// reports the interruption instead of that error.
//
// The probe runs on the calling thread only, and at most once per probe
// interval: the answer is cheap to ask for. Threads that work for the call
// (a pool's workers, a helper thread) install the call's state with an
// InterruptionScope of their own and see the caller's answer.
#pragma once

#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>

namespace vantrel {

// The error text of work that stopped because its call was interrupted.
inline constexpr std::string_view kInterruptedMessage = "the call was interrupted";

class CallInterruption {
 public:
  // Answers true when the caller wants the call to stop; runs on the thread
  // that created this object.
  using Probe = bool (*)(void* context);
  static constexpr std::chrono::milliseconds kProbeInterval{20};

  CallInterruption(Probe probe, void* context);
  CallInterruption(const CallInterruption&) = delete;
  CallInterruption& operator=(const CallInterruption&) = delete;

  // Whether the call should stop. On the calling thread this may run the
  // probe; on any other thread it reports what the probe said last.
  bool requested();
  // Asks the call to stop, from any thread.
  void request() { requested_.store(true, std::memory_order_release); }

 private:
  Probe probe_;
  void* context_;
  std::thread::id caller_;
  std::chrono::steady_clock::time_point next_probe_;
  std::atomic<bool> requested_{false};
};

// Makes `call` the interruption state of the current thread while it lives
// (null: none); the previous state comes back at the end.
class InterruptionScope {
 public:
  explicit InterruptionScope(CallInterruption* call);
  ~InterruptionScope();
  InterruptionScope(const InterruptionScope&) = delete;
  InterruptionScope& operator=(const InterruptionScope&) = delete;

 private:
  CallInterruption* previous_;
};

// The interruption state of the current thread's call, or null.
CallInterruption* current_interruption();

// Whether the current thread's call should stop; false outside a call that
// can be interrupted.
bool interruption_requested();

}  // namespace vantrel
