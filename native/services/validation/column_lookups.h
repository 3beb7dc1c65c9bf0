// Column lookups over one query scope for the service's own checks and the
// clause column-use analysis: whether a source provides a column, and the
// columns one clause expression uses with the source each comes from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/optimizer/resolve/resolver.h"

namespace vantrel::validation {

// One column that a clause uses.
struct ClauseColumnUse {
  std::string context;
  // The SQL of the whole clause expression, shared by the uses of one
  // clause: each use has it, so the uses of a long clause would otherwise
  // hold its text once per column in it.
  std::shared_ptr<const std::string> expression_sql;
  std::string source_name;
  std::string source_alias;
  std::string column;
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
  std::optional<std::uint64_t> line;
  std::optional<std::uint64_t> column_offset;
};

// The source's columns hold `column` (ASCII letters compared without
// case); a source whose columns cannot be listed provides every column
// when the scope knows it by that name (same comparison).
bool source_provides_column(varilex::optimizer::Resolver& resolver, const std::string& source,
                            std::string_view column);

// The column references of `expression` that one source of the scope
// provides, in pre-order, each with its source and position.
void resolve_clause_column(varilex::optimizer::Resolver& resolver, const varilex::Expression& expression,
                           std::string_view context, std::vector<ClauseColumnUse>& out);

// Names the source of `use`: the scope's source under `key` (a second
// source of one name is keyed past a NUL: the name is what was written).
void name_use_source(ClauseColumnUse& use, std::string_view key, const varilex::optimizer::ScopeSource& source);

// The display text of an identifier (double quotes around a quoted one).
std::string display_identifier(const varilex::ast::Identifier& id);

}  // namespace vantrel::validation
