// The order an unqualified star lists the columns of USING and NATURAL
// joins in: shared by the qualification and the analysis' star expansion,
// so that both give SELECT * the same column positions.
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "sql/optimizer/qualify/join_merges.h"

namespace varilex::optimizer {

namespace {

constexpr std::size_t kTrailing = std::numeric_limits<std::size_t>::max();

// A run of one source's columns in the input: [begin, end).
struct Run {
  std::size_t begin;
  std::size_t end;
  // 0 before the first join, i + 1 for the right side of join i, kTrailing
  // for an item after the joins that no join brings (a lateral view).
  std::size_t stage;
};

}  // namespace

std::vector<StarSlot> order_star_columns(const JoinMerges& plan, const std::vector<StarColumnRef>& columns) {
  // Each merged value the input meets gets a number; `value_of[at]` is the
  // value input column `at` joins into (its source is one of those merged),
  // or kNone.
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::vector<const std::vector<std::string>*> values;
  std::unordered_map<const std::vector<std::string>*, std::size_t> numbers;
  auto number = [&](const std::vector<std::string>* tables) {
    auto [it, added] = numbers.emplace(tables, values.size());
    if (added) values.push_back(tables);
    return it->second;
  };
  std::vector<std::size_t> value_of(columns.size(), kNone);
  for (std::size_t at = 0; at < columns.size(); ++at) {
    const auto* tables = plan.using_columns.find(columns[at].key);
    if (tables != nullptr && std::find(tables->begin(), tables->end(), columns[at].source) != tables->end())
      value_of[at] = number(tables);
  }
  auto value_at = [&](const StarSlot& slot) {
    return slot.merged != nullptr ? numbers.at(slot.merged) : value_of[slot.at];
  };

  // Each source's columns go to the join that brings the source: the
  // sources come in the SELECT's order, FROM items first, and a source
  // whose columns are not known is missing from the input.
  std::vector<Run> runs;
  std::size_t next_join = 0;
  for (std::size_t i = 0; i < columns.size();) {
    std::size_t end = i + 1;
    while (end < columns.size() && columns[end].item == columns[i].item) ++end;
    std::size_t stage = next_join == 0 ? 0 : kTrailing;
    for (std::size_t j = next_join; j < plan.joins.size(); ++j) {
      const JoinMerge& m = plan.joins[j];
      if (m.semi || m.right.empty() || m.right != columns[i].source) continue;
      stage = j + 1;
      next_join = j + 1;
      break;
    }
    runs.push_back({i, end, stage});
    i = end;
  }

  std::vector<StarSlot> out;
  out.reserve(columns.size());
  auto append_plain = [&](const Run& run) {
    for (std::size_t at = run.begin; at < run.end; ++at) out.push_back({at, nullptr});
  };
  // Per value: its place among the current join's keys, and the column that
  // stands for it (its earlier merged slot, else the left side's first
  // column, else the right side's).
  std::vector<std::size_t> place(values.size(), kNone);
  std::vector<std::size_t> first;
  std::size_t r = 0;
  for (; r < runs.size() && runs[r].stage == 0; ++r) append_plain(runs[r]);
  for (std::size_t j = 0; j < plan.joins.size(); ++j) {
    const JoinMerge& m = plan.joins[j];
    if (m.semi) continue;
    // A source no join brings joins the left side where it stands.
    for (; r < runs.size() && runs[r].stage == kTrailing; ++r) append_plain(runs[r]);
    const Run* right = r < runs.size() && runs[r].stage == j + 1 ? &runs[r++] : nullptr;
    std::vector<std::size_t> keys;
    for (const MergedJoinKey& k : m.keys) {
      const auto* tables = plan.using_columns.find(k.key);
      if (tables == nullptr) continue;
      auto it = numbers.find(tables);
      // No column of the input joins into it: it lists nothing.
      if (it == numbers.end() || place[it->second] != kNone) continue;
      place[it->second] = keys.size();
      keys.push_back(it->second);
    }
    first.assign(keys.size(), kNone);
    // Where each key's value first stands on the left side: a NATURAL
    // join lists its columns in that order.
    std::vector<std::size_t> left_at(keys.size(), kNone);
    std::vector<StarSlot> next;
    next.reserve(out.size() + keys.size() + (right != nullptr ? right->end - right->begin : 0));
    if (plan.keys_in_left_place) {
      // Each key stands where the left side first lists it (else where the
      // right side does), the rest of the right side after the left.
      std::vector<std::size_t> slot_of(keys.size(), kNone);
      auto hold = [&](std::size_t k, std::size_t at, bool merged) {
        if (slot_of[k] == kNone) {
          slot_of[k] = next.size();
          next.emplace_back();
        }
        if (merged || first[k] == kNone) first[k] = at;
      };
      for (const StarSlot& slot : out) {
        const std::size_t v = value_at(slot);
        const std::size_t k = v == kNone ? kNone : place[v];
        if (k == kNone) next.push_back(slot);
        else hold(k, slot.at, slot.merged != nullptr);
      }
      if (right != nullptr)
        for (std::size_t at = right->begin; at < right->end; ++at) {
          const std::size_t v = value_of[at];
          const std::size_t k = v == kNone ? kNone : place[v];
          if (k == kNone) next.push_back({at, nullptr});
          else hold(k, at, false);
        }
      for (std::size_t k = 0; k < keys.size(); ++k) {
        place[keys[k]] = kNone;
        if (slot_of[k] != kNone) next[slot_of[k]] = {first[k], values[keys[k]]};
      }
      out = std::move(next);
      continue;
    }
    next.resize(keys.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      const StarSlot& slot = out[i];
      const std::size_t v = value_at(slot);
      const std::size_t at = v == kNone ? kNone : place[v];
      if (at == kNone) {
        next.push_back(slot);
        continue;
      }
      if (left_at[at] == kNone) left_at[at] = i;
      if (slot.merged != nullptr || first[at] == kNone) first[at] = slot.at;
    }
    std::size_t listed = keys.size();
    if (right != nullptr)
      for (std::size_t at = right->begin; at < right->end; ++at) {
        const std::size_t v = value_of[at];
        const std::size_t k = v == kNone ? kNone : place[v];
        if (k == kNone) next.push_back({at, nullptr});
        else if (first[k] == kNone) first[k] = at;
      }
    std::vector<std::size_t> order(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) order[k] = k;
    if (m.natural)
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return left_at[a] < left_at[b]; });
    // A key none of whose columns is listed makes no slot.
    std::size_t kept = 0;
    for (std::size_t k : order) {
      place[keys[k]] = kNone;
      if (first[k] != kNone) next[kept++] = {first[k], values[keys[k]]};
    }
    next.erase(next.begin() + static_cast<std::ptrdiff_t>(kept), next.begin() + static_cast<std::ptrdiff_t>(listed));
    out = std::move(next);
  }
  for (; r < runs.size(); ++r) append_plain(runs[r]);

  // A column still alone that a merged value stands for (its source came
  // where no join expected it) joins that value: the first such column
  // stands for it where no merged slot does, later ones are left out.
  std::vector<bool> met(values.size(), false);
  for (const StarSlot& slot : out)
    if (slot.merged != nullptr) met[numbers.at(slot.merged)] = true;
  std::vector<StarSlot> kept;
  kept.reserve(out.size());
  for (const StarSlot& slot : out) {
    const std::size_t v = slot.merged != nullptr ? kNone : value_of[slot.at];
    if (v == kNone) {
      kept.push_back(slot);
      continue;
    }
    if (met[v]) continue;
    met[v] = true;
    kept.push_back({slot.at, values[v]});
  }
  return kept;
}

}  // namespace varilex::optimizer
