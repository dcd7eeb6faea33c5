// The options the game keeps in its save and the settings file kept in step: an option
// changed in the game's menus reaches settings.toml at the end of that frame, and a scene
// entered with other options gets the session's values written into its save.
#include <fmt/format.h>

#include "session_log.h"
#include "tovel/game/session.h"
#include "tovel/game/settings_file.h"

namespace tovel {
namespace {

using session_detail::kSessionLog;

// Every mirrored option with its value from the save; the file's other keys stay.
std::vector<SettingChange> mirrored_changes(const Settings& settings) {
  std::vector<SettingChange> changes;
  for (const SettingDesc& d : setting_table())
    if (d.mirror) changes.emplace_back(d.id, settings.stored(d.id));
  return changes;
}

}  // namespace

// Written through a copy: the image offers no writable view of its bytes.
void apply_settings_to_image(const Settings& settings, SaveData& image) {
  std::vector<std::uint8_t> bytes(image.bytes().begin(), image.bytes().end());
  settings.apply_to_save(bytes);
  image.set_bytes(0, bytes);
}

void Session::sync_settings() {
  if (!s_.settings_path || !s_.scene) return;
  const std::filesystem::path path = *s_.settings_path;
  const SceneKind kind = s_.scene->kind();
  const bool same = s_.settings_scene == kind;
  s_.settings_scene = kind;
  SaveData* image = s_.scene->scene_save();
  if (!image) return;
  Settings now = Settings::from_save(image->bytes());
  if (!s_.settings) {
    s_.settings = std::move(now);
    return;
  }
  if (*s_.settings == now) return;
  if (same) {
    // The game changed an option. A failed write is not tried again until the next change.
    const std::vector<SettingChange> changes = mirrored_changes(now);
    if (auto written = save_settings(path, changes); !written) kSessionLog.warn("{}: {}", path.string(), written.error());
    s_.settings = std::move(now);
    return;
  }
  // A scene entered with other options takes the session's.
  apply_settings_to_image(*s_.settings, *image);
}

}  // namespace tovel
