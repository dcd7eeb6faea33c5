// The chat menu's phases, its orders and tactics, the report of changed orders on a
// cancel, and the draw that the tutorial's chat lesson borrows.
#include "tovel/fieldui/menus/chat.h"

#include <algorithm>

#include "tovel/fieldui/menus/party_menus.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "party_flow.h"
#include "town_menu.h"

namespace tovel::fieldui {

namespace {

namespace fm = field_menu;
using town_menu::Answer;

constexpr MenuId kChatMenu = 3, kChatLesson = 83, kMemberOrders = 71;
constexpr std::uint64_t kOrder = 18, kOrderChanged = 20;
constexpr std::size_t kGroupTactic = 26483;
constexpr std::int16_t kColumnFade = -24;
// The last two are offsets into the shared order_names list: field orders start at 0, the four
// tactics at 8 and the town orders at 16. The field commands use the same offset of 8 for tactics,
// but the town commands have their own list starting at 0.
constexpr std::int32_t kTactics = 4, kTacticRows = 8, kTownRows = 16;
// The pieces of the chat line: before an order, and after a tactic.
constexpr std::size_t kOrderPiece = 5, kTacticPiece = 6;
constexpr std::size_t kChatTextLayer = 6;

std::int32_t present_members(const FieldUiFrame& frame) {
  return std::int32_t(std::ranges::count_if(frame.world.party, [](const auto& p) { return p.has_value(); }));
}

// Returns a reference, so the empty fallback has to be static. The sign is tested before the cast,
// since a negative index would turn into a huge one.
const Bytes& text_at(const TextList& list, std::int32_t i) {
  static const Bytes kEmpty;
  return i >= 0 && std::size_t(i) < list.size() ? list[std::size_t(i)] : kEmpty;
}

// An index outside the list gives command 0.
std::int32_t command_at(const std::vector<std::int32_t>& list, std::int32_t i) {
  return i >= 0 && std::size_t(i) < list.size() ? list[std::size_t(i)] : 0;
}

// Joins the pieces without separators. It takes pointers, so each text must outlive the call;
// text_at meets this by returning texts of the list or its static empty one.
Bytes chat_line(std::initializer_list<const Bytes*> pieces) {
  Bytes out;
  for (const Bytes* p : pieces) out.insert(out.end(), p->begin(), p->end());
  return out;
}

// The order to each member present, in party order, then the player's line.
std::optional<MenuStep> give_order(FieldUiState& state, FieldUiFrame& frame, std::int32_t command, const Bytes& line) {
  // Slot 0 is the player, who gets no order; an empty slot is passed over.
  for (std::size_t slot = 1; slot < 3; ++slot)
    if (const auto& card = frame.world.party[slot]) frame.push({kOrder, card->reference, command});
  post_chat_line(state, frame, line);
  return party_flow::close_all(state, frame, party_flow::kOrderClose);
}

// Compares what chat_update remembered on opening with the members' present orders. A marker above
// 0 is reported as it stands; marker 0 is reported only if the order words differ from the
// remembered ones. The menus close whether or not anything was reported.
std::optional<MenuStep> report_changes(FieldUiState& state, FieldUiFrame& frame) {
  ChatMenuWords& w = state.ctrl.chat_words;
  for (std::size_t i = 0; i < 2; ++i) {
    const RememberedOrder& r = w.remembered[i];
    const auto& card = frame.world.party[i + 1];
    // A negative marker means nothing was remembered for this place, and a member who is no longer
    // in the party has no reference to report.
    if (r.marker < 0 || !card) continue;
    if (r.marker != 0)
      frame.push({kOrderChanged, card->reference, r.marker});
    else if (card->order_words != r.order)
      frame.push({kOrderChanged, card->reference, 0});
  }
  return party_flow::close_all(state, frame, party_flow::kOrderClose);
}

// Returns a step only when an order was given. Opening the member menu, or confirming a row that
// does not apply, returns nothing and the caller carries on.
std::optional<MenuStep> confirm(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  const PersonalData& p = state.personal;
  const bool field = c.chat_words.sub_mode == 2;
  const std::int32_t row = list.cursor_row, column = list.cursor_column;
  if (field && column == 0)
    return give_order(state, frame, command_at(p.order_commands_field, row),
                      chat_line({&text_at(p.order_actions, kOrderPiece), &text_at(p.order_names, row)}));
  if (field && column == 1 && row >= 0 && row < kTactics) {
    // Row 1 of the tactics reads command 9 and name 9. The command is stored in the save, where
    // group_tactic finds it for the draw, and also goes to the members. Without a save the order
    // is still given.
    const std::int32_t v = command_at(p.order_commands_field, row + kTacticRows);
    if (SaveData* save = fm::frame_save(frame)) save->set_u32(kGroupTactic, std::uint32_t(v));
    return give_order(state, frame, v,
                      chat_line({&text_at(p.order_actions, kOrderPiece), &text_at(p.order_names, row + kTacticRows),
                                 &text_at(p.order_actions, kTacticPiece)}));
  }
  if (!field && column == 0)
    return give_order(state, frame, command_at(p.order_commands_town, row), text_at(p.order_names, row + kTownRows));
  // The member column: the first member needs one in the party, the second both.
  if ((field && column == 2) || (!field && column == 1)) {
    const bool one = frame.world.party[1] || frame.world.party[2];
    const bool both = frame.world.party[1] && frame.world.party[2];
    if ((row == 0 && one) || (row == 1 && both)) {
      // The row is kept, not the party slot: order_member_card later turns it into a member, so
      // row 0 means the second member when the first place is empty.
      c.orders[0] = std::int16_t(row);
      goto_menu(state, kMemberOrders);
      menu_list(c.lists, kMemberOrders).cursor_row = 0;
      c.sub_lists = {-1, -1};
    }
  }
  return std::nullopt;
}

// After an order the driver completes the close; the help is shown again only while the
// chat menu is still the one open.
std::optional<MenuStep> chat_close(FieldUiState& state, FieldUiFrame& frame, const MenuStep&) {
  const MenuController& c = state.ctrl;
  if (c.current == kChatMenu && c.requested == kChatMenu) chat_help(state, frame);
  return std::nullopt;
}

}  // namespace

// Reads the command value that confirm stored, not a row number; 0 stands for no save.
std::int32_t group_tactic(const FieldUiFrame& frame) {
  const SaveData* save = fm::frame_save(frame);
  return save ? std::int32_t(save->u32_at(kGroupTactic)) : 0;
}

void chat_help(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // From step 50 on the refusal box is speaking, so no help is told.
  if (c.step >= 50) return;
  const MenuList& list = menu_list(c.lists, c.current);
  const std::int32_t row = list.cursor_row, column = list.cursor_column;
  std::int32_t index = 0;
  // In town, rows 0 and 1 give entries 14 and 15. In the field, an order row is its own entry and
  // a tactic row is moved by 8, so row 2 reads 10. The member column reads 16 in both.
  if (c.chat_words.sub_mode == 1) index = column == 0 ? row + 14 : 16;
  else if (c.chat_words.sub_mode == 2) index = column == 0 ? row : column == 1 ? row + 8 : 16;
  party_flow::tell_help(state, frame, party_flow::help_entry(state.personal.order_help, index));
}

// Step 0 chooses the phase: 10 for the town list, 20 for the field list, 50 for the refusal when
// the player is alone. Phases 10 and 20 run until an order or a cancel closes the menus.
std::optional<MenuStep> chat_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  ChatMenuWords& w = c.chat_words;
  switch (c.step) {
    case 0: {
      frame.push({event_kind::kMenuOpen, 1});
      set_partner_record(frame, std::nullopt);
      c.cover_state = 1;
      const std::int32_t present = present_members(frame);
      list.rows_shown = std::int16_t(present);
      // The sign is tested before the cast, so a negative parent cannot pass for a menu id.
      w.from_field_menu = list.parent >= 0 && MenuId(list.parent) != kNoMenu;
      if (present < 2) {
        c.window_state = 3;
        list.display = 4;
        // A refusal list that is too short gives two empty lines; the box is still shown and must
        // still be closed.
        const TwoLines alone = state.personal.order_refusals.size() > 1 ? state.personal.order_refusals[1] : TwoLines{};
        c.box.say_hold({fm::opt_text(alone[0]), fm::opt_text(alone[1]), std::nullopt, std::nullopt},
                       frame_names(frame));
        c.step = 50;
        break;
      }
      c.window_state = 1;
      list.display = 9, list.width = 12;
      if (frame.world.place_kind != 0) {
        const bool wide = frame.world.place_kind == 2 && !frame.world.story_area && frame.world.area_sub_kind != 8 &&
                          frame.world.area_sub_kind != 9 && !fm::context_flag_set(frame, fm::kContextSpecialFlag);
        const std::int16_t rows = wide ? 8 : 7;
        list.rows_shown = list.item_count = rows;
        // The cursor survives from the last opening, so it is fitted to the new size: row 7 of an
        // eight-row list becomes row 6 when only seven rows are offered.
        list.cursor_row = std::min<std::int16_t>(list.cursor_row, rows - 1);
        list.cursor_column = std::min<std::int16_t>(list.cursor_column, 2);
        w.sub_mode = 2;
        c.step = 20;
      } else {
        list.rows_shown = list.item_count = 2;
        list.cursor_row = std::min<std::int16_t>(list.cursor_row, 1);
        list.cursor_column = std::min<std::int16_t>(list.cursor_column, 1);
        list.first_row = 0;
        w.sub_mode = 1;
        c.step = 10;
      }
      // Opened from the field menu, the members' orders are remembered to report what the
      // member menu changes.
      w.remembered = {};
      if (w.from_field_menu)
        for (std::size_t i = 0; i < 2; ++i)
          if (const auto& card = frame.world.party[i + 1]) w.remembered[i] = {0, card->order_words};
      break;
    }
    case 10:
    case 20: {
      const std::int16_t rows = list.rows_shown, column = list.cursor_column;
      if (c.step == 10) cursor_step_grid(state, 2, 0, true, frame);
      else cursor_step_list(state, 3, 0, 0, frame);
      // chat_draw draws nothing while the text level is 0 or less, so the new column stays hidden
      // until the level has risen from -24.
      if (list.cursor_column != column) c.levels.text = kColumnFade;
      // The tactic column lowers item_count to 4, so the order column has to restore it from
      // rows_shown.
      if (list.cursor_column == 0) list.item_count = rows;
      if (c.step == 20 && list.cursor_column == 1) {
        list.item_count = kTactics;
        // Coming from order row 6, the cursor lands on the last tactic, row 3.
        list.cursor_row = std::min<std::int16_t>(list.cursor_row, kTactics - 1);
      }
      const Answer a = town_menu::pad_answer(frame);
      if (a == Answer::Cancel) return report_changes(state, frame);
      if (a == Answer::Confirm)
        if (auto step = confirm(state, frame)) return step;
      break;
    }
    case 50:
      if (step_own_box(state, frame) != 0) {
        c.box.close();
        return party_flow::close_all(state, frame, party_flow::kPartyClose);
      }
      break;
    default: break;
  }
  chat_help(state, frame);
  return std::nullopt;
}

void chat_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.levels.text <= 0) return;
  MenuList& list = menu_list(c.lists, c.current);
  const PersonalData& p = state.personal;
  const bool town = c.chat_words.sub_mode == 1;
  const std::int32_t column = list.cursor_column;
  // In town the tabs are read one further on: column 0 shows tab 1 and column 1 shows tab 2.
  list.title = text_at(p.order_tabs, town ? column + 1 : column);
  SprList& texts = c.layers.plain[kChatTextLayer];
  texts.pen.width = 12, texts.pen.height = 16, texts.pen.cell_w = 12, texts.pen.cell_h = 16, texts.pen.page = 1;
  const bool members = town ? column == 1 : column == 2;
  const std::int32_t tactic = group_tactic(frame);
  std::int32_t rows = town ? 2 : list.rows_shown;
  if (!town && column == 1) rows = kTactics;
  if (members) rows = 2;
  for (std::int32_t row = 0; row < std::min(rows, 8); ++row) {
    const Bytes* text = nullptr;
    if (members) {
      const auto member = party_member_row(frame, row);
      // A missing member leaves its line blank; the line's height comes from the row number, so
      // the others do not move up.
      if (!member) continue;
      text = &member->card->name;
    } else {
      const std::int32_t at = town ? row + kTownRows : column == 1 ? row + kTacticRows : row;
      text = &text_at(p.order_names, at);
    }
    // With disabled_rows at 4, row 2 gets colour 0 and the rest colour 7.
    std::size_t colour = (c.chat_words.disabled_rows >> std::min(row, 31)) & 1u ? 0 : 7;
    // The tactic in force gets colour 6 even if its row is disabled. It is found by comparing
    // command values, not rows.
    if (!town && column == 1 && command_at(p.order_commands_field, row + kTacticRows) == tactic) colour = 6;
    if (colour < state.font.colours.size()) texts.set_sprite(state.font.colours, colour);
    texts.pen.alpha = std::min<std::int32_t>(c.levels.text, 128);
    // Rows are 20 apart: row 0 stands at 112 and row 7 at 252.
    texts.pen.x = 53, texts.pen.y = float(112 + 20 * row);
    texts.push_text(*text);
  }
}

void install_chat_menu(MenuHandlers& handlers) {
  handlers.slot(kChatMenu) = {&chat_update, &chat_draw};
  // The lesson shares only the draw; its update is left as it was.
  handlers.slot(kChatLesson).draw = &chat_draw;
  handlers.at(Continuation::ChatClose) = &chat_close;
}

}  // namespace tovel::fieldui
