#pragma once
// A random source that answers a script of values, then 0, and counts every draw: the
// gate's random keywords made predictable.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "tovel/data/mt19937.h"

namespace tovel::fieldui::testing {

class ScriptedRand final : public Rand {
 public:
  ScriptedRand(std::deque<std::uint32_t>* values, std::size_t* draws) : values_(values), draws_(draws) {}
  std::uint32_t next_u32() override {
    ++*draws_;
    if (values_->empty()) return 0;
    const std::uint32_t v = values_->front();
    values_->pop_front();
    return v;
  }

 private:
  std::deque<std::uint32_t>* values_;
  std::size_t* draws_;
};

}  // namespace tovel::fieldui::testing
