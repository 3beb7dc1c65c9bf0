/*
 * Builds the hint and list texts that rule messages share, cuts text at a separator and looks up
 * thresholds with a default. The functions keep no state.
 */
#include "native/services/rules/project/texts.h"

#include "sql/support/json/value.h"

namespace vantrel::rules {

std::string configuration_hint(std::string_view lead, std::string_view table, std::string_view key,
                               std::string_view value) {
  const std::string indent(12, ' ');
  std::string out(lead);
  out += ", set this in ";
  out += kProjectConfigFile;
  out += ":\n" + indent + "[";
  out += table;
  out += "]\n" + indent;
  out += key;
  out += " = ";
  out += value;
  return out;
}

std::string bracketed_quoted_list(std::span<const std::string> items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += json::quoted_text(items[i]);
  }
  return out + "]";
}

// `sep` must not be empty: `find` would then match at `start` each time, `start` would never
// advance and the loop would not end.
std::vector<std::string_view> split_pieces(std::string_view text, std::string_view sep) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      // The rest after the last separator is a piece too, so an empty text gives one empty piece
      // and "a/" gives a, "".
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + sep.size();
  }
}

std::vector<std::string> split_owned(std::string_view text, std::string_view sep) {
  std::vector<std::string_view> pieces = split_pieces(text, sep);
  return std::vector<std::string>(pieces.begin(), pieces.end());
}

std::uint32_t threshold_or(const RulesConfig& config, std::string_view key, std::uint32_t fallback) {
  auto it = config.thresholds.find(key);
  return it == config.thresholds.end() ? fallback : it->second;
}

}  // namespace vantrel::rules
