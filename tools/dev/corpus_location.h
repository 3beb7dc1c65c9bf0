// Where the tests and the benchmarks read the benchmark corpus (TPC-H, TPC-DS
// and ClickBench queries): tests/corpus in the repository.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vantrel_corpus {

// The corpus folder of the checkout the build was configured from. Compiled
// in one object of its own (corpus_location.cpp), so that the checkout's path
// reaches no other compile line and clones share their compiler cache.
std::filesystem::path corpus_dir();

// Why the corpus at `dir` cannot be read, or empty when it can. A missing
// corpus is a failure, not a skip: a skipped test would count as passed.
inline std::string corpus_missing(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return {};
  return "no benchmark corpus at \"" + dir.string() + "\": it is part of the repository (tests/corpus)";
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
