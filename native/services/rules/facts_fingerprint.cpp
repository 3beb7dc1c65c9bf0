/*
 * Computes a fingerprint in two stages. collect_project_files walks the project folder and orders
 * the files it finds; project_facts_fingerprint digests their paths and bytes, and that digest
 * becomes the base which facts_fingerprint hashes ahead of the request's facts. One Walk carries
 * the state shared by the recursive calls: the root that links are checked against, the files
 * found and the folders seen. A failure or an interruption ends the whole run with an error, so a
 * half-read project yields no fingerprint.
 */
#include "native/services/rules/facts_fingerprint.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <utility>

#include "policy/digest.h"
#include "sql/support/files.h"
#include "sql/support/interruption.h"
#include "sql/support/os_error.h"
#include "sql/support/utf8.h"

namespace vantrel::rules {

namespace {

namespace fs = std::filesystem;

template <class T, class F>
void write_list(std::string& out, const std::vector<T>& items, F&& write) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    write(items[i], out);
  }
  out += ']';
}

// The extension is what follows the last dot, compared case-sensitively: "a.b.yml" gives "yml" and
// passes, while ".sql" has its only dot at position 0 and is refused.
bool accepted_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view ext = name.substr(dot + 1);
  return ext == "toml" || ext == "yaml" || ext == "yml" || ext == "sql" || ext == "py";
}

// Compares component by component, not by text: with the root /w/app, /w/app/x is inside but
// /w/app2/x is not, although its text starts with the root's. The root counts as within itself.
// Both paths must be canonical, or ".." and links would mislead the comparison.
bool is_within(const fs::path& inner, const fs::path& root) {
  auto r = root.begin(), i = inner.begin();
  for (; r != root.end(); ++r, ++i)
    if (i == inner.end() || *r != *i) return false;
  return true;
}

// Folders are known by device and inode, so one folder has the same identity under each of its
// paths. open_dirs is a stack that walk_dir pushes on entry and pops on success; after an error it
// is left as it stands, because the whole walk is abandoned.
struct Walk {
  fs::path root_canonical;
  std::vector<ProjectFile> files;
  std::vector<std::pair<dev_t, ino_t>> open_dirs;  // the folders on the current path
  std::set<std::pair<dev_t, ino_t>> visited;       // every folder entered
};

std::string entry_error(std::error_code ec) { return os_error_text(ec.value()); }

// The failures name the folder or entry, so that the user can act on them.
std::string directory_error(const fs::path& dir, std::string_view error) {
  return "could not read rules project directory: " + dir.string() + ": " + std::string(error);
}

struct Entry {
  std::string name;
  fs::path path;
};

Result<Unit, std::string> walk_dir(Walk& walk, const fs::path& dir, std::vector<std::string>& relative) {
  if (interruption_requested()) return make_err(std::string(kInterruptedMessage));
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return make_err(directory_error(dir, os_error_text(errno)));
  // A link back to a folder being walked would never end.
  std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  // This test must come before the one on visited: an open folder is also a visited one, so in the
  // other order a loop would be skipped silently instead of being reported as ELOOP.
  if (std::find(walk.open_dirs.begin(), walk.open_dirs.end(), id) != walk.open_dirs.end())
    return make_err(directory_error(dir, os_error_text(ELOOP)));
  // A folder reached again through another link was digested already: each
  // is walked once, or links two to a level would walk 2^depth folders.
  if (!walk.visited.insert(id).second) return Unit{};
  walk.open_dirs.push_back(id);
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return make_err(directory_error(dir, entry_error(ec)));
  // In name order, so that a folder reached by two paths is always digested
  // under the same one.
  std::vector<Entry> entries;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return make_err("could not read rules project entry: " + dir.string() + ": " + entry_error(ec));
    entries.push_back({it->path().filename().string(), it->path()});
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops as if the
  // folder were finished; without this check a partial listing would pass for a full one.
  if (ec) return make_err("could not read rules project entry: " + dir.string() + ": " + entry_error(ec));
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (const Entry& entry : entries) {
    const fs::path& path = entry.path;
    const std::string& name = entry.name;
    std::error_code sec;
    // The status of the link's target decides between folder and file below, while symlink_status
    // only tells whether the entry itself is a link.
    fs::file_status target = fs::status(path, sec);  // links followed
    bool link = fs::is_symlink(fs::symlink_status(path, sec));
    if (link) {
      // A link is followed only while it stays inside the project.
      fs::path resolved = fs::canonical(path, sec);
      // A dangling link makes canonical fail and is passed over like one that leaves the project;
      // neither is an error.
      if (sec || !is_within(resolved, walk.root_canonical)) continue;
    }
    if (fs::is_directory(target)) {
      // The entry's own name is compared, at any depth, and only for folders; a link is judged by
      // its own name, not its target's.
      if (name == "logs" || name == ".git" || name == "target") continue;
      // relative is one vector shared by the whole recursion, so the push and the pop must stay
      // paired, with the pop ahead of the error return.
      relative.push_back(name);
      auto inner = walk_dir(walk, path, relative);
      relative.pop_back();
      if (!inner.ok()) return inner;
      continue;
    }
    if (!fs::is_regular_file(target) || !accepted_extension(name)) continue;
    // Only a top-level "rules" folder has its .py files left out: rules/a.py is skipped,
    // models/rules/a.py is kept, and so is rules/a.sql.
    if (name.ends_with(".py") && !relative.empty() && relative.front() == "rules") continue;
    ProjectFile f;
    f.components = relative;
    f.components.push_back(name);
    f.path = path.string();
    walk.files.push_back(std::move(f));
  }
  walk.open_dirs.pop_back();
  return Unit{};
}

// U+FFFD for bytes that are not UTF-8, "/" between components.
std::string relative_text(const ProjectFile& f) {
  std::string out;
  for (std::size_t i = 0; i < f.components.size(); ++i) {
    if (i) out += '/';
    out += utf8::is_valid(f.components[i]) ? f.components[i] : std::string("\xef\xbf\xbd");
  }
  return out;
}

}  // namespace

// The five lists stand in a fixed order and an empty one is still written as [], so an entry
// moving from one list to another changes the digest.
std::string facts_fingerprint(std::string_view base, const EvaluateRequest& request) {
  std::string facts;
  facts.reserve(128);
  facts += '[';
  write_list(facts, request.models, serialize_model);
  facts += ',';
  write_list(facts, request.public_enums, serialize_declaration);
  facts += ',';
  write_list(facts, request.public_constants, serialize_declaration);
  facts += ',';
  write_list(facts, request.sql_tests, serialize_sql_test_fact);
  facts += ',';
  write_list(facts, request.sql_scenarios, serialize_sql_scenario_fact);
  facts += ']';
  policy::Sha256Stream digest;
  digest.update(base);
  digest.update(facts);
  return digest.finish_hex();
}

Result<std::vector<ProjectFile>, std::string> collect_project_files(const std::string& project_dir) {
  Walk walk;
  std::error_code ec;
  walk.root_canonical = fs::canonical(project_dir, ec);
  if (ec) return make_err(directory_error(project_dir, entry_error(ec)));
  std::vector<std::string> relative;
  auto walked = walk_dir(walk, project_dir, relative);
  if (!walked.ok()) return make_err(std::move(walked.error()));
  std::stable_sort(walk.files.begin(), walk.files.end(),
                   [](const ProjectFile& a, const ProjectFile& b) { return a.components < b.components; });
  return std::move(walk.files);
}

// The paths and contents enter in the collected order, so the same files with the same bytes give
// the same digest.
Result<std::string, std::string> project_facts_fingerprint(const EvaluateRequest& request) {
  auto files = collect_project_files(request.project_dir);
  if (!files.ok()) return make_err(std::move(files.error()));
  std::string_view confine = request.project_dir;
  FileReadOptions options;
  // confine holds the address of a local view over request.project_dir, so both must outlive the
  // reads in the loop.
  options.confine_to = &confine;
  policy::Sha256Stream digest;
  // Each file in chunks: a large file is digested, never held whole. The
  // frame is its size, then its bytes, as for a text held in memory.
  FileChunks chunks;
  chunks.size = [&](std::uint64_t size) {
    digest.update(std::to_string(size));
    digest.update(":");
  };
  chunks.bytes = [&](std::string_view bytes) { digest.update(bytes); };
  bool interrupted = false;
  // The FileError returned here only makes the reader stop; the captured flag records the real
  // reason, which is why the loop tests it before looking at the read's own result.
  chunks.stop = [&]() -> std::optional<FileError> {
    interrupted = interruption_requested();
    return interrupted ? std::optional<FileError>(FileError{}) : std::nullopt;
  };
  for (const ProjectFile& f : files.value()) {
    digest.update_framed(relative_text(f));
    auto read = read_regular_file_in_chunks(f.path, options, chunks);
    if (interrupted) return make_err(std::string(kInterruptedMessage));
    if (!read.ok())
      return make_err("could not fingerprint rules project file " + f.path + ": " + file_error_text(read.error()));
  }
  // The base is the raw digest bytes, not their hexadecimal text; the view over them is valid only
  // while the local base lives.
  auto base = digest.finish();
  return facts_fingerprint(std::string_view(reinterpret_cast<const char*>(base.data()), base.size()), request);
}

}  // namespace vantrel::rules
