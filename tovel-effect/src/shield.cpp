// The shield's size from its character, its making and its frame.
#include "tovel/effect/shield.h"

#include <memory>

#include "kind_common.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/host.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::shield {
namespace {

// Creates a shield task bound to one character, then moves and draws it at each step until the
// character no longer stands or the clip ends. Both starts settle a scale and reach create, which
// checks the characters, loads the clip and gives the Shield to the task table. start then adjusts
// the inserted shield through the slot it got back. step reads the character's position anew each
// time but keeps the offset, rotation and scale set at the start.
constexpr std::uint32_t kHalf = 0x3F000000u;       // 0.5
constexpr std::uint32_t kHundredth = 0x3C23D70Au;  // 0.01
constexpr std::uint32_t kStretch = 0x3FA66666u;    // 1.3
constexpr std::uint32_t kRaise = 0x43480000u;      // 200.0
constexpr std::uint32_t kSeven = 0x40E00000u, kFour = 0x40800000u, kTwo = 0x40000000u;
constexpr std::uint32_t kFaces = 0x20u | 0x40u, kSized = 0x80u;
// The size by class 1 to 4: class 2 has none, so its shield draws at no size at all.
constexpr std::uint32_t kByClass[] = {kSeven, 0, kFour, kTwo};

ps2f::Vec4 even(std::uint32_t s) { return {s, s, s, ps2f::kOne}; }

// The flag is tested first, so the state is asked for only when the flag is set.
bool stands(EffectCx& cx, std::uint32_t chara, std::uint32_t below) {
  return cx.host.chara_flag(chara) && cx.host.chara_state(chara) < below;
}

}  // namespace

StartResult start_on(EffectCx& cx, std::uint32_t chara, std::int32_t variant, std::int32_t size_class) {
  const std::uint32_t f = cx.host.chara_flags(chara);
  ps2f::Vec4 scale;
  if ((f & kFaces) != 0) {
    // A size_class of zero or more replaces the character's own class; a negative one asks the
    // host. Class 3 gives 0.5 × 4 = 2 on each axis, and a class outside 1 to 4 gives 0.
    const auto c = size_class >= 0 ? size_class : std::int32_t(cx.host.chara_size_class(chara));
    scale = even(c >= 1 && c <= 4 ? ps2f::mul(kHalf, kByClass[c - 1]) : 0);
  } else if ((f & kSized) != 0) {
    // Here the table sizes are used whole, not halved. Other values, including 2 and the -1 that
    // start passes, measure the character instead: width 100 and height 200 give a scale of 1 on
    // each axis.
    if (size_class == 1 || size_class == 3 || size_class == 4) {
      scale = even(kByClass[size_class - 1]);
    } else {
      const std::uint32_t w = cx.host.chara_width(chara);
      const std::uint32_t h = cx.host.chara_height(chara);
      scale = ps2f::Vec4::scale({w, w, ps2f::mul(kHalf, h), ps2f::kOne}, kHundredth);
    }
  } else {
    // A character with none of these flags gets no shield, and the default result is returned.
    return {};
  }
  return create(cx, chara, variant, scale);
}

StartResult create(EffectCx& cx, std::uint32_t chara, std::int32_t variant, const ps2f::Vec4& scale) {
  // 1. The character, and a partner when the host names one, must still stand.
  const std::optional<std::uint32_t> partner = cx.host.paired_chara(chara);
  if (!stands(cx, chara, 2) || (partner && !stands(cx, *partner, 2))) return {};
  // 2, 3. The clip; a missing file or clip leaves a shield that never draws.
  auto shield = std::make_unique<Shield>();
  const std::string_view name = variant > 0 ? "ANM_x069" : "ANM_x070";
  if (const auto file = cx.files.find("particle")) {
    const desktop::QrsFile& qrs = cx.files.file(*file);
    if (const auto object = qrs.object_index(name)) {
      shield->file = *file;
      shield->object = std::uint32_t(*object);
      shield->pose = chara::Pose::make(qrs, name);
    }
  }
  // 4. Half the character's width towards the camera side, half its height up.
  const std::uint32_t w = cx.host.chara_width(chara);
  const std::uint32_t h = cx.host.chara_height(chara);
  shield->offset = {0, ps2f::neg(ps2f::mul(kHalf, w)), ps2f::mul(kHalf, h), ps2f::kOne};
  // 5. Facing the partner, or without one the subject, where these positions are taken from.
  const ps2f::Vec4 p = cx.host.wrapped_origin(chara);
  const ps2f::Vec4 q = partner ? cx.host.wrapped_origin(*partner) : ps2f::Vec4{};
  shield->rotation = {0, 0, battle::heading(p, q), ps2f::kOne};
  shield->spare.fill({0, 0, 0, ps2f::kOne});
  shield->scale = scale;
  shield->chara = chara;
  // 6, 7.
  const StartResult r = cx.tasks.insert(task_kind::kShield, std::move(shield));
  if (r.started) kinds::sound_at(cx, cx.host.chara_position(chara), kSound);
  return r;
}

StartResult start(EffectCx& cx, std::uint32_t chara, std::int32_t variant) {
  const StartResult r = start_on(cx, chara, variant, -1);
  if (!r.started) return r;
  // start_on returns only a slot, so the shield is found again through the table. The changes must
  // come after the insert: x is halved, z is stretched by 1.3 and the offset is raised by 200 for
  // this start alone.
  auto* s = std::get_if<std::unique_ptr<Shield>>(&cx.tasks.slots[r.slot].task);
  if (s == nullptr || !*s) return r;
  Shield& shield = **s;
  shield.scale.x = ps2f::mul(shield.scale.x, kHalf);
  shield.scale.z = ps2f::mul(shield.scale.z, kStretch);
  shield.offset.z = ps2f::add(shield.offset.z, kRaise);
  return r;
}

void step(Shield& s, EffectCx& cx) {
  // 1.
  if (!stands(cx, s.chara, 2)) {
    s.header.finished = 1;
    return;
  }
  // 2, 3. The character's frame about the subject, brought back to the subject's image.
  const ps2f::Mat4 m = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), s.rotation);
  // The offset is turned by the shield's facing before it is added, so its half width follows the
  // rotation instead of a fixed world axis.
  const ps2f::Vec4 p = ps2f::Vec4::add(cx.host.wrapped_origin(s.chara), ps2f::Mat4::apply(m, s.offset));
  const ps2f::Vec4 subject = cx.host.subject_position();
  const ps2f::Vec4 b = cx.host.bounds();
  s.position = {wrap_toward(ps2f::add(p.x, subject.x), p.x, subject.x, b.x, b.z),
                wrap_toward(ps2f::add(p.y, subject.y), p.y, subject.y, b.y, b.w), p.z, ps2f::kOne};
  // 4 to 6.
  if (!s.pose) return;
  // The clip advances before the draw is queued, and finished is set only after it, so the step in
  // which the clip ends still draws.
  const bool ended = s.pose->advance(cx.files.file(s.file));
  cx.draws.emplace_back(PosedDraw{*s.pose, s.file, s.object, ps2f::Mat4::from_srt_zyx(s.position, s.rotation, s.scale),
                                  ps2f::kOne, {}, kLayer, 0});
  if (ended) s.header.finished = 1;
}

void add_starts(KindStarts& table) {
  table["shield::start"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    return start(cx, a.at(0), a.i(1));
  };
  table["shield::start_on"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    return start_on(cx, a.at(0), a.i(1), a.i(2));
  };
}

}  // namespace tovel::effect::shield
