// Where the tests and the benchmarks read the benchmark corpus (TPC-H, TPC-DS
// and ClickBench queries): the environment's VANTREL_CORPUS_DIR when set,
// else the folder the build was configured with (see cmake/Dependencies.cmake:
// ../shared/corpus beside the repository unless VANTREL_CORPUS_DIR names
// another).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vantrel_corpus {

inline std::filesystem::path corpus_dir() {
  if (const char* env = std::getenv("VANTREL_CORPUS_DIR"); env != nullptr && *env != '\0') return env;
  return VANTREL_CORPUS_DIR;
}

// Why the corpus at `dir` cannot be read, or empty when it can. A missing
// corpus is a failure, not a skip: a skipped test would count as passed.
inline std::string corpus_missing(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return {};
  return "no benchmark corpus at \"" + dir.string() +
         "\": place it at ../shared/corpus beside the repository, or set VANTREL_CORPUS_DIR (an environment "
         "variable, or a CMake cache variable when configuring) to its folder";
}

}  // namespace vantrel_corpus
