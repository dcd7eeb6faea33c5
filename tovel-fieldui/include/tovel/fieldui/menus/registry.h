#pragma once
// The Item List (menus 90 and 91): the keeper's menu, and the list that registers what
// the player carries, keeps in storage or wears, tells how many pieces were new, shows the
// list by group and page and rewards a complete one with desktop items.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/fieldui/events.h"

namespace tovel {
class SaveData;
struct World;
}  // namespace tovel

namespace tovel::fieldui {

struct FieldUi;
struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;

struct RegistryTexts {
  std::vector<Bytes> none, bag, haven, count;
  std::vector<std::vector<Bytes>> tags;  // page titles by group
  Bytes rows;                            // the four group names, 16 columns each
  std::vector<Bytes> book;               // the desktop-item announcements' pieces
  bool operator==(const RegistryTexts&) const = default;
};

// The Item List's texts from the volume's field UI group and the world's `book` pieces
// (none leaves the announcements empty).
RegistryTexts registry_texts(const FieldUi& fieldui, const World* world);

// A registry category: its flag group, the indices walked and the run never registered.
struct RegistryCategory {
  std::int32_t group = 0;
  std::int32_t walked = 0;              // indices 0 .. walked - 1
  std::int32_t skip_first = 0, skip_last = -1;
  bool registrable(std::int32_t index) const {
    return index >= 0 && index < walked && !(index >= skip_first && index <= skip_last);
  }
  std::int32_t entries() const;
};
// The fifteen categories in the order the registration walks them.
std::span<const RegistryCategory> registry_categories();
const RegistryCategory* registry_category(std::int32_t group);

// The Item List's pages for a volume index: groups of categories, empty on the first.
std::span<const std::vector<std::int32_t>> registry_layout(std::int32_t volume);
// The completion talk's key for a volume index; 0 on the first.
std::uint32_t registry_done_talk(std::int32_t volume);

struct RegistryCount {
  std::uint32_t new_in_bag = 0, new_in_storage = 0;
  std::int32_t registered = 0, total = 0;
  bool operator==(const RegistryCount&) const = default;
};
// Registers member 0's bag and worn pieces and the storage list into the save's flags and
// counts the list.
RegistryCount registry_register(SaveData& save);

// ORs bit `bit` into the u32 words at `offset`.
void set_save_bit(SaveData& save, std::size_t offset, std::int32_t bit);

std::optional<MenuStep> registry_keeper_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> registry_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> registry_resume(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step);
void registry_draw(FieldUiState& state, FieldUiFrame& frame);

// The messages of the list.
void registry_count_message(FieldUiState& state, const FieldUiFrame& frame, std::span<const Bytes> pieces,
                            std::uint32_t number);
void announce_desktop_item(FieldUiState& state, const FieldUiFrame& frame, std::size_t piece, std::int32_t number);

// Ids 90 and 91 and the list's continuation.
void install_registry_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
