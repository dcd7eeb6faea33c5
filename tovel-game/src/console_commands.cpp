/*
 * Answers the console lines that concern the whole program and hands the rest to the running mode.
 * run_console_command splits the line and tries the memory, version, pad log, settings, help and
 * card import commands, which return before the line is recorded. Any other line is first written
 * to the pad log, then either starts a story, which replaces the running mode, or goes to that
 * mode unchanged. The remaining functions build the replies and turn the disc's game font into the
 * form that the console draws, with a built-in font to fall back on.
 */
#include "tovel/game/console_commands.h"
#include "tovel/game/story_session.h"
#include "tovel/game/story_start.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "game_log.h"
#include "tovel/data/datadir.h"
#include "tovel/data/disc_source.h"
#include "tovel/desktop/card.h"
#include "tovel/desktop/kanji.h"
#include "tovel/game/display_settings.h"
#include "tovel/game/game_app.h"
#include "tovel/game/numbers.h"
#include "tovel/game/startup.h"
#include "tovel/gs/renderer.h"

namespace tovel {
namespace {

// The game font of the disc's volume, from the running archive.
DataResult<desktop::KanjiFont> game_font(const std::filesystem::path& disc, const ArchiveRef& archive) {
  // Each step can fail and passes its own error on: opening the disc, reading its volume, then the
  // archive, which may be null. The volume's index tells the font loader which disc it is dealing
  // with.
  auto source = DiscSource::open(disc);
  if (!source) return std::unexpected(source.error());
  auto volume = source->volume();
  if (!volume) return std::unexpected(volume.error());
  if (!archive) return std::unexpected(DataError::not_found("DATA/DATA.BIN"));
  return desktop::KanjiFont::load(volume->index(), *archive);
}

// What the console reads of the game font: the ASCII glyphs, a width value (the trim) per
// character and the palette.
std::shared_ptr<const ConsoleFont> console_font_of(const desktop::KanjiFont& font) {
  auto out = std::make_shared<ConsoleFont>();
  // Covers the printable ASCII characters. The tables start at the blank, so ' ' is entry 0 and
  // '~', 126, is entry 94.
  for (std::uint8_t c = 32; c < 127; ++c) {
    const auto glyph = font.glyph(c);
    // A character that the font lacks is skipped, and its rows and width keep their initial
    // values.
    if (!glyph) continue;
    auto& rows = out->glyphs[c - 32u];
    for (std::size_t y = 0; y < 16; ++y) {
      std::uint32_t row = 0;
      // Packs a row of eight pixels into 32 bits, four bits each, the leftmost pixel lowest:
      // pixels 1, 2 and then zeros give 0x21.
      for (std::size_t x = 0; x < 8; ++x) row |= std::uint32_t(glyph->pixels[y * 8 + x] & 0xF) << (4 * x);
      rows[y] = row;
    }
    out->widths[c - 32u] = static_cast<std::uint8_t>(std::clamp<int>(glyph->trim, 0, 255));
  }
  // Splits each palette word into bytes from the lowest up: 0x80332211 becomes 0x11, 0x22, 0x33,
  // 0x80.
  for (std::uint32_t c : font.palette)
    out->palette.push_back({std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), std::uint8_t(c >> 24)});
  return out;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Takes blanks off both ends only; those inside stay, which a path with blanks in its name relies
// on.
std::string trimmed(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string setting_answer(const GameApp& app, const SettingDesc& d) {
  return fmt::format("{} {}", d.key, d.value_text(app.settings.get(d.id)));
}

// The process line is there on every system; the GPU and renderer lines are added when the app has
// them.
std::string memory_report(const GameApp& app) {
  std::string out = memory_line("/proc/self/status");
  if (app.gpu_line) out += "\n" + *app.gpu_line;
  if (app.renderer) out += "\n" + app.renderer->stats_line();
  return out;
}

std::string pad_log_folder_command(GameApp& app, const std::vector<std::string>& words) {
  const auto root = DataDir::root();
  // Without a data root the logs go to a "padlogs" folder relative to the working directory.
  const std::filesystem::path folder = root ? DataDir::padlogs(*root) : std::filesystem::path("padlogs");
  // Drops the command word, so the list must not be empty; run_console_command gets here after
  // matching the first word.
  return pad_log_command(app.pad_log, {words.begin() + 1, words.end()}, console_version_text(app.gamepads.get()),
                         folder);
}

}  // namespace

std::string story_usage() {
  return fmt::format("story N, N one of [{}]", fmt::join(all_story_start_points(), ", "));
}

// Reads three fields of a Linux process status file, given there in kB, and reports them in MB:
// "VmRSS: 204800 kB" becomes 200. If the file cannot be opened, or a field is absent or malformed,
// the fallback text is returned instead of a partial report.
std::string memory_line(const std::filesystem::path& status_file) {
  std::ifstream in(status_file);
  const std::string fallback = "process: see the system's monitor";
  if (!in) return fallback;
  std::optional<double> rss, anon, peak;
  std::string line;
  auto take = [&](std::string_view prefix, std::optional<double>& slot) {
    // The first line with the prefix decides; once its slot is set, later lines are passed over.
    if (slot || !line.starts_with(prefix)) return;
    const auto w = console_words(line);
    if (w.size() < 2) {
      // -1 marks a field that was found but could not be read, so that the slot counts as taken
      // and the final test rejects it.
      slot = -1;
      return;
    }
    auto n = parse_u64(w[1]);
    slot = n ? double(*n) / 1024.0 : -1;
  };
  while (std::getline(in, line)) {
    take("VmRSS:", rss);
    take("RssAnon:", anon);
    take("VmHWM:", peak);
  }
  if (!rss || !anon || !peak || *rss < 0 || *anon < 0 || *peak < 0) return fallback;
  return fmt::format("process: resident {:.0f} MB ({:.0f} MB anonymous), peak {:.0f} MB", *rss, *anon, *peak);
}

// A failure is logged and returned as null, so a caller can tell it from success;
// load_console_font puts the built-in font in its place.
std::shared_ptr<const ConsoleFont> try_load_console_font(const std::filesystem::path& disc, const ArchiveRef& archive) {
  auto font = game_font(disc, archive);
  if (font) return console_font_of(*font);
  kLog.warn("the console's font: {}", font.error().display());
  return nullptr;
}

std::shared_ptr<const ConsoleFont> load_console_font(const std::filesystem::path& disc, const ArchiveRef& archive) {
  // The console must stay readable on a disc whose port data lacks the font.
  if (auto font = try_load_console_font(disc, archive)) return font;
  return builtin_console_font();
}

// Without gamepads the text still has its line break, with nothing after it.
std::string console_version_text(const Gamepads* pads) {
  return fmt::format("{}\n{}", version_text(), pads ? pads->report() : std::string());
}

// The mode's own help comes first, then the commands handled here, then the settings.
std::string console_help_text(Mode& mode) {
  std::string out = mode.console_command("help");
  out += "\n"
         "story N  the game again at event N's start\n"
         "version  the build this game was made from (give it with a bug report)\n"
         "memory  what the game holds: the process, the GS's textures and files, the GPU's heap and adapter\n"
         "import_card PATH  copy .murk saves from PCSX2 (a .ps2 card, a folder card, one save folder or a dmdataNN "
         "slot file) onto this card\n"
         "pad_log [FILE|stop]  write this run since power-on (pads, console commands, the card it began with) for a "
         "bug report; --replay FILE plays it\n"
         "settings  every setting as this run has it (the file's, a flag's or the console's); the console's changes "
         "last for the run";
  out += "\n" + settings_help();
  return out;
}

std::string run_console_command(GameApp& app, std::string_view line) {
  const std::vector<std::string> words = console_words(line);
  const std::string first = words.empty() ? std::string() : words[0];
  if (first == "memory") return memory_report(app);
  if (first == "version") return version_text();
  if (first == "pad_log") return pad_log_folder_command(app, words);
  if (first == "settings") {
    std::string out;
    for (const SettingDesc& d : setting_table()) out += (out.empty() ? "" : "\n") + setting_answer(app, d);
    return out;
  }
  // A setting not open to the console falls through, so its key is treated like any other line and
  // reaches the mode.
  if (const SettingDesc* d = setting_by_key(first); d && d->console) {
    // A key alone reports the value. With a value, a parse error is returned before anything is
    // applied; otherwise the reply is read back from the settings.
    if (words.size() >= 2) {
      auto v = d->parse_console(words[1]);
      if (!v) return v.error();
      apply_display_setting(app, d->id, *v);
    }
    return setting_answer(app, *d);
  }
  if (first == "help") return console_help_text(*app.mode);
  if (first == "import_card") {
    // The path is cut from the raw line, not taken from the split words, so that blanks inside it
    // survive: "import_card /saves/My Card.ps2" gives "/saves/My Card.ps2". With nothing after the
    // command the search finds no blank and the usage text follows.
    const std::size_t at = line.find_first_of(" \t", line.find("import_card"));
    const std::string path = at == std::string_view::npos ? std::string() : trimmed(line.substr(at + 1));
    if (path.empty())
      return "import_card PATH: a PCSX2 card (.ps2), folder card, exported save directory or dmdataNN slot file";
    if (!app.card) return "no memory card (--no-card)";
    auto imported = desktop::card::import(path, *app.card, static_cast<std::uint8_t>(app.volume.index()));
    if (!imported) return imported.error();
    return fmt::format("imported into {}: {}", app.card->string(), imported->describe());
  }

  // Recorded before it runs, so a line that then fails is in the log too. Commands answered above
  // this point are not recorded.
  app.pad_log.record_console(line);
  if (first == "story") {
    std::optional<std::int32_t> n;
    if (words.size() >= 2) n = parse_i32(words[1]);
    if (!n) return story_usage();
    auto session = start_story(app.disc, app.archive, app.card, *n);
    if (!session) return session.error();  // the running mode stays
    // From here the old mode is gone. The HUD scale was set on that object, so it has to be given
    // to the new one, and the journal is installed after the exchange.
    app.mode = std::move(*session);
    app.mode->set_hud_scale(app.display.hud_scale);
    install_journal(app);
    return fmt::format("story {}", *n);
  }
  return app.mode->console_command(line);
}

}  // namespace tovel
