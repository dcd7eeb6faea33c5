#pragma once
// The menu controller: the words the field menus keep between frames, the lists, the
// field UI's save record (its generator, card access and card step), the control
// sequence's queue, the random source and the fade layers. A fresh one is made when the
// field UI is built and whenever the running world re-enters its field state.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tovel/battle/item.h"
#include "tovel/data/mt19937.h"
#include "tovel/demo/screen_fade.h"
#include "tovel/desktop/card_access.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/noise.h"
#include "tovel/desktop/savesys.h"
#include "tovel/fieldui/chat_msg.h"
#include "tovel/fieldui/disp.h"
#include "tovel/fieldui/events.h"
#include "tovel/fieldui/hud.h"
#include "tovel/fieldui/lists.h"
#include "tovel/fieldui/menus/fountain_words.h"
#include "tovel/fieldui/menus/gate_words.h"
#include "tovel/fieldui/menus/item_words.h"
#include "tovel/fieldui/menus/murk_words.h"
#include "tovel/fieldui/menus/option_words.h"
#include "tovel/fieldui/menus/party_words.h"
#include "tovel/fieldui/menus/present_words.h"
#include "tovel/fieldui/menus/registry_words.h"
#include "tovel/fieldui/menus/target_words.h"
#include "tovel/fieldui/menus/status_words.h"
#include "tovel/fieldui/menus/talk_words.h"
#include "tovel/fieldui/menus/trade.h"
#include "tovel/fieldui/pc_card.h"
#include "tovel/fieldui/render.h"
#include "tovel/fieldui/talk.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct PersonalData;
struct CharaView;

// A command of a control sequence: a step of the item's use, as the world wrote it. The
// step plays the ones it understands and hands the rest to the host.
using ControlCommand = battle::item::ItemStep;
using ControlCommands = std::vector<ControlCommand>;

// A readable item's pages as the control sequence shows them: three lines a page, the
// page shown and where the page's opening and closing delays stand.
struct PageList {
  std::vector<std::array<Bytes, 3>> pages;
  std::size_t index = 0;
  std::uint8_t phase = 0;
  std::int32_t delay = 8;
  bool operator==(const PageList&) const = default;
};

// The control sequence's queue word: no sequence, the item-use marker (the use's
// commands have not arrived), or an open first-in first-out queue.
struct NoSequence {
  bool operator==(const NoSequence&) const = default;
};
struct ItemUseMarker {
  bool operator==(const ItemUseMarker&) const = default;
};
using ControlQueue = std::variant<NoSequence, ItemUseMarker, std::deque<ControlCommand>>;

// The field UI's random source: a boxed generator, or a plain 64-bit value that mirrors
// the running world's.
using RandomSource = std::variant<std::unique_ptr<Rand>, std::uint64_t>;
// The next unsigned 31-bit number of the source: the generator's next draw, or the plain
// value stepped as the world steps it.
std::uint32_t field_rand(RandomSource& source);
// A random burst: three draws, (0, 10 + r1 % 10, 15 + r2 % 10, 4 + r3 % 10).
DisplayRequest noise_burst_request(RandomSource& source);

// The talk machinery's leftover request; kind 2 is none.
struct TalkRequest {
  std::uint8_t kind = 2;
  std::array<std::uint8_t, 15> bytes{};
  bool operator==(const TalkRequest&) const = default;
};

// The open record book, as the book module implements it: one frame step that answers
// its sprite batches.
class RecordBook {
 public:
  virtual ~RecordBook() = default;
  virtual DrawList step(FieldUiState& state, FieldUiFrame& frame) = 0;
  // 1 while the book is shown, 0 once it has finished and may be closed.
  virtual std::uint8_t phase() const { return 1; }
  // The area host's word that the book's cover stream has ended or could not play.
  virtual void stream_done() {}
};

namespace book {
// The record book a control sequence opens, over the volume's book and world groups.
std::unique_ptr<RecordBook> open_record_book(FieldUiState& state, std::uint32_t book);
}  // namespace book
using BookOpenFn = std::unique_ptr<RecordBook> (*)(FieldUiState& state, std::uint32_t book);

// The drain's record: whether its result has come (the host writes it when it carries
// out the drain's side effect), the result messages shown, and the result itself.
struct DrainRecord {
  bool done = false;
  std::int32_t first_message = 0;
  std::int32_t shown = 0;  // at most four
  std::int32_t kind = 0, value = 0;
  std::uint8_t selector = 0;
  std::optional<std::uint32_t> item;  // the item word the result gave
  bool operator==(const DrainRecord&) const = default;
};

// What the battle's drain result answers for a save block and volume: the result's kind
// (its messages start at row 4 x (kind - 1)) and, when the drain yields one, the item
// word it adds to the save block.
struct DrainOutcome {
  std::int32_t kind = 0;
  std::optional<std::uint32_t> item;
  bool operator==(const DrainOutcome&) const = default;
};
using DrainResultFn = std::optional<DrainOutcome> (*)(SaveData& save, std::int32_t volume);
// The battle's drain result is not built yet: no drain yields anything.
std::optional<DrainOutcome> no_drain_result(SaveData& save, std::int32_t volume);

// The words the skill, creature, breeder and tutorial menus keep between frames.
struct FieldMenuWords {
  std::int16_t panel = 0;       // the side panel's transition word
  std::int16_t skill_page = 3;  // 1 on the bracelet's page, else 3
  std::uint32_t grey_rows = 0;  // bit i: list row i is drawn grey
  std::int16_t sub_mode = 0;    // which of a screen's lists takes the pad
  std::uint32_t chosen = 0;     // the chosen item: kind in the high half, id in the low
  std::int16_t saved_cursor = 0;
  bool leave = false;           // the visit ends when the screen closes
  std::int32_t fade = -1;       // the fade layer a menu started, -1 none
  std::int16_t fade_active = 0;
  std::int16_t talk_variant = 0;
  std::int32_t invited = 0;     // the member the invitation lesson asks in
  std::array<std::int32_t, 3> party_display{-1, -1, -1};
  bool operator==(const FieldMenuWords&) const = default;
};

// A party member's reaction to one given item: kind 1 when the talk module takes over, else
// the reaction's own text for the trade to show.
struct GiftReaction {
  std::int32_t kind = 0;
  Bytes text;
};
using GiftReactionFn = GiftReaction (*)(FieldUiState& state, FieldUiFrame& frame, std::int32_t partner_index,
                                        std::int16_t character, std::int32_t code, std::int32_t id,
                                        std::int32_t count);
// The talk module's reaction: the thanks talk, and the talk takes over.
GiftReaction gift_reaction(FieldUiState& state, FieldUiFrame& frame, std::int32_t partner_index,
                           std::int16_t character, std::int32_t code, std::int32_t id, std::int32_t count);

struct MenuController {
  // The save record.
  std::uint8_t own_generator = 0;  // 0: the world's generator is lent in and out
  std::unique_ptr<Mt19937> generator = std::make_unique<Mt19937>();
  std::unique_ptr<desktop::CardAccess> card = std::make_unique<desktop::NoCard>();
  desktop::SaveSys save_sys;
  std::uint8_t card_busy = 0;
  std::int32_t card_setting_a = 0, card_setting_b = 0;

  std::vector<MenuList> lists;
  std::vector<std::uint32_t> book_words;

  std::int32_t talk_kind = 0, talk_id = 0, talk_tagged = 0;
  std::array<std::int32_t, 17> drain_results;
  std::int64_t drain_count = 0;
  ChatLines chat;
  desktop::MessageBox box;
  ControlQueue queue = NoSequence{};
  std::uint8_t end_mode = 0;
  // Where the control sequence stands: the step state, its wait counter and the page list.
  std::uint32_t control_state = 0;
  std::int32_t control_wait = 0;
  std::optional<PageList> pages;
  TalkRequest talk_request;
  std::optional<TalkRun> talk;  // none while no talk runs
  RandomSource random = std::uint64_t{1};
  demo::ScreenFade fade;
  std::unique_ptr<RecordBook> book;
  // Cleared while an opening record book has the field covered.
  std::uint8_t ui_open = 1;
  std::array<std::int32_t, 4> party_rows{-1, -1, -1, -1};

  // The menu words.
  MenuId current = kNoMenu, requested = kNoMenu;
  std::int16_t window_state = 0;  // 0 closed, 1 opening, 2 open, 3 closing
  std::int16_t allow_state = 1;   // 0 while menus are banned, 3 while held
  std::int16_t cover_state = 0;
  std::int16_t dim_state = 1;
  std::int16_t gauge_state = 0;
  std::uint16_t open_request = 0xFFFF;  // negative as i16: none; bit 12: without the sound
  std::int16_t open_request_arg = 0;    // 1 when a host or the event program asked
  std::int16_t hold = 0;
  std::int16_t phase = 0, sub_phase = 0;
  std::int16_t host_open = 0;
  std::int16_t lock_on = 0;
  std::int16_t menu_ban = 0, ban_override = 0, target_ban = 0;
  std::int16_t noise = 0;
  std::int16_t occupied_pens = 0;
  // The flag race menu's flag and the word after it: while the flag is set with the word
  // 0, closing the menus leaves the field panel away.
  std::int16_t race_flag = 0, race_hold = 0;
  // What the open menu keeps between frames.
  std::int16_t step = 0, sub_counter = 0;
  std::array<std::int16_t, 2> sub_lists{};
  std::int16_t window_transition = 0;
  std::array<std::int16_t, 2> menu_windows{};
  std::uint32_t top_disabled = 0;  // the top menu's disabled entries
  // The list window slides in from this offset after a close.
  std::int16_t window_offset = 0;
  std::int16_t second_cursor = 0;
  FieldMenuWords menu_words;
  // The record menu's panel: 0 none, 1 the card slots, 2 the save files.
  std::int16_t record_panel = 0;
  // The character talked to, as the talk menus name it for its card, and the trade the
  // player composes with it.
  PcSource talk_partner;
  TradeOffer trade;
  // What the talk and merchant menus keep between talks.
  TalkWords talk_words;
  ShopWords shop_words;
  ShopDrawCache shop_draw_cache;
  // The drain menu's record, its fade layer and the selection the target menu made; the
  // scene step's flags, scene number and fade layer.
  DrainRecord drain;
  std::int32_t drain_fade = -1;
  std::int32_t selection = 0;
  std::uint32_t scene_flags = 0;
  std::int32_t scene_number = 0;
  std::int32_t scene_fade = -1;
  // The item, get-item and leave menus' words.
  ItemMenuWords item_words;
  // The status, equipment and party-window menus' words.
  StatusMenuWords status_words;
  // The gate skill's screen: its target, fade, flashes, dial mask and scene.
  MurkWords murk;
  // The warp gate's menus' words.
  GateWords gate;
  // The party menus' words, the chat menu's and the orders menus' record.
  PartyMenuWords party_words;
  ChatMenuWords chat_words;
  OrderRecord orders{};
  // Set while the equipment menu shows a party member that an order opened it on; any
  // other menu change clears it.
  std::uint8_t member_equipment = 0;
  // The present and target menus' words.
  PresentWords present_words;
  TargetWords target_words;
  // The fountain menus' words and the option pages'.
  FountainWords fountain_words;
  OptionWords option_words;
  RegistryWords registry_words;

  // The update driver's own: the step it carries out next frame, whether a party view
  // has been seen, and this frame's sprite batches.
  std::optional<MenuStep> pending;
  // The display pass's layers and levels, and the view the focus panel keeps.
  MenuLayers layers;
  MenuLevels levels;
  // The requests carried out on the screen noise this frame, in order.
  std::vector<DisplayRequest> display_requests;
  // The screen noise the requests drive; made at the first request.
  std::optional<desktop::Noise> screen_noise;
  // The way a key item's fade hands on to the key item menu's leave.
  std::optional<std::uint8_t> leave_way;
  bool started = false;
  // The display pass runs only once the driver has made the display state, from the
  // frame after the first party view.
  bool display_made = false;
  DrawList batches;
  // This frame's 3-D scene draws, which the display pass leaves to the host's renderer.
  std::vector<MurkSceneDraw> scene_draws;
  // The party panels' shake and flash countdowns, one a party slot; the display pass
  // counts them down.
  std::array<std::uint8_t, 3> panel_shake{}, panel_flash{};
  // The field HUD's markers, focus panel, icon row and mail countdown.
  HudState hud;
  CursorGlow glow;

  // Made, moved and ended in ctrl.cpp: the queue's item steps (39 kinds) and the rest
  // of its members would otherwise have their moves and destructors generated in every
  // unit that holds a field UI state.
  MenuController();
  MenuController(MenuController&&);
  MenuController& operator=(MenuController&&);
  ~MenuController();

  // The open menu id the world is told: the current id when no switch is pending, else
  // the record count minus one; -1 when idle.
  std::int32_t open_menu_id() const;
  bool idle() const { return open_menu_id() == -1; }
};

// The record of a menu id: the id read as signed, a negative one reading record 0 and one
// past the end the last; an empty list stops.
MenuList& menu_list(std::vector<MenuList>& lists, MenuId id);
const MenuList& menu_list(const std::vector<MenuList>& lists, MenuId id);

// A menu's two handlers: the update returns the work left for the next frame, the draw
// fills the controller's layers. An empty slot acts as an unknown id.
using UpdateHandler = std::optional<MenuStep> (*)(FieldUiState&, FieldUiFrame&);
using DrawHandler = void (*)(FieldUiState&, FieldUiFrame&);
struct MenuSlot {
  UpdateHandler update = nullptr;
  DrawHandler draw = nullptr;
};
// The ids the handlers know: 0 to 91.
inline constexpr std::size_t kMenuIds = 92;

// The work a step hands on to: the follow-ups of the completing kinds and the other
// menus' continuations. An empty slot logs once and completes.
enum class Continuation : std::uint8_t {
  TopHelp, TopEntry5, Target, ChatClose, OrdersChatClose, Gate, ChatTutorial, GetItem, Murk, Drain, Option,
  SceneWait, Fountain, Merchant, Talk, TradeFinish, Shop, RecordReturn, Breeder, CreatureAnswer, Registry, kCount
};
using ContinuationFn = std::optional<MenuStep> (*)(FieldUiState&, FieldUiFrame&, const MenuStep&);
// A menu partner's name, talk number (0: it has no talk) and character number.
struct PartnerCard {
  Bytes name;
  std::uint32_t talk = 0;
  std::int32_t character = 0;
  bool operator==(const PartnerCard&) const = default;
};
using PartnerCardFn = std::optional<PartnerCard> (*)(const FieldUiFrame& frame, const CharaView& view);
// Until the character cards carry their talk numbers: the view's own name and no talk.
std::optional<PartnerCard> view_partner_card(const FieldUiFrame& frame, const CharaView& view);

struct MenuHandlers {
  std::array<MenuSlot, kMenuIds> menus{};
  std::array<ContinuationFn, std::size_t(Continuation::kCount)> continuations{};
  // Stands in for the control sequence's step when set; the real step runs otherwise.
  UpdateHandler control = nullptr;
  DrainResultFn drain_result = &no_drain_result;
  // The partner's card as the breeder and creature menus read it: its name and talk
  // number.
  PartnerCardFn partner_card = &view_partner_card;
  // A party member's reaction to an item it was given in a trade (the talk module's).
  GiftReactionFn gift_reaction = &fieldui::gift_reaction;
  // The record book a control sequence's book command opens.
  BookOpenFn open_book = &book::open_record_book;

  // The slot of an id below 92; any other id stops.
  MenuSlot& slot(MenuId id);
  ContinuationFn& at(Continuation c) { return continuations[std::size_t(c)]; }
};
// The module that owns an id's handlers and whether it draws through the draw dispatch,
// by the menu-id table; ids past 91 are no module's.
const char* menu_module(MenuId id);
bool menu_draws(MenuId id);

// A fresh core from the personal data's templates, with the given random source: no menu,
// no open request, every window closed but the field panel (coming in from alpha -48),
// no pending step, description records keyed -2, no card, an unseeded generator, no book.
MenuController build_core(const PersonalData& personal, RandomSource random);
// What a rebuild keeps of the old core: the lists merged (`merge_menu_lists`), the word
// list, the open book and the card access with its settings.
void reset_keep(MenuController& fresh, MenuController& old);
// The list table and the word list beside it, as the session carries them on.
MenuListSnapshot menu_snapshot(const FieldUiState& state);
// The panel of party slot 0 to 2 shakes by `amount` and flashes for four frames.
void shake_member_panel(FieldUiState& state, std::int32_t slot, std::uint8_t amount);

// The frame's controller step, in its fixed order, answering the frame's draw items.
DrawList update_driver(FieldUiState& state, FieldUiFrame& frame);
// The menus' update and draw: the handlers of the open menu.
std::optional<MenuStep> menu_update_dispatch(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> unknown_menu(FieldUiState& state, FieldUiFrame& frame, MenuId id);
void menu_draw_dispatch(FieldUiState& state, FieldUiFrame& frame);
// The display pass (disp.h's fieldui_disp).
void display_pass(FieldUiState& state, FieldUiFrame& frame);
// Carries out a step the update driver took: its completion or its continuation, and the
// display pass when the step leaves nothing pending.
std::optional<MenuStep> run_menu_step(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step);
// An item use for the host (kind 15; kind 59 with its third number) and the queue word's
// item-use marker, with the way the menus leave once the use's commands have run.
// The cursor steps of the current menu's list from the pad's repeat bits. Bit 0 of the
// answer: the row moved; bit 1: the column or the horizontal value moved. Flags bit 1
// clamps rows (and the vertical value), bit 0 columns (and the horizontal value).
std::uint32_t cursor_step_list(FieldUiState& state, std::int32_t columns, std::uint32_t flags, std::int32_t margin,
                               const FieldUiFrame& frame);
std::uint32_t cursor_step_grid(FieldUiState& state, std::int32_t columns, std::uint32_t flags, bool notify,
                               const FieldUiFrame& frame);
// Bit 0 of the answer: the vertical value moved; bit 1: the horizontal one.
std::uint32_t adjust_values(FieldUiState& state, std::int32_t x_min, std::int32_t x_max, std::int32_t y_min,
                            std::int32_t y_max, std::uint32_t flags, std::int32_t x_step, std::int32_t y_step,
                            const FieldUiFrame& frame);
// A message window's result codes up to code 255: code 0 a sound (kind 2), code 11 the
// confirm (kind 9); others are skipped.
void push_codes_as_events(const FieldUiFrame& frame, std::span<const desktop::MenuCode> codes);
void push_codes_as_events(std::vector<FieldUiEvent>& events, std::span<const desktop::MenuCode> codes);
// A menu sound (kind 2): 16 opened, 17 cursor, 18 confirm, 19 cancel, 20 refused.
void push_se(const FieldUiFrame& frame, std::int32_t code);

// Menu changes: the window closes first (state 3) and the driver switches when it has.
void goto_menu(FieldUiState& state, MenuId id);
// The child under the current list's cursor; none past the end of the children. The
// leave menu (10) notes action 14 as tried and, while action 14 is locked, closes the
// menus instead (a close step).
std::optional<MenuStep> open_child_menu(FieldUiState& state, FieldUiFrame& frame);
// Closes every menu back to the field: the window and the menu frame close, kind 6 when a
// menu paused the field, then the display pass. Answers whether the field was paused.
bool close_to_field(FieldUiState& state, FieldUiFrame& frame);
// Closes the menus to the field with the closing menu's 56 bytes: a step of tag 0 with
// the paused flag, after kind 6 when the field was paused and the display pass.
MenuStep close_menu(FieldUiState& state, FieldUiFrame& frame,
                    std::span<const std::uint8_t, MenuStep::kCloseBytes> bytes);
// Opens at once with the sound (pausing the field); the quiet form leaves the window and
// plays nothing.
void open_menu_now(FieldUiState& state, MenuId id, const FieldUiFrame& frame);
void open_menu_quiet(FieldUiState& state, MenuId id, const FieldUiFrame& frame);

// Pauses the field for a menu (kinds 5, 8 with 1, 23) and marks it paused; the get-item
// flow pushes the same.
void pause_field(FieldUiState& state, const FieldUiFrame& frame);
inline constexpr auto& push_getitem_events = pause_field;
// Turns the character towards or away from the player (kind 21).
void push_event_21(const FieldUiFrame& frame, std::int32_t reference, std::int16_t value);
// A breeder's or fountain's 16-byte record for the area scene (kind 58).
void push_event_58(const FieldUiFrame& frame, std::span<const std::uint8_t, 16> record);
// Tells the field it may go on (kind 6) when a menu paused it, runs the display pass and
// answers whether it was paused.
bool resume_field(FieldUiState& state, FieldUiFrame& frame);
// The frame's partner becomes the record (its previous one kept as the saved copy when the
// character changes); kind 13 with its reference, or 12 for none, every time.
void set_partner_record(FieldUiFrame& frame, const std::optional<CharaView>& record);
// The first party member's chat line into a balloon (when there is one), and kind 19 with
// the text for the world in every case.
void post_chat_line(FieldUiState& state, const FieldUiFrame& frame, std::span<const std::uint8_t> text);

void push_item_use(FieldUiState& state, FieldUiFrame& frame, std::int32_t user, std::int32_t item,
                   std::uint8_t end_mode);
void push_key_item_use(FieldUiState& state, FieldUiFrame& frame, std::int32_t user, std::int32_t item,
                       std::int32_t third, std::uint8_t end_mode);
// The frame's save masks and the player names of its save image; 0 and no names without
// one. The names are read afresh at each call into the frame's own record, which the
// reference names.
std::uint32_t frame_confirm_mask(const FieldUiFrame& frame);
std::uint32_t frame_cancel_mask(const FieldUiFrame& frame);
const desktop::PlayerNames& frame_names(const FieldUiFrame& frame);
// Steps the own box with the frame's pad and confirm mask and pushes its codes as events;
// the box's answer, 0 while it waits.
std::uint32_t step_own_box(FieldUiState& state, const FieldUiFrame& frame);

// The control sequence's step, run once from a resumed item use.
std::optional<MenuStep> control_step(FieldUiState& state, FieldUiFrame& frame);

}  // namespace tovel::fieldui
