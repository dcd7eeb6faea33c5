#pragma once
// The title desktop's memory-card screens: the boot check that runs the save system's
// start-up card check, the load dialog (a card, then one of its twelve slots) and the
// import dialog over the save system's second directory. The save system does the card
// work; a dialog shows its messages, asks its questions, moves the cursors, draws the
// card list, the slot list and the highlighted slot's summary and plays the menu sounds.
#include <cstdint>
#include <optional>
#include <utility>

#include "tovel/demo/request.h"
#include "tovel/desktop/sprite.h"
#include "tovel/input/pad.h"

namespace tovel::desktop {
class Layers;
struct SaveSys;
}  // namespace tovel::desktop

namespace tovel::demo {

struct TitleFrame;
struct TitleTexts;

using Bytes = std::vector<std::uint8_t>;

// What a dialog draws with: the frame's layers, the texts (none: nothing is drawn) and
// the title's frame counter (the cursor's blink and the wait marker's pulse).
struct CardDraw {
  desktop::Layers& layers;
  const TitleTexts* texts = nullptr;
  std::uint32_t frame = 0;
};

// The pad and the save's confirm and cancel buttons.
struct CardPad {
  PadFrame pad;
  std::uint32_t confirm = 0, cancel = 0;
};

// One text a dialog drew: what a text dump of the frame shows.
struct CardText {
  Bytes text;
  float x = 0, y = 0;
  std::size_t colour = 0;
  bool operator==(const CardText&) const = default;
};

namespace card_sound {
inline constexpr std::uint32_t kConfirm = 4, kCancel = 7, kMove = 6, kLoaded = 74;
}

struct CardDialog {
  // Per-frame flags, read and cleared by the next cursor step.
  static constexpr std::uint32_t kNoAnswer = 1, kChoiceMode = 2, kNoAnswerSound = 4, kNoMoveSound = 8,
                                 kLocked = 0x10;
  static constexpr std::uint32_t kStateCards = 0, kStateCardWork = 1, kStateSlots = 2, kStateSlotWork = 3;
  // The kanji colours of ordinary text, another volume's label and a Parody Mode label.
  static constexpr std::size_t kTextColour = 7, kVolumeColour = 6, kParodyColour = 18;

  std::optional<desktop::Sprite> sprite;
  std::uint64_t chosen_slot = 0;
  std::uint32_t latch = 0;
  std::uint32_t flags = 0;
  std::uint32_t state = kStateCards;
  std::int32_t answer = 0;
  std::int32_t card = 0;
  std::int32_t shown_slot = 0;
  std::uint32_t pitch = 17;
  std::uint32_t card_x = 75, card_y = 119;
  std::uint32_t list_x = 75, list_y = 102;
  std::uint32_t message_x = 165, message_y = 229;
  std::uint32_t summary_x = 165, summary_y = 102;
  std::int16_t kind = 0;  // 0 load, 1 import
  std::int16_t list_max = 1, list_min = 0, cursor = 0;
  std::uint16_t choice = 0;  // 0 No, 1 Yes
  std::int16_t repeat_counter = 0, repeat_threshold = 30;
  std::uint16_t layer = 129;
  std::uint8_t loaded = 0;
  std::uint8_t restart = 0;
  std::uint8_t confirm_only = 0;
  std::uint32_t boot_state = 0;
  std::int32_t boot_outcome = 0;
  // The flags the last cursor step read before it cleared them: the frame's silence.
  std::uint32_t flags_seen = 0;
  // The texts of the dialog's last frame, in drawing order (none without texts).
  std::vector<CardText> drawn;

  static CardDialog load_dialog();
  static CardDialog import_dialog();
  static CardDialog boot_dialog();

  // One frame of the load or import dialog: 1 from the frame the load-finished message
  // is acknowledged (slot work only), -1 on the frame the card choice is cancelled, else 0.
  std::int32_t step(const CardDraw& draw, const CardPad& pad, desktop::SaveSys& sys, DemoRequests& requests);
  // One frame of the boot check: -1 running before any question, 0 running after one, 1
  // finished without a question, 2 finished after one.
  std::int32_t boot_step(TitleFrame& frame);
  void boot_frame(TitleFrame& frame);

  // Moves the list cursor or the yes/no choice, sets the answer, plays the menu sounds
  // and clears the flags; gives the choice.
  std::uint16_t cursor_step(const CardPad& pad, DemoRequests& requests);

  void draw_messages(const CardDraw& draw, std::uint32_t status, int mode);
  void draw_choice(const CardDraw& draw, std::uint16_t choice, int mode);
  void draw_cursor(const CardDraw& draw, float x, float y, bool small, std::uint32_t status);
  void draw_wait_marker(const CardDraw& draw, float x, float y);
  void prepare_sprite(const TitleTexts* texts);
  void draw_slot_list(const CardDraw& draw, std::uint32_t status);
  void draw_slot_info(desktop::Layers& layers, const TitleTexts* texts, const desktop::SaveSys& sys,
                      std::uint64_t slot, std::int32_t number);

 private:
  void put_text(desktop::Layers& layers, const TitleTexts* texts, float x, float y, std::size_t colour,
                std::span<const std::uint8_t> text);
  void start_card_work(desktop::SaveSys& sys) const;
  void back_to_cards(desktop::SaveSys& sys);
  void question(const CardPad& pad, desktop::SaveSys& sys, DemoRequests& requests);
  bool acknowledged(const CardPad& pad) const;
  void card_choice(const CardDraw& draw, desktop::SaveSys& sys);
  void card_work(const CardDraw& draw, const CardPad& pad, desktop::SaveSys& sys, DemoRequests& requests);
  void slot_list(const CardDraw& draw, const CardPad& pad, desktop::SaveSys& sys, DemoRequests& requests);
  void slot_work(const CardDraw& draw, const CardPad& pad, desktop::SaveSys& sys, DemoRequests& requests);
};

// One Shift-JIS text in the dialogs' style at (x, y) on the layer; nothing without texts.
void draw_card_text(std::int16_t layer, desktop::Layers& layers, const TitleTexts* texts, float x, float y,
                    std::size_t colour, std::span<const std::uint8_t> text);
// The label of a slot saved in another volume, and its colour.
std::pair<Bytes, std::size_t> volume_label(const TitleTexts& texts, std::span<const std::uint8_t> number,
                                           std::uint8_t volume);
// The play time line's clock: hours in three places blank-padded, minutes, seconds.
Bytes play_clock(std::uint32_t frames);

}  // namespace tovel::demo
