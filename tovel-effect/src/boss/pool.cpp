// The boss effect pool's slots and the flash that collapses into a burst.
#include "tovel/effect/boss/pool.h"

#include "floats.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/effect/boss/requests.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"

namespace tovel::effect::boss {

std::uint8_t BossFx::kind() const {
  if (!payload) return fx_kind::kFree;
  // Indexed by the payload's variant index, so the order must follow the variant's alternatives. A
  // new alternative needs its entry at the same place.
  static constexpr std::uint8_t kKinds[] = {fx_kind::kEmpty,        fx_kind::kModel,    fx_kind::kRingLight,
                                            fx_kind::kEnergyRing,   fx_kind::kGrowingModel, fx_kind::kIceBlock,
                                            fx_kind::kDeath,        fx_kind::kFlashBurst, fx_kind::kVolley,
                                            fx_kind::kThunder,      fx_kind::kBall,     fx_kind::kHell,
                                            fx_kind::kSimulation,   fx_kind::kPart};
  return kKinds[payload->index()];
}

// Empty for a free slot and for payloads without an id. The mirror code dereferences the result
// for entries that are not own, so a payload that can be a mirror must carry an id.
std::optional<std::uint32_t> BossFx::object_id() const {
  if (!payload) return std::nullopt;
  return std::visit(
      [](const auto& p) -> std::optional<std::uint32_t> {
        if constexpr (requires { p.id; }) return p.id;
        else return std::nullopt;
      },
      *payload);
}

// A payload without the field counts as own, which keeps the mirror passes from touching it. A
// free slot answers false, so those passes must rule it out by kind.
bool BossFx::own() const {
  if (!payload) return false;
  return std::visit(
      [](const auto& p) {
        if constexpr (requires { p.own; }) return p.own;
        else return true;
      },
      *payload);
}

// The lowest free slot. A pool not yet sized has none, which is why insert resizes before asking.
std::optional<std::size_t> BossFxPool::first_free() const {
  for (std::size_t k = 0; k < entries.size(); ++k)
    if (!entries[k].payload) return k;
  return std::nullopt;
}

std::int32_t BossFxPool::insert(std::uint8_t alive, BossFxPayload entry) {
  // The console kept the pool unallocated until a boss first asked for an effect.
  if (entries.empty()) entries.resize(kEntries);
  // In a full pool the entry is dropped and -1 returned; nothing already there is replaced.
  const auto slot = first_free();
  if (!slot) return -1;
  entries[*slot].payload = std::move(entry);
  entries[*slot].alive = alive;
  return std::int32_t(*slot);
}

namespace {

// The range sets the outer radius and its square, the limit. The inner value is an integer turned
// into a float.
light::Light point_light(const ps2f::Vec4& at, const ps2f::Vec4& colour, std::uint32_t range) {
  const light::LightRange r = light::LightRange::make(0, range);
  light::Light p;
  p.kind = light::Point;
  p.inner = ps2f::from_i32(r.value);
  p.outer = r.radius;
  p.limit = r.radius_squared;
  p.position = at;
  p.colour = colour;
  p.intensity = ps2f::kOne;
  p.switch_byte = 1;
  return p;
}

}  // namespace

// Built afresh from the pool on each call, so a light disappears with its entry or once its ring
// is no longer visible.
std::vector<light::Light> lights(const BossFxPool& pool) {
  std::vector<light::Light> out;
  for (const BossFx& e : pool.entries) {
    if (!e.payload) continue;
    if (const auto* l = std::get_if<fx::RingLight>(&*e.payload); l && l->visible)
      out.push_back(point_light(l->light_position, l->colour, 0));
    if (const auto* s = std::get_if<fx::Simulation>(&*e.payload)) {
      const battle::BossSimulation& c = s->copy;
      // Only a lit simulation of sub-kind 0 shines. Its last element's first four words are the
      // light's position, so an element shorter than that is passed over.
      if (c.sub_kind != 0 || c.elements.empty() || !c.light || c.elements.back().size() < 4) continue;
      const auto& w = c.elements.back();
      out.push_back(point_light({w[0], w[1], w[2], w[3]}, light::colour_from_word(0x80FFFFFFu, ps2f::kOne),
                                0x43FA0000u /* 500.0 */));
    }
  }
  return out;
}

namespace fx {

// Both lookups may fail: without the palette the model keeps its own, and without the model the
// flash still sounds, shrinks and bursts unseen.
FlashBurst FlashBurst::make(EffectCx& cx, const ps2f::Vec4& position) {
  FlashBurst f;
  f.position = position;
  f.model = particle_file_model(cx, "EFF_x000");
  if (f.model) {
    if (const auto file = cx.files.find("particle")) {
      if (const auto clut = cx.files.file(*file).object_index("CLT_x000c5")) {
        f.model->palette_override = 1;
        f.model->override_file = *file;
        f.model->override_palette = std::uint32_t(*clut);
      }
    }
  }
  return f;
}

// The position is returned on the bursting step alone, and the flag says whether to keep the
// entry. From a size of 250 the flash draws at 250, 150 and 50, and bursts in that third step as
// the next size would be -50.
FlashBurst::Step FlashBurst::step(EffectCx& cx, const BossGenerators& tables) {
  // 1. After the burst it only counts out its last 60 frames.
  if (burst) {
    // The counter starts at 0 after the burst: sixty steps answer true, and the one that finds 60
    // answers false.
    const bool last = counter == 60;
    ++counter;
    return {std::nullopt, !last};
  }
  // 2. The flash's sound, once.
  if (!announced) {
    push_request(cx, HostRequest{{tag::kSoundWith, 159, 70}});
    announced = true;
  }
  // 3. The flash at its size this frame.
  if (model) {
    model->scale_x = model->scale_y = size;
    model->flags = std::uint16_t(model->flags & ~1u);
    model->colour = 0x80E0FFFFu;
    push_sprite_draw(cx, *model, position, 0);
  }
  // 4. Shrink; a size of exactly zero still draws, one below it bursts.
  const std::uint32_t next = ps2f::sub(size, floats::kHundred);
  // Sign and magnitude are both tested, so a minus zero does not burst. From 300 the flash
  // therefore has a step at size zero, and bursts in that one.
  if ((next & ps2f::detail::kSign) != 0 && (next & ps2f::detail::kMagnitude) != 0) {
    if (!burst_announced) {
      push_request(cx, HostRequest{{tag::kSoundWith, 35, 55}});
      push_request(cx, HostRequest{{tag::kSoundWith, 40, 55}});
      burst_announced = true;
    }
    start_generator_burst(cx, tables, position);
    // From here on the first branch takes every step, so the flash is neither drawn nor burst
    // again.
    burst = true;
    counter = 0;
    return {position, true};
  }
  size = next;
  return {std::nullopt, true};
}

}  // namespace fx
}  // namespace tovel::effect::boss
