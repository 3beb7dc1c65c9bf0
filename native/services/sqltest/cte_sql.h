// Named CTEs put in front of a query as text: one definition, the start of
// an existing leading WITH clause, and the merge into it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::sqltest {

using NamedSql = std::pair<std::string, std::string>;  // CTE name, SQL body

// "{name} AS ({body})"; a body whose last line holds "--" gets a line feed
// before the closing parenthesis so that the comment cannot swallow it.
std::string render_cte_definition(std::string_view name, std::string_view body);

struct LeadingWith {
  bool found = false;
  std::size_t first_cte = 0;  // after WITH [RECURSIVE] and the space after it
};
LeadingWith leading_with_end(std::string_view sql);

// The CTEs first, then the query's own CTEs when it has a leading WITH.
std::string prepend_ctes(const std::vector<NamedSql>& ctes, std::string_view sql);

// "WITH a AS (...), b AS (...) {sql}", or the SQL alone without CTEs.
std::string with_ctes(std::string_view sql, const std::vector<NamedSql>& ctes);

}  // namespace vantrel::sqltest
