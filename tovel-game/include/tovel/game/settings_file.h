#pragma once
// settings.toml: the game settings shared by the launcher and every volume. A plain
// subset of TOML: a header, "key = value" lines under "# Display" and the other page
// comments, and the lines of keys that are not ours kept at the end.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tovel/data/error.h"
#include "tovel/game/settings.h"

namespace tovel {

using SettingChange = std::pair<SettingId, std::optional<SettingValue>>;

// The data folder's settings.toml, or none when the data folder is unresolved.
std::optional<std::filesystem::path> settings_file_path();

// None when the file cannot be read as UTF-8 text; bad lines are skipped.
std::optional<Settings> load_settings(const std::filesystem::path& path);
Settings parse_settings(std::string_view text);

// The old file's text with each change applied: a value rewrites the setting's line, no
// value removes it. Lines of other keys are kept; lines with bad values are dropped.
std::string write_settings(std::string_view old_text, std::span<const SettingChange> changes);

// Re-reads the file, applies the changes and replaces it through a temporary file in the
// same folder, so a failed write leaves the old file whole.
std::expected<void, DataError> save_settings(const std::filesystem::path& path,
                                              std::span<const SettingChange> changes);

}  // namespace tovel
