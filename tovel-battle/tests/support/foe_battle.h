#pragma once
// A fight run headless the way world combat runs one, for the enemy AI's scripted run,
// its golden hashes and its benchmark: a flat field that does not wrap (or wraps in the
// +-24000 box), free rays, clips of a fixed length whose attack clip launches and hits on
// fixed frames, foes spawned with their AI and stepped through the foe step, an entry
// object that carries out removals (and respawns, when asked), and party slots that
// stand, take the foes' hits and hit back on a script.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/enemy_ai/motion_ai.h"
#include "tovel/battle/enemy_ai/state.h"
#include "tovel/battle/enemy_motion/events.h"
#include "tovel/battle/refresh.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::testkit {

class FieldWorld final : public EntryWorld {
 public:
  // The clip a foe plays for an attack, and its frames: the launch on `launch_frame`, the
  // hit on `hit_frame`, every clip `clip_length` frames long.
  static constexpr std::uint16_t kAttackClip = 2;
  std::uint16_t clip_length = 40, launch_frame = 10, hit_frame = 20;
  // The field wraps at +-24000 on both plane axes around the origin.
  bool wraps = false;

  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override;
  ps2f::Vec4 wrap_point(const ps2f::Vec4& offset) const override;
  std::uint32_t ground_height(const ps2f::Vec4& point, std::uint32_t mask) override;
  std::uint32_t ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool flag) override;
  std::uint32_t camera_approach(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b, std::uint32_t far,
                                std::uint32_t near) override;
  void set_member_object(Slot slot, bool second, std::span<const std::uint8_t> name) override;
  std::uint16_t body_state(Slot slot, bool second) override;
  std::uint8_t advance_member_pose(Slot slot, bool second, std::uint32_t speed) override;
  void body_list(Slot slot, bool second, std::vector<BodyEvent>& out) override;
  bool on_screen(const ps2f::Vec4& point) override;

 private:
  struct Body {
    std::uint16_t frame = 0;
    bool attack = false;
  };
  std::vector<Body> bodies_;
  Body& body(Slot slot);
};

// The hashed components, in the order they are printed.
enum class BattlePart : std::uint8_t { Slots, States, Actions, Notes, Events, Count };
inline constexpr std::size_t kBattleParts = static_cast<std::size_t>(BattlePart::Count);
inline constexpr std::array<std::string_view, kBattleParts> kBattlePartNames = {"slots", "states", "actions",
                                                                                 "notes", "events"};

struct BattleHash {
  std::array<std::uint64_t, kBattleParts> parts{};
  // FNV-1a over the parts.
  std::uint64_t whole() const;
  friend bool operator==(const BattleHash&, const BattleHash&) = default;
};

struct FoeBattleSetup {
  // The battle's random source is advanced by this many draws first.
  std::uint32_t seed = 0;
  std::size_t foes = 6;
  bool wraps = false;
  // Whether the party hits back; a foe taken out comes back this many frames later (0:
  // never).
  bool party_hits = true;
  // Whether a party slot below a quarter of its HP is filled up again.
  bool refill_party = true;
  std::uint32_t respawn_after = 0;
  // Whether the foes' AI and motion run at all (the benchmark's peer leaves them out).
  bool foes_act = true;
  // How many of the scripted races the foes take turns from (1 to 4).
  std::size_t races = 3;
};

// The fight's tables: the entry kit's, with the four foe rows of the scripted races
// given their AI values, 400 HP and three inline skills.
Tables foe_tables();
// The fight's clips: two sets of 13 names and three cues; and every row's pace, a walk
// of 10.0 a frame within a roaming bound of 500.
FoeClips foe_clips();
std::vector<FoePace> foe_paces(const Tables& tables);
// The i-th foe of the first `races` scripted races (they take turns by i) spawned at the
// point with its AI, walking in for 30 frames; the tag names its slot. Two draws.
enemy_ai::Spawned scripted_foe(const Tables& tables, std::size_t i, const ps2f::Vec4& at, std::uint16_t tag,
                               const WrapField& ground, Rand& rand, std::size_t races = 3);
// The same foe made into a slot's records, keeping their buffers (enemy_ai::spawn_into).
void scripted_foe_into(Chara& chara, EnemyState& state, const Tables& tables, std::size_t i, const ps2f::Vec4& at,
                       std::uint16_t tag, const WrapField& ground, Rand& rand, std::size_t races = 3);

// What the fight went through, for the tests that read the run.
struct BattleTally {
  // Per foe slot: the AI states it was seen in (bit n for state n).
  std::vector<std::uint16_t> states_seen;
  std::uint32_t removed = 0, launches = 0, strikes_landed = 0, party_hits = 0, drained = 0;
  std::int32_t party_hp_lost = 0;
};

class FoeBattle {
 public:
  static constexpr Slot kParty = 3;

  explicit FoeBattle(const FoeBattleSetup& setup);
  FoeBattle(const FoeBattle&) = delete;
  FoeBattle& operator=(const FoeBattle&) = delete;

  // One frame: the party's script, each foe's step, the removals, the respawns.
  void step();
  // The hash of the frame just stepped.
  BattleHash hash() const;
  const BattleTally& tally() const { return tally_; }
  std::uint32_t frame() const { return frame_; }

  Tables tables;
  Scene scene;
  std::vector<EnemyState> states;
  FieldWorld world;
  enemy_ai::MotionAi ai;
  Mt19937 rand;
  FoeClips clips;
  std::vector<FoePace> paces;
  FrameInfo frame_info = FrameInfo::defaults();
  FoeMotionCx cx;

 private:
  void spawn_foe(Slot slot);
  void party_step();
  void foe_step(Slot slot);
  void on_event(const FoeEvent& e);

  FoeBattleSetup setup_;
  std::vector<Slot> foe_slots_;
  std::vector<std::uint32_t> gone_since_;
  std::vector<std::uint8_t> removed_;
  Notes notes_;
  std::vector<FoeEvent> events_;
  BattleTally tally_;
  std::uint32_t frame_ = 0;
};

// Every frame's hash of a named scenario, or none for a name it does not know. "foes":
// three party slots and six foes of three races on a flat field.
std::optional<std::vector<BattleHash>> run_scenario(std::string_view name, std::uint32_t frames, std::uint32_t seed);

// The kept line of frame n: "frame {n} {whole} slots={..} states={..} ...", each component
// in 8 hexadecimal digits.
std::string battle_line(std::uint32_t n, const BattleHash& hash);
// The names of the components that differ between two kept lines, or "the frame number"
// or "the line's form" when the lines cannot be compared by component.
std::vector<std::string> differing_battle_parts(std::string_view kept, std::string_view now);

}  // namespace tovel::battle::testkit
