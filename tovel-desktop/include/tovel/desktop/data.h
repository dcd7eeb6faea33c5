#pragma once
// The desktop's data screen: the player picks one of the two card ports, browses the
// running volume's twelve slots on that card and saves the running game into one. The
// card work is the save machine's: the screen owns one SaveSys and the card it works on,
// shows the machine's messages and questions and feeds the answers back.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/data/title_tables.h"
#include "tovel/desktop/anm.h"
#include "tovel/desktop/card_access.h"
#include "tovel/desktop/desktop.h"
#include "tovel/desktop/mail.h"
#include "tovel/desktop/savesys.h"

namespace tovel::desktop {

class DataScreen {
 public:
  static constexpr std::int32_t kStart = 0, kPorts = 1, kReading = 2, kIdle = 3, kSlots0 = 4, kSlots1 = 5,
                                kSaving = 6, kClosing = 7, kAfterSave = 8;
  static constexpr std::uint32_t kMessagePort = 13, kMessageSlots = 25, kMessageSaved = 28, kMessageChecked = 34,
                                 kMessageFolderMade = 38;

  struct Texts {
    std::vector<std::uint8_t> yes, no, lv, alltime, nodeta, data, clear, parody, vol;
  };

  std::int64_t message_shown = 0, message_number = 0;
  std::int64_t page_shown = 0, page_player = 0;
  Texts texts;
  std::vector<std::optional<std::vector<std::vector<std::uint8_t>>>> messages;
  std::optional<Sprite> cursor_sheet, question_sheet, notice_sheet;
  CursorSheet sheet;
  std::array<AnimPlayer, 3> players;
  SaveSys sys;
  std::unique_ptr<CardAccess> card;
  QrsFileRef desk;
  std::int64_t window_top = 0;
  Viewport question_viewport, slot_viewport;
  std::int32_t fade_alpha = 0, slot_cursor = 1, chosen_slot = 0, state = kStart, port_cursor = 0, shown_slot = -1,
               answer = 0, chime_armed = 1;
  KeyRepeat repeat;  // its counter and delay are the screen's repeat counter and delay
  SlotInfo saved_slot;
  std::uint8_t redraw = 0, list_drawn = 1;

  // The running volume's Title texts and messages; the card starts as no card.
  static DataScreen make(const Title& title, const DesktopAssets& files);
  static DataScreen load(const DesktopAssets& files);

  void set_card_access(std::unique_ptr<CardAccess> access) { card = std::move(access); }
  void open(DesktopContext& context);
  std::int32_t step(DesktopContext& context, const PadState& pad);
  void draw(DesktopContext& context);
  // What the desktop's update does for an active machine each frame: poll the card and,
  // when there is work, do it on the running save.
  void service(SaveData& save);

 private:
  void back_to_ports();
  void start_work();
  void step_ports(DesktopContext& context, const PadState& pad);
  void step_reading(DesktopContext& context, const PadState& pad);
  void step_slots(DesktopContext& context, const PadState& pad);
  void step_saving(DesktopContext& context, const PadState& pad);
  void question(DesktopContext& context, const PadState& pad);
  bool slot_cancel(const PadState& pad, std::uint32_t cancel);
  void draw_message(DesktopContext& context, std::uint32_t number);
  void draw_question(DesktopContext& context, const PadState& pad);
  void draw_cursor(DesktopContext& context, float x, float y, bool in_question);
  void draw_slot(DesktopContext& context, const SlotInfo& record, std::int64_t slot);
};

}  // namespace tovel::desktop
