/*
 * Reports an offset too large for a span's 32-bit fields as an internal failure, naming offset and
 * limit.
 */
#include "sql/core/span.h"

#include <string>

#include "sql/support/internal_failure.h"

namespace varilex::span_detail {

void offset_out_of_range(std::uint64_t offset) {
  vantrel::internal_failure("span offset " + std::to_string(offset) + " is past the largest SQL text (" +
                            std::to_string(kMaxSqlTextBytes) + " bytes)");
}

}  // namespace varilex::span_detail
