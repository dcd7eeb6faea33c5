/*
 * Turns the command line into a GameArgs record, a request for the help or version text, or an
 * error message, and builds the help text itself. The parser walks the words once, left to right,
 * and hands each value's text to a small helper. The helpers treat bad text differently: some give
 * an error that ends the parse, others drop the text or fall back to a default. The settings'
 * flags come from the settings functions in both the parser and the help, while the other options
 * are spelled by hand in both places, so a change to one needs the other.
 */
#include "tovel/game/game_args.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "settings/numbers.h"
#include "tovel/data/utf8.h"
#include "tovel/game/numbers.h"

namespace tovel {
namespace {

// Volumes count from 0 inside and from 1 on the command line, so "1" gives the volume of index 0.
// Only the typed word is lowered, so the cli and stem names match only where they are lower case
// themselves.
std::optional<Volume> volume_word(std::string_view value) {
  const std::string v = settings_text::ascii_lower(value);
  for (Volume vol : Volume::all()) {
    if (v == fmt::format("{}", vol.index() + 1) || v == vol.cli() || v == vol.stem()) return vol;
  }
  return std::nullopt;
}

// Entries that do not parse are dropped without an error: "3,x,5" gives 3 and 5, and an empty text
// gives an empty list.
std::vector<std::uint64_t> number_list(std::string_view text) {
  std::vector<std::uint64_t> out;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    // With no comma left the length is npos, which substr cuts to the rest of the text, so the
    // last entry needs no case of its own.
    if (auto n = parse_u64(text.substr(start, comma == std::string_view::npos ? comma : comma - start)))
      out.push_back(*n);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

// The standard float syntax, the whole text; none for anything else.
std::optional<float> parse_quality(const std::string& text) {
  // strtof skips leading white space by itself, so " 80" has to be turned away before the call.
  // The cast matters because isspace is undefined for negative char values.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  char* end = nullptr;
  const float q = std::strtof(text.c_str(), &end);
  // strtof stops at the first character it cannot use, so "80x" leaves end one short of the text's
  // end and gives none.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return q;
}

// --shot-at's list, FRAME:NAME,...; a name is a word of letters, digits, '-' and '_', so
// it can stand in a file name.
std::expected<std::vector<ShotAt>, std::string> shot_at_list(std::string_view text) {
  std::vector<ShotAt> out;
  std::size_t start = 0;
  // The test is <= so that a trailing comma, which leaves start equal to the size, still yields
  // one last empty item. That item has no colon and is refused, as is a wholly empty text.
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    // The first colon splits the item: "12:title" is frame 12 and name "title", while "12:a:b"
    // leaves the name "a:b", which fails the word test below.
    const auto colon = item.find(':');
    const auto frame = colon == std::string_view::npos ? std::nullopt : parse_u32(item.substr(0, colon));
    const std::string_view name = colon == std::string_view::npos ? std::string_view() : item.substr(colon + 1);
    const bool word = !name.empty() && std::ranges::all_of(name, [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
    if (!frame || !word) return std::unexpected(fmt::format("--shot-at wants FRAME:NAME,..., not {}", item));
    out.push_back({*frame, std::string(name)});
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

// The options whose value is a path: the system's bytes, which need not be text.
bool takes_path(std::string_view arg) {
  for (std::string_view o : {"--iso", "--game", "--card", "--pad-log", "--replay", "--import-card", "--webp", "--shot"})
    if (arg == o) return true;
  return false;
}

}  // namespace

// The first error ends the parse, and nothing read before it is handed back. No option is checked
// against another here, so the caller gets every combination as it was typed.
std::expected<ArgsOutcome, std::string> parse_game_args(std::span<const std::string> all) {
  GameArgs a;
  std::span<const std::string> rest = all;
  // Removes the next word from rest and returns a copy, or none at the end of the line. An option
  // that takes its value this way keeps the loop from reading that value as an option.
  auto take = [&]() -> std::optional<std::string> {
    if (rest.empty()) return std::nullopt;
    std::string v = rest.front();
    rest = rest.subspan(1);
    return v;
  };
  while (!rest.empty()) {
    const std::string arg = *take();
    // Everything but a path is text. The argument after a text option is either its value
    // or the next option, so checking it here holds either way.
    if (!utf8::valid(arg)) return std::unexpected(fmt::format("{} is not text", utf8::lossy(arg)));
    // This only looks at the next word and leaves it in rest. A path value is exempt here, and
    // since its option takes it, it never reaches the check above either.
    if (!takes_path(arg) && !rest.empty() && !utf8::valid(rest.front()))
      return std::unexpected(fmt::format("{} is not text", utf8::lossy(rest.front())));
    // Two layers of answer: an empty optional means the word is no setting's flag and falls
    // through to the options below, while an error inside it means the flag was known but could
    // not be used.
    if (auto flag = parse_setting_flag(arg, rest)) {
      if (!*flag) return std::unexpected((*flag).error());
      a.overrides.set((*flag)->id, (*flag)->value);
      continue;
    }
    if (arg == "-h" || arg == "--help") return ShowHelp{};
    if (arg == "-V" || arg == "--version") return ShowVersion{};
    if (arg == "--iso") {
      // Set even when no path follows; a.iso then keeps the value it had.
      a.iso_given = true;
      if (auto v = take()) a.iso = *v;
    } else if (arg == "--game") {
      auto v = take();
      a.game = v ? std::optional<std::filesystem::path>(*v) : std::nullopt;
    } else if (arg == "--volume") {
      auto v = take();
      auto vol = v ? volume_word(*v) : std::nullopt;
      if (!vol)
        return std::unexpected(
            fmt::format("--volume wants 1-4 or sal, gle, fer, bra, not {}", v ? *v : std::string("nothing")));
      a.volume = vol;
    } else if (arg == "--mode") {
      if (auto v = take()) a.mode = *v;
    } else if (arg == "--no-events") {
      a.events = false;
    } else if (arg == "--skip-name") {
      a.name_entry = false;
    } else if (arg == "--mute") {
      a.mute = true;
    } else if (arg == "--card") {
      auto v = take();
      a.card = v ? std::optional<std::filesystem::path>(*v) : std::nullopt;
      // Both card options set this, so an empty card that was asked for can be told from one never
      // mentioned. Of --card and --no-card, the later one decides.
      a.card_chosen = true;
    } else if (arg == "--no-card") {
      a.card.reset();
      a.card_chosen = true;
    } else if (arg == "--mail" || arg == "--news") {
      auto v = take();
      (arg == "--mail" ? a.mail : a.news) = v ? number_list(*v) : std::vector<std::uint64_t>{};
    } else if (arg == "--pad-log" || arg == "--replay" || arg == "--import-card" || arg == "--webp") {
      auto v = take();
      auto& slot = arg == "--pad-log" ? a.pad_log : arg == "--replay" ? a.replay : arg == "--import-card" ? a.import_card : a.webp;
      slot = v ? std::optional<std::filesystem::path>(*v) : std::nullopt;
    } else if (arg == "--shot") {
      // The one option whose value may be left out before the next option.
      if (!rest.empty() && !rest.front().starts_with("--")) {
        a.shot = *take();
        a.shot_without_file = false;
      } else {
        // The file and this mark are always set as a pair, so a later --shot fully replaces an
        // earlier one.
        a.shot.reset();
        a.shot_without_file = true;
      }
    } else if (arg == "--frames") {
      a.frames_given = true;
      if (auto v = take())
        if (auto n = parse_u32(*v)) a.frames = *n;
    } else if (arg == "--press") {
      auto v = take();
      a.press = v ? *v : std::string();
    } else if (arg == "--every" || arg == "--quit") {
      auto v = take();
      auto n = v ? parse_u32(*v) : std::nullopt;
      // An interval of 0 counts as not given, while --quit below keeps 0, since frames count from
      // 0.
      if (arg == "--every") a.every = n && *n > 0 ? n : std::nullopt;
      else a.quit = n;
    } else if (arg == "--shot-at") {
      auto v = take();
      auto list = shot_at_list(v ? *v : std::string());
      if (!list) return std::unexpected(list.error());
      a.shot_at = std::move(*list);
    } else if (arg == "--webp-from") {
      auto v = take();
      a.webp_from = v ? parse_u32(*v).value_or(0) : 0;
    } else if (arg == "--webp-every") {
      auto v = take();
      // The interval is at least 1: a missing value, a word that is no number and 0 all give every
      // frame.
      a.webp_every = std::max<std::uint32_t>(1, v ? parse_u32(*v).value_or(1) : 1);
    } else if (arg == "--webp-quality") {
      // A number libwebp would refuse at every frame is refused here, once; a word that
      // is no number at all records at the usual 80.
      auto v = take();
      auto q = v ? parse_quality(*v) : std::nullopt;
      // Written as a negated range so that "nan", which strtof accepts, is refused too: every
      // comparison with it is false.
      if (q && !(*q >= 0.0f && *q <= 100.0f))
        return std::unexpected(fmt::format("--webp-quality wants a number from 0 to 100, not {}", *v));
      a.webp_quality = q.value_or(80.0f);
    } else if (arg == "--console") {
      a.console = take();
    } else if (arg == "--scene-shots") {
      auto v = take();
      a.scene_shots = v ? std::optional<std::filesystem::path>(*v) : std::nullopt;
    } else {
      return std::unexpected(fmt::format("unknown argument {}", arg));
    }
  }
  return a;
}

// One bracket per setting with its flags as alternatives, in the form "[A | B]"; settings without
// flags are left out. The groups are joined by single spaces because they go into the middle of
// the usage line.
std::string settings_flag_groups() {
  std::string out;
  for (const SettingDesc& d : setting_table()) {
    if (d.flags.empty()) continue;
    std::string group;
    for (const SettingFlag& f : d.flags) {
      if (!group.empty()) group += " | ";
      group += flag_usage(f);
    }
    if (!out.empty()) out += ' ';
    out += fmt::format("[{}]", group);
  }
  return out;
}

// One line per setting, with no newline after the last; game_help_text adds that one.
std::string settings_flag_lines() {
  std::string out;
  for (const SettingDesc& d : setting_table()) {
    if (d.flags.empty()) continue;
    std::string usage;
    for (const SettingFlag& f : d.flags) {
      if (!usage.empty()) usage += ", ";
      usage += flag_usage(f);
    }
    if (!out.empty()) out += '\n';
    out += fmt::format("{}: {} ({}; {} in settings.toml)", usage, d.help, d.label, d.key);
  }
  return out;
}

// build_folder is only shown as the default of --game, "none" when absent; nothing is looked up on
// disk.
std::string game_help_text(const std::optional<std::filesystem::path>& build_folder) {
  std::string out;
  // This text and the next go through fmt::format, so a literal brace in them must be doubled; the
  // plain strings further down need no such care.
  out += fmt::format(
      "tovel-game [--iso PATH | --game DIR [--volume N]] [--mode MODE] [--no-events] [--mute] {} [--card DIR | "
      "--no-card] [--mail N,...] [--news N,...] [--pad-log FILE] [--replay FILE] [--import-card PATH] [--version]\n",
      settings_flag_groups());
  out += fmt::format(
      "--iso PATH: a disc image, or a disc of a build (DIR/fernhold.disc); --game DIR: a build folder "
      "(`tovel-quodle --build` makes one; by default {}), its launcher when it holds more than one disc; --volume 1-4 (sal, gle, fer, bra): that disc of "
      "the build, no launcher\n",
      build_folder ? build_folder->string() : std::string("none"));
  out += "tovel-game [--iso PATH] [--mode MODE] --shot OUT.png [--frames N] [--press F[-G]:BUTTON,... | --replay FILE] "
         "[--every N]\n";
  out += "--pad-log FILE: every frame's pad into FILE, the card as it was into FILE.card; --replay FILE: those pads "
         "again from a copy of that card (FILE.card-replay), then the live pad\n";
  out += "--every N: with --shot, a picture every N frames too (OUT-FRAME.png)\n";
  out += "--shot-at F:NAME,...: with --shot, the picture of frame F (counted from 0, as --press counts) too "
         "(OUT-NAME.png), and a line with its hash\n";
  out += "--scene-shots STEM: with --shot, each scene's first, middle and last frame (STEM-N-SCENE-first.png, "
         "-mid.png and -last.png)\n";
  out += "--quit N: with --shot, Escape's quit prompt opened at frame N (the game stops under it)\n";
  out += "--webp OUT.webp [--webp-from F] [--webp-every N] [--webp-quality Q]: the frames from F on (every Nth, lossy "
         "at Q, 80) as one animated WebP; runs headless like --shot (--shot OUT.webp does the same); a loose stream "
         "with no --frames records once through\n";
  out += "--console \"CMD;CMD\": with --shot, the debug console's commands run first and the console shown (in the "
         "window, F1 opens it; help lists them)\n";
  out += "modes: game (default), desktop, world[:TOWN], field:N, dungeon:N, story:N (N = 3, 4, 10-31), "
         "test-card[:FILE], loose[:PATH][:N] (an untabled stream archive, STREAM/STRT.BIN by default; START for the "
         "next)\n";
  out += "The settings' flags hold for this run, over settings.toml (the voices' over the save's Option menu too), "
         "and are not written back:\n";
  out += settings_flag_lines() + "\n";
  return out;
}

}  // namespace tovel
