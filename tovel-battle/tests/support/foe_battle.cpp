/*
 * Runs a scripted fight of a fixed party against spawned foes, frame by frame, and reduces each
 * frame to hashes that can be compared with kept ones. A step lets the party strike first and then
 * moves each foe in slot order, while events from the sink and battle notes gather in lists that
 * the hash reads afterwards. The field answers for the world: it counts clip frames per slot and
 * reports the launch and the hit of the attack clip. Foes and blows draw on one seeded random
 * source, so the order of the calls is part of the result.
 */
#include "foe_battle.h"
#include "party_battle.h"

#include <algorithm>
#include <bit>
#include <span>

#include <fmt/format.h>

#include "battle_kit.h"
#include "damage_kit.h"
#include "entry_kit.h"
#include "step_lines.h"
#include "battle_fnv.h"
#include "float_bits.h"
#include "tovel/battle/affect.h"
#include "tovel/battle/enemy_ai/state.h"
#include "tovel/battle/enemy_motion/step.h"
#include "tovel/battle/geometry.h"

namespace tovel::battle::testkit {
namespace {

constexpr std::uint32_t kClipLaunch = 0x8003, kClipHit = 0x8005;
constexpr std::uint32_t kBox = 0x46BB8000u;  // 24000.0
// Has to fit a signed 16-bit value, whose top is 32767; a quarter of it, 7500, is the mark below
// which a member is healed.
constexpr std::int16_t kPartyHp = 30000;

// The foes of the fight by their row: a race with its own steps that goes for the nearest
// member, one of the default step that keeps its distance and goes for the weakest, one
// more of its own steps that goes for the lowest level, and for a fight of four races one
// that hovers as it fights and goes for the nearest.
struct FoeKind {
  // Index into the enemies table, which must therefore reach past the highest row used here, 104.
  std::int32_t row;
  FoeAi ai;
};
constexpr FoeKind kKinds[] = {
    {48, {.home_range = f32(4000), .sight_range = f32(2500), .search_range = f32(3000), .keep_range = 0,
          .reach = f32(320), .near_range = f32(450), .cooldown = 50, .target_mode = 0, .size_class = 1}},
    {66, {.home_range = f32(4000), .sight_range = f32(2500), .search_range = f32(3000), .keep_range = f32(600),
          .reach = f32(300), .near_range = f32(400), .cooldown = 70, .target_mode = 1, .size_class = 3}},
    {104, {.home_range = f32(4000), .sight_range = f32(2500), .search_range = f32(3000), .keep_range = 0,
           .reach = f32(350), .near_range = f32(500), .cooldown = 40, .target_mode = 2, .size_class = 4}},
    {89, {.home_range = f32(4000), .sight_range = f32(2500), .search_range = f32(3000), .keep_range = 0,
          .reach = f32(330), .near_range = f32(450), .cooldown = 60, .target_mode = 0, .size_class = 2}},
};
constexpr std::size_t kKindCount = sizeof kKinds / sizeof kKinds[0];
// Where the foes stand at the start, around the party; the later foes of a larger fight
// stand further out on the same bearings.
constexpr float kRing[6][2] = {{1800, 0}, {-1800, 200}, {600, 1700}, {-700, -1700}, {1500, -1200}, {-1300, 1300}};
constexpr float kPartyAt[3][2] = {{0, 0}, {250, 150}, {-250, 150}};
// The inline skills: two plain blows and a slam that costs SP (an action of kind 4).
constexpr std::uint64_t kSkillFlags = 0x0000'0001'0000'0101ull;

SkillRow named_skill(const char* name, const SkillShape& shape) {
  SkillRow r = skill_row(shape);
  // The end pointer leaves the terminating zero out of the stored name.
  r.name.assign(name, name + std::char_traits<char>::length(name));
  return r;
}

std::uint32_t wrap_axis(std::uint32_t v) {
  // Folded once into -24000..24000: the fight never strays a whole field away.
  if (ps2f::lt(kBox, v)) return ps2f::sub(v, ps2f::add(kBox, kBox));
  if (ps2f::lt(v, ps2f::neg(kBox))) return ps2f::add(v, ps2f::add(kBox, kBox));
  return v;
}

}  // namespace

// --- The field. ---

ps2f::Vec4 FieldWorld::near_point(const ps2f::Vec4& p) const {
  // Without wrapping the point goes back untouched, w included; with it only x and y are folded, z
  // is kept and w becomes 1.0.
  if (!wraps) return p;
  return {wrap_axis(p.x), wrap_axis(p.y), p.z, ps2f::kOne};
}

ps2f::Vec4 FieldWorld::wrap_point(const ps2f::Vec4& offset) const { return near_point(offset); }

std::uint32_t FieldWorld::ground_height(const ps2f::Vec4&, std::uint32_t) { return 0; }

std::uint32_t FieldWorld::ray_distance(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t, bool) {
  return 0xBF800000u;  // nothing in the way
}

std::uint32_t FieldWorld::camera_approach(const ps2f::Vec4&, std::uint32_t, std::uint32_t, std::uint32_t,
                                          std::uint32_t) {
  return f32(0.5f);
}

FieldWorld::Body& FieldWorld::body(Slot slot) {
  // Slots get their clip record on first use. Growing the list can move it, so a reference from an
  // earlier call must not be kept across a call for a higher slot.
  if (slot >= bodies_.size()) bodies_.resize(slot + 1);
  return bodies_[slot];
}

void FieldWorld::set_member_object(Slot slot, bool second, std::span<const std::uint8_t> name) {
  if (second) return;
  // The pattern must stay the same as that of the first name set in foe_clips; if the two differ,
  // no clip counts as the attack and no launch or hit is ever reported.
  const std::string attack = fmt::format("clip{:02}_a", kAttackClip);
  // A newly set clip starts again at frame 0, even when it is the one already playing.
  body(slot) = {0, std::string_view(reinterpret_cast<const char*>(name.data()), name.size()) == attack};
}

std::uint16_t FieldWorld::body_state(Slot slot, bool) { return body(slot).frame; }

std::uint8_t FieldWorld::advance_member_pose(Slot slot, bool second, std::uint32_t) {
  if (second) return 0;
  Body& b = body(slot);
  // The counter never rests at clip_length: with a length of 30, calls 1 to 29 return 0 and the
  // 30th returns 1 and leaves frame 0. A launch or hit frame must lie below the length to be seen.
  if (++b.frame < clip_length) return 0;
  b.frame = 0;
  return 1;
}

void FieldWorld::body_list(Slot slot, bool second, std::vector<BodyEvent>& out) {
  const Body& b = body(slot);
  if (second || !b.attack || (b.frame != launch_frame && b.frame != hit_frame)) return;
  // If both are set to the same frame, only the launch is reported.
  const std::uint32_t kind = b.frame == launch_frame ? kClipLaunch : kClipHit;
  BodyEvent e{};
  // The kind is written low byte first, so 0x8003 becomes 03 80 00 00.
  for (std::size_t i = 0; i < 4; ++i) e[i] = static_cast<std::uint8_t>(kind >> (8 * i));
  out.push_back(e);
}

bool FieldWorld::on_screen(const ps2f::Vec4&) { return true; }

// --- The hash. ---

std::uint64_t BattleHash::whole() const {
  BattleFnv h;
  // Hashing the part hashes in their fixed order ties the whole to every part, so reordering the
  // parts changes it too.
  for (std::uint64_t p : parts) h.u64(p);
  return h.value();
}

// --- The fight. ---

Tables foe_tables() {
  Tables tables = entry_tables();
  for (const FoeKind& k : kKinds) {
    EnemyEntry& e = tables.enemies[static_cast<std::size_t>(k.row)];
    e.ai = k.ai;
    e.row.max_hp = 400;
    e.row.max_sp = 40;
    e.row.base = fighter_block();
    e.skills[0] = named_skill("bite", {.power = 12, .range = f32(350)});
    e.skills[1] = named_skill("claw", {.power = 16, .range = f32(300)});
    // A maximum of 40 SP covers two slams at 15 each and leaves 10, too little for a third.
    e.skills[2] = named_skill("slam", {.power = 24, .range = f32(400), .sp_cost = 15});
  }
  return tables;
}

void scripted_foe_into(Chara& c, EnemyState& s, const Tables& tables, std::size_t i, const ps2f::Vec4& at,
                       std::uint16_t tag, const WrapField& ground, Rand& rand, std::size_t races) {
  // The clamp keeps the divisor from being 0 and the index inside kKinds. With three races foe 4
  // takes entry 1, row 66; with races 0 all foes take entry 0.
  const FoeKind& kind = kKinds[i % std::clamp<std::size_t>(races, 1, kKindCount)];
  const FoeSpawn record{.position = at,
                        .pose = {0, 0, f32(0.5f * static_cast<float>(i % 4)), ps2f::kOne},
                        .row = kind.row,
                        .tag = tag};
  // The spawn comes first and the settings below are laid over the records it has filled, so the
  // order must stay.
  enemy_ai::spawn_into(c, s, tables, record, kSkillFlags, 0, ground, rand);
  c.reaction = kFoeReaction;
  // The foe walks in for 30 frames before it stands in play.
  c.state = 1;
  s.speed_scale = ps2f::kOne;
  s.clip_set = 1;
  s.roam_count = 1;
  s.spawn_timer = 30;
}

enemy_ai::Spawned scripted_foe(const Tables& tables, std::size_t i, const ps2f::Vec4& at, std::uint16_t tag,
                               const WrapField& ground, Rand& rand, std::size_t races) {
  enemy_ai::Spawned made;
  scripted_foe_into(made.chara, made.state, tables, i, at, tag, ground, rand, races);
  return made;
}

FoeClips foe_clips() {
  FoeClips clips;
  for (std::size_t set = 0; set < 2; ++set) {
    std::vector<std::string> names;
    // Number 5 is "clip05_a" in the first set and "c5" in the second.
    for (int n = 0; n < 13; ++n) names.push_back(set == 0 ? fmt::format("clip{:02}_a", n) : fmt::format("c{}", n));
    clips.names.push_back(std::move(names));
  }
  clips.cues = {100, 101, 102};
  return clips;
}

std::vector<FoePace> foe_paces(const Tables& tables) {
  // One pace for each enemy row, all alike; rows added to the tables after this call would have
  // none.
  return std::vector<FoePace>(tables.enemies.size(), FoePace{.clip_speed = ps2f::kOne,
                                                              .base_speed = f32(10.0f),
                                                              .size_class = 1,
                                                              .roam_bound = 500});
}

FoeBattle::FoeBattle(const FoeBattleSetup& setup) : tables(foe_tables()), setup_(setup) {
  std::uint16_t counter = 0;
  rand = Mt19937::warmed(setup.seed, counter);
  world.wraps = setup.wraps;
  clips = foe_clips();
  paces = foe_paces(tables);
  // The party: the player first, then two members; they stand where they are.
  for (std::size_t i = 0; i < 3; ++i) {
    // The party is pushed before any foe and so holds slots 0 to 2. kParty must agree with this
    // count, since the foes' slots start at it.
    Chara m = member_fighter(0x02, static_cast<std::int16_t>(i));
    m.reaction = kMemberReaction;
    m.hp = m.max_hp = kPartyHp;
    // Levels 10, 11 and 12 differ so that a foe seeking the lowest level has one clear answer, the
    // player.
    m.head().level = static_cast<std::uint16_t>(10 + i);
    m.pos = m.center = at_xy(kPartyAt[i][0], kPartyAt[i][1]);
    scene.push(std::move(m), 0);
  }
  ai.settings.player = 0;
  // The context holds pointers to this object's own fields and the sink captures this, so the
  // battle must stay at the address where it was built.
  cx = FoeMotionCx{.states = &states, .scene = &scene, .tables = &tables, .rand = &rand};
  cx.ai = &ai;
  cx.world = &world;
  cx.frame = &frame_info;
  cx.clips = &clips;
  cx.paces = &paces;
  cx.sink = [this](FoeMotionCx&, Slot, const FoeEvent& e) { on_event(e); };
  for (std::size_t i = 0; i < setup.foes; ++i) {
    const Slot slot = kParty + i;
    spawn_foe(slot);
    foe_slots_.push_back(slot);
  }
  // Sized once the foes are in, because foe_step writes to it by slot number.
  tally_.states_seen.assign(scene.slot_count(), 0);
}

void FoeBattle::spawn_foe(Slot slot) {
  const std::size_t i = slot - kParty;
  // Each full round of six bearings adds a quarter to the distance: foe 7 uses bearing 1 at 1.25
  // times, which puts it at (-2250, 250).
  const float out = 1.0f + 0.25f * static_cast<float>(i / 6);
  const ps2f::Vec4 at = at_xy(kRing[i % 6][0] * out, kRing[i % 6][1] * out);
  const enemy_ai::WorldField ground(&world);
  const auto tag = static_cast<std::uint16_t>(slot);
  // A slot equal to the count is new and gets appended, so first spawns must come in rising order
  // without gaps. A lower number is a foe coming back.
  if (slot == scene.slot_count()) {
    enemy_ai::Spawned made = scripted_foe(tables, i, at, tag, ground, rand, setup_.races);
    scene.push(std::move(made.chara), 1);
    if (states.size() < scene.slot_count()) states.resize(scene.slot_count());
    states[slot] = std::move(made.state);
  } else {
    // A foe coming back takes its slot's records over, so the fight allocates nothing.
    if (states.size() < scene.slot_count()) states.resize(scene.slot_count());
    // The records are rewritten while the slot is still off the list, and only then is it enlisted
    // again.
    scripted_foe_into(scene.at(slot), states[slot], tables, i, at, tag, ground, rand, setup_.races);
    scene.enlist(slot);
  }
  if (removed_.size() < scene.slot_count()) {
    removed_.resize(scene.slot_count());
    gone_since_.resize(scene.slot_count());
  }
  removed_[slot] = 0;
}

void FoeBattle::on_event(const FoeEvent& e) {
  events_.push_back(e);
  // A note that arrives as an event is kept in both lists, so it enters the hash under Notes and
  // again under Events.
  if (e.kind == 0) notes_.push_back(e.note);
  if (e.kind == 10) ++tally_.launches;
  // A drained foe asks for its successor.
  if (e.kind == 8) ++tally_.drained;
}

// Each member in turn hits the nearest standing foe within 700.0 of it, every 30 frames;
// a member that falls low is healed whole, so the party never goes down.
void FoeBattle::party_step() {
  for (Slot m = 0; m < kParty; ++m) {
    Chara& member = scene.at(m);
    // The healing stands before the turn check and so runs on every frame, even when the party
    // does not hit. At 7499 a member is healed, at 7500 not yet.
    if (setup_.refill_party && member.hp < kPartyHp / 4) member.hp = kPartyHp;
    // Member 0 strikes on frames 0, 30 and 60, member 1 on 10 and 40, member 2 on 20 and 50, so no
    // two strike on the same frame.
    if (!setup_.party_hits || frame_ % 30 != 10 * m) continue;
    std::optional<Slot> best;
    std::uint32_t best_d = f32(700.0f);
    for (Slot foe : foe_slots_) {
      if (!scene.contains(foe) || scene.at(foe).state != 0) continue;
      const std::uint32_t d = distance_2d(tables.volume, member.pos, scene.at(foe).pos);
      // The comparison is strict: a foe at exactly 700.0 is out of range, and of two at equal
      // distance the earlier slot is kept.
      if (ps2f::lt(d, best_d)) best = foe, best_d = d;
    }
    if (!best) continue;
    ++tally_.party_hits;
    Notes notes = enemy_motion::take_spare(cx.spare_notes);
    affect::inflict(tables.skills, scene, cx.affect, *best, m, kHpLoss, EffectPayload{.amount = 90}, rand, notes);
    for (const BattleNote& n : notes) {
      notes_.push_back(n);
      // The note is also passed on for the foe that was struck; without this it would be recorded
      // here but not dispatched through the motion context.
      enemy_motion::dispatch_note(cx, *best, n);
    }
    enemy_motion::keep_spare(cx.spare_notes, std::move(notes));
  }
}

void FoeBattle::foe_step(Slot slot) {
  if (removed_[slot] != 0) {
    // With respawn_after 60, a foe removed on frame 100 comes back on frame 160 and takes its
    // first step on 161, because of the return below. A value of 0 means it stays away.
    if (setup_.respawn_after != 0 && frame_ - gone_since_[slot] >= setup_.respawn_after) spawn_foe(slot);
    return;
  }
  // The foe's attack plays its clip, as world combat starts the skill's motion.
  EnemyState& s = states[slot];
  // This has to come before the step, so that the step already finds the attack clip chosen. The
  // check on clip_no avoids setting it again while it plays.
  if (s.state == 6 && s.timer >= 1 && s.clip_no != FieldWorld::kAttackClip && s.action_done == 0) {
    s.clip_no = FieldWorld::kAttackClip;
  }
  if (!enemy_motion::step(cx, slot)) {
    // One bit for each state the foe was in after a step: state 6 sets 0x40. States above 15 share
    // the top bit, which keeps the shift within 16 bits.
    tally_.states_seen[slot] |= static_cast<std::uint16_t>(1u << std::min<std::uint16_t>(states[slot].state, 15));
    return;
  }
  // The entry object takes the foe out of the fight.
  ++tally_.removed;
  removed_[slot] = 1;
  gone_since_[slot] = frame_;
  // Delisting leaves the slot's record in the scene, so the other slots keep their numbers and the
  // hash can still read it.
  scene.delist(slot);
  states[slot] = EnemyState{};
}

void FoeBattle::step() {
  // Both lists are emptied at the start and not at the end, so that a hash taken after the step
  // still sees this frame's notes and events.
  notes_.clear();
  events_.clear();
  frame_info.frame = frame_;
  party_step();
  // The sum is taken after the party's healing, so that refilled HP does not hide what the foes
  // take off.
  std::int32_t after_party = 0;
  for (Slot m = 0; m < kParty; ++m) after_party += scene.at(m).hp;
  if (setup_.foes_act) {
    // Counted before any foe moves, so one that comes back during this frame is first counted on
    // the next.
    cx.live_foes = 0;
    for (Slot slot : foe_slots_) cx.live_foes += removed_[slot] == 0 ? 1 : 0;
    for (Slot slot : foe_slots_) foe_step(slot);
  }
  std::int32_t after = 0;
  for (Slot m = 0; m < kParty; ++m) after += scene.at(m).hp;
  if (after < after_party) {
    tally_.party_hp_lost += after_party - after;
    // Counts frames with a loss, not blows: two hits of 10 and 15 in one frame add 25 to the lost
    // HP but 1 here.
    ++tally_.strikes_landed;
  }
  ++frame_;
}

BattleHash FoeBattle::hash() const {
  BattleHash out;
  BattleFnv h;
  // One running hash is taken at the end of each part, so the order of the fields and the place of
  // each part call decide the values; moving either changes hashes already kept.
  auto part = [&](BattlePart p) { out.parts[static_cast<std::size_t>(p)] = h.take(); };
  for (Slot i = 0; i < scene.slot_count(); ++i) {
    const Chara& c = scene.at(i);
    // Slots off the list are walked as well, so whether a slot is in the scene is hashed along
    // with its values.
    h.u8(scene.contains(i) ? 1 : 0);
    h.u16(c.state);
    h.u16(static_cast<std::uint16_t>(c.hp));
    h.u16(static_cast<std::uint16_t>(c.sp));
    h.vec(c.pos);
    h.vec(c.center);
    h.u32(c.motion_flags);
    h.u16(c.affect_kind);
    h.u16(static_cast<std::uint16_t>(c.affect_amount));
    h.u16(c.event_mark);
    h.u8(c.react_flags);
    h.slot(c.target);
  }
  part(BattlePart::Slots);
  for (const EnemyState& s : states) {
    h.u8(s.tag);
    // An absent foe adds only its tag.
    if (!s.present()) continue;
    h.u16(s.state), h.u16(s.timer), h.u8(s.has_target), h.slot(s.target);
    h.u32(s.gap), h.u32(s.approach), h.u32(s.aim_heading), h.u32(s.heading);
    h.u32(s.home_gap), h.u32(s.home_heading), h.u16(static_cast<std::uint16_t>(s.cooldown));
    h.u32(s.alarm), h.u32(s.health), h.u16(s.flinch_count), h.u8(s.left_scene);
    h.u16(s.presence), h.u16(s.presence_frames), h.u8(s.confused), h.u8(s.action_done);
    h.u16(s.clip_no), h.u16(s.clip_shown), h.u32(s.speed), h.u32(s.course);
    h.u16(static_cast<std::uint16_t>(s.attack_frames));
  }
  part(BattlePart::States);
  // The actions are spread over both records, so this part walks the scene and then the states a
  // second time.
  for (Slot i = 0; i < scene.slot_count(); ++i) {
    const Chara& c = scene.at(i);
    h.u16(static_cast<std::uint16_t>(c.skill));
    h.u16(static_cast<std::uint16_t>(c.action_word));
    h.u32(c.action_rate);
    h.i32(c.action_target);
  }
  for (const EnemyState& s : states) {
    if (!s.present()) continue;
    h.u8(s.action.tag), h.u8(s.action.list), h.i32(s.action.index);
    h.slot(s.action_target), h.i32(s.action_value), h.u16(s.action_kind);
    h.u16(static_cast<std::uint16_t>(s.action_kind_copy));
    for (const ActionCandidate& c : s.candidates) {
      h.u8(c.enabled), h.u8(c.priority), h.u8(c.in_reach), h.u8(c.affordable), h.slot(c.target), h.u32(c.weight);
    }
  }
  part(BattlePart::Actions);
  for (const BattleNote& n : notes_) h.text(describe(n));
  part(BattlePart::Notes);
  for (const FoeEvent& e : events_) {
    h.u16(e.kind), h.u32(e.flags), h.u64(e.target), h.i32(e.row), h.u16(e.frames), h.u32(e.real);
    for (std::int32_t w : e.words) h.i32(w);
    for (const ps2f::Vec4& v : e.vectors) h.vec(v);
    h.text(e.name);
    if (e.kind == 0) h.text(describe(e.note));
  }
  part(BattlePart::Events);
  return out;
}

std::optional<std::vector<BattleHash>> run_scenario(std::string_view name, std::uint32_t frames, std::uint32_t seed) {
  if (name == "party") return run_party_scenario(frames, seed);
  // An unknown name gives no value at all, while a known one with 0 frames gives an empty list.
  if (name != "foes") return std::nullopt;
  FoeBattle battle({.seed = seed});
  std::vector<BattleHash> out;
  out.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) {
    battle.step();
    out.push_back(battle.hash());
  }
  return out;
}

std::string battle_line(std::uint32_t n, const BattleHash& hash) {
  std::string line = fmt::format("frame {} {:016x}", n, hash.whole());
  for (std::size_t i = 0; i < kBattleParts; ++i) {
    // Each part is shortened to eight hex digits to keep the line readable; only the whole hash is
    // printed in sixteen.
    line += fmt::format(" {}={:08x}", kBattlePartNames[i], folded_hash(hash.parts[i]));
  }
  return line;
}

std::vector<std::string> differing_battle_parts(std::string_view kept, std::string_view now) {
  return test::differing_hash_parts(kept, now, kBattlePartNames);
}

}  // namespace tovel::battle::testkit
