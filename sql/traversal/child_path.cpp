/*
 * Writes a path as text in two forms, one keeping each position's number and one dropping list
 * positions, so that sibling list elements share a template.
 */
#include "sql/traversal/child_path.h"

#include <charconv>

namespace varilex {

namespace {
void append_number(std::string& out, std::uint64_t v) {
  // The largest 64-bit value has 20 digits, so the conversion always fits and its error code needs
  // no test.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}
}  // namespace

std::string expression_path_text(std::string_view prefix, PathView path) {
  std::string out(prefix);
  for (const PathSegment& s : path) {
    if (s.is_field()) {
      if (!out.empty()) out.push_back('.');
      out.append(s.field_name());
    } else {
      // Every position kind is bracketed here: whens, Index 2, Member 1 gives whens[2][1], where
      // the template has whens[].1.
      out.push_back('[');
      append_number(out, s.position_value());
      out.push_back(']');
    }
  }
  return out;
}

std::string path_template_text(PathView path) {
  std::string out;
  for (const PathSegment& s : path) {
    switch (s.kind()) {
      case SegmentKind::Field:
        if (!out.empty()) out.push_back('.');
        out.append(s.field_name());
        break;
      case SegmentKind::Index:
        out.append("[]");
        break;
      case SegmentKind::Member:
      case SegmentKind::Value:
        if (!out.empty()) out.push_back('.');
        append_number(out, s.position_value());
        break;
    }
  }
  return out;
}

}  // namespace varilex
