// The queries of a model that the rules examine one by one: the query, the
// queries of its CTEs and its parenthesized set-operation operands.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace varilex {
class Expression;
}
namespace varilex::ast {
struct Identifier;
struct With;
}  // namespace varilex::ast

namespace vantrel::rules {

// The query first, then the scope trees of its CTEs in declaration order,
// then those of its parenthesized set-operation operands. Derived tables and
// expression subqueries are not scopes.
std::vector<const varilex::Expression*> collect_scope_tree(const varilex::Expression& query);

// The expression inside any parentheses written around it.
const varilex::Expression& strip_parens(const varilex::Expression& e);
// The expression under any aliases.
const varilex::Expression& unaliased(const varilex::Expression& e);

// The WITH clause of a SELECT or set operation, or null.
const varilex::ast::With* query_with(const varilex::Expression& query);

// Where a name starts (its span holds the position after it); 1, 1 without a
// span.
std::pair<std::uint64_t, std::uint64_t> name_start(const varilex::ast::Identifier& id);

// Where an expression's first written name starts: the tree keeps positions
// on names only, so an expression that opens with a literal or a function is
// placed at its first name; nothing when it holds no name.
std::optional<std::pair<std::uint64_t, std::uint64_t>> expression_start(const varilex::Expression& root);

}  // namespace vantrel::rules
