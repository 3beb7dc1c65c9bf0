// Where model files sit in the directory tree: beneath a domain root and a
// configured level, within a bounded subject depth, owners that are leaves
// or parents but not both, and no shared name prefix standing in for a
// missing folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/rules/fault.h"

namespace vantrel::rules {

struct SiblingItem {
  std::string name;  // tokenized on "_"
  std::string path;  // what a finding reports
};

// One finding per shared token prefix among the names that at least
// `threshold` items carry and that branches; deepest prefixes first.
std::vector<Fault> check_sibling_owner_prefixes(std::string_view code, const std::vector<SiblingItem>& items,
                                                std::uint32_t threshold, std::string_view label);

}  // namespace vantrel::rules
