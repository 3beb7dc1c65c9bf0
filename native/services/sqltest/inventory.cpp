/*
 * Sorts the CTEs of a test by name prefix and works out which of them a SQL text needs.
 * collect_test_ctes does the sorting, build_helper_scope derives one helper per model, source,
 * seed or dbt_ref mock, and that scope must be stored in the inventory before select_helper_ctes
 * reads it. Names found by referenced_names drive resolve_helper_closure, which follows them from
 * CTE to CTE and puts dependencies ahead of their users.
 */
#include "native/services/sqltest/inventory.h"

#include <optional>
#include <unordered_set>
#include <utility>

#include "sql/support/ascii.h"
#include "sql/tokens/unicode.h"

namespace vantrel::sqltest {

namespace {

// Keeps the order of first use. referenced_names passes the same set for bare and quoted names, so
// orders and "Orders" in one text give the single entry orders.
void push_unique_lowercase(std::unordered_set<std::string>& seen, std::vector<std::string>& names,
                           std::string_view name) {
  std::string lower = ascii::lower(name);
  if (seen.insert(lower).second) names.push_back(std::move(lower));
}

// Tells whether the match at pos starts in the middle of a word. It steps back over at most three
// UTF-8 continuation bytes to the start of the preceding code point, because the last byte alone
// cannot classify a multi-byte letter.
bool continues_word(std::string_view text, std::size_t pos) {
  if (pos == 0) return false;
  // The code point that ends just before `pos`.
  std::size_t p = pos - 1;
  while (p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80 && pos - p < 4) --p;
  char32_t c = 0;
  varilex::unicode::utf8_step(text, p, c);
  if (c < 0x80) return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return varilex::unicode::is_alphanumeric_above_ascii(c);
}

// An entry of the closure walk: a helper, or an other authored CTE.
struct Entry {
  bool helper;
  std::size_t pos;
  bool operator<(const Entry& o) const { return std::pair(helper, pos) < std::pair(o.helper, o.pos); }
};

// Every entry reachable from `names`, each after what it uses. Iterative, so
// long chains of CTEs cannot exhaust the stack.
std::vector<Entry> resolve_helper_closure(const HelperScope& scope, const std::vector<std::string>& names) {
  std::vector<Entry> result;
  std::set<Entry> visited;
  struct Frame {
    const std::vector<std::string>* names;
    std::size_t next;
    std::optional<Entry> owner;
  };
  std::vector<Frame> stack{{&names, 0, std::nullopt}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    // An entry is emitted once all its names are handled: with a reading b and b reading c, a walk
    // from a gives c, b, a.
    if (f.next == f.names->size()) {
      if (f.owner) result.push_back(*f.owner);
      stack.pop_back();
      continue;
    }
    const std::string& name = (*f.names)[f.next++];
    std::optional<Entry> e;
    if (auto it = scope.cte_index.find(name); it != scope.cte_index.end())
      e = Entry{false, it->second};
    else if (auto h = scope.helper_index.find(name); h != scope.helper_index.end())
      e = Entry{true, h->second};
    // Names that are neither a CTE nor a helper are dropped. An entry is marked before its own
    // names are walked, so a cycle ends here instead of pushing the entry again.
    if (!e || !visited.insert(*e).second) continue;
    const std::vector<std::string>& own = e->helper ? scope.helpers[e->pos].refs : scope.cte_refs[e->pos];
    // push_back may move the frames, so f must not be used after this line. The name list the new
    // frame points to belongs to the scope and stays in place.
    stack.push_back({&own, 0, e});
  }
  return result;
}

}  // namespace

TestCteInventory collect_test_ctes(const std::vector<CteInput>& authored, const std::vector<CteInput>& expected,
                                   const std::vector<CteInput>& assertions, CteNames names) {
  TestCteInventory inv;
  inv.names = names;
  struct Kind {
    std::string_view prefix;
    SortedMap* map;
  };
  const Kind kinds[] = {{"__ref__", &inv.model_mocks},       {"__source__", &inv.source_mocks},
                        {"__seed__", &inv.seed_mocks},       {"__dbt_ref__", &inv.dbt_ref_mocks},
                        {"__table_fn__", &inv.table_function_mocks}};
  for (const CteInput& cte : authored) {
    std::string_view name = cte.name;
    bool sorted = false;
    // The key is the name without its prefix: __seed__countries lands in seed_mocks as countries.
    // A later CTE with the same key replaces the earlier one.
    for (const Kind& k : kinds)
      if (name.starts_with(k.prefix)) {
        (*k.map)[std::string(name.substr(k.prefix.size()))] = cte.sql_body;
        sorted = true;
        break;
      }
    if (sorted || name.starts_with("__assert__")) continue;
    inv.other_ctes.push_back(cte);
  }
  for (const CteInput& cte : expected) {
    std::string_view name = cte.name;
    if (name.starts_with("__expected__")) name.remove_prefix(12);
    inv.expected_sql_by_model[std::string(name)] = cte.sql_body;
  }
  for (const CteInput& cte : assertions) {
    std::string_view name = cte.name;
    if (name.starts_with("__assert__")) name.remove_prefix(10);
    inv.assertions.emplace_back(std::string(name), cte.sql_body);
  }
  return inv;
}

const SortedMap& mocks_of_kind(const TestCteInventory& inv, std::size_t kind) {
  switch (kind) {
    case 0:
      return inv.model_mocks;
    case 1:
      return inv.source_mocks;
    case 2:
      return inv.seed_mocks;
    default:
      return inv.dbt_ref_mocks;
  }
}

// The exact name is tried first, so a key that itself holds a dot wins over the joined form. The
// pointer leads into the inventory's map and lasts as long as that entry.
const std::string* mock_key_for(const TestCteInventory& inv, std::size_t kind, std::string_view name) {
  const SortedMap& mocks = mocks_of_kind(inv, kind);
  if (auto it = mocks.find(name); it != mocks.end()) return &it->first;
  // A name with a dot cannot be written in a plain CTE name.
  if (kind != kSourceMocks || name.find('.') == std::string_view::npos) return nullptr;
  std::string joined;
  for (char c : name) {
    if (c == '.')
      joined += "__";
    else
      joined += c;
  }
  auto it = mocks.find(joined);
  return it == mocks.end() ? nullptr : &it->first;
}

std::vector<std::string> referenced_names(std::string_view text, const ReferencePatterns& patterns) {
  Spans spans = protected_spans(patterns.protected_span, text);
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const PatternMatch& m : patterns.bare_identifier.find_all(text)) {
    if (continues_word(text, m.start) || is_protected(spans, m.start)) continue;
    push_unique_lowercase(seen, names, text.substr(m.start, m.end - m.start));
  }
  for (const auto& [start, end] : spans) {
    char q = text[start];
    // Strings and comments fail the test on the first character, and an identifier without its
    // closing quote fails the test on the last. "Raw Orders" gives raw orders.
    if ((q == '"' || q == '`') && end - start >= 2 && text[end - 1] == q)
      push_unique_lowercase(seen, names, text.substr(start + 1, end - start - 2));
  }
  return names;
}

HelperScope build_helper_scope(const TestCteInventory& inv, const ReferencePatterns& patterns) {
  HelperScope scope;
  std::vector<NamedSql> others;
  for (const CteInput& c : inv.other_ctes) others.emplace_back(inv.names.text(c.name), c.sql_body);
  for (std::size_t kind = 0; kind < 4; ++kind)
    for (const auto& [key, sql] : mocks_of_kind(inv, kind)) {
      std::string marker = std::string(kMarkerPrefixes[kind]) + key;
      std::string written = inv.names.text(marker);
      // The stored SQL has the other CTEs in front, but refs come from the bare mock, so they hold
      // just the names the mock itself uses. written is built earlier because marker is moved from
      // here.
      scope.helpers.push_back(
          {std::move(marker), std::move(written), key, with_ctes(sql, others), referenced_names(sql, patterns)});
    }
  // Runs parallel to inv.other_ctes: position i means the same CTE in both, and cte_index relies
  // on it.
  for (const CteInput& c : inv.other_ctes) scope.cte_refs.push_back(referenced_names(c.sql_body, patterns));
  for (std::size_t i = 0; i < inv.other_ctes.size(); ++i) scope.cte_index[ascii::lower(inv.other_ctes[i].name)] = i;
  for (std::size_t i = 0; i < scope.helpers.size(); ++i) {
    scope.helper_index[ascii::lower(scope.helpers[i].name)] = i;
    scope.helper_by_name[scope.helpers[i].name] = i;
  }
  return scope;
}

const std::string* helper_sql(const HelperScope& scope, std::string_view name) {
  auto it = scope.helper_by_name.find(std::string(name));
  return it == scope.helper_by_name.end() ? nullptr : &scope.helpers[it->second].sql;
}

std::vector<const HelperCte*> helper_dependencies(const HelperScope& scope, std::string_view name) {
  std::vector<const HelperCte*> out;
  auto it = scope.helper_by_name.find(std::string(name));
  if (it == scope.helper_by_name.end()) return out;
  // In a cycle the walk can return to the helper it started from, which must not count as its own
  // dependency. Other CTEs are followed but left out of the answer, since each helper's SQL
  // already carries them in front.
  for (const Entry& e : resolve_helper_closure(scope, scope.helpers[it->second].refs))
    if (e.helper && e.pos != it->second) out.push_back(&scope.helpers[e.pos]);
  return out;
}

Result<SelectedHelpers, std::string> select_helper_ctes(std::string_view sql, const TestCteInventory& inv,
                                                        const ReferencePatterns& patterns, std::string_view test_name) {
  SelectedHelpers out;
  const HelperScope& scope = inv.helper_scope;
  if (inv.other_ctes.empty() && scope.helpers.empty()) return out;
  for (const Entry& e : resolve_helper_closure(scope, referenced_names(sql, patterns))) {
    if (e.helper) {
      const HelperCte& h = scope.helpers[e.pos];
      out.mock_keys.insert(h.key);
      out.ctes.emplace_back(h.written, h.sql);
      continue;
    }
    const CteInput& c = inv.other_ctes[e.pos];
    std::string lower = ascii::lower(c.name);
    // Only CTEs the text reaches are checked, so an unused __actual causes no failure here. The
    // lower-cased comparison also refuses __Actual__orders.
    if (lower == "__expected" || lower == "__actual" || lower.starts_with("__actual__"))
      return make_err("compile_input:SQL test '" + std::string(test_name) + "' defines CTE '" + c.name +
                      "', which conflicts with the generated CTE");
    out.ctes.emplace_back(inv.names.text(c.name), c.sql_body);
  }
  return out;
}

}  // namespace vantrel::sqltest
