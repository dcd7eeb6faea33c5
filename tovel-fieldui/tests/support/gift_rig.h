#pragma once
// Giving and presents to test: the small state with empty bags, nothing worn, the equipment
// rows of the equipment tests (row i of a kind weighs i mod 4), a category order that keeps
// kinds 0 to 14, and item records named "c<kind>i<id>" at the prices a test sets.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "menu_rig.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/talk_tables.h"
#include "tovel/fieldui/menus/present.h"

namespace tovel::fieldui::testing {

// The partner is a table character whose card names character `character`, the list
// window's previous record as the talk menu leaves it; the talk pages are the town rig's
// (record n says "r<n>"), and the thanks tables name record c for character c, then record
// 20 + c once its story has moved on. Confirm is pad 0x20, cancel 0x40.
struct GiftRig {
  static constexpr std::int32_t kPartner = 0x01000007;
  Talk talk;
  FieldUi fieldui;
  MenuRig rig;
  explicit GiftRig(MenuId id = 50, std::int32_t volume = kSmallVolume);
  SaveData& save() { return rig.save(); }
  void partner(std::int16_t character);
  // The volume index the menus read (0 the first volume).
  void volume(std::int32_t index);
  FieldUiFrame& frame() { return rig.next(); }
  void price(std::int32_t kind, std::int32_t id, std::int32_t price);
  void bag(std::int32_t member, std::size_t slot, std::int16_t id, std::uint8_t kind, std::uint8_t count);
  // Every one of member m's 40 entries used: kind 11, ids 100 on, count 1, at `price` each.
  void fill_bag(std::int32_t member, std::int32_t price);
  void wear(std::int32_t member, std::int32_t kind, std::int16_t id);
  void job(std::int32_t member, std::uint16_t job);
  std::uint32_t money(std::int32_t member);
  // (offset, length) of member m's bag, record and skill words, for save diffs.
  static std::pair<std::size_t, std::size_t> bag_region(std::int32_t member);
  static std::pair<std::size_t, std::size_t> money_region(std::int32_t member);
  static std::pair<std::size_t, std::size_t> record_region(std::int32_t member);
  static std::pair<std::size_t, std::size_t> skills_region(std::int32_t member);
};

}  // namespace tovel::fieldui::testing
