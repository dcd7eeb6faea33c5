#pragma once
// A small boss fight built in code: three party members (slots 0 to 2) and a boss (slot
// 3) on an open field that does not wrap, the boss camera in its cell, and the boss call's
// context over all of it.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/mt19937.h"
#include "float_bits.h"

namespace tovel::battle::testkit {

// A point at (x, y, z).
inline ps2f::Vec4 pt(float x, float y, float z = 0.0f) { return {f32(x), f32(y), f32(z), f32(1.0f)}; }

// The same draw every time, counted.
class SteadyRand final : public Rand {
 public:
  explicit SteadyRand(std::uint32_t value = 0x40000000u) : value_(value) {}
  std::uint32_t next_u32() override {
    ++draws;
    return value_;
  }
  std::size_t draws = 0;

 private:
  std::uint32_t value_;
};

// Points are their own images: the field does not wrap.
class OpenField final : public BattleWorld {};

inline constexpr Slot kBossSlot = 3;

struct BossFight {
  Tables tables;
  // The volume's combat lists, empty until a test fills them.
  Combat combat;
  Scene scene;
  Party party;
  BattleSituation situation;
  CheckedCell<BossContext> camera;
  OpenField world;
  SteadyRand rand;
  BattleCtx ctx;
  Boss body;

  // Members at (0, 100), (0, 200) and (0, 300) with 500 HP; the boss at the origin.
  BossFight();
  BossFight(const BossFight&) = delete;
  BossFight& operator=(const BossFight&) = delete;

  Chara& member(std::size_t i) { return scene.at(i); }
  Chara& boss() { return scene.at(kBossSlot); }
  // One frame of the body in the boss frame order: the second list, the kept
  // instructions, the first list, the form change, the next frame.
  void frame();
  // A hit from slot 0 on the boss slot, through the body's hit list now.
  void hit(std::uint16_t kind, std::int16_t amount);
  // The commands queued since the last take, each as its log line; the notes go with them.
  std::vector<std::string> take();
  // Camera presets whose eyes and targets tell them apart: preset k's eye x is k + 1.
  void mark_presets();
};

}  // namespace tovel::battle::testkit
