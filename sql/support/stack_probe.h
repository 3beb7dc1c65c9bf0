// Stack a call uses: the call runs on a new thread whose stack is one large
// lazily mapped region, so no stack segment is ever needed, and the pages it
// touched are counted afterwards. For measurements and for tests that bound
// the stack a deep input needs (Linux).
#pragma once

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel {

// Bytes of a `region_bytes` thread stack that `f()` touched, or nothing when
// the region or the thread could not be had.
template <class F>
std::optional<std::size_t> stack_bytes_touched(F&& f, std::size_t region_bytes = std::size_t{4} << 30) {
  void* region = mmap(nullptr, region_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) return std::nullopt;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, region, region_bytes);
  using Fn = std::decay_t<F>;
  auto run = [](void* arg) -> void* {
    (*static_cast<Fn*>(arg))();
    return nullptr;
  };
  Fn fn(std::forward<F>(f));
  pthread_t thread;
  const bool started = pthread_create(&thread, &attr, run, &fn) == 0;
  pthread_attr_destroy(&attr);
  std::optional<std::size_t> touched;
  if (started) {
    pthread_join(thread, nullptr);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(region_bytes / page);
    if (mincore(region, region_bytes, resident.data()) == 0) {
      std::size_t bytes = 0;
      for (unsigned char r : resident) bytes += (r & 1) ? page : 0;
      touched = bytes;
    }
  }
  munmap(region, region_bytes);
  return touched;
}

}  // namespace vantrel
