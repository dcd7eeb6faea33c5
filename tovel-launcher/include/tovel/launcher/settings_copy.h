#pragma once
// The launcher's copy of the game settings in settings.toml: loaded once (and again
// after a game ends), shown by the Settings page, and written back one key at a time so
// that a game started afterwards sees each change.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "tovel/game/settings.h"

namespace tovel {

class SettingsEditor {
 public:
  SettingsEditor() = default;
  // A file that cannot be read or parsed gives a copy with nothing stored.
  static SettingsEditor load(const std::filesystem::path& settings_toml);

  const std::filesystem::path& path() const { return path_; }
  const Settings& values() const { return values_; }
  // The stored value, else the descriptor's default.
  SettingValue get(std::size_t index) const;
  // True when none of the page's listed settings holds a stored value; the window's size,
  // which no page lists, does not count.
  bool page_untouched(SettingPage page) const;

  // Coerces the value to the setting; stores it and writes that key unless it is already
  // stored with an equal value. When the write fails the copy keeps what the file holds.
  std::expected<void, std::string> set(std::size_t index, SettingValue value);
  // One step of the setting's choices or range; nothing happens at the end of it.
  std::expected<void, std::string> step(std::size_t index, bool forward);
  // Every listed setting of the page loses its stored value, written to the file at once;
  // a failed write leaves them stored.
  std::expected<void, std::string> clear_page(SettingPage page);

 private:
  std::filesystem::path path_;
  Settings values_;
};

}  // namespace tovel
