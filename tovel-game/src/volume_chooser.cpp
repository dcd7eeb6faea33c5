// The volume chooser's set-up and its step: the preselection and title art, the logos,
// the music and the menu scene, the countdown to the boot, and the player's choice.
#include "tovel/game/volume_chooser.h"

#include <fstream>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "game_log.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/volume.h"
#include "tovel/desktop/save_context.h"
#include "tovel/game/launcher_note.h"
#include "tovel/stream/load.h"

namespace tovel {
namespace {

constexpr std::array<std::string_view, 3> kLogos{"PSS/LOGO_B.PSS", "PSS/LOGO_C.PSS", "PSS/LOGO_H.PSS"};
// Start, Cross and Circle skip a logo or the scene; only Start and Cross choose.
constexpr std::uint32_t kSkipButtons = 0x0860, kChooseButtons = 0x0840;
constexpr std::int32_t kMoveSe = 6, kChooseSe = 4, kNoDiscSe = 20;
// The main-volume option of a fresh save, which the chooser's music plays at without a
// settings file.
constexpr std::size_t kMainVolumeAt = 33822;
constexpr std::string_view kMenuArchive = "STREAM/STRT.BIN", kMenuScene = "trial_v2st";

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

std::string volume_title(std::uint32_t index) {
  return std::string(Volume::from_index(static_cast<std::uint8_t>(index & 3)).title());
}

// The menu scene of the third volume's disc, or why there is none.
std::expected<SceneStream, std::string> open_menu_scene(const std::filesystem::path& disc,
                                                        std::vector<ModeRequest>& requests) {
  auto source = open_disc_source(disc);
  if (!source) return std::unexpected(fmt::format("{}: {}", disc.string(), source.error().display()));
  auto bytes = source->read(kMenuArchive);
  if (!bytes) return std::unexpected(fmt::format("{}: {}", kMenuArchive, bytes.error().display()));
  auto members = stream::scan_loose_archive(*bytes);
  if (!members) return std::unexpected(fmt::format("{}: {}", kMenuArchive, members.error()));
  for (auto& group : stream::group_loose_streams(*members))
    for (const auto& entry : group.entries)
      if (stream::latin1_name(entry.name) == kMenuScene)
        return open_loose_stream(disc, kMenuArchive, std::move(group.entries), requests);
  return std::unexpected(fmt::format("{}: no {}", kMenuArchive, kMenuScene));
}

}  // namespace

ChooserMovieStart chooser_movie_start() {
  return [](const std::filesystem::path& disc, std::string_view path, std::vector<ModeRequest>& requests) {
    return MoviePlayback::open(disc, path, false, requests);
  };
}

std::expected<std::vector<std::uint8_t>, std::string> read_launcher_note(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("{}: cannot be read", path.string()));
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) return std::unexpected(fmt::format("{}: cannot be read", path.string()));
  return bytes;
}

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

std::vector<ModeRequest> VolumeChooser::take_requests() { return std::exchange(requests, {}); }

ArchiveRef VolumeChooser::file_source() const { return scene ? scene->player.archive : nullptr; }

std::string VolumeChooser::status_text() const {
  if (logo) return fmt::format("launcher - logo {}", logo_index);
  return fmt::format("launcher - {} - frame {}", volume_title(shown()), frame);
}

std::optional<gs::GsFrame> VolumeChooser::step_logos(const PadFrame& pad) {
  for (;;) {
    if (!logo) {
      if (logo_index >= kLogos.size()) return std::nullopt;
      const std::string_view name = kLogos[logo_index++];
      // Every disc holds the logos; the third volume's is the one the chooser would show.
      const std::optional<std::filesystem::path>* disc = nullptr;
      for (const std::size_t i : {2, 0, 1, 3})
        if (discs[i]) {
          disc = &discs[i];
          break;
        }
      if (!disc) continue;
      auto opened = movie(**disc, name, requests);
      if (!opened) {
        kLog.warn("launcher: {}", opened.error());
        continue;
      }
      logo.emplace(std::move(*opened));
    }
    MovieStep moved = logo->step(pad, kSkipButtons);
    if (auto* f = std::get_if<movie_step::Frame>(&moved)) return std::move(f->frame);
    logo.reset();
    requests.emplace_back(request::MovieAudioStop{});
    if (std::holds_alternative<movie_step::Skipped>(moved)) logo_index = kLogos.size();
  }
}

void VolumeChooser::set_up() {
  requests.emplace_back(request::AllSoundOff{});
  requests.emplace_back(request::SqLoad{sound_scene::Title{}});
  std::int32_t volume = 0;
  if (main_volume) volume = static_cast<std::int16_t>(*main_volume);
  else if (const auto fresh = desktop::SaveContext::make_default(); fresh.save) volume = fresh.save->i16_at(kMainVolumeAt);
  requests.emplace_back(request::MainVolume{volume});
  requests.emplace_back(request::SqPlay{0});
  if (discs[2]) {
    auto opened = open_menu_scene(*discs[2], requests);
    if (opened) scene.emplace(std::move(*opened));
    else kLog.warn("launcher: {}; a list instead", opened.error());
  }
  if (!scene) menu_active = true;
}

void VolumeChooser::take_choice(const PadFrame& pad) {
  if (!menu_active || chosen) return;
  // The cursor passes over the volumes whose disc the build lacks, and stops at the ends.
  auto move_to = [&](std::optional<std::uint64_t> to) {
    if (!to) return;
    choice = *to;
    requests.emplace_back(request::Se{kMoveSe});
  };
  if (pad.repeat & pad::kUp) {
    std::optional<std::uint64_t> to;
    for (std::uint64_t i = choice; i-- > 0;)
      if (discs[i]) {
        to = i;
        break;
      }
    move_to(to);
  } else if (pad.repeat & pad::kDown) {
    std::optional<std::uint64_t> to;
    for (std::uint64_t i = choice + 1; i < discs.size(); ++i)
      if (discs[i]) {
        to = i;
        break;
      }
    move_to(to);
  }
  if (pad.pressed & kChooseButtons) {
    if (choice < discs.size() && discs[choice]) {
      requests.emplace_back(request::Se{kChooseSe});
      chosen = ChosenVolume{static_cast<std::uint32_t>(choice), kCountdown};
    } else {
      requests.emplace_back(request::Se{kNoDiscSe});
    }
  }
}

gs::GsFrame VolumeChooser::step(const PadFrame& pad) {
  // 1. The logos, each skippable once enough of it has shown; a skip ends them all.
  if (auto picture = step_logos(pad)) return std::move(*picture);
  // 2. The music and the menu scene, once after the logos (again after a failed boot in
  //    the list form).
  if (!scene && !menu_active) set_up();
  // 3.
  ++frame;
  // 4. The chosen volume's disc boots when its countdown has run out.
  if (chosen) {
    if (chosen->countdown == 0) {
      if (const auto& disc = discs[chosen->index & 3]) {
        if (note_path) {
          // The note only preselects; a build folder that cannot be written to loses it.
          std::ofstream out(*note_path, std::ios::binary | std::ios::trunc);
          out << fmt::format("{}\n", chosen->index);
        }
        requests.emplace_back(request::Boot{*disc});
      }
      chosen.reset();
      menu_active = false;
    } else {
      --chosen->countdown;
    }
  }
  // 5. While the scene plays the skip buttons only run it to its end.
  if (scene && !menu_active && (pad.pressed & kSkipButtons)) scene->player.run_to_scene_end();
  // 6.
  take_choice(pad);
  // 7 and 8.
  return scene ? draw_scene() : draw_list();
}

}  // namespace tovel
