// Tables of reading cases: each input marks with "‸" the place where the
// reader must stop, and the expected failure is the message alone; the
// position " at line {} column {}" follows from the mark.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sql/support/json/record.h"
#include "sql/support/result.h"

namespace vantrel::rules::testing {

inline constexpr std::string_view kStop = "\xE2\x80\xB8";  // ‸

struct ReadCase {
  std::string text;      // with the stop mark when the reading fails
  std::string expected;  // the message without its position; empty: reads
};

// The input without its mark, and the full expected failure text.
inline std::string unmarked(std::string_view marked) {
  std::string out(marked);
  if (auto at = out.find(kStop); at != std::string::npos) out.erase(at, kStop.size());
  return out;
}

inline std::string expected_failure(std::string_view marked, std::string_view message) {
  auto at = marked.find(kStop);
  EXPECT_NE(at, std::string_view::npos) << "a failing case needs its stop mark: " << marked;
  if (at == std::string_view::npos) return std::string(message);
  std::string_view before = marked.substr(0, at);
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  return std::string(message) + " at line " + std::to_string(line) + " column " +
         std::to_string(before.size() - line_start);
}

// Reads a whole text as one record of type T.
template <class T>
auto reader() {
  return [](const std::string& text) { return json::read_record<T>(text); };
}

// Runs `read` (text -> Result<T, std::string>) over the cases.
template <class Read>
void check_read_cases(std::initializer_list<ReadCase> cases, Read read) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read(unmarked(c.text));
    if (c.expected.empty()) {
      EXPECT_TRUE(r.ok()) << r.error();
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), expected_failure(c.text, c.expected));
    }
  }
}

}  // namespace vantrel::rules::testing
