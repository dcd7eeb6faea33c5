/*
 * Gives launcher actions and their payloads their names for debug text, and guards how actions
 * without a payload are made. An action is a tag with one number beside it, and has_payload says
 * for which tags that number means something. Each name table is read through pick, which treats a
 * value past the end as fatal, so the tables have to follow the order of their enums.
 */
#include "tovel/launcher/actions.h"

#include <array>

#include <fmt/format.h>

#include "tovel/data/fatal.h"

namespace tovel {

namespace {

// Indexed by the tag's value, so the order must be the enum's: index 6 prints "Volume". Too many
// names do not compile, but too few leave empty names at the end without an error.
constexpr std::array<std::string_view, LauncherAction::kTagCount> kTagNames = {
    "PlayAll",     "TryAgain",   "AddDiscs",   "FindDiscs",    "Cancel",      "FailedLogs",  "Volume",
    "Setting",     "Reset",      "ConfirmReset", "CancelReset", "ChangeSaves", "OpenSaves",   "ResetSaves",
    "CopySaves",   "UseSaves",   "KeepSaves",  "Copy",         "RepoHost",    "OpenLogs",    "OpenData",
    "Repo",        "Releases",   "Issues",     "UpdateGet",    "UpdateSkip",  "UpdateCheck", "KeepBuilding",
    "StopAndClose", "DbVolume",  "DbTab",      "DbCategory",   "DbServer",    "DbPick",      "DbRandom",
    "DbStories",   "DbSection",  "DbSearch",   "DbList",       "DbCopy",      "DbLink",      "DbHere",
    "DbEntry",     "DbMore",
};

template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& names, std::uint8_t i) {
  if (i >= N) fatal("a launcher payload past its kind's names");
  return names[i];
}

}  // namespace

// Bytes 0 to 5 are the six groups in the order of the names below: 5 gives Updates and 6 gives
// none. A seventh group needs this bound and the name table changed together.
std::optional<SettingsGroup> SettingsGroup::from_byte(std::uint8_t b) {
  if (b > 5) return std::nullopt;
  return SettingsGroup(b);
}

std::string_view SettingsGroup::name() const {
  static constexpr std::array<std::string_view, 6> kNames = {"Display", "Sound", "Controls",
                                                              "Gameplay", "Saves", "Updates"};
  return pick(kNames, byte_);
}

std::string SettingsGroup::debug_text() const {
  if (is_game()) return fmt::format("Game({})", name());
  return std::string(name());
}

std::string_view debug_text(DatabaseTab t) {
  static constexpr std::array<std::string_view, 7> kNames = {"Items",   "Keywords", "Skills", "Enemies",
                                                              "Members", "Trades",   "Recent"};
  return pick(kNames, std::uint8_t(t));
}

std::string_view debug_text(ServerName s) {
  static constexpr std::array<std::string_view, 5> kNames = {"Delta", "Theta", "Lambda", "Sigma", "Omega"};
  return pick(kNames, std::uint8_t(s));
}

std::string_view debug_text(KeywordSlot k) {
  static constexpr std::array<std::string_view, 3> kNames = {"A", "B", "C"};
  return pick(kNames, std::uint8_t(k));
}

std::string_view tag_name(LauncherAction::Tag tag) { return pick(kTagNames, std::uint8_t(tag)); }

// A tag that carries a payload must be listed here, or plain would accept it and make the action
// with payload 0. It needs a case in debug_text too, or its payload is not printed.
bool LauncherAction::has_payload(Tag tag) {
  switch (tag) {
    case Tag::Volume: case Tag::Setting: case Tag::Reset: case Tag::ConfirmReset: case Tag::DbVolume:
    case Tag::DbTab: case Tag::DbServer: case Tag::DbPick: case Tag::DbSection: case Tag::DbLink:
    case Tag::DbEntry:
      return true;
    default:
      return false;
  }
}

LauncherAction LauncherAction::plain(Tag tag) {
  if (has_payload(tag)) fatal("a launcher action made without its payload");
  return LauncherAction(tag, 0);
}

// Only the low byte is read, and a byte past 5 is fatal here where from_byte alone answers none.
SettingsGroup LauncherAction::group_payload() const {
  auto g = SettingsGroup::from_byte(static_cast<std::uint8_t>(payload_));
  if (!g) fatal("a settings group past Updates");
  return *g;
}

std::string LauncherAction::debug_text() const {
  std::string_view name = tag_name(tag_);
  auto b = static_cast<std::uint8_t>(payload_);
  switch (tag_) {
    case Tag::Volume: case Tag::DbVolume:
      return fmt::format("{}({})", name, volume_payload().debug_text());
    case Tag::Setting:
      return fmt::format("{}({})", name, setting_id_name(setting_payload()));
    case Tag::Reset: case Tag::ConfirmReset:
      return fmt::format("{}({})", name, group_payload().debug_text());
    case Tag::DbTab:
      // The tovel:: is needed: inside this member the bare name finds LauncherAction::debug_text,
      // which hides the free functions.
      return fmt::format("{}({})", name, tovel::debug_text(DatabaseTab(b)));
    case Tag::DbServer:
      return fmt::format("{}({})", name, tovel::debug_text(ServerName(b)));
    case Tag::DbPick:
      return fmt::format("{}({})", name, tovel::debug_text(KeywordSlot(b)));
    case Tag::DbSection: case Tag::DbLink: case Tag::DbEntry:
      return fmt::format("{}({})", name, payload_);
    default:
      return std::string(name);
  }
}

}  // namespace tovel
