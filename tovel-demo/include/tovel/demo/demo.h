#pragma once
// The title's engine from power-on to the start of a game: the boot card check, the three
// logo movies and the opening movie, the wait after them, the attract stream, the title's
// desktop with its system menu and card dialogs, and finally a new, loaded or converted
// game written into the title's own save image and a change of scene.
//
// Everything the title asks of the outside world goes out through its request list
// (movies, the attract stream, sound, the change of scene); everything it draws goes into
// one collector a tick. The session owns one Demo, ticks it while none of its movies or
// streams plays, and carries the requests out.
//
// The session's names for what is here (tovel-game's TitleDemoOptions and TitleDemo):
// - DemoConfig::first_movie is the session's `logos_shown`, clamped to 0..3;
// - DemoConfig::boot_logos is the session's `first`: a title made after a game has ended
//   starts without logos;
// - DemoConfig::card and save are the session's `card` and `save`;
// - start_words() is the (port, slot) pair the card system works on, 0 and 0 at first;
// - the session's `watch_stream` is title_stream_fade and its `draw_fade` draw_stream_fade;
// - the attract stream's variant is the Demo's own (the desktop keeps no variant).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tovel/data/archive.h"
#include "tovel/data/error.h"
#include "tovel/data/newgame.h"
#include "tovel/data/savedata.h"
#include "tovel/data/volume.h"
#include "tovel/demo/request.h"
#include "tovel/demo/screen_fade.h"
#include "tovel/demo/title_desktop.h"
#include "tovel/demo/title_menu.h"
#include "tovel/demo/title_texts.h"
#include "tovel/desktop/card_access.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/desktop/save_context.h"
#include "tovel/desktop/savesys.h"
#include "tovel/desktop/view.h"
#include "tovel/gs/frame.h"
#include "tovel/input/pad.h"

namespace tovel {
class DiscSource;
}

namespace tovel::demo {

enum class DemoTag : std::uint32_t { Start, Boot, Logo, Movie, LogoWait, LogoDone, Stream, Title, Leaving, Left };

// LogoWait and Leaving count their frames left in `value`; the others keep 0.
struct DemoState {
  DemoTag tag = DemoTag::Start;
  std::int32_t value = 0;
  bool operator==(const DemoState&) const = default;
};
// "Start", "LogoWait(59)", ...
std::string debug_text(const DemoState& state);

struct DemoConfig {
  // None: the system menu of the volume from the mode's files.
  std::unique_ptr<TitleMenu> menu;
  std::shared_ptr<desktop::CardAccess> card;
  std::uint32_t port = 0, slot = 0;
  SaveData save = SaveData::zeroed();
  std::int32_t first_movie = 0;
  std::uint8_t volume = 0;  // replaced by the disc's
  std::uint8_t boot_logos = 1;
  std::uint8_t variant = 0;

  // An unformatted in-memory card, 0 and 0, the default context's save image, the first
  // movie, volume 0, logos on, variant 0.
  static DemoConfig make_default();
};

// What Demo::make reads from the disc and the mode's files, handed over ready.
struct DemoParts {
  desktop::QrsFileRef pictures;
  std::optional<TitleTexts> texts;
  // None: the game's set-up writes nothing (the tests' bare title).
  const NewGame* newgame = nullptr;
  std::unique_ptr<TitleMenu> menu;
};

// The attract stream the volume (index 0 to 3) and variant ask for.
request::Stream title_stream(std::uint8_t volume, std::uint8_t variant);

class Demo {
 public:
  static constexpr std::uint32_t kLeaveMode = 3, kLeaveSf = 7;
  static constexpr std::int32_t kLogoWait = 59;

  // Reads "DATA/DEMO.PRG" (it must be the "demo.prg" module), the title pictures, the
  // title font of "xasc00", the title texts, the volume's new-game tables and the system
  // menu; the first failure. The save image is prepared for a new game.
  static DataResult<Demo> make(const DiscSource& disc, const Archive& files, DemoConfig config);
  // Over parts already read, for the volume (index 0 to 3).
  static Demo from_parts(DemoParts parts, std::uint8_t volume, DemoConfig config);

  Demo(Demo&&) noexcept;
  Demo& operator=(Demo&&) noexcept;
  ~Demo();

  // One frame of the title; its requests are appended to `requests`.
  gs::GsFrame tick(const PadFrame& pad);
  // "title - {state} - action {} - cursor {} - frame {}": the action is the desktop's
  // state, the cursor its selected icon; while the load dialog is open, " - load {} step
  // {:x}" after the cursor gives the dialog's state and the save machine's step.
  std::string status_text() const;
  // Every frame of a running attract stream, with the stream's frame number: a cancel
  // press flashes white, and 20 frames before the stream's end a white pulse starts.
  void title_stream_fade(const PadFrame& pad, std::uint32_t stream_frame);
  // After the stream drew: the fade's layers stepped and drawn over the stream's frame.
  void draw_stream_fade(gs::GsFrame& frame);

  // The session sets it when the player skipped the movie asked for.
  void set_skip() { skip_ = 1; }
  DemoRequests take_requests() { return std::exchange(requests_, {}); }
  SaveData& save() { return *context_.save; }
  std::pair<std::uint32_t, std::uint32_t> start_words() const { return {save_sys_.port, std::uint32_t(save_sys_.slot)}; }

  // What the tests look at.
  const DemoState& state() const { return state_; }
  const DemoRequests& requests() const { return requests_; }
  TitleDesktop& desktop() { return desktop_; }
  desktop::SaveSys& save_sys() { return save_sys_; }
  ScreenFade& fade() { return fade_; }
  TitleMenu& menu() { return *menu_; }
  std::uint32_t frame() const { return frame_; }
  bool stream_fade_armed() const { return stream_fade_armed_; }

 private:
  Demo() = default;
  void card_watch();
  DemoState run_state(TitleFrame& frame);
  DemoState next_boot_movie();
  void push_title_stream();
  void push_main_volume();
  void after_requests();

  DemoRequests requests_;
  TitleDesktop desktop_;
  std::optional<TitleTexts> texts_;
  desktop::SaveContext context_ = desktop::SaveContext::make_default();
  std::uint8_t check_armed_ = 0;
  std::int32_t check_countdown_ = 0;
  bool stream_fade_armed_ = false;
  std::int32_t stream_frames_ = 0;
  DemoState state_;
  desktop::SaveSys save_sys_;
  std::shared_ptr<desktop::CardAccess> card_;
  std::unique_ptr<TitleMenu> menu_;
  ScreenFade fade_;
  desktop::View view_;
  const NewGame* newgame_ = nullptr;
  std::uint8_t volume_ = 255;
  std::uint32_t frame_ = 0;
  std::uint8_t parody_ = 0;
  std::uint8_t boot_logos_ = 1;
  std::uint8_t variant_ = 0;
  std::uint8_t skip_ = 0;
};

}  // namespace tovel::demo
