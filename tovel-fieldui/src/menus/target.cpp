// The target menu and the rule of the screen's target marks. The candidates and the area
// targets live in fixed arrays, as the console's did: a crowd never grows them, it only
// fills them sooner.
#include <algorithm>

#include "tovel/battle/tables.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/target.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "item_flow.h"

namespace tovel::fieldui {

namespace target_steps {

using F = desktop::Ps2F32;

// A continuation step made here carries kTargetKind so it returns to the handler installed at the
// end for Continuation::Target.
constexpr MenuId kSkillMenu = 4, kItemMenu = 5, kDrainMenu = 66;
constexpr std::uint8_t kTargetKind = 3;  // the step kind of the target menu's continuation
constexpr std::uint32_t kEveryone = 0xFFFFFFFFu;
constexpr std::uint32_t kAroundPlayer = 0x2000, kAroundTarget = 0x4000;
constexpr std::int32_t kEnemyBits = 0xE0, kPartyBits = 0x3;
constexpr std::int32_t kReviveSkill = 180;
constexpr std::size_t kNameCells = 16;
constexpr float kNearReach = 7000.0f;
constexpr std::int32_t kNearBits = 0x28000;

// The numbers of a skill row the menu reads: the mask and reach where the skill checks
// read them, the area radius after them, the cost and the area flags.
struct SkillTerms {
  // An id of -1 with a null row means there is no skill. The callers test row before they trust
  // the numbers. The pointer leads into the loaded tables, so it must not outlive them.
  std::int32_t id = -1;
  const battle::SkillRow* row = nullptr;
  std::uint32_t mask = 0;
  float reach = 0, radius = 0;
  std::int32_t cost = 0;
  std::uint32_t area = 0;
};

// Puts the four bytes together lowest first, so the result does not depend on the host's byte
// order. Word 1, for example, is bytes 4 to 7 of the block.
float block_float(const battle::SkillRow& r, std::size_t word) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < 4; ++i) bits |= std::uint32_t{r.block[4 * word + i]} << (8 * i);
  return F::value(bits);
}

SkillTerms skill_terms(const FieldUiState& state, std::int32_t id) {
  SkillTerms t;
  const auto& tables = state.personal.menus.tables;
  // Without tables, or with an id outside them, the default terms go back. Their zero mask and
  // null row then give no candidates.
  if (!tables || id < 0 || std::size_t(id) >= tables->skills.size()) return t;
  const battle::SkillRow& r = tables->skills[std::size_t(id)];
  t.id = id, t.row = &r;
  // Word 0 is a set of bits and not a quantity, so it is turned back from the float the helper
  // returns.
  t.mask = F::bits(block_float(r, 0));
  t.reach = block_float(r, 1);
  t.radius = block_float(r, 2);
  t.cost = r.sp_cost;
  t.area = r.flags;
  return t;
}

// Skills 2 to 5. Of these, 3 and 5 also reach an area even when their row has no area flag.
bool drain_skill(std::int32_t q) { return q >= 2 && q <= 5; }
std::int16_t state_of(const CharaView& v) { return static_cast<std::int16_t>(v.condition & 0xFFFF); }
// Only a character with an enemy bit has to be ready; one without such a bit passes whatever
// drain_ready holds.
bool drainable(const CharaView& v) { return (v.kind_mask & kEnemyBits) == 0 || v.drain_ready != 0; }

// What is being used: the parent's list at its cursor and page.
struct Chosen {
  // The kind stays -1 for a pick from the skill menu, so kind >= 0 is the test for an item. An
  // item that works through a skill fills both the item fields and the skill.
  MenuId parent = 0;
  std::int32_t kind = -1, id = -1;  // an item
  SkillTerms skill;
};

// Nothing is remembered between frames: the pick is worked out again from the parent list's
// cursor, so that cursor must stay put while this menu is open. Each early return leaves the
// fields not yet found at their "none" values, with the parent already set.
Chosen chosen_of(const FieldUiState& state, const FieldUiFrame& frame) {
  const MenuController& c = state.ctrl;
  Chosen ch;
  const MenuList& own = menu_list(c.lists, c.current);
  ch.parent = static_cast<MenuId>(own.parent);
  if (own.parent != kSkillMenu && own.parent != kItemMenu) return ch;
  const MenuList& parent = menu_list(c.lists, ch.parent);
  const std::int32_t at = std::max<std::int32_t>(parent.cursor_row, 0);
  if (!frame.context || !frame.context->save) return ch;
  const SaveData& save = *frame.context->save;
  if (own.parent == kSkillMenu) {
    if (!state.personal.menus.tables || at >= std::int32_t(kSkillSlots)) return ch;
    const SkillList skills = member_skill_list(state.personal.menus.tables->skills, save, 0, parent.cursor_column);
    const std::uint16_t q = skills[std::size_t(at)];
    // A slot value of 0x8000 or above is not a skill id, and the pick then stays without a skill.
    if (q < 0x8000) ch.skill = skill_terms(state, q);
    return ch;
  }
  if (at >= std::int32_t(kInventorySlots)) return ch;
  const InventoryEntry e = inventory_list(state.personal.text_set.item_pages, save, 0, parent.cursor_column)[std::size_t(at)];
  if (e.id < 0 || e.kind >= 0x80) return ch;
  ch.kind = e.kind, ch.id = e.id;
  // An item with a skill takes that skill's mask, reach and area, and goes through the same
  // candidate tests as the skill itself.
  if (const ItemRecord* r = item_record_at(state.personal, e.kind, e.id); r && r->skill >= 0)
    ch.skill = skill_terms(state, r->skill);
  return ch;
}

// A full array drops the newcomer without a word, so the order of the calls decides who is kept.
void add_candidate(TargetCandidates& out, const CharaView& v) {
  if (out.count < out.records.size()) out.records[out.count++] = v;
}

// The two special item cases come first and return, so a skill attached to such an item plays no
// part in its candidates. Otherwise party members are added before the other characters and hold
// the first rows of the list.
TargetCandidates candidates_of(const Chosen& ch, const FieldUiFrame& frame) {
  TargetCandidates out;
  const HostInput& w = frame.world;
  if (ch.kind == 13 && ch.id == 0) {
    for (const CharaView& v : w.characters)
      if (F::le(v.distance, kNearReach) && (v.kind_mask & kNearBits) != 0 && v.shown == 1) add_candidate(out, v);
    return out;
  }
  if (ch.kind == 10 && ch.id >= 18) {
    for (const auto& slot : w.party)
      if (slot && state_of(*slot) == 0) add_candidate(out, *slot);
    return out;
  }
  const SkillTerms& s = ch.skill;
  if (!s.row) return out;
  if ((s.mask & kPartyBits) != 0)
    for (const auto& slot : w.party) {
      if (!slot) continue;
      const std::int16_t st = state_of(*slot);
      // The revive skill turns the usual test round: it takes members whose state is neither 0 nor
      // 5, while other skills take only state 0.
      if (s.id == kReviveSkill ? st != 0 && st != 5 : st == 0) add_candidate(out, *slot);
    }
  for (const CharaView& v : w.characters) {
    // The reach is measured to the target's edge: a reach of 100 and a target radius of 20 accept
    // a distance up to 120.
    if (!F::le(v.distance, F::add(s.reach, v.radius))) continue;
    // Records with a party bit are passed over, since the party slots were walked above and a
    // member would otherwise be listed twice.
    if ((std::uint32_t(v.kind_mask) & s.mask) == 0 || (v.kind_mask & kPartyBits) != 0) continue;
    if (state_of(v) != 0 || v.shown != 1) continue;
    if (drain_skill(s.id) && !drainable(v)) continue;
    add_candidate(out, v);
  }
  return out;
}

// The ids a target-menu skill reaches: around the player or around the target under the
// cursor; a drain skips what cannot be drained.
void gather_area(FieldUiState& state, const FieldUiFrame& frame, const SkillTerms& s, const CharaView& current) {
  std::array<float, 3> centre = current.position;
  // The target's own position is the default centre, so kAroundPlayer wins if both flags are set.
  // With no player record the centre is the origin.
  if (s.area & kAroundPlayer) centre = frame.world.party[0] ? frame.world.party[0]->position : std::array<float, 3>{};
  add_area_targets(state, frame, {s.id, s.radius, s.area}, centre, current, s.id == 3 || s.id == 5);
}

// Step 0 is the case in which target_update resets the cursor and the area list, so the next visit
// does not begin with this one's.
void target_back_to_parent(FieldUiState& state, MenuId parent) {
  MenuController& c = state.ctrl;
  c.requested = parent;
  c.window_state = 3;
  c.step = 0, c.sub_counter = 0;
  c.sub_lists = item_flow::kRecordsEmpty;
}

// The type and value sit in payload bytes 1 and 2, where the handler in install_target_menu picks
// them up; the two places must agree.
MenuStep resume_step(std::uint8_t type, std::uint8_t value) {
  MenuStep s = MenuStep::make(kTargetKind);
  s.payload[1] = type, s.payload[2] = value;
  return s;
}

// The item's name is preferred, so an item that works through a skill is shown under its own name.
// The second info text is joined to the end of the name before both are handed to the box.
void target_show_help(FieldUiState& state, const FieldUiFrame& frame, const Chosen& ch) {
  const PersonalData& p = state.personal;
  Bytes name;
  if (ch.kind >= 0) {
    if (const ItemRecord* r = item_record_at(p, ch.kind, ch.id)) name = r->name;
  } else if (ch.skill.row) {
    name = ch.skill.row->name;
  }
  name.insert(name.end(), p.target_info[1].begin(), p.target_info[1].end());
  state.ctrl.box.tell_wait(desktop::MessageBox::kShowAll, desktop::TextBytes(p.target_info[0]),
                           {desktop::TextBytes(name), desktop::TextBytes{}, std::nullopt}, frame_names(frame));
}

// Only an ordinary skill returns a step, which target_resume then carries on. An item goes out
// through push_item_use, and a drain hands over to its own menu.
std::optional<MenuStep> target_use(FieldUiState& state, FieldUiFrame& frame, const Chosen& ch) {
  MenuController& c = state.ctrl;
  const std::int32_t target = frame.subject ? frame.subject->reference : 0;
  if (ch.parent == kItemMenu) {
    if (ch.kind < 0) return std::nullopt;
    // A kind of 0 or more comes only from a chosen_of that found a save, so context and save are
    // set here.
    inventory_take(*frame.context->save, 0, ch.kind, ch.id, 1);
    c.window_state = 3;
    // The item is packed with its kind above 16 bits of id: kind 10, id 18 becomes 655378.
    push_item_use(state, frame, target, (ch.kind << 16) + ch.id, 1);
    return std::nullopt;
  }
  if (ch.parent != kSkillMenu) return std::nullopt;
  const std::int32_t q = ch.skill.id;
  if (!drain_skill(q)) {
    c.window_state = 3;
    c.cover_state = 1;
    frame.push({.kind = event_kind::kTargetSkill, .a = target, .b = q});
    // While the hold is on, the field is resumed first and the chain starts at type 0, which
    // clears the hold; otherwise it starts at type 1.
    const bool held = c.hold != 0;
    if (held) frame.push({.kind = event_kind::kResume});
    display_pass(state, frame);
    return resume_step(held ? 0 : 1, 0);
  }
  frame.push({.kind = event_kind::kDrainTarget, .a = target});
  // Zero marks an unused place. The target under the cursor has its own event above and is not in
  // this list, because add_area_targets leaves it out.
  for (const std::int32_t id : c.target_words.area)
    if (id != 0) frame.push({.kind = event_kind::kDrainTarget, .a = id});
  c.target_words.drain_flag = 0;
  if (frame.world.party[0]) {
    // The event carries the gauge that remains, not the cost, and it stops at zero: a gauge of 30
    // with a cost of 50 sends 0.
    const std::int32_t gauge = std::max<std::int32_t>(frame.world.party[0]->gauge - ch.skill.cost, 0);
    frame.push({.kind = event_kind::kDrainGauge, .a = std::int16_t(gauge)});
  }
  c.item_words.selected_item = std::uint32_t(q);
  goto_menu(state, kDrainMenu);
  c.host_open = 0;
  return std::nullopt;
}

// Runs again each frame while the step is 1 and rebuilds the list from the world, so a candidate
// that leaves the reach drops out. It ends in one of three ways: a warning when nobody can be
// aimed at, a wait for the pad, or the use itself.
std::optional<MenuStep> target_list_step(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  // 3, 4, 5.
  const Chosen ch = chosen_of(state, frame);
  const TargetCandidates found = candidates_of(ch, frame);
  Bytes names;
  for (std::size_t i = 0; i < found.count; ++i) append_menu_text(names, found.records[i].name, kNameCells);
  c.layers.texts[item_flow::kRowTextLayer] = std::move(names);
  list.item_count = std::int16_t(found.count);
  list.rows_shown = std::int16_t(std::min<std::size_t>(found.count, kMaxCandidates));
  const std::int32_t q = ch.skill.id;
  // 6. No one to aim at.
  if (found.count == 0 && ch.skill.mask != kEveryone) {
    list.display = 4;
    const PersonalData& p = state.personal;
    if (drain_skill(q))
      state.ctrl.box.say_hold({desktop::TextBytes(p.drain_target_warning[0]), desktop::TextBytes(p.drain_target_warning[1]),
                               std::nullopt, std::nullopt},
                              frame_names(frame));
    else
      state.ctrl.box.say_hold({desktop::TextBytes(p.target_warning), std::nullopt, std::nullopt, std::nullopt},
                              frame_names(frame));
    // Step 2 keeps the warning up until its box is done, and then goes back to the parent menu.
    c.step = 2;
    return std::nullopt;
  }
  // 7.
  if (drain_skill(q) && c.allow_state == 0) c.allow_state = 1;
  c.cover_state = 3;
  // A skill that reaches everyone needs no aim: it skips the cursor and the confirm press and is
  // used in this same frame.
  if (ch.skill.mask != kEveryone) {
    // 8.
    list.display = 6;
    cursor_step_grid(state, 0, 0, false, frame);
    frame.push({event_kind::kMenuOpen, 1});
    // The row is read after the cursor has moved, so the partner, the area and the help text all
    // follow this frame's cursor.
    const std::size_t at = std::size_t(std::max<std::int16_t>(list.cursor_row, 0));
    if (at < found.count)
      set_partner_record(frame, found.records[at]);
    else
      set_partner_record(frame, std::nullopt);
    // 9.
    const bool reaches_area = (ch.skill.area & (kAroundPlayer | kAroundTarget)) != 0 || q == 3 || q == 5;
    if (frame.subject && reaches_area && ch.skill.row) gather_area(state, frame, ch.skill, *frame.subject);
    // 10.
    if (ch.skill.row || ch.kind >= 0) target_show_help(state, frame, ch);
    // 11.
    const std::uint32_t pressed = field_menu::pressed_now(frame);
    // Cancel comes before confirm, so pressing both in one frame backs out and uses nothing.
    if (pressed & frame_cancel_mask(frame)) {
      push_se(frame, 19);
      frame.push({event_kind::kMenuOpen, 1});
      set_partner_record(frame, std::nullopt);
      c.allow_state = 3;
      target_back_to_parent(state, static_cast<MenuId>(list.parent));
      return std::nullopt;
    }
    if ((pressed & frame_confirm_mask(frame)) == 0) return std::nullopt;
    push_se(frame, 18);
    c.allow_state = 3;
  }
  // 12.
  return target_use(state, frame, ch);
}

}  // namespace target_steps

// Goes through the same row lookup as the menu, so other users of the area rule see the same
// radius and flags. An id without a row gives nothing.
std::optional<AreaSkill> area_skill(const FieldUiState& state, std::int32_t skill) {
  const target_steps::SkillTerms t = target_steps::skill_terms(state, skill);
  if (!t.row) return std::nullopt;
  return AreaSkill{t.id, t.radius, t.area};
}

void add_area_targets(FieldUiState& state, const FieldUiFrame& frame, const AreaSkill& skill,
                      std::span<const float, 3> centre, const CharaView& current, bool drains_only) {
  using namespace target_steps;
  // Gathered afresh each frame: the list is the reach of this frame's target, and a
  // neighbour of last frame's would be hit twice.
  std::array<std::int32_t, kAreaTargets>& area = state.ctrl.target_words.area;
  area.fill(0);
  // The tests run in order: a target with a bit of 0x6 takes group 0 even if it has an enemy bit
  // too. A mask of 0x40 gives group 1, and 0x8 gives group 2.
  const std::size_t group = (current.kind_mask & 0x6) ? 0 : (current.kind_mask & kEnemyBits) ? 1 : 2;
  const std::uint8_t volume = std::uint8_t(state.personal.volume);
  std::size_t next = 0;
  for (const CharaView& v : frame.world.area_groups[group]) {
    if (next >= area.size()) break;
    if (v.reference == current.reference || state_of(v) != 0) continue;
    if (drains_only && !drainable(v)) continue;
    // The neighbour's radius widens the reach: 300 and 50 accept a distance up to 350.
    if (!F::le(planar_distance(volume, centre, v.position), F::add(skill.radius, v.radius))) continue;
    area[next++] = v.reference;
  }
}

// Takes enemies of state 0 in the order of the world's list until the records are full. Neither
// distance nor the shown flag is tested, unlike in candidates_of.
void marked_targets(const FieldUiFrame& frame, MarkedTargets& out) {
  out.count = 0;
  for (const CharaView& v : frame.world.characters) {
    if (out.count >= out.records.size()) break;
    if ((v.kind_mask & target_steps::kEnemyBits) != 0 && target_steps::state_of(v) == 0) out.records[out.count++] = v;
  }
}

// Step 0 clears what the last visit left and runs the list step at once, so the menu does not lose
// a frame. Step 1 repeats it, and step 2 waits for the warning box.
std::optional<MenuStep> target_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace target_steps;
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0:
      menu_list(c.lists, c.current).cursor_row = 0;
      c.target_words.area.fill(0);
      c.step = 1;
      return target_list_step(state, frame);
    case 1: return target_list_step(state, frame);
    case 2:
      if (step_own_box(state, frame) == 0) return std::nullopt;
      item_flow::close_message(state);
      target_back_to_parent(state, static_cast<MenuId>(menu_list(c.lists, c.current).parent));
      return std::nullopt;
    default: return std::nullopt;
  }
}

// The use runs on as a chain of types from 0 to 3, each call returning the step that brings on the
// next. Type 1 repeats while the battle action is above 1. Type 2 counts passes: it starts at
// value 1, goes up to 6, and only then closes the menus.
std::optional<MenuStep> target_resume(FieldUiState& state, FieldUiFrame& frame, std::uint8_t type,
                                      std::uint8_t value) {
  using namespace target_steps;
  MenuController& c = state.ctrl;
  switch (type) {
    case 0:
      c.hold = 0;
      frame.push({event_kind::kHold, 0});
      display_pass(state, frame);
      return resume_step(1, 0);
    case 1:
      // The host carries the use out over several frames.
      if (frame.world.battle_action > 1) {
        display_pass(state, frame);
        return resume_step(1, 0);
      }
      set_partner_record(frame, std::nullopt);
      display_pass(state, frame);
      return resume_step(2, 1);
    case 2:
      if (value > 5) {
        // The hold is noted before the menus close and travels in the value, so type 3 knows
        // whether it has a hold to release.
        const bool held = c.hold == 1;
        c.requested = kNoMenu;
        c.window_state = 3;
        c.cover_state = 3;
        if (held) frame.push({.kind = event_kind::kResume});
        display_pass(state, frame);
        return resume_step(3, held ? 1 : 0);
      }
      display_pass(state, frame);
      return resume_step(2, std::uint8_t(value + 1));
    case 3:
      if (value & 1) {
        c.hold = 0;
        frame.push({event_kind::kHold, 0});
      }
      c.host_open = 0;
      return std::nullopt;
    default: return std::nullopt;
  }
}

// Menu 65 gets the frame update, and the continuation gets the unpacked type and value.
void install_target_menu(MenuHandlers& handlers) {
  handlers.slot(65).update = &target_update;
  handlers.at(Continuation::Target) = [](FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
    return target_resume(state, frame, step.payload[1], step.payload[2]);
  };
}

}  // namespace tovel::fieldui
