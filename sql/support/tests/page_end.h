// A readable page followed by one that may not be read, for tests of code
// that must read nothing past the end of its input: an input placed at the
// end of the first page faults on any byte read beyond it.
#pragma once

#include <cstddef>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace vantrel::testing {

class PageEnd {
 public:
  PageEnd() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* area = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return;
    area_ = static_cast<char*>(area);
    if (mprotect(area_ + page_, page_, PROT_NONE) != 0) {
      munmap(area_, 2 * page_);
      area_ = nullptr;
    }
  }
  ~PageEnd() {
    if (area_ != nullptr) munmap(area_, 2 * page_);
  }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;

  bool ready() const { return area_ != nullptr; }
  // The last `n` readable bytes, each set to `c`.
  char* tail(std::size_t n, char c) {
    char* at = area_ + page_ - n;
    std::string(n, c).copy(at, n);
    return at;
  }

 private:
  std::size_t page_;
  char* area_ = nullptr;
};

}  // namespace vantrel::testing
