// The orders menus' phases: the member's order list with its refusals, the skill pages
// of an order with its cost check, and the targets an order can go to, ending in the
// host's kind 47 and the member's chat line.
#include "tovel/fieldui/menus/chat_member.h"

#include <algorithm>
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/skill.h"
#include "tovel/fieldui/menus/target.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "item_flow.h"
#include "party_flow.h"
#include "town_menu.h"

namespace tovel::fieldui {

namespace {

namespace fm = field_menu;
using party_flow::back_to_parent;
using town_menu::Answer;

constexpr MenuId kOrdersMenu = 71, kOrderSkillMenu = 72, kOrderTargetMenu = 73, kEquipMenu = 63;
constexpr std::uint64_t kOrderEvent = 47;
constexpr std::size_t kSkillWords = 7876;
constexpr std::int32_t kMaxTargets = 16, kShownRows = 8;
constexpr std::int16_t kPages = 5;
// 2200.0, the reach of a target order.
constexpr std::uint32_t kTargetReach = 0x45098000u;
// The same 16 bits read as -1 when signed, which is why order_skill_update can test the save's
// words for being 0 or more.
constexpr std::uint16_t kChatNoSkill = 0xFFFF;
// An order skill's area flags: around the player or around the target.
constexpr std::uint32_t kAreaFlags = 0x2000 | 0x4000;
// The order numbers: plain orders, a skill, a target, the equipment.
constexpr std::int16_t kSkillOrder = 5, kTargetOrder = 11, kEquipOrder = 20;

struct OrderRow {
  std::int32_t name;   // the row's entry of the order names
  std::int16_t order;  // its order number
};
// The positions in these tables are relied on elsewhere: equipment_row expects the equipment at 0
// outside battle and 1 inside, acting_row and the grey bits name rows 0, 2 and 3, and orders_help
// lists its entries in the order of kBreakRows. Moving a row means changing those too.
constexpr OrderRow kFieldRows[] = {{18, kEquipOrder}};
constexpr OrderRow kBattleRows[] = {{13, kSkillOrder}, {18, kEquipOrder}, {1, 16}};
constexpr OrderRow kBreakRows[] = {{13, kSkillOrder}, {18, kEquipOrder}, {1, 16}, {12, kTargetOrder}, {14, 3}, {15, 4}};

std::span<const OrderRow> order_rows(const FieldUiFrame& frame) {
  if (frame.world.in_battle == 0) return kFieldRows;
  // The two arrays have different sizes and so different types; the explicit spans give the
  // conditional one common type.
  return frame.world.break_off ? std::span<const OrderRow>(kBreakRows) : std::span<const OrderRow>(kBattleRows);
}

// State 0 is a member able to act; the order rows and the target list both test for it.
std::int16_t card_state(const CharaView& v) { return v.conditions[0]; }

const Bytes& piece(const FieldUiState& state, std::int32_t i) {
  static const Bytes kEmpty;
  const TextList& list = state.personal.order_actions;
  return i >= 0 && std::size_t(i) < list.size() ? list[std::size_t(i)] : kEmpty;
}

void append(Bytes& out, std::span<const std::uint8_t> text) { out.insert(out.end(), text.begin(), text.end()); }

// Gives null for a negative id, an id past the table or no table at all. Callers pass orders[2]
// directly, where -1 stands for no skill.
const battle::SkillRow* skill_row(const FieldUiState& state, std::int32_t id) {
  if (!state.personal.menus.tables || id < 0) return nullptr;
  const auto& rows = state.personal.menus.tables->skills;
  return std::size_t(id) < rows.size() ? &rows[std::size_t(id)] : nullptr;
}

// Puts the first four bytes of the block together, lowest first: 3, 0, 0, 0 gives 3. Each is
// widened to unsigned before the shift, so the top byte never shifts into a sign bit.
std::uint32_t target_mask(const battle::SkillRow& row) {
  const auto& b = row.block;
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// The equipment row is greyed for what refuses the equipment.
bool equipment_barred(const CharaView& v) {
  // Tests the same conditions as equipment_refusal, which gives the reason. If only one of them
  // changed, a row could look grey and open, or look normal and be refused.
  const auto& m = v.modifiers;
  return v.conditions[1] != 0 || m[0] != 0 || m[1] != 0 || m[2] != 0 || m[5] != 0 || v.after_max_sp >= 2 ||
         (v.gauge >= 12 && v.gauge <= 14);
}

// A member that cannot act is refused the rows that act.
bool acting_row(const FieldUiFrame& frame, std::int32_t row) {
  // Row 3 acts only in the table used when break_off is set; rows 4 and 5 of that table are not
  // refused.
  return frame.world.in_battle != 0 && (row == 0 || row == 2 || (row == 3 && frame.world.break_off));
}

std::int32_t equipment_row(const FieldUiFrame& frame) { return frame.world.in_battle != 0 ? 1 : 0; }

// Here sub_counter is the number of the refusal: 0 says the dead member's text, other values pick
// an entry of order_refusals. An entry past the list gives empty lines.
void refuse_in_box(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.sub_counter == 0) {
    item_flow::say_lines(state, frame, state.personal.dead_info, {}, true);
  } else {
    const auto& list = state.personal.order_refusals;
    const std::size_t at = std::size_t(std::max<std::int16_t>(c.sub_counter, 0));
    const TwoLines lines = at < list.size() ? list[at] : TwoLines{};
    item_flow::say_lines(state, frame, lines[0], lines[1], true);
  }
}

// The refusal chain's end: the box closes and after seven frames the list is built again.
bool refusal_wait(FieldUiState& state, const FieldUiFrame& frame, std::int16_t next_phase) {
  MenuController& c = state.ctrl;
  if (c.step == 11) {
    // Up to here sub_counter held the refusal's number. It is set to 0 because step 12 uses it to
    // count frames.
    if (step_own_box(state, frame) != 0) item_flow::close_message(state), c.sub_counter = 0, c.step = 12;
    return false;
  }
  // The old value is compared, so calls with 0 to 6 wait and the one that finds 7 moves on.
  if (c.step == 12 && c.sub_counter++ > 6) {
    c.step = next_phase;
    return true;
  }
  return false;
}

// For orders that need neither skill nor target, so the event's last two words are 0. If the
// member is gone no event is sent, yet the line is posted and the menus close.
std::optional<MenuStep> direct_order(FieldUiState& state, FieldUiFrame& frame, std::int16_t order) {
  const auto member = order_member_card(frame, state.ctrl.orders[0]);
  Bytes line;
  if (member) {
    frame.push({kOrderEvent, member->card->reference, order, 0, 0});
    append(line, member->card->name);
  }
  append(line, piece(state, 0));
  // Order 3 takes piece 7, order 4 piece 8 and order 16 piece 9.
  append(line, piece(state, order == 3 ? 7 : order == 4 ? 8 : 9));
  post_chat_line(state, frame, line);
  return party_flow::close_all(state, frame, party_flow::kOrderClose);
}

std::optional<MenuStep> carry_out_order(FieldUiState& state, FieldUiFrame& frame, std::int16_t order,
                                  const std::optional<OrderedMember>& member) {
  MenuController& c = state.ctrl;
  c.orders[1] = order;
  // Clears the skill of an earlier order. The target menu reads orders[2] to choose its targets,
  // area and help, so a value left over would make a plain target order behave like a skill.
  c.orders[2] = -1;
  switch (order) {
    case 3:
    case 4:
    case 16: return direct_order(state, frame, order);
    case kSkillOrder:
    case kTargetOrder: {
      const MenuId next = order == kSkillOrder ? kOrderSkillMenu : kOrderTargetMenu;
      goto_menu(state, next);
      MenuList& list = menu_list(c.lists, next);
      // The next menu starts at its top row, whatever was chosen there last time.
      list.cursor_row = 0, list.first_row = 0;
      break;
    }
    case kEquipOrder:
      if (member) {
        // Without a member nothing is opened, and the order list simply stays.
        c.orders[3] = member->card->member;
        c.status_words.member = member->card->member;
        goto_menu(state, kEquipMenu);
        c.member_equipment = 1;
      }
      break;
    default: break;
  }
  return std::nullopt;
}

// The targets of the order: for a party skill the party's members that can take it,
// else the area's records in reach, at most 16.
std::vector<const CharaView*> candidates(const FieldUiState& state, const FieldUiFrame& frame) {
  // The pointers lead into the frame's own records, so the list is made anew on each update and
  // must not be kept.
  std::vector<const CharaView*> out;
  const std::int32_t skill = state.ctrl.orders[2];
  const battle::SkillRow* row = skill_row(state, skill);
  if (row && (target_mask(*row) & 3) != 0) {
    for (const auto& slot : frame.world.party) {
      if (!slot) continue;
      const std::int16_t s = card_state(*slot);
      // Skill 180 turns the test round: it takes members whose state is neither 0 nor 5, while the
      // other party skills take only those at 0.
      if (skill == 180 ? (s != 0 && s != 5) : s == 0) out.push_back(&*slot);
    }
    return out;
  }
  for (const CharaView& v : frame.world.characters) {
    if (std::int32_t(out.size()) >= kMaxTargets) break;
    if (!ps2f::le(std::bit_cast<std::uint32_t>(v.distance), kTargetReach)) continue;
    // A record needs at least one of the kind bits 0xE0, a condition whose low 16 bits are clear,
    // and shown equal to 1.
    if ((v.kind_mask & 0xE0) == 0 || (v.condition & 0xFFFF) != 0 || v.shown != 1) continue;
    out.push_back(&v);
  }
  return out;
}

// Builds the line from the member's name, fixed pieces and the target. A skill on the player names
// no target, a skill on the member itself uses piece 2 in place of a name, and other targets are
// named. Orders that are neither skill nor target give an empty line, which the caller does not
// post.
Bytes target_line(const FieldUiState& state, const FieldUiFrame& frame, const CharaView* target) {
  const MenuController& c = state.ctrl;
  const auto member = order_member_card(frame, c.orders[0]);
  Bytes line;
  if (member) append(line, member->card->name);
  append(line, piece(state, 0));
  const std::int32_t id = target ? target->reference : 0;
  const Bytes empty;
  const Bytes& target_name = target ? target->name : empty;
  if (c.orders[1] == kSkillOrder) {
    append(line, piece(state, 4));
    if (const battle::SkillRow* row = skill_row(state, c.orders[2])) append(line, row->name);
    const auto& player = frame.world.party[0];
    if (player && player->reference == id) {
      append(line, piece(state, 10));
    } else {
      append(line, piece(state, 3));
      append(line, member && member->card->reference == id ? std::span<const std::uint8_t>(piece(state, 2))
                                                            : std::span<const std::uint8_t>(target_name));
      append(line, piece(state, 10));
    }
  } else if (c.orders[1] == kTargetOrder) {
    append(line, piece(state, 1));
    append(line, target_name);
    append(line, piece(state, 10));
  } else {
    return {};
  }
  return line;
}

std::optional<MenuStep> orders_chat_close(FieldUiState& state, FieldUiFrame& frame, const MenuStep&) {
  const MenuController& c = state.ctrl;
  // When the two differ a change of menu is pending, and the help of the menu being left is not
  // told again.
  if (c.requested != c.current) return std::nullopt;
  if (c.current == kOrdersMenu) orders_help(state, frame);
  else if (c.current == kOrderTargetMenu) order_target_help(state, frame);
  return std::nullopt;
}

}  // namespace

// Turns a row of the member column into a card. Row 0 is the first member present, so with only
// the second place filled it gives that card with position 1; row 1 exists only when both are
// there. The position names the place, not the row, and the card points into the frame.
std::optional<OrderedMember> order_member_card(const FieldUiFrame& frame, std::int32_t n) {
  const auto& first = frame.world.party[1];
  const auto& second = frame.world.party[2];
  if (n == 0) {
    if (first) return OrderedMember{&*first, 0};
    if (second) return OrderedMember{&*second, 1};
  } else if (n == 1 && first && second) {
    return OrderedMember{&*second, 1};
  }
  return std::nullopt;
}

// The order of the tests is the order of importance: with conditions[1] and m[5] both set the
// answer is 1, not 3. No card gives 0, meaning not refused; carry_out_order then does nothing for
// want of a member.
std::int32_t equipment_refusal(const CharaView* card) {
  if (!card) return 0;
  const auto& m = card->modifiers;
  if (card->conditions[1] != 0) return 1;
  if (m[0] != 0) return 2;
  if (m[5] != 0) return 3;
  if (m[2] != 0) return 4;
  if (m[1] != 0) return 5;
  if (card->after_max_sp > 1) return 7;
  if (card->gauge == 12 || card->gauge == 13) return 8;
  if (card->gauge == 14) return 9;
  return 0;
}

void show_chat_help(FieldUiState& state, const FieldUiFrame& frame, std::int32_t entry) {
  // A negative entry is read as entry 0.
  party_flow::tell_help(state, frame, party_flow::help_entry(state.personal.order_help, std::max(entry, 0)));
}

void orders_help(FieldUiState& state, const FieldUiFrame& frame) {
  const std::int32_t row = menu_list(state.ctrl.lists, state.ctrl.current).cursor_row;
  std::int32_t entry = 17;
  if (frame.world.in_battle != 0 && !frame.world.break_off) {
    entry = row == 0 ? 13 : row == 2 ? 18 : 17;
  } else if (frame.world.in_battle != 0) {
    // One entry for each row of kBreakRows, in the same order.
    constexpr std::int32_t kEntries[] = {13, 17, 18, 12, 10, 11};
    entry = row >= 0 && row < 6 ? kEntries[row] : 17;
  }
  show_chat_help(state, frame, entry);
}

void order_target_help(FieldUiState& state, const FieldUiFrame& frame) {
  show_chat_help(state, frame, state.ctrl.orders[2] >= 0 ? 13 : 12);
}

// Step 0 builds the rows and step 1 reads the pad. A refusal goes through 10, which waits for the
// window, then 11 for the box and 12 for the pause, and returns to 0 so the grey rows are worked
// out afresh.
std::optional<MenuStep> orders_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  const std::optional<OrderedMember> member = order_member_card(frame, c.orders[0]);
  const std::span<const OrderRow> rows = order_rows(frame);
  switch (c.step) {
    case 0: {
      if (!member) {
        back_to_parent(state);
        return std::nullopt;
      }
      list.display = 7;
      c.window_state = 1;
      Bytes texts;
      for (const OrderRow& r : rows) {
        const TextList& names = state.personal.order_names;
        // A name past the list becomes an empty row, which keeps the later rows in line with their
        // orders.
        append_menu_text(texts, r.name < std::int32_t(names.size()) ? names[std::size_t(r.name)] : Bytes{}, 16);
      }
      c.layers.texts[fm::kRowLayer] = std::move(texts);
      list.rows_shown = list.item_count = std::int16_t(rows.size());
      std::uint32_t& grey = c.menu_words.grey_rows;
      grey = 0;
      if (frame.world.in_battle != 0 && card_state(*member->card) != 0) {
        // Bits 0 and 2 grey rows 0 and 2; with break_off row 3 is added, making 13. Confirming
        // does not read these bits but tests the member again, whose state may have changed since
        // the list was built.
        grey |= 1u | 4u;
        if (frame.world.break_off) grey |= 8u;
      }
      if (equipment_barred(*member->card)) grey |= 1u << equipment_row(frame);
      list.cursor_row = std::clamp<std::int16_t>(list.cursor_row, 0, std::int16_t(rows.size() - 1));
      c.step = 1;
      break;
    }
    case 1: {
      cursor_step_grid(state, 0, 0, true, frame);
      const Answer a = town_menu::pad_answer(frame);
      if (a == Answer::Cancel) {
        back_to_parent(state);
        return std::nullopt;
      }
      if (a == Answer::Confirm) {
        // The rows are chosen from the frame on every call, so the table may have shrunk from six
        // rows to one since the cursor was set; the clamp keeps the index inside the present
        // table.
        const std::int32_t row = std::clamp<std::int32_t>(list.cursor_row, 0, std::int32_t(rows.size()) - 1);
        if (row == equipment_row(frame)) {
          const std::int32_t code = equipment_refusal(member ? member->card : nullptr);
          // The reason is kept by party place, in orders[4] for the first member and orders[5] for
          // the second, and a 0 overwrites an older refusal.
          c.orders[4 + std::size_t(member ? member->position : 0)] = std::int16_t(code);
          if (code == 0) {
            if (auto step = carry_out_order(state, frame, kEquipOrder, member)) return step;
          } else {
            c.window_state = 3;
            // Code 7 has its own text, entry 1; the other codes share entry 2.
            c.sub_counter = code == 7 ? 1 : 2;
            c.step = 10;
          }
        } else if (acting_row(frame, row) && member && card_state(*member->card) != 0) {
          c.window_state = 3;
          c.sub_counter = 0;
          c.step = 10;
        } else if (auto step = carry_out_order(state, frame, rows[std::size_t(row)].order, member)) {
          return step;
        }
      }
      // An accepted order may have asked for another menu, and then this menu's help must not be
      // told any more.
      if (c.requested == c.current) orders_help(state, frame);
      break;
    }
    case 10:
      // The box speaks only once the window has reached state 0.
      if (c.window_state == 0) refuse_in_box(state, frame), c.step = 11;
      break;
    case 11:
    case 12: refusal_wait(state, frame, 0); break;
    default: break;
  }
  return std::nullopt;
}

// Shows one page of skills for each column. A chosen skill that the member can pay for goes on to
// the target menu; a refusal leads back to the order list, not to the skills.
std::optional<MenuStep> order_skill_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  const std::optional<OrderedMember> member = order_member_card(frame, c.orders[0]);
  // A card naming no member of the save reads member 0 or 17, never past the records.
  const std::int32_t number = member ? std::clamp<std::int32_t>(member->card->member, 0, 17) : 0;
  const SaveData* save = fm::frame_save(frame);
  // Reads the page under the cursor and sets item_count to the place of the first end mark, so six
  // skills give 6. An empty page still counts as one row, which gives the cursor somewhere to
  // stand.
  auto build = [&] {
    SkillList skills;
    skills.fill(kChatNoSkill);
    if (save && state.personal.menus.tables)
      skills = member_skill_list(state.personal.menus.tables->skills, *save, number, list.cursor_column);
    const auto listed = std::int16_t(std::find(skills.begin(), skills.end(), kChatNoSkill) - skills.begin());
    list.item_count = std::max<std::int16_t>(listed, 1);
    return skills;
  };
  switch (c.step) {
    case 0: {
      if (!member) {
        back_to_parent(state);
        return std::nullopt;
      }
      bool any = false;
      if (save)
        for (std::size_t i = 0; i < 20; ++i)
          any = any || std::int16_t(save->u16_at(kSkillWords + 40 * std::size_t(number) + 2 * i)) >= 0;
      if (!any) {
        const auto& list0 = state.personal.order_refusals;
        item_flow::say_lines(state, frame, list0.empty() ? Bytes{} : list0[0][0], {}, true);
        // Goes past step 10, because the window has not been opened yet and there is nothing to
        // wait for.
        c.step = 11;
        break;
      }
      c.levels.menu_shown = 1;
      c.window_state = 1, c.cover_state = 1;
      list.cursor_column = std::clamp<std::int16_t>(list.cursor_column, 0, kPages - 1);
      build();
      c.step = 1;
      break;
    }
    case 1: {
      const std::int16_t page = list.cursor_column;
      cursor_step_list(state, kPages, 0, 0, frame);
      if (list.cursor_column != page) c.levels.text = 0;
      // Built after the cursor has moved, so that on a change of page the row is looked up in the
      // new page.
      const SkillList skills = build();
      std::optional<std::uint16_t> skill;
      if (list.cursor_row < 20) skill = skills[std::size_t(std::max<std::int16_t>(list.cursor_row, 0))];
      // The end mark under the cursor means an empty row: it has no help and confirming it does
      // nothing.
      if (skill && *skill == kChatNoSkill) skill.reset();
      const Answer a = town_menu::pad_answer(frame);
      if (a == Answer::Cancel) {
        back_to_parent(state);
        return std::nullopt;
      }
      if (a == Answer::Confirm && skill) {
        const battle::SkillRow* row = skill_row(state, *skill);
        const std::int32_t cost = row ? row->sp_cost : 0;
        // Equal is enough: a cost of 12 is met by 12. A skill without a row in the table costs 0,
        // and a missing member counts as having 0.
        if (cost <= (member ? std::int32_t(member->card->sp) : 0)) {
          // Must be set before the target menu runs, since its candidates, area and chat line all
          // come from this number.
          c.orders[2] = std::int16_t(*skill);
          goto_menu(state, kOrderTargetMenu);
          return std::nullopt;
        }
        c.window_state = 3;
        c.step = 10;
        c.sub_counter = 1;
      }
      // The help: the skill's name leads its lines (the rows keep no help texts).
      const battle::SkillRow* row = skill ? skill_row(state, *skill) : nullptr;
      party_flow::tell_help(state, frame, {row ? row->name : Bytes{}, Bytes{}, Bytes{}});
      break;
    }
    case 10:
      if (c.window_state == 0) {
        const auto& help = state.personal.skill_help;
        const std::size_t at = std::size_t(std::clamp<std::int16_t>(c.sub_counter, 0, 2));
        item_flow::say_lines(state, frame, at < help.size() ? help[at][0] : Bytes{}, {}, true);
        c.step = 11;
      }
      break;
    case 11:
    case 12:
      // The wait leaves step at 0, so the next opening starts from the beginning.
      if (refusal_wait(state, frame, 0)) back_to_parent(state);
      break;
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> order_target_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  // Made anew on every call, while item_count is set only in step 0. The list can therefore become
  // shorter than the cursor expects, which is why the lookups below test its size.
  const std::vector<const CharaView*> targets = candidates(state, frame);
  switch (c.step) {
    case 0:
      list.display = 4;
      list.cursor_row = 0, list.first_row = 0;
      list.item_count = std::int16_t(targets.size());
      list.rows_shown = 0;
      if (targets.empty()) {
        item_flow::say_lines(state, frame, state.personal.target_warning, {}, true);
        c.step = 10;
        break;
      }
      // At most eight names are shown at once; item_count keeps the full number for scrolling.
      list.rows_shown = std::int16_t(std::min<std::size_t>(targets.size(), kShownRows));
      list.display = 6;
      c.window_state = 1, c.cover_state = 3;
      c.step = 1;
      // Names and cursor are handled in the same call that opens the window.
      [[fallthrough]];
    case 1: {
      Bytes names;
      for (std::int32_t i = list.first_row; i < list.first_row + list.rows_shown && i < std::int32_t(targets.size());
           ++i)
        append_menu_text(names, targets[std::size_t(i)]->name, 16);
      c.layers.texts[fm::kRowLayer] = std::move(names);
      cursor_step_list(state, 1, 0, 0, frame);
      const CharaView* under = list.cursor_row >= 0 && std::size_t(list.cursor_row) < targets.size()
                                   ? targets[std::size_t(list.cursor_row)]
                                   : nullptr;
      // The target under the cursor becomes the partner record, or the record is emptied when
      // there is none. Cancel and confirm both empty it again, so it does not outlast the menu.
      set_partner_record(frame, under ? std::optional<CharaView>(*under) : std::nullopt);
      // An area skill tells the host whom it reaches around the target under the cursor.
      const std::optional<AreaSkill> area = area_skill(state, c.orders[2]);
      if (area && (area->flags & kAreaFlags) != 0 && frame.subject)
        add_area_targets(state, frame, *area, frame.subject->position, *frame.subject, false);
      const Answer a = town_menu::pad_answer(frame);
      if (a == Answer::Cancel) {
        set_partner_record(frame, std::nullopt);
        c.cover_state = 1;
        back_to_parent(state);
      } else if (a == Answer::Confirm) {
        // The event carries the order, the target and the skill. Order 11 sends -1 as its skill,
        // and a cursor without a target sends 0 as the target.
        if (const auto member = order_member_card(frame, c.orders[0]))
          frame.push({kOrderEvent, member->card->reference, c.orders[1], under ? under->reference : 0, c.orders[2]});
        const Bytes line = target_line(state, frame, under);
        if (!line.empty()) post_chat_line(state, frame, line);
        set_partner_record(frame, std::nullopt);
        return party_flow::close_all(state, frame, party_flow::kOrderClose);
      } else {
        order_target_help(state, frame);
      }
      break;
    }
    case 10:
      if (step_own_box(state, frame) != 0) item_flow::close_message(state), back_to_parent(state);
      break;
    default: break;
  }
  return std::nullopt;
}

void install_chat_member_menus(MenuHandlers& handlers) {
  handlers.slot(kOrdersMenu).update = &orders_update;
  // The order's skill pages use the drawing of the skill menu; the other two slots get only an
  // update.
  handlers.slot(kOrderSkillMenu) = {&order_skill_update, &skill_list_draw};
  handlers.slot(kOrderTargetMenu).update = &order_target_update;
  handlers.at(Continuation::OrdersChatClose) = &orders_chat_close;
}

}  // namespace tovel::fieldui
