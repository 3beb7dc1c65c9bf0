// Cache entry names, temporary names, the error form, and writers racing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "policy/cache_entries.h"

namespace vantrel::policy {
namespace {

namespace fs = std::filesystem;

TEST(CacheEntryPath, DigestOfTheKeyUnchanged) {
  struct Case {
    std::string key;
    std::string name;
  };
  // Published SHA-256 test vectors.
  const Case cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.json"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855.json"},
  };
  for (const Case& c : cases) {
    fs::path p = cache_entry_path("/cache/dir", c.key);
    EXPECT_EQ(p, fs::path("/cache/dir") / c.name);
    // A SHA-256 digest is 64 hex digits, and ".json" adds 5, whatever the length of the key.
    EXPECT_EQ(p.filename().string().size(), 69u);
  }
  // No normalisation: letter case and surrounding blanks count.
  std::set<fs::path> names = {cache_entry_path("d", "Key"), cache_entry_path("d", "key"),
                              cache_entry_path("d", " key")};
  // The set drops equal paths, so three entries mean that all three names differ.
  EXPECT_EQ(names.size(), 3u);
}

TEST(CacheTempPath, ProcessThreadAndClockInTheName) {
  const std::regex form(R"((\d+)-ThreadId\((\d+)\)-(\d+)\.tmp)");
  auto parts = [&](const fs::path& p) {
    std::smatch m;
    // The match results keep iterators into this string, so it needs a name and must outlive them.
    std::string name = p.filename().string();
    // An ASSERT macro returns without a value and would not compile in this lambda. After a
    // mismatch the three parts are simply empty.
    EXPECT_TRUE(std::regex_match(name, m, form)) << name;
    return std::vector<std::string>{m[1], m[2], m[3]};
  };
  fs::path here = cache_temp_path("/cache");
  EXPECT_EQ(here.parent_path(), fs::path("/cache"));
  std::vector<std::string> mine = parts(here);
  EXPECT_EQ(mine[0], std::to_string(getpid()));
  EXPECT_EQ(parts(cache_temp_path("/cache"))[1], mine[1]);  // same thread, same number

  fs::path other;
  // Joining before `other` is read makes the thread's write visible here and rules out a race.
  std::thread([&] { other = cache_temp_path("/cache"); }).join();
  EXPECT_NE(parts(other)[1], mine[1]);
}

TEST(CacheIoError, PathThenTheSystemText) {
  // The prefix comes from the Cache alternative of PolicyError; the rest is the path, the system's
  // text for EACCES and its number, 13 on Linux.
  EXPECT_EQ(cache_io_error("/cache/x.json", EACCES).to_string(),
            "cache operation failed: /cache/x.json: Permission denied (os error 13)");
}

class CacheWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place. Each test gets a
    // directory of its own, which lets the tests count its entries.
    char tmpl[] = "/tmp/vantrel-cache-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string read(const fs::path& p) {
    // Binary mode compares the exact bytes. A file that cannot be opened reads as an empty text.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(CacheWriter, ReplacesTheFileAndLeavesNoTemporary) {
  fs::path target = dir_ / "bucket.json";
  ASSERT_TRUE(write_cache_file(target, "first").ok());
  ASSERT_TRUE(write_cache_file(target, "second").ok());
  EXPECT_EQ(read(target), "second");
  // Exactly one entry, the target, so neither write left a temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(CacheWriter, MissingDirectoryIsACacheError) {
  fs::path target = dir_ / "absent" / "x.json";
  auto r = write_cache_file(target, "x");
  ASSERT_FALSE(r.ok());
  std::string text = r.error().to_string();
  // rfind at position 0 tests for a prefix. It stops after the directory, so the message may name
  // any file in it.
  EXPECT_EQ(text.rfind("cache operation failed: " + (dir_ / "absent").string() + "/", 0), 0u) << text;
  EXPECT_NE(text.find(": No such file or directory (os error 2)"), std::string::npos) << text;
}

TEST_F(CacheWriter, EightThreadsLoseNothingAndTearNothing) {
  // Each thread rewrites a file of its own and one file shared by all, with
  // payloads large enough that interleaved writes would show.
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  auto payload = [](int thread, int round) {
    // Thread 2 in round 7 writes 200,000 times 'c' and then "7", so both the writer and the round
    // can be told from the content.
    return std::string(200'000, static_cast<char>('a' + thread)) + std::to_string(round);
  };
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while threads run. Each thread counts
    // in its own element of `failures`, which is never resized, so no lock is needed.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        if (!write_cache_file(dir_ / ("own-" + std::to_string(t) + ".json"), payload(t, round)).ok()) ++failures[t];
        if (!write_cache_file(dir_ / "shared.json", payload(t, round)).ok()) ++failures[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0);
    // Nobody else writes this file, so it must hold the last round, 39.
    EXPECT_EQ(read(dir_ / ("own-" + std::to_string(t) + ".json")), payload(t, kRounds - 1));
  }
  std::string shared = read(dir_ / "shared.json");
  bool whole = false;
  for (int t = 0; t < kThreads && !whole; ++t)
    for (int round = 0; round < kRounds && !whole; ++round) whole = shared == payload(t, round);
  EXPECT_TRUE(whole) << "the shared file is not one writer's whole payload";
  // Eight own files and the shared one make nine; a leftover temporary would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), kThreads + 1);
}

}  // namespace
}  // namespace vantrel::policy
