// The game's start-up, one straight sequence of steps; each either succeeds or ends the
// run with a logged message and its exit code.
#include "tovel/game/startup.h"

#include <array>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "tovel/build/port_data.h"
#include "tovel/data/build_check.h"
#include "tovel/data/datadir.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/log.h"
#include "tovel/data/pack.h"
#include "tovel/data/store.h"
#include "tovel/data/utf8.h"
#include "tovel/desktop/card.h"
#include "tovel/desktop/kanji.h"
#include "tovel/game/capture.h"
#include "tovel/game/game_args.h"
#include "tovel/game/logging.h"
#include "tovel/game/mode_request.h"
#include "tovel/game/mode_select.h"
#include "tovel/game/settings_file.h"
#include "tovel/game/volume_chooser.h"
#include "tovel/game/window.h"
#include "game_log.h"

namespace tovel {
namespace {

void say(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

using Path = std::filesystem::path;

struct DiscChoice {
  Path disc;
  std::vector<Path> registered;
  bool chooser = false;
  // With the chooser: the build folder and its four volumes' discs.
  Path build;
  std::array<std::optional<Path>, 4> slots;
};

// Steps 4 and 5: the build folder or image, and the disc opened for the first mode.
std::expected<DiscChoice, int> choose_disc(const GameArgs& args) {
  std::optional<Path> build = args.game;
  if (!build && !args.iso_given) {
    if (auto dir = DataDir::game_dir(); dir && !pack::discs_in(*dir).empty()) build = dir;
  }
  // With --import-card, --volume places a slot file and picks no disc.
  if (args.volume && !build && !args.import_card) {
    kLog.error("--volume picks a disc of a build: give --game DIR, or build one with `tovel-quodle --build`");
    return std::unexpected(2);
  }
  // Run from tovel-quodle with nothing built, the player gave no image: the data folder
  // is where a build would be.
  if (!build && !args.iso_given && !args.import_card) {
    if (auto dir = DataDir::game_dir()) {
      kLog.error("{}: no build there (`tovel-quodle --build` makes one)", utf8::lossy(dir->string()));
      return std::unexpected(1);
    }
  }
  if (!build) return DiscChoice{args.iso, {args.iso}, false};

  std::array<std::optional<Path>, 4> slots;
  std::size_t filled = 0;
  for (auto& [volume, path] : pack::discs_in(*build)) {
    slots[volume.index()] = path;
    ++filled;
  }
  if (filled == 0) {
    kLog.error("{}: no build there (`tovel-quodle --build` makes one)", build->string());
    return std::unexpected(1);
  }
  // A build cut short or with a container that does not read is never played.
  if (auto damage = build_check::check(*build, build_check::Depth::Lengths)) {
    kLog.error("{}", build_check::damage_text(*build, *damage));
    return std::unexpected(1);
  }
  DiscChoice out;
  if (args.import_card) {
    // The import reads every volume of the build.
    for (const auto& s : slots)
      if (s) out.registered.push_back(*s);
    out.disc = out.registered.front();
    return out;
  }
  if (args.volume) {
    if (!slots[args.volume->index()]) {
      kLog.error("{}: the build has no {}", build->string(), args.volume->title());
      return std::unexpected(1);
    }
    out.disc = *slots[args.volume->index()];
  } else if (slots[2]) {
    out.disc = *slots[2];
  } else {
    for (const auto& s : slots)
      if (s) {
        out.disc = *s;
        break;
      }
  }
  out.chooser = !args.volume && args.mode == "game" && filled > 1;
  if (out.chooser) {
    for (const auto& s : slots)
      if (s) out.registered.push_back(*s);
    out.build = *build;
    out.slots = slots;
  } else {
    out.registered = {out.disc};
  }
  return out;
}

// Step 8: the discs given are registered, their port data made once and their tables
// handed to the store; an exit code when a disc cannot be played.
std::optional<int> prepare_discs(const std::vector<Path>& discs) {
  // Every image given is the program model's disc of its volume, so a later volume's
  // data finds Saltwhirl's executable; then each bare image's data is made once.
  for (const Path& path : discs) {
    auto source = DiscSource::open(path);
    if (!source) continue;
    if (auto volume = source->volume()) port::register_disc(volume->index(), path);
  }
  for (const Path& path : discs) {
    auto made = port::make_port_folder(path);
    if (!made) {
      kLog.error("{}", made.error());
      return 1;
    }
    if (*made) say(fmt::format("{}: the port's data made from the disc (once)\n", path.string()));
    auto source = DiscSource::open(path);
    if (!source || !source->port_version(port::data_version())) {
      kLog.error("{}: no port data of version {} (a build made before it): run `tovel-quodle --build` to remake it",
                 path.string(), port::data_version());
      return 1;
    }
  }
  // The table store reads each registered volume's generated tables from its disc; a
  // disc whose volume cannot be told is simply not registered.
  for (const Path& path : discs) {
    auto source = DiscSource::open(path);
    if (!source) continue;
    if (auto volume = source->volume()) store::set_disc(*volume, path);
  }
  return std::nullopt;
}

// Step 16's chooser: the build's discs, the note of the last choice, the running disc's
// font and title art, and the settings file's main volume when one was read.
std::unique_ptr<Mode> make_chooser(const DiscChoice& choice, const ArchiveRef& archive, Volume volume,
                                   const Settings* file_settings) {
  const Path note = choice.build / "launcher.txt";
  std::optional<desktop::KanjiFont> font;
  if (auto loaded = desktop::KanjiFont::load(volume.index(), *archive)) font = std::move(*loaded);
  else kLog.warn("launcher: the font: {}; no text", loaded.error().display());
  auto chooser = std::make_unique<VolumeChooser>(VolumeChooser::make(
      choice.slots, read_launcher_note(note), std::move(font), *archive, static_cast<std::uint8_t>(volume.index())));
  chooser->note_path = note;
  if (file_settings) chooser->main_volume = static_cast<std::uint16_t>(main_volume_setting(*file_settings));
  return chooser;
}

}  // namespace

void record_voice_flag(const Settings& flags) {
  if (flags.stored(SettingId::Voice)) set_voice_override(flags.get(SettingId::Voice).as_bool());
}

int game_main(std::span<const std::string> argv) {
  init_logging();
  say(version_text() + "\n");

  auto parsed = parse_game_args(argv);
  if (!parsed) {
    kLog.error("{}", parsed.error());
    return 2;
  }
  if (std::holds_alternative<ShowHelp>(*parsed)) {
    say(game_help_text(DataDir::game_dir()));
    return 0;
  }
  if (std::holds_alternative<ShowVersion>(*parsed)) return 0;
  const GameArgs& args = std::get<GameArgs>(*parsed);

  auto choice = choose_disc(args);
  if (!choice) return choice.error();

  std::optional<Path> card;
  if (args.card_chosen) card = args.card;
  else if (auto root = DataDir::root()) card = DataDir::memcard_slot1(*root);

  if (args.import_card) {
    if (!card) {
      kLog.error("--import-card: no memory card (--no-card)");
      return 2;
    }
    // The import reads each volume's save-folder name from that volume's tables; no
    // disc is played.
    std::vector<Path> discs = choice->registered;
    std::erase(discs, Path());
    if (auto failed = prepare_discs(discs)) return *failed;
    std::optional<std::uint8_t> volume;
    if (args.volume) volume = static_cast<std::uint8_t>(args.volume->index());
    auto imported = desktop::card::import(*args.import_card, *card, volume);
    if (!imported) {
      kLog.error("{}", imported.error());
      return 1;
    }
    say(fmt::format("imported into {}: {}\n", card->string(), imported->describe()));
    return 0;
  }

  if (auto failed = prepare_discs(choice->registered)) return *failed;

  const Path& disc = choice->disc;
  auto source = DiscSource::open(disc);
  if (!source) {
    kLog.error("{}: {}", disc.string(), source.error().display());
    return 1;
  }
  auto volume = source->volume();
  if (!volume) {
    kLog.error("{}: {}", disc.string(), volume.error().display());
    return 1;
  }
  auto bytes = source->read("DATA/DATA.BIN");
  if (!bytes) {
    kLog.error("{}: {}", disc.string(), bytes.error().display());
    return 1;
  }
  auto archive = Archive::open(std::move(*bytes));
  if (!archive) {
    // The disc is identified but its archive is broken: nothing of the game can run.
    std::fputs(fmt::format("DATA.BIN: {}\n", archive.error().display()).c_str(), stderr);
    return 1;
  }

  if (card) {
    std::error_code ec;
    std::filesystem::create_directories(*card, ec);
    if (ec) {
      kLog.warn("{}: {}; no memory card", card->string(), ec.message());
      card.reset();
    }
  }

  GameRun game;
  if (args.replay) {
    auto replay = open_replay(*args.replay, card);
    if (!replay) {
      kLog.error("{}", replay.error());
      return 2;
    }
    card = replay->card;
    game.replay = std::move(replay->queue);
  }
  PadLog pad_log(card);

  game.archive = *archive;
  game.assets = std::make_unique<gs::GsAssets>(*archive);
  game.volume = *volume;

  // A headless run reads no settings file: only its own flags apply.
  std::optional<Path> settings_path;
  Settings file_settings;
  bool settings_read = false;
  if (!args.headless()) {
    settings_path = settings_file_path();
    if (settings_path)
      if (auto loaded = load_settings(*settings_path)) file_settings = *loaded, settings_read = true;
  }
  const Settings settings = Settings::overlay(file_settings, args.overrides);
  const DisplayOptions display = settings.display_options();
  if (const DiscSpeedSetting speed = disc_speed_setting(settings); speed.positive) set_disc_model(speed.value);
  record_voice_flag(args.overrides);
  game.render_scale = display.render_scale;
  game.hud_scale = display.hud_scale;

  game.options = ModeOptions{disc, args.mail, args.news, card, settings_path, 0, args.events, args.name_entry};

  if (choice->chooser) {
    game.mode = make_chooser(*choice, *archive, *volume, settings_read ? &file_settings : nullptr);
  } else {
    auto mode = parse_mode(args.mode, *game.assets, game.options);
    if (!mode) {
      kLog.error("{}", mode.error());
      return 2;
    }
    game.mode = std::move(*mode);
  }

  if (args.headless()) return run_capture(game, args);
  ReplayQueue replay = std::move(game.replay);
  return run_window({game, args, settings, settings_path, std::move(pad_log), std::move(replay), choice->chooser});
}

}  // namespace tovel
