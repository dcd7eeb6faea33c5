/*
 * Sets up a town visit from data built in code: talk pages, a partner, item records and an emptied
 * bag and storage. The constructor installs all of it before a test runs a frame, and the
 * remaining methods adjust one part or read the outcome back. Bag and storage are written straight
 * into the save as four-byte entries, so the clearing, writing and counting code must agree on the
 * same offsets.
 */
#include "town_rig.h"

#include <string>

#include "tovel/data/msg_records.h"
#include "tovel/fieldui/talk.h"

namespace tovel::fieldui::testing {

void install_town_pages(FieldUiState& state, Talk& talk, FieldUi& fieldui) {
  constexpr std::size_t kCount = TownRig::kRecordCount;
  tovel::MsgRecords records;
  records.va = TownRig::kRecords;
  // The lines must outlive the pages: their texts are kept in static storage.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (std::size_t n = 0; n < kCount; ++n) v.push_back("r" + std::to_string(n));
    return v;
  }();
  for (std::size_t n = 0; n < kCount; ++n) {
    qrEvMsgData r;
    r.value = 0x100;
    r.str = std::vector<std::string_view>{names[n]};
    records.records.push_back(r);
    records.addresses.push_back({0, 0});
  }
  talk.records = {records};
  tovel::MsgPointers words;
  words.va = TownRig::kWords;
  // Word k holds the address of record k, with records 12 bytes apart: the word at 0x200C holds
  // 0x1024, which is record 3, "r3".
  for (std::uint32_t k = 0; k < kCount; ++k) words.words.push_back(TownRig::record(k));
  talk.pointers = {words};
  qrEvMsgData error;
  error.value = 0x300;
  error.str = std::vector<std::string_view>{"error"};
  fieldui.error_data = error;
  fieldui.error_data_va = TownRig::kErrorRecord;
  state.talk_pages = TalkPages::of(talk, fieldui);
}

void town_item(FieldUiState& state, std::int32_t kind, std::int32_t id, std::int32_t price) {
  auto& items = state.personal.item_records;
  // The outer table grows before a reference into it is taken, since resizing could move the rows.
  // The kind must be in 0 to 15.
  if (items.size() < 16) items.resize(16);
  auto& rows = items[std::size_t(kind)];
  // Grows just far enough for this id: item 3 in an empty kind makes four rows, and the first
  // three keep default values.
  if (rows.size() <= std::size_t(id)) rows.resize(std::size_t(id) + 1);
  rows[std::size_t(id)].name = text_bytes("c" + std::to_string(kind) + "i" + std::to_string(id));
  rows[std::size_t(id)].price = price;
}

void empty_bag_and_storage(SaveData& save) {
  for (std::size_t slot = 0; slot < 40 + 99; ++slot) {
    // One loop covers two separate ranges: slots 0 to 39 are the bag from offset 48, and slots 40
    // to 138 are the storage from 2928. Slot 41 is therefore storage entry 1, at 2932.
    const std::size_t at = slot < 40 ? 48 + 4 * slot : 2928 + 4 * (slot - 40);
    save.set_u16(at, 0xFFFF);
    save.set_u8(at + 2, 0xFF);
    save.set_u8(at + 3, 0);
  }
}

TownRig::TownRig(MenuId id, std::int32_t volume) : rig(id, volume) {
  install_town_pages(*rig.state, talk, fieldui);
  rig.input.subject = CharaView{.name = text_bytes("Vendor"), .reference = kPartner};
  rig.state->ctrl.talk_partner = PcSource{0, 0, kPartner};
  rig.state->personal.menu_texts.talk.no_offer = {text_bytes("none0"), text_bytes("none1"), text_bytes("none2")};
  auto& items = rig.state->personal.item_records;
  items.resize(16);
  empty_bag_and_storage(rig.save());
}

void TownRig::partner(std::uint32_t flags, std::int16_t character, std::uint32_t talk_address) {
  auto& people = rig.state->personal.menu_texts.trade.people;
  if (people.empty()) people.resize(1);
  // Replaces the whole card in row 0 and leaves further rows alone. The subject is set again
  // below, so this also brings back a partner removed earlier.
  people[0] = PcCard{.name = text_bytes("Vendor"), .a = flags, .b = 0, .c = talk_address,
                     .d = static_cast<std::uint16_t>(character)};
  rig.input.subject = CharaView{.name = text_bytes("Vendor"), .reference = kPartner};
  rig.state->ctrl.talk_partner = PcSource{0, 0, kPartner};
}

std::uint32_t TownRig::talk_address() const {
  const auto& t = rig.state->ctrl.talk;
  return t ? t->address : 0;
}

std::string TownRig::box_line(std::size_t n) const {
  const auto& line = rig.state->ctrl.box.lines[n];
  return line ? std::string(line->begin(), line->end()) : std::string();
}

void TownRig::item(std::int32_t kind, std::int32_t id, std::int32_t price) { town_item(*rig.state, kind, id, price); }

void TownRig::bag_slot(std::size_t slot, std::int16_t id, std::uint8_t kind, std::uint8_t count) {
  // An entry is a 16-bit id, then a kind byte and a count byte: slot 3 starts at 60, with its kind
  // at 62 and count at 63.
  const std::size_t at = 48 + 4 * slot;
  rig.save().set_u16(at, static_cast<std::uint16_t>(id));
  rig.save().set_u8(at + 2, kind);
  rig.save().set_u8(at + 3, count);
}

int TownRig::bag_count(std::size_t slot) {
  const std::size_t at = 48 + 4 * slot;
  // A free entry is told by its negative id, 0xFFFF read as -1, so a count byte left behind in it
  // is ignored.
  return rig.save().i16_at(at) < 0 ? 0 : rig.save().u8_at(at + 3);
}

void TownRig::storage_slot(std::size_t slot, std::int16_t id, std::uint8_t kind, std::uint8_t count) {
  const std::size_t at = 2928 + 4 * slot;
  rig.save().set_u16(at, static_cast<std::uint16_t>(id));
  rig.save().set_u8(at + 2, kind);
  rig.save().set_u8(at + 3, count);
}

}  // namespace tovel::fieldui::testing
