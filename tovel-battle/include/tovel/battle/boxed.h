#pragma once
// An optional boxed record that copies what it holds: battle records are plain values,
// and a copy of a slot, a foe record or a boss body must share nothing with its source.
#include <memory>
#include <utility>

namespace tovel::battle {

template <class T>
class Box {
 public:
  Box() = default;
  explicit Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  bool has_value() const { return ptr_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  T* get() { return ptr_.get(); }
  const T* get() const { return ptr_.get(); }
  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }
  void reset() { ptr_.reset(); }
  T& emplace(T value) {
    ptr_ = std::make_unique<T>(std::move(value));
    return *ptr_;
  }

  friend bool operator==(const Box& a, const Box& b) {
    if (!a.ptr_ || !b.ptr_) return a.ptr_ == b.ptr_;
    return *a.ptr_ == *b.ptr_;
  }

 private:
  std::unique_ptr<T> ptr_;
};

// A box of a record whose type its owner chooses: the record copies itself (`clone`) and
// compares itself (`same`) through its base, so a copy of the holder still shares nothing.
template <class Base>
class CloneBox {
 public:
  CloneBox() = default;
  explicit CloneBox(std::unique_ptr<Base> value) : ptr_(std::move(value)) {}
  CloneBox(const CloneBox& other) : ptr_(other.ptr_ ? other.ptr_->clone() : nullptr) {}
  CloneBox(CloneBox&&) noexcept = default;
  CloneBox& operator=(const CloneBox& other) {
    if (this != &other) ptr_ = other.ptr_ ? other.ptr_->clone() : nullptr;
    return *this;
  }
  CloneBox& operator=(CloneBox&&) noexcept = default;
  ~CloneBox() = default;

  explicit operator bool() const { return ptr_ != nullptr; }
  Base* get() const { return ptr_.get(); }
  void reset() { ptr_.reset(); }
  friend bool operator==(const CloneBox& a, const CloneBox& b) {
    if (!a.ptr_ || !b.ptr_) return a.ptr_ == b.ptr_;
    return a.ptr_->same(*b.ptr_);
  }

 private:
  std::unique_ptr<Base> ptr_;
};

}  // namespace tovel::battle
