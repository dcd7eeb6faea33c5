#pragma once
// A whole synthetic desktop for the tests of its main update, its headless program and
// its benchmark: an archive whose "xddesk01" holds every animation of the shell as a
// one-object clip of a coloured box (the camera clip places the eye in front of them),
// two wallpaper files, "xwindow", "xcontrol" and the staff roll's pictures; the tables
// of volume index 1 through the store; a new save with two delivered mails.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive_builder.h"
#include "kanji_fixture.h"
#include "tovel/data/archive.h"
#include "tovel/desktop/desktop_state.h"

namespace tovel::test {
class QrsBuilder;
}

namespace tovel::desktop::testing {

inline constexpr std::uint8_t kKitVolume = 1;
inline constexpr std::uint32_t kKitConfirm = 0x0040, kKitCancel = 0x0020;
inline constexpr std::uint32_t kKitStart = 0x0800, kKitSelect = 0x0100;
// Frames of the kit's clips.
inline constexpr std::int32_t kOpeningFrames = 90, kSlideFrames = 12;
// The model id in "xddesk01" of a clip's box ("ANM_xddnew0": the new-item marker's).
std::int32_t clip_model(const std::string& clip);

// One clip of one box: it stands at `from` on frame 1 and at `to` on the last frame; a
// camera clip also places the kit's eye on frame 1.
struct Clip {
  std::string name;
  std::int32_t frames;
  std::array<float, 3> from, to;
  std::int16_t half;
  std::array<std::uint8_t, 4> colour;  // R, G, B, A (0x80 opaque)
  bool camera = false;
  // A material of the file (see add_textured_material) the box's faces are textured with,
  // the texture repeated this many times across each; material 0 leaves the box untextured.
  std::int32_t material = 0;
  std::uint16_t repeats = 1;
};
// The textured desktop's materials: rounded tiles in greys a model's colour tints, and a
// sky from the zenith's colour down to a glowing horizon, with a sun and hills.
std::int32_t add_tile_material(test::QrsBuilder& q, std::string_view stem);
std::int32_t add_sky_material(test::QrsBuilder& q, std::string_view stem, std::array<std::uint8_t, 4> zenith);
// A texture of `side` x `side` texels (a power of two from its pixels) with its palette and
// a material that names it; returns the material's id, which a clip's `material` takes.
std::int32_t add_textured_material(test::QrsBuilder& q, std::string_view stem, std::uint8_t log2,
                                   std::vector<std::uint8_t> pixels, std::vector<std::array<std::uint8_t, 4>> palette);
// Adds the clip's animation, object and model to the file; returns the model's id.
std::int32_t add_clip(test::QrsBuilder& q, const Clip& c);
// A point of the picture relative to the camera clip's eye line, at a depth in front of it.
std::array<float, 3> at(float dx, float dy, float depth);

// Wallpaper rows: 0 "xwall01", 1 "xwall02", 2 "xwall09", a file the archive lacks.
ArchiveRef desktop_archive();
// The same with the game font's file "xasc00", which a desktop built from a disc loads.
ArchiveRef desktop_archive_with_font();
// Those files as a disc's DATA/DATA.BIN, and the builder of that archive, for a disc
// that holds more.
Bytes desktop_data_bin();
// With `textured`, the desktop file's models and the wallpapers are textured: patterns
// tinted with each model's colour, and a sky behind each wallpaper (the demonstration's).
test::ArchiveBuilder desktop_archive_builder(bool with_font = true, bool textured = false);
// The Desktop, Mail, Title, DtMenu and StaffRoll groups of volume index 1.
std::map<std::pair<int, store::Group>, Bytes> desktop_groups();
// The same with the font's Fonts and Kanji groups of the current volume and the kit's.
std::map<std::pair<int, store::Group>, Bytes> desktop_groups_with_font();
// A new save: confirm and cancel buttons, mails 0 and 1 delivered, news 0 new and news 1
// seen, the three wallpapers unlocked, desktop music 3.
SaveContext desktop_save();
// The desktop's files over the archive with the font made in code (glyph_font).
DesktopAssets desktop_files(const ArchiveRef& archive);

// A desktop built over the kit, run frame by frame.
struct DesktopRig {
  StoreFiles store{desktop_groups()};
  ArchiveRef archive = desktop_archive();
  std::unique_ptr<DesktopState> desk;

  explicit DesktopRig(std::optional<SaveContext> ctx = std::nullopt);
  // One update; the codes it left are kept in `codes` (the desktop's list is emptied, as
  // the scene takes it).
  gs::GsFrame frame(const PadState& pad = {});
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Frames until the icons take input (at most 200).
  void until_input();
  std::vector<MenuCode> codes;
  std::vector<std::uint32_t> sounds() const;
};

// The synthetic desktop run on its script for `frames` frames; one line a frame, "frame
// {n} {hash} state=.. shell=.. codes=.. save=.. items=..", each part in 8 hexadecimal
// digits. The frames named in `keep` are handed to `kept` with their number.
std::vector<std::string> desktop_steps(std::uint32_t frames, const std::vector<std::uint32_t>& keep,
                                       const std::function<void(std::uint32_t, gs::GsFrame, const ArchiveRef&)>& kept);
// The script's frames as lines of the desktop's and its applications' states, to follow
// what a script change does.
std::vector<std::string> desktop_trace(std::uint32_t frames);
// Frame n's pad of the script: the opening skipped, icons moved, mail read, data saved,
// a wallpaper chosen, the menu opened and closed, then the way out.
PadState script_pad(std::uint32_t n);

}  // namespace tovel::desktop::testing
