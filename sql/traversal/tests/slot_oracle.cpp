/*
 * Reads a text table of child slots and works out from it which slot paths a filled node of a
 * given kind should have. `load` sorts the lines into kinds, records and choices. `expand_kind`
 * then spells out a kind's templates, follows each " -> " into the record it names, and takes for
 * each choice the alternative that the plan gives. `choices_reached` tells beforehand which
 * choices a plan may have to settle. The expansion mode is kept in the oracle itself, so one
 * oracle must not run two expansions at once.
 */
#include "sql/traversal/tests/slot_oracle.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace varilex::testing_slots {

namespace {

std::string trim(std::string s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Blank items are dropped, so "a, , b" gives two templates and an empty text gives an empty list.
std::vector<std::string> split_templates(const std::string& rest) {
  std::vector<std::string> out;
  std::stringstream ss(rest);
  std::string item;
  while (std::getline(ss, item, ',')) {
    item = trim(item);
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// The marks belong to the templates, not to real paths: "from?.expressions[]" becomes
// "from.expressions[]".
std::string strip_marks(const std::string& t) {
  std::string out;
  for (char c : t)
    if (c != '?') out.push_back(c);
  return out;
}

// No dot is added beside an empty side, so top-level paths do not start with one.
std::string join(const std::string& prefix, const std::string& path) {
  if (prefix.empty()) return path;
  if (path.empty()) return prefix;
  return prefix + "." + path;
}

}  // namespace

std::optional<SlotOracle> SlotOracle::load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  SlotOracle o;
  std::string line;
  int lineno = 0;
  while (std::getline(in, line)) {
    ++lineno;
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    // The form "Name = @Record" gives a kind whose slots are those of a choice or record. It is
    // looked for before the colon, since such a line needs none; the 4 skips " = @".
    if (auto eq = line.find(" = @"); eq != std::string::npos) {
      OracleEntry e;
      e.choice_payload = trim(line.substr(eq + 4));
      std::string name = line.substr(0, eq);
      o.kind_order_.push_back(name);
      o.kinds_[name] = std::move(e);
      continue;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos) {
      error = "line " + std::to_string(lineno) + ": no colon";
      return std::nullopt;
    }
    std::string head = line.substr(0, colon);
    std::string rest = trim(line.substr(colon + 1));
    // "@R: a, b" is a plain record. "@R|x: a" adds the alternative x to the choice R, so a choice
    // is spread over several lines and its alternatives keep their file order.
    if (head[0] == '@') {
      head = head.substr(1);
      auto bar = head.find('|');
      if (bar == std::string::npos) {
        o.records_[head] = split_templates(rest);
      } else {
        o.choices_[head.substr(0, bar)].emplace_back(head.substr(bar + 1), split_templates(rest));
      }
      continue;
    }
    OracleEntry e;
    if (rest == "(pass-through)")
      e.pass_through = true;
    else
      e.templates = split_templates(rest);
    o.kind_order_.push_back(head);
    o.kinds_[head] = std::move(e);
  }
  return o;
}

bool SlotOracle::is_choice(const std::string& record) const { return choices_.count(record) != 0; }

std::vector<std::string> SlotOracle::alternatives_with_slots(const std::string& record) const {
  std::vector<std::string> out;
  auto it = choices_.find(record);
  if (it == choices_.end()) return out;
  // "*" stands for the alternatives not listed by name, so it is never offered as a choice; here
  // those without slots are left out too.
  for (const auto& [alt, t] : it->second)
    if (alt != "*" && !t.empty()) out.push_back(alt);
  return out;
}

std::vector<std::string> SlotOracle::alternatives(const std::string& record) const {
  std::vector<std::string> out;
  auto it = choices_.find(record);
  if (it == choices_.end()) return out;
  for (const auto& [alt, t] : it->second)
    if (alt != "*") out.push_back(alt);
  return out;
}

// Follows references from the kind without a plan, so it goes into every alternative of a choice.
// `visited` ends the walk when records refer to each other in a circle.
std::vector<std::string> SlotOracle::choices_reached(const std::string& kind) const {
  std::set<std::string> seen;
  std::vector<std::string> order;
  std::vector<std::string> work{kind};
  std::set<std::string> visited;
  auto targets_of = [](const std::vector<std::string>& ts) {
    std::vector<std::string> r;
    for (const auto& t : ts)
      if (auto a = t.find(" -> "); a != std::string::npos) r.push_back(t.substr(a + 4));
    return r;
  };
  while (!work.empty()) {
    // Taken from the back: of two targets A and B pushed in that order, B and all it leads to come
    // first in the result.
    std::string n = work.back();
    work.pop_back();
    if (!visited.insert(n).second) continue;
    std::vector<std::string> ts;
    if (auto c = choices_.find(n); c != choices_.end()) {
      if (seen.insert(n).second) order.push_back(n);
      for (const auto& [alt, t] : c->second)
        for (auto& x : targets_of(t)) work.push_back(x);
      continue;
    }
    if (auto r = records_.find(n); r != records_.end()) {
      ts = r->second;
    } else if (auto k = kinds_.find(n); k != kinds_.end()) {
      if (!k->second.choice_payload.empty()) {
        work.push_back(k->second.choice_payload);
        continue;
      }
      ts = k->second.templates;
    }
    for (auto& x : targets_of(ts)) work.push_back(x);
  }
  return order;
}

// Appends to `out` as it goes, so after a false return the list may hold only part of the paths.
bool SlotOracle::expand_list(const std::vector<std::string>& templates, const std::string& prefix,
                             const std::map<std::string, std::string>& plan, std::vector<std::string>& stack,
                             std::vector<std::string>& out, std::string& error) const {
  for (const auto& t : templates) {
    auto arrow = t.find(" -> ");
    // Only the slot before the arrow is tested. One marked optional or a list is skipped with
    // everything below it, as a minimal node leaves it unfilled.
    if (minimal_) {
      const std::string head = arrow == std::string::npos ? t : t.substr(0, arrow);
      if (head.find('?') != std::string::npos || head.find("[]") != std::string::npos) continue;
    }
    std::string path = strip_marks(arrow == std::string::npos ? t : t.substr(0, arrow));
    std::string full = join(prefix, path);
    if (arrow == std::string::npos) {
      out.push_back(full);
    } else if (!expand_record(t.substr(arrow + 4), full, plan, stack, out, error)) {
      return false;
    }
  }
  return true;
}

bool SlotOracle::expand_record(const std::string& name, const std::string& prefix,
                               const std::map<std::string, std::string>& plan, std::vector<std::string>& stack,
                               std::vector<std::string>& out, std::string& error) const {
  const bool nested = std::find(stack.begin(), stack.end(), name) != stack.end();
  if (auto c = choices_.find(name); c != choices_.end()) {
    if (nested) return true;  // a choice inside itself is filled without slots
    auto p = plan.find(name);
    if (p == plan.end()) {
      error = "no alternative planned for " + name;
      return false;
    }
    const std::vector<std::string>* templates = nullptr;
    bool star = false;
    for (const auto& [alt, t] : c->second) {
      if (alt == p->second) templates = &t;
      if (alt == "*") star = true;
    }
    // A planned alternative missing from the table is an error, unless the choice has a "*" line;
    // then it counts as one without slots and adds no path.
    if (!templates) {
      if (star) return true;
      error = "unknown alternative " + name + "|" + p->second;
      return false;
    }
    stack.push_back(name);
    bool ok = expand_list(*templates, prefix, plan, stack, out, error);
    stack.pop_back();
    return ok;
  }
  // A record may stand inside itself up to three deep; the fourth entry fails, which keeps a
  // circular table from recursing without end.
  if (std::count(stack.begin(), stack.end(), name) > 2) {
    error = "record " + name + " nests itself";
    return false;
  }
  const std::vector<std::string>* templates = nullptr;
  if (auto r = records_.find(name); r != records_.end()) {
    templates = &r->second;
  } else if (auto k = kinds_.find(name); k != kinds_.end()) {
    // The kind adds no segment of its own, so the prefix is handed on unchanged.
    if (!k->second.choice_payload.empty()) return expand_record(k->second.choice_payload, prefix, plan, stack, out, error);
    if (k->second.pass_through) {
      // A pass-through node's child has no segment, so its path is that of the node itself.
      out.push_back(prefix);
      return true;
    }
    templates = &k->second.templates;
  } else {
    error = "unknown record " + name;
    return false;
  }
  stack.push_back(name);
  bool ok = expand_list(*templates, prefix, plan, stack, out, error);
  stack.pop_back();
  return ok;
}

std::optional<std::vector<std::string>> SlotOracle::expand_kind(const std::string& kind,
                                                                const std::map<std::string, std::string>& plan,
                                                                std::string& error, bool minimal) const {
  // The expansion is const but needs the mode in its helpers.
  struct ModeGuard {
    bool& flag;
    ModeGuard(bool& f, bool v) : flag(f) { flag = v; }
    // Runs on each return, the failing ones included, so the next expansion does not inherit the
    // minimal mode.
    ~ModeGuard() { flag = false; }
  } guard(const_cast<SlotOracle*>(this)->minimal_, minimal);
  auto k = kinds_.find(kind);
  if (k == kinds_.end()) {
    error = "unknown kind " + kind;
    return std::nullopt;
  }
  std::vector<std::string> out;
  std::vector<std::string> stack;
  if (k->second.pass_through) {
    // One child with the empty path, which differs from an empty list, meaning no child.
    out.push_back("");
    return out;
  }
  if (!k->second.choice_payload.empty()) {
    if (!expand_record(k->second.choice_payload, "", plan, stack, out, error)) return std::nullopt;
    return out;
  }
  // The kind counts as its own first level for the nesting limit in `expand_record`.
  stack.push_back(kind);
  if (!expand_list(k->second.templates, "", plan, stack, out, error)) return std::nullopt;
  return out;
}

}  // namespace varilex::testing_slots
