/*
 * Tests that tell by field names where a child sits under its node, and a walk that marks the
 * direct children with one of them.
 */
#include "sql/traversal/scope_walks.h"

namespace varilex {

bool scope_builder_treats_itself(PathView path) {
  if (path.empty()) return false;
  const PathSegment& first = path[0];
  if (first.is_field("from") || first.is_field("with") || first.is_field("lateral_views")) return true;
  // The size test comes first, so path[1] and path[2] are read only where they exist.
  return path.size() >= 3 && first.is_field("joins") && path[1].is_position() && path[2].is_field("this");
}

bool lies_in_ctes(PathView path) {
  for (const PathSegment& s : path)
    if (s.is_field("ctes")) return true;
  return false;
}

std::vector<bool> cte_child_marks(const Expression& node) {
  std::vector<bool> marks;
  ChildPath path;
  auto visit = [&](PathView p, const Expression&) { marks.push_back(lies_in_ctes(p)); };
  visit_children_with_path(node, path, visit);
  return marks;
}

}  // namespace varilex
