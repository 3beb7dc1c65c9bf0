// The key a scope files a source under: its written name, or for a second
// item of one name that name, a NUL and a number (a key no written name can
// be). The readers of the keys split them here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varilex::optimizer {

struct SourceKeyParts {
  // The name the key was made from (the whole key when it has no suffix).
  std::string_view name;
  // The NUL and what follows it; empty when the key is a written name.
  std::string_view suffix;
};

inline SourceKeyParts split_source_key(std::string_view key) {
  const std::size_t nul = key.find('\0');
  if (nul == std::string_view::npos) return {key, {}};
  return {key.substr(0, nul), key.substr(nul)};
}

// The key of the n-th further item of `name` (n from 1).
inline std::string numbered_source_key(std::string_view name, std::size_t n) {
  std::string key(name);
  key += '\0';
  key += std::to_string(n);
  return key;
}

// Whether the key was given to a second item of its name.
inline bool has_source_key_suffix(std::string_view key) { return key.find('\0') != std::string_view::npos; }

}  // namespace varilex::optimizer
