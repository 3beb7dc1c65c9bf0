// The index of a table of scopes by the scopes' addresses: each scope is
// found at its place in the table, whatever the table's order, and a scope
// outside it, also one whose address lies between two of the table's, is
// not found.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sql/analysis/scope_address_index.h"
#include "sql/optimizer/scope/query_scope.h"

namespace varilex::analysis {
namespace {

struct Entry {
  const optimizer::QueryScope* scope = nullptr;
};

TEST(ScopeAddressIndex, FindsEachScopeAtItsPlaceAndNoOther) {
  // Scopes side by side, so their addresses rise with their number.
  const std::vector<optimizer::QueryScope> scopes(6);
  // The table lists them out of address order and leaves out scope 2.
  const std::vector<std::size_t> listed = {4, 0, 5, 1, 3};
  std::vector<Entry> table;
  for (std::size_t s : listed) table.push_back({&scopes[s]});
  ScopeAddressIndex<std::uint32_t> index;
  index.build(table);
  for (std::size_t place = 0; place < listed.size(); ++place)
    EXPECT_EQ(index.find(scopes[listed[place]]), std::optional<std::uint32_t>(place)) << "scope " << listed[place];
  EXPECT_EQ(index.find(scopes[2]), std::nullopt);
  const optimizer::QueryScope elsewhere;
  EXPECT_EQ(index.find(elsewhere), std::nullopt);
  // Laid out again over another table, it forgets the first.
  index.build(std::vector<Entry>{{&scopes[2]}});
  EXPECT_EQ(index.find(scopes[2]), std::optional<std::uint32_t>(0));
  EXPECT_EQ(index.find(scopes[4]), std::nullopt);
  index.clear();
  EXPECT_EQ(index.find(scopes[2]), std::nullopt);
}

}  // namespace
}  // namespace varilex::analysis
