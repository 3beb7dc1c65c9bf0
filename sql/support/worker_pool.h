// The per-call worker pool of the batch entry points: at most four threads,
// the caller and others with 16 MiB stacks, take items dynamically; results
// come back in input order; the failure of the lowest failing index wins and
// no partial result escapes.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sql/support/interruption.h"
#include "sql/support/result.h"

namespace vantrel {

inline constexpr unsigned kMaxBatchThreads = 4;
inline constexpr std::size_t kBatchThreadStack = std::size_t{16} << 20;

namespace pool_detail {
// Calls task(ctx, i) for i in [0, n), each index once, on up to
// `max_threads` threads, the calling one among them. Once a task returns
// false no further index is handed out. An exception escaping a task is
// rethrown here after all threads stop.
// True when the caller's call was interrupted: indexes may then be left out.
bool run_indexed(std::size_t n, unsigned max_threads, void* ctx, bool (*task)(void*, std::size_t));
}  // namespace pool_detail

// Maps fn over [0, n). fn(i) returns Result<T, E>. An interrupted call ends
// with kInterruptedMessage.
template <class T, class E, class F>
Result<std::vector<T>, E> parallel_map(std::size_t n, F&& fn, unsigned max_threads = kMaxBatchThreads) {
  static_assert(std::is_constructible_v<E, std::string>);
  struct Ctx {
    F* fn;
    std::vector<std::optional<T>> out;
    std::mutex mu;
    std::size_t err_index;
    std::optional<E> err;
  } ctx{&fn, std::vector<std::optional<T>>(n), {}, n, std::nullopt};
  bool interrupted = pool_detail::run_indexed(n, max_threads, &ctx, [](void* p, std::size_t i) -> bool {
    auto* c = static_cast<Ctx*>(p);
    Result<T, E> r = (*c->fn)(i);
    if (r.ok()) {
      c->out[i].emplace(std::move(r).value());
      return true;
    }
    std::lock_guard<std::mutex> lock(c->mu);
    if (i < c->err_index) {
      c->err_index = i;
      c->err.emplace(std::move(r).error());
    }
    return false;
  });
  if (interrupted) return make_err(E(std::string(kInterruptedMessage)));
  if (ctx.err) return make_err(std::move(*ctx.err));
  std::vector<T> out;
  out.reserve(n);
  for (auto& o : ctx.out) out.push_back(std::move(*o));
  return out;
}

}  // namespace vantrel
