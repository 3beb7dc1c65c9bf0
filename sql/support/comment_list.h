// A list of comments held as one pointer: the empty list, by far the most
// common, allocates nothing and costs one word in every token and tree record
// that carries comments. Reads like a std::vector<std::string> and converts
// to one.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// Set while two trees are compared for what they mean (see
// ast::same_ignoring_comments): any two comment lists are then equal.
inline thread_local bool comments_compare_equal = false;

class CommentList {
 public:
  using value_type = std::string;
  using const_iterator = std::vector<std::string>::const_iterator;

  CommentList() = default;
  CommentList(std::vector<std::string> comments) { assign(std::move(comments)); }
  CommentList(std::initializer_list<std::string> comments) { assign(std::vector<std::string>(comments)); }
  CommentList(const CommentList& other) {
    if (other.list_) list_ = std::make_unique<std::vector<std::string>>(*other.list_);
  }
  CommentList(CommentList&&) noexcept = default;
  CommentList& operator=(const CommentList& other) {
    if (this != &other) list_ = other.list_ ? std::make_unique<std::vector<std::string>>(*other.list_) : nullptr;
    return *this;
  }
  CommentList& operator=(CommentList&&) noexcept = default;
  CommentList& operator=(std::vector<std::string> comments) {
    assign(std::move(comments));
    return *this;
  }

  operator const std::vector<std::string>&() const { return vec(); }
  const std::vector<std::string>& vec() const { return list_ ? *list_ : empty_list(); }
  // The list as a vector to change in place (allocates it when empty).
  std::vector<std::string>& edit() {
    if (!list_) list_ = std::make_unique<std::vector<std::string>>();
    return *list_;
  }
  // The comments as a vector of the caller's own. The empty list, asked for
  // after nearly every token, costs no copy call.
  std::vector<std::string> copy() const { return list_ ? *list_ : std::vector<std::string>(); }
  // The comments as a vector, leaving this list empty.
  std::vector<std::string> take() {
    std::vector<std::string> out = list_ ? std::move(*list_) : std::vector<std::string>();
    list_.reset();
    return out;
  }

  bool empty() const { return !list_ || list_->empty(); }
  std::size_t size() const { return list_ ? list_->size() : 0; }
  const std::string& operator[](std::size_t i) const { return (*list_)[i]; }
  const std::string& front() const { return list_->front(); }
  const std::string& back() const { return list_->back(); }
  std::string& back() { return list_->back(); }
  const_iterator begin() const { return vec().begin(); }
  const_iterator end() const { return vec().end(); }
  void push_back(std::string comment) { edit().push_back(std::move(comment)); }
  // Inserts before `pos`, an iterator of this list.
  template <class It>
  void insert(const_iterator pos, It first, It last) {
    auto at = pos - begin();
    if (first == last) return;
    std::vector<std::string>& v = edit();
    v.insert(v.begin() + at, first, last);
  }
  void insert(const_iterator pos, std::string comment) {
    auto at = pos - begin();
    std::vector<std::string>& v = edit();
    v.insert(v.begin() + at, std::move(comment));
  }
  std::string& emplace_back() { return edit().emplace_back(); }
  void clear() { list_.reset(); }

  bool operator==(const CommentList& other) const { return vec() == other.vec() || comments_compare_equal; }
  bool operator==(const std::vector<std::string>& other) const { return vec() == other || comments_compare_equal; }

 private:
  static const std::vector<std::string>& empty_list() noexcept { return kEmpty; }
  void assign(std::vector<std::string>&& comments) {
    if (comments.empty())
      list_.reset();
    else
      list_ = std::make_unique<std::vector<std::string>>(std::move(comments));
  }
  static const std::vector<std::string> kEmpty;
  std::unique_ptr<std::vector<std::string>> list_;
};

}  // namespace vantrel
