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

}  // namespace vantrel::rules
