// The records of the rules cache on disk and its bucket files.
//
// A bucket file (`bulk/native.json`, `bulk/custom-{code}.json`) holds a
// `RuleCacheBucket`: a fingerprint for the whole file and, per model path, the
// model's identity and findings. An entry file holds one `CacheEnvelope`.
// Files are never written in place: each write goes to a temporary file of
// its own in the same folder (created exclusively), which is then renamed
// over the target, so concurrent writers never share a file and a reader
// sees either the old or the new text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/generated/rules_cache.h"
#include "native/services/rules/fault.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/value.h"
#include "sql/support/result.h"

namespace vantrel::rules {

using RuleCacheEntries = std::map<std::string, RuleCacheEntry, std::less<>>;

// The bucket at `path`: an empty bucket with the expected fingerprint when
// the file is missing, does not read as a bucket, was written for another
// fingerprint, is larger than the input limit or is a link out of its folder
// (all replaced by the next write); "could not read bulk rules cache: {}"
// when it cannot be read.
Result<RuleCacheBucket, std::string> read_rule_cache_bucket(const std::string& path,
                                                            std::string_view expected_fingerprint);

// Writes the bucket (compact, `fingerprint` then `entries`) through a
// temporary file of its own, creating the folder when needed.
Result<Unit, std::string> write_rule_cache_bucket(const std::string& path, std::string_view fingerprint,
                                                  const RuleCacheEntries& entries);

// "invalid rules request: project_dir is missing or empty; {what} the
// project folder": a request that names no project folder is never taken to
// mean the current one.
Status<std::string> require_project_dir(std::string_view project_dir, std::string_view what);

// `{project_dir}/target/rules-cache`, once no folder on that road (nor the
// `bulk` folder in it) is a link that leads out of the project: the cache is
// read and written inside the project only.
Result<std::string, std::string> rules_cache_root(std::string_view project_dir);

// `{cache_dir}/bulk/native.json`.
std::string native_rule_cache_bucket_path(std::string_view cache_dir);
// `{cache_dir}/bulk/custom-{code}.json`; only a rule code may name the file,
// so that no code can reach outside the cache folder.
Result<std::string, std::string> custom_rule_cache_bucket_path(std::string_view cache_dir, std::string_view code);

Result<RuleCacheBucket, std::string> read_custom_rule_cache_bucket(std::string_view cache_dir, std::string_view code,
                                                                   std::string_view expected_fingerprint);
Result<Unit, std::string> write_custom_rule_cache_bucket(std::string_view cache_dir, std::string_view code,
                                                         std::string_view fingerprint,
                                                         const RuleCacheEntries& entries);

// The envelope as a value tree (keys `schema`, `identity`, `value`).
json::Value serialize_cache_envelope(const CacheEnvelope& envelope);
// The findings of an entry file's text when it holds a current envelope for
// `expected_identity`; none (a miss) for anything else.
std::optional<std::vector<Fault>> cached_findings_from_text(std::string_view text,
                                                            std::string_view expected_identity);

}  // namespace vantrel::rules
