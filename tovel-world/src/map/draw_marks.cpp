// The marks a map pen collects from its template, and the player's cycling of the map's
// display options.
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/map/draw.h"

namespace tovel::map {
namespace {

constexpr std::uint8_t kCopiedFlags = 0x70;

// Whether the alpha lets a mark be drawn at all.
bool drawn(std::uint8_t alpha, bool inverted) { return inverted ? alpha < 254 : alpha != 0; }

MapQuad from_template(const MapPen& pen, std::uint8_t alpha) {
  MapQuad q = pen.mark;
  q.value = pen.value;
  q.blend = static_cast<std::uint8_t>(pen.mark.blend & kCopiedFlags);
  q.slot = pen.slot;
  q.alpha = alpha;
  return q;
}

}  // namespace

void map_fade_step(MapPen& pen, std::uint8_t alpha, bool inverted) {
  if (!drawn(alpha, inverted)) return;
  if (pen.quads.size() < pen.limit) pen.quads.push_back(from_template(pen, alpha));
  // The row moves on also when the list is full, so later marks keep their places.
  pen.mark.x = ps2f::add(pen.mark.x, pen.mark.width);
}

void map_depth_mark(MapPen& pen, std::uint8_t alpha, bool inverted) {
  if (pen.depth_limit == 0 || !drawn(alpha, inverted)) return;
  if (pen.depth.size() >= pen.depth_limit) return;
  MapQuad q = from_template(pen, alpha);
  // The texel origin goes in whole texels; the texel height's place carries the depth.
  q.u &= ~0xF;
  q.v &= ~0xF;
  q.texel_height = 0;
  pen.depth.push_back({q, ps2f::to_i32(pen.mark.height)});
}

std::vector<MarkBatch> take_mark_batches(MapPen& pen) {
  std::vector<MarkBatch> out;
  if (pen.depth_limit != 0) {
    out.push_back({true, std::move(pen.depth), {}, pen.slot});
    pen.depth.clear();
  }
  out.push_back({false, {}, std::move(pen.quads), pen.slot});
  pen.quads.clear();
  return out;
}

bool cycle_map_option(std::array<std::int32_t, 3>& options, MapOptionState& state, std::uint32_t which,
                      std::uint32_t input, SaveData& save) {
  const std::uint16_t button = save.u16_at(kMapOptionButton);
  if ((input & (button == 0 ? 0x100u : button)) == 0) return false;
  if (state.counter < 0) state.counter = 13;
  if ((state.flags & 0x20) != 0) return false;
  constexpr std::array<std::int32_t, 3> kCycle{2, 3, 2};
  if (which >= kCycle.size()) return true;
  std::int32_t& option = options[which];
  option = option + 1 >= kCycle[which] ? 0 : option + 1;
  save.set_u8(kMapOptionBytes + which, static_cast<std::uint8_t>(option));
  return true;
}

}  // namespace tovel::map
