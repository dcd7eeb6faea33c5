#pragma once
// Mode selection: the text of --mode (and "game" on a disc switch) turned into the
// running mode. select_mode reads the text alone; parse_mode then builds the mode from
// the disc's asset store and the run's options.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tovel/data/archive.h"
#include "tovel/game/mode.h"

namespace tovel::gs {
class GsAssets;
}

namespace tovel {

namespace mode_choice {
struct Game { bool operator==(const Game&) const = default; };
struct Desktop { bool operator==(const Desktop&) const = default; };
struct World {
  std::optional<std::int32_t> town;
  bool operator==(const World&) const = default;
};
// A field's or dungeon's layout: TYPE, ROW and up to two more values of the start record.
struct Layout {
  std::int32_t type = 0, row = 0;
  std::optional<std::int32_t> third, fourth;
  bool operator==(const Layout&) const = default;
};
struct Area {
  bool dungeon = false;
  std::int32_t area = 0;
  std::optional<Layout> layout;
  bool operator==(const Area&) const = default;
};
struct Story {
  std::int32_t event = 0;
  bool operator==(const Story&) const = default;
};
struct TestCard {
  std::string file;
  bool operator==(const TestCard&) const = default;
};
struct Loose {
  std::string path;
  std::uint64_t n = 0;
  bool operator==(const Loose&) const = default;
};
}  // namespace mode_choice

using ModeChoice = std::variant<mode_choice::Game, mode_choice::Desktop, mode_choice::World, mode_choice::Area,
                                mode_choice::Story, mode_choice::TestCard, mode_choice::Loose>;

// The mode a text names with its arguments, or the one-line error about the text.
std::expected<ModeChoice, std::string> select_mode(std::string_view text);

// The mode itself, or the one-line error the caller logs. Only the modes whose parts
// exist are built; the others answer that they are not built yet.
std::expected<std::unique_ptr<Mode>, std::string> parse_mode(std::string_view text, gs::GsAssets& assets,
                                                             const ModeOptions& options);

// The game mode: a session that begins at the title of the disc, over its base archive.
std::expected<std::unique_ptr<Mode>, std::string> start_game_session(const ModeOptions& options, ArchiveRef archive);

}  // namespace tovel
