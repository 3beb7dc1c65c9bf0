// Names of the per-key rules cache entries and of the temporary files they
// are written through, and the one form of a cache file-system error.
#pragma once

#include <filesystem>
#include <string_view>

#include "policy/policy_error.h"
#include "sql/support/result.h"

namespace vantrel::policy {

// `directory`/<SHA-256 of the key's bytes in hex>.json; the key is used as
// given, never normalised.
std::filesystem::path cache_entry_path(const std::filesystem::path& directory, std::string_view key);

// `directory`/{pid}-ThreadId({n})-{nanoseconds since the epoch}.tmp: the
// process, the calling thread and the moment keep concurrent writers apart.
std::filesystem::path cache_temp_path(const std::filesystem::path& directory);

// Cache "{path}: {the operating system's text}".
PolicyError cache_io_error(const std::filesystem::path& path, int err);

// Replaces `path` with `bytes` as one step: the bytes go to a temporary file
// of this write alone (created exclusively beside `path`), which is then
// renamed over it, so readers and concurrent writers never see a mix.
Status<PolicyError> write_cache_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vantrel::policy
