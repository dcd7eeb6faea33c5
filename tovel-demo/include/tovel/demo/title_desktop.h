#pragma once
// The title's desktop: a backdrop, three to five spinning icons each with an application
// of its own, and a window, every one an animation of the one desktop file. Up and Down
// move between the icons and confirm opens one: an animation set rearranges the desktop,
// then the desktop either hands the title a result (new game, loaded, imported, idle) or
// runs a screen inside itself (the card dialogs, the system menu) and plays the closing
// set. It also runs the boot card check before the title shows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovel/demo/card_dialog.h"
#include "tovel/desktop/anm.h"

namespace tovel::demo {

struct TitleFrame;
class TitleMenu;

// The icons' turn: 0.03 radians a frame, kept within [-pi, pi].
float spin_angle(float angle);

// The screens an icon opens, for their animation sets.
enum class DesktopScreen : std::uint8_t { Settings, Load, Import };

struct TitleDesktop {
  static constexpr std::size_t kIcons = 5, kBackdrops = 4;
  // States: 2 set-up, 3 icon menu, 4-5 new game, 6-7 load, 8-9 settings, 10-11 import,
  // 12-13 extra icon, 14 idle fade-out, 15 leave.
  static constexpr std::uint32_t kSetup = 2, kMenu = 3, kIdleFade = 14, kLeave = 15;
  static constexpr std::int32_t kNewGame = 2, kLoaded = 3, kImported = 4, kIdle = 5;
  static constexpr std::int32_t kIdleFadeFrame = 2380, kIdleLeaveFrame = 2400;
  // The frame flag that skips this frame's fade step.
  static constexpr std::uint32_t kSkipFade = 2;

  CardDialog load, import, boot;
  desktop::AnimPlayer camera;
  std::array<desktop::AnimPlayer, kIcons> icons, icon_paths, apps, app_paths;
  desktop::AnimPlayer window;
  std::array<desktop::AnimPlayer, kBackdrops> back;
  std::optional<desktop::AnimPlayer> extra;
  desktop::QrsFileRef file;
  std::array<std::string, kBackdrops> back_names{"ANM_xdt_ne01", "ANM_xdt_ne00", "ANM_xdt_ne09", "ANM_xdt_ou00"};
  std::string window_name;
  std::array<std::string, kIcons> icon_path_names, icon_names, app_path_names, app_names, selected_app_names;
  std::array<std::string, kIcons> icon_objects, menu_objects;
  std::uint32_t frame_flags = 0;
  std::int32_t idle = 0;
  std::int32_t dialog_counter = 0;
  float fade_step_size = 0.05f;
  float fade_a = 1.0f, fade_b = 1.0f, fade_c = 1.0f;
  float spin = 0.0f;
  std::int32_t boot_movies = 0;
  std::uint32_t state = kSetup;
  std::int32_t latch = 0;
  std::uint32_t load_state = 0, settings_state = 0, import_state = 0, boot_state = 0, boot_result = 0;
  std::int32_t selected = 1;
  std::int32_t back3_signal = 0, load_signal = 0, settings_signal = 0, import_signal = 0;
  std::int32_t fade_counter = 0;
  std::int32_t icon_count = 3;
  std::int32_t result = kNewGame;
  std::uint16_t volume = 1;
  std::int16_t repeat_counter = 0, repeat_threshold = 30;
  std::uint8_t extra_icon = 0;
  std::uint8_t bind_pending = 1;
  std::uint8_t loaded = 0;

  // The players, the three dialogs and the defaults; the camera bound to "ANM_xdtcam00"
  // and stepped once. The title then sets the volume, the extra icon and the icon count.
  static TitleDesktop make(desktop::QrsFileRef file);
  // Volume 1 to 4: four icons from volume 2 on.
  void set_volume(std::uint16_t v);

  // One frame: 0 while the desktop runs, else the result on the frame it leaves.
  std::int32_t step(TitleFrame& frame);
  // One frame of the boot check; true on the frame it ends.
  bool boot_step(TitleFrame& frame);

  void setup();
  void boot_setup();
  void apply_set(DesktopScreen screen, bool opening);
  void icon_cursor(const PadFrame& pad, DemoRequests& requests);
  void select_apps(std::int32_t icon);
  void animate();
  std::int32_t step_dialog_players(std::int32_t n, std::uint32_t sub_state, std::uint32_t final_state);
  void settings_step(TitleFrame& frame);
  void open_load();
  void start_extra();
  void fade_step(const TitleMenu& menu);
  void draw(desktop::Layers& layers) const;
  void load_step(TitleFrame& frame);
  void import_step(TitleFrame& frame);

  // Icons in use: the volume's count and the extra icon.
  std::int32_t in_use() const { return icon_count + extra_icon; }
  // The state an icon (or the restart 5 and leave 6 entries) leads to; none past 6.
  std::optional<std::uint32_t> action(std::int32_t entry) const;

 private:
  std::uint8_t step_waited(desktop::AnimPlayer& player, std::string_view name);
  void dialog_step(TitleFrame& frame, CardDialog& dialog, std::uint32_t& sub_state, std::int32_t& signal,
                   DesktopScreen screen, std::int32_t code);
  std::vector<std::string> waits_told_;
};

}  // namespace tovel::demo
