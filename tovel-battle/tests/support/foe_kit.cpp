/*
 * Runs one foe's step against canned surroundings and turns what happened into text lines.
 * FoeFight owns the tables, scene, states, world and AI and hands the step a context of pointers
 * to them; events the step emits come back through the sink into `sent`. FoeWorld answers from
 * preset fields and keeps a frame counter and a clip name for each slot, from which body_list
 * picks the scripted events. ScriptedAi passes its decisions to a callback that writes the foe's
 * state directly. A foe has to enter through add_foe, which keeps the states vector in step with
 * the scene's slots.
 */
#include "foe_kit.h"

#include <bit>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "battle_kit.h"
#include "damage_kit.h"
#include "entry_kit.h"
#include "tovel/battle/enemy_motion/step.h"
#include "tovel/battle/geometry.h"

namespace tovel::battle::testkit {
namespace {
// Positions, speeds and distances are held as the raw bits of a float, so literals are converted
// here; f(1.5f) gives 0x3FC00000.
constexpr std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }
}  // namespace

std::uint32_t FoeWorld::ground_height(const ps2f::Vec4&, std::uint32_t) { return 0; }

std::uint32_t FoeWorld::ray_distance(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t, bool) { return ray; }

// Each call uses up one scripted contact, and once the script is empty every call gets `always`.
// The volume's `b` is overwritten only when there is contact, so a free move leaves the caller's
// value standing.
std::uint32_t FoeWorld::move_volume(Slot, HitVolume& volume) {
  if (record) probe_radii.push_back(volume.words[0]);
  Contact c = always;
  if (!script.empty()) {
    c = script.front();
    script.pop_front();
  }
  if (c.contacts != 0) volume.b = c.push;
  return c.contacts;
}

std::uint32_t FoeWorld::camera_approach(const ps2f::Vec4&, std::uint32_t, std::uint32_t, std::uint32_t,
                                        std::uint32_t) {
  return reach;
}

void FoeWorld::set_member_object(Slot slot, bool second, std::span<const std::uint8_t> name) {
  if (record) clips_set.emplace_back(second, std::string(name.begin(), name.end()));
  // The second layer is recorded but must not touch the counter or name, or it would restart the
  // events of the first layer's clip. Setting the first layer rewinds to frame 0 even when the
  // same clip is set again.
  if (second) return;
  frames_[slot] = 0;
  names_[slot].assign(name.begin(), name.end());
}

std::uint16_t FoeWorld::body_state(Slot slot, bool) { return frames_[slot]; }

// Adds exactly one frame a call whatever the speed, which is only recorded. With clip_length 60
// the counter runs 0 to 59; the 60th call wraps it to 0 and returns 1 for the end of the clip.
std::uint8_t FoeWorld::advance_member_pose(Slot slot, bool second, std::uint32_t speed) {
  if (second) return 0;
  if (record) clip_speeds.push_back(speed);
  std::uint16_t& frame = frames_[slot];
  ++frame;
  if (frame < clip_length) return 0;
  frame = 0;
  return 1;
}

// Appends to `out` without clearing it: first the events shared by all clips, then those of the
// clip now set, both looked up by the slot's current frame.
void FoeWorld::body_list(Slot slot, bool second, std::vector<BodyEvent>& out) {
  if (second) return;
  auto add = [&](const FrameEvents& table) {
    const auto it = table.find(frames_[slot]);
    if (it == table.end()) return;
    for (const auto& [kind, value] : it->second) {
      BodyEvent e{};
      for (int i = 0; i < 4; ++i) {
        // Kind fills bytes 0 to 3 and value bytes 4 to 7, lowest byte first, so kind 0x8003
        // becomes 03 80 00 00.
        e[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(kind >> (8 * i));
        e[static_cast<std::size_t>(i + 4)] = static_cast<std::uint8_t>(value >> (8 * i));
      }
      out.push_back(e);
    }
  };
  add(events);
  if (const auto named = clip_events.find(names_[slot]); named != clip_events.end()) add(named->second);
}

bool FoeWorld::on_screen(const ps2f::Vec4&) { return visible; }

void FoeWorld::post_command(Slot slot, const PostedCommand& command, const FrameInfo&) {
  if (record) posted.emplace_back(slot, command);
}

void ScriptedAi::log(const char* what, Slot slot) {
  if (record) calls.push_back(fmt::format("{} {}", what, slot));
}

void ScriptedAi::track(FoeMotionCx& cx, Slot slot) {
  log("track", slot);
  if (record) marks.push_back(cx.scene->at(slot).event_mark);
}

void ScriptedAi::think(FoeMotionCx& cx, Slot slot) {
  log("think", slot);
  if (script) script(cx, slot);
}

void ScriptedAi::think_leashed(FoeMotionCx& cx, Slot slot) {
  log("think_leashed", slot);
  if (script) script(cx, slot);
}

void ScriptedAi::post_step(FoeMotionCx&, Slot slot) { log("post_step", slot); }

void ScriptedAi::request_state(FoeMotionCx& cx, Slot slot, std::uint16_t state) {
  log("request_state", slot);
  EnemyState& s = (*cx.states)[slot];
  // The timer restarts only on a real change; asking for the current state again leaves it
  // running.
  if (s.state != state) s.timer = 0;
  s.state = state;
}

bool ScriptedAi::choose_action(FoeMotionCx&, Slot slot) {
  log("choose_action", slot);
  return attack;
}

std::uint32_t ScriptedAi::reacquire(FoeMotionCx&, Slot slot) {
  log("reacquire", slot);
  return gap;
}

FoeLaunch ScriptedAi::take_action(FoeMotionCx&, Slot slot) {
  log("take_action", slot);
  return launch;
}

FoeStrike ScriptedAi::check_action(FoeMotionCx&, Slot slot) {
  log("check_action", slot);
  return strike;
}

// The context and the sink point into this very object, which is why the fight cannot be copied.
// Slot 0 is the player, and states gets one entry for it so that a slot number indexes both scene
// and states.
FoeFight::FoeFight() : tables(entry_tables()) {
  SceneBuilder b;
  b.member(sample_param(1));
  scene = b.build();
  states.resize(1);
  for (std::size_t set = 0; set < 2; ++set) {
    std::vector<std::string> names;
    for (int n = 0; n < 13; ++n) names.push_back(set == 0 ? fmt::format("clip{:02}_a", n) : fmt::format("c{}", n));
    clips.names.push_back(std::move(names));
  }
  clips.cues = {100, 101, 102};
  paces.assign(tables.enemies.size(), FoePace{.clip_speed = ps2f::kOne, .base_speed = f(10.0f), .size_class = 1,
                                              .roam_bound = 500});
  cx = FoeMotionCx{.states = &states, .scene = &scene, .tables = &tables, .rand = &rand};
  cx.ai = &ai;
  cx.world = &world;
  cx.frame = &frame;
  cx.clips = &clips;
  cx.paces = &paces;
  cx.sink = [this](FoeMotionCx&, Slot, const FoeEvent& e) { sent.push_back(e); };
}

Slot FoeFight::add_foe(std::int32_t row, float x, float y) {
  Chara c = Chara::new_foe(tables.enemies[static_cast<std::size_t>(row)].row);
  c.pos = {f(x), f(y), 0, ps2f::kOne};
  c.center = c.pos;
  c.hp = c.max_hp = 100;
  const Slot slot = scene.push(std::move(c), 1);
  // Must come before states[slot] is written, since the push has just added a slot. The context
  // points at the vector and not at its elements, so it survives the growth; a reference to an
  // EnemyState held across this call may not.
  states.resize(scene.slot_count());
  EnemyState s = EnemyState::at_spawn({.position = scene.at(slot).pos, .row = row});
  s.speed_scale = ps2f::kOne;
  s.clip_set = 1;
  s.roam_count = 1;
  states[slot] = std::move(s);
  return slot;
}

// Empties `sent`, so the full events are gone once their kinds are taken.
std::vector<std::uint16_t> FoeFight::take_kinds() {
  std::vector<std::uint16_t> kinds;
  for (const FoeEvent& e : sent) kinds.push_back(e.kind);
  sent.clear();
  return kinds;
}

std::string describe(const FoeEvent& e) {
  switch (e.kind) {
    case 0: return "note " + testkit::describe(e.note);
    case 5: return fmt::format("defeat row={}", e.row);
    case 8:
      return fmt::format("successor row={} frames={} at=({:#x},{:#x})", e.row, e.frames, e.vectors[0].x,
                         e.vectors[0].y);
    default:
      return fmt::format("kind={} words={} real={:#x}{}{}", e.kind, fmt::join(e.words, ","), e.real,
                         e.name.empty() ? "" : " name=", e.name);
  }
}

std::vector<std::string> scripted_foe(int frames) {
  FoeFight fight;
  // Three draws in, the attack's roll lands.
  std::uint16_t counter = 0;
  fight.rand = Mt19937::warmed(3, counter);
  fight.world.record = false;
  fight.ai.record = false;
  fight.paces[66].clip_speed = f(1.5f);
  fight.paces[66].base_speed = f(12.0f);
  fight.tables.skills[1] = skill_row({.flags = 0x01, .range = 0});
  // member_fighter replaces the whole record, so the reaction and HP have to be set after it.
  Chara& player = fight.scene.at(0);
  player = member_fighter(0x02, 0);
  player.reaction = kMemberReaction;
  player.hp = player.max_hp = 999;
  const Slot foe = fight.add_foe(66, 900, -700);
  fight.scene.at(foe).state = 1;
  fight.states[foe].spawn_timer = 30;
  fight.states[foe].cue_set = 2;
  fight.world.clip_events["clip07_a"] = {{5, {{1, 3}}}, {35, {{2, 4}, {0x8002, 1}}}};
  fight.world.clip_events["clip02_a"] = {{10, {{0x8003, 0}}}, {20, {{0x8005, 0}}}};
  fight.ai.launch = {0, 2, 3};
  fight.ai.strike = {0, (std::uint64_t{1} << 32) | 1u, 0};
  fight.ai.gap = f(150.0f);
  // The script captures this variable by reference and the loop below counts with it, so the AI
  // reads the frame being stepped.
  int frame = 0;
  // The AI's decisions by frame: stand while walking in, then chase, attack once close,
  // flinch after the attack, stand again.
  fight.ai.script = [&frame](FoeMotionCx& cx, Slot slot) {
    EnemyState& s = (*cx.states)[slot];
    const Chara& me = cx.scene->at(slot);
    const Chara& target = cx.scene->at(0);
    // Unlike request_state, this also advances the timer: 0 on the frame of a change, then one
    // more for each call that keeps the state.
    auto to = [&](std::uint16_t state) {
      if (s.state != state) s.timer = 0;
      else ++s.timer;
      s.state = state;
    };
    s.has_target = frame >= 30 ? 1 : 0;
    s.aim_heading = heading(me.pos, target.pos);
    s.gap = distance_2d(cx.tables->volume, me.pos, target.pos);
    s.approach = f(0.5f);
    if (frame < 30) {
      to(0);
    } else if (frame < 150) {
      to(3);
    } else if (frame < 200) {
      // Has to be tested before to(6) changes the state, so the attack clip is chosen once, on
      // entry at frame 150, and not rewritten on the frames after.
      if (s.state != 6) s.clip_no = 2;
      to(6);
    } else if (frame < 230) {
      to(7);
    } else {
      to(0);
    }
  };
  std::vector<std::string> lines;
  for (frame = 0; frame < frames; ++frame) {
    // Set before the step so that frame 280 already reacts to it; a run of 280 frames or fewer
    // never gets here.
    if (frame == 280) fight.scene.at(foe).react_flags |= 4;
    const bool leaving = enemy_motion::step(fight.cx, foe);
    const Chara& c = fight.scene.at(foe);
    const EnemyState& s = fight.states[foe];
    lines.push_back(fmt::format("{:03} pos={:#x},{:#x} state={}/{} clip={} course={:#x} speed={:#x} scale={:#x} "
                                "blocked={} player_hp={}{}",
                                frame, c.pos.x, c.pos.y, c.state, s.state, s.clip_no, s.course, s.speed,
                                s.speed_scale, s.blocked_frames, fight.scene.at(0).hp, leaving ? " leaves" : ""));
    for (const FoeEvent& e : fight.sent) lines.push_back("  " + describe(e));
    fight.sent.clear();
    // Stops only after the leaving frame's line and events are kept, so the result may cover fewer
    // frames than asked.
    if (leaving) break;
  }
  return lines;
}

}  // namespace tovel::battle::testkit
