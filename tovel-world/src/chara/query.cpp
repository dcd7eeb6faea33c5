/*
 * Looks up the word in an object's marker chunk and the model behind a gimmick row, and works out
 * how a body is drawn. The two word lookups share each_dummy and differ in when they stop.
 * chara_draw_state runs glow_step, whose Glow carries its countdown and pulse between calls, so
 * each call moves the glow on by a step. Scales, radii and glow levels are raw float bits worked
 * on through ps2f.
 */
#include "tovel/world/chara/query.h"

#include <bit>
#include <tuple>

#include <fmt/format.h>

#include "tovel/data/battle_rows.h"
#include "tovel/data/error.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs.h"
#include "tovel/world/chara/foe.h"
#include "tovel/world/map/geometry.h"

namespace tovel::chara {
namespace {

constexpr std::uint16_t kDummyChunk = 0x0E00;
// The word is two bytes at offset 22, so a chunk must span 24 bytes to hold it.
constexpr std::uint32_t kWordedChunk = 24;
constexpr std::array<std::uint32_t, 7> kGlowColours = {0x7000E0, 0xE0E0, 0, 0xB070E0, 0xE0, 0xE0E0, 0x100010};

// The object's marker chunks in file order, each with its word when long enough.
template <class Visit>
void each_dummy(const desktop::QrsFile& file, std::int32_t id, Visit&& visit) {
  // visit ends the walk by returning true. A chunk whose owner id can't be read or differs is
  // passed over, but one too short for its word is still visited, with an empty word.
  const std::span<const std::uint8_t> bytes = file.index.bytes;
  for (const qrs::QrsChunk& c : qrs::scan_chunks(file.index).chunks) {
    if (c.in_stream || c.type() != kDummyChunk) continue;
    const auto owner = read_u32_at(bytes, static_cast<std::size_t>(c.offset + 8));
    if (!owner || static_cast<std::int32_t>(*owner) != id) continue;
    std::optional<std::uint16_t> word;
    if (c.end - c.offset >= kWordedChunk) {
      if (const auto read = read_u16_at(bytes, static_cast<std::size_t>(c.offset + 22))) word = *read;
    }
    if (visit(word)) return;
  }
}

}  // namespace

// Runs on past chunks without a word until one has it; empty if the object is unknown or no chunk
// does.
std::optional<std::uint16_t> dummy_chunk_word(const desktop::QrsFile& file, std::string_view object) {
  const auto id = file.object_index(object);
  if (!id) return std::nullopt;
  std::optional<std::uint16_t> out;
  each_dummy(file, *id, [&](std::optional<std::uint16_t> word) {
    out = word;
    return word.has_value();
  });
  return out;
}

// Here the first chunk decides. If it is short and a second holds a word, this gives the error
// "short Eff" where dummy_chunk_word gives the second's word. An unknown object, or one without
// chunks, gives its own name as the error.
std::expected<std::uint16_t, std::string> dummy_word(const desktop::QrsFile& file, std::string_view object) {
  const auto id = file.object_index(object);
  if (!id) return std::unexpected(std::string(object));
  std::expected<std::uint16_t, std::string> out = std::unexpected(std::string(object));
  each_dummy(file, *id, [&](std::optional<std::uint16_t> word) {
    out = word ? std::expected<std::uint16_t, std::string>(*word) : std::unexpected(std::string("short Eff"));
    return true;
  });
  return out;
}

std::expected<GimmickModel, std::string> gimmick_row_model(std::span<const qrGimmickTable> rows,
                                                           const ModelLoader& load, std::int32_t n) {
  if (n < 0 || static_cast<std::size_t>(n) >= rows.size()) return std::unexpected(fmt::format("gimmick row {}", n));
  const qrGimmickTable& row = rows[static_cast<std::size_t>(n)];
  if (!row.e0 || row.e0->empty()) return std::unexpected(fmt::format("gimmick row {}'s file", n));
  auto file = load(lower_name_before_dot(*row.e0));
  if (!file) return std::unexpected(std::move(file.error()));
  // bit_cast keeps the bits of e2 and e3 as they are, where a plain cast would convert the number.
  return GimmickModel{std::move(*file), {std::bit_cast<std::uint32_t>(row.e2), std::bit_cast<std::uint32_t>(row.e3),
                                         row.e4, row.e5}};
}

ps2f::Mat4 matrix_at(const ps2f::Vec4& rotation, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return ps2f::Mat4::from_rotation_translation({x, y, z, 0}, rotation);
}

// Returns a level and a colour. Only kinds 0 and 1 get as far as the countdown and the pulse, and
// a running countdown goes first: the pulse stands still until it is over.
std::pair<std::uint32_t, std::uint32_t> glow_step(std::uint16_t kind, std::int32_t index, bool on, Glow& g) {
  constexpr std::uint32_t kSixty = 0x42700000u;  // 60.0
  if (kind == 4) return {kSixty, 0xC0C060};
  if (kind == 5) {
    g.countdown = 0;
    g.colour = 0;
    return {0, 0};
  }
  if (kind >= 2) return {kSixty, 0};
  if (g.countdown != 0) {
    // From 10 with a step of -4 this gives 6, then 2, then -2, which is reset to 0 along with the
    // colour.
    g.countdown = static_cast<std::int16_t>(g.countdown + g.step);
    if (g.countdown > 0) return {ps2f::from_i32(g.countdown), g.colour};
    g.countdown = 0;
    g.colour = 0;
    return {0, 0};
  }
  g.second = 0;
  if (index < 0 || index >= 7 || !on) return {0, 0};
  g.second = kGlowColours[static_cast<std::size_t>(index)];
  // Entry 2 is colour 0 and gives no glow, so it leaves before the pulse moves.
  if (index == 2) return {0, 0};
  g.pulse = static_cast<std::int16_t>(g.pulse + g.pulse_step);
  // Rises fast and falls slowly: from 0 with a step of 12 it reaches 60 in five calls, then takes
  // thirty calls of -2 back to 0, where the step turns again.
  if (g.pulse > 59) {
    g.pulse = 60;
    g.pulse_step = -2;
  } else if (g.pulse <= 0) {
    g.pulse = 0;
    g.pulse_step = 12;
  }
  return {ps2f::from_i32(g.pulse), g.second};
}

CharaDrawState chara_draw_state(const CharaDrawInput& in, Glow& glow) {
  CharaDrawState out;
  // 1. The glow.
  std::tie(out.glow, out.glow_colour) = glow_step(in.kind, in.index, in.on, glow);
  // 2. How near the camera the body is, both points taken next to the view.
  const ps2f::Vec4 p = map::wrap_into_box(in.point, in.view_position, in.box);
  const ps2f::Vec4 q = map::wrap_into_box(in.eye, in.view_position, in.box);
  const std::uint32_t far = in.near_mode ? 0x457A0000u : 0x45DAC000u;  // 4000.0, 7000.0
  const std::uint32_t fade = in.near_mode ? 0x43C80000u : 0x44160000u;  // 400.0, 600.0
  // An unset shown counts as shown.
  bool shown = in.shown.value_or(1) != 0;
  const std::uint32_t factor =
      battle::approach_factor(in.sqrt_selector, p, q, in.pitch, in.level_radius, in.radius, far, fade, shown);
  out.shown = shown ? 1 : 0;
  // 3. The scale and the shadow's level, as the body with its shadow forms it.
  out.scale = ps2f::mul(in.scale, factor);
  // 0x43800000 is 256.0. A shown body's shadow takes the full scale and ignores the factor;
  // otherwise the shrunken scale counts.
  const std::int32_t w = ps2f::to_i32(ps2f::mul(0x43800000u, shown ? in.scale : out.scale));
  // Half, rounded up: scale 1.0 gives 256 and level 128, and a w of 3 gives 2.
  out.shadow_level = static_cast<std::uint16_t>((static_cast<std::uint32_t>(w) + 1) >> 1);
  // 4. A body shrunk to nothing is drawn only while the close fade holds it.
  out.visible = ps2f::lt(0x3D4CCCCDu, out.scale) ? true : shown;  // 0.05
  if (out.visible) {
    // Three times the radius, formed as r + 2r: 10 gives 30. For a body that isn't visible, shadow
    // and flag keep their defaults.
    out.shadow = ps2f::add(in.radius, ps2f::mul(0x40000000u, in.radius));
    out.flag = in.flags & 0x40000u;
  }
  return out;
}

}  // namespace tovel::chara
