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
#include <vector>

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

// The statements of a corpus file: split at a ";" ending a line, blank
// pieces dropped.
inline std::vector<std::string> split_statements(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(";\n", start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string stmt = text.substr(start, end - start);
    start = end;
    if (stmt.find_first_not_of(" \t\r\n;") != std::string::npos) out.push_back(std::move(stmt));
  }
  return out;
}

}  // namespace vantrel_corpus
