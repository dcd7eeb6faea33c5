// Duskel's brothers: spawned beside him, they keep their place around his slot, perform
// the wave and the Tornade, fall with him and tell him of their hits and their progress.
#include "tovel/battle/boss/duskel/brother.h"

#include <algorithm>
#include <array>

#include "boss/duskel/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle::duskel::brother {

using namespace detail;
using boss_detail::bits;

namespace {

// Runs the two brothers who fight beside Duskel. Each is tied to Duskel's slot by an offset:
// step() ages his stun and runs his act, then place() rebuilds his position from that offset, so
// an act moves him mainly by changing it. Acts report to Duskel through send(), which makes
// Duskel's slot current while the message is delivered. relay_hit() stands apart from this path:
// it lifts Duskel and the other brother out of their slots, passes a hit on and puts them back.
// The acts read me(ctx) as the brother, so his slot must be current.
constexpr std::string_view kWaveClip = "ANM_xx11wave";
constexpr std::uint32_t kDegree = 0x3C8EFA35u, kFiveDegrees = 0x3DB2B8C3u;
constexpr std::uint32_t kHalfDegree = 0x3C0EFA35u, kFifthDegree = 0x3B64C389u;
constexpr std::uint32_t kThirtieth = 0x3D088889u;
// Frames of the spin on which tornade pushes its cue. The gaps shrink from 20 to 3 or 4 as the
// turning speeds up, and 211 is also the last frame that turns, so the two have to change
// together.
constexpr std::array<std::uint16_t, 26> kSpinCues = {32,  52,  72,  87,  99,  111, 121, 130, 139, 146, 152, 157, 162,
                                                     167, 171, 175, 179, 182, 186, 190, 193, 197, 201, 204, 207, 211};

ps2f::Vec4 rotated(const ps2f::Vec4& v, std::uint32_t angle) {
  ps2f::Vec4 out = ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), angle), v);
  out.w = ps2f::kOne;
  return out;
}

// Brother i's message to Duskel, with his mark raised, from Duskel's slot.
void send(BossPart& duskel, View& view, std::size_t i, std::uint8_t kind, BattleCtx& ctx) {
  Brother& b = brother_at(view, i);
  // Kinds 1 to 7 land in raised[0] to raised[6]. Kind 0, the hit passed on by relay_hit, raises no
  // mark, and the test keeps kind - 1 inside the array.
  if (kind >= 1 && kind <= 7) b.state.raised[kind - 1u] = 1;
  Fight fight(view);
  as_slot(ctx, b.state.duskel, [&] { message::deliver(duskel, view.brothers, i, kind, fight, ctx); });
}

void set_fade(BossPart& part, std::uint32_t v) { part.fade = part.fade_base = v; }

void step_stun(BossPart& part) {
  if (part.stun == 0) {
    part.stun_counter = 0;
    return;
  }
  // While stunned the counter runs from 1 to 60 with the speed forced to zero; the 61st call
  // clears the stun and leaves the speed alone.
  if (++part.stun_counter > 60) {
    part.stun_counter = 0;
    part.stun = 0;
  }
  if (part.stun != 0) part.speed = 0;
}

std::uint32_t toward_duskel(BattleCtx& ctx, const BrotherState& st) {
  return heading(me(ctx).center, slot_of(ctx, st.duskel).center);
}

// Acts 0 and 12: standing in formation, turning round him a degree a frame.
void stand(BossPart& duskel, View& view, std::size_t i, BattleCtx& ctx, bool turn) {
  Brother& b = brother_at(view, i);
  BossPart& part = b.body.part;
  part.speed = 0;
  // Undisturbed, he turns his offset by a degree, a full circle in 360 such frames. Stunned or
  // marked as hit, he stops circling and sends message 3 on each such frame. step() clears
  // event_mark after the act, so it has to be read here.
  if (part.stun == 0 && me(ctx).event_mark == 0) {
    if (turn) part.turn_toward(toward_duskel(ctx, b.state));
    b.state.offset = rotated(b.state.offset, kDegree);
    return;
  }
  send(duskel, view, i, 3, ctx);
}

void defeat(BossPart& duskel, View& view, std::size_t i, BattleCtx& ctx) {
  Brother& b = brother_at(view, i);
  BossPart& part = b.body.part;
  if (part.act_step() == 0) {
    b.state.marker = part.pool.spawn_at(ctx, PoolBlueprint::of_type(7), me(ctx).pos, part.rotation);
    (void)ctx.scene->delist(ctx.current);
    ctx.push_command(cmd::Kind17{});
    boss::set_stage(part, 1, part.act_counter());
    return;
  }
  if (part.act_step() != 1) return;
  // No index, an index past the pool and a free entry all count as finished, so a marker that was
  // never filled ends the wait on the next frame instead of keeping him in this act.
  const std::int32_t m = b.state.marker.value_or(-1);
  const bool gone = m < 0 || static_cast<std::size_t>(m) >= part.pool.size() ||
                    part.pool.at(static_cast<std::size_t>(m)).kind == kPoolFree;
  if (!gone) return;
  send(duskel, view, i, 4, ctx);
  part.hold = 1;
  (void)ctx.scene->delist(ctx.current);
  ctx.push_command(cmd::Kind17{});
  part.collision = 0;
  b.state.marker.reset();
  boss::set_stage(part, 2, part.act_counter());
}

void tornade(BossPart& duskel, View& view, std::size_t i, BattleCtx& ctx) {
  Brother& b = brother_at(view, i);
  BossPart& part = b.body.part;
  BrotherState& st = b.state;
  part.rotation.z = toward_duskel(ctx, st);
  const auto n = static_cast<std::uint16_t>(boss::count_up(part) + 1);
  switch (part.act_step()) {
    // Fade out: nothing happens while n is below 16, then fade drops by a thirtieth a frame, about
    // thirty frames from one to zero. The spin values are reset on each of these frames, so step 2
    // starts from angle 0 whatever an earlier tornade left.
    case 0: {
      st.angle = 0;
      st.angular_speed = kHalfDegree;
      st.angular_step = kFifthDegree;
      st.spell_sent = 0;
      if (n < 16) return;
      if (n == 16) ctx.push_command(cmd::CueByte{57, 55});
      const std::uint32_t v = ps2f::sub(part.fade, kThirtieth);
      if (ps2f::lt(v, 0)) {
        send(duskel, view, i, 5, ctx);
        boss::set_stage(part, 1, 0);
        set_fade(part, 0);
      } else {
        set_fade(part, v);
      }
      return;
    }
    case 1: {
      if (n < 16) return;
      if (n == 16) ctx.push_command(cmd::CueByte{57, 55});
      const std::uint32_t v = ps2f::add(part.fade, kThirtieth);
      if (ps2f::lt(ps2f::kOne, v)) {
        set_fade(part, ps2f::kOne);
        boss::set_stage(part, 2, 0);
      } else {
        set_fade(part, v);
      }
      return;
    }
    case 2:
      if (n <= 211) {
        // The offset turns by the angle stored on the frame before: 0 at first, then 0.5, 0.7, 0.9
        // degrees and so on. After 211 frames the speed is about 42.7 degrees, so these constants
        // stay under the 45 degree cap.
        st.offset = rotated(st.offset, st.angle);
        st.angle = wrap_angle(st.angular_speed);
        st.angular_speed = ps2f::add(st.angular_speed, st.angular_step);
        if (ps2f::lt(boss_detail::kQuarterPi, st.angular_speed)) st.angular_speed = boss_detail::kQuarterPi;
        if (n == 120 && st.spell_sent == 0) {
          st.spell_sent = 1;
          send(duskel, view, i, 7, ctx);
        }
        if (std::ranges::find(kSpinCues, n) != kSpinCues.end()) ctx.push_command(cmd::CueByte{169, 55});
        return;
      }
      boss::set_stage(part, 3, 0);
      send(duskel, view, i, 6, ctx);
      return;
    default: return;
  }
}

// Step 4 of the frame: the slot at Duskel's slot and the offset, moved by the part's own
// speed and act vector.
void place(BossPart& part, BrotherState& st, BattleCtx& ctx) {
  // st.speed moves the stored offset, so its effect lasts; part.speed below shifts only this
  // frame's point, which is rebuilt from the offset each time. Heading zero points toward negative
  // y, hence sin on x and minus cos on y.
  if (st.speed != 0) {
    const ps2f::SinCos sc = ps2f::sin_cos(st.direction);
    st.offset.x = ps2f::add(st.offset.x, ps2f::mul(st.speed, sc.sin));
    st.offset.y = ps2f::sub(st.offset.y, ps2f::mul(st.speed, sc.cos));
  }
  ps2f::Vec4 p = ctx.image(boss_detail::add_xyz(slot_of(ctx, st.duskel).pos, st.offset));
  if (part.speed != 0) {
    const ps2f::SinCos sc = ps2f::sin_cos(part.move_heading);
    p.x = ps2f::add(p.x, ps2f::mul(part.speed, sc.sin));
    p.y = ps2f::sub(p.y, ps2f::mul(part.speed, sc.cos));
  }
  p = boss_detail::add_xyz(p, part.act_vector);
  // Only pos is wrapped; center keeps the unwrapped point, and the acts take their headings and
  // distances from center.
  me(ctx).pos = ctx.wrap(p);
  me(ctx).center = p;
}

}  // namespace

// Builds the body and returns it for the caller to store. Duskel's slot must already have its
// position, since the brother's is that plus offset. Index 0 takes the first clip table and any
// other value the second.
Boss spawn(BattleCtx& ctx, Slot slot, Slot duskel, const ps2f::Vec4& offset, const ps2f::Vec4& direction,
           std::int32_t index) {
  // 1.
  BossPart part;
  part.hold = 0;
  const Combat& c = ctx.combat_tables();
  part.act_table = boss::clip_table(index == 0 ? c.duskel_brother_anims : c.duskel_brother2_anims);
  // 2.
  slot_of(ctx, slot).pos = boss_detail::add_xyz(slot_of(ctx, duskel).pos, offset);
  part.rotation = direction;
  // 3.
  as_slot(ctx, slot, [&] { part.set_act(ctx, 0, 0, true); });
  // 4.
  BrotherSystem own;
  own.state.wave.set(kWaveClip, ctx.anim_lookup);
  own.state.offset = offset;
  own.state.duskel = duskel;
  own.state.index = index;
  // 5.
  Boss body;
  body.def = &part_def(PartDef::brother);
  body.systems = systems::from_kinds(body.def->kinds);
  body.part = std::move(part);
  for (auto& [k, system] : body.systems) {
    // The filled state replaces the one from_kinds made. Kind 6 is also what lend_brothers and
    // relay_hit ask for when they take him out of his slot.
    if (k == 6) system.owned = CloneBox<SystemState>(std::make_unique<BrotherSystem>(std::move(own)));
  }
  return body;
}

ps2f::Vec4 step(BossPart& duskel, View& view, std::size_t index, BattleCtx& ctx, const ps2f::Vec4& carry) {
  Brother& b = brother_at(view, index);
  as_slot(ctx, b.word, [&] {
    BossPart& part = b.body.part;
    if (part.hold == 0) {
      // 1. and 2.
      frame::aim(part, ctx);
      part.report_state(ctx, static_cast<std::uint16_t>(ctx.situation != nullptr ? ctx.situation->defeat_value : 0));
      step_stun(part);
      // 3.
      switch (part.act) {
        case 0: stand(duskel, view, index, ctx, true); break;
        case 12:
          // Unlike act 0 he turns before the stun and hit test, so stand is told not to turn him a
          // second time.
          part.speed = 0;
          part.turn_toward(toward_duskel(ctx, b.state));
          stand(duskel, view, index, ctx, false);
          break;
        case 4: wave(duskel, view, index, 0, ctx); break;
        case 13: wave(duskel, view, index, 1, ctx); break;
        case 14: defeat(duskel, view, index, ctx); break;
        case 21: tornade(duskel, view, index, ctx); break;
        default: break;
      }
      // 4. and 5.
      Brother& again = brother_at(view, index);
      // Placed after the act, so a new offset or speed shows on the same frame. He is looked up
      // again because a message sent by the act was handed the whole list of brothers.
      place(again.body.part, again.state, ctx);
      if (again.body.part.shown != 0) {
        again.body.part.motion_ended = again.body.part.motion.step() ? 1 : 0;
        again.body.part.update_view(ctx);
      }
    }
    // 6. and 7.
    me(ctx).event_mark = 0;
    if (duskel.defeated != 0) raise_countdown(ctx, ctx.current);
  });
  return carry;
}

// Kind 0 is act 4 and kind 1 is act 13. He moves out from Duskel, goes half a circle round him,
// plays the wave and comes back in. The distance is read before place() runs, so it is measured
// from where he was left last time.
void wave(BossPart& duskel, View& view, std::size_t index, std::uint8_t kind, BattleCtx& ctx) {
  Brother& b = brother_at(view, index);
  BossPart& part = b.body.part;
  BrotherState& st = b.state;
  const ps2f::Vec4 mine = me(ctx).center, his = slot_of(ctx, st.duskel).center;
  const std::uint32_t d = ctx.distance_2d(mine, his);
  switch (part.act_step()) {
    case 0:
      st.angle = 0;
      st.saved_offset = st.offset;
      st.wave.set(kWaveClip, ctx.anim_lookup);
      part.disable_hits(ctx);
      part.collision = 0;
      boss::set_stage(part, 1, part.act_counter());
      break;
    case 1:
      // He is pushed away from Duskel by 50 a frame until the distance reads above 500: from 300
      // he goes to 350, 400 and on, and a reading of exactly 500 still gives one more push. Then
      // he waits until count_up gives 30.
      if (!ps2f::lt(bits(500.0f), d)) {
        st.direction = heading(his, mine);
        st.speed = bits(50.0f);
        break;
      }
      st.speed = 0;
      if (boss::count_up(part) == 30) {
        boss::set_stage(part, 2, 0);
        st.saved_offset = st.offset;
        if (kind == 0) ctx.push_command(cmd::CueAtByte{me(ctx).pos, 57, 55});
      }
      break;
    case 2: {
      const std::uint16_t n = boss::count_up(part);
      if (kind == 0) {
        if (n % 4 == 0) push_afterimage(part, b.word, ctx);
        if (n == 0) ctx.push_cue(229);
      } else if (n == 5) {
        boss::set_counter(part, 0);
        push_afterimage(part, b.word, ctx);
      }
      part.speed = 0;
      const std::uint32_t grown = ps2f::add(st.angle, kFiveDegrees);
      st.angle = wrap_angle(grown);
      // The test takes grown, not the wrapped angle: 180 plus 5 is 185 degrees, which wrap_angle
      // stores as -175, and that would not compare above pi. At five degrees a frame the half
      // circle takes about 36 frames and leaves him on Duskel's other side.
      if (ps2f::lt(boss_detail::kPiBits, grown)) {
        boss::set_stage(part, 3, 0);
        const std::string_view clip = kind == 1 ? "ANM_ex5xact" : (st.index == 0 ? "ANM_ex51act2" : "ANM_ex52act2");
        part.motion.set(clip, ctx.anim_lookup);
      }
      st.offset = rotated(st.saved_offset, st.angle);
      break;
    }
    case 3: {
      // The low 8 bits are the fraction of a frame, so 10240 is frame 40, where the wave layer
      // starts, and 14080 to 14335 is frame 55, where the party is hit.
      const std::uint32_t f = part.motion.frame;
      if ((f >> 8) == 15) ctx.push_command(cmd::CueAt{me(ctx).pos, 223});
      if ((f >> 8) == 35) ctx.push_command(cmd::CueAt{me(ctx).pos, 224});
      // True from the start, so a motion that ends before frame 40 does not wait for a layer that
      // never began.
      bool layer_done = true;
      if (f >= 10240) {
        const std::uint32_t previous = st.wave.frame;
        layer_done = st.wave.step();
        st.wave.speed = 512;
        ctx.push_command(cmd::Kind32{0, 0, b.word, me(ctx).pos, part.rotation, static_cast<std::int32_t>(previous)});
        if (f >= 14080 && f <= 14335) (void)boss::hit_party(part, ctx, std::nullopt, me(ctx).pos, 18);
      }
      if (part.motion_ended != 0 && layer_done) {
        const std::size_t clip = kind == 0 ? 0 : 12;
        if (clip < part.act_table.size() && part.act_table[clip]) part.motion.set(*part.act_table[clip], ctx.anim_lookup);
        boss::set_stage(part, 4, 0);
      }
      break;
    }
    case 4: {
      if (boss::count_up(part) <= 14) break;
      st.speed = bits(50.0f);
      st.direction = heading(mine, his);
      // He closes in by 50 a frame until the distance is 300 or less, the side distance setup
      // first gave him. The speed must then go back to zero, or place() would keep moving his
      // offset in later acts.
      if (ps2f::lt(bits(300.0f), d) && d != 0) break;
      boss::set_stage(part, 5, 0);
      st.speed = 0;
      if (part.hold == 0) part.enable_hits(ctx);
      // Back from the wave of act 4 he keeps to the ground again.
      if (kind == 0) part.collision = 1;
      send(duskel, view, index, 2, ctx);
      break;
    }
    default: break;
  }
  if (kind == 0) {
    Brother& again = brother_at(view, index);
    again.body.part.turn_toward(again.state.direction);
  }
}

// Turns an act given to the whole group into the brother's own: 3 and 5 become 15, 15 becomes the
// free act 0, and 4 also sets the wave clip anew. Other numbers pass through unchanged and held.
void on_message(Brother& brother, BattleCtx& ctx, std::int16_t message) {
  as_slot(ctx, brother.word, [&] {
    BossPart& part = brother.body.part;
    switch (message) {
      case 0:
      case 15: part.set_act(ctx, 0, kFree, true); break;
      case 3:
      case 5: part.set_act(ctx, 15, kHeld, true); break;
      case 4:
        brother.state.wave.set(kWaveClip, ctx.anim_lookup);
        part.set_act(ctx, 4, kHeld, true);
        break;
      default: part.set_act(ctx, message, kHeld, true); break;
    }
  });
}

void relay_hit(BrotherState& state, std::uint8_t phase, BossPart& part, BossSystems& /*others*/, BattleCtx& ctx) {
  if (phase != 9) return;
  // 1.
  const Slot mine = ctx.current;
  if (!ctx.scene->contains(state.duskel)) return;
  FoeRecord* record = ctx.scene->at(state.duskel).foe();
  if (record == nullptr || !record->boss) return;
  Box<Boss> body = std::move(record->boss);
  record->boss.reset();
  // From here on each way out has to call this, or Duskel's slot stays without its boss.
  const auto put_back = [&] {
    if (FoeRecord* r = ctx.scene->at(state.duskel).foe()) r->boss = std::move(body);
  };
  BossSystems& systems = body->systems;
  const auto has = [&](std::uint8_t k) {
    return std::ranges::any_of(systems, [k](const auto& s) { return s.first == k; });
  };
  if (!has(3) || !has(4) || !has(5)) {
    put_back();
    return;
  }
  View view{own_among(systems), brothers_among(systems).brothers, hask_among(systems)};
  Brothers& b = view.brothers;
  // 2. Both brothers lent, the running one in the place his slot leaves empty.
  const std::size_t index = mine == b.slots[1] ? 1 : 0;
  std::array<Slot, 2> slots = b.slots;
  b.entries.clear();
  b.taken.clear();
  b.own.clear();
  for (const Slot s : slots) {
    // The running brother gets a placeholder with taken at 0, filled from part and state just
    // below, so the loop that gives everything back passes over him. Entries follow the order of
    // slots, which keeps index right.
    std::optional<boss::LentPart> lent = s == mine ? std::nullopt : boss::LentPart::take(*ctx.scene, s, 6);
    auto* own = lent ? dynamic_cast<BrotherSystem*>(lent->own.owned.get()) : nullptr;
    if (lent && own != nullptr) {
      b.entries.push_back(Brother{std::move(*lent->body), std::move(own->state), s});
      b.own.push_back(std::move(lent->own));
      b.taken.push_back(1);
      continue;
    }
    if (lent) std::move(*lent).give_back(*ctx.scene);
    b.entries.push_back(Brother{boss::fresh_body(), BrotherState{}, s});
    b.own.emplace_back();
    b.taken.push_back(0);
  }
  Brother& running = b.entries[index];
  running.body.part = std::move(part);
  running.state = std::move(state);
  // 3.
  const Chara& hit = ctx.scene->at(mine);
  const std::uint16_t kind = hit.affect_kind;
  if (!(kind == 13 && running.body.part.second_phase != 0)) {
    // Commands the message adds move to Duskel's kept_commands. With 4 queued and 2 added, entries
    // 4 and 5 are moved and the list is cut back to 4.
    const std::size_t before = ctx.commands.size();
    send(body->part, view, index, 0, ctx);
    for (std::size_t i = before; i < ctx.commands.size(); ++i) body->part.kept_commands.push_back(std::move(ctx.commands[i]));
    ctx.commands.resize(before);
  }
  // Taken back before the switch, which writes part.stun: the caller's part has to receive that,
  // not the emptied entry.
  part = std::move(b.entries[index].body.part);
  state = std::move(b.entries[index].state);
  // 4.
  const Chara& now = ctx.scene->at(mine);
  switch (now.affect_kind) {
    case 1:
    case 3: {
      const std::uint32_t id = now.head().id;
      const std::int32_t target_kind = ctx.tables != nullptr ? skill_target_kind(ctx.tables->skills, now.skill) : -1;
      if ((id == 40 && target_kind == 0) || (id == 41 && target_kind == 1)) {
        ctx.push_command(cmd::Kind23{id == 40 ? 0 : 1, 1});
      }
      if (!ctx.party_all_down() && ctx.suppress == 0) {
        ctx.push_command(cmd::NumberShown{2, now.affect_amount});
        ctx.push_command(cmd::HitSpark{mine});
      }
      break;
    }
    case 5: part.stun = 1; break;
    case 6: part.stun = 0; break;
    default: break;
  }
  // Everything back: the other brother into his slot, the placeholder dropped.
  for (std::size_t i = 0; i < b.entries.size(); ++i) {
    if (b.taken[i] == 0) continue;
    auto* own = dynamic_cast<BrotherSystem*>(b.own[i].owned.get());
    if (own != nullptr) own->state = std::move(b.entries[i].state);
    boss::LentPart{Box<Boss>(std::move(b.entries[i].body)), std::move(b.own[i]), b.entries[i].word}.give_back(*ctx.scene);
  }
  b.entries.clear();
  b.taken.clear();
  b.own.clear();
  // Comes last because b lives inside the systems of body.
  put_back();
}

}  // namespace tovel::battle::duskel::brother
