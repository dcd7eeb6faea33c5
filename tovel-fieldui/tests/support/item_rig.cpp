/*
 * Sets up an opened item menu over records and box tables whose contents tell where they came
 * from, and runs it through the state's full update. The constructor fills the texts and tables,
 * marks the menu as shown and empties the first member's bag. Each run() replaces the state's own
 * event list but adds to the rig's two running logs, one for UI events and one for journal events.
 * The slot helpers read and write the save directly, between frames.
 */
#include "item_rig.h"

#include <fmt/format.h>

#include "tovel/desktop/mail.h"

namespace tovel::fieldui::testing {

namespace {

// Stores nothing itself: run() takes the journal from what finish_collection() returns.
struct KeepSink : events::JournalSink {
  void record(std::uint64_t, const events::Event&, const events::EventContext&) override {}
  void write(std::uint64_t) override {}
};

PersonalData& fill(PersonalData& p) {
  p.item_records.assign(16, {});
  // Row counts by category: most have 3, while 2 has 8, 10 has 24, 13 has 2 and 15 has 60.
  const std::size_t rows[16] = {3, 3, 8, 3, 3, 3, 3, 3, 3, 3, 24, 3, 3, 2, 3, 60};
  for (std::size_t k = 0; k < 16; ++k)
    for (std::size_t i = 0; i < rows[k]; ++i) {
      ItemRecord r;
      r.name = text_of(fmt::format("c{}i{}", k, i));
      r.texts = {text_of(fmt::format("about c{}i{}", k, i)), text_of("more"), {}};
      // Prices differ within a category and are never zero: id 0 costs 1, id 5 costs 501.
      r.price = std::int32_t(100 * i + 1);
      r.skill = -1;
      p.item_records[k].push_back(r);
    }
  p.item_help.clear();
  for (int m = 0; m < 10; ++m) p.item_help.push_back({text_of(fmt::format("help{}", m)), {}});
  p.item_tabs = {text_of("Use"), text_of("Equip"), text_of("Tools"), text_of("Keys"), text_of("Rare")};
  p.text_set.item_pages = {-1, -2, 11, 12, 15};
  p.item_get_lines.clear();
  for (int l = 0; l < 13; ++l) p.item_get_lines.push_back(text_of(fmt::format("L{} ", l)));
  p.trap_menu_lines = {text_of("Trap!"), text_of("poison"), text_of("sleep"), text_of("blast")};
  p.yes_no = text_of("Yes             No              ");
  p.menus.gateout_info = text_of("Leave by the gate?");
  p.menus.logout_info = text_of("Log out?");
  p.menus.in_battle_warn = text_of("Not in battle");
  // Entry e, position t holds 1000 e + t in category 2 (so each draw names where it
  // stood); entries of the two server tables are shorter.
  // Table k's codes are of category 2 + k, so a draw names its table too.
  auto table = [](std::int32_t k, std::size_t entries, std::size_t length) {
    // Table 3, entry 2, position 7 holds 5 << 16 | 2007. The largest low part, 29129, fits in 16
    // bits and so cannot alter the category, and positions stay below 1000 so entries cannot
    // overlap.
    ItemLists out(entries);
    for (std::size_t e = 0; e < entries; ++e)
      for (std::size_t t = 0; t < length; ++t) out[e].push_back(std::int32_t((2 + k) << 16 | (e * 1000 + t)));
    return out;
  };
  p.boxes.item_box = table(0, 30, 130);
  p.boxes.danger_item_box = table(1, 30, 130);
  p.boxes.suka_item_box = table(2, 5, 130);
  p.boxes.area_item = table(3, 30, 130);
  p.boxes.idol_item = table(4, 30, 130);
  p.boxes.idol_sub_item = table(5, 5, 130);
  return p;
}

}  // namespace

Bytes text_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::optional<SaveData> random_save_image(std::mt19937& rng, std::vector<std::uint8_t>& bytes) {
  // The caller's vector sets the image size. The generator advances even when the image is then
  // refused, so a retry with the same generator draws fresh bytes.
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  auto read = SaveData::from_bytes(bytes);
  if (!read) return std::nullopt;
  std::optional<SaveData> save(std::move(*read));
  // Random masks would leave the test unable to tell which pad bits confirm or cancel.
  save->set_u16(SaveData::kConfirmMask, 0x20);
  save->set_u16(SaveData::kCancelMask, 0x40);
  for (std::size_t j = 0; j < kInventorySlots; ++j) {
    // The count is the fourth byte of an entry; a random 250 becomes 50. Only member 0's bag is
    // limited, the other members keep their random counts.
    const std::size_t at = inventory_offset(0) + 4 * j + 3;
    save->set_u8(at, std::uint8_t(save->u8_at(at) % 100));
  }
  return save;
}

ItemRig::ItemRig(MenuId id) {
  fill(state->personal);
  MenuController& c = state->ctrl;
  c.started = c.display_made = true;
  c.lists.resize(92);
  for (MenuList& l : c.lists) l.rows_shown = 8, l.width = 14, l.display = 4;
  c.current = c.requested = id;
  // State 2 is also what run_until_menu() takes for an open window.
  c.window_state = 2;
  c.levels.window = c.levels.text = c.levels.cover = 128;
  c.levels.menu_shown = 1;
  // An empty slot is id -1, kind 0xFF, count 0. Other members' bags stay as the default save has
  // them.
  for (std::size_t j = 0; j < kInventorySlots; ++j) set_slot(0, j, -1, 0xFF, 0);
  sinks.push_back(std::make_unique<KeepSink>());
}

void ItemRig::run(std::uint32_t pressed, std::uint32_t repeat) {
  // Cleared first, so kinds() and sounds() describe this frame alone.
  state->events.clear();
  pad.pressed = pressed;
  pad.repeat = repeat;
  // Collection must be open around the state's run for its journal events to be caught; finishing
  // it hands them over.
  auto guard = events::begin_collection(sinks);
  state->run(pad, input, context, value, ++counter);
  for (events::Event& e : events::finish_collection(std::move(guard))) journal.push_back(std::move(e));
  for (const FieldUiEvent& e : state->events)
    if (e.kind != event_kind::kDim) all.push_back(e);
}

bool ItemRig::run_until_menu(MenuId id, int limit) {
  // Tested before each frame, so a menu already open runs none.
  for (int i = 0; i < limit; ++i) {
    if (state->ctrl.current == id && state->ctrl.window_state == 2) return true;
    run();
  }
  return state->ctrl.current == id;
}

std::uint32_t ItemRig::confirm() const { return desktop::confirm_mask(context); }
std::uint32_t ItemRig::cancel() const { return desktop::cancel_mask(context); }

void ItemRig::set_slot(std::int32_t member, std::size_t j, std::int16_t id, std::uint8_t kind, std::uint8_t count) {
  const std::size_t at = inventory_offset(member) + 4 * j;
  // An id of -1 is stored as 0xFFFF, and slot() reads it back as -1 through the signed read.
  context.save->set_u16(at, static_cast<std::uint16_t>(id));
  context.save->set_u8(at + 2, kind);
  context.save->set_u8(at + 3, count);
}

InventoryEntry ItemRig::slot(std::int32_t member, std::size_t j) const {
  const std::size_t at = inventory_offset(member) + 4 * j;
  return {context.save->i16_at(at), context.save->u8_at(at + 2), context.save->u8_at(at + 3)};
}

std::string ItemRig::box_line(std::size_t n) const {
  const auto& line = state->ctrl.box.lines[n];
  // A line that is not set and a line with no characters both answer "".
  return line ? std::string(line->begin(), line->end()) : std::string();
}

}  // namespace tovel::fieldui::testing
