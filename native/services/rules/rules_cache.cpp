#include "native/services/rules/rules_cache.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "native/services/rules/rule_codes.h"
#include "policy/cache_entries.h"
#include "sql/support/files.h"
#include "sql/support/input_limits.h"
#include "sql/support/json/record.h"
#include "sql/support/os_error.h"

namespace vantrel::rules {

#include "native/services/rules/generated/rules_cache_json.inc"

// Buckets and their entries read past keys they do not know.
Status<std::string> require_project_dir(std::string_view project_dir, std::string_view what) {
  if (!project_dir.empty()) return ok_unit();
  return make_err("invalid rules request: project_dir is missing or empty; " + std::string(what) +
                  " the project folder");
}

Result<std::string, std::string> rules_cache_root(std::string_view project_dir) {
  VANTREL_TRY(require_project_dir(project_dir, "the rules cache needs"));
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root = fs::canonical(fs::path(project_dir), ec);
  if (ec) return make_err("could not use the rules cache: " + std::string(project_dir) + ": " + os_error_text(ec.value()));
  fs::path at(project_dir);
  for (const char* part : {"target", "rules-cache", "bulk"}) {
    at /= part;
    fs::file_status st = fs::symlink_status(at, ec);
    if (ec || !fs::exists(st)) break;  // created inside the project when needed
    fs::path resolved = fs::canonical(at, ec);
    auto r = root.begin(), i = resolved.begin();
    bool inside = !ec;
    for (; inside && r != root.end(); ++r, ++i) inside = i != resolved.end() && *r == *i;
    if (!inside)
      return make_err("could not use the rules cache: " + at.string() +
                      " is a link leading outside the project directory");
  }
  return std::string(project_dir) + "/target/rules-cache";
}

Result<RuleCacheBucket, std::string> read_rule_cache_bucket(const std::string& path,
                                                            std::string_view expected_fingerprint) {
  RuleCacheBucket empty;
  empty.fingerprint = std::string(expected_fingerprint);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::string_view confine = folder;
  FileReadOptions options;
  options.max_bytes = kMaxInputBytes;
  options.confine_to = &confine;
  auto text = read_regular_file(path, options);
  if (!text.ok()) {
    FileFault fault = text.error().fault;
    // A bucket too large to read, or a link out of its folder, is replaced by
    // the next write (a rename over it, never a write through it).
    if ((fault == FileFault::System && text.error().os_error == ENOENT) || fault == FileFault::TooLarge ||
        fault == FileFault::LinkOutside)
      return empty;
    return make_err("could not read bulk rules cache: " + file_error_text(text.error()));
  }
  // A damaged file, or one written for other rules, is simply rewritten.
  auto bucket = json::read_record<RuleCacheBucket>(*text);
  if (!bucket.ok() || bucket->fingerprint != expected_fingerprint) return empty;
  return std::move(*bucket);
}

Result<Unit, std::string> write_rule_cache_bucket(const std::string& path, std::string_view fingerprint,
                                                  const RuleCacheEntries& entries) {
  // The system would cut the path at a NUL and write somewhere else.
  if (path.find('\0') != std::string::npos)
    return make_err("could not write bulk rules cache: " + std::string(kEmbeddedNullByte));
  std::string text;
  text.reserve(128);
  json::Writer w(text);
  w.begin_object().key("fingerprint").string(fingerprint).key("entries");
  json::write_into(w, entries);
  w.end_object();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) return make_err("could not create bulk rules cache: " + os_error_text(ec.value()));
  // Each write has a temporary file of its own (created exclusively), renamed
  // over the bucket: writers side by side never share one.
  auto written = policy::write_cache_file(path, text);
  if (written.ok()) return Unit{};
  // The failure names the bucket itself only when the rename failed.
  std::string message = written.error().to_string();
  const auto* cache = written.error().get_if<policy::policy_errors::Cache>();
  bool published = cache != nullptr && cache->message.starts_with(path + ": ");
  return make_err((published ? "could not publish bulk rules cache: " : "could not write bulk rules cache: ") +
                  (cache != nullptr ? cache->message : message));
}

std::string native_rule_cache_bucket_path(std::string_view cache_dir) {
  return std::string(cache_dir) + "/bulk/native.json";
}

Result<std::string, std::string> custom_rule_cache_bucket_path(std::string_view cache_dir, std::string_view code) {
  // The code names a file: anything but a rule code ("../x", "a/b") could
  // lead out of the cache folder.
  if (!parse_rule_code(code)) return make_err("invalid custom rule code for the rules cache: " + std::string(code));
  return std::string(cache_dir) + "/bulk/custom-" + std::string(code) + ".json";
}

Result<RuleCacheBucket, std::string> read_custom_rule_cache_bucket(std::string_view cache_dir, std::string_view code,
                                                                   std::string_view expected_fingerprint) {
  auto path = custom_rule_cache_bucket_path(cache_dir, code);
  if (!path.ok()) return make_err("could not read bulk rules cache: " + path.error());
  return read_rule_cache_bucket(*path, expected_fingerprint);
}

Result<Unit, std::string> write_custom_rule_cache_bucket(std::string_view cache_dir, std::string_view code,
                                                         std::string_view fingerprint,
                                                         const RuleCacheEntries& entries) {
  auto path = custom_rule_cache_bucket_path(cache_dir, code);
  if (!path.ok()) return make_err("could not write bulk rules cache: " + path.error());
  return write_rule_cache_bucket(*path, fingerprint, entries);
}

json::Value serialize_cache_envelope(const CacheEnvelope& envelope) { return json::to_value(envelope); }

std::optional<std::vector<Fault>> cached_findings_from_text(std::string_view text,
                                                            std::string_view expected_identity) {
  auto envelope = json::read_record<CacheEnvelope>(text);
  if (!envelope.ok() || envelope->schema != kCacheEnvelopeSchema || envelope->identity != expected_identity)
    return std::nullopt;
  return std::move(envelope->value);
}

}  // namespace vantrel::rules
