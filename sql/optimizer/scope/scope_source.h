// A relation a query reads, as a scope lists it: a table, a derived table,
// a CTE or a table function.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_literals.h"

namespace varilex::optimizer {

enum class SourceKind : std::uint8_t { Table = 1, Query = 2, Cte = 3, TableFunction = 4 };

struct ScopeSource {
  // For a table read under an alias: the alias text.
  std::optional<std::string> alias;
  // The node that defines the source; never null once registered.
  const Expression* expression = nullptr;
  // The FROM or JOIN item that reads it where that is not `expression`: a
  // CTE's source points at its definition, and this at the table naming it.
  const Expression* item = nullptr;
  // Keeps `expression` alive when the scope built it.
  std::shared_ptr<const Expression> owner;
  // For a CTE read under an alias with a column list: that list, which
  // renames the CTE's first columns here (it lies in the reading Table node).
  const std::vector<ast::Identifier>* renamed_columns = nullptr;
  // The source's query got a child scope of its own.
  bool has_scope = false;
  // The source's name is that of the one column it makes, not a table's
  // (an ARRAY JOIN's `array AS x`): the column is written unqualified.
  bool names_its_value = false;
  // A relation of a join in parentheses under an alias: the SELECT's
  // clauses see the alias's columns, not its own; the join's conditions,
  // qualified against a scope without the alias, do.
  bool behind_alias = false;
  SourceKind kind = SourceKind::Table;
};

}  // namespace varilex::optimizer
