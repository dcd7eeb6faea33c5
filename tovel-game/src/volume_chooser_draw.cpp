// The volume chooser's two screens: the menu scene with the chosen volume's objects lit,
// the title art and the credit line over it, or the plain list of the four volumes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "tovel/data/ps2f.h"
#include "tovel/data/volume.h"
#include "tovel/demo/seam.h"
#include "tovel/demo/title_desktop.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/save_context.h"
#include "tovel/game/startup.h"
#include "tovel/game/volume_chooser.h"

namespace tovel {
namespace {

// The menu entry's lit copy sits this far left of the entry itself in the scene.
constexpr float kLitShift = 7504.7f;
constexpr float kNoDiscFade = 0.3f;
constexpr std::uint32_t kGrey = 0x80808080u, kYellow = 0x80288080u, kDim = 0x80303030u;
constexpr float kListX = 128, kHeadingY = 120, kFirstLineY = 170, kLineStep = 28;
constexpr float kCreditRight = 488, kCreditY = 424, kCreditAdvance = 7.5f;

std::uint32_t float_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

desktop::TextStyle text_style(float x, float y, std::uint32_t colour) {
  desktop::TextStyle style = desktop::TextStyle::make(3, 96);
  style.size_class = 2;
  style.x = x, style.y = y, style.colour = colour;
  return style;
}

void draw_line(desktop::Layers& layers, const desktop::KanjiFont& font, std::string_view text, float x, float y,
               std::uint32_t colour) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  layers.draw_text_once(font, text_style(x, y, colour), 0, desktop::full_screen_scaled(), bytes,
                        desktop::PlayerNames::make_default(), 0xFFFFFFFFu);
}

// The scene's first object of that exact name.
std::optional<std::size_t> first_object(const stream::StreamScene& scene, const std::string& name) {
  const auto found = scene.find_objects(name);
  if (found.empty()) return std::nullopt;
  return found.front();
}

}  // namespace

std::string chooser_credit() { return fmt::format("Ported by {} ({})", porter_name(), revision_text()); }

gs::GsFrame VolumeChooser::draw_scene() {
  stream::StreamPlayer& player = scene->player;
  // The scene's end (or its stream's, which comes after it) opens the menu.
  if (player.scene ? player.scene->ended() : player.state == stream::kStreamEnded) menu_active = true;
  const std::uint32_t picked = shown();
  if (menu_active) icon_angle = demo::spin_angle(demo::spin_angle(icon_angle));
  // The glow pulses while the player chooses and blinks fast once a volume is chosen.
  const float s = std::sin(0.12f * static_cast<float>(frame));
  const float glow = chosen ? ((frame & 2) == 0 ? 0.6f : 0.1f) : (0.3f * s + 0.7f) * 0.3f;
  if (player.scene) {
    stream::StreamScene& sc = *player.scene;
    for (std::uint32_t i = 0; i < 4; ++i) {
      const bool selected = i == picked && menu_active;
      const bool present = discs[i].has_value();
      const auto entry = first_object(sc, fmt::format("OBJ_xdt_men_{}1_", i));
      if (!entry) continue;
      ps2f::Mat4 m = sc.world_matrix(*entry);
      m[3].x = ps2f::sub(m[3].x, float_bits(kLitShift));
      sc.set_opacity_override(*entry, present ? 0 : 1, float_bits(kNoDiscFade));
      if (const auto lit = first_object(sc, fmt::format("OBJ_xdt_men_{}0_", i))) {
        sc.set_matrix_override(*lit, selected ? std::optional(m) : std::nullopt);
        sc.set_opacity_override(*lit, 1, float_bits(selected ? 1.0f : 0.0f));
      }
      for (std::uint32_t k = 0; k < 2; ++k)
        if (const auto light = first_object(sc, fmt::format("OBJ_xdt_lig_{}{}_", i, k)))
          sc.set_opacity_override(*light, 1, float_bits(selected ? glow : 0.0f));
      for (std::uint32_t k = 0; k < 3; ++k)
        if (const auto icon = first_object(sc, fmt::format("OBJ_xdt_ico_{}{}_", i, k)))
          sc.set_opacity_override(*icon, present ? 0 : 1, float_bits(kNoDiscFade));
      if (menu_active)
        if (const auto icon = first_object(sc, fmt::format("OBJ_xdt_ico_{}0_", i)))
          sc.turn_object(*icon, float_bits(icon_angle));
    }
  }
  // The scene never sees the player's buttons.
  auto stepped = step_stream(*scene, PadFrame{}, requests);
  gs::GsFrame out = stepped ? std::move(*stepped) : gs::GsFrame{};

  desktop::Layers layers;
  if (art) {
    if (art->camera) layers.set_camera(art->camera);
    demo::draw_posed_models(layers, art->player);
  }
  if (font) {
    const std::string credit = chooser_credit();
    draw_line(layers, *font, credit, kCreditRight - kCreditAdvance * static_cast<float>(credit.size()), kCreditY,
              kGrey);
  }
  // The chooser's text pictures take ids past the scene's.
  gs::lay_over(out, std::move(layers).into_frame());
  return out;
}

gs::GsFrame VolumeChooser::draw_list() const {
  if (!font) return gs::GsFrame{};
  desktop::Layers layers;
  draw_line(layers, *font, "Choose a game", kListX, kHeadingY, kGrey);
  const std::uint32_t picked = shown();
  for (std::uint32_t i = 0; i < 4; ++i) {
    const std::uint32_t colour = i == picked ? kYellow : discs[i] ? kGrey : kDim;
    const std::string line = fmt::format("{}{}", i == picked ? "> " : "  ",
                                         Volume::from_index(static_cast<std::uint8_t>(i)).title());
    draw_line(layers, *font, line, kListX, kFirstLineY + kLineStep * static_cast<float>(i), colour);
  }
  gs::GsFrame out = std::move(layers).into_frame();
  out.clear_colour = kListFrameWord;
  return out;
}

}  // namespace tovel
