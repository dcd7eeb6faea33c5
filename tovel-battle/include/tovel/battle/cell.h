#pragma once
// A value behind a borrow checked at run time. World combat lends parts of its state to
// battle code while other parts stay out on loan (the running actions while a flow runs,
// the frame's context while an adapter works on it); a second borrow where the first
// forbids it is a broken invariant of the program and stops it, never a silent alias.
#include <cstdint>
#include <utility>

#include "tovel/data/fatal.h"

namespace tovel::battle {

template <class T>
class CheckedCell {
 public:
  CheckedCell() = default;
  explicit CheckedCell(T value) : value_(std::move(value)) {}
  // A copy carries the value, never the source's loans.
  CheckedCell(const CheckedCell& other) : value_(other.borrow().get()) {}
  CheckedCell& operator=(const CheckedCell& other) {
    if (this != &other) *borrow_mut() = *other.borrow();
    return *this;
  }

  class Ref {
   public:
    explicit Ref(const CheckedCell& cell) : cell_(&cell) { ++cell_->readers_; }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { --cell_->readers_; }
    const T& get() const { return cell_->value_; }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

   private:
    const CheckedCell* cell_;
  };

  class Mut {
   public:
    explicit Mut(CheckedCell& cell) : cell_(&cell) { cell_->writer_ = true; }
    Mut(const Mut&) = delete;
    Mut& operator=(const Mut&) = delete;
    ~Mut() { cell_->writer_ = false; }
    T& get() const { return cell_->value_; }
    T& operator*() const { return get(); }
    T* operator->() const { return &get(); }

   private:
    CheckedCell* cell_;
  };

  // Shared access while no writer holds the value.
  Ref borrow() const {
    if (writer_) tovel::fatal("already mutably borrowed");
    return Ref(*this);
  }
  // Sole access while nobody else holds the value.
  Mut borrow_mut() {
    if (writer_ || readers_ != 0) tovel::fatal("already borrowed");
    return Mut(*this);
  }
  bool borrowed() const { return writer_ || readers_ != 0; }
  bool borrowed_mut() const { return writer_; }

 private:
  T value_{};
  mutable std::int32_t readers_ = 0;
  bool writer_ = false;
};

}  // namespace tovel::battle
