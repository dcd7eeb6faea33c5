#pragma once
// The in-game volume chooser: the mode a build of several discs starts in when no volume
// was named. It plays the three company logos, then shows the four volumes, either in the
// menu scene "trial_v2st" of the third volume's disc (the scene form) or as a plain text
// list (the list form), and once the player has chosen a volume whose disc is in the
// build it asks the frame loop to boot that disc. The choice is kept in the build
// folder's "launcher.txt" and preselected next time.
//
//   auto chooser = VolumeChooser::make(discs, read_launcher_note(build / "launcher.txt"), font, *archive, volume);
//   chooser.note_path = build / "launcher.txt";
//   while (...) frame = chooser.step(pad);   // ... until a Boot request comes out
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/desktop/anm.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/desktop/view.h"
#include "tovel/game/mode.h"
#include "tovel/game/movie.h"
#include "tovel/game/scene_stream.h"

namespace tovel {

// The title's desktop posed on its first frame with only the cover object shown, and
// the desktop camera's pose after one step.
struct ChooserArt {
  desktop::QrsFileRef file;
  desktop::AnimPlayer player;
  std::optional<desktop::ViewCamera> camera;
};

// Opens one logo movie, without sound, of the disc at the path; errors read
// "{path}: {error}". Tests give a stand-in.
using ChooserMovieStart = std::function<std::expected<MoviePlayback, std::string>(
    const std::filesystem::path& disc, std::string_view path, std::vector<ModeRequest>& requests)>;
ChooserMovieStart chooser_movie_start();

// A volume the player has picked, and the frames left until its disc boots.
struct ChosenVolume {
  std::uint32_t index = 0;
  std::int32_t countdown = 0;
};

class VolumeChooser final : public Mode {
 public:
  static constexpr std::uint8_t kNoArt = 255;
  // The frames between the choice and the boot, while the choice blinks.
  static constexpr std::int32_t kCountdown = 24;
  static constexpr std::uint32_t kListFrameWord = 0x80000000u;

  std::array<std::optional<std::filesystem::path>, 4> discs;
  // "launcher.txt" as read: its bytes, or the read's error.
  std::expected<std::vector<std::uint8_t>, std::string> note;
  // Where the choice is written; none keeps it nowhere.
  std::optional<std::filesystem::path> note_path;
  std::optional<desktop::KanjiFont> font;
  std::optional<ChooserArt> art;
  std::uint64_t choice = 0;  // the highlighted volume's index, 0 to 3
  std::optional<ChosenVolume> chosen;
  std::uint32_t logo_index = 0;  // logos started; 3 once they are over
  std::optional<MoviePlayback> logo;
  std::optional<SceneStream> scene;
  bool menu_active = false;
  std::uint32_t frame = 0;  // steps after the logos
  float icon_angle = 0;
  // The MainVolume the chooser's music plays at: the settings file's, when one was read;
  // otherwise a fresh save's option.
  std::optional<std::uint16_t> main_volume;
  std::vector<ModeRequest> requests;
  ChooserMovieStart movie = chooser_movie_start();

  // The first present disc, unless the note names another present one; the art of the
  // volume's "title1" to "title4" unless art_volume is kNoArt. Nothing here fails: a
  // note or art that cannot be used is left out, and nothing is started yet.
  static VolumeChooser make(std::array<std::optional<std::filesystem::path>, 4> discs,
                            std::expected<std::vector<std::uint8_t>, std::string> note,
                            std::optional<desktop::KanjiFont> font, const Archive& archive, std::uint8_t art_volume);

  gs::GsFrame step(const PadFrame& pad) override;
  std::vector<ModeRequest> take_requests() override;
  std::uint32_t frame_divisor() const override { return logo ? 1 : 2; }
  ArchiveRef file_source() const override;
  std::string status_text() const override;
  std::string console_command(std::string_view) override { return std::string(kNoConsoleCommands); }

  // The volume the screen shows picked: the chosen one, else the highlighted one.
  std::uint32_t shown() const { return chosen ? chosen->index : static_cast<std::uint32_t>(choice); }

 private:
  // Steps the logo movies; a picture when one plays this step.
  std::optional<gs::GsFrame> step_logos(const PadFrame& pad);
  void set_up();
  void take_choice(const PadFrame& pad);
  gs::GsFrame draw_scene();
  gs::GsFrame draw_list() const;
};

// "launcher.txt" of a build folder: its bytes, or the read's error.
std::expected<std::vector<std::uint8_t>, std::string> read_launcher_note(const std::filesystem::path& path);

// The credit line of the scene form: "Ported by {porter} ({revision})".
std::string chooser_credit();

}  // namespace tovel
