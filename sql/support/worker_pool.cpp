#include "sql/support/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <thread>

#include "sql/support/interruption.h"
#include "sql/support/internal_failure.h"

namespace vantrel::pool_detail {

namespace {

struct Shared {
  std::size_t n;
  void* ctx;
  bool (*task)(void*, std::size_t);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::exception_ptr ex;
  // The caller's interruption, seen by every worker; whether it stopped the
  // work; the workers still running, counted down under `mu`.
  CallInterruption* call = nullptr;
  std::atomic<bool> interrupted{false};
  std::size_t running = 0;
  std::condition_variable finished;
};

void work(Shared& s) {
  InterruptionScope scope(s.call);
  while (!s.stop.load(std::memory_order_acquire)) {
    if (s.call != nullptr && s.call->requested()) {
      s.interrupted.store(true, std::memory_order_release);
      s.stop.store(true, std::memory_order_release);
      return;
    }
    std::size_t i = s.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= s.n) return;
    bool keep_going = false;
    try {
      keep_going = s.task(s.ctx, i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(s.mu);
      if (!s.ex) s.ex = std::current_exception();
    }
    if (!keep_going) s.stop.store(true, std::memory_order_release);
  }
}

void* thread_main(void* p) {
  auto& s = *static_cast<Shared*>(p);
  work(s);
  {
    std::lock_guard<std::mutex> lock(s.mu);
    --s.running;
  }
  s.finished.notify_all();
  return nullptr;
}

}  // namespace

bool run_indexed(std::size_t n, unsigned max_threads, void* ctx, bool (*task)(void*, std::size_t)) {
  if (n == 0) return false;
  Shared s;
  s.n = n;
  s.ctx = ctx;
  s.task = task;
  s.call = current_interruption();
  unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  std::size_t threads = std::min<std::size_t>({n, std::max(1u, max_threads), hw});
  std::vector<pthread_t> started;
  if (threads > 1) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kBatchThreadStack);
    // The caller is one of the threads (below): it needs no scheduling to
    // start, which on a busy machine took the new threads milliseconds.
    for (std::size_t t = 1; t < threads; ++t) {
      pthread_t id;
      std::lock_guard<std::mutex> lock(s.mu);
      if (pthread_create(&id, &attr, &thread_main, &s) == 0) {
        started.push_back(id);
        ++s.running;
      }
    }
    pthread_attr_destroy(&attr);
  }
  // The caller takes items like the threads it started (all of them when
  // none started). Then it waits for the others, and asks on the way whether
  // its call is to stop: only the calling thread can ask the embedding
  // program.
  work(s);
  if (!started.empty() && s.call != nullptr) {
    std::unique_lock<std::mutex> lock(s.mu);
    while (s.running > 0) {
      s.finished.wait_for(lock, CallInterruption::kProbeInterval);
      lock.unlock();
      if (s.call->requested()) {
        s.interrupted.store(true, std::memory_order_release);
        s.stop.store(true, std::memory_order_release);
      }
      lock.lock();
    }
  }
  for (pthread_t id : started) pthread_join(id, nullptr);
  if (s.ex) std::rethrow_exception(s.ex);
  return s.interrupted.load(std::memory_order_acquire);
}

}  // namespace vantrel::pool_detail
