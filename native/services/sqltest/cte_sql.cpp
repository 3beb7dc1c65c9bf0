#include "native/services/sqltest/cte_sql.h"

#include "native/services/sqltest/test_scan.h"
#include "sql/support/utf8.h"

namespace vantrel::sqltest {

namespace {

std::string_view trim_end(std::string_view s) {
  std::string_view t = utf8::trim_white_space(s);
  if (t.empty()) return s.substr(0, 0);
  return s.substr(0, static_cast<std::size_t>(t.data() - s.data()) + t.size());
}

bool ascii_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool ascii_keyword_at(std::string_view s, std::size_t pos, std::string_view kw) {
  if (s.size() - pos < kw.size()) return false;
  for (std::size_t i = 0; i < kw.size(); ++i) {
    char c = s[pos + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kw[i]) return false;
  }
  return pos + kw.size() == s.size() || !ascii_word_char(s[pos + kw.size()]);
}

// White space and closed comments; an unclosed block comment stops here.
std::size_t skip_space_and_closed_comments(std::string_view s, std::size_t pos) {
  for (;;) {
    pos = skip_sql_whitespace(s, pos);
    if (s.substr(pos, 2) == "/*") {
      std::size_t close = s.find("*/", pos + 2);
      if (close == std::string_view::npos) return pos;
      pos = close + 2;
    } else if (s.substr(pos, 2) == "--") {
      std::size_t nl = s.find('\n', pos + 2);
      pos = nl == std::string_view::npos ? s.size() : nl + 1;
    } else {
      return pos;
    }
  }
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
  std::size_t pos = skip_space_and_closed_comments(sql, 0);
  if (!ascii_keyword_at(sql, pos, "with")) return {};
  pos = skip_space_and_closed_comments(sql, pos + 4);
  if (ascii_keyword_at(sql, pos, "recursive")) pos = skip_space_and_closed_comments(sql, pos + 9);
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
