#include "sql/optimizer/scope/cte_map.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_map>

#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"

namespace varilex::optimizer {

// The entries of every map of one tree, in the order they were added; an
// entry is never changed or dropped, and lies where it was put (a deque),
// so that a pointer to it holds while the store grows. The maps of one tree
// are used by one thread at a time.
struct CteStore {
  struct Entry {
    std::string key;
    ScopeSource source;
    // The CTE's own name (cte_entry_name's), read in the key: the key is
    // that name, or it in quotes.
    std::string_view name;
    bool quoted = false;
    // The name folded to lower case when it is plain ASCII (`high` when it
    // has another byte): the index of names files the entry under it.
    std::string folded;
    bool high = false;
    // Whose rules the entry hides earlier ones by: its map's when it was
    // added.
    DialectType dialect = kNoDialect;
    // The entry its map held before it (-1: none), and one further back
    // on that chain for the level-ancestor search (skew-binary jumps: any
    // entry of a chain is reached from its end in a logarithmic number of
    // steps). `depth` counts the entries before it on its chain.
    std::int32_t parent = -1;
    // The same entry by address, and this one's number: a walk back along a
    // chain follows addresses, not the deque's index arithmetic.
    const Entry* up = nullptr;
    std::int32_t id = 0;
    std::int32_t jump = 0;
    std::uint32_t depth = 0;
    // Its place in the listing: its own number, or that of the entry of its
    // key it took the place of.
    std::int32_t ordinal = 0;
  };

  // Up to this many entries the chains are walked; past it, the entries are
  // found through the indexes.
  static constexpr std::size_t kScanned = 16;
  // The places on their chains (depths, ascending, each once) of the
  // entries of one key or name. A chain holds one entry at each depth, so a
  // lookup asks the entry of its own chain at each of these depths: the
  // entries of sibling chains (n subqueries each with a WITH of one name)
  // share their depths and cost one question, however many they are.
  using Depths = std::vector<std::uint32_t>;
  using Index = std::unordered_map<std::string_view, Depths, NameHash, NameEqual>;

  std::deque<Entry> entries;
  // Built when the store grows past kScanned: the depths of the entries of
  // each key and of each folded name, and of those whose name is not plain
  // ASCII, which a name may match by Unicode case rules.
  std::optional<Index> by_key;
  std::optional<Index> by_name;
  Depths high_names;
  // Whether an entry was added whose name matched one seen then: until one
  // is, every entry on a chain is seen, and no lookup asks.
  bool hides = false;

  const Entry& at(std::int32_t i) const { return entries[static_cast<std::size_t>(i)]; }

  static void note_depth(Depths& depths, std::uint32_t depth) {
    const auto at = std::lower_bound(depths.begin(), depths.end(), depth);
    if (at == depths.end() || *at != depth) depths.insert(at, depth);
  }

  void index(std::int32_t i) {
    const Entry& e = at(i);
    note_depth((*by_key)[e.key], e.depth);
    note_depth(e.high ? high_names : (*by_name)[e.folded], e.depth);
  }

  // The entry at `depth` on the chain ending at `x` (no deeper than `x`).
  std::int32_t ancestor(std::int32_t x, std::uint32_t depth) const {
    while (at(x).depth > depth) {
      const Entry& e = at(x);
      x = at(e.jump).depth >= depth ? e.jump : e.parent;
    }
    return x;
  }

  // The depths on the chain ending at `head` after `floor` (-1, or an entry
  // of that chain): [first, last], empty when first > last.
  std::pair<std::uint32_t, std::uint32_t> depths_after(std::int32_t head, std::int32_t floor) const {
    return {floor < 0 ? 0 : at(floor).depth + 1, at(head).depth};
  }

  // How many of `depths` lie in [first, last].
  static std::size_t count_in(const Depths& depths, std::uint32_t first, std::uint32_t last) {
    if (first > last) return 0;
    return static_cast<std::size_t>(std::upper_bound(depths.begin(), depths.end(), last) -
                                    std::lower_bound(depths.begin(), depths.end(), first));
  }

  // The last entry after `floor` on the chain ending at `head`, at one of
  // `depths`, that `pred` accepts (`pred` tells the entries of the bucket
  // from others at those depths); -1 when none.
  template <class Pred>
  std::int32_t last_in(const Depths& depths, std::int32_t head, std::int32_t floor, Pred& pred) const {
    if (head < 0) return -1;
    const auto [first, last] = depths_after(head, floor);
    if (first > last) return -1;
    std::int32_t x = head;
    for (auto it = std::upper_bound(depths.begin(), depths.end(), last); it != depths.begin();) {
      --it;
      if (*it < first) break;
      x = ancestor(x, *it);
      if (pred(at(x))) return x;
    }
    return -1;
  }

  // The same over the whole chain, from its end.
  template <class Pred>
  std::int32_t last_on_chain(std::int32_t head, std::int32_t floor, Pred& pred) const {
    for (const Entry* x = head >= 0 ? &at(head) : nullptr; x != nullptr && x->id > floor; x = x->up)
      if (pred(*x)) return x->id;
    return -1;
  }

  // The last entry after `floor` on the chain ending at `head` filed under
  // `key` that `pred` accepts. The chain is walked when it is no longer than
  // the key's depths there.
  template <class Pred>
  std::int32_t last_with_key(std::string_view key, std::int32_t head, std::int32_t floor, Pred pred) const {
    auto keyed = [&](const Entry& e) { return e.key == key && pred(e); };
    if (!by_key || head < 0) return last_on_chain(head, floor, keyed);
    const auto it = by_key->find(key);
    if (it == by_key->end()) return -1;
    const auto [first, last] = depths_after(head, floor);
    if (first > last) return -1;
    if (last - first + 1 <= count_in(it->second, first, last)) return last_on_chain(head, floor, keyed);
    return last_in(it->second, head, floor, keyed);
  }

  // The same for entries whose names may be `name` under some dialect's
  // rules (ASCII case aside, or either not plain ASCII) that `pred` accepts.
  // `folded`: the name in lower case, when the caller has it.
  template <class Pred>
  std::int32_t last_with_name(std::string_view name, const std::string* folded, std::int32_t head,
                              std::int32_t floor, Pred pred) const;
};

namespace {

bool has_high_byte(std::string_view text) noexcept {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Whether two names may have one match key in some dialect, however each is
// quoted: ASCII names fold to ASCII, so two that differ ignoring ASCII case
// never do. Told before the entry's quoting is read: most CTEs of a map are
// not the one a table names.
bool may_name_one_cte(std::string_view a, std::string_view b) noexcept {
  return ascii_iequals(a, b) || has_high_byte(a) || has_high_byte(b);
}

// Whether `key` is `name` in one or more pairs of double quotes: the key
// CteMap::add gives a CTE whose spelling an unmatched CTE already holds.
bool is_wrapped_name(std::string_view key, std::string_view name) noexcept {
  if (key.size() <= name.size() || (key.size() - name.size()) % 2 != 0) return false;
  const std::size_t depth = (key.size() - name.size()) / 2;
  for (std::size_t i = 0; i < depth; ++i)
    if (key[i] != '"' || key[key.size() - 1 - i] != '"') return false;
  return key.substr(depth, name.size()) == name;
}

}  // namespace

template <class Pred>
std::int32_t CteStore::last_with_name(std::string_view name, const std::string* folded, std::int32_t head,
                                      std::int32_t floor, Pred pred) const {
  auto named = [&](const Entry& e) { return may_name_one_cte(e.name, name) && pred(e); };
  // A name that is not plain ASCII may be any entry's under Unicode rules.
  if (!by_name || head < 0 || has_high_byte(name)) return last_on_chain(head, floor, named);
  const auto [first, last] = depths_after(head, floor);
  if (first > last) return -1;
  const std::string lowered = folded != nullptr ? std::string() : ascii_lower(name);
  const std::string& key = folded != nullptr ? *folded : lowered;
  const auto it = by_name->find(key);
  // The chain holds every entry the two buckets could give (`named` reads
  // the name as the buckets file it); it is walked when no longer than
  // their depths there.
  std::size_t asked = count_in(high_names, first, last);
  if (it != by_name->end()) asked += count_in(it->second, first, last);
  if (last - first + 1 <= asked) return last_on_chain(head, floor, named);
  auto high = [&](const Entry& e) { return e.high && named(e); };
  std::int32_t found = last_in(high_names, head, floor, high);
  if (it != by_name->end()) {
    auto filed = [&](const Entry& e) { return !e.high && e.folded == key && named(e); };
    found = std::max(found, last_in(it->second, head, std::max(found, floor), filed));
  }
  return found;
}

namespace {

// Whether entry `i` is seen from the chain ending at `head`: no later entry
// there has a name it matches (which hides it, in place or not).
bool visible(const CteStore& store, std::int32_t i, std::int32_t head) {
  // Nothing was added after it, or nothing was ever hidden.
  if (i == head || !store.hides) return true;
  const CteStore::Entry& had = store.at(i);
  return store.last_with_name(had.name, &had.folded, head, i, [&](const CteStore::Entry& later) {
    return cte_name_matches(had.name, had.quoted, later.name, later.quoted, later.dialect);
  }) < 0;
}

// The seen entry filed under `key`, or -1. An earlier entry of that key is
// hidden by the later one, which was filed there only after it.
std::int32_t find_entry(const CteStore& store, std::string_view key, std::int32_t head) {
  const std::int32_t i = store.last_with_key(key, head, -1, [](const CteStore::Entry&) { return true; });
  return i >= 0 && visible(store, i, head) ? i : -1;
}

}  // namespace

CteMap CteMap::from(const SourceMap& map, DialectType dialect) {
  CteMap out;
  // The keys of one map are distinct: none is held when its entry is filed.
  for (const auto& [key, source] : map) out.file(key, source, dialect, Place::Kept, -1);
  return out;
}

const ScopeSource* CteMap::find(std::string_view key) const {
  if (head_ < 0) return nullptr;
  const std::int32_t i = find_entry(*store_, key, head_);
  return i < 0 ? nullptr : &store_->at(i).source;
}

std::vector<std::pair<std::string_view, const ScopeSource*>> CteMap::entries() const {
  std::vector<std::pair<std::int32_t, std::int32_t>> seen;  // ordinal, entry
  for (std::int32_t x = head_; x >= 0; x = store_->at(x).parent)
    if (visible(*store_, x, head_)) seen.emplace_back(store_->at(x).ordinal, x);
  std::sort(seen.begin(), seen.end());
  std::vector<std::pair<std::string_view, const ScopeSource*>> out;
  out.reserve(seen.size());
  for (const auto& [ordinal, x] : seen) out.emplace_back(store_->at(x).key, &store_->at(x).source);
  return out;
}

std::string CteMap::add(const ast::Identifier& name, ScopeSource source, DialectType dialect, Place place) {
  std::string key = name.name;
  std::int32_t held = -1;
  // Another CTE of this spelling that the name does not match keeps its
  // entry: this one is filed under the name in quotes.
  while (head_ >= 0) {
    held = find_entry(*store_, key, head_);
    if (held < 0) break;
    const CteStore::Entry& had = store_->at(held);
    if (cte_name_matches(had.name, had.quoted, name.name, name.quoted, dialect)) break;
    key = '"' + key + '"';
  }
  file(key, std::move(source), dialect, place, held);
  return key;
}

void CteMap::file(std::string key, ScopeSource source, DialectType dialect, Place place, std::int32_t held) {
  if (!store_) store_ = std::make_shared<CteStore>();
  CteStore& store = *store_;
  const auto id = static_cast<std::int32_t>(store.entries.size());
  const CteEntryName name = cte_entry_name(source, key);
  std::int32_t ordinal = id;
  // A CTE filed under its own name where a seen entry is takes that one's
  // place; under a quoted key it never does (an entry held there that the
  // name matches is hidden, not replaced).
  if (place == Place::Kept && held >= 0 && name.name == key) ordinal = store.at(held).ordinal;
  if (!store.hides && head_ >= 0) {
    store.hides = store.last_with_name(name.name, nullptr, head_, -1, [&](const CteStore::Entry& had) {
      return cte_name_matches(had.name, had.quoted, name.name, name.quoted, dialect);
    }) >= 0;
  }
  // The same text in the entry's own key (which lies where it is): the
  // whole key, or the key less its pairs of quotes. `name` may view the
  // key given, which is moved.
  const std::size_t name_size = name.name.size();
  CteStore::Entry& e = store.entries.emplace_back();
  e.key = std::move(key);
  e.source = std::move(source);
  e.name = std::string_view(e.key).substr((e.key.size() - name_size) / 2, name_size);
  e.quoted = name.quoted;
  e.high = has_high_byte(e.name);
  if (!e.high) e.folded = ascii_lower(e.name);
  e.dialect = dialect;
  e.ordinal = ordinal;
  e.parent = head_;
  e.id = id;
  if (head_ >= 0) e.up = &store.at(head_);
  if (head_ < 0) {
    e.jump = id;
  } else {
    const CteStore::Entry& p = store.at(head_);
    const CteStore::Entry& pj = store.at(p.jump);
    e.depth = p.depth + 1;
    e.jump = p.depth - pj.depth == pj.depth - store.at(pj.jump).depth ? pj.jump : head_;
  }
  head_ = id;
  if (store.by_key) {
    store.index(id);
  } else if (store.entries.size() > CteStore::kScanned) {
    store.by_key.emplace();
    store.by_name.emplace();
    for (std::int32_t i = 0; i <= id; ++i) store.index(i);
  }
}

std::size_t CteMap::stored_entries() const noexcept { return store_ ? store_->entries.size() : 0; }

CteEntryName cte_entry_name(const ScopeSource& source, std::string_view key) {
  const ast::Cte* cte = source.expression != nullptr ? source.expression->get_if<ast::Cte>() : nullptr;
  if (cte != nullptr && (cte->alias.name == key || is_wrapped_name(key, cte->alias.name)))
    return {cte->alias.name, cte->alias.quoted};
  return {key, false};
}

CteMatch find_cte(const CteMap& ctes, const ast::Identifier& name, DialectType dialect) {
  if (ctes.head_ < 0) return {};
  // A later CTE hides every earlier one its name matches: the last match is
  // the innermost, seen whatever the spelling of the others.
  const std::int32_t i = ctes.store_->last_with_name(name.name, nullptr, ctes.head_, -1, [&](const CteStore::Entry& e) {
    return cte_name_matches(e.name, e.quoted, name.name, name.quoted, dialect);
  });
  if (i < 0) return {};
  const CteStore::Entry& e = ctes.store_->at(i);
  return {&e.key, &e.source};
}

}  // namespace varilex::optimizer
