// The output columns of a query and, where they can be told, their declared
// types as type texts: through CTEs, derived tables, VALUES lists, set
// operations and star projections, from a table of function return types,
// a few fixed rules and the columns of the known relations.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/dialects/dialect_type.h"

namespace vantrel::validation {

using TypeText = std::optional<std::string>;

// The type of a NULL literal: a zero byte and NULL, never a real spelling.
inline constexpr std::string_view kNullTypeMarker{"\0NULL", 5};

// (column name, optional type text), in order; shared between the maps and
// scopes that hold it.
using RelationColumns = std::vector<std::pair<std::string, TypeText>>;
using SharedColumns = std::shared_ptr<const RelationColumns>;

struct InferredColumn {
  std::string name;
  TypeText type;
  bool operator==(const InferredColumn&) const = default;
};

struct KnownRelation {
  std::string name;
  RelationColumns columns;
};

// Blanks dropped, upper-cased; STRING and VARCHAR read as TEXT, INTEGER as INT.
std::string canonical_type_name(std::string_view type);
// The type of one output column from two branches (see the NULL marker).
TypeText merge_column_types(const TypeText& a, const TypeText& b);
// The first column of that name, else the first equal ignoring ASCII case.
std::optional<TypeText> lookup_relation_column(const RelationColumns& columns, std::string_view name);
// "TEXT", "STRING", or a text of seven bytes or more beginning "VARCHAR".
bool is_text_type(std::string_view type);

// The type text one projection yields by the rules alone (the function
// return types and the fixed rules), through aliases and parentheses; it
// stands outside any query, so a column reference gives none.
TypeText infer_projection_type(const std::unordered_map<std::string, std::string>& function_return_types,
                               varilex::DialectType dialect, const varilex::Expression& projection);
// Whether a projection's type differs from the `declared` type text, both
// compared in their canonical form: a NULL literal never differs, and a
// projection whose type cannot be told always does.
bool projection_type_differs(std::string_view declared,
                             const std::unordered_map<std::string, std::string>& function_return_types,
                             varilex::DialectType dialect, const varilex::Expression& projection);

struct InferredRelation {
  std::vector<InferredColumn> columns;
  // Some type came from the library's annotation, not from the rules.
  bool used_fallback = false;
};

// The output columns of `query` over the known relations (a later relation
// whose lower-cased name repeats an earlier one replaces it).
InferredRelation infer_relation_columns(const varilex::Expression& query, const std::vector<KnownRelation>& relations,
                                        const std::unordered_map<std::string, std::string>& function_return_types,
                                        varilex::DialectType dialect);

}  // namespace vantrel::validation
