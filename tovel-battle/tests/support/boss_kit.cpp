/*
 * Builds a small fight in place and points its context at the fight's own tables, scene, camera
 * and random source, so the struct must stay where it was constructed. Tests drive the body
 * through `frame` or `hit`, and the commands that pile up in the context are drained by `take`.
 */
#include "boss_kit.h"

#include "battle_kit.h"
#include "damage_kit.h"
#include "tovel/battle/boss/command.h"
#include "tovel/battle/boss/systems.h"

namespace tovel::battle::testkit {

BossFight::BossFight() : tables(testkit::tables()) {
  // Push order fixes the slots: the three members go in before the boss, which is therefore
  // fourth, at kBossSlot 3.
  for (std::int16_t i = 0; i < 3; ++i) {
    Chara m = member_fighter(0x02, static_cast<std::int16_t>(10 + i));
    m.hp = 500;
    m.max_hp = 500;
    m.center = pt(0.0f, 100.0f * static_cast<float>(i + 1));
    m.pos = m.center;
    m.reaction = 2;
    scene.push(m, 0);
  }
  Chara b = foe_fighter(0x80);
  b.hp = 1000;
  b.max_hp = 1000;
  b.reaction = 5;
  scene.push(b, 1);
  party = Party{{Slot{0}, Slot{1}, Slot{2}}, {10, 11, 12}, 3};
  ctx.boss_slot = kBossSlot;
  ctx.world = &world;
  ctx.tables = &tables;
  ctx.scene = &scene;
  ctx.party = &party;
  ctx.situation = &situation;
  ctx.settings.context = &camera;
  ctx.settings.tables = &tables;
  ctx.rand = &rand;
  ctx.combat = &combat;
  ctx.settings.combat = &combat;
  ctx.current = kBossSlot;
  body.part.hold = 0;
}

void BossFight::mark_presets() {
  auto c = camera.borrow_mut();
  for (std::size_t k = 0; k < 3; ++k) {
    CameraState& p = c->camera.presets[k];
    p.eye = pt(static_cast<float>(k + 1), 0.0f);
    p.target = pt(0.0f, static_cast<float>(k + 1));
    // For k = 2 the eye is (3, 0), the target (0, 3) and the style 12.
    p.style = static_cast<std::int32_t>(10 + k);
  }
}

void BossFight::frame() {
  ctx.current = kBossSlot;
  systems::run_second_list(body, ctx);
  (void)body.take_instructions();
  systems::run_first_list(body, ctx);
  systems::change_form(body, ctx);
  body.begin_frame(ctx);
}

void BossFight::hit(std::uint16_t kind, std::int16_t amount) {
  Chara& b = boss();
  b.affect_kind = kind;
  b.affect_amount = amount;
  b.cause = Slot{0};
  ctx.current = kBossSlot;
  systems::run_hit_list(body, ctx);
  // Only the kind is cleared; the amount and the cause stay on the slot.
  boss().affect_kind = 0;
}

std::vector<std::string> BossFight::take() {
  std::vector<std::string> out;
  for (const BattleCommand& c : ctx.commands) out.push_back(battle::describe(c));
  ctx.commands.clear();
  // Notes are dropped without being described.
  ctx.notes.clear();
  return out;
}

}  // namespace tovel::battle::testkit
