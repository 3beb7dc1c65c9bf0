// The statements the parser benchmarks run: the public benchmark corpus
// (split into statements, each in the dialect of its file) and helpers to
// keep only what parses, so that the figures cover parsed statements only.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"
#include "tools/dev/corpus_location.h"
#include "tools/dev/dialect_handles.h"

namespace bench_corpus {

using varilex::DialectType;
namespace fs = std::filesystem;

inline const varilex::Dialect& dialect_of(DialectType t) { return vantrel_dev::dialect_handle(t); }

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The .sql files below `root`, sorted.
inline std::vector<fs::path> sql_files(const fs::path& root, bool recursive) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (recursive) {
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->path().extension() == ".sql") out.push_back(it->path());
  } else {
    for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      if (it->path().extension() == ".sql") out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Stmt {
  DialectType dialect;
  std::string text;
};

struct Corpus {
  std::vector<Stmt> stmts;
  std::size_t bytes = 0;
  std::size_t statements = 0;  // parsed statements (a text may hold several)
  std::size_t rejected = 0;
};

// Adds `s` when it parses; the first three rejections are printed.
inline void keep_if_parses(Corpus& c, Stmt s, const std::string& what, const char* tool) {
  auto r = varilex::parse_sql_with_options(dialect_of(s.dialect), s.text, std::nullopt);
  if (!r.ok()) {
    if (++c.rejected <= 3)
      std::fprintf(stderr, "%s: %s rejected (%s): %s\n", tool, what.c_str(),
                   std::string(varilex::dialect_type_name(s.dialect)).c_str(), varilex::to_string(r.error()).c_str());
    return;
  }
  c.statements += r.value().size();
  c.bytes += s.text.size();
  c.stmts.push_back(std::move(s));
}

// ClickBench files are named after their system; the TPC files are Spark SQL.
inline DialectType corpus_dialect(const fs::path& p) {
  if (p.parent_path().filename() == "clickbench") {
    auto r = varilex::parse_dialect_type(p.stem().string());
    if (r.ok()) return r.value();
  }
  return DialectType::Spark;
}

using vantrel_corpus::split_statements;

struct CorpusFile {
  fs::path path;
  std::vector<std::string> statements;
};

// Every .sql file of the corpus, sorted, with its statements; `tool` names
// the benchmark in what it prints when the corpus is missing.
inline std::vector<CorpusFile> corpus_files(const char* tool) {
  const fs::path root = vantrel_corpus::corpus_dir();
  if (const std::string missing = vantrel_corpus::corpus_missing(root); !missing.empty())
    std::fprintf(stderr, "%s: %s\n", tool, missing.c_str());
  std::vector<CorpusFile> out;
  for (auto& p : sql_files(root, true)) {
    std::vector<std::string> statements = split_statements(read_file(p));
    out.push_back(CorpusFile{std::move(p), std::move(statements)});
  }
  return out;
}

// Every statement of every corpus file that parses in the file's dialect.
inline Corpus load_corpus(const char* tool) {
  Corpus c;
  const auto files = corpus_files(tool);
  for (const auto& f : files)
    for (const auto& stmt : f.statements)
      keep_if_parses(c, Stmt{corpus_dialect(f.path), stmt}, f.path.filename().string(), tool);
  std::fprintf(stderr, "%s: corpus files %zu, statements parsed %zu (%.1f KB), rejected %zu\n", tool, files.size(),
               c.statements, static_cast<double>(c.bytes) / 1e3, c.rejected);
  return c;
}

// Parses every kept statement once per iteration: bytes/s and statements/s.
inline void run_parse(benchmark::State& state, const Corpus& c) {
  if (c.stmts.empty()) {
    state.SkipWithError("no statement parses");
    return;
  }
  for (auto _ : state) {
    for (const auto& s : c.stmts) {
      auto r = varilex::parse_sql_with_options(dialect_of(s.dialect), s.text, std::nullopt);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
  state.counters["stmts/s"] =
      benchmark::Counter(static_cast<double>(c.statements), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["statements"] = static_cast<double>(c.statements);
  state.counters["KB"] = static_cast<double>(c.bytes) / 1e3;
  state.counters["rejected"] = static_cast<double>(c.rejected);
}

}  // namespace bench_corpus
