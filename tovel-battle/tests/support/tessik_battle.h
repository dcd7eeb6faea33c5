#pragma once
// Tessik's fight run headless from its def's own set-up to its defeat, in world combat's
// boss frame order, against a party script, on combat lists written here. The boss slot
// holds the body between frames and the twelve leaves their own; the model answers the
// leaves' anchors and the laser's emitters from the boss's place. The party strikes now
// and then, fills the protect gauge once, drains Tessik and finishes it.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "boss_battle.h"
#include "boss_kit.h"
#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/boss/tessik.h"

namespace tovel::battle::testkit {

// Tessik's lists: every clip named, an epitaph walking each of its codes, and skills.
Combat tessik_lists();

// The model of Tessik: every node found, emitter i 40.0 apart along x and 1000.0 up,
// each leaf node turned by nothing.
class TessikModel final : public BossPartHost {
 public:
  explicit TessikModel(const Scene& scene) : scene_(scene) {}
  void set_volume(Slot, HitVolume& volume, bool on) override { volume.registered = on ? 1 : 0; }
  bool move_volume(Slot, HitVolume& volume) override {
    volume.b = {};
    return false;
  }
  void update_volume(Slot, const HitVolume&) override {}
  std::optional<ps2f::Vec4> ray_point(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t) override {
    return std::nullopt;
  }
  std::optional<ps2f::Vec4> node_position(Slot, std::string_view) override { return std::nullopt; }
  bool node_matrices(Slot slot, std::string_view object, std::uint64_t time, std::span<const std::string> nodes,
                     std::span<NodeResult> out) override;
  std::optional<ps2f::Vec4> follow_point(Slot) override { return std::nullopt; }

  // Off: the model has none of the emitters.
  bool emitters = true;
  std::vector<std::uint64_t> times;

 private:
  const Scene& scene_;
};

class TessikBattle {
 public:
  // `script`: the party strikes, fills the gauge, drains and finishes Tessik; without it
  // the fight runs on its own.
  explicit TessikBattle(std::uint32_t seed, bool script = true, Rand* rand_source = nullptr);
  TessikBattle(const TessikBattle&) = delete;
  TessikBattle& operator=(const TessikBattle&) = delete;

  void step();
  BossBattleHash hash() const;
  const std::vector<std::string>& transcript() const { return transcript_; }
  // A hit on Tessik's slot through the def's hit list now.
  void land(std::uint16_t kind, std::int16_t amount);

  Boss& body() { return *fight.boss().foe()->boss; }
  BossPart& part() { return body().part; }
  tessik::TessikState& state();
  tessik::TessikLeaves& leaves();
  tessik::TessikLaser& laser();
  // The leaves resting in their slots out.
  std::size_t leaves_out();
  const std::set<std::int16_t>& acts() const { return acts_; }
  std::uint32_t frame() const { return frame_; }

  Mt19937 rand;
  BossFight fight;
  TessikModel model;
  // Off: a frame leaves no transcript, its commands and notes dropped.
  bool record = true;

 private:
  void script();

  std::vector<std::string> transcript_;
  std::vector<Slot> bodies_;
  std::set<std::int16_t> acts_;
  std::uint32_t frame_ = 0, drained_at_ = 0, skill_frames_ = 0;
  bool script_ = true, instruction_asked_ = false, deployed_ = false, grabbed_ = false;
};

std::optional<std::vector<BossBattleFrame>> run_tessik_scenario(std::string_view name, std::uint32_t frames,
                                                                std::uint32_t seed);

}  // namespace tovel::battle::testkit
