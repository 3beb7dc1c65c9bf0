// Small writers of the compact tree (without spans) that the statement tests
// compare against, so that a case reads as the meaning of its input.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/parser/core/tests/statement_fixture.h"

namespace varilex::testing::trees {

// Each case parsed from the statement entry against its expected shape.
inline void run(const std::vector<StatementCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(shape(c.sql, c.dialect), c.expected) << c.sql << " [" << c.dialect << "]";
}

inline std::string num(const char* v) { return std::string(R"({"literal":{"literal_type":"number","value":")") + v + "\"}}"; }
inline std::string str(const char* v) { return std::string(R"({"literal":{"literal_type":"string","value":")") + v + "\"}}"; }
inline std::string name(const char* n) { return std::string(R"({"name":")") + n + "\"}"; }
inline std::string qname(const char* n) { return std::string(R"({"name":")") + n + R"(","quoted":true})"; }
inline std::string col(const char* n) { return R"({"column":{"name":)" + name(n) + "}}"; }
inline std::string qcol(const char* t, const char* n) {
  return R"({"column":{"name":)" + name(n) + R"(,"table":)" + name(t) + "}}";
}
inline std::string ident(const char* n) { return R"({"identifier":)" + name(n) + "}"; }
inline std::string var(const char* v) { return std::string(R"({"var":{"this":")") + v + "\"}}"; }
// false is the field's default, so it is left out of the compact form
inline std::string boolean(bool b) { return b ? R"({"boolean":{"value":true}})" : R"({"boolean":{}})"; }
inline std::string table(const char* n) { return R"({"table":{"name":)" + name(n) + "}}"; }
inline std::string eq(const std::string& l, const std::string& r) { return R"({"eq":{"left":)" + l + R"(,"right":)" + r + "}}"; }
inline std::string gt(const std::string& l, const std::string& r) { return R"({"gt":{"left":)" + l + R"(,"right":)" + r + "}}"; }
inline std::string list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out + "]";
}
inline std::string tuple(const std::vector<std::string>& items) { return R"({"tuple":{"expressions":)" + list(items) + "}}"; }
inline std::string where(const std::string& e) { return R"({"where":{"this":)" + e + "}}"; }
inline std::string command(const std::string& text) { return R"({"command":{"this":")" + text + "\"}}"; }
inline std::string select1() { return R"({"select":{"expressions":[)" + num("1") + "]}}"; }

}  // namespace varilex::testing::trees
