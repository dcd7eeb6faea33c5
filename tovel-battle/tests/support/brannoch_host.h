#pragma once
// A recording host for Brannoch's effect pieces, as the effect engine would be one: its
// own generator, every draw counted, a field that wraps nothing and every command kept
// as its log line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tovel/battle/boss/brannoch/eff.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::testkit {

// Draws from a source, counted.
class CountedRand final : public Rand {
 public:
  explicit CountedRand(Rand& source) : source_(source) {}
  std::uint32_t next_u32() override {
    ++draws;
    return source_.next_u32();
  }
  std::size_t draws = 0;

 private:
  Rand& source_;
};

class RecordingEffectHost final : public BattleHost {
 public:
  // The default-seeded generator unless a source is given.
  explicit RecordingEffectHost(Rand* source = nullptr) : rand_(source != nullptr ? *source : own_) {}
  Rand& rand() override { return rand_; }
  ps2f::Vec4 unwrap_point(const ps2f::Vec4& point) override {
    ++near_calls;
    return point;
  }
  ps2f::Vec4 wrap_point(const ps2f::Vec4& point) override {
    ++wrap_calls;
    return point;
  }
  std::uint32_t plane_distance(const ps2f::Vec4& a, const ps2f::Vec4& b) override { return distance_2d(0, a, b); }
  void push_command(BattleCommand command) override { pushed.push_back(battle::describe(command)); }

  std::size_t draws() const { return rand_.draws; }
  std::vector<std::string> pushed;
  std::size_t near_calls = 0, wrap_calls = 0;

 private:
  Mt19937 own_;
  CountedRand rand_;
};

}  // namespace tovel::battle::testkit
