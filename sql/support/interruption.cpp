/*
 * Keeps a per-thread pointer to the current call's interruption state, swapped by scopes, and
 * answers whether that call should stop: the thread that built the state may run the probe, while
 * others just read the flag.
 */
#include "sql/support/interruption.h"

namespace vantrel {

namespace {
thread_local CallInterruption* t_current = nullptr;
}  // namespace

CallInterruption::CallInterruption(Probe probe, void* context)
    : probe_(probe), context_(context), caller_(std::this_thread::get_id()), next_probe_(std::chrono::steady_clock::now()) {}

bool CallInterruption::requested() {
  if (requested_.load(std::memory_order_acquire)) return true;
  if (probe_ == nullptr || std::this_thread::get_id() != caller_) return false;
  auto now = std::chrono::steady_clock::now();
  if (now < next_probe_) return false;
  // Moved on before the probe runs, so a "no" also holds off the next run.
  next_probe_ = now + kProbeInterval;
  if (!probe_(context_)) return false;
  request();
  return true;
}

InterruptionScope::InterruptionScope(CallInterruption* call) : previous_(t_current) { t_current = call; }

InterruptionScope::~InterruptionScope() { t_current = previous_; }

CallInterruption* current_interruption() { return t_current; }

bool interruption_requested() { return t_current != nullptr && t_current->requested(); }

}  // namespace vantrel
