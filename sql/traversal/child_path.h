// Paths from a node to one of its children: the segments the slot walk pushes
// before it hands a child over (field names and positions).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sql/support/trivial_array.h"

namespace varilex {

// What a segment stands for. Visitors only tell field names from positions;
// the three position kinds exist so that tests and debug output can write a
// path back as a slot template (`a[]`, `a.0`, `0`).
enum class SegmentKind : std::uint8_t {
  Field,   // a field name
  Index,   // the position of an element in a list
  Member,  // the place of a value in a tuple (0 or 1)
  Value,   // the place of an unnamed value that a choice alternative wraps
};

class PathSegment {
 public:
  static constexpr PathSegment field(std::string_view name) {
    return PathSegment(SegmentKind::Field, name.data(), static_cast<std::uint32_t>(name.size()), 0);
  }
  static constexpr PathSegment position(SegmentKind kind, std::uint64_t pos) {
    return PathSegment(kind, nullptr, 0, pos);
  }

  constexpr SegmentKind kind() const { return kind_; }
  constexpr bool is_field() const { return kind_ == SegmentKind::Field; }
  constexpr bool is_position() const { return kind_ != SegmentKind::Field; }
  // True when this is a field segment whose text is exactly `name`.
  constexpr bool is_field(std::string_view name) const { return is_field() && field_name() == name; }
  // The field name (empty for a position). Refers to constant text.
  constexpr std::string_view field_name() const { return std::string_view(name_, name_len_); }
  // The position (0 for a field).
  constexpr std::uint64_t position_value() const { return pos_; }

  bool operator==(const PathSegment& o) const {
    return kind_ == o.kind_ && pos_ == o.pos_ && field_name() == o.field_name();
  }

 private:
  constexpr PathSegment(SegmentKind kind, const char* name, std::uint32_t len, std::uint64_t pos)
      : name_(name), pos_(pos), name_len_(len), kind_(kind) {}
  const char* name_;
  std::uint64_t pos_;
  std::uint32_t name_len_;
  SegmentKind kind_;
};

using PathView = std::span<const PathSegment>;

// A growable stack of segments owned by the caller of a walk. The walk pushes
// the segments that lead to a child and pops exactly those it pushed: a push
// per slot walked, so the append is a bounds test and a store.
class ChildPath {
 public:
  ChildPath() = default;

  void push_field(std::string_view name) { segs_.push_back(PathSegment::field(name)); }
  void push_position(SegmentKind kind, std::uint64_t pos) { segs_.push_back(PathSegment::position(kind, pos)); }
  void push(const PathSegment& s) { segs_.push_back(s); }
  void pop() { segs_.truncate(segs_.size() - 1); }
  void clear() { segs_.clear(); }

  std::size_t size() const { return segs_.size(); }
  bool empty() const { return segs_.empty(); }
  const PathSegment& operator[](std::size_t i) const { return segs_[i]; }
  PathView view() const { return PathView(segs_.data(), segs_.size()); }

 private:
  vantrel::TrivialArray<PathSegment> segs_;
};

// The prefix, then each field name (preceded by "." unless the text so far is
// empty) and each position as "[{}]": joins[0].on, where_clause.this.
std::string expression_path_text(std::string_view prefix, PathView path);

// The path written as a slot template, lists and positions shown by their
// kind: `joins[].on`, `whens[].1`, `body.0[]`. Used by tests and debugging.
std::string path_template_text(PathView path);

}  // namespace varilex
