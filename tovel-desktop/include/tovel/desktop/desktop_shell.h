#pragma once
// The desktop's picture: 34 animation players of the desk file (the camera, the animated
// background, six icons in a column, the page sliding in and the one sliding away, the
// caption and logo of the icon under the cursor, the opening, the application pages,
// the new-item marker, the plain bar and the wallpaper), the icon cursor and its input,
// the slides between icons and the opening.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/desktop/anm.h"
#include "tovel/desktop/content.h"
#include "tovel/desktop/desktop_assets.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/save_context.h"

namespace tovel::desktop {

class Layers;

// The players by role.
namespace shell_player {
inline constexpr std::size_t kCamera = 0, kBackground = 1, kTunnel = 2, kWave = 3, kRainbow = 4, kIcon = 5,
                             kIconSelected = 11, kPageIn = 17, kPageOut = 18, kCaption = 19, kLogo = 20,
                             kOpening = 21, kMailPage = 22, kPhoto = 23, kNewsPage = 24, kAccessPage = 25,
                             kAudioPage = 26, kDataPage = 27, kSelect = 28, kMarker = 31, kPlainBar = 32,
                             kWallpaper = 33, kCount = 34;
}  // namespace shell_player

// Sounds and codes of the desktop itself.
inline constexpr std::uint32_t kSoundFirstFrame = 0, kSoundOpeningCue = 1, kSoundCursorMove = 2, kSoundNewMail = 3,
                               kSoundAppOpened = 4, kSoundAppClosed = 7, kSoundLeave = 8;
inline constexpr std::uint8_t kCodeDesktopMusic = 1, kCodeFadeOut = 2, kCodeChangeMode = 3, kCodeStaffMusic = 12,
                              kCodeStaffMusicStop = 13;

class DesktopShell {
 public:
  std::array<AnimPlayer, shell_player::kCount> players;
  QrsFileRef desk;
  std::string page3_name;  // the news page of the volume
  std::int32_t marker_countdown = 126, marker_phase = 0;
  std::uint32_t marker_a = 0, marker_b = 0;  // console float bits, radians
  std::int32_t cursor = 1, picked = -1, input_enabled = 0, notice_kind = 0, notice_counter = 0, plain = 0,
               notice_alpha = 0;
  std::uint8_t direction = 1, confirm_ready = 0, opening_sound = 1, moved = 1;
  // The title's two start words and the copy of the first the desktop host reads.
  std::array<std::uint32_t, 2> start_words{};
  std::uint32_t first_start_word = 0;

  // The 34 players bound and the fields at their first values; the wallpaper's file is
  // loaded here, and failing to load it fails the shell.
  static DataResult<DesktopShell> make(DesktopAssets& files, const WallEntry& wallpaper);

  // Binds the wallpaper player to the entry's animation in its file, stepped once; on an
  // error the old wallpaper stays.
  DataResult<void> set_wallpaper(DesktopAssets& files, const WallEntry& wallpaper);
  // The cursor's fields back at their values as made.
  void reset_cursor();

  // The icon cursor's input of newly pressed buttons, taken only once a slide has ended.
  void input(SaveContext& ctx, std::uint32_t pressed, std::vector<MenuCode>& codes);
  // One frame of the slide to the cursor's icon; true when it has ended.
  bool slide(Layers& layers);
  // The wallpaper, the markers, the background (or the plain bar) and the icons.
  void draw(Layers& layers, bool mail, bool news);
  void draw_markers(Layers& layers, bool mail, bool news);
  // The desktop, the logo and the page of an application type (2 news ... 5 data).
  void draw_page(Layers& layers, std::uint8_t type, bool mail, bool news, bool twice);
  // The desktop, the logo and one undrawn step of the mail page; true at its end.
  bool draw_mail_page(Layers& layers, bool mail, bool news);
  // One frame of the opening; true when it has ended or a confirm or cancel skipped it.
  bool opening(Layers& layers, const SaveContext& ctx, std::uint32_t pressed, std::vector<MenuCode>& codes);

 private:
  void camera_step(Layers& layers);
  void rebind(std::size_t player, std::string_view name);
  void slide_speeds();
};

}  // namespace tovel::desktop
