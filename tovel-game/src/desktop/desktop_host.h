#pragma once
// The desktop's event host: how the event scripts reach the desktop. It lives for one
// step of the event machine and holds the screen it acts on (the set-up's message window
// and save context, or the running desktop screens) and the scene's core.
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/savedata.h"
#include "tovel/desktop/message_slot.h"
#include "tovel/desktop/save_context.h"
#include "tovel/event/host.h"
#include "tovel/game/desktop_scene.h"

namespace tovel::desktop {
class DesktopState;
}
namespace tovel::toppage {
class TopPageScreen;
}

namespace tovel {

namespace log {
class Target;
}

// Logs the lines the host wrote, at debug level under the scene's target, and empties
// the list.
void drain_trace_lines(DesktopCore& core, const log::Target& target);

class DesktopEventHost : public event::EventHost {
 public:
  // The set-up form: the window may be absent.
  DesktopEventHost(desktop::MessageSlot* window, desktop::SaveContext& context, DesktopCore& core);
  // The running desktop.
  DesktopEventHost(desktop::DesktopState& screens, DesktopCore& core);
  // The top page.
  DesktopEventHost(toppage::TopPageScreen& page, DesktopCore& core);

  SaveData& save;

  // --- Commands ---
  void sound_effect(std::int32_t n);
  void change_request(std::int32_t num, std::int32_t sf);
  void change_scene(event::i16 a, event::i16 b, event::i16 c, event::i16 d, event::i16 e, event::i16 f);
  std::uint32_t area(event::i16 n);
  void message_open(const event::MessageRequest& request);
  void message_close();
  void announce(const event::DesktopTarget& target);
  void name_entry_start();
  void name_entry_end();
  void stream(event::i16 n);
  void sound(event::i16 kind, event::i16 a, event::i16 b, event::i16 c);
  void begin(event::HostTask task);
  void end(event::HostTask) {}
  void play_pass_done() {}
  void clear_gate_murk() {}
  void desktop_message_done();
  void desktop_menu_open();
  void staff_roll_sleep();
  void staff_roll_done();
  void set_frame_rate(event::i16 n);
  void load_overlay(event::OverlayId id);

  // --- Queries ---
  bool busy(event::HostTask task);
  std::int32_t message_check();
  bool name_entry_step();
  bool desktop_menu();
  bool pad_pushed(std::uint32_t mask);
  void moggle_mail();
  void bgm_control();
  std::optional<event::StoryAreaEntry> story_area(event::i16 code);
  void pause_block(bool block);

 private:
  desktop::SaveContext& context();
  // Opens lines in the screen's window: the desktop's, the top page's or the set-up's;
  // false when there is none.
  bool open_lines(std::uint8_t window_mode, std::uint32_t speaker, const desktop::OptText& name,
                  const std::vector<desktop::TextBytes>& lines, bool setup_window);
  void push(ModeRequest request) { core_.requests.push_back(std::move(request)); }

  desktop::MessageSlot* window_ = nullptr;
  desktop::SaveContext* setup_context_ = nullptr;
  desktop::DesktopState* screens_ = nullptr;
  toppage::TopPageScreen* page_ = nullptr;
  DesktopCore& core_;
};

}  // namespace tovel
