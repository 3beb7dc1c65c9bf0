// Many model headers parsed at once on the batch worker pool.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "native/services/headers/header_values.h"
#include "sql/support/result.h"
#include "sql/support/worker_pool.h"

namespace vantrel::headers {

// One result per header, in input order: its entries and spans, or its own
// error (the other headers are parsed all the same). The outer error is kept
// for a batch that cannot run at all.
using HeaderBatchItem = Result<ModelHeader, std::string>;

Result<std::vector<HeaderBatchItem>, std::string> parse_model_headers_impl(
    const std::vector<std::string_view>& headers, unsigned max_threads = kMaxBatchThreads);

}  // namespace vantrel::headers
