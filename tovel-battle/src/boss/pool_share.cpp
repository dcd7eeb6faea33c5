// How a boss pool's copies share their entries: a copy takes the source's entries as they
// are, and the first write on either side gives that side entries of its own. It stands
// apart from the pool's steps because every slot copy (the attacker snapshot among them)
// copies its boss's pools through here, also where the slot code is linked without the
// boss steps (the parser fuzz targets).
#include "tovel/battle/boss/pool.h"

namespace tovel::battle {

ObjectPool::ObjectPool(const ObjectPool& other)
    : entries_(other.in_pass_ && other.entries_ ? std::make_shared<Entries>(*other.entries_) : other.entries_),
      used_(other.used_) {}

ObjectPool& ObjectPool::operator=(const ObjectPool& other) {
  if (this != &other) {
    entries_ = other.in_pass_ && other.entries_ ? std::make_shared<Entries>(*other.entries_) : other.entries_;
    used_ = other.used_;
  }
  return *this;
}

bool ObjectPool::operator==(const ObjectPool& other) const {
  if (used_ != other.used_) return false;
  if (entries_ == other.entries_) return true;
  return entries_ && other.entries_ && *entries_ == *other.entries_;
}

ObjectPool::Entries& ObjectPool::own_entries() {
  if (!entries_) {
    entries_ = std::make_shared<Entries>(kEntries);
  } else if (entries_.use_count() > 1) {
    entries_ = std::make_shared<Entries>(*entries_);
  }
  return *entries_;
}

}  // namespace tovel::battle
