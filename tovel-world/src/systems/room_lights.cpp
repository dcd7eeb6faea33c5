// The room lights (kind 23): flames on the room's lamp and altar markers, each lighting
// the room with a point light that follows its effect's flicker curve.
#include <array>
#include <bit>

#include "tovel/data/light.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/room_pieces.h"

namespace tovel::systems {
namespace {

constexpr std::uint32_t kBlue = 0x0096B4FAu, kWhite = 0x00E6FAFAu, kAmber = 0x006EC3E1u;

// An entry holds a first effect, an optional second one, an offset from the marker and a light
// colour. An empty second name means a single effect, and later code tests for exactly that.
constexpr std::array<LightDef, 1> kLamp1 = {{{"EFF_0lel0_", {}, {0, -2.35f, 310}, kWhite}}};
constexpr std::array<LightDef, 1> kSmall1 = {{{"EFF_0let0_", "EFF_0let1_", {0, 0, 90}, kBlue}}};
constexpr std::array<LightDef, 1> kLamp2 = {{{"EFF_0lel0_", {}, {0, -0.35f, 310}, kWhite}}};
// Two entries put two flames, each with its own light, on every matching marker.
constexpr std::array<LightDef, 2> kSmall2 = {{{"EFF_0lec0_", "EFF_0lec1_", {45, 0, 205}, kBlue},
                                             {"EFF_0lec0_", "EFF_0lec1_", {-45, 0, 205}, kBlue}}};
constexpr std::array<LightDef, 1> kLamp3 = {{{"EFF_0lec0_", "EFF_0lec1_", {0, 175, 215}, kBlue}}};
constexpr std::array<LightDef, 1> kSmall3 = {{{"EFF_0lec0_", "EFF_0lec1_", {0, 10, 215}, kBlue}}};
constexpr std::array<LightDef, 2> kAltar3 = {{{"EFF_0lec0_", "EFF_0lec1_", {200, 310, 215}, kBlue},
                                             {"EFF_0lec0_", "EFF_0lec1_", {-200, 310, 215}, kBlue}}};
constexpr std::array<LightDef, 1> kLamp4 = {{{"EFF_0leb0_", {}, {0, 64, 416}, kAmber}}};
constexpr std::array<LightDef, 3> kSmall4 = {{{"EFF_0leb0_", {}, {0, 0, 400}, kWhite},
                                             {"EFF_0leb0_", {}, {100, 0, 275}, kWhite},
                                             {"EFF_0leb0_", {}, {-100, 0, 200}, kWhite}}};

// The three lists of a row stand in the order of kMarkers, and an empty list leaves that kind of
// marker dark. Only the third row lights the altars.
const std::array<RoomLightsDesc, 4> kRoomLightsDescs = {{
    {{kLamp1, kSmall1, {}}},
    {{kLamp2, kSmall2, {}}},
    {{kLamp3, kSmall3, kAltar3}},
    {{kLamp4, kSmall4, {}}},
}};

constexpr std::array<std::string_view, 3> kMarkers = {"OBJ_o_light_m0*", "OBJ_o_light_s0*", "OBJ_o_altar_l0*"};

// The largest index can never be below a list's size, so the range test in room_lights_update
// skips a flame without a light.
constexpr std::uint64_t kNoLight = ~std::uint64_t{0};
// Curve values are fractions of this: 1024 gives an intensity of 0.25.
constexpr std::int32_t kFullIntensity = 4096;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The effect's frame-value table, none without the object or a table.
const std::vector<std::uint16_t>* frame_table(const DungeonModelSet& set, std::string_view effect) {
  if (effect.empty() || !set.rooms) return nullptr;
  const auto index = set.rooms->object_index(effect);
  if (!index) return nullptr;
  const auto found = set.frame_values.find(*index);
  return found == set.frame_values.end() ? nullptr : &found->second;
}

// One number is drawn whether or not a table exists, so a missing table does not shift later
// draws. With 24 entries a seed of 50 starts at frame 2. Without a table the start is the seed's
// low 16 bits, which the first step resets to 0.
std::uint16_t start_frame(const std::vector<std::uint16_t>* table, Rng& rng) {
  const std::uint32_t seed = rng.next();
  const std::size_t n = table ? table->size() : 0;
  return static_cast<std::uint16_t>(n == 0 ? seed : seed % n);
}

light::Light point_light(const ps2f::Vec4& at, std::uint32_t colour) {
  light::Light l;
  l.kind = light::Point;
  l.inner = bits(100.0f);
  l.outer = bits(250.0f);
  // This is the outer radius squared, 250 * 250, so the two have to change together.
  l.limit = bits(62500.0f);
  l.position = {at.x, at.y, at.z, ps2f::kOne};
  l.colour = light::light_colour(colour);
  l.intensity = ps2f::kOne;
  l.switch_byte = 1;
  return l;
}

// The caller must have checked s.dungeon, which is dereferenced here. The offset is turned by the
// marker's matrix before the marker's position is added, so it follows the way the marker faces.
// Both effects of an entry share the resulting place and one light.
void place_flame(RoomLights& s, const area::ObjectNode& node, const LightDef& def, RoomEventContext& c, Rng& rng) {
  const ps2f::Vec4 offset{bits(def.offset[0]), bits(def.offset[1]), bits(def.offset[2]), 0};
  const ps2f::Vec4 at = ps2f::Vec4::add(ps2f::Mat4::apply(node.world, offset), node.world[3]);
  Flame flame;
  flame.effect = def.effect;
  flame.place = at;
  flame.effect2 = def.effect2;
  flame.place2 = at;
  flame.frame = flame.shown_frame = start_frame(frame_table(*s.dungeon, def.effect), rng);
  if (c.lights) {
    // Taken before the push, so it is the index of the light about to be added. Later steps use it
    // on the frame's light list, which therefore has to keep the same order.
    flame.light = c.lights->size();
    c.lights->push_back(point_light(at, def.colour));
  } else {
    flame.light = kNoLight;
  }
  if (!def.effect2.empty()) flame.frame2 = flame.shown_frame2 = start_frame(frame_table(*s.dungeon, def.effect2), rng);
  s.flames.push_back(flame);
}

// Flame i owns draw indices 2i and 2i + 1, the odd one being used only when there is a second
// effect. room_lights_item reverses this numbering, so both have to change together.
void push_flame_commands(const RoomLights& s, FrameContext& frame) {
  for (std::size_t i = 0; i < s.flames.size() && i < kMaxFlames; ++i) {
    push_draw(frame, 23, 9, 0, 2 * i);
    if (!s.flames[i].effect2.empty()) push_draw(frame, 23, 9, 0, 2 * i + 1);
  }
}

}  // namespace

// Numbers count from 1, so 0 and anything above 4 give null, which room_lights_build accepts.
const RoomLightsDesc* room_lights_descriptor(std::uint32_t number) {
  return number >= 1 && number <= kRoomLightsDescs.size() ? &kRoomLightsDescs[number - 1] : nullptr;
}

RoomLights room_lights_build(const RoomLightsDesc* descriptor, std::shared_ptr<const DungeonModelSet> dungeon) {
  // Static, because the state keeps a pointer to it after this function returns. Its empty lists
  // let the rest of the code use the descriptor without a null test.
  static const RoomLightsDesc none{};
  RoomLights s;
  s.descriptor = descriptor ? descriptor : &none;
  s.dungeon = std::move(dungeon);
  return s;
}

// Phase 0 empties the flames and phase 3 places them; other phases do nothing. Phase 3 only
// appends, so running it twice without a phase 0 between would double the flames.
void room_lights_room_link(RoomLights& s, std::uint8_t phase, RoomEventContext& c, Rng& rng) {
  if (phase == 0) {
    s.flames.clear();
    return;
  }
  if (phase != 3 || !c.object || !s.dungeon) return;
  std::size_t count = 0;
  for (std::size_t p = 0; p < kMarkers.size(); ++p) {
    const std::span<const LightDef> defs = s.descriptor->lists[p];
    for (const area::ObjectNode& node : match_nodes(*s.dungeon, *c.object, kMarkers[p])) {
      // Tested once per marker, so a marker's entries go in together and the list may end slightly
      // above kMaxFlames. The step and draw loops stop at that limit themselves.
      if (count >= kMaxFlames) return;
      for (const LightDef& def : defs) place_flame(s, node, def, c, rng);
      count += defs.size();
    }
  }
}

void room_lights_update(RoomLights& s, std::uint8_t operation, FrameContext& frame) {
  // Draws the flames without advancing them, so they stay visible while the flicker stands still.
  if (operation == UpdateMessage::kDrawOnly) {
    push_flame_commands(s, frame);
    return;
  }
  if (operation != UpdateMessage::kStep) return;
  push_flame_commands(s, frame);
  for (std::size_t i = 0; i < s.flames.size() && i < kMaxFlames; ++i) {
    Flame& f = s.flames[i];
    // The frame is saved before it advances. The draw item reads the saved one and the light below
    // uses the same frame, which keeps flame and light in step.
    f.shown_frame = f.frame;
    f.shown_frame2 = f.frame2;
    if (!f.effect2.empty()) {
      const auto* table2 = s.dungeon ? frame_table(*s.dungeon, f.effect2) : nullptr;
      const std::size_t next = std::size_t{f.frame2} + 1;
      // The second effect loops on its own table, so the two may have different lengths. At the
      // end of a table, or without one, the frame returns to 0.
      f.frame2 = table2 && next < table2->size() ? static_cast<std::uint16_t>(next) : 0;
    }
    const auto* table = s.dungeon ? frame_table(*s.dungeon, f.effect) : nullptr;
    // Without a table value the light burns at full strength.
    const std::int32_t value = table && f.frame < table->size() ? (*table)[f.frame] : kFullIntensity;
    const std::uint32_t intensity =
        ps2f::mul(ps2f::kOne, ps2f::div(ps2f::from_i32(value), ps2f::from_i32(kFullIntensity)));
    if (frame.lights && f.light < frame.lights->size()) (*frame.lights)[static_cast<std::size_t>(f.light)].intensity = intensity;
    const std::size_t next = std::size_t{f.frame} + 1;
    f.frame = table && next < table->size() ? static_cast<std::uint16_t>(next) : 0;
  }
}

// Index 5 means the second effect of flame 2. Another code, a flame no longer in the list or a
// second effect that does not exist gives no item.
std::optional<DrawEntry> room_lights_item(const DrawCommand& c, const RoomLights& s) {
  if (c.code != 9 || c.index / 2 >= s.flames.size()) return std::nullopt;
  const Flame& f = s.flames[static_cast<std::size_t>(c.index / 2)];
  const bool second = c.index % 2 == 1;
  if (second && f.effect2.empty()) return std::nullopt;
  EffectDraw e;
  e.group = s.dungeon ? std::string_view(s.dungeon->effect_group) : std::string_view();
  e.name = second ? f.effect2 : f.effect;
  e.position = second ? f.place2 : f.place;
  e.flags = {static_cast<std::uint8_t>(second ? 1 : 0), 1};
  e.scale_x = e.scale_y = e.scale_z = ps2f::kOne;
  e.frame = second ? f.shown_frame2 : f.shown_frame;
  e.length = 20;
  return EffectItem{std::move(e)};
}

}  // namespace tovel::systems
