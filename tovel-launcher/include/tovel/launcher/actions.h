#pragma once
// What every control of the launcher window asks for: a small value, a tag and for some
// variants a one-byte or 16-bit payload. The focus is kept as one of these, and its
// debug text is the id of the control that performs it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tovel/data/volume.h"
#include "tovel/game/settings.h"

namespace tovel {

// 0-3 the game settings of a page; 4 the save folder; 5 the update check.
class SettingsGroup {
 public:
  static constexpr SettingsGroup game(SettingPage page) { return SettingsGroup(static_cast<std::uint8_t>(page)); }
  static constexpr SettingsGroup saves() { return SettingsGroup(4); }
  static constexpr SettingsGroup updates() { return SettingsGroup(5); }
  // None past 5.
  static std::optional<SettingsGroup> from_byte(std::uint8_t b);

  constexpr std::uint8_t byte() const { return byte_; }
  constexpr bool is_game() const { return byte_ < 4; }
  // Meaningful only for a game group.
  constexpr SettingPage page() const { return static_cast<SettingPage>(byte_); }
  // "Display" ... "Gameplay", "Saves", "Updates": the names notices use.
  std::string_view name() const;
  // "Game(Display)", "Saves", "Updates".
  std::string debug_text() const;
  bool operator==(const SettingsGroup&) const = default;

 private:
  constexpr explicit SettingsGroup(std::uint8_t b) : byte_(b) {}
  std::uint8_t byte_ = 0;
};

enum class DatabaseTab : std::uint8_t { Items, Keywords, Skills, Enemies, Members, Trades, Recent };
enum class ServerName : std::uint8_t { Delta, Theta, Lambda, Sigma, Omega };
enum class KeywordSlot : std::uint8_t { A, B, C };
std::string_view debug_text(DatabaseTab t);
std::string_view debug_text(ServerName s);
std::string_view debug_text(KeywordSlot k);

class LauncherAction {
 public:
  enum class Tag : std::uint8_t {
    PlayAll, TryAgain, AddDiscs, FindDiscs, Cancel, FailedLogs, Volume, Setting, Reset, ConfirmReset,
    CancelReset, ChangeSaves, OpenSaves, ResetSaves, CopySaves, UseSaves, KeepSaves, Copy, RepoHost, OpenLogs,
    OpenData, Repo, Releases, Issues, UpdateGet, UpdateSkip, UpdateCheck, KeepBuilding, StopAndClose, DbVolume,
    DbTab, DbCategory, DbServer, DbPick, DbRandom, DbStories, DbSection, DbSearch, DbList, DbCopy, DbLink,
    DbHere, DbEntry, DbMore,
  };
  static constexpr std::uint8_t kTagCount = 44;

  // The variants without a payload; a variant with one is a fatal mistake here.
  static LauncherAction plain(Tag tag);
  static LauncherAction volume(Volume v) { return LauncherAction(Tag::Volume, v.index()); }
  static LauncherAction setting(SettingId id) { return LauncherAction(Tag::Setting, std::uint8_t(id)); }
  static LauncherAction reset(SettingsGroup g) { return LauncherAction(Tag::Reset, g.byte()); }
  static LauncherAction confirm_reset(SettingsGroup g) { return LauncherAction(Tag::ConfirmReset, g.byte()); }
  static LauncherAction db_volume(Volume v) { return LauncherAction(Tag::DbVolume, v.index()); }
  static LauncherAction db_tab(DatabaseTab t) { return LauncherAction(Tag::DbTab, std::uint8_t(t)); }
  static LauncherAction db_server(ServerName s) { return LauncherAction(Tag::DbServer, std::uint8_t(s)); }
  static LauncherAction db_pick(KeywordSlot k) { return LauncherAction(Tag::DbPick, std::uint8_t(k)); }
  static LauncherAction db_section(std::uint8_t i) { return LauncherAction(Tag::DbSection, i); }
  static LauncherAction db_link(std::uint8_t i) { return LauncherAction(Tag::DbLink, i); }
  static LauncherAction db_entry(std::uint16_t row) { return LauncherAction(Tag::DbEntry, row); }

  static bool has_payload(Tag tag);

  Tag tag() const { return tag_; }
  std::uint16_t payload() const { return payload_; }
  // The payload read as its kind; only for the variants that carry it.
  Volume volume_payload() const { return Volume::from_index(payload_); }
  SettingId setting_payload() const { return static_cast<SettingId>(payload_); }
  SettingsGroup group_payload() const;

  // "PlayAll", "Volume(Sal)", "Reset(Game(Display))", "DbEntry(3)".
  std::string debug_text() const;

  // Payload-free variants always carry 0, so plain member equality is the rule.
  bool operator==(const LauncherAction&) const = default;

 private:
  constexpr LauncherAction(Tag tag, std::uint16_t payload) : tag_(tag), payload_(payload) {}
  Tag tag_;
  std::uint16_t payload_;
};

std::string_view tag_name(LauncherAction::Tag tag);

}  // namespace tovel
