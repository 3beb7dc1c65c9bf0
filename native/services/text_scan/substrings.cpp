/*
 * Keeps the patterns as a trie in nodes_, with terminal_ giving the node where each pattern ends.
 * search sets the failure links, runs the text through the trie and marks the nodes it reaches;
 * occurs then reads the mark of a pattern's last node. A pattern added after a search therefore
 * needs another search before it can be asked for.
 */
#include "native/services/text_scan/substrings.h"

namespace vantrel::text_scan {

std::int32_t SubstringSet::child(std::int32_t node, unsigned char byte) const {
  for (std::int32_t c = nodes_[static_cast<std::size_t>(node)].first_child; c >= 0;
       c = nodes_[static_cast<std::size_t>(c)].next_sibling)
    if (nodes_[static_cast<std::size_t>(c)].byte == byte) return c;
  return -1;
}

std::size_t SubstringSet::add(std::string_view pattern) {
  std::int32_t node = 0;
  for (char ch : pattern) {
    auto byte = static_cast<unsigned char>(ch);
    std::int32_t next = child(node, byte);
    if (next < 0) {
      next = static_cast<std::int32_t>(nodes_.size());
      Node added;
      added.byte = byte;
      // The new node becomes the head of its parent's child list. Links are indexes, because
      // push_back may move the nodes.
      added.next_sibling = nodes_[static_cast<std::size_t>(node)].first_child;
      nodes_.push_back(added);
      nodes_[static_cast<std::size_t>(node)].first_child = next;
    }
    node = next;
  }
  terminal_.push_back(node);
  return terminal_.size() - 1;
}

void SubstringSet::search(std::string_view text) {
  // Failure links, breadth first: the longest proper suffix of a node's text
  // that is a node too.
  std::vector<std::int32_t> order{0};
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::int32_t u = order[i];
    for (std::int32_t v = nodes_[static_cast<std::size_t>(u)].first_child; v >= 0;
         v = nodes_[static_cast<std::size_t>(v)].next_sibling) {
      order.push_back(v);
      // Children of the root keep link 0. Looked up from the root, such a node would find itself
      // and link to itself.
      if (u == 0) continue;
      unsigned char byte = nodes_[static_cast<std::size_t>(v)].byte;
      std::int32_t f = nodes_[static_cast<std::size_t>(u)].fail;
      for (;;) {
        std::int32_t c = child(f, byte);
        if (c >= 0) {
          nodes_[static_cast<std::size_t>(v)].fail = c;
          break;
        }
        if (f == 0) break;
        f = nodes_[static_cast<std::size_t>(f)].fail;
      }
    }
  }
  found_.assign(nodes_.size(), false);
  // The root is the empty pattern's node, so it is marked even for an empty text.
  found_[0] = true;
  std::int32_t state = 0;
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    for (;;) {
      std::int32_t c = child(state, byte);
      if (c >= 0) {
        state = c;
        break;
      }
      if (state == 0) break;
      state = nodes_[static_cast<std::size_t>(state)].fail;
    }
    found_[static_cast<std::size_t>(state)] = true;
  }
  // A node reached means every suffix of its text occurs too: handed down the
  // failure links, deepest nodes first.
  for (std::size_t i = order.size(); i-- > 1;) {
    auto v = static_cast<std::size_t>(order[i]);
    // In "ushers" the walk reaches "she" but not the node of "he"; the link from "she" marks it
    // here.
    if (found_[v]) found_[static_cast<std::size_t>(nodes_[v].fail)] = true;
  }
}

}  // namespace vantrel::text_scan
