// GRANT and REVOKE from the statement entry: privileges on an object, its
// kind, the principals and the option flags; the role form kept as text.
#include <gtest/gtest.h>

#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

std::string priv(const char* n) { return std::string(R"({"name":")") + n + "\"}"; }
std::string principal(const std::string& id, const char* flag = nullptr) {
  return R"({"name":)" + id + (flag ? std::string(",\"") + flag + "\":true" : "") + "}";
}
// The fields of a Grant or Revoke in their declared order, each only when set.
std::string node(const char* kind_node, const std::vector<std::string>& privileges, const char* kind,
                 const std::string& securable, const std::vector<std::string>& principals, const std::string& tail = "",
                 const std::string& params = "") {
  std::string out = std::string("{\"") + kind_node + "\":{";
  if (!privileges.empty()) out += R"("privileges":)" + list(privileges) + ",";
  if (kind) out += std::string(R"("kind":")") + kind + "\",";
  return out + R"("securable":)" + securable + params + R"(,"principals":)" + list(principals) + tail + "}}";
}

TEST(GrantStatement, PrivilegesObjectsAndPrincipals) {
  run({
      {"grant select, insert (a, b) on table db.t to role r1, group g with grant option", "",
       node("grant", {priv("SELECT"), R"({"name":"INSERT","columns":["a","b"]})"}, "TABLE", name("db.t"),
            {principal(name("r1"), "is_role"), principal(name("g"), "is_group")}, R"(,"grant_option":true)")},
      {"GRANT ALL PRIVILEGES ON *.* TO u", "mysql", node("grant", {priv("ALL PRIVILEGES")}, nullptr, name("*.*"), {principal(name("u"))})},
      {"GRANT ON t TO u", "", node("grant", {}, nullptr, name("t"), {principal(name("u"))})},
      {"GRANT USAGE ON PROCEDURE p(a, b) TO u", "snowflake",
       node("grant", {priv("USAGE")}, "PROCEDURE", name("p"), {principal(name("u"))}, "", R"(,"function_params":["a","b"])")},
      {"GRANT SELECT ON t TO u AS owner", "", node("grant", {priv("SELECT")}, nullptr, name("t"), {principal(name("u"))}, R"(,"as_principal":)" + name("owner"))},
      {"GRANT USAGE ON file format ff TO SHARE s", "snowflake",
       node("grant", {priv("USAGE")}, "FILE FORMAT", name("ff"), {principal(name("s"), "is_share")})},
      {"GRANT USAGE ON network policy np TO u", "snowflake", node("grant", {priv("USAGE")}, "NETWORK POLICY", name("np"), {principal(name("u"))})},
      {"GRANT USAGE ON Integration i TO u", "snowflake", node("grant", {priv("USAGE")}, "INTEGRATION", name("i"), {principal(name("u"))})},
      // FILE without FORMAT is the object's name
      {"GRANT SELECT ON file TO u", "snowflake", node("grant", {priv("SELECT")}, nullptr, name("file"), {principal(name("u"))})},
      // quoted names keep their quotes: the flag on a lone name, the quotes
      // inside a dotted one, the written form of a column
      {"GRANT SELECT (\"My Col\") ON \"stage\" TO \"Bob\"", "snowflake",
       node("grant", {R"({"name":"SELECT","columns":["\"My Col\""]})"}, nullptr, qname("stage"), {principal(qname("Bob"))})},
      {"GRANT SELECT ON db.\"T x\" TO u", "postgres",
       node("grant", {priv("SELECT")}, nullptr, name(R"(db.\"T x\")"), {principal(name("u"))})},
  });
}

TEST(GrantStatement, RoleFormRevokeAndErrors) {
  run({
      {"GRANT analyst TO alice", "", command("GRANT analyst TO alice")},
      {"GRANT r TO u; GRANT SELECT ON t TO v", "",
       command("GRANT r TO u") + " ; " + node("grant", {priv("SELECT")}, nullptr, name("t"), {principal(name("v"))})},
      // an ON inside parentheses does not count
      {"GRANT r TO u (ON x)", "", command("GRANT r TO u (ON x)")},
      {"REVOKE analyst FROM alice", "", command("REVOKE analyst FROM alice")},
      {"REVOKE GRANT OPTION FOR SELECT ON t FROM u CASCADE", "",
       node("revoke", {priv("SELECT")}, nullptr, name("t"), {principal(name("u"))}, R"(,"grant_option":true,"cascade":true)")},
      {"REVOKE SELECT ON t FROM u RESTRICT", "", node("revoke", {priv("SELECT")}, nullptr, name("t"), {principal(name("u"))}, R"(,"restrict":true)")},
      {"REVOKE GRANT SELECT ON t FROM u", "", "ERR Expected OPTION after GRANT in REVOKE"},
      {"GRANT SELECT (a) b ON t TO u", "", "ERR Expected On, got Var ('b') near [(a) b ON t TO]"},
      // WITH ADMIN OPTION is not a grant option: ADMIN is left over
      {"GRANT SELECT ON t TO u WITH ADMIN OPTION", "", "ERR Invalid expression / Unexpected token"},
      {"GRANT SELECT ON t TO u", "clickhouse", command("GRANT SELECT ON t TO u")},
  });
}

}  // namespace
}  // namespace varilex::testing
