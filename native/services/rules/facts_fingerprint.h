// The fingerprints of an evaluation's project facts: the facts of the
// request, and the project's own files for custom rules, so that cached
// results are reused only while what they were computed from is unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/evaluate_request.h"
#include "sql/support/result.h"

namespace vantrel::rules {

// The base of the facts digest when no custom rule runs.
inline constexpr std::string_view kCompilerOwnedFactsBase = "compiler-owned-rules-facts-v1";

// SHA-256 of the base bytes followed by the compact JSON array of the
// request's models, public enums, public constants, SQL tests and SQL
// scenarios, as 64 hexadecimal digits.
std::string facts_fingerprint(std::string_view base, const EvaluateRequest& request);

// One project file: its path relative to the project folder, by component.
struct ProjectFile {
  std::vector<std::string> components;
  std::string path;  // as opened
};

// The files of the project whose digest keys the custom rules' caches: the
// .toml, .yaml, .yml, .sql and .py files (not .py under rules/), outside
// folders named logs, .git or target. Links to folders are followed while
// they stay inside the project, and each folder is walked once (the first
// time in name order it is reached); only regular files count, so a FIFO or
// a device never blocks the walk, and a link out of the project is skipped.
// A failure names the folder it concerns.
Result<std::vector<ProjectFile>, std::string> collect_project_files(const std::string& project_dir);

// The facts fingerprint with the digest of the project files as its base;
// each relative path and each file's bytes enter the digest behind their
// length, so no two project states share a digest. Files are digested in
// chunks, whatever their size.
Result<std::string, std::string> project_facts_fingerprint(const EvaluateRequest& request);

}  // namespace vantrel::rules
