// On-demand stack growth for deep recursion. Every recursive walk of the
// library calls `with_stack_growth` at its recursion points: when less than
// 1 MiB of the current stack is left, the step runs on a fresh 8 MiB segment.
// Exceptions never cross a segment switch: they are caught on the segment and
// rethrown on the stack that asked for it; an allocation failure comes back
// as StackSegmentOutOfMemory, an internal failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "sql/support/internal_failure.h"

namespace vantrel {

inline constexpr std::size_t kStackRedZone = std::size_t{1} << 20;
inline constexpr std::size_t kStackSegmentSize = std::size_t{8} << 20;

// What an allocation failure on a grown segment becomes on the caller's
// stack: an internal failure, reported by the module boundary like any other.
class StackSegmentOutOfMemory : public InternalFailure {
 public:
  using InternalFailure::InternalFailure;
};

namespace stack_detail {
// Lowest usable address of the stack (or segment) the thread runs on; 0 until
// first looked up. Initial-exec: every recursive step reads it, and in the
// extension module (loaded with dlopen) the default model costs a call to
// __tls_get_addr per read.
extern constinit thread_local std::uintptr_t t_stack_low [[gnu::tls_model("initial-exec")]];
// The lowest frame address from which a step may run where it is: the low
// mark plus the red zone, set with it; the top of the address space until
// the mark is known, so that the first step looks it up.
extern constinit thread_local std::uintptr_t t_stack_floor [[gnu::tls_model("initial-exec")]];
std::uintptr_t init_stack_low();
// stack_runs_low's test below the floor (or before it is known); out of
// line, so that the steps that inline the test keep small frames.
[[gnu::noinline]] bool runs_low_here();
void run_on_fresh_stack(void (*fn)(void*), void* arg);
// Throws a copy of a failure made at start-up: it needs no memory beyond
// the exception object itself.
[[noreturn]] void throw_segment_out_of_memory();

// How a step ended on its segment. Running out of memory is kept as a flag,
// not as an exception_ptr: rethrowing one can itself need memory, and a
// failed rethrow terminates the process.
struct SegmentOutcome {
  std::exception_ptr error;
  bool out_of_memory = false;

  template <class Step>
  void run(Step&& step) noexcept {
    try {
      step();
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    } catch (const StackSegmentOutOfMemory&) {
      out_of_memory = true;
    } catch (...) {
      error = std::current_exception();
    }
  }
  void rethrow_on_caller() {
    if (out_of_memory) throw_segment_out_of_memory();
    if (error) std::rethrow_exception(error);
  }
};
}  // namespace stack_detail

// Bytes of stack left below the caller's frame.
inline std::size_t remaining_stack() {
  std::uintptr_t low = stack_detail::t_stack_low;
  if (low == 0) low = stack_detail::init_stack_low();
  auto sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return sp > low ? sp - low : 0;
}

// Out of line: its context (the result slot and the outcome) would otherwise
// sit in the frame of every caller on the nested path, switch or not.
template <class F>
[[gnu::noinline]] decltype(auto) run_on_new_stack_segment(F& f) {
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    struct Ctx {
      F* f;
      stack_detail::SegmentOutcome outcome;
    } ctx{&f, {}};
    stack_detail::run_on_fresh_stack(
        [](void* p) {
          auto* c = static_cast<Ctx*>(p);
          c->outcome.run([c] { (*c->f)(); });
        },
        &ctx);
    ctx.outcome.rethrow_on_caller();
  } else {
    static_assert(!std::is_reference_v<R>, "stack growth steps return values");
    struct Ctx {
      F* f;
      std::optional<R> r;
      stack_detail::SegmentOutcome outcome;
    } ctx{&f, std::nullopt, {}};
    stack_detail::run_on_fresh_stack(
        [](void* p) {
          auto* c = static_cast<Ctx*>(p);
          c->outcome.run([c] { c->r.emplace((*c->f)()); });
        },
        &ctx);
    ctx.outcome.rethrow_on_caller();
    return R(std::move(*ctx.r));
  }
}

// Runs `f()` here, or on a fresh segment when the stack runs low.
// Whether the frame lies within the red zone of the stack (or segment) it
// runs on: one compare with the floor on the way of every recursive step;
// the low mark is looked up only when the floor is not known yet.
[[gnu::always_inline]] inline bool stack_runs_low() {
  if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) >= stack_detail::t_stack_floor) [[likely]]
    return false;
  return stack_detail::runs_low_here();
}

template <class F>
decltype(auto) with_stack_growth(F&& f) {
  if (!stack_runs_low()) [[likely]]
    return f();
  return run_on_new_stack_segment(f);
}

}  // namespace vantrel
