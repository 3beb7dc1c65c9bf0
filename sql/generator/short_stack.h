// A stack for the writers' loops over operator chains: the first N items
// live in the frame, the rest (a long chain) on the heap. Nearly every chain
// is short, and a heap block per operator cost more than writing it.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace varilex {

template <class T, std::size_t N>
class ShortStack {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  ShortStack() = default;
  ShortStack(const ShortStack&) = delete;
  ShortStack& operator=(const ShortStack&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void push_back(const T& item) {
    if (size_ < N) {
      ::new (static_cast<void*>(in_frame() + size_)) T(item);
    } else {
      beyond_.push_back(item);
    }
    ++size_;
  }
  void pop_back() {
    --size_;
    if (size_ >= N) beyond_.pop_back();
  }
  T& operator[](std::size_t i) { return i < N ? in_frame()[i] : beyond_[i - N]; }
  const T& operator[](std::size_t i) const { return i < N ? in_frame()[i] : beyond_[i - N]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

 private:
  // Raw room: items without a trivial default constructor are not built
  // until pushed.
  T* in_frame() { return std::launder(reinterpret_cast<T*>(room_)); }
  const T* in_frame() const { return std::launder(reinterpret_cast<const T*>(room_)); }

  alignas(T) unsigned char room_[N * sizeof(T)];
  std::size_t size_ = 0;
  std::vector<T> beyond_;
};

}  // namespace varilex
