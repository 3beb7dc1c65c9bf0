// The rules cache records and bucket files: what reads as a bucket or a hit,
// the written bytes, the file names, and writers that run side by side.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "native/services/rules/rules_cache.h"
#include "native/services/rules/tests/read_cases.h"
#include "sql/support/json/record.h"
#include "sql/support/json/writer.h"

namespace vantrel::rules {
namespace {

namespace fs = std::filesystem;

// Runs the bucket functions against real files in a folder of its own for each fixture test, and
// the envelope and record readers on text alone. Tests plant a bucket with put or through the
// write functions, then compare what comes back with the entries, the raw bytes or the list of
// file names. SetUp chooses the folder's path and clears it but does not create it, so a test
// starts with nothing on disk. The threaded test gathers its outcome in atomics and checks it
// after the joins.
class CacheFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test programs that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("rules-cache-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing a path that does not exist is no error, so this also works on a first run. It
    // clears what an earlier process with the same id may have left.
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Parent folders come first because a file stream does not create them. The stream is a
  // temporary that closes at the end of its statement, so the text is on disk when put returns.
  void put(const std::string& name, std::string_view text) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // The stream iterators copy raw bytes, white space included, which the byte comparisons need. A
  // missing file gives an empty string rather than a failure.
  std::string get(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Directory iteration has no fixed order, so the names are sorted before a test compares them.
  // Folders count as names too, but their contents are not visited.
  std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// The leading false is the unevaluated flag. The writer leaves that key out when it is false, so
// expected texts for this finding begin with its code.
const Fault kFinding{false, "VNTRSQL003", "a.sql", 1, 2, "m", "r"};

TEST_F(CacheFolder, BucketsThatReadAsEmpty) {
  struct Case {
    const char* name;
    const char* text;  // null: no file
  };
  // Content that cannot be used is a cache miss, not an error: the reader succeeds with no
  // entries. The cases cover text that does not parse, a stale fingerprint, an entry lacking a
  // field, a line of -1 where the record holds an unsigned number, and text after the closing
  // brace.
  const Case cases[] = {
      {"missing", nullptr},
      {"empty array", "[]"},
      {"not json", "{\"fingerprint\":"},
      {"other fingerprint", R"({"fingerprint":"old","entries":{}})"},
      {"entry without faults", R"({"fingerprint":"fp","entries":{"a.sql":{"identity":"i"}}})"},
      {"finding with a bad line", R"({"fingerprint":"fp","entries":{"a.sql":{"identity":"i","faults":[)"
                                  R"({"code":"c","path":"p","line":-1,"column":1,"message":"m","remediation":"r"}]}}})"},
      {"trailing text", R"({"fingerprint":"fp","entries":{}} x)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing between cases keeps one case's file from being read by the next, which matters for
    // a case that writes none.
    fs::remove_all(dir_);
    if (c.text != nullptr) put("bulk/native.json", c.text);
    auto b = read_rule_cache_bucket(path("bulk/native.json"), "fp");
    ASSERT_TRUE(b.ok()) << b.error();
    // The bucket carries the fingerprint asked for, even where the file held "old" or did not
    // exist, so a caller can fill it and write it back.
    EXPECT_EQ(b->fingerprint, "fp");
    EXPECT_TRUE(b->entries.empty());
  }
  fs::remove_all(dir_);
  // A folder in the file's place is a real read failure and must surface, unlike a missing file.
  // The expected text includes the Linux error number.
  fs::create_directories(dir_ / "bulk/native.json");
  auto folder = read_rule_cache_bucket(path("bulk/native.json"), "fp");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "could not read bulk rules cache: Is a directory (os error 21)");
}

TEST_F(CacheFolder, BucketReadingKeepsTheLastEntryAndSkipsUnknownKeys) {
  // The keys version and note are unknown and get skipped. The name b.sql comes twice and the
  // later identity "3" replaces "1", so three written entries become two. The finding of a.sql is
  // in array form, where the first element is the unevaluated flag.
  put("bulk/native.json",
      R"({"version":2,"fingerprint":"fp","entries":{"b.sql":{"identity":"1","faults":[],"note":{}},)"
      R"("a.sql":{"identity":"2","faults":[[true,"c","p",1,2,"m","r"]]},"b.sql":{"identity":"3","faults":[]}}})");
  auto b = read_rule_cache_bucket(path("bulk/native.json"), "fp");
  ASSERT_TRUE(b.ok()) << b.error();
  ASSERT_EQ(b->entries.size(), 2u);
  // Entries are ordered by name, not by their place in the file, where b.sql comes first.
  EXPECT_EQ(b->entries.begin()->first, "a.sql");
  EXPECT_TRUE(b->entries.at("a.sql").faults.at(0).unevaluated);
  EXPECT_EQ(b->entries.at("b.sql").identity, "3");
}

TEST_F(CacheFolder, BucketWrittenCompactlyAndReadBack) {
  RuleCacheEntries entries;
  // Inserted ahead of a.sql on purpose: the expected bytes below list a.sql first.
  entries["z.sql"] = {"id-z", {}};
  entries["a.sql"] = {"id-a", {kFinding, Fault{true, "VNTRSQL004", "a.sql", 1, 1, "u", "v"}}};
  auto w = write_rule_cache_bucket(path("nested/bulk/native.json"), "fp", entries);
  ASSERT_TRUE(w.ok()) << w.error();
  EXPECT_EQ(get("nested/bulk/native.json"),
            R"({"fingerprint":"fp","entries":{"a.sql":{"identity":"id-a","faults":[{"code":"VNTRSQL003",)"
            R"("path":"a.sql","line":1,"column":2,"message":"m","remediation":"r"},{"unevaluated":true,)"
            R"("code":"VNTRSQL004","path":"a.sql","line":1,"column":1,"message":"u","remediation":"v"}]},)"
            R"("z.sql":{"identity":"id-z","faults":[]}}})");
  auto back = read_rule_cache_bucket(path("nested/bulk/native.json"), "fp");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->entries, entries);
  // Nothing but the bucket is left in its folder.
  EXPECT_EQ(files_in("nested/bulk"), std::vector<std::string>{"native.json"});
  // The folder of a bucket cannot be made where a file stands.
  put("blocked", "x");
  auto blocked = write_rule_cache_bucket(path("blocked/bulk/native.json"), "fp", entries);
  ASSERT_FALSE(blocked.ok());
  // Only the beginning is compared, since the rest depends on the system's own error text.
  EXPECT_TRUE(blocked.error().starts_with("could not create bulk rules cache: ")) << blocked.error();
  // A folder standing where the bucket goes cannot be replaced.
  fs::create_directories(dir_ / "taken/native.json/x");
  auto taken = write_rule_cache_bucket(path("taken/native.json"), "fp", entries);
  ASSERT_FALSE(taken.ok());
  EXPECT_TRUE(taken.error().starts_with("could not publish bulk rules cache: ")) << taken.error();
  // A failed publish must also clean up after itself: the folder holds the planted native.json and
  // no temporary file.
  EXPECT_EQ(files_in("taken"), std::vector<std::string>{"native.json"});
}

TEST_F(CacheFolder, CustomBucketsAreNamedOnlyByRuleCodes) {
  const std::string root = dir_.string();
  EXPECT_EQ(native_rule_cache_bucket_path(root), root + "/bulk/native.json");
  auto ok = custom_rule_cache_bucket_path(root, "XVNTRMODEL001");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, root + "/bulk/custom-XVNTRMODEL001.json");
  // The code becomes part of a file name, so the whole of it has to match. Two of these begin with
  // a valid code and go wrong afterwards, one through a path and one through a final newline.
  for (const char* code : {"../../x", "XVNTR001/../../y", "", "x", "XVNTR001\n"}) {
    SCOPED_TRACE(code);
    auto p = custom_rule_cache_bucket_path(root, code);
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.error(), "invalid custom rule code for the rules cache: " + std::string(code));
    // The write and read functions put their own prefix before the path error instead of replacing
    // it, so the caller sees both the operation and the cause.
    auto w = write_custom_rule_cache_bucket(root, code, "fp", {});
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error(), "could not write bulk rules cache: invalid custom rule code for the rules cache: " +
                             std::string(code));
    auto r = read_custom_rule_cache_bucket(root, code, "fp");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "could not read bulk rules cache: invalid custom rule code for the rules cache: " +
                             std::string(code));
  }
  // This has to stay ahead of the valid write below, which creates the folder.
  EXPECT_FALSE(fs::exists(dir_));  // nothing was written anywhere
  RuleCacheEntries entries{{"m.sql", {"i", {kFinding}}}};
  ASSERT_TRUE(write_custom_rule_cache_bucket(root, "XVNTRMODEL001", "rule-id", entries).ok());
  auto back = read_custom_rule_cache_bucket(root, "XVNTRMODEL001", "rule-id");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->entries, entries);
}

// Built-in and custom rules write their buckets side by side; each write has
// a temporary file of its own, so no bucket ends up with another's content
// and no reader ever sees a partly written file.
TEST_F(CacheFolder, ConcurrentBucketWritesLoseNothing) {
  const std::string root = dir_.string();
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  // Gives each thread a valid rule code of its own: t = 1 becomes XVNTRTB001.
  auto code_of = [](int t) { return "XVNTRT" + std::string(1, static_cast<char>('A' + t)) + "001"; };
  // Builds the same entries whenever it gets the same thread and round, so the checks after the
  // joins can rebuild what a writer stored. Thread 0 writes 1 entry with a message of 100
  // characters, thread 7 writes 22 entries with 800 each.
  auto entries_of = [](int t, int round) {
    RuleCacheEntries e;
    // Buckets of different sizes make torn or mixed files show.
    for (int i = 0; i <= t * 3; ++i) {
      Fault f = kFinding;
      f.line = static_cast<std::uint64_t>(round);
      f.message = std::string(static_cast<std::size_t>(100 * (t + 1)), static_cast<char>('a' + t));
      e["m" + std::to_string(i) + ".sql"] = {"id-" + std::to_string(t) + "-" + std::to_string(round), {f}};
    }
    return e;
  };
  std::atomic<bool> torn{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Half the threads share one bucket, the others have their own.
        auto w = t % 2 == 0 ? write_rule_cache_bucket(native_rule_cache_bucket_path(root), "shared",
                                                      entries_of(t, round))
                            : write_custom_rule_cache_bucket(root, code_of(t), code_of(t), entries_of(t, round));
        if (!w.ok()) failures.fetch_add(1);
        std::ifstream in(native_rule_cache_bucket_path(root), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // Empty text is passed over because the shared bucket may not exist yet when a thread
        // first looks. Anything else must parse as a whole bucket.
        if (!text.empty() && !json::read_record<RuleCacheBucket>(text).ok()) torn = true;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(torn.load());
  for (int t = 1; t < kThreads; t += 2) {
    SCOPED_TRACE(t);
    auto b = read_custom_rule_cache_bucket(root, code_of(t), code_of(t));
    ASSERT_TRUE(b.ok()) << b.error();
    // One thread alone writes this bucket, so its last round, 39, must be what remains.
    EXPECT_EQ(b->entries, entries_of(t, kRounds - 1));
  }
  auto shared = read_rule_cache_bucket(native_rule_cache_bucket_path(root), "shared");
  ASSERT_TRUE(shared.ok());
  bool whole = false;
  // Which even thread finishes last is open. Each writes its rounds in order, though, so the final
  // write to the shared file is some thread's last round.
  for (int t = 0; t < kThreads; t += 2) whole = whole || shared->entries == entries_of(t, kRounds - 1);
  EXPECT_TRUE(whole) << "the shared bucket holds one writer's last bucket";
  std::vector<std::string> expected{"native.json"};
  for (int t = 1; t < kThreads; t += 2) expected.push_back("custom-" + code_of(t) + ".json");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files_in("bulk"), expected);  // no temporary file left behind
}

TEST(CacheEnvelope, HitsAndMisses) {
  struct Case {
    const char* text;
    const char* expected_identity;
    bool hit;
  };
  // A hit needs schema 1, the expected identity and exactly the known fields. Key order does not
  // matter and the array form counts. An extra key is a miss here, while a bucket skips unknown
  // keys.
  const Case cases[] = {
      {R"({"schema":1,"identity":"x","value":[]})", "x", true},
      {R"({"value":[],"identity":"x","schema":1})", "x", true},
      {R"({"schema":1,"identity":"x","value":[]})", "y", false},
      {R"({"schema":2,"identity":"x","value":[]})", "x", false},
      {R"({"schema":1,"identity":"x","value":[],"note":1})", "x", false},
      {R"({"schema":1,"identity":"x"})", "x", false},
      {R"([1,"x",[]])", "x", true},
      {"not json", "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = cached_findings_from_text(c.text, c.expected_identity);
    EXPECT_EQ(r.has_value(), c.hit);
  }
  testing::check_read_cases(
      {{R"({"schema":1,"identity":"x","value":[],"note"‸:1})",
        "unknown field `note`, expected one of `schema`, `identity`, `value`"},
       {R"({"schema":-1‸})", "invalid value: integer `-1`, expected u32"},
       {R"([1,"x"]‸)", "invalid length 2, expected struct CacheEnvelope with 3 elements"}},
      testing::reader<CacheEnvelope>());
  testing::check_read_cases({{R"(["i"]‸)", "invalid length 1, expected struct RuleCacheEntry with 2 elements"},
                             {R"({"identity":"i"}‸)", "missing field `faults`"}},
                            testing::reader<RuleCacheEntry>());
  // A list where a map is due is refused before its bracket is consumed, so the mark stands in
  // front of it.
  testing::check_read_cases({{R"([]‸)", "invalid length 0, expected struct RuleCacheBucket with 2 elements"},
                             {R"({"fingerprint":"f","entries":‸[]})", "invalid type: sequence, expected a map"}},
                            testing::reader<RuleCacheBucket>());

  CacheEnvelope e{1, "x", {kFinding}};
  EXPECT_EQ(json::write(serialize_cache_envelope(e)),
            R"({"schema":1,"identity":"x","value":[{"code":"VNTRSQL003","path":"a.sql","line":1,"column":2,)"
            R"("message":"m","remediation":"r"}]})");
  // Written text must be a hit for its own identity, which ties the writer to the reader.
  auto hit = cached_findings_from_text(json::write(serialize_cache_envelope(e)), "x");
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(*hit, e.value);
}

}  // namespace
}  // namespace vantrel::rules
