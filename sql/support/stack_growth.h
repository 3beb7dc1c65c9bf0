// On-demand stack growth for deep recursion. Every recursive walk of the
// library calls `with_stack_growth` at its recursion points: when less than
// 1 MiB of the current stack is left, the step runs on a fresh 8 MiB segment.
// Exceptions never cross a segment switch: they are caught on the segment and
// rethrown on the stack that asked for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace vantrel {

inline constexpr std::size_t kStackRedZone = std::size_t{1} << 20;
inline constexpr std::size_t kStackSegmentSize = std::size_t{8} << 20;

namespace stack_detail {
// Lowest usable address of the stack (or segment) the thread runs on; 0 until
// first looked up.
extern constinit thread_local std::uintptr_t t_stack_low;
std::uintptr_t init_stack_low();
void run_on_fresh_stack(void (*fn)(void*), void* arg);
}  // namespace stack_detail

// Bytes of stack left below the caller's frame.
inline std::size_t remaining_stack() {
  std::uintptr_t low = stack_detail::t_stack_low;
  if (low == 0) low = stack_detail::init_stack_low();
  auto sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return sp > low ? sp - low : 0;
}

template <class F>
decltype(auto) run_on_new_stack_segment(F& f) {
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    struct Ctx {
      F* f;
      std::exception_ptr ex;
    } ctx{&f, nullptr};
    stack_detail::run_on_fresh_stack(
        [](void* p) {
          auto* c = static_cast<Ctx*>(p);
          try {
            (*c->f)();
          } catch (...) {
            c->ex = std::current_exception();
          }
        },
        &ctx);
    if (ctx.ex) std::rethrow_exception(ctx.ex);
  } else {
    static_assert(!std::is_reference_v<R>, "stack growth steps return values");
    struct Ctx {
      F* f;
      std::optional<R> r;
      std::exception_ptr ex;
    } ctx{&f, std::nullopt, nullptr};
    stack_detail::run_on_fresh_stack(
        [](void* p) {
          auto* c = static_cast<Ctx*>(p);
          try {
            c->r.emplace((*c->f)());
          } catch (...) {
            c->ex = std::current_exception();
          }
        },
        &ctx);
    if (ctx.ex) std::rethrow_exception(ctx.ex);
    return R(std::move(*ctx.r));
  }
}

// Runs `f()` here, or on a fresh segment when the stack runs low.
template <class F>
decltype(auto) with_stack_growth(F&& f) {
  if (remaining_stack() >= kStackRedZone) [[likely]]
    return f();
  return run_on_new_stack_segment(f);
}

}  // namespace vantrel
