// Reading a named file: only regular files, without blocking on a FIFO, up
// to a size cap, and links confined to a directory when asked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "sql/support/files.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Each test gets a tree of its own: root_ holds everything, and its "project" subdirectory is what
// reads are confined to. A file placed directly in root_ therefore counts as outside.
class FileFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate processes
    // out of each other's trees.
    root_ = fs::temp_directory_path() / ("support-files-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "project" / "sub");
    dir_ = (root_ / "project").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string path(std::string_view name) const { return (root_ / name).string(); }
  void write(std::string_view name, std::string_view text) const {
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before the test reads it.
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  // The file's text, or the failure's text.
  std::string read(std::string_view name, std::uint64_t max = 1024, bool confined = true) const {
    FileReadOptions o;
    o.max_bytes = max;
    // The option takes the address of a view, so the view needs a name and must live until the
    // read returns.
    std::string_view dir = dir_;
    if (confined) o.confine_to = &dir;
    auto r = read_regular_file(path(name), o);
    // The prefix keeps a file's content from being mistaken for an error message with the same
    // wording.
    return r.ok() ? "text:" + *r : "error:" + file_error_text(r.error());
  }

  fs::path root_;
  // The confining directory that read() passes on; a test may point it elsewhere.
  std::string dir_;
};

TEST_F(FileFolder, RegularFilesAndTheirFailures) {
  write("project/a.toml", "x = 1\n");
  EXPECT_EQ(read("project/a.toml"), "text:x = 1\n");
  EXPECT_EQ(read("project/missing.toml"), "error:No such file or directory (os error 2)");
  EXPECT_EQ(read("project/sub"), "error:Is a directory (os error 21)");
  // Nothing ever opens this FIFO for writing, so an ordinary blocking open for reading would hang
  // the test here.
  ASSERT_EQ(::mkfifo(path("project/fifo").c_str(), 0600), 0);
  EXPECT_EQ(read("project/fifo"), "error:not a regular file");
  EXPECT_EQ(read("project/fifo", 1024, false), "error:not a regular file");
  // The system would open "a.toml" if the path were cut at the NUL.
  auto nul = read_regular_file(path("project/a.toml") + std::string("\0x", 2));
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(file_error_text(nul.error()), "embedded null byte");
}

TEST_F(FileFolder, ChunksGiveTheSizeThenEveryByteOnce) {
  std::string text;
  // The letters repeat every 26 bytes, and 65536 leaves a remainder of 16 when divided by 26, so
  // full chunks delivered in the wrong order would not match the text.
  for (int i = 0; i < 200000; ++i) text += static_cast<char>('a' + i % 26);
  write("project/long.sql", text);
  std::uint64_t size = 0;
  std::string got;
  std::size_t chunk_count = 0;
  FileChunks chunks;
  chunks.size = [&](std::uint64_t n) { size = n; };
  chunks.bytes = [&](std::string_view b) {
    EXPECT_LE(b.size(), 65536u);
    got += b;
    ++chunk_count;
  };
  ASSERT_TRUE(read_regular_file_in_chunks(path("project/long.sql"), {}, chunks).ok());
  EXPECT_EQ(size, text.size());
  EXPECT_EQ(got, text);
  // 200000 bytes in pieces of at most 65536 need at least four calls, since three carry only
  // 196608.
  EXPECT_GE(chunk_count, 4u);
  // The same checks as a whole read: a FIFO is refused, and so is a file
  // past the cap, from its size.
  ASSERT_EQ(::mkfifo(path("project/fifo").c_str(), 0600), 0);
  auto fifo = read_regular_file_in_chunks(path("project/fifo"), {}, chunks);
  ASSERT_FALSE(fifo.ok());
  EXPECT_EQ(file_error_text(fifo.error()), "not a regular file");
  FileReadOptions capped;
  capped.max_bytes = 10;
  auto large = read_regular_file_in_chunks(path("project/long.sql"), capped, chunks);
  ASSERT_FALSE(large.ok());
  EXPECT_EQ(file_error_text(large.error()), "the file is larger than the limit of 10 bytes");
}

TEST_F(FileFolder, ChunksStopWhenAsked) {
  // At no more than 65536 bytes a chunk, this file takes at least five, so a stop after two leaves
  // data unread.
  write("project/long.sql", std::string(300000, 'x'));
  std::size_t chunk_count = 0;
  FileChunks chunks;
  chunks.size = [](std::uint64_t) {};
  chunks.bytes = [&](std::string_view) { ++chunk_count; };
  chunks.stop = [&]() -> std::optional<FileError> {
    // Zero or one chunk lets the read go on; from the second on, the callback returns an error
    // that ends it.
    if (chunk_count < 2) return std::nullopt;
    return FileError{FileFault::System, EINTR, 0};
  };
  auto r = read_regular_file_in_chunks(path("project/long.sql"), {}, chunks);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().os_error, EINTR);
  // Exactly two shows that the callback is asked again before a third chunk is delivered.
  EXPECT_EQ(chunk_count, 2u);
}

TEST_F(FileFolder, SizeCapHoldsAtTheLimit) {
  write("project/ten", "0123456789");
  // The cap is inclusive: ten bytes pass a limit of 10 and fail a limit of 9.
  EXPECT_EQ(read("project/ten", 10), "text:0123456789");
  EXPECT_EQ(read("project/ten", 9), "error:the file is larger than the limit of 9 bytes");
  // A sparse file of a GiB is refused from its size, before any reading.
  { std::ofstream(root_ / "project/big"); }
  fs::resize_file(root_ / "project/big", std::uintmax_t{1} << 30);
  EXPECT_EQ(read("project/big", 1 << 20), "error:the file is larger than the limit of 1048576 bytes");
}

TEST_F(FileFolder, LinksStayInsideTheDirectory) {
  write("project/sub/real.toml", "inside");
  write("outside.toml", "secret");
  // A relative target is resolved from the link's own directory, so this one leads to
  // project/sub/real.toml and the next one to outside.toml in root_.
  fs::create_symlink("sub/real.toml", root_ / "project/inside_link");
  fs::create_symlink("../outside.toml", root_ / "project/outside_link");
  fs::create_symlink("/dev/zero", root_ / "project/device_link");
  fs::create_symlink("missing.toml", root_ / "project/dangling_link");
  fs::create_symlink("inside_link", root_ / "project/chain_link");
  EXPECT_EQ(read("project/inside_link"), "text:inside");
  EXPECT_EQ(read("project/chain_link"), "text:inside");
  const std::string outside = "error:the file is a link leading outside the project directory";
  EXPECT_EQ(read("project/outside_link"), outside);
  // The target is both outside and a device; with confinement on, the location is what gets
  // reported.
  EXPECT_EQ(read("project/device_link"), outside);
  // The missing target would lie inside the project, so the system's own error comes back instead
  // of the one about leaving the directory.
  EXPECT_EQ(read("project/dangling_link"), "error:No such file or directory (os error 2)");
  // Without a confining directory links are followed anywhere; a device is
  // still no regular file.
  EXPECT_EQ(read("project/outside_link", 1024, false), "text:secret");
  EXPECT_EQ(read("project/device_link", 1024, false), "error:not a regular file");
}

TEST_F(FileFolder, ALinkedProjectDirectoryIsItsOwnInside) {
  write("project/a.toml", "a");
  fs::create_symlink("project", root_ / "alias");
  fs::create_symlink("a.toml", root_ / "project/link");
  // The confining path is now itself a link. The file resolves to a path under "project", which
  // does not begin with "alias", so comparing it with the unresolved directory name would wrongly
  // refuse it.
  dir_ = (root_ / "alias").string();
  EXPECT_EQ(read("alias/link"), "text:a");
}

}  // namespace
}  // namespace vantrel
