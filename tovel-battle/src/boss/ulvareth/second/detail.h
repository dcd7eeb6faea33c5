#pragma once
// What the second form's set-up, phases, acts and hit reaction share.
#include <cstdint>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/ulvareth/second.h"
#include "tovel/battle/scene.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle::ulvareth::second::detail {

using boss_detail::bits;
inline constexpr std::uint16_t kSecondHeld = 3;
inline constexpr std::int16_t kWaveAct = 3, kImagesAct = 4, kStardustAct = 5, kSkillAct = 6, kChargeAct = 7;
inline constexpr std::int16_t kDefeatAct = 14, kWalkAct = 16, kDanceAct = 20, kEveryMemberAct = 21;
inline constexpr std::int16_t kRootsAct = 22, kBarrierAct = 23, kWeakenAct = 24;

inline Chara& me(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }
inline ps2f::Vec4 second_unit_w() { return {0, 0, 0, ps2f::kOne}; }
inline bool camera_on(const BossPart& part) { return part.view.camera_state != kNoCamera; }

// The idle act's resume goes through the resume rule, so a barrier wanted or a timer run
// out takes over from the pattern.
std::int32_t resume_entry(SecondForm& form, BossPart& part, BattleCtx& ctx);
using Owner = boss::FightOwner<SecondForm, pattern_step, resume_entry>;

// The idle list of a form that finds no living target: 30 frames, for ever while the
// whole party is down.
inline void no_target(SecondForm& form, BossPart& part, BattleCtx& ctx) {
  static constexpr std::int32_t kNoTarget[] = {2, -1, 0, 0, -1};
  part.pattern_code = 2;
  Owner owner(form);
  (void)boss::pattern::step(owner, part, ctx, kNoTarget, 0);
}
inline void busy_on(BossPart& part, BattleCtx& ctx, std::int32_t flag) {
  boss::leave_field(part, ctx, flag);
}
inline void busy_off(BossPart& part) {
  part.defeated = 0;
  part.defeat_state = -1;
}

// The staged attacks' opening (settings word, busy, hits withdrawn, kind 8 {1}, and with
// the fade kind 12 and the screen's dimming) and closing: the fade first, some frames
// later the end (kind 12 before kind 8 {0} or after it) and then the resume rule.
void opening(BossPart& part, SecondForm& form, BattleCtx& ctx, bool with_fade);
// A staged attack's first step on a target chosen by the mode: false, with the idle list
// run, when none lives; else the target tracked, the opening without the fade and kind 11 {1}.
bool open_on_target(BossPart& part, SecondForm& form, BattleCtx& ctx, std::int32_t target_mode);
void closing_fade(BossPart& part, SecondForm& form, BattleCtx& ctx);
void closing_finish(BossPart& part, BattleCtx& ctx, bool twelve_first);
void closing_end(BossPart& part, SecondForm& form, BattleCtx& ctx, bool twelve_first);

// Acts 14, 23 and 24, and the attacks of their own file.
void defeat(BossPart& part, SecondForm& form, BattleCtx& ctx);
void raise_barrier(BossPart& part, SecondForm& form, BattleCtx& ctx);
void weaken(BossPart& part, SecondForm& form, BattleCtx& ctx);
// The shock wave (act 3).
void wave(BossPart& part, SecondForm& form, BattleCtx& ctx);
// Skill 244 on the target (act 6) and skill 157 on every member (act 21).
void skill_attack(BossPart& part, SecondForm& form, BattleCtx& ctx);
void every_member(BossPart& part, SecondForm& form, BattleCtx& ctx);
// The ring of images and the piercing pieces (act 4), the stardust (act 5) and the dance
// (act 20).
void images_attack(BossPart& part, SecondForm& form, BattleCtx& ctx);
void stardust_attack(BossPart& part, SecondForm& form, BattleCtx& ctx);
void dance(BossPart& part, SecondForm& form, BattleCtx& ctx);
// The root attack (act 22).
void roots_attack(BossPart& part, SecondForm& form, BattleCtx& ctx);
// Phase 2: the five roots in order.
void run_roots(BossPart& part, SecondForm& form, BattleCtx& ctx);

}  // namespace tovel::battle::ulvareth::second::detail
