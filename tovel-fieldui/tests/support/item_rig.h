#pragma once
// A field UI for the item, get-item and leave menus: the small state with item records
// whose names say what they are ("c2i5" is category 2, id 5), texts numbered by their
// line, box tables whose codes say where they stand, and a journal that keeps what the
// menus record. Frames go through the whole update driver.
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "fieldui_fixture.h"
#include "tovel/events/event.h"
#include "tovel/events/journal.h"
#include "tovel/fieldui/items.h"

namespace tovel::fieldui::testing {

Bytes text_of(std::string_view s);

// A save image of random bytes (`bytes` refilled from the generator) whose confirm and
// cancel buttons are the pads' 0x20 and 0x40 and whose bag stacks start inside their
// limit of 99.
std::optional<SaveData> random_save_image(std::mt19937& rng, std::vector<std::uint8_t>& bytes);

struct ItemRig {
  std::unique_ptr<FieldUiState> state = small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 5;
  PadFrame pad;
  HostInput input = town_input();
  std::int32_t counter = 0;
  events::JournalSinks sinks;
  std::vector<events::Event> journal;

  // The menu `id` current with its window open and shown; the bag empty.
  explicit ItemRig(MenuId id);
  // One frame with these pad bits pressed (and repeating), its events kept.
  void run(std::uint32_t pressed = 0, std::uint32_t repeat = 0);
  // Frames until the current menu is `id` and its window has opened (at most `limit`).
  bool run_until_menu(MenuId id, int limit = 120);
  std::uint32_t confirm() const;
  std::uint32_t cancel() const;
  SaveData& save() { return *context.save; }
  void set_slot(std::int32_t member, std::size_t slot, std::int16_t id, std::uint8_t kind, std::uint8_t count);
  InventoryEntry slot(std::int32_t member, std::size_t slot) const;
  MenuList& list(MenuId id) { return state->ctrl.lists[id]; }
  std::vector<std::uint64_t> kinds() const { return kinds_but_dim(state->events); }
  std::vector<std::int32_t> sounds() const { return sounds_of(state->events); }
  // The own box's first line as text ("" when it holds none).
  std::string box_line(std::size_t n = 0) const;
  // Every event of all frames since the last clear, without the dim level.
  std::vector<FieldUiEvent> all;
};

}  // namespace tovel::fieldui::testing
