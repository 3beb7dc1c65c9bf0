#include "native/services/headers/header_batch.h"

#include "native/services/headers/header_parser.h"

namespace vantrel::headers {

Result<std::vector<HeaderBatchItem>, std::string> parse_model_headers_impl(const std::vector<std::string_view>& headers,
                                                                           unsigned max_threads) {
  // A header that fails is a value of the batch, never the batch's failure.
  return parallel_map<HeaderBatchItem, std::string>(
      headers.size(),
      [&](std::size_t i) -> Result<HeaderBatchItem, std::string> { return HeaderBatchItem(parse_model_header(headers[i])); },
      max_threads);
}

}  // namespace vantrel::headers
