/*
 * Turns a mode text such as "world:1" into a running mode in two stages. select_mode only reads
 * the text and yields a ModeChoice variant, handing the longer arguments to area_choice and
 * loose_choice, and it touches neither the disc nor the assets. parse_mode calls it first, then
 * finds which alternative the variant holds and starts the matching mode from the disc, assets and
 * options. A failure in either stage comes back as one line of text for the user, not as an
 * exception or a null mode.
 */
#include "tovel/game/mode_select.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tovel/desktop/save_context.h"
#include "tovel/game/desktop_scene.h"
#include "tovel/game/loose_mode.h"
#include "tovel/game/numbers.h"
#include "tovel/gs/assets.h"
#include "tovel/game/story_session.h"
#include "tovel/game/story_start.h"
#include "tovel/game/test_card.h"

namespace tovel {
namespace {

// The story events a session can start at.
std::string story_events() { return fmt::format("[{}]", fmt::join(all_story_start_points(), ", ")); }

// Reads AREA or AREA/TYPE,ROW with up to two more numbers. For "field:12/3,40,7" the area is 12,
// the layout starts with 3 and 40, third is 7 and fourth stays empty. Without a slash the layout
// itself stays empty, which is different from a layout of zeros.
std::expected<ModeChoice, std::string> area_choice(std::string_view name, std::string_view arg) {
  const auto slash = arg.find('/');
  const std::string_view area_text = arg.substr(0, slash);
  auto area = parse_i32(area_text);
  if (!area) return std::unexpected(fmt::format("{}:{}: want a story area number", name, area_text));
  // select_mode calls this for "field" and "dungeon" alone, so one comparison is enough to tell
  // the two apart.
  mode_choice::Area out{name == "dungeon", *area, std::nullopt};
  if (slash == std::string_view::npos) return out;

  const std::string_view layout_text = arg.substr(slash + 1);
  std::vector<std::int32_t> numbers;
  std::size_t start = 0;
  // Collects at most four numbers. The first piece that is not a number ends the list instead of
  // failing at once; the size check below decides whether enough was read. So "5" and "5,x" both
  // stop at one number and give the TYPE,ROW error.
  while (numbers.size() < 4) {
    const auto comma = layout_text.find(',', start);
    auto n = parse_i32(layout_text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (!n) break;
    numbers.push_back(*n);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (numbers.size() < 2)
    return std::unexpected(fmt::format("{}:{}/{}: want TYPE,ROW", name, area_text, layout_text));
  mode_choice::Layout layout{numbers[0], numbers[1], std::nullopt, std::nullopt};
  // The last two numbers are optional and stay nullopt when not given, so a later stage can tell
  // an absent number from a typed 0.
  if (numbers.size() > 2) layout.third = numbers[2];
  if (numbers.size() > 3) layout.fourth = numbers[3];
  out.layout = layout;
  return out;
}

// Reads PATH, PATH:N or N, and cannot fail. The split is at the last colon and counts only if a
// number follows: "A.BIN:3" gives A.BIN and 3, while "A:B" stays a path as a whole with n at 0.
mode_choice::Loose loose_choice(std::string_view arg) {
  mode_choice::Loose out{std::string(arg), 0};
  if (const auto colon = arg.rfind(':'); colon != std::string_view::npos) {
    if (auto n = parse_u64(arg.substr(colon + 1))) out = {std::string(arg.substr(0, colon)), *n};
  } else if (auto n = parse_u64(arg)) {
    // No colon: the whole argument is PATH, unless it is the number alone.
    out = {std::string(), *n};
  }
  // Reached with an empty path for an empty argument, for a lone number and for ":5"; the number
  // read above is kept.
  if (out.path.empty()) out.path = "STREAM/STRT.BIN";
  return out;
}

}  // namespace

std::expected<ModeChoice, std::string> select_mode(std::string_view text) {
  // Only the first colon separates name from argument, so "loose:A.BIN:3" passes "A.BIN:3" on
  // intact for loose_choice to split again.
  const auto colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  const std::string_view arg = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);

  if (name == "game") return mode_choice::Game{};
  if (name == "desktop") return mode_choice::Desktop{};
  if (name == "world") {
    // "world" and "world:" both land here and leave the town unset, which is not the same choice
    // as town 0.
    if (arg.empty()) return mode_choice::World{};
    auto town = parse_i32(arg);
    if (!town) return std::unexpected(fmt::format("world:{}: want a town number", arg));
    if (*town < 0 || *town >= 6)
      return std::unexpected(
          fmt::format("world:{}: only Sel Varin (0), Brae Tolland (1) and Orla Tenmi (2) are ported", *town));
    return mode_choice::World{*town};
  }
  if (name == "field" || name == "dungeon") return area_choice(name, arg);
  if (name == "story") {
    // Only the form of the number is checked here. Whether the story can start at that event is
    // left to start_story, whose error parse_mode returns unchanged.
    auto event = parse_i32(arg);
    if (!event) return std::unexpected(fmt::format("story:{}: want an event, one of {}", arg, story_events()));
    return mode_choice::Story{*event};
  }
  if (name == "test-card")
    return mode_choice::TestCard{arg.empty() ? std::string(tovel::TestCard::kDefaultFile) : std::string(arg)};
  if (name == "loose") return loose_choice(arg);
  return std::unexpected(fmt::format("unknown mode {}", text));
}

std::expected<std::unique_ptr<Mode>, std::string> parse_mode(std::string_view text, gs::GsAssets& assets,
                                                             const ModeOptions& options) {
  auto choice = select_mode(text);
  if (!choice) return std::unexpected(choice.error());
  if (std::holds_alternative<mode_choice::Desktop>(*choice)) {
    auto scene = DesktopScene::make_mode(options.disc, assets.base(), desktop::SaveContext::make_default(),
                                         options.events, options.card, options.name_entry);
    if (!scene) return std::unexpected(fmt::format("--mode desktop: {}", scene.error().error));
    return std::unique_ptr<Mode>(std::move(*scene));
  }
  if (std::holds_alternative<mode_choice::Game>(*choice)) {
    auto session = start_game_session(options, assets.base());
    if (!session) return std::unexpected(fmt::format("--mode game: {}", session.error()));
    return std::move(*session);
  }
  // start_in_area_mode takes a world or an area, and exactly one of the two pointers is non-null
  // in each call. Both point into the local choice, so they are valid only until this function
  // returns.
  if (const auto* world = std::get_if<mode_choice::World>(&*choice))
    return start_in_area_mode(world, nullptr, options, assets.base());
  if (const auto* area = std::get_if<mode_choice::Area>(&*choice))
    return start_in_area_mode(nullptr, area, options, assets.base());
  if (const auto* story = std::get_if<mode_choice::Story>(&*choice)) {
    // The start's own one line ("story:1: Sal's start points are ...") is the whole answer.
    return start_story(options.disc, assets.base(), options.card, story->event);
  }
  if (const auto* card = std::get_if<mode_choice::TestCard>(&*choice)) {
    auto mode = tovel::TestCard::create(assets, card->file);
    if (!mode) return std::unexpected(fmt::format("{}: not in DATA.BIN", card->file));
    return std::unique_ptr<Mode>(std::move(mode));
  }
  if (const auto* loose = std::get_if<mode_choice::Loose>(&*choice)) {
    auto mode = LooseMode::make(options.disc, loose->path, loose->n);
    if (!mode) return std::unexpected(mode.error());
    return std::unique_ptr<Mode>(std::move(*mode));
  }
  // std::visit needs an overload for each alternative of ModeChoice, so a new alternative does not
  // compile until it is named here. Until it also gets a branch above, it ends in the error below.
  struct What {
    std::string_view operator()(const mode_choice::Game&) const { return "the game"; }
    std::string_view operator()(const mode_choice::Desktop&) const { return "the desktop"; }
    std::string_view operator()(const mode_choice::World&) const { return "the session in a town"; }
    std::string_view operator()(const mode_choice::Area& a) const {
      return a.dungeon ? "the session in a dungeon" : "the session in a field";
    }
    std::string_view operator()(const mode_choice::Story&) const { return "the story start"; }
    std::string_view operator()(const mode_choice::TestCard&) const { return "the test card"; }
    std::string_view operator()(const mode_choice::Loose&) const { return "the loose-stream mode"; }
  };
  return std::unexpected(
      fmt::format("--mode {}: {} is not built yet (the others are)", text, std::visit(What{}, *choice)));
}

}  // namespace tovel
