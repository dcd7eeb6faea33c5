#pragma once
// A list whose longest length the tables fix (a stat block has sixteen values, an item
// teaches at most three skills), kept inside its record. A codex makes thousands of such
// lists an open; inline they cost no allocation, and a copy (of plain bytes, or of each
// entry when the entries have a life of their own) outlives the codex it came from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "tovel/data/fatal.h"

namespace tovel::codex {

namespace bounded {

// Where a list keeps its entries. Entries copied as plain bytes are left unwritten until
// pushed: a codex makes thousands of records an open, each with lists of up to sixteen
// entries, and the size alone says which entries are live, so nothing clears the rest.
template <class T, std::size_t N,
          bool Plain = std::is_trivially_copy_constructible_v<T> && std::is_trivially_destructible_v<T>>
class Store {
 public:
  Store() noexcept {}
  T* data() { return std::launder(reinterpret_cast<T*>(bytes_)); }
  const T* data() const { return std::launder(reinterpret_cast<const T*>(bytes_)); }
  void put(std::size_t i, const T& value) { ::new (static_cast<void*>(bytes_ + i * sizeof(T))) T(value); }
  template <class... Args>
  T& make(std::size_t i, Args&&... args) {
    return *::new (static_cast<void*>(bytes_ + i * sizeof(T))) T{static_cast<Args&&>(args)...};
  }
  void end(std::size_t, std::size_t) {}

 private:
  alignas(T) unsigned char bytes_[N * sizeof(T)];
};

// Entries with a life of their own (texts) are likewise made only as they are put, and
// the list ends the ones it holds: made all at once with the list, an enemy's four names
// were cleared as one block of 128 bytes for every enemy of an open, most of them never
// used.
template <class T, std::size_t N>
class Store<T, N, false> {
 public:
  Store() noexcept {}
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  T* data() { return std::launder(reinterpret_cast<T*>(bytes_)); }
  const T* data() const { return std::launder(reinterpret_cast<const T*>(bytes_)); }
  void put(std::size_t i, const T& value) { ::new (static_cast<void*>(bytes_ + i * sizeof(T))) T(value); }
  void put(std::size_t i, T&& value) { ::new (static_cast<void*>(bytes_ + i * sizeof(T))) T(static_cast<T&&>(value)); }
  template <class... Args>
  T& make(std::size_t i, Args&&... args) {
    return *::new (static_cast<void*>(bytes_ + i * sizeof(T))) T{static_cast<Args&&>(args)...};
  }
  // Ends the entries from `from` up to `to`.
  void end(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) data()[i].~T();
  }

 private:
  alignas(T) unsigned char bytes_[N * sizeof(T)];
};

}  // namespace bounded

template <class T, std::size_t N>
class BoundedList {
  static_assert(N <= 255, "a bounded list counts its entries in a byte");
  static constexpr bool kPlain = std::is_trivially_copy_constructible_v<T> && std::is_trivially_destructible_v<T>;

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  // Written out so that a list made as a record's field is not zero-filled first.
  BoundedList() noexcept {}
  BoundedList(std::initializer_list<T> values) {
    for (const T& v : values) push_back(v);
  }
  // A list of plain entries is copied as its bytes; one of entries with a life of their
  // own makes each entry it holds anew, and ends them.
  BoundedList(const BoundedList&) requires kPlain = default;
  BoundedList(const BoundedList& other) requires(!kPlain) {
    for (const T& v : other) items_.put(size_++, v);
  }
  BoundedList(BoundedList&&) requires kPlain = default;
  BoundedList(BoundedList&& other) noexcept(std::is_nothrow_move_constructible_v<T>) requires(!kPlain) {
    for (T& v : other) items_.put(size_++, static_cast<T&&>(v));
  }
  BoundedList& operator=(const BoundedList&) requires kPlain = default;
  BoundedList& operator=(const BoundedList& other) requires(!kPlain) {
    if (this != &other) {
      clear();
      for (const T& v : other) items_.put(size_++, v);
    }
    return *this;
  }
  BoundedList& operator=(BoundedList&&) requires kPlain = default;
  BoundedList& operator=(BoundedList&& other) noexcept(std::is_nothrow_move_constructible_v<T>) requires(!kPlain) {
    if (this != &other) {
      clear();
      for (T& v : other) items_.put(size_++, static_cast<T&&>(v));
    }
    return *this;
  }
  ~BoundedList() requires kPlain = default;
  ~BoundedList() requires(!kPlain) { items_.end(0, size_); }

  void push_back(const T& value) {
    if (size_ == N) fatal("a bounded list past its length");
    items_.put(size_++, value);
  }
  void push_back(T&& value) {
    if (size_ == N) fatal("a bounded list past its length");
    items_.put(size_++, static_cast<T&&>(value));
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == N) fatal("a bounded list past its length");
    return items_.make(size_++, static_cast<Args&&>(args)...);
  }
  // Calls `each` with a function that puts an entry at the end (made from its arguments),
  // the size kept aside and written once at the end: the size is a byte, which the
  // entries' own bytes may alias, so a loop of push_back reads it back after every entry.
  template <class Each>
  void append(Each each) {
    std::size_t n = size_;
    each([&](auto&&... args) {
      if (n == N) fatal("a bounded list past its length");
      items_.make(n++, static_cast<decltype(args)&&>(args)...);
    });
    size_ = static_cast<std::uint8_t>(n);
  }
  // The same, but `put(keep, args...)` writes the entry at the end whether or not it is
  // kept, and counts only a kept one: the records' tests of a value (is it 0, is a bit
  // set) go either way from one entry to the next, and a branch on each mispredicts where
  // a write the count then leaves out costs nothing. For entries of plain bytes only; a
  // full list is never written past.
  template <class Each>
  void append_kept(Each each) {
    static_assert(kPlain, "an entry left out is written over, which only plain bytes allow");
    std::size_t n = size_;
    each([&](bool keep, auto&&... args) {
      if (n == N) {
        if (keep) fatal("a bounded list past its length");
        return;
      }
      items_.make(n, static_cast<decltype(args)&&>(args)...);
      n += keep ? 1 : 0;
    });
    size_ = static_cast<std::uint8_t>(n);
  }
  void pop_back() {
    if (size_ == 0) fatal("a bounded list's last entry taken when it has none");
    items_.end(size_ - 1u, size_);
    --size_;
  }
  void clear() {
    items_.end(0, size_);
    size_ = 0;
  }
  // Drops every entry the test holds for, the others keeping their order.
  template <class Pred>
  friend std::size_t erase_if(BoundedList& list, Pred pred) {
    const T* end = std::remove_if(list.begin(), list.end(), pred);
    const auto removed = static_cast<std::size_t>(list.end() - end);
    list.items_.end(list.size_ - removed, list.size_);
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
  const T& operator[](std::size_t i) const { return items_.data()[i]; }
  T& operator[](std::size_t i) { return items_.data()[i]; }
  const T& front() const { return items_.data()[0]; }
  const T& back() const { return items_.data()[size_ - 1]; }

  friend bool operator==(const BoundedList& a, const BoundedList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  bounded::Store<T, N> items_;
  std::uint8_t size_ = 0;
};

}  // namespace tovel::codex
