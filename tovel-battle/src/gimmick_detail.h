#pragma once
// What the gimmicks' machines share inside the battle library: one frame of one gimmick,
// with the host, the chains, the context, its slot and its record.
#include <bit>
#include <cstdint>

#include "tovel/battle/gimetc.h"
#include "tovel/battle/scene.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::gimmick::detail {

inline constexpr std::uint8_t kEffect = 3, kRemoved = 6, kSound = 18;

inline std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }

inline ps2f::Vec4 raised(ps2f::Vec4 p, std::uint32_t by) {
  p.z = ps2f::add(p.z, by);
  return p;
}

struct Frame {
  GimmickArea& host;
  EntryChains& chains;
  EntryCx& cx;
  Slot slot;
  Chara& body;
  GimmickState& g;

  void push(GimmickRequest r) { host.requests.push_back(std::move(r)); }
  void at(std::uint8_t kind, ps2f::Vec4 p = {}) { push({.kind = kind, .position = p}); }
  void effect(std::int32_t number, ps2f::Vec4 p) { push({.kind = kEffect, .value = number, .position = p}); }
  void sound(std::int32_t number) { push({.kind = kSound, .value = number}); }
  void enter(std::int32_t phase) {
    g.phase = phase;
    g.clock = 0;
  }
  bool first() const { return g.clock == 1; }
  // The slot leaves the scene's lists once.
  void remove() {
    if (g.removed != 0) return;
    g.removed = 1;
    cx.scene_ref().delist(slot);
    push({.kind = kRemoved, .slot = slot});
  }
  void clear_save(bool box) { gimetc::clear_gimmick_save_bit(cx.save_ref(), cx.id_for(1), g.entry, box); }
  void finish() { g.finished = 1; }
  // The hit of this frame carried an opening.
  bool opened() const { return g.affected != 0 && g.effect == 11; }
  // The opening, read once.
  bool take_opening() {
    const bool o = opened();
    g.affected = 0;
    return o;
  }
  // An audible object within the listener's range sends its own sounds.
  bool heard() const { return g.audible != 0 && cx.world_ref().near_listener(body.pos); }
  // A kept object's frame ends with its model at the slot and its view refreshed; `listed`
  // also tells the world where the slot stands (request 32).
  std::int32_t keep(bool listed) {
    if (listed) push({.kind = 32, .slot = slot, .position = body.pos});
    g.model_pos = body.pos;
    g.view = cx.world_ref().on_screen(body.pos) ? 1 : 0;
    return 0;
  }
  void drive(std::optional<Prim>& glow) {
    if (!glow || glow->active == 0) return;
    std::vector<PrimCommand> out;
    Prim::orbit(*glow, cx.scene_ref(), host.callbacks, out);
    Prim::pulse(*glow, host.callbacks, out);
    if ((glow->base.flags & 4) != 0) Prim::emit(*glow, host.callbacks, out);
    for (PrimCommand& c : out) push({.kind = 30, .slot = slot, .command = std::move(c)});
  }
};

// The water object's performance (row 20) and its ring (row 19); other rows stand still.
std::int32_t water_step(Frame& fr);

}  // namespace tovel::battle::gimmick::detail
