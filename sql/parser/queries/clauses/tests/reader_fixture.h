// Runs one reader over a parser of its own and renders what it returned and
// where it left the cursor: "<json> @<next token text>" (@END at the end),
// "none @<next>" for an absent result, "ERR <message>" for a failure.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sql/parser/queries/tests/query_fixture.h"

namespace varilex::testing {

inline std::string cursor_text(const Parser& p) {
  if (p.at_end()) return "@END";
  return "@" + std::string(token_text(p, p.tokens[p.cursor]));
}

inline std::string render_value(const Expression& e) { return without_spans(compact_json(e)); }
inline std::string render_value(const std::optional<Expression>& e) {
  return e ? render_value(*e) : std::string("none");
}

template <class F>
std::string run_reader(F&& reader, std::string_view sql, std::string_view dialect = "") {
  Parser p = parser_for(sql, dialect);
  auto r = reader(p);
  if (!r.ok()) return "ERR " + r.error().message;
  return render_value(*r) + " " + cursor_text(p);
}

struct ReaderCase {
  const char* sql;
  const char* expected;  // the rendering, or its start (expect_reader_prefixes)
};

template <class F, std::size_t N>
void expect_reader(F reader, const ReaderCase (&cases)[N], std::string_view dialect = "") {
  for (const ReaderCase& c : cases) EXPECT_EQ(run_reader(reader, c.sql, dialect), c.expected) << c.sql;
}

// Each case's expected text must begin the rendering.
template <class F, std::size_t N>
void expect_reader_prefixes(F reader, const ReaderCase (&cases)[N], std::string_view dialect = "") {
  for (const ReaderCase& c : cases) {
    const std::string got = run_reader(reader, c.sql, dialect);
    EXPECT_EQ(got.rfind(c.expected, 0), 0u) << c.sql << "\n  got: " << got;
  }
}

}  // namespace varilex::testing
