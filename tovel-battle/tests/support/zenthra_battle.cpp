#include "zenthra_battle.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <deque>

#include <fmt/format.h>

#include "battle_kit.h"
#include "boss_parts_kit.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/zenthra/core.h"
#include "tovel/battle/boss/zenthra/fourth.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::testkit {
namespace {

void zen_name_clips(std::vector<std::optional<std::string_view>>& table, std::string_view stem) {
  // The tables hold views; the names live as long as the program.
  static std::deque<std::string> names;
  for (int i = 0; i < 32; ++i) {
    const std::string name = fmt::format("{}{:02}", stem, i);
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) it = names.insert(names.end(), name);
    table.emplace_back(std::string_view(*it));
  }
}

template <class T>
T& zen_owned(Boss& body, std::uint8_t kind) {
  const std::optional<systems::KindBorrow> k = systems::take_kind(body.systems, kind);
  T* state = k ? dynamic_cast<T*>(k->state) : nullptr;
  if (state == nullptr) tovel::fatal("a system the def names");
  return *state;
}

constexpr std::uint32_t kCoreStrikeEvery = 20, kLastLevelStrikeEvery = 40, kBodyStrikeEvery = 97;
// A Mobble out in the field lives this long at most.
constexpr std::uint32_t kMobbleFallEvery = 320;
// The first fight's core lasts long enough for its three attacks. The third fight's turns
// come one per exposure of its core, and its stars and ball only at the top level, four
// turns in: below the top its core falls to the first blows of an exposure, and at the
// top the party's smaller blows leave it those four turns before the defeat.
constexpr std::array<std::int16_t, 4> kCoreBlows{90, 150, 5000, 250};
constexpr std::int16_t kLastLevelBlow = 250;
// The party walks this far a frame toward the place the disc waits at.
constexpr float kPartyStride = 40.0f;
constexpr std::int16_t kBodyBlow = 20;
// The frames between the last member's fall and the party's revival.
constexpr std::uint32_t kReviveAfter = 90;

}  // namespace

ZenthraBattle::ZenthraBattle(std::uint8_t fight_index, std::uint32_t seed) {
  for (std::uint32_t i = 0; i < seed; ++i) rand.next_u32();
  BattleCtx& ctx = fight.ctx;
  fight.tables.bosses = part_rows();
  ctx.rand = &rand;
  // The figure's clip runs on past its strike at frame 48.
  ctx.anim_lookup = [](std::string_view name) {
    const bool loops = name.ends_with("act00");
    const std::int32_t length = name == "ANM_xx11wave" ? 40 : name == "ANM_ex0batc0" ? 64 : 48;
    return AnimInfo{length, static_cast<std::uint8_t>(loops ? 1 : 0)};
  };
  zen_name_clips(fight.combat.zenthra01_anims, "ANM_ex01act");
  zen_name_clips(fight.combat.zenthra02_anims, "ANM_ex02act");
  zen_name_clips(fight.combat.zenthra03_anims, "ANM_ex03act");
  zen_name_clips(fight.combat.zenthra04_anims, "ANM_ex04act");
  zen_name_clips(fight.combat.zenthra04_anims_ex, "ANM_ex04exa");
  zen_name_clips(fight.combat.zenthra_core_anims, "ANM_ex0cact");
  zen_name_clips(fight.combat.zenthra_mobble_anims, "ANM_ex0gact");
  fight.combat.zenthra_mobble_lists = {{0, 1, 2, 3, 0}, {3, 2, 1, 0, 4}};
  fight.combat.zenthra_mobble_lists_2 = {{{0, 0, 0, 0, 0}}, {{1, 1, 1, 1, 1}, {4, 4, 4, 4, 4}}, {{2, 2, 2, 2, 2}}};
  fight.combat.zenthra_mobble_lists_4 = {{{3, 1, 2, 0, 3}}, {{0, 3, 4, 2, 1}}, {{2, 2, 3, 3, 4}}, {{1, 0, 3, 2, 3}},
                                         {{3, 3, 1, 1, 0}}};
  fight.combat.zenthra_skills_various = {1, -1, 1};
  // The disc follows the leader.
  ctx.player = Slot{0};
  fight.combat.zenthra_mobble_lists_3 = {{{0, 1, 0, 1, 0}}, {{2, 2, 4, 4, 2}}, {{1, 0, 1, 0, 1}}};
  ctx.focus_point = pt(0.0f, 600.0f);
  ctx.stage_centre = pt(0.0f, 400.0f);
  ctx.current = kBossSlot;
  Boss body = boss_def(static_cast<std::uint16_t>(12 + fight_index))->set_up(ctx, {});
  body.begin_frame(ctx);
  fight.boss().foe()->boss.emplace(std::move(body));
  bodies_.push_back(kBossSlot);
  bodies_.push_back(core_slot());
  for (Slot s = core_slot() + 1; s < fight.scene.slot_count(); ++s) bodies_.push_back(s);
  ctx.commands.clear();
  ctx.notes.clear();
}

Boss& ZenthraBattle::body() { return *fight.boss().foe()->boss; }
zenthra::ZenthraState& ZenthraBattle::state() { return zen_owned<zenthra::ZenthraState>(body(), zenthra::kOwnKind); }
zenthra::DiscState& ZenthraBattle::disc() { return zen_owned<zenthra::DiscState>(body(), zenthra::kDiscKind); }
Slot ZenthraBattle::core_slot() { return zen_owned<zenthra::CoreHolder>(body(), zenthra::kCoreHolderKind).slot; }

void ZenthraBattle::land(Slot slot, std::uint16_t kind, std::int16_t amount) {
  Chara& c = fight.scene.at(slot);
  FoeRecord* foe = c.foe();
  if (foe == nullptr || !foe->boss) return;
  c.affect_kind = kind;
  c.affect_amount = amount;
  c.affect_skill = 1;
  c.cause = Slot{0};
  fight.ctx.current = slot;
  systems::run_hit_list(*foe->boss, fight.ctx);
  fight.scene.at(slot).affect_kind = 0;
  fight.ctx.current = kBossSlot;
}

void ZenthraBattle::script() {
  // The party strikes the core while it can be hit, and the body now and then.
  const Slot c = core_slot();
  // At the third fight's top level the core's death is the defeat: the party strikes it
  // less often and less hard there, so that the script's last turns (the stars and the
  // ball) come first.
  const bool last_level = state().fight == 2 && disc().level == disc().top;
  const std::uint32_t every = last_level ? kLastLevelStrikeEvery : kCoreStrikeEvery;
  if (frame_ % every == 0 && fight.scene.contains(c) && fight.scene.at(c).state == 0) {
    land(c, 1, last_level ? kLastLevelBlow : kCoreBlows[state().fight]);
  }
  // In the fourth fight the party chases the core and leaves the body alone.
  if (frame_ % kBodyStrikeEvery == 0 && state().fight != 3 && fight.scene.contains(kBossSlot)) {
    const std::int16_t before = body().part.act;
    land(kBossSlot, 1, kBodyBlow);
    if (body().part.act != before) ++fight.situation.reaction_word;
  }
  // In the fourth fight the party walks to the place the disc waits at.
  if (state().fight == 3) walk();
  revive_party();
  // And a Mobble out in the field falls now and then, to a blow as large as its health.
  if (frame_ % kMobbleFallEvery == 0) {
    for (Slot m = c + 1; m < fight.scene.slot_count(); ++m) {
      if (fight.scene.contains(m) && fight.scene.at(m).hp > 0 && fight.scene.at(m).state == 0) {
        land(m, 1, fight.scene.at(m).hp);
        break;
      }
    }
  }
}

void ZenthraBattle::revive_party() {
  bool down = true;
  for (Slot m = 0; m < 3; ++m) {
    const std::uint16_t s = fight.scene.at(m).state;
    if (s == 0 || s == 5) down = false;
  }
  if (!down) {
    fallen_at_.reset();
    return;
  }
  if (!fallen_at_) fallen_at_ = frame_;
  if (frame_ < *fallen_at_ + kReviveAfter) return;
  for (Slot m = 0; m < 3; ++m) {
    Chara& c = fight.scene.at(m);
    c.state = 0;
    c.hp = c.max_hp;
  }
  fallen_at_.reset();
  ++revivals_;
}

// Riv everi's camera stands in here: a camera sent to a distance (mode 3) or back to its
// follow (4) arrives after a fixed number of frames and is back in mode 0.
void ZenthraBattle::settle_camera(BossPart& part) {
  constexpr std::uint32_t kCameraArrives = 24;
  if (part.view.camera_state == kNoCamera || (part.view.mode != 3 && part.view.mode != 4)) {
    camera_frames_ = 0;
    return;
  }
  if (++camera_frames_ < kCameraArrives) return;
  part.view.mode = 0;
  camera_frames_ = 0;
}

void ZenthraBattle::step() {
  BattleCtx& ctx = fight.ctx;
  ++frame_;
  script();
  replay_hits(HitDelivery{fight.scene, ctx.settings, &fight.party, *ctx.rand, ctx.notes}, kBossSlot);
  Box<Boss> taken = std::move(fight.boss().foe()->boss);
  ctx.current = kBossSlot;
  systems::run_second_list(*taken, ctx);
  std::vector<std::string> lines;
  for (const cmd::Instruction& i : taken->take_instructions()) {
    lines.push_back(fmt::format("instruction {}", battle::describe(BattleCommand{i})));
  }
  systems::run_first_list(*taken, ctx);
  systems::change_form(*taken, ctx);
  taken->begin_frame(ctx);
  settle_camera(taken->part);
  acts_.insert(taken->part.act);
  fight.boss().foe()->boss = std::move(taken);
  // The fight's frame plays the core's clip after its logic, as the core's own run does
  // not; each Mobble's frame plays its own. In its last stage the core is never shown
  // again, yet its flinches still end with their clips.
  for (std::size_t i = 1; i < bodies_.size() && i < 2; ++i) {
    FoeRecord* foe = fight.scene.at(bodies_[i]).foe();
    if (foe == nullptr || !foe->boss) continue;
    BossPart& p = foe->boss->part;
    bool last_stage = false;
    for (const auto& [kind, system] : foe->boss->systems) {
      const auto* core = dynamic_cast<const zenthra::ZenthraCore*>(system.owned.get());
      if (core != nullptr && core->final_stage != 0) last_stage = true;
    }
    if (p.shown != 0 || last_stage) p.motion_ended = p.motion.step() ? 1 : 0;
  }
  if (!record) {
    ctx.commands.clear();
    ctx.notes.clear();
    return;
  }
  for (const BattleCommand& cmd : ctx.commands) lines.push_back("command " + battle::describe(cmd));
  for (const BattleNote& n : ctx.notes) lines.push_back("note " + describe(n));
  ctx.commands.clear();
  ctx.notes.clear();
  const zenthra::ZenthraState& st = state();
  const zenthra::DiscState& d = disc();
  const Slot c = core_slot();
  const Boss& core = *fight.scene.at(c).foe()->boss;
  const zenthra::ZenthraCore* cs = nullptr;
  for (const auto& [kind, system] : core.systems) {
    if (kind == zenthra::kCoreKind) cs = dynamic_cast<const zenthra::ZenthraCore*>(system.owned.get());
  }
  if (cs == nullptr) tovel::fatal("a core without its system");
  const BossPart& p = body().part;
  lines.push_back(fmt::format(
      "zenthra act {} step {} counter {} hold {} busy {} script {} storm {} marks {}{}{}{}{} count {} step {} max {} "
      "running {} rate {:08x} disc level {} active {} counter {} core act {} mode {} report {} down {} hold {} hp {} "
      "cycle {} body hp {}",
      p.act, p.act_step(), p.act_counter(), p.hold, p.defeated, st.attack_state, st.storm_variant, st.marks[0],
      st.marks[1], st.marks[2], st.marks[3], st.last_mark, st.threshold_count, st.health_step, st.core_max, st.running,
      st.current_rate, d.level, d.active, d.counter, core.part.act, cs->mode, cs->report, cs->down, core.part.hold,
      fight.scene.at(c).hp, cs->cycle, fight.boss().hp));
  if (st.fight == 3) {
    const zenthra::PlacesState& places = zen_owned<zenthra::PlacesState>(body(), zenthra::kPlacesKind);
    const bool record = st.final_stage.has_value();
    lines.push_back(fmt::format(
        "  places next {} arrived {} final {} stage {} leader ({:08x} {:08x}) core state {} listed {} fade {:08x} "
        "appearing {} party {}{}{} hp {} {} {}",
        places.next, places.arrived, record ? st.final_stage->flag : 0, record ? st.final_stage->stage : 0,
        fight.scene.at(0).pos.x, fight.scene.at(0).pos.y, fight.scene.at(c).state, fight.scene.contains(c), cs->fade,
        cs->appearing, fight.scene.at(0).state, fight.scene.at(1).state, fight.scene.at(2).state,
        fight.scene.at(0).hp, fight.scene.at(1).hp, fight.scene.at(2).hp));
  }
  transcript_ = std::move(lines);
}

void ZenthraBattle::walk() {
  const zenthra::PlacesState& places = zen_owned<zenthra::PlacesState>(body(), zenthra::kPlacesKind);
  if (disc().active == 0 || places.arrived != 0 || places.next >= 4) return;
  const ps2f::Vec4& goal = places.centres[places.next];
  for (Slot m = 0; m < 3; ++m) {
    ps2f::Vec4& p = fight.scene.at(m).pos;
    const float dx = std::bit_cast<float>(goal.x) - std::bit_cast<float>(p.x);
    const float dy = std::bit_cast<float>(goal.y) - std::bit_cast<float>(p.y);
    const float d = std::sqrt(dx * dx + dy * dy);
    const float k = d <= kPartyStride ? 1.0f : kPartyStride / d;
    p.x = f32(std::bit_cast<float>(p.x) + dx * k);
    p.y = f32(std::bit_cast<float>(p.y) + dy * k);
    fight.scene.at(m).center = p;
  }
}

BossBattleHash ZenthraBattle::hash() const { return hash_bodies(fight, bodies_, transcript_); }

std::optional<std::vector<BossBattleFrame>> run_zenthra_scenario(std::string_view name, std::uint32_t frames,
                                                                 std::uint32_t seed) {
  std::uint8_t index = 0;
  if (name == "zenthra-1") {
    index = 0;
  } else if (name == "zenthra-2") {
    index = 1;
  } else if (name == "zenthra-3") {
    index = 2;
  } else if (name == "zenthra-4") {
    index = 3;
  } else {
    return std::nullopt;
  }
  ZenthraBattle battle(index, seed);
  return run_frames(battle, frames);
}

}  // namespace tovel::battle::testkit
