// Error reporting shared by the tool's commands: the library error with the
// line it points into, and unknown dialect names.
#include "tools/varilex/tool_io.h"

#include <algorithm>
#include <cstdint>

namespace varilex_tool {

namespace {

// Bytes of the line shown on either side of the position before it is cut
// (ClickBench statements are one line of a few hundred characters).
constexpr std::size_t kContext = 60;

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte where character `n` of `text` starts from byte `from` on (the
// text's size just past its last character), or npos past that.
std::size_t byte_of_character(std::string_view text, std::size_t from, std::uint64_t n) {
  std::uint64_t seen = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (continuation_byte(text[i])) continue;
    if (seen++ == n) return i;
  }
  return seen == n ? text.size() : std::string_view::npos;
}

// The first byte at or before `i` that starts a character.
std::size_t character_start(std::string_view text, std::size_t i) {
  while (i > 0 && i < text.size() && continuation_byte(text[i])) --i;
  return i;
}

// The line of `sql` that holds the error's position and, under it, a caret
// under each character of the token it names (one where it names a place);
// empty when the error has no position or its offsets do not fall on its
// line in `sql`. The error's offsets count characters, not bytes.
std::string excerpt(const varilex::SqlError& error, std::string_view sql) {
  if (error.line == 0 || error.end < error.start) return {};
  const std::size_t start = byte_of_character(sql, 0, error.start);
  if (start == std::string_view::npos) return {};
  const std::size_t line_begin = [&] {
    const std::size_t nl = start == 0 ? std::string_view::npos : sql.rfind('\n', start - 1);
    return nl == std::string_view::npos ? 0 : nl + 1;
  }();
  if (static_cast<std::uint64_t>(std::count(sql.begin(), sql.begin() + line_begin, '\n')) + 1 != error.line) return {};
  std::size_t line_end = sql.find('\n', start);
  if (line_end == std::string_view::npos) line_end = sql.size();
  if (line_end > line_begin && sql[line_end - 1] == '\r') --line_end;
  const std::size_t token_end = byte_of_character(sql, start, error.end - error.start);
  const std::size_t mark_end = std::clamp<std::size_t>(token_end, start, std::max(line_end, start));

  std::size_t from = line_begin, to = line_end;
  if (start - line_begin > kContext) from = character_start(sql, start - kContext);
  if (line_end > mark_end && line_end - mark_end > kContext) to = character_start(sql, mark_end + kContext);
  std::string shown = from > line_begin ? "..." : "";
  std::string marks(shown.size(), ' ');
  for (std::size_t i = from; i < to; ++i) {
    shown.push_back(sql[i]);
    if (continuation_byte(sql[i])) continue;
    if (i < start) marks.push_back(sql[i] == '\t' ? '\t' : ' ');
    else if (i < mark_end) marks.push_back('^');
  }
  if (to < line_end) shown += "...";
  if (mark_end == start) marks.push_back('^');
  return "  " + shown + "\n  " + marks + "\n";
}

}  // namespace

int report(const varilex::SqlError& error, std::string_view sql) {
  std::string text = varilex::to_string(error);
  text.push_back('\n');
  text += excerpt(error, sql);
  std::fwrite(text.data(), 1, text.size(), stderr);
  return 1;
}

std::vector<std::string> dialect_name_items() {
  const auto names = varilex::accepted_dialect_names();
  std::vector<std::string> items;
  for (std::size_t v = 0; v < varilex::kDialectTypeCount; ++v) {
    std::string item(names[v].name);
    std::string aliases;
    for (std::size_t a = varilex::kDialectTypeCount; a < names.size(); ++a)
      if (static_cast<std::size_t>(names[a].type) == v) aliases += (aliases.empty() ? "" : ", ") + std::string(names[a].name);
    if (!aliases.empty()) item += " (" + aliases + ")";
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<varilex::DialectType> dialect_named(std::string_view name) {
  auto type = varilex::parse_dialect_type(name);
  if (type.ok()) return *type;
  std::string text = "unknown dialect '" + std::string(name) + "'; the accepted names (any case, aliases in parentheses): ";
  const std::vector<std::string> items = dialect_name_items();
  for (std::size_t i = 0; i < items.size(); ++i) text += (i > 0 ? ", " : "") + items[i];
  text += "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  return std::nullopt;
}

}  // namespace varilex_tool
