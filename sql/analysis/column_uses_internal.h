// What the column-use collector (column_use_collector.cpp) hands the lineage
// reads (column_use_lineage.cpp): the uses read from the written tree, each
// reference or lineage read still to do, and the match keys both compare by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/analysis/analysis_internal.h"
#include "sql/ast/expression.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"

namespace varilex::analysis {

// The match key of `name` for a lookup: the name itself when it is one (no
// copy), else its folding, kept in `storage`.
inline const std::string& match_key_in(const std::string& name, DialectType dialect, std::string& storage) {
  return optimizer::name_key_in(name, dialect, false, storage);
}
// The match key of a name as written: a quoted one by the dialect's rule
// for quoted names (most keep their case), as the resolver keys it.
inline const std::string& identifier_key_in(const ast::Identifier& id, DialectType dialect, std::string& storage) {
  if (!id.quoted) return match_key_in(id.name, dialect, storage);
  storage = optimizer::quoted_name_key(id.name, dialect);
  return storage;
}
using Span = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

// What a column of the written tree resolves to: a reference, or a read of
// the analysed tree's lineage, put off until that tree is laid out (the
// written tree may be given up to qualification before).
struct UseItem {
  enum class Kind : std::uint8_t { Reference, Source, Output, Subquery };
  Kind kind = Kind::Reference;
  bool unqualified = false;
  // The use scope whose lineage is read, by its order of visit.
  std::uint32_t scope = 0;
  // Source: the source's key, by its place in the names of the uses, and
  // the column, by its place and length in their column text.
  std::uint32_t source = 0;
  std::uint32_t column = 0;
  std::uint32_t column_size = 0;
  // Output: its position; Subquery: the subquery's among the scope's.
  std::size_t index = 0;
  Span span;
  // Source: the schema table's columns the column was found in, when the
  // source is a table whose columns the schema lists.
  const SchemaTableColumns* listed_in = nullptr;
  // Source: the source is a PIVOT, UNPIVOT or MATCH_RECOGNIZE whose input's
  // column is read.
  bool input = false;
  // Source with input: how far below the source, in a chain of items each
  // the input of the one above, the item whose input is read stands (0: the
  // source itself).
  std::uint32_t chained = 0;
  // Source: the column was written quoted (matched by the rule for quoted
  // names where it is read through a query).
  bool quoted = false;
  // Reference: the reference itself.
  std::unique_ptr<ColumnUseReference> reference;
  // Output: what the column resolves to when that output cannot be traced.
  std::unique_ptr<std::vector<UseItem>> otherwise;
  // Output read by name: `index` is the item's place in the select list as
  // written, which is its output position only while no star stands before
  // it (an expanded star is as many items as it has columns). Where stars
  // stand, what finds the item again in the analysed list: whether one
  // stands before it and after it, how many items follow it, and where its
  // name stands in the text.
  bool by_item = false;
  // Output: every output of the query, however many a star in it stands
  // for once expanded (`index` unused).
  bool all_outputs = false;
  // Output: the one output of the analysed query that has the name whose
  // match key stands where a Source's column does (`index` unused), else
  // `otherwise`.
  bool by_name = false;
  bool star_before = false;
  bool star_after = false;
  std::uint32_t items_after = 0;
  std::optional<std::uint64_t> anchor;
};
using Items = std::vector<UseItem>;

// Where a select item's name stands in the text: its alias's place, else
// its column's. Qualification and star expansion keep it (an alias they
// put over a column has no place of its own, the column keeps its), and the
// items a star expands to have none.
std::optional<std::uint64_t> item_anchor(const Expression& item);

// The column uses as read from the written tree, their lineage reads to do.
struct WrittenColumnUses {
  // The references of a use, in order (a range of `items`): whether those
  // a table gives are checked against the schema's columns once traced.
  struct Use {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool schema_checked = false;
  };
  // A visited scope, by order of visit (depth first, as the uses are).
  struct Scope {
    bool traced = false;
    // The written scope while it lives: where the analysed tree has no
    // scope of the same place, the lineage runs over it.
    const optimizer::QueryScope* written = nullptr;
    // How many CTE, derived table, subquery, UDTF and branch scopes it has.
    std::array<std::size_t, 5> children{};
    // Set when the uses are finished: the scope the lineage runs over.
    const optimizer::QueryScope* analysed = nullptr;
    // What the reads here take from the analysed scope of the same place:
    // its subquery scopes by position, its sources by key.
    bool reads_subqueries = false;
    std::vector<std::uint32_t> read_sources;
    // A set operand written as a parenthesised query.
    bool bare_operand = false;
  };
  std::vector<ColumnUse> uses;
  std::vector<Use> pending;
  // The references of every use, one after another (no list per use).
  Items items;
  std::vector<Scope> scopes;
  // The source keys and column names the lineage reads name (growing
  // without moving the names already in).
  std::deque<std::string> names;
  // The column names the lineage reads name, one after another (no string
  // of its own per read).
  std::string column_text;
  std::uint32_t name(const std::string& text) {
    names.push_back(text);
    return static_cast<std::uint32_t>(names.size() - 1);
  }
};

}  // namespace varilex::analysis
