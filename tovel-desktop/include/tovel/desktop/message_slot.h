#pragma once
// An optional message box with what drawing it needs, as the desktop host, the top page
// and the field UI keep one, and the narrow faces of the desktop and the area host that
// open and step such boxes.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/save_context.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {

// Message kinds: 0 the bottom window with a text and three rows, 1 the top window with
// up to three lines, 2 the same with its frame hidden so only the lines fade in.
struct MessageSlot {
  KanjiFont font;
  PlayerNames names;
  std::vector<MenuCode> codes;  // what the window's input appends; the holder drains it
  std::optional<MessageBox> box;
  std::optional<ClutTexture> picture;
  std::uint8_t closing = 0;
  std::int32_t close_timer = 0;  // frames
  std::uint32_t confirm_mask = 0;
  std::uint8_t kind = 0;

  static MessageSlot make(KanjiFont font, std::optional<ClutTexture> picture);
  // The volume's font, the window picture (drawn without one when it does not load) and
  // the save's names and confirm button.
  static DataResult<MessageSlot> load(const DiscSource& disc, const Archive& archive, const SaveContext& context);

  // Opens a message, replacing any open one.
  void open(std::uint8_t kind, std::uint32_t flags, OptText text, std::span<const TextBytes> lines);
  // 1 with no message, else the window's answer to this frame's pad (0 while waiting).
  std::uint32_t answer(std::uint32_t pressed, std::uint32_t repeat);
  void close();
  // Takes the save's names and confirm button; returns the button's mask. Also the
  // `MessageBox::load_names` other screens name. Without the button the window would
  // hear no press, and an event waiting on its answer would wait for ever.
  std::uint32_t load_names(const SaveContext& context);
  // The same from a save image a holder keeps outside a context.
  std::uint32_t load_names(const SaveData& save);
};

// Opens an event message of a kind in a box: kinds 1 and 2 show up to three lines in the
// top window (2 with its frame hidden), kind 0 the text and three rows at the bottom.
void open_event_message(MessageBox& box, std::uint8_t kind, std::uint32_t flags, OptText text,
                        std::span<const TextBytes> lines, const PlayerNames& names);

// The player's confirm button as the save block keeps it.
std::uint32_t confirm_mask_of(const SaveData& save);

// The frame of a screen that shows only the slot's message.
gs::GsFrame message_frame(MessageSlot& slot);

// The desktop screens' message opener and the save context their names come from.
class DesktopMessages {
 public:
  virtual ~DesktopMessages() = default;
  virtual const SaveContext& save_context() const = 0;
  virtual void open_message(std::uint8_t kind, std::uint32_t flags, OptText line0, std::span<const TextBytes> lines,
                            std::int32_t count, const PlayerNames& names) = 0;
};

void open_desktop_message(DesktopMessages& desktop, std::uint8_t kind, std::uint32_t flags, OptText line0,
                          std::span<const TextBytes> lines, std::int32_t count);

// What the area host lends the event VM's message wait.
class AreaMessages {
 public:
  virtual ~AreaMessages() = default;
  virtual MessageBox& message_box() = 0;
  virtual std::vector<MenuCode>& codes() = 0;
  virtual const SaveData& save() const = 0;
};

// Steps the host's box with the request's edge bits (its second word) and repeat bits
// (its fourth); a shorter request reads its missing words as 0.
std::uint32_t message_step_for_event(AreaMessages& host, std::span<const std::uint32_t> request);

}  // namespace tovel::desktop
