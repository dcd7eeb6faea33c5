#pragma once
// A town visit to test: the small state driven a frame at a time through one menu's
// update, with a partner the list window faces (a table character whose card the test
// writes), talk pages built in code (records at 0x1000 whose lines say "r<n>", pointer
// words at 0x2000 naming them), and item records whose names say where they stand
// ("c10i3") with prices the test sets. The bag and the storage start empty.
#include <cstdint>
#include <string>

#include "menu_rig.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/talk_tables.h"

namespace tovel::fieldui::testing {

// The talk pages described above, kept in `talk` and `fieldui`, installed in the state.
void install_town_pages(FieldUiState& state, Talk& talk, FieldUi& fieldui);
// Item record (kind, id) named "c<kind>i<id>" with a price.
void town_item(FieldUiState& state, std::int32_t kind, std::int32_t id, std::int32_t price);
// Every bag and storage entry free.
void empty_bag_and_storage(SaveData& save);

struct TownRig {
  static constexpr std::int32_t kPartner = 0x01000007;
  static constexpr std::uint32_t kRecords = 0x1000, kWords = 0x2000, kErrorRecord = 0x9000;
  static constexpr std::size_t kRecordCount = 40;

  Talk talk;
  FieldUi fieldui;
  MenuRig rig;

  explicit TownRig(MenuId id, std::int32_t volume = kSmallVolume);
  // The partner: table row 0 with these card words, the list window's subject.
  void partner(std::uint32_t flags, std::int16_t character, std::uint32_t talk_address);
  void no_partner() { rig.input.subject.reset(); }
  // Record n's address and the word at 0x2000 + 4k (which names record k).
  static std::uint32_t record(std::uint32_t n) { return kRecords + 12 * n; }
  // The address of the running talk's page, 0 without one.
  std::uint32_t talk_address() const;
  std::string box_line(std::size_t n) const;
  // An item record (kind, id) named "c<kind>i<id>" with a price.
  void item(std::int32_t kind, std::int32_t id, std::int32_t price);
  void bag_slot(std::size_t slot, std::int16_t id, std::uint8_t kind, std::uint8_t count);
  // The count a bag slot holds, 0 for a free one.
  int bag_count(std::size_t slot);
  void storage_slot(std::size_t slot, std::int16_t id, std::uint8_t kind, std::uint8_t count);
  std::uint32_t money() { return rig.save().u32_at(29852); }
  void set_money(std::uint32_t m) { rig.save().set_u32(29852, m); }
  MenuController& c() { return rig.ctrl(); }
};

}  // namespace tovel::fieldui::testing
