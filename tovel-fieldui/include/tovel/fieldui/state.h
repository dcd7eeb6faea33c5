#pragma once
// The field UI of one area: the menu controller, the personal data, the textures and the
// font, the two message windows, the frame's output lists, the saved frame, the open
// book and the banner. The area host builds one when it enters an area, steps it once a
// frame through the entry points below in its fixed order, and drops it with the area.
//
//   auto ui = FieldUiState::make(source, archive);       // errors as values
//   ui->run_and_render(pad, input, context, value, frame_counter, &layers);
//   for (const FieldUiEvent& e : ui->events) ...;  ui->events.clear();
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/disc_source.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/message_slot.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/frame.h"
#include "tovel/fieldui/menus/personal.h"
#include "tovel/fieldui/messages.h"
#include "tovel/fieldui/notice_words.h"
#include "tovel/fieldui/render.h"
#include "tovel/fieldui/spr.h"

namespace tovel::desktop {
class Layers;
}

namespace tovel::fieldui {

// One of the running world's menu requests of a frame.
struct WorldMenuRequest {
  static constexpr std::uint16_t kEnd = 0xFFFF;
  std::uint16_t kind = 0;
  std::uint16_t menu_or_arg = 0;  // kind 6: the entry byte; kind 9: the menu
  std::int32_t first_id = 0, second_id = 0;
  std::uint16_t menu = 0;  // kinds 0 to 4
};

// The screen pulse an effect asked for: its frames, its mode, its scale (a console float
// and the word after it), its colour, twenty spare bytes, and its on word, done byte and
// visible byte.
struct PulseRecord {
  std::int32_t count = 0;
  std::uint32_t mode = 0;
  std::array<std::uint32_t, 2> scale{};
  std::uint32_t colour = 0;
  std::array<std::uint8_t, 20> spare{};
  std::uint32_t on = 0;
  std::uint8_t done = 0, visible = 0;
  bool operator==(const PulseRecord&) const = default;
};

struct FieldUiState {
  MenuController ctrl;
  MenuHandlers handlers;
  PersonalData personal;
  TextureSet textures;
  desktop::KanjiFont font;
  std::vector<FieldUiEvent> events;
  DrawList draw;
  desktop::MessageSlot slot;
  std::optional<FieldUiFrame> saved;
  // The frame `run` fills each time: a steady frame copies the host's record over the last
  // one's lists instead of making new ones.
  FieldUiFrame frame_room;
  std::optional<Banner> banner;
  float render_scale = 1.0f;
  std::array<std::int32_t, 4> face_ids{-1, -1, -1, -1};  // the face slots' faces
  bool slot_mode = false;
  std::uint8_t volume = 0;
  TalkPages talk_pages;  // the volume's talk pages; none in a state assembled from parts
  // Set by the effects' pulses; nothing draws it yet.
  PulseRecord pulse;
  // What the world's notices leave here (the area's notice passes write it).
  NoticeWords notices;

  // Identifies the volume, sets up the personal data, loads the scripts (events 2 to 4
  // fill the help maps), the optional "xdhmurk", the font and the textures. The first
  // failure comes back as its sentence; nothing is kept of a failed build.
  static std::expected<std::unique_ptr<FieldUiState>, std::string> make(const DiscSource& source,
                                                                      const Archive& archive);
  // The same with the volume's scripts already at hand.
  static std::expected<std::unique_ptr<FieldUiState>, std::string> make_with(const DiscSource& source,
                                                                           const Archive& archive,
                                                                           const event::ScriptSet& scripts);
  // Assembles a state from its parts: the controller from the personal data with the
  // plain random value 1, then the rest; the volume byte last.
  static std::unique_ptr<FieldUiState> construct(PersonalData personal, TextureSet textures,
                                                 desktop::KanjiFont font, std::uint8_t volume);

  void set_card_access(std::unique_ptr<desktop::CardAccess> card);

  // The area host's frame, in its order.
  void set_slot_mode(bool on);
  // The flags packed into the world's input word: bit 0 idle and no request for menu 74,
  // bit 8 menu ban, bit 16 ban override, bit 24 lock-on.
  std::uint32_t world_flags() const;
  std::int32_t open_menu_id() const { return ctrl.open_menu_id(); }
  // The world's menu requests up to a kind 0xFFFF or the list's end; `first_entry` is the
  // world's first-entry word, which menu 21 asks for.
  void world_requests(std::span<const WorldMenuRequest> requests, std::int32_t first_entry);
  void reset(desktop::SaveContext& context, std::uint64_t& value, std::span<const std::int32_t, 3> rows, bool in_town,
             std::int32_t town_index);
  // One frame; `value` is the world's 64-bit random value, lent beside the context.
  void run(const PadFrame& pad, const HostInput& input, desktop::SaveContext& context, std::uint64_t& value,
           std::int32_t frame_counter);
  void run_and_render(const PadFrame& pad, const HostInput& input, desktop::SaveContext& context,
                      std::uint64_t& value, std::int32_t frame_counter, desktop::Layers* layers);
  // The frame's draw list into the collector.
  void render(desktop::Layers& layers, const desktop::PlayerNames& names) const;
  // The event message window over the area's frame while slot mode is on and the slot
  // holds a window; its result codes go to the event list first.
  std::optional<gs::GsFrame> event_message_frame();
  // Message window result codes as events: code 0 a sound, 11 the confirm, 255 the end.
  void push_codes(std::span<const desktop::MenuCode> codes);
  void resume_item_use(ControlCommands commands, const PadFrame& pad, desktop::SaveContext& context,
                       std::uint64_t& value, std::int32_t frame_counter, desktop::Layers* layers);

  // Random state in and out around the menus: the plain value from the context's value,
  // and, with the own-generator flag 0, the context's generator.
  void lend_in(const desktop::SaveContext& context, std::uint64_t value);
  void lend_out(desktop::SaveContext& context, std::uint64_t& value) const;

  // Other entry points.
  void flash();
  void set_drain_results(std::span<const std::int32_t> values, std::int64_t count);
  // The drain's side effect as the world carried it out: its kind, its value (the lost
  // item's code) and the selector byte; the drain menu stops waiting for it.
  void set_drain_side_effect(std::int32_t kind, std::int32_t value, std::uint8_t selector);
  void start_banner(std::int32_t kind, std::int32_t a, std::int32_t b);
  // The world's lines carry no save image: names in them stay unexpanded.
  void chat_line(std::int32_t speaker, std::span<const std::uint8_t> text) { chat_line(speaker, text, {}); }
  std::vector<std::int32_t> chat_speakers() const;

  // The area's notice steps. A line is the character's chat balloon; a message and a
  // clearing of the slot words are kept as given.
  void post_line(std::uint32_t code, std::span<const std::uint8_t> text, const desktop::PlayerNames& names);
  void post_message(std::uint32_t code);
  void clear_slot_words();
  // The first free of the twelve mark timers takes the mark for 60 frames; false when
  // all twelve run. `run` counts them down.
  bool add_mark(std::uint32_t code, std::int32_t value);
  // The frame's markers, moved out of the list.
  void draw_markers(SprList& markers);
  void restore_lists(const MenuListSnapshot& snapshot);

  // The message windows, as the hosts open, poll and close them: the slot while slot mode
  // is on, else the own box. Opening pushes the request's kind-10 event; polling pushes
  // the window's codes and answers 0 while it waits. The texts take the save's names, and
  // the slot its confirm button too.
  void message_open(const MessageRequest& request, const SaveData& save);
  std::uint32_t message_check(const PadFrame& pad, const desktop::SaveContext& context);
  void message_close();
  // A talk question in the own box: the talk's choices and word, with its question text
  // when the talk pages hold one at the id.
  void talk_ask(std::uint32_t talk_id, const desktop::SaveContext& context);
  // The first `count` pieces (at most four) in the own box.
  void announce(std::span<const Bytes> pieces, std::size_t count, const desktop::PlayerNames& names);
  // One world text framed by the announcement's prefix and suffix, with the save's names
  // (and in the slot its confirm button).
  void announce_text(std::uint32_t text_id, std::span<const std::uint8_t> text, const SaveData& save);
  void chat_line(std::int32_t speaker, std::span<const std::uint8_t> text, const desktop::PlayerNames& names);
  // A line of the order names framed by the order texts.
  void chat_table_line(std::int32_t speaker, std::int32_t index, const desktop::PlayerNames& names);
  // The event host's special item: the talk module's step over a frame of the host's
  // input, its grants added to the inventory; answers the step's answer.
  std::int32_t add_spc_item(const HostInput& input, desktop::SaveContext& context, std::int32_t item,
                            std::span<const std::int32_t, 3> numbers);

  // The event host's methods.
  void menu_ban(bool on);
  void open_menu(std::uint16_t id);
  void item_get_menu();
  void target_forbid(std::int16_t value);
  void noise(std::int16_t value);
  void play_pass_done();

  // The fade's continuation (a step of kind 10) with the step's payload.
  std::optional<MenuStep> fade_step(FieldUiFrame& frame, const MenuStep& step);
  // The key item menu's text (one or two pieces) in the own box, held until confirmed,
  // with the names of the frame's save image.
  void say_key_item(std::span<const Bytes> pieces, const desktop::SaveContext& context);
  // The key item menu's close: a fade step of sub-kind 3 whose flag tells whether the hold
  // flag was set.
  std::optional<MenuStep> close_key_item(FieldUiFrame& frame);

  // The frame context of this state for a frame.
  void fill_context(FieldUiFrame& frame, const PadFrame& pad, desktop::SaveContext& context,
                    std::int32_t frame_counter);
};

// The talk module's special-item step and its grant routine, one function each.
SpecialItemAnswer special_item_step(FieldUiState& state, FieldUiFrame& frame, std::int32_t item,
                                    std::span<const std::int32_t, 3> numbers);
void grant_special_item(desktop::SaveContext& context, std::int32_t row, std::int32_t column, std::int32_t count);

// Byte 26481: party rows of 0 stay 0 while it is set (else they read as row 18).
bool party_row_flag(const SaveData& save);
// Byte 33835: the strong start.
bool strong_start(const SaveData& save);

}  // namespace tovel::fieldui
