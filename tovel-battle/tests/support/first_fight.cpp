/*
 * Builds a boss fight around the first form and gives tests direct handles on the form and its
 * seeds. The constructor prepares tables, ground and clip lookup before set_up creates the body.
 * The helpers then find the form's state through the body's systems, and each seed through the
 * slots which that state lists. Helpers that act for a seed point ctx.current at its slot and must
 * set it back to the boss before they return.
 */
#include "first_fight.h"

#include <bit>
#include <cstring>

#include "damage_kit.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/ulvareth/seed.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::testkit {

namespace {

constexpr std::size_t kFirstSeedRow = 44;
constexpr std::int16_t kFirstSeedValue = 40;

void set_reach(SkillRow& row, float reach) {
  // The reach is kept as the raw float word at byte 4 of the row's block; memcpy writes it there
  // without needing the block to be aligned.
  const auto r = std::bit_cast<std::uint32_t>(reach);
  std::memcpy(row.block.data() + 4, &r, 4);
}

}  // namespace

std::uint32_t GroundField::ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& /*to*/, std::uint32_t /*mask*/,
                                        bool /*flag*/) {
  ++rays;
  const float x = std::bit_cast<float>(from.x) - std::bit_cast<float>(hole_centre.x);
  const float y = std::bit_cast<float>(from.y) - std::bit_cast<float>(hole_centre.y);
  // Only the start of the ray is tested, and the edge counts as ground. With the centre at x -1500
  // and a half-width of 400, a ray from x -1200 falls in the hole if its y fits too, while one
  // from x -1100 meets ground.
  const bool over_hole = hole_half > 0.0f && x > -hole_half && x < hole_half && y > -hole_half && y < hole_half;
  return over_hole ? std::bit_cast<std::uint32_t>(-1.0f) : std::bit_cast<std::uint32_t>(100.0f);
}

Combat first_lists(std::vector<std::int32_t> normal) {
  Combat c;
  c.ulvareth_normal = std::move(normal);
  static const std::vector<std::string> kFirstClips = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 22; ++i) v.push_back("ANM_ex8a_" + std::to_string(i));
    return v;
  }();
  static const std::vector<std::string> kSeedClips = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 15; ++i) v.push_back("ANM_ex8aseed_" + std::to_string(i));
    return v;
  }();
  for (const std::string& clip : kFirstClips) c.ulvareth_anims.emplace_back(clip);
  for (const std::string& clip : kSeedClips) c.ulvareth_seed_anims.emplace_back(clip);
  return c;
}

FirstFight::FirstFight(std::vector<std::int32_t> normal, std::int32_t clip_frames) {
  combat = first_lists(std::move(normal));
  while (tables.bosses.size() <= kFirstSeedRow) tables.bosses.push_back(fighter_row(0x80));
  tables.bosses[kFirstSeedRow].max_hp = kFirstSeedValue;
  if (tables.skills.size() < 253) tables.skills.resize(253);
  set_reach(tables.skills[27], 400.0f);
  set_reach(tables.skills[31], 600.0f);
  ctx.world = &ground;
  ctx.second_rand = &second;
  ctx.anim_lookup = [clip_frames](std::string_view) { return AnimInfo{clip_frames, 0}; };
  ctx.current = kBossSlot;
  body = ulvareth::first::set_up(ctx, pt(0.0f, 500.0f), {0, 0, 0, ps2f::kOne}, pt(0.0f, 0.0f));
  boss().hp = 1000;
  boss().max_hp = 1000;
  body.begin_frame(ctx);
}

void FirstFight::hit_seed(std::size_t i, std::uint16_t kind, std::int16_t amount, std::int16_t skill) {
  const Slot slot = seed_slot(i);
  Chara& s = scene.at(slot);
  s.affect_kind = kind;
  s.affect_amount = amount;
  s.affect_skill = skill;
  s.cause = Slot{0};
  ctx.current = slot;
  systems::run_hit_list(*scene.at(slot).foe()->boss, ctx);
  // Clearing the kind keeps this blow from being found again when the seed's hit list next runs.
  scene.at(slot).affect_kind = 0;
  ctx.current = kBossSlot;
}

ulvareth::first::FirstForm& FirstFight::form() {
  const std::optional<systems::KindBorrow> own = systems::take_kind(body.systems, ulvareth::first::kFirstKind);
  auto* state = own ? dynamic_cast<ulvareth::first::FirstForm*>(own->state) : nullptr;
  // A body without this state stops the test here, since there would be nothing to return a
  // reference to.
  if (state == nullptr) tovel::fatal("the test's first form");
  return *state;
}

ulvareth::seed::Seed& FirstFight::seed_state(std::size_t i) {
  Boss& b = *scene.at(seed_slot(i)).foe()->boss;
  const std::optional<systems::KindBorrow> own = systems::take_kind(b.systems, ulvareth::seed::kSeedKind);
  auto* state = own ? dynamic_cast<ulvareth::seed::Seed*>(own->state) : nullptr;
  if (state == nullptr) tovel::fatal("the test's seed");
  return *state;
}

void FirstFight::root(std::size_t i, const ps2f::Vec4& at) {
  const Slot slot = seed_slot(i);
  ulvareth::first::FirstForm& f = form();
  // The seed's body is reached through f.seeds.entries, so every change to its part and act sits
  // between this lending and the giving back below.
  ulvareth::first::lend_seeds(f, scene);
  boss::LentPart& s = f.seeds.entries.at(i);
  ctx.current = slot;
  scene.at(slot).pos = at;
  scene.at(slot).center = at;
  s.body->part.hold = 0;
  s.body->part.shown = 1;
  ulvareth::seed::enter_act(s.body->part, ulvareth::seed::state_of(s), ctx, ulvareth::seed::kRootAct, at);
  ctx.current = kBossSlot;
  ulvareth::first::give_seeds_back(f, scene);
}

std::size_t FirstFight::seeds_out() {
  std::size_t n = 0;
  // A hold of 0 marks a seed as out. Each turn looks the form up again, so the count needs the
  // first form to be in place.
  for (std::size_t i = 0; i < ulvareth::first::kSeeds; ++i) n += seed_part(i).hold == 0 ? 1 : 0;
  return n;
}

}  // namespace tovel::battle::testkit
