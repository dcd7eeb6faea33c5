#pragma once
// The game's command line (everything after --play), read once at the start of a run.
// Reading stops at the first error; the settings' flags fill a layer of overrides that
// holds for this run only.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tovel/data/volume.h"
#include "tovel/game/settings.h"

namespace tovel {

// A picture kept of one chosen frame: --shot-at FRAME:NAME.
struct ShotAt {
  std::uint32_t frame = 0;
  std::string name;
};

struct GameArgs {
  std::filesystem::path iso = "work/saltwhirl/saltwhirl.iso";
  bool iso_given = false;
  std::optional<std::filesystem::path> game;
  std::optional<Volume> volume;
  std::string mode = "game";
  bool events = true;
  bool name_entry = true;
  bool mute = false;
  std::optional<std::filesystem::path> card;
  bool card_chosen = false;
  std::vector<std::uint64_t> mail, news;
  std::optional<std::filesystem::path> pad_log, replay, import_card;
  std::optional<std::filesystem::path> shot;
  bool shot_without_file = false;
  std::uint32_t frames = 60;
  bool frames_given = false;
  std::string press;
  std::optional<std::uint32_t> every;
  std::vector<ShotAt> shot_at;
  std::optional<std::uint32_t> quit;
  std::optional<std::filesystem::path> webp;
  std::uint32_t webp_from = 0;
  std::uint32_t webp_every = 1;
  float webp_quality = 80.0f;
  std::optional<std::string> console;
  // With --shot, each scene's first and last frame as pictures named from this stem.
  std::optional<std::filesystem::path> scene_shots;
  Settings overrides;

  // A run is headless with a --shot file, a bare --shot or a --webp file.
  bool headless() const { return shot || shot_without_file || webp; }
};

// What reading the command line ends in.
struct ShowHelp {};
struct ShowVersion {};
using ArgsOutcome = std::variant<GameArgs, ShowHelp, ShowVersion>;

// The arguments, or the error text (logged; exit code 2).
std::expected<ArgsOutcome, std::string> parse_game_args(std::span<const std::string> args);

// The help text, every line ended by a line feed; `build_folder` is the default build
// folder's path, or none when the data folder is unknown.
std::string game_help_text(const std::optional<std::filesystem::path>& build_folder);

// The settings' flag groups of the usage line, and their help lines.
std::string settings_flag_groups();
std::string settings_flag_lines();

}  // namespace tovel
