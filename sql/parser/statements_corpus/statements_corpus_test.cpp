// Every script of the statement corpus parses in the dialect of its folder;
// the statement count per dialect and in all is reported. A statement kept
// as a command (its text, not a tree) is not read: each one must be in the
// known list (kept_as_command.txt), and a listed one that is now read must
// leave it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"

#include "sql/parser/core/tests/sql_fixture.h"
#include "sql/parser/queries/tests/query_fixture.h"

namespace varilex::testing {
namespace {

namespace fs = std::filesystem;

// One line a statement kept as a command:  FOLDER/FILE | TEXT | REASON,
// where TEXT is the start of the kept text with its blanks run together.
struct KeptCommand {
  std::string file, text, reason;
  std::size_t line = 0;
  bool seen = false;
};

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// Blanks, tabs and line breaks run together into one blank.
std::string one_line(std::string_view s) {
  std::string out;
  for (char c : s) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (!blank) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  return trimmed(out);
}

std::vector<KeptCommand> read_kept_commands() {
  std::vector<KeptCommand> out;
  std::ifstream in(VARILEX_STATEMENTS_KEPT_AS_COMMAND);
  EXPECT_TRUE(in.good()) << "cannot read " << VARILEX_STATEMENTS_KEPT_AS_COMMAND;
  std::string row;
  for (std::size_t line = 1; std::getline(in, row); ++line) {
    row = trimmed(row);
    if (row.empty() || row[0] == '#') continue;
    const std::size_t a = row.find(" | "), b = a == std::string::npos ? a : row.rfind(" | ");
    if (a == std::string::npos || a == b) {
      ADD_FAILURE() << "kept_as_command.txt:" << line << ": malformed line: " << row;
      continue;
    }
    out.push_back({trimmed(row.substr(0, a)), trimmed(row.substr(a + 3, b - a - 3)), trimmed(row.substr(b + 3)), line});
  }
  return out;
}

TEST(StatementsCorpus, EveryScriptParsesInItsDialect) {
  const fs::path root = VARILEX_STATEMENTS_CORPUS_DIR;
  std::map<std::string, std::size_t> per_dialect;
  std::vector<KeptCommand> known = read_kept_commands();
  std::size_t files = 0, commands = 0;
  for (const auto& dir : fs::directory_iterator(root)) {
    if (!dir.is_directory()) continue;
    const std::string dialect = dir.path().filename().string();
    for (const auto& f : fs::directory_iterator(dir.path())) {
      if (f.path().extension() != ".sql") continue;
      ++files;
      auto r = parse_sql_for_dialect_type(read_file(f.path()), dialect_named(dialect), std::nullopt);
      if (!r.ok()) {
        ADD_FAILURE() << f.path().string() << " [" << dialect << "] " << r.error().line << ":" << r.error().column
                      << " " << r.error().message;
        continue;
      }
      EXPECT_FALSE(r->empty()) << f.path().string() << " holds no statement";
      per_dialect[dialect] += r->size();
      const std::string name = dialect + "/" + f.path().filename().string();
      for (const auto& written : *r) {
        // A command with comments before or after it is on their wrapper.
        const Expression& stmt = ast::unwrap_annotated(written);
        if (stmt.kind() != ExpressionKind::Command) continue;
        ++commands;
        const std::string text = one_line(stmt.as<ast::Command>().this_);
        bool listed = false;
        for (auto& k : known) {
          if (k.seen || k.file != name || text.rfind(k.text, 0) != 0) continue;
          k.seen = listed = true;
          break;
        }
        EXPECT_TRUE(listed) << name << ": kept as a command, not read: " << text;
      }
    }
  }
  ASSERT_GT(files, 0u) << "no .sql file under " << root;
  std::size_t total = 0;
  for (const auto& [dialect, count] : per_dialect) {
    std::cout << dialect << ": " << count << " statements\n";
    total += count;
  }
  std::cout << "statement corpus: " << total << " statements in " << files << " files, " << commands
            << " kept as commands\n";
  for (const auto& k : known)
    EXPECT_TRUE(k.seen) << "kept_as_command.txt:" << k.line << ": " << k.file << ": " << k.text
                        << " is read now (or gone): take it off the list";
  RecordProperty("statements", static_cast<int>(total));
  RecordProperty("commands", static_cast<int>(commands));
}

}  // namespace
}  // namespace varilex::testing
