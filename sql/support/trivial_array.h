// A growable array of trivially copyable items for loops that append one
// item at a time (the parser's tokens, the tree-limit walk's nodes).
// std::vector's push_back and emplace_back stay out of line (their growth
// path is large), which costs a call per item; here the append is a bounds
// test and stores, and the growth is out of line. Items are copied as bytes
// and never destroyed; spare capacity is left uninitialised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vantrel {

// The first growth of an empty array gives room for kFirstCapacity items;
// each later one doubles the capacity. reserve(n) gives exactly n.
template <class T, std::size_t kFirstCapacity = 16>
class TrivialArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "TrivialArray copies its items as bytes and never destroys them");
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static_assert(kFirstCapacity > 0);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  TrivialArray() = default;
  TrivialArray(const TrivialArray& other) {
    if (other.empty()) return;
    reallocate(other.size());
    std::memcpy(static_cast<void*>(begin_), other.begin_, other.size() * sizeof(T));
    end_ = begin_ + other.size();
  }
  // A moved-from array is empty and holds no storage.
  TrivialArray(TrivialArray&& other) noexcept
      : begin_(std::exchange(other.begin_, nullptr)),
        end_(std::exchange(other.end_, nullptr)),
        cap_(std::exchange(other.cap_, nullptr)) {}
  TrivialArray& operator=(const TrivialArray& other) {
    if (this != &other) {
      TrivialArray copy(other);
      swap(copy);
    }
    return *this;
  }
  TrivialArray& operator=(TrivialArray&& other) noexcept {
    if (this != &other) {
      if (begin_) ::operator delete(begin_);
      begin_ = std::exchange(other.begin_, nullptr);
      end_ = std::exchange(other.end_, nullptr);
      cap_ = std::exchange(other.cap_, nullptr);
    }
    return *this;
  }
  ~TrivialArray() {
    if (begin_) ::operator delete(begin_);
  }
  void swap(TrivialArray& other) noexcept {
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(cap_, other.cap_);
  }

  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  std::size_t capacity() const { return static_cast<std::size_t>(cap_ - begin_); }
  bool empty() const { return end_ == begin_; }
  T* data() { return begin_; }
  const T* data() const { return begin_; }
  T* begin() { return begin_; }
  T* end() { return end_; }
  const T* begin() const { return begin_; }
  const T* end() const { return end_; }
  T& operator[](std::size_t i) { return begin_[i]; }
  const T& operator[](std::size_t i) const { return begin_[i]; }

  void reserve(std::size_t n) {
    if (n > capacity()) reallocate(n);
  }
  // The arguments are taken by value: one read from this array stays valid
  // when the append grows it.
  template <class... Args>
  [[gnu::always_inline]] T& emplace_back(Args... args) {
    if (end_ == cap_) [[unlikely]]
      grow();
    return *::new (static_cast<void*>(end_++)) T(args...);
  }
  // Room for at least one more item: grows as an append to a full array
  // does. For loops that test their own limit rather than the capacity.
  void make_room_for_one() {
    if (end_ == cap_) grow();
  }
  // An append without the capacity test: the caller has made room.
  template <class... Args>
  [[gnu::always_inline]] T& emplace_back_within_capacity(Args... args) {
    return *::new (static_cast<void*>(end_++)) T(args...);
  }
  // Inlined where the compiler sees fit: forced into the generated tree
  // walkers, it pushed them past the inliner's limits, which cost more than
  // the call it saved.
  void push_back(T item) {
    if (end_ == cap_) [[unlikely]]
      grow();
    *end_++ = item;
  }
  // Keeps the first `n` items (all when there are fewer); the storage stays.
  void truncate(std::size_t n) {
    if (n < size()) end_ = begin_ + n;
  }
  void clear() { end_ = begin_; }
  // Removes the first `n` items (all when there are fewer); the others move
  // to the front and the storage stays.
  void drop_front(std::size_t n) {
    if (n >= size()) {
      end_ = begin_;
      return;
    }
    std::memmove(static_cast<void*>(begin_), begin_ + n, (size() - n) * sizeof(T));
    end_ -= n;
  }

 private:
  // Growth and reserve stay out of line; each holds its own copy of the
  // move, so that an append that grows makes one call before the allocator.
  [[gnu::noinline]] void grow() {
    const std::size_t n = size();
    move_to(n < (kFirstCapacity + 1) / 2 ? kFirstCapacity : 2 * n);
  }
  [[gnu::noinline]] void reallocate(std::size_t capacity) { move_to(capacity); }
  [[gnu::always_inline]] void move_to(std::size_t capacity) {
    if (capacity > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const std::size_t count = size();
    T* fresh = static_cast<T*>(::operator new(capacity * sizeof(T)));
    if (count != 0) std::memcpy(static_cast<void*>(fresh), begin_, count * sizeof(T));
    if (begin_) ::operator delete(begin_);
    begin_ = fresh;
    end_ = fresh + count;
    cap_ = fresh + capacity;
  }

  T* begin_ = nullptr;
  T* end_ = nullptr;
  T* cap_ = nullptr;
};

}  // namespace vantrel
