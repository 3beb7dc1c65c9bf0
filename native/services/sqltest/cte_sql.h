// Named CTEs put in front of a query as text: one definition, the start of
// an existing leading WITH clause, and the merge into it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/dialects/dialect_type.h"

namespace vantrel::sqltest {

using NamedSql = std::pair<std::string, std::string>;  // CTE name as written in SQL, SQL body

// How a CTE name is written into a test's SQL. A plain name that is no
// reserved word stands as it is; any other (a dash, a dot, a space, a quote,
// a semicolon) is quoted by the dialect's identifier writer, so that a
// model, source or helper name can never end the identifier early.
class CteNames {
 public:
  explicit CteNames(varilex::DialectType dialect = varilex::DialectType::Generic) : dialect_(dialect) {}
  std::string text(std::string_view name) const;
  // The name a written text stands for: its quotes taken off.
  static std::string name_of(std::string_view text);

 private:
  varilex::DialectType dialect_;
};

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
