#include "foe_kit.h"

#include <bit>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "battle_kit.h"
#include "entry_kit.h"

namespace tovel::battle::testkit {
namespace {
constexpr std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }
}  // namespace

std::uint32_t FoeWorld::ground_height(const ps2f::Vec4&, std::uint32_t) { return 0; }

std::uint32_t FoeWorld::ray_distance(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t, bool) { return ray; }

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
  if (!second) frames_[slot] = 0;
}

std::uint16_t FoeWorld::body_state(Slot slot, bool) { return frames_[slot]; }

std::uint8_t FoeWorld::advance_member_pose(Slot slot, bool second, std::uint32_t speed) {
  if (second) return 0;
  if (record) clip_speeds.push_back(speed);
  std::uint16_t& frame = frames_[slot];
  ++frame;
  if (frame < clip_length) return 0;
  frame = 0;
  return 1;
}

std::vector<BodyEvent> FoeWorld::body_list(Slot slot, bool second) {
  std::vector<BodyEvent> out;
  if (second) return out;
  const auto it = events.find(frames_[slot]);
  if (it == events.end()) return out;
  for (const auto& [kind, value] : it->second) {
    BodyEvent e{};
    for (int i = 0; i < 4; ++i) {
      e[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(kind >> (8 * i));
      e[static_cast<std::size_t>(i + 4)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    out.push_back(e);
  }
  return out;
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
  states.resize(scene.slot_count());
  EnemyState s = EnemyState::at_spawn({.position = scene.at(slot).pos, .row = row});
  s.speed_scale = ps2f::kOne;
  s.clip_set = 1;
  s.roam_count = 1;
  states[slot] = std::move(s);
  return slot;
}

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

}  // namespace tovel::battle::testkit
