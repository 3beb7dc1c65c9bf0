// What a star's lists make of the columns it lists, in the order it lists
// them: read alike by the star expansion and the shape facts.
#include "sql/analysis/star_listing.h"

namespace varilex::analysis {

StarListing list_star_columns(const Expression& star, DialectType dialect, std::size_t count,
                              const std::function<const std::string&(std::size_t at)>& key_of,
                              const optimizer::JoinMerges* merged,
                              const std::vector<optimizer::StarColumnRef>& refs, const QualifierTest& names_source,
                              const SourceOf& source_of) {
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
    // A qualified name matches no merged column (the qualification leaves
    // such a star as written too).
    const std::size_t at = out.slots[i].at;
    const bool merged_slot = out.slots[i].merged != nullptr;
    out.edits[i] = mods.edit_where(
        key_of(at),
        [&](const std::vector<ast::Identifier>& parts) {
          return !merged_slot && names_source && names_source(at, parts);
        },
        merged_slot || !source_of ? nullptr : source_of(at));
    left = left || !out.edits[i].excluded;
  }
  out.lists_hold = left && mods.settled();
  return out;
}

}  // namespace varilex::analysis
