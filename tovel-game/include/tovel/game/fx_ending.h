#pragma once
// The staff-roll ending that plays over a field at the end of the last volume's story:
// the scene the game's effect host keeps while it runs, the draw commands each step
// leaves, the music records the area takes, and how the commands reach the screen. The
// roll's own timing lives in the effect engine's staff roll; this is its host's side.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/desktop/save_context.h"
#include "tovel/effect/stfroll.h"
#include "tovel/world/fx.h"

namespace tovel::desktop {
class Layers;
}

namespace tovel::fx {

// A credit line at its place (design pixels), its text in UTF-8.
struct EndingText {
  float x = 0, y = 0;
  std::string text;
  friend bool operator==(const EndingText&, const EndingText&) = default;
};
// A full-screen picture of the "ending" file, moved across by its offset.
struct EndingPicture {
  float offset = 0;
  std::string name;
  friend bool operator==(const EndingPicture&, const EndingPicture&) = default;
};
// The ring (selector 0) or the book (1) at its clip time, placed by its matrix and faded
// by its colour value.
struct EndingModel {
  std::uint8_t selector = 0;
  std::uint32_t value = 0;
  ps2f::Mat4 matrix;
  std::uint32_t colour = 0;
  friend bool operator==(const EndingModel&, const EndingModel&) = default;
};
using EndingCommand = std::variant<EndingText, EndingPicture, EndingModel>;

// The clip names of the ring and the book in the "ending" file.
inline constexpr std::string_view kRingClip = "ANM_ring_anm_2", kBookClip = "ANM_book_anm2";

// The scene while the ending runs: the roll's state, its file, the volume's font when it
// loads, the names the texts may show, the pictures read so far, the last step's
// commands and the music records not taken yet.
struct StaffRollScene {
  effect::stfroll::StaffRollScene state;
  desktop::QrsFileRef file;
  std::optional<desktop::KanjiFont> font;
  desktop::PlayerNames names;
  std::unordered_map<std::string, std::optional<desktop::ClutTexture>> pictures;
  std::vector<EndingCommand> commands;
  std::vector<world::EffectResult> requests;
};

// The ring's or the book's clip in the scene file: its frame count and whether it loops;
// none when the file lacks it.
std::optional<effect::stfroll::ClipInfo> ending_clip(const desktop::QrsFile& file, std::uint8_t which);

// The name of the picture a logo record shows; none while the pictures are not named.
std::optional<std::string> logo_picture(effect::stfroll::Logo logo);

// A frame's draw records as the host's commands, in order; a logo whose picture has no
// name draws nothing.
std::vector<EndingCommand> ending_commands(std::span<const effect::stfroll::SceneDraw> draws);

// The roll's events as the area's music records: a page over starts the music stream of
// its value, the end stops it, and the two start points place the third listener (the
// first as its place, the second's words as its view).
std::vector<world::EffectResult> ending_music(std::span<const effect::stfroll::SceneEvent> events);

// The commands over the whole screen: texts in the scene's font (none, no texts),
// pictures read once from the scene file and kept, and the ring and book posed from the
// scene file through the screen matrix. A missing picture or clip draws nothing.
void draw_ending(StaffRollScene& scene, const Archive& files, const ps2f::Mat4& screen, desktop::Layers& layers);

}  // namespace tovel::fx
