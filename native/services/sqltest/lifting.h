// The CTEs that steps bring (lifted lists, or a leading WITH clause still in
// their body) moved into the one top-level WITH clause of a comparison: kept
// once when several steps bring the same CTE, renamed or refused when two
// differ under one name and the dialect (T-SQL) allows no nested WITH.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "native/services/sqltest/cte_slices.h"
#include "native/services/sqltest/render_records.h"
#include "sql/support/result.h"

namespace vantrel::sqltest {

struct LiftedCte {
  std::string key;   // unquoted, lower-cased
  std::string name;  // as written into the definition
  std::string body;
  std::string source;
  std::string owner;
};

struct LiftContext {
  std::vector<LiftedCte> lifted;
  std::map<std::string, std::uint32_t> step_names;
  std::uint64_t counter = 0;
  ScanFlags flags;
  bool tsql() const { return flags.bracket_identifiers; }
};

using BodyResult = Result<std::string, std::string>;

BodyResult actual_cte_body(LiftContext& ctx, const ChainStep& step, bool enabled);
BodyResult expected_cte_body(LiftContext& ctx, const ChainStep& step, std::string_view expected_sql, bool enabled);
BodyResult assertion_cte_body(LiftContext& ctx, const AssertionStep& assertion, bool enabled, std::string_view label);
// Takes the lifted CTEs out of the context as definitions.
std::vector<std::string> lifted_cte_definitions(LiftContext& ctx);

}  // namespace vantrel::sqltest
