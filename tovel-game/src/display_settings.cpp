/*
 * Applies changed settings to the running game and writes them to the settings file. The settings
 * are the source and the display options a copy derived from them, rebuilt after each change made
 * here. Applying a setting changes only the live state, while the fullscreen toggle and the window
 * size go through persist_settings() to reach the file.
 */
#include "tovel/game/display_settings.h"

#include <vector>

#include "tovel/data/log.h"
#include "tovel/game/game_app.h"
#include "tovel/game/settings_file.h"
#include "tovel/gs/renderer.h"
#include "game_log.h"

namespace tovel {
void apply_display_setting(GameApp& app, SettingId id, SettingValue value) {
  app.settings.set(id, setting(id).coerce(value));
  // Rebuilt before the switch, so the effects below use the coerced value and not the raw one.
  app.display = app.settings.display_options();
  switch (id) {
    case SettingId::Fullscreen:
      if (app.gpu) app.gpu->window->set_fullscreen(app.display.fullscreen);
      break;
    case SettingId::RenderScale:
      if (app.renderer) app.renderer->set_render_scale(app.display.render_scale);
      break;
    case SettingId::HudScale:
      if (app.mode) app.mode->set_hud_scale(app.display.hud_scale);
      break;
    case SettingId::Vsync:
      if (app.renderer && app.gpu) {
        app.gpu->config.vsync = app.display.vsync;
        // The new vsync value reaches the surface only when it is configured again.
        app.gpu->surface->configure(app.gpu->config);
      }
      break;
    default: break;
  }
}

void toggle_fullscreen(GameApp& app) {
  const bool on = !app.display.fullscreen;
  app.settings.set(SettingId::Fullscreen, setting(SettingId::Fullscreen).coerce(SettingValue::boolean(on)));
  app.display = app.settings.display_options();
  if (app.gpu) app.gpu->window->set_fullscreen(on);
  const std::pair<SettingId, SettingValue> change{SettingId::Fullscreen, SettingValue::boolean(on)};
  persist_settings(app, {&change, 1});
}

void save_window_size(GameApp& app) {
  const auto [w, h] = app.remembered_size;
  // An unchanged size writes nothing.
  if (w == app.display.window_width && h == app.display.window_height) return;
  const std::pair<SettingId, SettingValue> changes[] = {
      {SettingId::WindowWidth, SettingValue::integer(std::int32_t(std::min<std::uint32_t>(w, INT32_MAX)))},
      {SettingId::WindowHeight, SettingValue::integer(std::int32_t(std::min<std::uint32_t>(h, INT32_MAX)))}};
  persist_settings(app, changes);
}

void persist_settings(GameApp& app, std::span<const std::pair<SettingId, SettingValue>> changes) {
  // Without a settings file the change lasts for this run only; a failed save is logged and leaves
  // the live settings as they are.
  if (!app.settings_path) return;
  std::vector<SettingChange> coerced;
  for (const auto& [id, v] : changes) coerced.emplace_back(id, setting(id).coerce(v));
  if (auto ok = save_settings(*app.settings_path, coerced); !ok)
    kLog.warn("{}: {}", app.settings_path->string(), ok.error().display());
}

}  // namespace tovel
