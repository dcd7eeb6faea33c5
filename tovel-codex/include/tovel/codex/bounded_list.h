#pragma once
// A list whose longest length the tables fix (a stat block has sixteen values, an item
// teaches at most three skills), kept inside its record. A codex makes thousands of such
// lists an open; inline they cost no allocation, and a copy is a plain copy of bytes that
// outlives the codex it came from.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "tovel/data/fatal.h"

namespace tovel::codex {

template <class T, std::size_t N>
class BoundedList {
  static_assert(N <= 255, "a bounded list counts its entries in a byte");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  BoundedList() = default;
  BoundedList(std::initializer_list<T> values) {
    for (const T& v : values) push_back(v);
  }

  void push_back(const T& value) {
    if (size_ == N) fatal("a bounded list past its length");
    items_[size_++] = value;
  }
  void push_back(T&& value) {
    if (size_ == N) fatal("a bounded list past its length");
    items_[size_++] = static_cast<T&&>(value);
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == N) fatal("a bounded list past its length");
    items_[size_] = T{static_cast<Args&&>(args)...};
    return items_[size_++];
  }
  void clear() { size_ = 0; }
  // Drops every entry the test holds for, the others keeping their order.
  template <class Pred>
  friend std::size_t erase_if(BoundedList& list, Pred pred) {
    const T* end = std::remove_if(list.begin(), list.end(), pred);
    const auto removed = static_cast<std::size_t>(list.end() - end);
    list.size_ = static_cast<std::uint8_t>(list.size_ - removed);
    return removed;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  static constexpr std::size_t capacity() { return N; }
  T* begin() { return items_.data(); }
  T* end() { return items_.data() + size_; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + size_; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& front() const { return items_[0]; }
  const T& back() const { return items_[size_ - 1]; }

  friend bool operator==(const BoundedList& a, const BoundedList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::array<T, N> items_{};
  std::uint8_t size_ = 0;
};

}  // namespace tovel::codex
