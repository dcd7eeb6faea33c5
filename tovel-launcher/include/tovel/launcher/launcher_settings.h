#pragma once
// launcher.toml: the launcher's own three choices (where the saves live, whether to look
// for a new release at start, which release to skip), apart from the game's options in
// settings.toml. Written in one fixed form and read back by a line reader that knows
// only that form and hand edits of it; it is not general TOML.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovel {

struct LauncherSettings {
  // Absent: the data folder's memcard/slot1.
  std::optional<std::filesystem::path> save_folder;
  // Never empty when present.
  std::optional<std::string> skip_version;
  bool check_for_updates = true;

  bool operator==(const LauncherSettings&) const = default;
};

// The file's header line, written first every time.
inline constexpr std::string_view kLauncherTomlHeader =
    "# tovel-quodle's own choices (the game's options are in settings.toml).";

// Never fails: a missing, unreadable or damaged file leaves fields at their defaults.
LauncherSettings read_launcher_settings(const std::filesystem::path& data);
LauncherSettings parse_launcher_settings(std::string_view text);

// The file's whole text for the settings, or why a value cannot be written in the line
// form (a newline would end its line early; a path that is not UTF-8 would read back as
// another folder).
std::expected<std::string, std::string> launcher_settings_text(const LauncherSettings& settings);

// Creates the data folder, writes "launcher.toml.part" beside the file and renames it
// into place, so a failed write keeps the old file whole. The error is the refusal
// above or the file system's words.
std::expected<void, std::string> write_launcher_settings(const LauncherSettings& settings,
                                                         const std::filesystem::path& data);

// The save folder in effect.
std::filesystem::path effective_save_folder(const LauncherSettings& settings, const std::filesystem::path& data);

// The line reader. raw_value: the trimmed text after "=" on the first non-comment line
// whose trimmed key is `key`. string_value: that raw value unquoted, absent unless it is
// a double-quoted, non-empty text with well-formed escapes.
std::optional<std::string> raw_value(std::string_view text, std::string_view key);
std::optional<std::string> string_value(std::string_view text, std::string_view key);
// Backslashes and double quotes escaped, the whole between double quotes.
std::string quote_value(std::string_view text);

}  // namespace tovel
