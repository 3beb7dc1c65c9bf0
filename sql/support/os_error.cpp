#include "sql/support/os_error.h"

#include <string.h>

namespace vantrel {

std::string os_error_text(int err) {
  char buf[256];
  // The GNU strerror_r returns its text, which may or may not be `buf`.
  const char* text = strerror_r(err, buf, sizeof buf);
  std::string out(text);
  out += " (os error ";
  out += std::to_string(err);
  out += ')';
  return out;
}

}  // namespace vantrel
