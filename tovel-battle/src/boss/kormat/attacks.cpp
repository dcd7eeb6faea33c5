// Kormat's attacks: both waves, the seal, the ring, the form change, the chant, the spell
// and the curse, each at its exact counter and clip frames.
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "boss/kormat/detail.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/kormat/eff.h"
#include "tovel/battle/party.h"
#include "tovel/battle/param.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::kormat {

namespace detail {

namespace {

using boss::count_up;
using boss::set_stage;
using boss::whole_frame;
using boss_detail::bits;

// Floats are held as their raw bits because the ps2f operations take and give words; compare or
// add them through those operations, not as plain integers.
constexpr std::uint32_t kShake = bits(35.0f), kShakeY = bits(15.0f), kGlowMax = bits(70.0f);
constexpr std::uint32_t kGlowFall = bits(3.5f), kJump = bits(2000.0f);
constexpr std::int32_t kWaveColour = static_cast<std::int32_t>(0x80E0FFFFu);
constexpr std::uint8_t kRingType = 23;
constexpr std::uint64_t kWaveSkill = 23, kRingSkill = 25;

bool one_of(std::uint32_t f, std::initializer_list<std::uint32_t> frames) {
  for (const std::uint32_t g : frames) {
    if (f == g) return true;
  }
  return false;
}

void push_point(BattleCtx& ctx, std::uint32_t sub_kind, const ps2f::Vec4& p) {
  // The eight words fill the 32-byte payload exactly. The copy length is the payload's, so a ninth
  // word would be dropped.
  const std::array<std::uint32_t, 8> words = {sub_kind, p.x, p.y, p.z, p.w, 0, 0, 0};
  std::array<std::uint8_t, 32> bytes{};
  std::memcpy(bytes.data(), words.data(), bytes.size());
  ctx.push_effect10(bytes);
}

// Acts 4 and 13 end alike: the shake, the wave layer one frame on and its place for world
// combat, and the pattern resumed once the act's end holds.
void wave_tail(KormatState& state, BossPart& part, Motion& w, BattleCtx& ctx, bool part_only) {
  part.shake(ctx, kShake, kShakeY, kShake);
  // The layer is stepped before the end test and its answer stored: inside the condition, the
  // short circuit would leave it standing while the clip still ran. The command below also needs
  // the reached value of this frame.
  const bool wave_ended = w.step();
  ctx.push_command(cmd::Kind32{0, 0, ctx.current, me(ctx).pos, part.rotation, static_cast<std::int32_t>(w.reached)});
  // Act 4 passes part_only and ends with the part's clip alone; act 13 needs the wave layer to
  // have ended as well.
  if (clip_over(part) && (part_only || wave_ended)) resume(state, part, ctx);
}

void start_wave(BossPart& part, Motion& w, BattleCtx& ctx) {
  w.set("ANM_xx11wave", ctx.anim_lookup);
  w.speed = 512;
  // Passing the current counter carries the count into the new stage; stage changes that leave it
  // out start the count again.
  set_stage(part, 1, part.act_counter());
}

}  // namespace

void wave(KormatState& state, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  Motion& w = wave_of(others);
  if (part.act_step() == 0) {
    start_wave(part, w, ctx);
    return;
  }
  const std::uint32_t f = whole_frame(part);
  if (f == 35) {
    ctx.push_cue(224);
    return;
  }
  if (f == 6) {
    ctx.push_cue(223);
    return;
  }
  // A clip that ends short of frame 40, or none, lets the wave go on from its end.
  if (part.motion.frame < 40u * 256u && !clip_over(part)) return;
  // motion.frame counts in 256ths of a frame, so the gate above stands at 10240. The second half
  // of the test serves a clip that ended early: f does not get to 40 there, and a counter still at
  // 0 marks the first frame through, which keeps the spawn from repeating.
  if (f == 40 || (f < 40 && part.act_counter() == 0)) (void)part.pool.spawn_at(ctx, PoolBlueprint::of_type(0), me(ctx).pos, part.rotation);
  // The count starts at the gate, not at the act's start, because the earlier returns all come
  // before count_up. With 0 on the first frame through, the hit falls fifteen frames after the
  // spawn.
  if (count_up(part) == 15) (void)boss::hit_party(part, ctx, std::nullopt, me(ctx).pos, kWaveSkill);
  wave_tail(state, part, w, ctx, true);
}

// Timed by the act counter where the first wave waits for a clip frame: the spawn comes at 29 and
// the hit at 44, again fifteen frames apart. The two cues still follow the clip, and neither cuts
// the frame's work short.
void second_wave(KormatState& state, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  Motion& w = wave_of(others);
  if (part.act_step() == 0) {
    start_wave(part, w, ctx);
    return;
  }
  const std::uint32_t f = whole_frame(part);
  if (f == 25) ctx.push_cue(224);
  if (f == 11) ctx.push_cue(223);
  const std::uint16_t c = count_up(part);
  if (c < 29) return;
  if (c == 44) (void)boss::hit_party(part, ctx, std::nullopt, me(ctx).pos, kWaveSkill);
  if (c == 29) {
    (void)part.pool.spawn_at(ctx, PoolBlueprint::of_type(0), me(ctx).pos, part.rotation);
    ctx.push_command(cmd::Kind6{15, kWaveColour});
  }
  wave_tail(state, part, w, ctx, false);
}

// Stage 0 takes the field, the hits, the tint and the view, and the later stages give them back,
// so a new way out of the act has to undo them too.
void seal(KormatState& state, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  switch (part.act_step()) {
    case 0: {
      // The target is tested before anything is taken, so this exit has nothing to give back.
      if (!choose(part, ctx, 2)) {
        wait_for_good(state, part, ctx);
        return;
      }
      part.track_target(ctx);
      boss::leave_field(part, ctx, 1);
      hits_off(part, ctx);
      ctx.push_command(cmd::Kind11{-1});
      ps2f::Vec4 p = part.target_pos;
      p.z = bits(50.0f);
      part.rotation.z = part.target_heading;
      const ps2f::Vec4& r = part.rotation;
      part.set_view_along(ctx, p, {r.x, r.y, part.target_heading, r.w}, {bits(1000.0f), 0, bits(200.0f), ps2f::kOne});
      ctx.push_command(cmd::Kind12{});
      tint_start(state, part, ctx, 30, 15, 30000);
      set_stage(part, 1, part.act_counter());
      return;
    }
    case 1:
      if (c != 30) return;
      // The return leaves the first look at event_word to the next frame. If the word were still
      // -1 by then, stage 2 would pass at once.
      ctx.push_command(cmd::Kind10{103, party_mask(ctx)});
      set_stage(part, 2);
      return;
    case 2:
      // The count keeps rising through this wait, since count_up stands above the switch and the
      // stage change below carries it on. An event over at 20 leaves about 40 frames to the end of
      // the act, one over at 80 leaves none.
      if (ctx.situation->event_word != -1) return;
      tint_end(state, part, ctx, 30);
      // Tested again because the target chosen in stage 0 may have fallen during the event; the
      // test also guards the dereference.
      if (target_good(ctx)) ctx.inflict(*me(ctx).target, 1, 9999);
      set_stage(part, 3, part.act_counter());
      return;
    default:
      // Counted from the world event's start, which may itself last past 60 frames.
      if (c < 60) return;
      ctx.push_command(cmd::Kind12{});
      if (!no_camera(part)) part.set_view_mode(ctx, 6);
      ctx.push_command(cmd::Kind11{});
      release(part);
      hits_on(part, ctx);
      // Last, because it hands the part back to the pattern, which may set up another act.
      resume(state, part, ctx);
      return;
  }
}

namespace {

// The word the situation keeps for the party position the slot holds; 0 off the party.
std::int32_t position_word(const BattleCtx& ctx, Slot t) {
  if (ctx.party == nullptr) return 0;
  // The shorter list bounds the walk, so a member without a word of his own gives 0, like a slot
  // outside the party.
  for (std::size_t i = 0; i < ctx.party->members.size() && i < ctx.situation->position_words.size(); ++i) {
    if (ctx.party->members[i] == t) return ctx.situation->position_words[i];
  }
  return 0;
}

// The ring's end, and the act's at once when the pool had no room for a ring: the view
// the ring took is given back, as the ring would have.
void ring_close(KormatState& state, BossPart& part, BattleCtx& ctx) {
  release(part);
  hits_on(part, ctx);
  ctx.push_command(cmd::Kind11{});
  resume(state, part, ctx);
}

}  // namespace

// The ring runs its own course as a pool object; the act spawns it at the target's position, keeps
// a reference and waits for it to go.
void ring(KormatState& state, BossPart& part, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    std::optional<Slot> t = ctx.boss_slot;
    if (!ctx.target_alive(t)) {
      t = part.choose_target(ctx, 0, kReach);
      if (!ctx.target_alive(t)) {
        wait_for_good(state, part, ctx);
        return;
      }
    }
    const ps2f::Vec4 p = ctx.scene->at(*t).pos;
    boss::leave_field(part, ctx, 1);
    ctx.push_command(cmd::Kind11{25});
    hits_off(part, ctx);
    auto object = std::make_unique<eff::KormatObject>();
    object->variant = 1;
    object->ring = eff::make_ring(part, ctx, p, part.aim_heading, position_word(ctx, *t));
    PoolBlueprint blueprint;
    static_assert(std::is_trivially_copyable_v<eff::KormatRing> && sizeof(eff::KormatRing) > sizeof blueprint.bytes);
    // The blueprint gets the ring's leading bytes, and the assert keeps the copy from reading past
    // its end. The type must be written after the copy, which covers byte 0 too, and the copy must
    // come before the object is moved into the pool.
    std::memcpy(blueprint.bytes.data(), &object->ring, blueprint.bytes.size());
    blueprint.bytes[0] = kRingType;
    const std::int32_t at = part.pool.spawn(ctx, 8, blueprint, std::move(object), p, {0, 0, 0, ps2f::kOne});
    state.ring = boss::ObjectRef::to(at);
    if (at < 0) {
      if (!no_camera(part)) part.set_view_mode(ctx, 6);
      ring_close(state, part, ctx);
      return;
    }
    set_stage(part, 1);
    return;
  }
  // The act has no count of its own: the party hit and the release both fall on the frame that
  // finds the ring gone.
  if (state.ring.presence != 1 || state.ring.live(part.pool)) return;
  (void)boss::hit_party(part, ctx, std::nullopt, me(ctx).pos, kRingSkill);
  ring_close(state, part, ctx);
}

namespace {

// A signed draw times 2^-31 and the scale, in double precision.
std::uint32_t scaled_draw(BattleCtx& ctx, double scale) {
  // Read as signed, so results run from -scale to scale: with a scale of 2000.0 the word
  // 0x40000000 gives 1000.0 and 0xC0000000 gives -1000.0.
  const auto r = static_cast<std::int32_t>(ctx.random().next_u32());
  return bits(static_cast<float>(static_cast<double>(r) * 0x1p-31 * scale));
}

// The jump of act 21: somewhere within 2000.0 of the arena's middle.
void jump(BossPart& part, BattleCtx& ctx) {
  // Distance first, then angle: swapping the draws would give another landing point from the same
  // random sequence. A negative distance lands on the opposite side, still within the circle.
  const std::uint32_t d = scaled_draw(ctx, static_cast<double>(std::bit_cast<float>(kJump)));
  const std::uint32_t a = scaled_draw(ctx, static_cast<double>(std::bit_cast<float>(boss_detail::kPiBits)));
  const ps2f::Vec4 v = ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), a), {d, 0, 0, ps2f::kOne});
  const ps2f::Vec4 g = ps2f::Vec4::add(part.aim_image, v);
  // center takes the plain sum and pos the wrapped one. The effect below is placed by pos, so it
  // has to follow both.
  me(ctx).center = g;
  me(ctx).pos = ctx.wrap(g);
  part.motion.set("ANM_ex71out0", ctx.anim_lookup);
  push_point(ctx, 0, me(ctx).pos);
  // The counter starts again here, so the effect at count 45 in the last stage is timed from the
  // jump.
  set_stage(part, 4);
}

}  // namespace

// Stages 0 to 2 lead through the opening clip and the world event, stage 3 builds the glow and
// ends in the jump, and the last stage lets the glow fall and swaps the form. f and pos are read
// before the switch, so on the jump's frame they still describe the old clip and place.
void form_change(KormatState& state, BossPart& part, BattleCtx& ctx) {
  const std::uint32_t f = whole_frame(part);
  const ps2f::Vec4 pos = me(ctx).pos;
  switch (part.act_step()) {
    case 0:
      if (ctx.party_all_down() || ctx.suppress != 0) {
        wait_for_good(state, part, ctx);
        return;
      }
      hits_off(part, ctx);
      part.collision = 1;
      state.glow = 0;
      ctx.push_command(cmd::CueAtByte{pos, 245, 48});
      set_stage(part, 1, part.act_counter());
      return;
    case 1:
      if (one_of(f, {55, 65, 70, 80})) ctx.push_command(cmd::Cue{244});
      // A clip that ends short of frame 90, or none, lets the change go on from its end.
      if (part.motion.frame < 90u * 256u && !clip_over(part)) return;
      ctx.push_command(cmd::Kind10{102, 0});
      set_stage(part, 2, part.act_counter());
      return;
    case 2:
      if (ctx.situation->event_word != -1) return;
      release(part);
      push_point(ctx, 0, pos);
      set_stage(part, 3, part.act_counter());
      return;
    case 3:
      if (one_of(f, {100, 108, 130, 151})) ctx.push_command(cmd::CueAtByte{pos, 56, 60});
      if (one_of(f, {101, 110, 125})) ctx.push_command(cmd::CueByte{244, 55});
      part.shake(ctx, kShake, kShakeY, kShake);
      // The glow gains 1.0 a frame and is held at 70.0: if this stage lasts 90 frames, it is full
      // after 70 and stays there.
      state.glow = ps2f::add(state.glow, ps2f::kOne);
      if (ps2f::lt(kGlowMax, state.glow)) state.glow = kGlowMax;
      if (clip_over(part)) jump(part, ctx);
      return;
    default: {
      if (one_of(f, {45, 55, 65})) ctx.push_command(cmd::CueByte{244, 55});
      if (count_up(part) == 45) push_point(ctx, 0, pos);
      if (one_of(f, {21, 48, 60, 74, 89})) ctx.push_command(cmd::CueAtByte{pos, 56, 60});
      if (f % 8 == 7) part.shake(ctx, kShake, kShakeY, kShake);
      // Frames 80 to 100 make 21 steps of 3.5 at one clip frame a tick, or 73.5 in all, enough to
      // empty a full 70.0; the clamp below takes up the excess.
      if (f >= 80 && f <= 100) state.glow = ps2f::sub(state.glow, kGlowFall);
      if (ps2f::lt(state.glow, 0) && !boss_detail::is_zero(state.glow)) state.glow = 0;
      if (!clip_over(part)) return;
      // The form flips between 0 and 1 before resume, so the pattern goes on with the new form in
      // place.
      load_form(state, ctx, state.form == 0 ? 1 : 0);
      hits_on(part, ctx);
      resume(state, part, ctx);
      return;
    }
  }
}

namespace {

// Acts 22 and 23 open alike on a target chosen by mode 0; false sends him waiting.
bool open_cast(KormatState& state, BossPart& part, BattleCtx& ctx, std::uint32_t tint_length) {
  // The wait is already set when this returns false, so the caller must return without touching
  // the part further.
  if (!choose(part, ctx, 0)) {
    wait_for_good(state, part, ctx);
    return false;
  }
  part.track_target(ctx);
  ctx.push_command(cmd::Kind12{});
  tint_start(state, part, ctx, 15, 15, tint_length);
  return true;
}

void cast_chant(KormatState& state, BossPart& part, BattleCtx& ctx) {
  // Hits are on just for the skill's start and off again below, whether or not one was started. A
  // missing target, a skill of -1 or missing tables skip the start without a command.
  hits_on(part, ctx);
  const std::optional<Slot> t = me(ctx).target;
  if (t && state.skill != -1 && ctx.tables != nullptr) {
    const std::optional<SkillStart> start =
        skill::start(ctx.tables->skills, *ctx.scene, ctx.current, *t, state.skill, kPlainStart, false, ctx.random());
    if (start) {
      cmd::SkillStarted command = boss::skill_started(*start, std::nullopt, state.skill, kPlainStart, *t);
      // A start that gave no entries is still announced, with 0 here to tell it apart.
      command.byte = start->entries.empty() ? 0 : 1;
      ctx.push_command(std::move(command));
    }
  }
  hits_off(part, ctx);
}

}  // namespace

void chant(KormatState& state, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  part.turn_toward(part.target_heading);
  switch (part.act_step()) {
    case 0: {
      if (!open_cast(state, part, ctx, 30000)) return;
      aim_view(part, ctx);
      hits_off(part, ctx);
      boss::leave_field(part, ctx, 1);
      const std::int32_t r = static_cast<std::int32_t>(ctx.random().next_u32());
      // The remainder keeps the draw's sign, giving -2 to 2, and abs folds it onto entries 0 to 2:
      // a draw of -5 leaves -2 and picks entry 2.
      state.skill = boss::word_at(ctx.combat_tables().kormat_skills, std::abs(signed_remainder(r, 3)));
      ctx.push_command(cmd::Kind41{state.skill});
      state.skill_countdown_presence = 0;
      set_stage(part, 1);
      return;
    }
    case 1:
      if (c == 30) ctx.push_command(cmd::Cue{245});
      if (c == 60) {
        ctx.push_command(cmd::Kind27{ctx.current, state.skill});
        state.skill_countdown_presence = 1;
        // This frame returns, so the countdown first drops on the next one: 8 at count 60 becomes
        // 1 at count 67, and the cast comes at count 68.
        state.skill_countdown = 8;
        return;
      }
      // Stage 0 cleared the presence, so a countdown left from an earlier chant cannot set off the
      // cast before count 60.
      if (state.skill_countdown_presence == 0) return;
      if (state.skill_countdown > 1) {
        --state.skill_countdown;
        return;
      }
      state.skill_countdown_presence = 0;
      cast_chant(state, part, ctx);
      set_stage(part, 2);
      return;
    case 2:
      // This 50 and the 15 of the last stage each count from their own stage's start, so the act
      // ends about 65 frames after the cast.
      if (c != 50) return;
      tint_end(state, part, ctx, 15);
      set_stage(part, 3);
      return;
    default:
      if (c != 15) return;
      part.set_view_mode(ctx, 6);
      ctx.push_command(cmd::Kind11{});
      ctx.push_command(cmd::Kind12{});
      release(part);
      hits_on(part, ctx);
      ctx.boss_camera_write()->camera.selector = 2;
      resume(state, part, ctx);
      return;
  }
}

void spell(KormatState& state, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  switch (part.act_step()) {
    case 0:
      if (!open_cast(state, part, ctx, 3000)) return;
      boss::leave_field(part, ctx, 1);
      hits_off(part, ctx);
      state.skill = boss::word_at(ctx.combat_tables().kormat_magic_skills, 1);
      ctx.push_command(cmd::Kind41{state.skill});
      aim_view(part, ctx);
      // The counter is carried over, so the cue at 30 and the skill at 75 are timed from the act's
      // opening, where the chant starts its count afresh.
      set_stage(part, 1, part.act_counter());
      return;
    case 1:
      if (c == 30) ctx.push_command(cmd::Cue{245});
      if (c != 75) return;
      boss::use_skill_on_target(ctx, me(ctx).target, state.skill, 1);
      set_stage(part, 2);
      return;
    case 2: {
      if (!no_camera(part) && c >= 100 && c <= 160) {
        part.shake_drawn(ctx, kShake, kShake, kShake);
        // Falls on 100, 120, 140 and 160. A short cast leaves the stage at 120 and still gets the
        // second one, since this block runs before the end test.
        if (c % 20 == 0) ctx.push_command(cmd::Kind47{20});
      }
      const bool short_cast = state.skill == 268 || state.skill == 276;
      if (c != (short_cast ? 120 : 240)) return;
      tint_end(state, part, ctx, 15);
      set_stage(part, 3);
      return;
    }
    default:
      if (c != 15) return;
      ctx.push_command(cmd::Kind12{});
      ctx.push_command(cmd::Kind11{});
      hits_on(part, ctx);
      release(part);
      if (!no_camera(part)) part.set_view_mode(ctx, 6);
      resume(state, part, ctx);
      return;
  }
}

// Built round a world event like the seal, but with no tint or view to give back and no least
// time: the act ends on the first frame that finds the event over.
void curse(KormatState& state, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  switch (part.act_step()) {
    case 0:
      if (!choose(part, ctx, 3)) {
        wait_for_good(state, part, ctx);
        return;
      }
      part.track_target(ctx);
      boss::leave_field(part, ctx, 0);
      hits_off(part, ctx);
      ctx.push_command(cmd::Kind11{-1});
      set_stage(part, 1);
      return;
    case 1:
      if (c != 45) return;
      ctx.push_command(cmd::Kind10{104, party_mask(ctx)});
      set_stage(part, 2);
      return;
    default:
      if (ctx.situation->event_word != -1) return;
      release(part);
      hits_on(part, ctx);
      if (target_good(ctx)) ctx.inflict(*me(ctx).target, 13, 0);
      ctx.push_command(cmd::Kind11{});
      resume(state, part, ctx);
      return;
  }
}

}  // namespace detail

// Works from the target position and heading held in the part, so track_target has to come first,
// as open_cast sees to for the chant and the spell. The second point keeps the target's x and y
// but has a fixed z of 200.0, whatever the target's own height.
void aim_view(BossPart& part, BattleCtx& ctx) {
  const ps2f::Vec4 k = boss::offset_point(ctx, part.target_pos, part.target_heading,
                                          {boss_detail::bits(1500.0f), 0, boss_detail::bits(70.0f), ps2f::kOne});
  ps2f::Vec4 point = part.target_pos;
  point.z = boss_detail::bits(200.0f);
  part.set_view(ctx, k, point);
}

}  // namespace tovel::battle::kormat
