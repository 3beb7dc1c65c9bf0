/*
 * Splices named CTEs in front of a query as text, without parsing the query. prepend_ctes and
 * with_ctes build their list through join_definitions and render_cte_definition, which write names
 * just as given, so a name that needs quotes must have gone through CteNames::text first.
 * leading_with_end finds the offset at which prepend_ctes merges into a WITH clause that is
 * already there.
 */
#include "native/services/sqltest/cte_sql.h"

#include "native/services/sqltest/cte_slices.h"
#include "native/services/sqltest/test_scan.h"
#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/reserved_words.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/schema/names.h"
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

// Letters, digits and "_", not starting with a digit; a name with letters
// beyond ASCII counts too, as it was always written bare and the engines
// read it so.
bool bare_name(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    // char may be signed; without the cast, bytes from 0x80 up would compare as negative and fail
    // the last test.
    auto b = static_cast<unsigned char>(c);
    bool word = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b >= 0x80;
    if (!word) return false;
  }
  return true;
}

}  // namespace

std::string CteNames::text(std::string_view name) const {
  varilex::Dialect dialect = varilex::dialect_from_type(dialect_);
  if (bare_name(name) && !varilex::is_reserved_word(*dialect.generator_settings, name)) return std::string(name);
  varilex::ast::Identifier id = varilex::bare_identifier(std::string(name));
  id.quoted = true;
  auto written = varilex::generate_sql(dialect, varilex::column_node(std::move(id)));
  if (written.ok()) return std::move(written.value());
  // The writer refuses nothing a name can hold; should it, the standard
  // quotes with the quote character doubled still keep the name whole.
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + '"';
}

std::string CteNames::name_of(std::string_view text) { return varilex::optimizer::parse_identifier_text(text).name; }

std::string render_cte_definition(std::string_view name, std::string_view body) {
  std::string_view trimmed = trim_end(body);
  std::size_t nl = trimmed.rfind('\n');
  std::string_view last_line = nl == std::string_view::npos ? trimmed : trimmed.substr(nl + 1);
  std::string out(name);
  out += " AS (";
  out += trimmed;
  // Checking the last line is enough, as an earlier comment ends with its own line. A "--" inside
  // a string also adds the line feed, which is mere white space before the parenthesis.
  if (last_line.find("--") != std::string_view::npos) out += '\n';
  out += ')';
  return out;
}

LeadingWith leading_with_end(std::string_view sql) {
  // An unclosed block comment ends the skipping where it starts.
  std::size_t pos = skip_space_and_comment_run(sql, 0).end;
  if (!ascii_keyword_here(sql, pos, "with")) return {};
  pos = skip_space_and_comment_run(sql, pos + 4).end;
  // The offset must lie after RECURSIVE, or the new CTEs would be placed between the two keywords.
  if (ascii_keyword_here(sql, pos, "recursive")) pos = skip_space_and_comment_run(sql, pos + 9).end;
  return {true, pos};
}

std::string prepend_ctes(const std::vector<NamedSql>& ctes, std::string_view sql) {
  if (ctes.empty()) return std::string(sql);
  std::string joined = join_definitions(ctes);
  LeadingWith with = leading_with_end(sql);
  if (with.found) {
    // For "with x as (...) select 1" `first_cte` is 5: the new definitions go in there and a comma
    // joins x after them, so x can read them.
    std::string out(sql.substr(0, with.first_cte));
    out += joined;
    out += ", ";
    out += sql.substr(with.first_cte);
    return out;
  }
  return "WITH " + joined + " " + std::string(sql);
}

// `sql` must not open with a WITH of its own, since a second one is written in front; prepend_ctes
// covers that case.
std::string with_ctes(std::string_view sql, const std::vector<NamedSql>& ctes) {
  if (ctes.empty()) return std::string(sql);
  return "WITH " + join_definitions(ctes) + " " + std::string(sql);
}

}  // namespace vantrel::sqltest
