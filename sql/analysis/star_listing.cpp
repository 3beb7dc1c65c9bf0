// What a star's lists make of the columns it lists, in the order it lists
// them: read alike by the star expansion and the shape facts.
#include "sql/analysis/star_listing.h"

namespace varilex::analysis {

StarListing list_star_columns(const Expression& star, DialectType dialect, std::size_t count,
                              const std::function<const std::string&(std::size_t at)>& key_of,
                              const optimizer::JoinMerges* merged,
                              const std::vector<optimizer::StarColumnRef>& refs) {
  StarListing out;
  if (merged != nullptr) {
    out.slots = optimizer::order_star_columns(*merged, refs);
  } else {
    out.slots.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.slots.push_back({i, nullptr});
  }
  out.edits.resize(out.slots.size());
  optimizer::StarModifiers mods(star, dialect);
  if (!mods.any()) return out;
  bool left = false;
  for (std::size_t i = 0; i < out.slots.size(); ++i) {
    out.edits[i] = mods.edit(key_of(out.slots[i].at));
    left = left || !out.edits[i].excluded;
  }
  out.lists_hold = left && mods.all_matched();
  return out;
}

}  // namespace varilex::analysis
