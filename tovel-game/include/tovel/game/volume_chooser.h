#pragma once
// The in-game volume chooser's set-up: which disc of the build it preselects, from the
// discs present and the note of the last choice, and the title art it shows behind the
// choice. The chooser's frames (its logos, its two forms, the countdown and the boot of
// the chosen disc) are not built yet; the start-up says so.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/desktop/anm.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/desktop/view.h"

namespace tovel {

// The title's desktop posed on its first frame with only the cover object shown, and
// the desktop camera's pose after one step.
struct ChooserArt {
  desktop::QrsFileRef file;
  desktop::AnimPlayer player;
  std::optional<desktop::ViewCamera> camera;
};

struct VolumeChooser {
  static constexpr std::uint8_t kNoArt = 255;

  std::uint64_t state = 0;
  std::array<std::optional<std::filesystem::path>, 4> discs;
  // "launcher.txt" as read: its bytes, or the read's error.
  std::expected<std::vector<std::uint8_t>, std::string> note;
  std::optional<desktop::KanjiFont> font;
  std::optional<ChooserArt> art;
  std::uint64_t frame = 0;
  std::uint64_t choice = 0;  // the disc's volume index, 0 to 3
  std::optional<std::uint16_t> main_volume;

  // The first present disc, unless the note names another present one; the art of the
  // volume's "title1" to "title4" unless art_volume is kNoArt. Nothing here fails: a
  // note or art that cannot be used is left out.
  static VolumeChooser make(std::array<std::optional<std::filesystem::path>, 4> discs,
                            std::expected<std::vector<std::uint8_t>, std::string> note,
                            std::optional<desktop::KanjiFont> font, const Archive& archive, std::uint8_t art_volume);
};

}  // namespace tovel
