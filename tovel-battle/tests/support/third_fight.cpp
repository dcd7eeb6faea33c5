/*
 * Logs what the third form asks of its eyes and either passes the request to the game's own eye
 * parts or answers it with a plain recorded eye or shot. One switch covers the small eyes, the
 * laser and the orb, the other the great eyes. Requests are logged before the switch is looked at,
 * so both ways leave the same line; the follow steps are only counted. The fixture at the end sets
 * the form up with these eyes, holds its body as a member and reaches the eyes through their scene
 * slots.
 */
#include "third_fight.h"

#include <cmath>

#include <fmt/format.h>

#include "damage_kit.h"
#include "float_bits.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::testkit {

namespace {

using ulvareth::third::GreatEyeMaster;
using ulvareth::third::SmallEyeMaster;
using ulvareth::third::SmallObject;

// A laser or the orb as the recording eyes leave it: the frames it has left and what it
// was made from.
struct RecordedShot final : PoolState {
  // The comparison and the word list below cover the same three fields; one added here has to go
  // into both, or two differing shots would pass for equal.
  std::int32_t frames = 0;
  std::uint32_t eyes = 0;
  ps2f::Vec4 to;
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<RecordedShot>(*this); }
  bool same(const PoolState& other) const override {
    const auto* o = dynamic_cast<const RecordedShot*>(&other);
    return o != nullptr && o->frames == frames && o->eyes == eyes && o->to == to;
  }
  void append_words(std::vector<std::uint32_t>& out) const override {
    out.push_back(static_cast<std::uint32_t>(frames));
    out.push_back(eyes);
    out.insert(out.end(), {to.x, to.y, to.z, to.w});
  }
};

// The shot sits inside the small object's record. One with 3 frames left gives true, true, then
// false; a state of another type or without a record gives false at once.
bool step_recorded(PoolState& state, PoolObject& /*object*/, BattleCtx& /*ctx*/) {
  auto* small = dynamic_cast<SmallObject*>(&state);
  if (small == nullptr || !small->record) return false;
  auto* shot = dynamic_cast<RecordedShot*>(small->record.get());
  return shot != nullptr && --shot->frames > 0;
}

// Builds an eye on the part's own def with a reset part and a default state, filed under the kind
// by which the form's code looks it up.
template <class State>
boss::LentPart recorded_eye(PartDef which, std::uint8_t kind, Slot slot) {
  const BossDef& def = part_def(which);
  BossSystem own;
  own.kind = kind;
  own.owned = CloneBox<SystemState>(std::make_unique<State>());
  return boss::LentPart::make(def, BossPart::reset(), systems::from_kinds(def.kinds), std::move(own), slot);
}

// Small eye i's place on a ring of 400.0 about a point, 20.0 above it.
ps2f::Vec4 on_ring(const ps2f::Vec4& about, std::int32_t i) {
  // Sixteen steps make the circle, 22.5 degrees each: 0 lies 400.0 along x, 4 lies 400.0 along y,
  // and 16 is back at 0.
  const double a = static_cast<double>(i) * 3.14159265358979 / 8.0;
  return {ps2f::add(about.x, f32(static_cast<float>(400.0 * std::cos(a)))),
          ps2f::add(about.y, f32(static_cast<float>(400.0 * std::sin(a)))), ps2f::add(about.z, f32(20.0f)), ps2f::kOne};
}

// The coordinates are float bits and are turned back to floats for the log; w is left out.
std::string point(const ps2f::Vec4& p) {
  return fmt::format("({}, {}, {})", std::bit_cast<float>(p.x), std::bit_cast<float>(p.y), std::bit_cast<float>(p.z));
}

}  // namespace

boss::LentPart RecordingEyes::great_eye(BattleCtx& ctx, Slot slot, const ps2f::Vec4& spawn, const ps2f::Vec4& rotation) {
  log.push_back(fmt::format("great eye #{} at {}", slot, point(spawn)));
  if (own_killer_eyes) return ulvareth::third::eye_parts().great_eye(ctx, slot, spawn, rotation);
  boss::LentPart eye = recorded_eye<ulvareth::third::GreatEyeState>(PartDef::killer_eye, ulvareth::third::kGreatEyeKind, slot);
  // Dormant until a revive; the member codes 45 to 47 tell the three apart.
  eye.body->part.hold = 1;
  Chara& c = ctx.scene->at(slot);
  // The count moves only for recorded eyes, so the first three get 45, 46 and 47. A fourth would
  // get 48, which summon turns away.
  c.head().char_id = static_cast<std::int16_t>(45 + great_made_++);
  c.pos = c.center = spawn;
  return eye;
}

boss::LentPart RecordingEyes::small_eye(BattleCtx& ctx, Slot slot) {
  log.push_back(fmt::format("small eye #{}", slot));
  if (own_small_eyes) return ulvareth::third::eye_parts().small_eye(ctx, slot);
  boss::LentPart eye = recorded_eye<ulvareth::third::SmallEyeState>(PartDef::eye, ulvareth::third::kSmallEyeKind, slot);
  // Small eyes start shown and free, unlike the great eyes, which are held until a revive.
  eye.body->part.shown = 1;
  eye.body->part.hold = 0;
  return eye;
}

void RecordingEyes::place(boss::LentPart& eye, BattleCtx& ctx, Slot owner, std::int32_t index) {
  log.push_back(fmt::format("place #{} as {} of #{}", eye.slot, index, owner));
  if (own_small_eyes) return ulvareth::third::eye_parts().place(eye, ctx, owner, index);
  ulvareth::third::SmallEyeWords& s = ulvareth::third::steering(eye);
  s.owner = owner;
  s.index = index;
  eye.body->part.act_lock = 3;
  eye.body->part.act = 0;
  eye.body->part.act_timer = 0;
  Chara& c = ctx.scene->at(eye.slot);
  // The owner's place is read at this moment, so it must be set before its eyes are placed. Later
  // moves come from the follow step, which uses the master's home instead.
  c.pos = c.center = on_ring(ctx.scene->at(owner).pos, index);
}

void RecordingEyes::follow_small(BattleCtx& ctx, boss::LentPart& eye, const SmallEyeMaster& master) {
  ++small_follows;
  if (own_small_eyes) return ulvareth::third::eye_parts().follow_small(ctx, eye, master);
  // The volley and the plunge fly the eyes themselves.
  const std::int16_t act = eye.body->part.act;
  // In these two acts the eye's position is left as it was, or this step would pull it back to the
  // ring each frame.
  if (act == 3 || act == 5) return;
  Chara& c = ctx.scene->at(eye.slot);
  c.pos = c.center = on_ring(master.home, ulvareth::third::steering(eye).index);
}

void RecordingEyes::follow_great(BattleCtx& ctx, boss::LentPart& eye, BossPart& body, const GreatEyeMaster& master) {
  ++great_follows;
  if (own_killer_eyes) return ulvareth::third::eye_parts().follow_great(ctx, eye, body, master);
  BossPart& part = eye.body->part;
  // A held eye neither moves nor counts, so its act stands still until it is revived.
  if (part.hold != 0) return;
  Chara& c = ctx.scene->at(eye.slot);
  // Starting at 16 and going by fives spreads the three eyes round the ring: index 0 stands at 0
  // degrees, 1 at 112.5 and 2 at 225.
  c.pos = c.center = on_ring(master.home, 16 + static_cast<std::int32_t>(ulvareth::third::great_state(eye).index) * 5);
  if (part.act == 0) return;
  const auto counter = static_cast<std::uint16_t>(part.act_counter() + 1u);
  // The counter goes in the upper half of the timer and the lower half is zeroed, so a count of 6
  // is stored as 0x00060000. The shift is done unsigned because a count with its top bit set would
  // not fit a signed word.
  part.act_timer = static_cast<std::int32_t>(std::uint32_t{counter} << 16);
  // A summoned eye thus goes back to act 0 after attack_frames follow steps, ready to be summoned
  // again.
  if (counter >= attack_frames) {
    part.act = 0;
    part.act_timer = 0;
  }
}

void RecordingEyes::revive(BattleCtx& ctx, boss::LentPart& eye, const GreatEyeMaster& master) {
  log.push_back(fmt::format("revive #{} for #{} hidden {}", eye.slot, master.boss, master.hidden));
  if (own_killer_eyes) return ulvareth::third::eye_parts().revive(ctx, eye, master);
  BossPart& part = eye.body->part;
  part.hold = 0;
  part.shown = 1;
  part.act = 0;
  part.act_timer = 0;
  // Clearing the hold is not enough: an eye that was struck down or taken off the field must also
  // be listed again and have its state reset.
  ctx.scene->enlist(eye.slot);
  ctx.scene->at(eye.slot).state = 0;
}

void RecordingEyes::summon(BattleCtx& ctx, boss::LentPart& eye, const GreatEyeMaster& master) {
  const std::int16_t code = ctx.scene->at(eye.slot).head().char_id;
  log.push_back(fmt::format("summon #{} code {} for #{}", eye.slot, code, master.boss));
  if (own_killer_eyes) return ulvareth::third::eye_parts().summon(ctx, eye, master);
  // A slot with another code keeps its act, though the request is already in the log.
  if (code < 45 || code > 47) return;
  eye.body->part.act_lock = 3;
  eye.body->part.act = 4;
  eye.body->part.act_timer = 0;
}

PoolBox RecordingEyes::laser(BattleCtx& ctx, const ps2f::Vec4& start, const ps2f::Vec4& member,
                             std::span<const ps2f::Vec4> path, std::span<const std::uint64_t> eyes) {
  log.push_back(fmt::format("laser from {} to {} through {}", point(start), point(member), path.size()));
  // The span only borrows the caller's points, so they are copied for tests to read later.
  paths.emplace_back(path.begin(), path.end());
  if (own_small_eyes) return ulvareth::third::eye_parts().laser(ctx, start, member, path, eyes);
  auto shot = std::make_unique<RecordedShot>();
  // Each point on the path adds 5 frames: a path of 4 lasts 20 frames longer than laser_frames.
  // The start and the eye ids are not kept in the shot.
  shot->frames = laser_frames + 5 * static_cast<std::int32_t>(path.size());
  shot->eyes = static_cast<std::uint32_t>(path.size());
  shot->to = member;
  return PoolBox(std::move(shot));
}

PoolBox RecordingEyes::orb(BattleCtx& ctx, const ps2f::Vec4& drop, const ps2f::Vec4& rotation,
                           const ps2f::Vec4& scale, const ps2f::Vec4& target, std::int32_t first, std::int32_t second) {
  log.push_back(fmt::format("orb at {} scale {} toward {} effects {} {}", point(drop), point(scale), point(target),
                            first, second));
  if (own_small_eyes) return ulvareth::third::eye_parts().orb(ctx, drop, rotation, scale, target, first, second);
  std::array<std::uint8_t, 48> placement{};
  placement[0] = 31;
  // Only the first effect number is pushed; the second appears in the log alone.
  ctx.push_effect(placement, static_cast<std::uint64_t>(first));
  auto shot = std::make_unique<RecordedShot>();
  // The orb shares the laser's shot type but has no path, so its eye count stays 0 and its life is
  // fixed.
  shot->frames = orb_frames;
  shot->to = target;
  return PoolBox(std::move(shot));
}

// The eyes' own laser and beams never come here: the small-object step runs them itself.
PoolStep RecordingEyes::small_object_step() { return step_recorded; }

Combat third_lists(std::vector<std::int32_t> first, std::vector<std::int32_t> normal) {
  Combat c;
  c.ulvareth_c_first = std::move(first);
  c.ulvareth_c_normal = std::move(normal);
  c.ulvareth_slave_ids = {45, 46, 47};
  c.ulvareth_refrect_radii = {600.0f, 1000.0f, 1400.0f};
  c.ulvareth_refrect_heights = {0.0f, 300.0f, 500.0f, 700.0f};
  // The clip table keeps views, so the names are static. All 23 are built before the first view is
  // taken, and the vector does not grow afterwards.
  static const std::vector<std::string> kClips = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 23; ++i) v.push_back("ANM_xx11_" + std::to_string(i));
    return v;
  }();
  for (const std::string& clip : kClips) c.ulvareth_c_anims.emplace_back(clip);
  return c;
}

ThirdFight::ThirdFight(const Combat& lists, std::int32_t clip_frames) {
  combat = lists;
  while (tables.bosses.size() < 10) tables.bosses.push_back(fighter_row(0x80));
  ctx.anim_lookup = [clip_frames](std::string_view) { return AnimInfo{clip_frames, 0}; };
  ctx.current = kBossSlot;
  body = ulvareth::third::setup(ctx, {pt(0.0f, 500.0f), {0, 0, 0, ps2f::kOne}, pt(0.0f, 0.0f), pt(0.0f, 0.0f, 200.0f)},
                                eyes);
  // Health is set after the set-up, so this value stands whatever the set-up left there, and
  // before the first begin_frame.
  boss().hp = 1000;
  boss().max_hp = 1000;
  body.begin_frame(ctx);
}

// Ends the test if the body has no system of kind 24 or its state is of another type, so callers
// need no check of their own.
ulvareth::third::ThirdForm& ThirdFight::form() {
  const std::optional<systems::KindBorrow> own = systems::take_kind(body.systems, 24);
  auto* state = own ? dynamic_cast<ulvareth::third::ThirdForm*>(own->state) : nullptr;
  if (state == nullptr) tovel::fatal("the test's third form");
  return *state;
}

// Both accessors go through the scene slot without a check, so they need a body lent to that slot
// by the set-up.
BossPart& ThirdFight::small_eye(std::size_t i) { return scene.at(small_slot(i)).foe()->boss->part; }
BossPart& ThirdFight::great_eye(std::size_t i) { return scene.at(great_slot(i)).foe()->boss->part; }

void ThirdFight::great_eyes_gone(bool gone) {
  for (std::size_t i = 0; i < 3; ++i) {
    // Sending the eyes away only sets the hold, leaving them listed and their state as it was.
    // Bringing them back also lists them and clears the state, as a revive does, but keeps their
    // act.
    great_eye(i).hold = gone ? 1 : 0;
    if (gone) continue;
    scene.enlist(great_slot(i));
    scene.at(great_slot(i)).state = 0;
  }
}

}  // namespace tovel::battle::testkit
