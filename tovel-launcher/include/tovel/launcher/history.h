#pragma once
// The Database's Recent tab: the play journal's entries of the current volume turned into
// sentences with links, newest play run first, and the place the player was last.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tovel/codex/codex.h"
#include "tovel/events/journal.h"

namespace tovel {

inline constexpr std::uint8_t kNoPlaceKind = 255;
inline constexpr std::uint64_t kHistoryStep = 30;

struct HistoryRow {
  codex::CodexRow spans;
  std::string where_text;  // empty: the view shows no place for this row
  std::optional<codex::CodexLink> link;
  std::int64_t time = 0;
  std::uint8_t server = codex::kNoServer;
  std::array<std::int32_t, 3> place_words{};
  std::uint8_t place_kind = kNoPlaceKind;  // 0 field, 1 lake, 2 dungeon floor
  std::uint8_t floor = 0;
  bool run_start = false;
};

struct LastPlace {
  std::string place_text;
  std::string description;
  std::int64_t time = 0;
  std::uint8_t server = codex::kNoServer;
  std::array<std::int32_t, 3> place_words{};
  std::uint8_t place_kind = kNoPlaceKind;
  std::uint8_t floor = 0;
};

struct HistoryState {
  std::vector<HistoryRow> history_rows;  // display order
  std::optional<events::JournalReader> journal;
  std::optional<LastPlace> last_place;
  std::uint64_t history_shown = kHistoryStep;
  std::uint8_t history_volume = 255;  // 255: make the rows again

  // Makes the rows and the last place again when they are stale or were made for
  // another volume; true when it did. Without a codex nothing changes.
  bool rebuild(const codex::Codex* codex);
};

// The rows of the entries (oldest first, any volume's) for the codex's volume.
std::vector<HistoryRow> make_history_rows(const codex::Codex& codex, const std::deque<events::Entry>& entries);
std::optional<LastPlace> find_last_place(const codex::Codex& codex, const std::deque<events::Entry>& entries);

}  // namespace tovel
