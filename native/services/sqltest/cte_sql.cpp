#include "native/services/sqltest/cte_sql.h"

#include "native/services/sqltest/cte_slices.h"
#include "native/services/sqltest/test_scan.h"
#include "sql/support/utf8.h"

namespace vantrel::sqltest {

namespace {

std::string_view trim_end(std::string_view s) {
  std::string_view t = utf8::trim_white_space(s);
  if (t.empty()) return s.substr(0, 0);
  return s.substr(0, static_cast<std::size_t>(t.data() - s.data()) + t.size());
}

std::string join_definitions(const std::vector<NamedSql>& ctes) {
  std::string out;
  for (std::size_t i = 0; i < ctes.size(); ++i) {
    if (i > 0) out += ", ";
    out += render_cte_definition(ctes[i].first, ctes[i].second);
  }
  return out;
}

}  // namespace

std::string render_cte_definition(std::string_view name, std::string_view body) {
  std::string_view trimmed = trim_end(body);
  std::size_t nl = trimmed.rfind('\n');
  std::string_view last_line = nl == std::string_view::npos ? trimmed : trimmed.substr(nl + 1);
  std::string out(name);
  out += " AS (";
  out += trimmed;
  if (last_line.find("--") != std::string_view::npos) out += '\n';
  out += ')';
  return out;
}

LeadingWith leading_with_end(std::string_view sql) {
  // An unclosed block comment ends the skipping where it starts.
  std::size_t pos = skip_space_and_comment_run(sql, 0).end;
  if (!ascii_keyword_here(sql, pos, "with")) return {};
  pos = skip_space_and_comment_run(sql, pos + 4).end;
  if (ascii_keyword_here(sql, pos, "recursive")) pos = skip_space_and_comment_run(sql, pos + 9).end;
  return {true, pos};
}

std::string prepend_ctes(const std::vector<NamedSql>& ctes, std::string_view sql) {
  if (ctes.empty()) return std::string(sql);
  std::string joined = join_definitions(ctes);
  LeadingWith with = leading_with_end(sql);
  if (with.found) {
    std::string out(sql.substr(0, with.first_cte));
    out += joined;
    out += ", ";
    out += sql.substr(with.first_cte);
    return out;
  }
  return "WITH " + joined + " " + std::string(sql);
}

std::string with_ctes(std::string_view sql, const std::vector<NamedSql>& ctes) {
  if (ctes.empty()) return std::string(sql);
  return "WITH " + join_definitions(ctes) + " " + std::string(sql);
}

}  // namespace vantrel::sqltest
