/*
 * Decides whether one table list can stand in for another, returning the caller's own pointer or
 * null. Both lists must pass the plainness test before names are compared.
 */
#include "native/services/validation/schema_match.h"

#include <algorithm>

#include "sql/support/ascii.h"

namespace vantrel::validation {

namespace {

// A single key, alias, reference or uniqueness mark disqualifies the table.
bool is_plain(const SchemaTable& t) {
  if (t.schema || !t.aliases.empty() || !t.primary_key.empty() || !t.unique_keys.empty() || !t.foreign_keys.empty())
    return false;
  return std::none_of(t.columns.begin(), t.columns.end(),
                      [](const auto& c) { return c.references || c.primary_key || c.unique; });
}

bool all_plain(const std::vector<SchemaTable>& tables) { return std::all_of(tables.begin(), tables.end(), is_plain); }

}  // namespace

const std::vector<SchemaTable>* plain_schema_match(const std::vector<SchemaTable>* first,
                                                   const std::vector<SchemaTable>* second) {
  if (first == nullptr || !all_plain(*first)) return nullptr;
  if (second == nullptr) return first;
  if (!all_plain(*second) || first->size() != second->size()) return nullptr;
  // Tables are found by name, so their order may differ, but columns are compared by position:
  // (id, name) does not match (name, id).
  for (const SchemaTable& table : *first) {
    auto other = std::find_if(second->begin(), second->end(),
                              [&](const SchemaTable& t) { return ascii::iequals(t.name, table.name); });
    if (other == second->end() || other->columns.size() != table.columns.size()) return nullptr;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
      if (!ascii::iequals(table.columns[i].name, other->columns[i].name)) return nullptr;
  }
  return first;
}

}  // namespace vantrel::validation
