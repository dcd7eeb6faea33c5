// The volume chooser's preselection and title art.
#include "tovel/game/volume_chooser.h"

#include <fmt/format.h>

#include "tovel/game/launcher_note.h"

namespace tovel {
namespace {

std::optional<ChooserArt> chooser_art(const Archive& archive, std::uint8_t volume) {
  if (volume > 3) return std::nullopt;
  auto file = desktop::QrsFile::load(archive, fmt::format("title{}", volume + 1));
  if (!file) return std::nullopt;
  const auto cover = (*file)->object_index("OBJ_xdt_cop_00_");
  if (!cover) return std::nullopt;
  ChooserArt art{*file, desktop::AnimPlayer::new_with("chooser"), std::nullopt};
  art.player.bind(art.file, "ANM_xdt_ne09");
  art.player.step();
  for (const auto& [matrix, object, alpha] : art.player.poses()) art.player.set_override(object, object == *cover);
  desktop::AnimPlayer camera = desktop::AnimPlayer::new_with("camera");
  camera.bind(art.file, "ANM_xdtcam00");
  camera.step();
  art.camera = camera.camera;
  return art;
}

}  // namespace

VolumeChooser VolumeChooser::make(std::array<std::optional<std::filesystem::path>, 4> discs,
                                  std::expected<std::vector<std::uint8_t>, std::string> note,
                                  std::optional<desktop::KanjiFont> font, const Archive& archive,
                                  std::uint8_t art_volume) {
  VolumeChooser c;
  for (std::size_t i = 0; i < discs.size(); ++i)
    if (discs[i]) {
      c.choice = i;
      break;
    }
  if (note)
    if (const auto value = launcher_note_value(*note); value && *value < discs.size() && discs[*value])
      c.choice = *value;
  if (art_volume != kNoArt) c.art = chooser_art(archive, art_volume);
  c.discs = std::move(discs);
  c.note = std::move(note);
  c.font = std::move(font);
  return c;
}

}  // namespace tovel
