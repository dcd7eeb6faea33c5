#pragma once
// A small town for the walking PCs, built in code: six markers on a circle of 4300.0
// around the origin joined in a ring (one route line through all of them), their dummies
// and two stall dummies in a town model, a floor with a wall across the way from marker
// 1 to marker 2, the volume's speech lines, a PC model whose walking clips step with
// both feet, and a random source that answers a script.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/data/world_tables.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/hit.h"
#include "tovel/world/walking_pc.h"

namespace tovel::world::testing {

// Numbers from a list, over and over; counts what it gave.
class ScriptedRand final : public Rand {
 public:
  explicit ScriptedRand(std::vector<std::uint32_t> script) : script_(std::move(script)) {}
  std::uint32_t next_u32() override {
    const std::uint32_t v = script_.empty() ? 0 : script_[drawn_ % script_.size()];
    ++drawn_;
    return v;
  }
  std::size_t drawn() const { return drawn_; }

 private:
  std::vector<std::uint32_t> script_;
  std::size_t drawn_ = 0;
};

inline constexpr float kTownRadius = 4300.0f;

// The clip slots of the PC model: stand, walk, run, two spare, the two exit clips.
inline constexpr std::array<const char*, 7> kWalkerClips{"ANM_stand", "ANM_walk", "ANM_run", "ANM_wave",
                                                        "ANM_sit",   "ANM_out1", "ANM_out2"};

struct SyntheticTown {
  World tables;
  desktop::QrsFileRef town_file;
  QrsShare walker;
  town::TownNpcData data;
  hit::HitSet hits;
  ScriptedRand random;
  chara::ViewCamera camera;
  SaveData save;
  ps2f::Vec4 player;

  // `wall` puts the wall across the way from marker 1 to marker 2; `grid` cuts the floor
  // into grid x grid squares (two triangles each) instead of one.
  explicit SyntheticTown(bool wall = false, std::vector<std::uint32_t> script = {0, 1, 2, 3, 5, 6, 7, 9},
                         std::size_t grid = 1);

  // Marker n's point on the circle (n from 1 to 6).
  static ps2f::Vec4 marker(std::uint8_t n);
  // "DMY_marker34" to "DMY_marker36" (n from 1 to 3), where town 1's own Moggle walks.
  static ps2f::Vec4 moggle_marker(std::uint8_t n);

  // A walking PC of that kind whose four candidate markers are `candidates`, made by
  // `load_walking_pc` and left dormant (state 0, its body unregistered).
  TownNpc wanderer(std::int32_t kind, std::array<std::uint8_t, 4> candidates);

  TownNpcContext context() { return {camera, hits, random, save, player}; }
  // The player standing `distance` from marker 1, on the line to the centre.
  void player_from_marker_1(float distance);
  // The camera behind the player looking north, a little above it.
  void follow_player();
};

// Ten wanderers of the synthetic town, `frames` frames with the player walking north from
// the centre: one line for every request they make and one for each NPC's state at the
// end of its frame. The golden table of the requests.
// The request table's ten PCs in the town: one at a stall, one fading in by command 3,
// one walking where an event sends it, one translucent, the rest wandering in.
std::vector<TownNpc> request_table_npcs(SyntheticTown& t);
std::vector<std::string> town_npc_request_table(int frames);

}  // namespace tovel::world::testing
