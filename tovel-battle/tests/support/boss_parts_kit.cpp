/*
 * Sets up the core, leaf and brother fights on top of a BossFight and moves their bodies between
 * the scene and the lent parts that the step functions work on. The core and its Mobbles are lent
 * for one call at a time, while the leaves are taken out of their slots once and kept in the rig.
 * The recording owners log each request and, for some, also carry out the act change, so the parts
 * see its result. Code that steps a part directly sets `ctx.current` to that part's slot first.
 */
#include "boss_parts_kit.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>

#include "damage_kit.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::testkit {

namespace {

// Finds the state by kind and then by its dynamic type, so an entry of the right kind that holds
// another state is passed over. With no match the run ends, so callers get a reference without a
// null check.
template <class State>
State& own_state(Boss& body, std::uint8_t kind) {
  for (auto& [k, system] : body.systems) {
    if (k != kind) continue;
    if (auto* s = dynamic_cast<State*>(system.owned.get())) return *s;
  }
  tovel::fatal("a system the def names");
}

void name_clips(std::vector<std::optional<std::string_view>>& table, std::string_view stem) {
  // The tables hold views; the names live as long as the program.
  static std::deque<std::string> names;
  for (int i = 0; i < 32; ++i) {
    const std::string name = fmt::format("{}{:02}", stem, i);
    // A name already stored is reused, so building many rigs does not grow the list. Adding at the
    // end of a deque leaves its earlier elements in place, which keeps the views handed out before
    // valid; a vector could move them.
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) it = names.insert(names.end(), name);
    table.emplace_back(std::string_view(*it));
  }
}

}  // namespace

std::vector<FoeRow> part_rows() {
  std::vector<FoeRow> rows;
  for (std::int16_t r = 0; r < 40; ++r) {
    FoeRow row = fighter_row(0x80);
    // The last row, r = 39, gets 4000, well inside 16 bits.
    row.max_hp = static_cast<std::int16_t>(100 * (r + 1));
    row.protect_max = 100;
    rows.push_back(row);
  }
  return rows;
}

CoreRig::CoreRig(std::int32_t fight_number, Rand* rand) {
  BattleCtx& ctx = fight.ctx;
  fight.tables.bosses = part_rows();
  // A null source keeps the fight's own SteadyRand, which gives the same draw each time.
  if (rand != nullptr) ctx.rand = rand;
  ctx.anim_lookup = [](std::string_view name) { return AnimInfo{name == "ANM_xx11wave" ? 40 : 48, 0}; };
  name_clips(fight.combat.zenthra_core_anims, "ANM_ex0cact");
  name_clips(fight.combat.zenthra_mobble_anims, "ANM_ex0gact");
  // Two passes of fight 1: all five, then four with the last sitting out.
  fight.combat.zenthra_mobble_lists = {{0, 1, 2, 3, 0}, {3, 2, 1, 0, 4}};
  fight.combat.zenthra_mobble_lists_2 = {{{0, 0, 0, 0, 0}}, {{1, 1, 1, 1, 1}, {4, 4, 4, 4, 4}}, {{2, 2, 2, 2, 2}}};
  ctx.current = kBossSlot;
  // Setup comes after the rows, clip names and Mobble lists are filled and the boss slot is made
  // current, so it can read them.
  core = zenthra::core::setup(ctx, kBossSlot, 0, fight_number);
  // The fight lets the core appear once its opening is over.
  core.body->part.hold = 0;
  // Hands the core back to the scene, so the first `lend` finds it in its slot.
  std::move(core).give_back(fight.scene);
}

// Takes the core first, because its state names the slots of the Mobbles. `mobbles` then follows
// the order of `mobble_slots`. A nested call, such as `step` inside `with_parts`, ends the run
// instead of taking the same bodies twice.
void CoreRig::lend() {
  if (lent_) tovel::fatal("the core lent twice");
  std::optional<boss::LentPart> c = boss::LentPart::take(fight.scene, kBossSlot, zenthra::kCoreKind);
  if (!c) tovel::fatal("a core without its system");
  core = std::move(*c);
  mobbles.clear();
  for (const Slot s : zenthra::core_of(core).mobble_slots) {
    std::optional<boss::LentPart> m = boss::LentPart::take(fight.scene, s, zenthra::kMobbleKind);
    if (!m) tovel::fatal("a Mobble without its system");
    mobbles.push_back(std::move(*m));
  }
  lent_ = true;
}

void CoreRig::give_back() {
  std::move(core).give_back(fight.scene);
  for (boss::LentPart& m : mobbles) std::move(m).give_back(fight.scene);
  mobbles.clear();
  lent_ = false;
}

void CoreRig::step() {
  with_parts([&](boss::LentPart& c, std::vector<boss::LentPart>& ms) { zenthra::core::step_all(c, ms, fight.ctx); });
}

// Looks the body up through its scene slot, so it is meant for use between frames, when the core
// has been given back; inside `with_parts` use the lent parts passed to the function.
zenthra::ZenthraCoreWords& CoreRig::state() {
  return own_state<zenthra::ZenthraCore>(*fight.scene.at(kBossSlot).foe()->boss, zenthra::kCoreKind);
}
BossPart& CoreRig::core_part() { return fight.scene.at(kBossSlot).foe()->boss->part; }
// Mobble i sits just after the boss: i = 0 is slot 4 and i = 4 is slot 8.
BossPart& CoreRig::mobble_part(std::size_t i) { return fight.scene.at(kBossSlot + 1 + i).foe()->boss->part; }
zenthra::MobbleWords& CoreRig::mobble(std::size_t i) {
  return own_state<zenthra::MobbleState>(*fight.scene.at(kBossSlot + 1 + i).foe()->boss, zenthra::kMobbleKind);
}

// Marks the leaves landed unless an armed leaf is still unheld; an empty list counts as landed.
// Acts 27 and 28 leave the flag alone, and act 30 also goes back to act 0 on landing. The call is
// logged before these checks, so refused calls show too.
void RecordingTessik::check_landed(BossPart& part, tessik::LeafList& leaves, BattleCtx& ctx) {
  calls.push_back(fmt::format("check_landed act {}", part.act));
  if (part.act == 27 || part.act == 28) return;
  for (boss::LentPart& l : leaves.entries) {
    if (tessik::leaf_of(l).armed != 0 && l.body->part.hold == 0) return;
  }
  words_.leaves_landed = 1;
  if (part.act == 30) part.set_act(ctx, 0, 3, true);
}

void RecordingTessik::enter_act_27(BossPart& part, BattleCtx& ctx) {
  // Logged before the change, so the line holds the act being left.
  calls.push_back(fmt::format("act 27 from {}", part.act));
  part.set_act(ctx, 27, 3, true);
}

void RecordingTessik::enter_act_28(BossPart& part, BattleCtx& ctx) {
  calls.push_back(fmt::format("act 28 from {}", part.act));
  part.set_act(ctx, 28, 3, true);
}

LeafRig::LeafRig(std::size_t count, Rand* rand) {
  BattleCtx& ctx = fight.ctx;
  fight.tables.bosses = part_rows();
  if (rand != nullptr) ctx.rand = rand;
  ctx.anim_lookup = [](std::string_view) { return AnimInfo{40, 0}; };
  name_clips(fight.combat.tessik_leaf_anims, "ANM_ex31act");
  tessik = BossPart::reset();
  tessik.hold = 0;
  ctx.current = kBossSlot;
  for (std::size_t i = 0; i < tessik::kStations; ++i) {
    // Station 3 is at (300, 500) and station 11 at (1100, 500).
    leaves.stations[i] = pt(100.0f * static_cast<float>(i), 500.0f);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<tessik::SpawnedLeaf> spawned = tessik::spawn_leaf(ctx, static_cast<std::int32_t>(i));
    if (!spawned) tovel::fatal("a leaf without its row");
    boss::LentPart leaf;
    // The body is moved out of the foe's record and stays in `leaves` for the life of the rig, so
    // reach it through `leaf_part` or `state`, and only the slot's Chara through the scene.
    leaf.body = std::move(fight.scene.at(spawned->slot).foe()->boss);
    leaf.body->def = &part_def(PartDef::leaf);
    leaf.own = BossSystem{tessik::kLeafKind, {}, &tessik::kLeafOps,
                          CloneBox<SystemState>(tessik::leaf::state_for(*spawned))};
    leaf.slot = spawned->slot;
    leaves.entries.push_back(std::move(leaf));
  }
}

// The act step runs before the clip step, so a clip started by the act advances in the same frame.
// The current slot is put back afterwards, since the context is shared with the rest of the fight.
void LeafRig::step_leaf(std::size_t i) {
  BattleCtx& ctx = fight.ctx;
  boss::LentPart& leaf = leaves.entries.at(i);
  // A leaf that is done rests until Tessik sends it out again.
  if (leaf.body->part.hold != 0) return;
  const Slot kept = ctx.current;
  ctx.current = leaf.slot;
  tessik::leaf::step(leaves, i, tessik, owner, ctx);
  leaf.body->step_motion_faded(tessik::leaf_of(leaf).burst_values);
  ctx.current = kept;
}

void LeafRig::order(std::size_t i, std::int32_t order) {
  // Tessik lets a leaf it sends out act: its hold ends with the attack.
  if ((order == 24 || order == 28) && i < leaves.entries.size()) leaves.entries[i].body->part.hold = 0;
  tessik::leaf::order(leaves, i, order, tessik, owner, fight.ctx);
}
tessik::LeafState& LeafRig::state(std::size_t i) { return tessik::leaf_of(leaves.entries.at(i)); }
BossPart& LeafRig::leaf_part(std::size_t i) { return leaves.entries.at(i).body->part; }
Chara& LeafRig::leaf_chara(std::size_t i) { return fight.scene.at(leaves.entries.at(i).slot); }

void RecordingDuskel::recover(BossPart&, duskel::Brothers&, BattleCtx&) { calls.push_back("recover"); }
// Applies the act to Duskel and then to both brothers, each with its own slot current. It needs
// two entries in the list, which BrotherRig provides.
void RecordingDuskel::set_act(BossPart& part, duskel::Brothers& brothers, BattleCtx& ctx, std::int16_t act,
                              std::uint16_t mode, bool animate) {
  calls.push_back(fmt::format("act {} mode {}", act, mode));
  part.set_act(ctx, act, mode, animate);
  const Slot kept = ctx.current;
  for (std::size_t i = 0; i < 2; ++i) {
    ctx.current = brothers.entries.at(i).word;
    brothers.entries[i].body.part.set_act(ctx, act, mode, animate);
  }
  ctx.current = kept;
}
void RecordingDuskel::restart_pattern(BossPart&, BattleCtx&) { calls.push_back("restart"); }
// Records the pattern position and starts nothing.
void RecordingDuskel::start_super(BossPart& part, BattleCtx&) {
  calls.push_back(fmt::format("super from {}", part.pattern_position));
}

BrotherRig::BrotherRig(std::int16_t hp, Rand* rand) {
  BattleCtx& ctx = fight.ctx;
  fight.tables.bosses = part_rows();
  if (rand != nullptr) ctx.rand = rand;
  fight.boss().hp = fight.boss().max_hp = hp;
  duskel = BossPart::reset();
  duskel.hold = 0;
  for (int i = 0; i < 2; ++i) {
    Chara b = foe_fighter(0x80);
    b.hp = b.max_hp = hp;
    // The brothers stand at x = 200 and x = 400 on the boss's line.
    b.pos = b.center = pt(200.0f * static_cast<float>(i + 1), 0.0f);
    const Slot s = fight.scene.push(b, 1);
    duskel::Brother brother;
    brother.body.part.hold = 0;
    // `word` holds the brother's scene slot; the hits, the health and the act changes here find
    // him through it.
    brother.word = s;
    brothers.entries.push_back(std::move(brother));
  }
  ctx.current = kBossSlot;
}

// `sender` is passed to the message code as given, with Duskel's slot current as the receiver's
// side.
void BrotherRig::deliver(std::size_t sender, std::uint8_t kind) {
  fight.ctx.current = kBossSlot;
  duskel::message::deliver(duskel, brothers, sender, kind, owner, fight.ctx);
}

// Leaves the hit on the slot and resolves nothing, unlike BossFight::hit, which runs the hit list
// at once.
void BrotherRig::hit_brother(std::size_t i, std::uint16_t kind, std::int16_t amount) {
  Chara& c = fight.scene.at(brothers.entries.at(i).word);
  c.affect_kind = kind;
  c.affect_amount = amount;
}

// Duskel comes first, then the brothers in list order, read from the scene's slots and not from
// the bodies.
std::array<std::int16_t, 3> BrotherRig::hps() const {
  return {fight.scene.at(kBossSlot).hp, fight.scene.at(brothers.entries[0].word).hp,
          fight.scene.at(brothers.entries[1].word).hp};
}

}  // namespace tovel::battle::testkit
