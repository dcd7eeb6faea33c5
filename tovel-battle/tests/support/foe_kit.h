#pragma once
// A foe's fight made in code, for the foe step's tests, its scripted run and its
// benchmark: a flat field, move checks answered from a script, rays free unless told,
// clips of a fixed length whose frames carry scripted events, an enemy AI whose answers
// are set by the test, and a sink that keeps every foe event in order.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/enemy_motion/events.h"
#include "tovel/battle/refresh.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::testkit {

class FoeWorld final : public EntryWorld {
 public:
  struct Contact {
    std::uint32_t contacts = 0;
    ps2f::Vec4 push;
  };
  // Move checks take the script's answers in order, then `always`.
  std::deque<Contact> script;
  Contact always;
  // The ray's answer: -1.0 is free.
  std::uint32_t ray = 0xBF800000u;
  bool visible = true;
  std::uint32_t reach = 0x3F000000u;  // 0.5
  // Each clip runs this many frames; the events of a frame of layer 0, by frame, in every
  // clip, and those of one clip by its name.
  using FrameEvents = std::map<std::uint16_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>>;
  std::uint16_t clip_length = 60;
  FrameEvents events;
  std::map<std::string, FrameEvents> clip_events;
  // What the step handed the world.
  std::vector<std::uint32_t> probe_radii;
  std::vector<std::pair<bool, std::string>> clips_set;
  std::vector<std::uint32_t> clip_speeds;
  std::vector<std::pair<Slot, PostedCommand>> posted;
  bool record = true;

  std::uint32_t ground_height(const ps2f::Vec4& point, std::uint32_t mask) override;
  std::uint32_t ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool flag) override;
  std::uint32_t move_volume(Slot slot, HitVolume& volume) override;
  std::uint32_t camera_approach(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b, std::uint32_t far,
                                std::uint32_t near) override;
  void set_member_object(Slot slot, bool second, std::span<const std::uint8_t> name) override;
  std::uint16_t body_state(Slot slot, bool second) override;
  std::uint8_t advance_member_pose(Slot slot, bool second, std::uint32_t speed) override;
  void body_list(Slot slot, bool second, std::vector<BodyEvent>& out) override;
  bool on_screen(const ps2f::Vec4& point) override;
  void post_command(Slot slot, const PostedCommand& command, const FrameInfo& frame) override;

 private:
  std::map<Slot, std::uint16_t> frames_;
  std::map<Slot, std::string> names_;
};

// An enemy AI whose decisions are the test's: `think` runs the script, `request_state`
// takes the state (its frames from 0 when it changes), the queries answer what is set.
class ScriptedAi final : public EnemyAi {
 public:
  std::function<void(FoeMotionCx&, Slot)> script;
  bool attack = false;
  FoeLaunch launch;
  FoeStrike strike;
  std::uint32_t gap = 0;
  // The calls in order ("track 1") and the event mark the foe had at each `track`.
  std::vector<std::string> calls;
  std::vector<std::uint16_t> marks;
  bool record = true;

  void track(FoeMotionCx& cx, Slot slot) override;
  void think(FoeMotionCx& cx, Slot slot) override;
  void think_leashed(FoeMotionCx& cx, Slot slot) override;
  void post_step(FoeMotionCx& cx, Slot slot) override;
  void request_state(FoeMotionCx& cx, Slot slot, std::uint16_t state) override;
  bool choose_action(FoeMotionCx& cx, Slot slot) override;
  std::uint32_t reacquire(FoeMotionCx& cx, Slot slot) override;
  FoeLaunch take_action(FoeMotionCx& cx, Slot slot) override;
  FoeStrike check_action(FoeMotionCx& cx, Slot slot) override;

 private:
  void log(const char* what, Slot slot);
};

// One fight: the entry tables (303 rows in the 22 races, bodies 100 wide and 200 high),
// the player at slot 0 and foes added by row, a clip table whose set 1 names clips
// "clip{n}_a" (eight bytes and more) and set 2 "c{n}", walking paces of 10.0.
struct FoeFight {
  Tables tables;
  Scene scene;
  std::vector<EnemyState> states;
  FoeWorld world;
  ScriptedAi ai;
  Mt19937 rand;
  FoeClips clips;
  std::vector<FoePace> paces;
  FrameInfo frame = FrameInfo::defaults();
  std::vector<FoeEvent> sent;
  FoeMotionCx cx;

  FoeFight();
  FoeFight(const FoeFight&) = delete;
  FoeFight& operator=(const FoeFight&) = delete;
  // A foe of the row at (x, y), listed, standing in play; its slot.
  Slot add_foe(std::int32_t row, float x, float y);
  // The kinds of the events sent since the last call.
  std::vector<std::uint16_t> take_kinds();
};

// One line a foe event: its kind and the fields its kind uses.
std::string describe(const FoeEvent& event);

// A foe of race b walking in for 30 frames, chasing the player, attacking with a clip
// that launches on frame 10 and hits on frame 20, flinching and being drained on frame
// 280: one line a frame for the foe and one for each event it sent.
std::vector<std::string> scripted_foe(int frames);

}  // namespace tovel::battle::testkit
