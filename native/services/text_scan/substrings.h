// Which of many texts occur in one long text, found in one pass over it
// (Aho-Corasick): the time is linear in the lengths of the text and of the
// patterns, where asking std::string::find for each pattern costs the text's
// length once per pattern.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vantrel::text_scan {

class SubstringSet {
 public:
  // Adds a pattern; gives its number (0, 1, ...). Patterns may repeat.
  std::size_t add(std::string_view pattern);
  std::size_t size() const { return terminal_.size(); }
  // Reads `text` once; then `occurs` answers for every pattern added. The
  // empty pattern occurs in every text.
  void search(std::string_view text);
  bool occurs(std::size_t pattern) const { return found_[terminal_[pattern]]; }

 private:
  struct Node {
    std::int32_t first_child = -1;
    std::int32_t next_sibling = -1;
    std::int32_t fail = 0;
    unsigned char byte = 0;
  };
  std::int32_t child(std::int32_t node, unsigned char byte) const;

  std::vector<Node> nodes_ = std::vector<Node>(1);  // the root
  std::vector<std::int32_t> terminal_;
  std::vector<bool> found_;
};

}  // namespace vantrel::text_scan
